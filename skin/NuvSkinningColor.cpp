/*
 * Turns a colour text into an ARGB value and keeps the matching GDI COLORREF beside it. Parse
 * tries "0x", then "#", then the keyword table, and stores the result through SetArgb, which keeps
 * both forms in step.
 */
#include "NuvSkinningColor.h"

#include <cwchar>

#include "NuvSkinText.h"

namespace
{
struct NamedColor
{
    const wchar_t* name;
    uint32_t argb;
};

// The sixteen basic colour keywords of HTML 4, all opaque; the first match wins.
constexpr NamedColor kSkinNamedColors[] = {
    {L"black", 0xFF000000},  {L"silver", 0xFFC0C0C0}, {L"gray", 0xFF808080},  {L"white", 0xFFFFFFFF},
    {L"maroon", 0xFF800000}, {L"red", 0xFFFF0000},    {L"purple", 0xFF800080}, {L"fuchsia", 0xFFFF00FF},
    {L"green", 0xFF008000},  {L"lime", 0xFF00FF00},   {L"olive", 0xFF808000},  {L"yellow", 0xFFFFFF00},
    {L"navy", 0xFF000080},   {L"blue", 0xFF0000FF},   {L"teal", 0xFF008080},   {L"aqua", 0xFF00FFFF},
};
} // namespace

uint32_t NuvSkinningColor::ArgbToColorRef(uint32_t argb)
{
    const uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    // The alpha byte is lost and red and blue trade places: 0xFF336699 becomes 0x00996633.
    return red | (green << 8) | (blue << 16);
}

void NuvSkinningColor::SetArgb(uint32_t argb)
{
    m_value.argb = argb;
    m_value.colorRef = ArgbToColorRef(argb);
}

void NuvSkinningColor::Parse(const wchar_t* text)
{
    unsigned int value = 0;
    if (text)
    {
        // The prefix may stand anywhere in the text, and what precedes it is ignored. Once "0x" is
        // found, the other forms are not tried, even if no digits follow.
        if (const wchar_t* hex = std::wcsstr(text, L"0x"))
        {
            if (std::swscanf(hex, L"0x%X", &value) != 1)
                value = 0;
        }
        else if (const wchar_t* hash = std::wcschr(text, L'#'))
        {
            if (std::swscanf(hash, L"#%X", &value) != 1)
                value = 0;
        }
        else
        {
            for (const NamedColor& named : kSkinNamedColors)
            {
                if (SkinTextEqualsNoCase(text, named.name))
                {
                    value = named.argb;
                    break;
                }
            }
        }
    }
    // Null and unmatched texts arrive here with 0, so they replace the earlier colour too.
    SetArgb(value);
}

void NuvSkinningColor::CopyFrom(const INuvSkinningColor* other)
{
    if (other)
        m_value = other->GetValue();
}
