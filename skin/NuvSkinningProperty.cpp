#include "NuvSkinningProperty.h"

#include <cwchar>

#include "NuvSkinText.h"

void NuvSkinningProperty::Set(const wchar_t* name, const wchar_t* text)
{
    m_name.clear();
    m_value = NuvSkinningValue{};
    if (!name || !text)
        return;
    m_name = name;
    if (std::wcslen(text) > kSkinValueMaxText)
        return;

    m_value.text = text;
    m_value.flags = SkinValueText;
    if (SkinTextEqualsNoCase(m_value.text, L"false"))
    {
        m_value.flags |= SkinValueBool | SkinValueInt;
        return;
    }
    if (SkinTextEqualsNoCase(m_value.text, L"true"))
    {
        m_value.flags |= SkinValueBool | SkinValueInt;
        m_value.boolValue = true;
        m_value.intValue = 1;
        return;
    }

    // A scan succeeds when it reports anything but 0: the end-of-input result
    // of an empty text counts, so "" reads as the number 0.
    if (m_value.text.find_first_of(L"xX") == std::wstring::npos)
    {
        float number = 0;
        if (std::swscanf(text, L"%f", &number) != 0)
        {
            m_value.flags |= SkinValueFloat;
            m_value.floatValue = number;
        }
    }
    // Hexadecimal first, as stored skins were written against: "10" is 16.
    unsigned int hex = 0;
    int decimal = 0;
    if (std::swscanf(text, L"%x", &hex) != 0)
    {
        m_value.flags |= SkinValueInt;
        m_value.intValue = static_cast<int32_t>(hex);
    }
    else if (std::swscanf(text, L"%d", &decimal) != 0)
    {
        m_value.flags |= SkinValueInt;
        m_value.intValue = decimal;
    }
}
