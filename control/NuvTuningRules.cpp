/*
 * Plain text functions without shared state: they match endpoint names against preset values, fill
 * a file name pattern and check text meant for a file name.
 */
#include "NuvTuningRules.h"

#include <cwctype>

std::wstring UpperCased(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

int FindDevicePresetValue(const std::wstring& endpointName, const std::vector<std::wstring>& valueNames)
{
    const std::wstring name = UpperCased(endpointName);
    for (size_t i = 0; i < valueNames.size(); ++i)
    {
        // List order decides, not the longest match: with "USB" before "USB DAC", the endpoint "My
        // usb dac" gives 0.
        if (name.find(UpperCased(valueNames[i])) != std::wstring::npos)
            return static_cast<int>(i);
    }
    return -1;
}

std::string MakeUserPresetFileName(const std::string& pattern, const std::string& deviceText)
{
    const size_t at = pattern.rfind("%s");
    if (at == std::string::npos)
        return pattern;
    std::string name = pattern;
    // Replaces the two characters of "%s" once, so a "%s" inside deviceText stays as it is.
    name.replace(at, 2, deviceText);
    return name;
}

bool IsPlainFileNamePart(const std::wstring& text)
{
    if (text.empty() || text.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : text)
    {
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c)
        {
        case L'\\':
        case L'/':
        case L':':
        case L'*':
        case L'?':
        case L'"':
        case L'<':
        case L'>':
        case L'|':
            return false;
        default:
            break;
        }
    }
    return true;
}
