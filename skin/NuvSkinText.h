#pragma once
// Text helpers of the skin engine, free of <windows.h>.

#include <cwchar>
#include <string_view>

// Skin names that compare "ignoring case" fold only A-Z, as the C runtime does
// in its "C" locale: authors write these names in ASCII, and a fold that
// followed the user's locale would let the same skin behave differently on
// different machines.
inline bool SkinTextEqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        wchar_t ca = a[i], cb = b[i];
        if (ca >= L'A' && ca <= L'Z')
            ca = static_cast<wchar_t>(ca - L'A' + L'a');
        if (cb >= L'A' && cb <= L'Z')
            cb = static_cast<wchar_t>(cb - L'A' + L'a');
        if (ca != cb)
            return false;
    }
    return true;
}

// The leading integer of a text as the formatted scan "%d" reads it (leading
// blanks and a sign allowed), or 0 when the text starts with none.
inline int SkinLeadingInt(const wchar_t* text)
{
    int value = 0;
    if (text && std::swscanf(text, L"%d", &value) != 1)
        value = 0;
    return value;
}
