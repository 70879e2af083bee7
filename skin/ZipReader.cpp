#include "ZipReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ZipByteSource.h"
#include "ZipPlatform.h"

// ---------------------------------------------------------------------------
// Byte sources as minizip's file functions. The reader owns the source, so the
// close callback leaves it alone: a failed unzOpen2_64 then still releases the
// file handle when the source goes out of scope.

uint32_t ZipMemorySource::Read(void* buffer, uint32_t size)
{
    const uint32_t count = std::min(size, m_length - m_position);
    if (count)
        std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

bool ZipMemorySource::Seek(int64_t offset, ZipSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == ZipSeekCur)
        base = m_position;
    else if (origin == ZipSeekEnd)
        base = m_length;
    const int64_t target = base + offset;
    // Offsets come from the archive itself; a position outside the block would
    // let the next read copy from memory that is not ours.
    if (target < 0 || target > int64_t(m_length))
        return false;
    m_position = static_cast<uint32_t>(target);
    return true;
}

namespace
{
ZipByteSource* AsSource(voidpf stream) { return static_cast<ZipByteSource*>(stream); }

voidpf ZCALLBACK SourceOpen(voidpf, const void* source, int) { return const_cast<void*>(source); }
uLong ZCALLBACK SourceRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    return AsSource(stream)->Read(buffer, static_cast<uint32_t>(size));
}
uLong ZCALLBACK SourceWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK SourceTell(voidpf, voidpf stream) { return AsSource(stream)->Tell(); }
long ZCALLBACK SourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // minizip passes backward steps from the current position as wrapped
    // unsigned values, so the offset is read as signed.
    if (origin != ZipSeekSet && origin != ZipSeekCur && origin != ZipSeekEnd)
        return -1;
    return AsSource(stream)->Seek(static_cast<int64_t>(offset), static_cast<ZipSeekOrigin>(origin)) ? 0 : -1;
}
int ZCALLBACK SourceClose(voidpf, voidpf) { return 0; }
int ZCALLBACK SourceError(voidpf, voidpf stream) { return AsSource(stream)->HasReadError() ? 1 : 0; }

unzFile Archive(void* archive) { return static_cast<unzFile>(archive); }

// minizip leaves an entry opened for reading until unzCloseCurrentFile.
class CurrentFileCloser
{
public:
    explicit CurrentFileCloser(unzFile archive) : m_archive(archive) {}
    ~CurrentFileCloser() { unzCloseCurrentFile(m_archive); }
    CurrentFileCloser(const CurrentFileCloser&) = delete;
    CurrentFileCloser& operator=(const CurrentFileCloser&) = delete;

private:
    unzFile m_archive;
};

bool SizesAcceptable(const unz_file_info64& info)
{
    return info.compressed_size <= ZipLimits::kMaxStoredSize &&
           info.uncompressed_size <= ZipLimits::kMaxStoredSize &&
           info.uncompressed_size <= ZipLimits::kMaxEntrySize;
}

// Entry names never become file paths: entries are read into memory by name,
// and nothing is ever written under a name taken from an archive (the settings
// copy is named after the archive's own file name). That is why these rules
// may stay as lenient as stored skins expect: a leading "..\" survives.
void SanitizeEntryName(std::wstring& name)
{
    static const wchar_t* const kParentSteps[] = {L"\\..\\", L"\\../", L"/../", L"/..\\"};
    auto isParentStep = [](const std::wstring& text, size_t at) {
        if (at + 4 > text.size())
            return false;
        for (const wchar_t* step : kParentSteps)
            if (text.compare(at, 4, step) == 0)
                return true;
        return false;
    };
    for (bool changed = true; changed;)
    {
        changed = false;
        if (name.size() >= 2 && name[1] == L':')
        {
            name.erase(0, 2);
            changed = true;
            continue;
        }
        if (!name.empty() && (name[0] == L'\\' || name[0] == L'/'))
        {
            name.erase(0, 1);
            changed = true;
            continue;
        }
        for (const wchar_t* step : kParentSteps)
        {
            const size_t at = name.find(step);
            if (at == std::wstring::npos)
                continue;
            // Parent steps that share a separator ("/../../") are one run, so
            // "x/../../c.txt" comes out as "c.txt" and not as "../c.txt".
            size_t end = at + 4;
            while (isParentStep(name, end - 1))
                end += 3;
            name.erase(0, end);
            changed = true;
            break;
        }
    }
}

