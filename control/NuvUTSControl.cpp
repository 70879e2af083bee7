/*
 * Looks up and merges batches of named values, converts text between wide and UTF-8 form, and
 * reads integers out of text. Both conversions work one code point at a time: a decoder advances
 * the pointer and rejects malformed input, then the caller encodes the result or empties its
 * output. The string overloads wrap the pointer ones, and the control number reader falls back on
 * the leading integer parser for text values. No state is shared between calls.
 */
#include "NuvUTSControl.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <utility>
#include <unordered_map>

NuvUTSControlValue* NuvUTSControlSettings::Find(const char* name)
{
    // as_const selects the const overload; without it this call would pick itself and recurse
    // without end. Casting const away is sound because this object was reached as non-const.
    return const_cast<NuvUTSControlValue*>(std::as_const(*this).Find(name));
}

const NuvUTSControlValue* NuvUTSControlSettings::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const NuvUTSControlValue& value : *this)
    {
        if (value.m_name == name)
            return &value;
    }
    return nullptr;
}

void NuvUTSControlSettings::Merge(const NuvUTSControlSettings& other)
{
    // Only the values held before the merge are candidates for an overwrite,
    // so a name that other holds twice and this batch lacks is appended twice.
    std::unordered_map<std::string, size_t> firstIndex;
    firstIndex.reserve(size());
    // emplace ignores a name already present, so a duplicate keeps its lowest index, the same
    // element Find returns.
    for (size_t i = 0; i < size(); ++i)
        firstIndex.emplace((*this)[i].m_name, i);

    // Merging A=2, B=3, A=5 into a batch holding only A=1 gives A=5, B=3: the later A overwrites
    // again, and B waits here until the walk ends.
    NuvUTSControlSettings appended;
    for (const NuvUTSControlValue& value : other)
    {
        auto found = firstIndex.find(value.m_name);
        if (found != firstIndex.end())
            (*this)[found->second] = value;
        else
            appended.push_back(value);
    }
    insert(end(), appended.begin(), appended.end());
}

void NuvStringList::Assign(size_t count, const char* const* texts)
{
    // The old strings are destroyed before any text is read, so texts must not point into this
    // list.
    clear();
    reserve(count);
    for (size_t i = 0; i < count; ++i)
        emplace_back(texts && texts[i] ? texts[i] : "");
}

bool NuvStringList::Contains(const std::string& name) const
{
    for (const std::string& entry : *this)
    {
        if (entry == name)
            return true;
    }
    return false;
}

namespace
{
// Code points from wide text: UTF-16 where wchar_t is 16 bits (Windows),
// UTF-32 elsewhere (native builds of the pure code). False on a lone surrogate.
bool NextWideCodePoint(const wchar_t*& p, char32_t& cp)
{
    char32_t unit = static_cast<char32_t>(*p++);
    if constexpr (sizeof(wchar_t) == 2)
    {
        unit &= 0xFFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // At the end of the text this reads the terminator, which fails the range check, so p
            // never moves past it.
            char32_t low = static_cast<char32_t>(*p) & 0xFFFF;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            ++p;
            // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            return true;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
    }
    else if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
    {
        return false;
    }
    cp = unit;
    return true;
}

void AppendWide(std::wstring& out, char32_t cp)
{
    if (sizeof(wchar_t) == 2 && cp >= 0x10000)
    {
        // The inverse of the pair decoding: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D
        // and low ten bits 0x200 give DE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    }
    else
    {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

// One UTF-8 sequence; rejects overlong forms, surrogates and values past U+10FFFF.
bool NextUtf8CodePoint(const unsigned char*& p, char32_t& cp)
{
    unsigned char lead = *p++;
    int extra;
    char32_t minimum;
    if (lead < 0x80) { cp = lead; return true; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; minimum = 0x10000; }
    else return false;
    for (int i = 0; i < extra; ++i)
    {
        // A sequence cut short by the terminator fails here too, before p can step over the end.
        if ((*p & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    // The bytes C1 81 decode to 0x41, below the two-byte minimum 0x80, and are refused as
    // overlong.
    return cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}
} // namespace

void WideToUtf8(const wchar_t* text, std::string& out)
{
    out.clear();
    if (!text)
        return;
    for (const wchar_t* p = text; *p;)
    {
        char32_t cp;
        if (!NextWideCodePoint(p, cp))
        {
            // Drops what was already converted, so a caller never gets a truncated name.
            out.clear();
            return;
        }
        if (cp < 0x80)
        {
            out.push_back(static_cast<char>(cp));
        }
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

void Utf8ToWide(const char* text, std::wstring& out)
{
    out.clear();
    if (!text)
        return;
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p;)
    {
        char32_t cp;
        if (!NextUtf8CodePoint(p, cp))
        {
            out.clear();
            return;
        }
        AppendWide(out, cp);
    }
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    // Conversion stops at the first embedded null, since only the pointer is passed on.
    WideToUtf8(text.c_str(), out);
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    Utf8ToWide(text.c_str(), out);
    return out;
}

bool ReadLeadingInteger(const std::string& text, int32_t& value)
{
    const char* at = text.c_str();
    const char* end = at + text.size();
    // The cast matters: isspace is undefined for negative char values.
    while (at != end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    bool negative = false;
    // from_chars accepts no plus sign, so the sign is consumed here; "+-5" then fails the digit
    // test.
    if (at != end && (*at == '+' || *at == '-'))
        negative = *at++ == '-';
    if (at == end || !std::isdigit(static_cast<unsigned char>(*at)))
        return false;
    // from_chars reads the magnitude; a negative one is read with its sign so
    // that INT32_MIN itself is reachable.
    int32_t number = 0;
    // On overflow from_chars leaves number untouched, hence the explicit limits: "99999999999"
    // gives 2147483647.
    if (std::from_chars(negative ? at - 1 : at, end, number).ec == std::errc::result_out_of_range)
        number = negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    value = number;
    return true;
}

bool ReadControlNumber(const NuvUTSControlValue& value, int32_t& number)
{
    if (value.IsInteger())
    {
        number = value.m_intValue;
        return true;
    }
    return value.IsText() && ReadLeadingInteger(value.m_textValue, number);
}
