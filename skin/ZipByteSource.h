#pragma once
// Where the reader's compressed bytes come from. minizip reads and seeks
// through these; the central directory is searched from the end, so Seek
// takes all three origins.

#include <cstdint>
#include <memory>

enum ZipSeekOrigin : int
{
    ZipSeekSet = 0, // same values as minizip's ZLIB_FILEFUNC_SEEK_*
    ZipSeekCur = 1,
    ZipSeekEnd = 2
};

class ZipByteSource
{
public:
    virtual ~ZipByteSource() = default;
    // Bytes copied, fewer at the end or on a failed read.
    virtual uint32_t Read(void* buffer, uint32_t size) = 0;
    virtual bool Seek(int64_t offset, ZipSeekOrigin origin) = 0;
    virtual uint64_t Tell() = 0;
    // Bytes from the source's start to its end: nothing an entry claims may lie beyond.
    virtual uint64_t Length() = 0;
    virtual bool HasReadError() const = 0;
};

// A block the caller keeps alive (a locked module resource, a test buffer).
class ZipMemorySource final : public ZipByteSource
{
public:
    ZipMemorySource(const void* data, uint32_t length)
        : m_data(static_cast<const uint8_t*>(data)), m_length(length) {}

    uint32_t Read(void* buffer, uint32_t size) override;
    bool Seek(int64_t offset, ZipSeekOrigin origin) override;
    uint64_t Tell() override { return m_position; }
    uint64_t Length() override { return m_length; }
    bool HasReadError() const override { return false; }

private:
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_position = 0;
};
