#include "NuvLauncherArguments.h"

#include <cwctype>

namespace
{
// "/f2" or "-f2", letter case ignored, directly followed by the result path.
bool IsResultFileSwitch(const std::wstring& argument)
{
    return argument.size() >= 3 && (argument[0] == L'/' || argument[0] == L'-') &&
           std::towlower(argument[1]) == L'f' && argument[2] == L'2';
}
} // namespace

uint16_t PayloadIdForArchitecture(uint16_t nativeArchitecture)
{
    return nativeArchitecture == kNativeArchitectureIntel ? kPayloadIdIntel : kPayloadIdOther;
}

std::wstring QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;

    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes only escape when a quote follows them.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring BuildChildCommandLine(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                                   std::wstring& installerResultFile)
{
    std::wstring commandLine = L"\"" + tempPath + L"\"";
    for (const std::wstring& argument : arguments)
    {
        if (IsResultFileSwitch(argument))
        {
            installerResultFile = argument.size() > 3 ? argument.substr(3) : kDefaultInstallerResultFile;
            continue;
        }
        commandLine += L' ';
        commandLine += QuoteArgument(argument);
    }
    return commandLine;
}
