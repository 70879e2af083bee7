#pragma once
// The skin archive reader: every byte of a skin passes through here.
//
// A thin layer over minizip's unzip interface and zlib's inflate. It adds the
// byte sources (a file or a block of memory), the entry record with its
// sanitised UTF-16 name, attribute and time mapping, a one-entry cache,
// continued reads into a small buffer, its own result codes, and the limits
// that keep an outside archive (a skin can be named on the command line) from
// making the program allocate or inflate without bound.
//
// Calling order of the skin source: Open; GetEntry(-1) for the count and
// GetEntry(i) to list, or FindEntry(name, ignore case) and then
// ExtractToMemory(index, buffer, uncompressed size); Close. One thread at a
// time; no locks. Free of <windows.h> so it also builds natively.

#include <cstdint>
#include <memory>
#include <string>

class ZipByteSource;

// Every operation but Open returns one of these.
enum ZipResult : uint32_t
{
    ZipOk = 0,                  // success; ExtractToMemory: the end of the entry was reached
    ZipCannotOpen = 0x200,      // the file cannot be opened, or is not a zip archive
    ZipNotFound = 0x500,        // FindEntry found no entry of that name
    ZipMoreData = 0x600,        // ExtractToMemory filled the buffer before the end of the entry
    ZipCorrupt = 0x700,         // the entry's headers, sizes, data or CRC are not sound
    ZipReadError = 0x800,       // the entry's local extra field cannot be read completely
    ZipBadPassword = 0x1000,    // the entry is encrypted; encrypted entries are never read
    ZipBadArguments = 0x10000,  // null reader or record, or an entry index out of range
    ZipWrongHandle = 0x80000,   // the reader is not an archive opened for reading
    ZipInflateError = 0x5000000 // the read returned no data and did not reach the end
};

// What an outside archive may ask of us. An entry beyond them is ZipCorrupt
// before anything is allocated for it.
namespace ZipLimits
{
constexpr uint64_t kMaxStoredSize = 0x7FFFFFFF;                 // compressed or uncompressed
constexpr uint64_t kMaxEntrySize = 16ull * 1024 * 1024;         // uncompressed, per entry
constexpr uint64_t kMaxInflatedPerReader = 64ull * 1024 * 1024; // between Open and Close
constexpr uint64_t kMaxEntries = 65535;
} // namespace ZipLimits

// Layout-compatible with FILETIME (100 ns ticks since 1601-01-01 UTC), so the
// Windows side can copy it across; the header stays free of <windows.h>.
struct ZipFileTime
{
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;

    uint64_t Ticks() const { return (uint64_t(dwHighDateTime) << 32) | dwLowDateTime; }
    static ZipFileTime FromTicks(uint64_t ticks)
    {
        return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    }
    friend bool operator==(const ZipFileTime&, const ZipFileTime&) = default;
};

// Windows file-attribute bits as they appear in ZipEntryInfo::attributes.
namespace ZipAttributes
{
constexpr uint32_t kReadOnly = 0x01;
constexpr uint32_t kHidden = 0x02;
constexpr uint32_t kSystem = 0x04;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
} // namespace ZipAttributes

constexpr int kZipNameUnits = 260;

// One entry of the central directory, or with index -1 the archive summary.
struct ZipEntryInfo
{
    int32_t index = 0;            // entry number; for the summary: the entry count
    wchar_t name[kZipNameUnits]{}; // sanitised path inside the archive, terminated
    uint32_t attributes = 0;      // ZipAttributes bits
    ZipFileTime accessTime;       // UTC
    ZipFileTime creationTime;     // UTC
    ZipFileTime modificationTime; // UTC
    int32_t compressedSize = 0;
    int32_t uncompressedSize = 0; // the skin source sizes its buffers by this
};

class ZipReader
{
public:
    // Open an archive over a file (opened for reading, shared for reading
    // only) or over a block of memory, which is not copied and must outlive
    // the reader. Null when the file cannot be opened, the data is not a zip
    // archive, or it claims more than ZipLimits::kMaxEntries entries. The
    // password is kept as given; this build never decrypts.
    static ZipReader* Open(const wchar_t* fileName, const char* password);
    static ZipReader* Open(const void* data, uint32_t length, const char* password);

    // Index -1 gives the summary: the entry count in out->index, an empty
    // name and zero in every other field.
    [[nodiscard]] static ZipResult GetEntry(ZipReader* reader, int32_t index, ZipEntryInfo* out);

    // Finds an entry by its raw name in the archive, the first in directory
    // order. With ignoreCase only ASCII letters fold. Either out may be null.
    [[nodiscard]] static ZipResult FindEntry(ZipReader* reader, const wchar_t* name, bool ignoreCase,
                                             int32_t* index, ZipEntryInfo* out);

    // Inflates the entry into the buffer. ZipMoreData leaves the entry open:
    // the next call with the same index continues where this one stopped.
    // ZipOk means the end was reached and the CRC matched.
    [[nodiscard]] static ZipResult ExtractToMemory(ZipReader* reader, int32_t index, void* buffer,
                                                   uint32_t length);

    // Frees the reader and closes the file it opened.
    static ZipResult Close(ZipReader* reader);

    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

private:
    ZipReader(std::unique_ptr<ZipByteSource> source, void* archive, int32_t entryCount,
              const char* password);
    ~ZipReader();

    static ZipReader* OpenOver(std::unique_ptr<ZipByteSource> source, const char* password);
    ZipResult GetEntryAt(int32_t index, ZipEntryInfo& out);
    ZipResult FindEntryNamed(const wchar_t* name, bool ignoreCase, int32_t* index, ZipEntryInfo* out);
    ZipResult Extract(int32_t index, void* buffer, uint32_t length);
    ZipResult OpenForExtraction(int32_t index);
    ZipResult StepTo(int32_t index);
    bool DataLiesInside(uint64_t compressedSize) const;
    void CloseOpenEntry();

    static constexpr int32_t kReadHandle = 1;

    int32_t m_kind = kReadHandle;
    std::unique_ptr<ZipByteSource> m_source;
    void* m_archive = nullptr;   // minizip's unzFile
    int32_t m_entryCount = 0;
    int32_t m_currentEntry = -1; // minizip's current entry; -1 when unknown
    // The first entry the directory walk could not reach. The directory does
    // not change under us, so no later walk gets past it either: an archive
    // that claims far more entries than it holds costs one walk, not one per
    // entry asked for.
    int32_t m_unreachableFrom = 0;
    int32_t m_openEntry = -1;    // the entry open for extraction
    ZipEntryInfo m_cached;
    int32_t m_cachedIndex = -1;
    std::string m_password;
    bool m_hasPassword = false;
    uint64_t m_inflated = 0;     // uncompressed bytes claimed by extractions so far
};

struct ZipReaderCloser
{
    void operator()(ZipReader* reader) const { (void)ZipReader::Close(reader); }
};
// Owns a reader and closes it.
using ZipReaderPtr = std::unique_ptr<ZipReader, ZipReaderCloser>;