uint32_t MapAttributes(uLong versionMadeBy, uLong external)
{
    const uint32_t host = (versionMadeBy >> 8) & 0xFF;
    uint32_t attributes = 0;
    if (host == 0 || host == 7 || host == 11 || host == 14) // FAT, Macintosh, NTFS, VFAT
    {
        attributes = external & (ZipAttributes::kReadOnly | ZipAttributes::kHidden | ZipAttributes::kSystem |
                                 ZipAttributes::kDirectory | ZipAttributes::kArchive);
    }
    else // the high 16 bits are a Unix mode
    {
        if (external & 0x40000000)
            attributes |= ZipAttributes::kDirectory;
        if (!(external & 0x00800000))
            attributes |= ZipAttributes::kReadOnly;
        attributes |= ZipAttributes::kArchive;
    }
    return attributes;
}

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysSince1601(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t daysSince1970 = era * 146097 + dayOfEra - 719468;
    return daysSince1970 + 134774; // 1601-01-01 .. 1970-01-01
}

// The DOS date and time as local FILETIME ticks; false for a field that
// SystemTimeToFileTime would refuse (month 0, day 0, second 60, ...).
bool DosDateTimeToFileTime(uint16_t date, uint16_t time, uint64_t* ticks)
{
    const int year = (date >> 9) + 1980, month = (date >> 5) & 15, day = date & 31;
    const int hour = (time >> 11) & 31, minute = (time >> 5) & 63, second = (time & 31) * 2;
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    const int64_t seconds = DaysSince1601(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    *ticks = static_cast<uint64_t>(seconds) * 10000000;
    return true;
}

uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

ZipFileTime UnixSecondsToFileTime(int32_t seconds)
{
    return ZipFileTime::FromTicks(static_cast<uint64_t>((int64_t(seconds) + 11644473600LL) * 10000000LL));
}

// The extended-timestamp ("UT") block of a local extra field overrides the DOS
// time. Values are taken only while they lie inside both the block and the
// field, so a block shorter than its flags announce keeps the rest as it was.
void ApplyExtendedTimestamp(const std::vector<uint8_t>& extra, ZipEntryInfo& record)
{
    const size_t length = extra.size();
    if (length <= 4)
        return;
    for (size_t offset = 0; offset + 4 < length;)
    {
        const uint16_t id = ReadLe16(&extra[offset]);
        const size_t dataSize = ReadLe16(&extra[offset + 2]);
        if (id != 0x5455) // "UT"
        {
            offset += 4 + dataSize;
            continue;
        }
        const size_t end = std::min(length, offset + 4 + dataSize);
        const size_t flagsAt = offset + 4;
        if (flagsAt >= end)
            return;
        const uint8_t flags = extra[flagsAt];
        size_t at = flagsAt + 1;
        ZipFileTime* const fields[] = {&record.modificationTime, &record.accessTime, &record.creationTime};
        for (int bit = 0; bit < 3; ++bit)
        {
            if (!(flags & (1 << bit)))
                continue;
            if (at + 4 > end)
                return;
            *fields[bit] = UnixSecondsToFileTime(static_cast<int32_t>(ReadLe32(&extra[at])));
            at += 4;
        }
        return;
    }
}

void ClearRecord(ZipEntryInfo* out, int32_t index)
{
    if (!out)
        return;
    *out = ZipEntryInfo{};
    out->index = index;
}
} // namespace

