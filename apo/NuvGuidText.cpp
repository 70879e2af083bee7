/*
 * Converts GUIDs and property keys to their registry texts and back without COM. Parsing goes from
 * the fixed layout check through ReadHex into a local GUID, which is handed out only when all
 * parts were read. The two classes clear themselves before parsing, so a refused GUID text leaves
 * no earlier text behind, and NuvPropertyKeyText relies on NuvGuidText for its format part.
 * Whether a value is set depends on its GUID bytes, not on its text.
 */
#include "NuvGuidText.h"

#include <cstring>
#include <cwctype>

namespace
{
constexpr size_t kBracedGuidLength = 38;
// Longest part before the comma that a property-key text may have.
constexpr size_t kMaxKeyPrefix = 63;

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    // Only the ASCII digits count, so ReadHex refuses signs, spaces and "0x", which the wcstol
    // family would accept.
    return -1;
}

// Reads count hex digits at text; false on any other character.
bool ReadHex(const wchar_t* text, int count, uint64_t& out)
{
    out = 0;
    for (int i = 0; i < count; ++i)
    {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        out = (out << 4) | static_cast<uint64_t>(digit);
    }
    return true;
}

// The braced form of StringFromGUID2, exactly length characters of text.
bool ParseBracedGuid(const wchar_t* text, size_t length, GUID& out)
{
    // The length is compared first, so the fixed positions that follow here and below all lie
    // inside the text.
    if (length != kBracedGuidLength || text[0] != L'{' || text[37] != L'}' || text[9] != L'-' || text[14] != L'-' ||
        text[19] != L'-' || text[24] != L'-')
        return false;
    uint64_t part = 0;
    GUID guid{};
    if (!ReadHex(text + 1, 8, part))
        return false;
    guid.Data1 = static_cast<unsigned long>(part);
    if (!ReadHex(text + 10, 4, part))
        return false;
    guid.Data2 = static_cast<unsigned short>(part);
    if (!ReadHex(text + 15, 4, part))
        return false;
    guid.Data3 = static_cast<unsigned short>(part);
    // Data4: two bytes before the last hyphen, six after it.
    static constexpr int kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    // The offsets step over the hyphen at 24: bytes 0 and 1 come from 20 to 23, bytes 2 to 7 from
    // 25 to 36, just before the brace at 37.
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text + kByteOffsets[i], 2, part))
            return false;
        guid.Data4[i] = static_cast<unsigned char>(part);
    }
    out = guid;
    return true;
}

bool IsNullGuid(const GUID& guid)
{
    static const GUID kNull{};
    // The structure is 4 + 2 + 2 + 8 = 16 bytes with no padding, so comparing raw memory compares
    // exactly the fields.
    return std::memcmp(&guid, &kNull, sizeof guid) == 0;
}

// A signed decimal the way "%d" reads it: leading white space, an optional
// sign, digits up to the first other character; no digits give 0. Overflow
// wraps modulo 2^32 instead of being undefined.
uint32_t ReadPid(const wchar_t* text)
{
    while (std::iswspace(*text))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    uint32_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - L'0');
    // Undoes the signed printing of the constructor below: "-2147483648" gives 0x80000000 again,
    // and "-1" gives 0xFFFFFFFF. "5abc" gives 5.
    return negative ? 0u - value : value;
}
} // namespace

// StringFromGUID2's braced upper-case form, written here so the texts need no COM.
std::wstring NuvGuidToText(const GUID& guid)
{
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(kBracedGuidLength);
    // Writes the highest digit first and keeps leading zeros: 0x02A8 with 4 digits is shifted by
    // 12, 8, 4 and 0 and gives "02A8".
    auto put = [&](uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(kDigits[(value >> shift) & 0xF]);
    };
    text.push_back(L'{');
    put(guid.Data1, 8);
    text.push_back(L'-');
    put(guid.Data2, 4);
    text.push_back(L'-');
    put(guid.Data3, 4);
    text.push_back(L'-');
    for (int i = 0; i < 8; ++i)
    {
        if (i == 2)
            text.push_back(L'-');
        put(guid.Data4[i], 2);
    }
    text.push_back(L'}');
    return text;
}

void NuvGuidText::SetGuid(const GUID& guid)
{
    m_guid = GUID{};
    m_text.clear();
    std::wstring text = NuvGuidToText(guid);
    if (text.empty())
        return;
    m_guid = guid;
    m_text = std::move(text);
}

void NuvGuidText::SetText(const wchar_t* text)
{
    m_guid = GUID{};
    m_text.clear();
    if (!text)
        return;
    const size_t length = std::wcslen(text);
    GUID parsed;
    if (!ParseBracedGuid(text, length, parsed))
        return;
    m_guid = parsed;
    m_text.assign(text, length);
    // Upper case makes a parsed text identical to the one SetGuid builds for the same GUID.
    for (wchar_t& c : m_text)
        c = static_cast<wchar_t>(std::towupper(c));
}

bool NuvGuidText::IsSet() const
{
    return !IsNullGuid(m_guid);
}

bool operator==(const NuvGuidText& a, const NuvGuidText& b)
{
    return std::memcmp(&a.m_guid, &b.m_guid, sizeof(GUID)) == 0;
}

bool operator<(const NuvGuidText& a, const NuvGuidText& b)
{
    // This order follows the bytes in memory, not the text: on a little-endian machine Data1
    // 0x00000100 sorts before 0x00000001. It agrees with operator==, which is what sorted
    // containers need.
    return std::memcmp(&a.m_guid, &b.m_guid, sizeof(GUID)) < 0;
}

NuvPropertyKeyText::NuvPropertyKeyText(const PROPERTYKEY& key) : m_key(key)
{
    const NuvGuidText format(key.fmtid);
    m_text = format.GetText() + L"," + std::to_wstring(static_cast<int32_t>(key.pid));
}

void NuvPropertyKeyText::SetText(const wchar_t* text)
{
    m_key = PROPERTYKEY{};
    m_text.clear();
    if (!text)
        return;
    const wchar_t* comma = std::wcschr(text, L',');
    const size_t prefixLength = comma ? static_cast<size_t>(comma - text) : std::wcslen(text);
    // Bounds the copy made of the prefix below. The limit is looser than the 38 characters a GUID
    // text has; NuvGuidText does the exact check.
    if (prefixLength == 0 || prefixLength > kMaxKeyPrefix)
        return;
    // Something must follow the comma, though not necessarily digits: "{GUID},x" passes and reads
    // as pid 0.
    if (!comma || comma[1] == L'\0')
        return;
    m_key.pid = ReadPid(comma + 1);

    const std::wstring prefix(text, prefixLength);
    const NuvGuidText format(prefix.c_str());
    m_key.fmtid = format.GetGuid();
    if (format.IsSet())
        m_text = text;
}

bool NuvPropertyKeyText::IsSet() const
{
    // The pid plays no part, since 0 can be a real pid.
    return !IsNullGuid(m_key.fmtid);
}
