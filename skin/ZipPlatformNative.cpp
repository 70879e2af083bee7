// The archive reader's side for the native sanitizer and fuzzing build: a
// stdio file source, UTF-8 names decoded the way Windows' CP_UTF8 conversion
// does (UTF-16 units, U+FFFD for each bad sequence) and DOS local time taken
// as UTC, since the tests and fuzzers compare no wall-clock times.

#include <cstdio>
#include <string>

#include "ZipPlatform.h"

namespace
{
class ZipStdioSource final : public ZipByteSource
{
public:
    explicit ZipStdioSource(std::FILE* file) : m_file(file) {}
    ~ZipStdioSource() override { std::fclose(m_file); }
    ZipStdioSource(const ZipStdioSource&) = delete;
    ZipStdioSource& operator=(const ZipStdioSource&) = delete;

    uint32_t Read(void* buffer, uint32_t size) override
    {
        const size_t got = std::fread(buffer, 1, size, m_file);
        if (got < size && std::ferror(m_file))
            m_readError = true;
        return static_cast<uint32_t>(got);
    }

    bool Seek(int64_t offset, ZipSeekOrigin origin) override
    {
        const int whence = origin == ZipSeekSet ? SEEK_SET : origin == ZipSeekCur ? SEEK_CUR : SEEK_END;
        return fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
    }

    uint64_t Tell() override
    {
        const off_t at = ftello(m_file);
        return at < 0 ? 0 : static_cast<uint64_t>(at);
    }

    uint64_t Length() override
    {
        const off_t at = ftello(m_file);
        if (at < 0 || fseeko(m_file, 0, SEEK_END) != 0)
            return 0;
        const off_t end = ftello(m_file);
        fseeko(m_file, at, SEEK_SET);
        return end < 0 ? 0 : static_cast<uint64_t>(end);
    }

    bool HasReadError() const override { return m_readError; }

private:
    std::FILE* m_file;
    bool m_readError = false;
};

// Narrow path of a wide one: each unit below U+0100 as a byte is all the tests
// and fuzzers name; anything wider fails the open.
bool NarrowPath(const wchar_t* path, std::string& out)
{
    for (; *path; ++path)
    {
        if (static_cast<uint32_t>(*path) > 0x7F)
            return false;
        out.push_back(static_cast<char>(*path));
    }
    return true;
}

// Length of a valid UTF-8 sequence at p (lead included), or 0 when it is not
// one: overlong forms, surrogates and values past U+10FFFF are invalid.
int ValidSequence(const unsigned char* p, char32_t& cp)
{
    const unsigned char lead = p[0];
    int extra;
    char32_t minimum;
    if (lead < 0x80) { cp = lead; return 1; }
    if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; minimum = 0x10000; }
    else return 0;
    for (int i = 1; i <= extra; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}
} // namespace

namespace ZipPlatform
{
std::unique_ptr<ZipByteSource> OpenFileSource(const wchar_t* path)
{
    std::string narrow;
    if (!path || !NarrowPath(path, narrow))
        return nullptr;
    std::FILE* file = std::fopen(narrow.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_unique<ZipStdioSource>(file);
}

bool Utf8ToUtf16(const char* text, wchar_t* out, int outUnits)
{
    if (outUnits <= 0)
        return false;
    int used = 0;
    auto put = [&](char32_t unit) {
        if (used >= outUnits - 1)
            return false;
        out[used++] = static_cast<wchar_t>(unit);
        return true;
    };
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p;)
    {
        char32_t cp = 0;
        const int length = ValidSequence(p, cp);
        if (length == 0)
        {
            cp = 0xFFFD;
            ++p;
            // The continuation bytes of a broken sequence make one replacement with it.
            while ((*p & 0xC0) == 0x80)
                ++p;
        }
        else
        {
            p += length;
        }
        bool fits;
        if (cp >= 0x10000)
            fits = used + 2 < outUnits && put(0xD800 + ((cp - 0x10000) >> 10)) && put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        else
            fits = put(cp);
        if (!fits)
        {
            out[0] = L'\0';
            return false;
        }
    }
    out[used] = L'\0';
    return true;
}

bool Utf16ToUtf8(const wchar_t* text, char* out, int outBytes)
{
    if (outBytes <= 0)
        return false;
    std::string bytes;
    for (const wchar_t* p = text; *p; ++p)
    {
        char32_t cp = static_cast<char32_t>(*p);
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
            ++p;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = 0xFFFD; // a lone surrogate, as WideCharToMultiByte writes it
        }
        if (cp < 0x80)
            bytes.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    if (bytes.size() + 1 > static_cast<size_t>(outBytes))
    {
        out[0] = '\0';
        return false;
    }
    bytes.copy(out, bytes.size());
    out[bytes.size()] = '\0';
    return true;
}

bool LocalTicksToUtc(uint64_t localTicks, uint64_t* utcTicks)
{
    *utcTicks = localTicks;
    return true;
}
} // namespace ZipPlatform
