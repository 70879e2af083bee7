// The archive reader's Win32 side: the file byte source, UTF-8 names and the
// local time of DOS timestamps.

#include <windows.h>

#include "NuvScopedWin.h"
#include "ZipPlatform.h"
#include "ZipReader.h"

static_assert(sizeof(ZipFileTime) == sizeof(FILETIME) && alignof(ZipFileTime) == alignof(FILETIME));

namespace
{
class ZipFileSource final : public ZipByteSource
{
public:
    explicit ZipFileSource(nuv::ScopedFile file) : m_file(std::move(file))
    {
        // Every seek is relative to where the handle stood when it was handed
        // over; a handle that cannot seek makes every seek fail.
        LARGE_INTEGER zero{}, position{};
        m_canSeek = ::SetFilePointerEx(m_file.Get(), zero, &position, FILE_CURRENT) != FALSE;
        m_initialOffset = m_canSeek ? position.QuadPart : 0;
    }

    uint32_t Read(void* buffer, uint32_t size) override
    {
        // Reading at the end of the file succeeds with a short count, so it sets no error. Once
        // set, m_readError stays set for the life of the source.
        DWORD got = 0;
        if (!::ReadFile(m_file.Get(), buffer, size, &got, nullptr))
            m_readError = true; // minizip asks through its error callback
        return got;
    }

    bool Seek(int64_t offset, ZipSeekOrigin origin) override
    {
        if (!m_canSeek)
            return false;
        // Only ZipSeekSet needs the shift: with m_initialOffset 100, offset 20 goes to file
        // position 120 and Tell reports 20. The other two origins are already real places in the
        // file.
        LARGE_INTEGER distance{};
        DWORD method = FILE_BEGIN;
        if (origin == ZipSeekSet)
            distance.QuadPart = m_initialOffset + offset;
        else
        {
            distance.QuadPart = offset;
            method = origin == ZipSeekCur ? FILE_CURRENT : FILE_END;
        }
        LARGE_INTEGER now{};
        if (!::SetFilePointerEx(m_file.Get(), distance, &now, method))
            return false;
        // The handle has moved by now. From 110 with m_initialOffset 100, a ZipSeekCur of -30
        // lands on 80, so the handle is put at 100 and the seek fails; the earlier position is not
        // restored, unlike in ZipMemorySource. A target past the end succeeds here, and reads
        // there return 0 bytes.
        if (now.QuadPart < m_initialOffset)
        {
            LARGE_INTEGER back{};
            back.QuadPart = m_initialOffset;
            ::SetFilePointerEx(m_file.Get(), back, nullptr, FILE_BEGIN);
            return false;
        }
        return true;
    }

    uint64_t Tell() override
    {
        LARGE_INTEGER zero{}, position{};
        if (!::SetFilePointerEx(m_file.Get(), zero, &position, FILE_CURRENT))
            return 0;
        return static_cast<uint64_t>(position.QuadPart - m_initialOffset);
    }

    uint64_t Length() override
    {
        // The size is queried without moving the file position. The 0 returned on failure makes
        // ZipReader::DataLiesInside refuse the entry.
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(m_file.Get(), &size) || size.QuadPart < m_initialOffset)
            return 0;
        return static_cast<uint64_t>(size.QuadPart - m_initialOffset);
    }

    bool HasReadError() const override { return m_readError; }

private:
    nuv::ScopedFile m_file;
    bool m_canSeek = false;
    int64_t m_initialOffset = 0;
    bool m_readError = false;
};
} // namespace

namespace ZipPlatform
{
std::unique_ptr<ZipByteSource> OpenFileSource(const wchar_t* path)
{
    nuv::ScopedFile file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return nullptr;
    return std::make_unique<ZipFileSource>(std::move(file));
}

bool Utf8ToUtf16(const char* text, wchar_t* out, int outUnits)
{
    if (outUnits <= 0)
        return false;
    // With length -1 the terminator is converted and counted, so even an empty text returns 1 and
    // 0 can only mean failure.
    if (::MultiByteToWideChar(CP_UTF8, 0, text, -1, out, outUnits) > 0)
        return true;
    out[0] = L'\0';
    return false;
}

bool Utf16ToUtf8(const wchar_t* text, char* out, int outBytes)
{
    if (outBytes <= 0)
        return false;
    // CP_UTF8 requires both trailing arguments to be null; otherwise the call fails.
    if (::WideCharToMultiByte(CP_UTF8, 0, text, -1, out, outBytes, nullptr, nullptr) > 0)
        return true;
    out[0] = '\0';
    return false;
}

bool LocalTicksToUtc(uint64_t localTicks, uint64_t* utcTicks)
{
    FILETIME local{static_cast<DWORD>(localTicks), static_cast<DWORD>(localTicks >> 32)};
    FILETIME utc{};
    // The conversion uses the daylight saving rule in force now, not on the stored date, so a
    // result can differ by an hour between summer and winter. On failure *utcTicks is left
    // untouched.
    if (!::LocalFileTimeToFileTime(&local, &utc))
        return false;
    *utcTicks = (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    return true;
}
} // namespace ZipPlatform