// ---------------------------------------------------------------------------

ZipReader::ZipReader(std::unique_ptr<ZipByteSource> source, void* archive, int32_t entryCount,
                     const char* password)
    : m_source(std::move(source)), m_archive(archive), m_entryCount(entryCount), m_unreachableFrom(entryCount)
{
    // unzOpen2_64 leaves the first entry current.
    m_currentEntry = entryCount > 0 ? 0 : -1;
    if (password)
    {
        m_password = password;
        m_hasPassword = true;
    }
}

ZipReader::~ZipReader()
{
    CloseOpenEntry();
    if (m_archive)
        unzClose(Archive(m_archive));
    m_kind = 0;
}

ZipReader* ZipReader::Open(const wchar_t* fileName, const char* password)
{
    if (!fileName)
        return nullptr;
    auto source = ZipPlatform::OpenFileSource(fileName);
    if (!source)
        return nullptr;
    return OpenOver(std::move(source), password);
}

ZipReader* ZipReader::Open(const void* data, uint32_t length, const char* password)
{
    if (!data)
        return nullptr;
    return OpenOver(std::make_unique<ZipMemorySource>(data, length), password);
}

ZipReader* ZipReader::OpenOver(std::unique_ptr<ZipByteSource> source, const char* password)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = SourceOpen;
    functions.zread_file = SourceRead;
    functions.zwrite_file = SourceWrite;
    functions.ztell64_file = SourceTell;
    functions.zseek64_file = SourceSeek;
    functions.zclose_file = SourceClose;
    functions.zerror_file = SourceError;
    functions.opaque = nullptr;

    unzFile archive = unzOpen2_64(source.get(), &functions);
    if (!archive)
        return nullptr;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry > ZipLimits::kMaxEntries)
    {
        unzClose(archive);
        return nullptr;
    }
    auto* reader = new (std::nothrow)
        ZipReader(std::move(source), archive, static_cast<int32_t>(global.number_entry), password);
    if (!reader)
        unzClose(archive);
    return reader;
}

ZipResult ZipReader::Close(ZipReader* reader)
{
    if (!reader)
        return ZipBadArguments;
    if (reader->m_kind != kReadHandle)
        return ZipWrongHandle;
    delete reader;
    return ZipOk;
}

void ZipReader::CloseOpenEntry()
{
    if (m_openEntry < 0)
        return;
    unzCloseCurrentFile(Archive(m_archive));
    m_openEntry = -1;
}

ZipResult ZipReader::StepTo(int32_t index)
{
    if (index >= m_unreachableFrom)
        return ZipCorrupt;
    unzFile archive = Archive(m_archive);
    if (m_currentEntry < 0 || index < m_currentEntry)
    {
        if (unzGoToFirstFile(archive) != UNZ_OK)
        {
            m_currentEntry = -1;
            m_unreachableFrom = 0;
            return ZipCorrupt;
        }
        m_currentEntry = 0;
    }
    while (m_currentEntry < index)
    {
        if (unzGoToNextFile(archive) != UNZ_OK)
        {
            m_unreachableFrom = m_currentEntry + 1;
            m_currentEntry = -1;
            return ZipCorrupt;
        }
        ++m_currentEntry;
    }
    return ZipOk;
}

// Called with the entry opened through minizip, which has checked its local
// header: its compressed data must end inside the archive.
bool ZipReader::DataLiesInside(uint64_t compressedSize) const
{
    const uint64_t dataAt = unzGetCurrentFileZStreamPos64(Archive(m_archive));
    const uint64_t length = m_source->Length();
    return dataAt != 0 && dataAt <= length && compressedSize <= length - dataAt;
}

ZipResult ZipReader::GetEntry(ZipReader* reader, int32_t index, ZipEntryInfo* out)
{
    if (out)
    {
        out->index = 0;
        out->name[0] = L'\0';
        out->uncompressedSize = 0;
    }
    if (!reader)
        return ZipBadArguments;
    if (reader->m_kind != kReadHandle)
        return ZipWrongHandle;
    if (!out)
        return ZipBadArguments;
    return reader->GetEntryAt(index, *out);
}

