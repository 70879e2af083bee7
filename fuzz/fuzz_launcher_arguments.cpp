// The launcher's child command line: every argument quoted by QuoteArgument
// splits back to itself under the C runtime's rules (the ones
// CommandLineToArgvW follows for every argument after the program name), and
// no "/f2" switch survives into the child's line.

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "NuvLauncherArguments.h"

namespace
{
// The C runtime's split of one argument starting at text[at]: 2n backslashes
// before a quote give n and the quote toggles quoting; 2n+1 give n and a
// literal quote; a doubled quote inside quotes is a literal quote.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line)
{
    std::vector<std::wstring> arguments;
    size_t at = 0;
    while (true)
    {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
            ++at;
        if (at >= line.size())
            return arguments;
        std::wstring argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t')))
        {
            size_t slashes = 0;
            while (at < line.size() && line[at] == L'\\')
                ++slashes, ++at;
            if (at < line.size() && line[at] == L'"')
            {
                argument.append(slashes / 2, L'\\');
                if (slashes % 2)
                {
                    argument.push_back(L'"');
                    ++at;
                }
                else if (quoted && at + 1 < line.size() && line[at + 1] == L'"')
                {
                    argument.push_back(L'"');
                    at += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++at;
                }
            }
            else
            {
                argument.append(slashes, L'\\');
                if (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t')))
                    argument.push_back(line[at++]);
            }
        }
        arguments.push_back(std::move(argument));
    }
}

bool IsResultSwitch(const std::wstring& argument)
{
    return argument.size() >= 3 && (argument[0] == L'/' || argument[0] == L'-') &&
           (argument[1] == L'f' || argument[1] == L'F') && argument[2] == L'2';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    (void)PayloadIdForArchitecture(static_cast<uint16_t>(input.Word()));
    const std::wstring tempPath = input.Wide();
    std::vector<std::wstring> arguments;
    while (!input.Empty())
        arguments.push_back(input.Wide());

    for (const std::wstring& argument : arguments)
    {
        const std::vector<std::wstring> back = SplitCommandLine(L"x " + QuoteArgument(argument));
        FUZZ_CHECK(back.size() == 2 && back[1] == argument);
    }

    // The program name is the temporary path, taken verbatim between its quotes
    // (a Windows path holds no quote); the child's arguments are the launcher's
    // without the switches, and the last switch names the result file.
    std::wstring path = tempPath;
    std::erase(path, L'"');
    std::wstring resultFile = L"unchanged";
    const std::wstring line = BuildChildCommandLine(path, arguments, resultFile);
    const std::wstring program = L"\"" + path + L"\"";
    FUZZ_CHECK(line.compare(0, program.size(), program) == 0);
    std::vector<std::wstring> expected{L"x"};
    std::wstring expectedResult = L"unchanged";
    for (const std::wstring& argument : arguments)
    {
        if (IsResultSwitch(argument))
            expectedResult = argument.size() > 3 ? argument.substr(3) : kDefaultInstallerResultFile;
        else
            expected.push_back(argument);
    }
    FUZZ_CHECK(SplitCommandLine(L"x" + line.substr(program.size())) == expected);
    FUZZ_CHECK(resultFile == expectedResult);
    return 0;
}