ZipResult ZipReader::GetEntryAt(int32_t index, ZipEntryInfo& out)
{
    if (index < -1 || index >= m_entryCount)
        return ZipBadArguments;
    CloseOpenEntry();
    if (index != -1 && index == m_cachedIndex)
    {
        out = m_cached;
        return ZipOk;
    }
    if (index == -1)
    {
        ClearRecord(&out, m_entryCount);
        return ZipOk;
    }

    if (const ZipResult stepped = StepTo(index); stepped != ZipOk)
        return stepped;
    unzFile archive = Archive(m_archive);
    unz_file_info64 info{};
    char rawName[kZipNameUnits] = {};
    if (unzGetCurrentFileInfo64(archive, &info, rawName, kZipNameUnits - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipCorrupt;
    rawName[kZipNameUnits - 1] = '\0';
    if (!SizesAcceptable(info))
        return ZipCorrupt;

    // A raw open runs minizip's local-header check and locates the local extra field.
    if (unzOpenCurrentFile2(archive, nullptr, nullptr, 1) != UNZ_OK)
        return ZipCorrupt;
    std::vector<uint8_t> extra;
    {
        CurrentFileCloser closer(archive);
        if (!DataLiesInside(info.compressed_size))
            return ZipCorrupt;
        const int extraSize = unzGetLocalExtrafield(archive, nullptr, 0);
        if (extraSize < 0)
            return ZipReadError;
        extra.resize(static_cast<size_t>(extraSize));
        if (extraSize > 0 && unzGetLocalExtrafield(archive, extra.data(), static_cast<unsigned>(extraSize)) != extraSize)
            return ZipReadError;
    }

    ZipEntryInfo record{};
    record.index = index;
    wchar_t wideName[kZipNameUnits] = {};
    if (!ZipPlatform::Utf8ToUtf16(rawName, wideName, kZipNameUnits))
        wideName[0] = L'\0';
    std::wstring name(wideName);
    SanitizeEntryName(name);
    name.copy(record.name, kZipNameUnits - 1);
    record.name[std::min<size_t>(name.size(), kZipNameUnits - 1)] = L'\0';

    record.attributes = MapAttributes(info.version, info.external_fa);
    record.compressedSize = static_cast<int32_t>(info.compressed_size);
    record.uncompressedSize = static_cast<int32_t>(info.uncompressed_size);

    uint64_t localTicks = 0, utcTicks = 0;
    if (DosDateTimeToFileTime(static_cast<uint16_t>(info.dosDate >> 16), static_cast<uint16_t>(info.dosDate),
                              &localTicks) &&
        ZipPlatform::LocalTicksToUtc(localTicks, &utcTicks))
    {
        record.accessTime = record.creationTime = record.modificationTime = ZipFileTime::FromTicks(utcTicks);
    }
    ApplyExtendedTimestamp(extra, record);

    m_cached = record;
    m_cachedIndex = index;
    out = record;
    return ZipOk;
}

ZipResult ZipReader::FindEntry(ZipReader* reader, const wchar_t* name, bool ignoreCase, int32_t* index,
                               ZipEntryInfo* out)
{
    if (!reader)
        return ZipBadArguments;
    if (reader->m_kind != kReadHandle)
        return ZipWrongHandle;
    return reader->FindEntryNamed(name, ignoreCase, index, out);
}

ZipResult ZipReader::FindEntryNamed(const wchar_t* name, bool ignoreCase, int32_t* index, ZipEntryInfo* out)
{
    auto notFound = [&] {
        if (index)
            *index = -1;
        ClearRecord(out, -1);
        return ZipNotFound;
    };
    char utf8[kZipNameUnits];
    if (!name || !ZipPlatform::Utf16ToUtf8(name, utf8, sizeof utf8))
        return notFound();

    unzFile archive = Archive(m_archive);
    // unzLocateFile refuses to search while the current entry is unreadable.
    if (m_currentEntry < 0)
    {
        if (unzGoToFirstFile(archive) != UNZ_OK)
            return notFound();
        m_currentEntry = 0;
    }
    unz64_file_pos before{};
    const bool knowsWhere = unzGetFilePos64(archive, &before) == UNZ_OK;
    // 2 folds ASCII letters only; 1 compares bytes. Names of 256 bytes or more are refused.
    if (unzLocateFile(archive, utf8, ignoreCase ? 2 : 1) != UNZ_OK)
    {
        // minizip restores the position but not always its "current entry is
        // readable" flag. Going to the position again reads its header anew,
        // so the next call need not walk from the first entry.
        if (!knowsWhere || unzGoToFilePos64(archive, &before) != UNZ_OK)
            m_currentEntry = -1;
        return notFound();
    }
    unz64_file_pos position{};
    if (unzGetFilePos64(archive, &position) != UNZ_OK || position.num_of_file >= uint64_t(m_entryCount))
    {
        m_currentEntry = -1;
        return notFound();
    }
    m_currentEntry = static_cast<int32_t>(position.num_of_file);
    CloseOpenEntry();
    if (index)
        *index = m_currentEntry;
    if (!out)
        return ZipOk;
    return GetEntryAt(m_currentEntry, *out);
}

ZipResult ZipReader::ExtractToMemory(ZipReader* reader, int32_t index, void* buffer, uint32_t length)
{
    if (!reader)
        return ZipBadArguments;
    if (reader->m_kind != kReadHandle)
        return ZipWrongHandle;
    return reader->Extract(index, buffer, length);
}

ZipResult ZipReader::OpenForExtraction(int32_t index)
{
    CloseOpenEntry();
    if (const ZipResult stepped = StepTo(index); stepped != ZipOk)
        return stepped;
    unzFile archive = Archive(m_archive);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipCorrupt;
    // Debian's minizip is built without decryption, and skins carry no password.
    if (info.flag & 1)
        return ZipBadPassword;
    if (!SizesAcceptable(info))
        return ZipCorrupt;
    // minizip would hand out other methods' bytes raw, as if they were the data.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return ZipCorrupt;
    // Entries may share one compressed stream; counting what each extraction
    // claims keeps a small archive from inflating without bound.
    if (info.uncompressed_size > ZipLimits::kMaxInflatedPerReader - m_inflated)
        return ZipCorrupt;
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return ZipCorrupt;
    if (!DataLiesInside(info.compressed_size))
    {
        unzCloseCurrentFile(archive);
        return ZipCorrupt;
    }
    m_inflated += info.uncompressed_size;
    m_openEntry = index;
    return ZipOk;
}

ZipResult ZipReader::Extract(int32_t index, void* buffer, uint32_t length)
{
    if (index < 0 || index >= m_entryCount || (!buffer && length))
        return ZipBadArguments;
    if (index != m_openEntry)
    {
        if (const ZipResult opened = OpenForExtraction(index); opened != ZipOk)
            return opened;
    }
    unzFile archive = Archive(m_archive);
    // unzReadCurrentFile reports its count as an int.
    const unsigned ask = static_cast<unsigned>(std::min<uint32_t>(length, 0x7FFFFFFF));
    const int got = unzReadCurrentFile(archive, buffer, ask);
    if (got > 0 && unzeof(archive) == 1)
    {
        // The end of the entry: closing it is where minizip compares the CRC.
        const int closed = unzCloseCurrentFile(archive);
        m_openEntry = -1;
        return closed == UNZ_OK ? ZipOk : ZipCorrupt; // UNZ_CRCERROR: damaged data
    }
    if (got > 0)
        return ZipMoreData;
    CloseOpenEntry();
    return ZipInflateError;
}
