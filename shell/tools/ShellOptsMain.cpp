// shellopts LINE: the command line as the control panel's start reads it,
// with the registry and the program folder of this machine. Boxes are
// printed, not shown.
// shellopts --installer-read ROOT PATH...: each file read as the installer's
// "r=" reads the user's, with ROOT the profile's folder: "read PATH N" or
// "refused PATH ERROR".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NuvAtomicFile.h"
#include "NuvPrintText.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvStartOptions.h"

namespace
{
void PrintUsage()
{
    std::fprintf(stderr, "usage: shellopts LINE   (the whole command line in one argument, quoted)\n"
                         "       shellopts --installer-read ROOT PATH...\n");
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // The switch is never a panel's line: without its ROOT and a PATH it is a
    // mistake to say.
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-read")
    {
        if (argc < 4)
        {
            std::fprintf(stderr, "shellopts: --installer-read needs the profile folder ROOT and a PATH\n");
            PrintUsage();
            return 2;
        }
        nuv::SetUserFilesReadOnly(true, argv[2]);
        for (int i = 3; i < argc; ++i)
        {
            std::string bytes;
            DWORD error = 0;
            if (nuv::ReadWholeFile(argv[i], bytes, &error))
                nuv::PrintLine(std::wstring(L"read ") + argv[i] + L" " + std::to_wstring(bytes.size()));
            else
                nuv::PrintLine(std::wstring(L"refused ") + argv[i] + L" " + std::to_wstring(error));
        }
        return 0;
    }
    // The whole line is one argument: words given apart would be lost.
    if (argc > 2)
    {
        std::fprintf(stderr, "shellopts: the line comes as one argument, %d were given\n", argc - 1);
        PrintUsage();
        return 2;
    }
    std::vector<std::wstring> boxes;
    SetShellMessageSink([&boxes](const std::wstring& text, const std::wstring& caption, UINT) {
        boxes.push_back(L"box " + nuv::QuotePrintText(caption) + L" " + nuv::QuotePrintText(text));
        return IDOK;
    });

    std::wstring line = argc > 1 ? argv[1] : L"";
    StartOptionMap options;
    const bool watcher = ReadStartOptions(line, options);
    const NuvShellState& state = NuvShellState::Instance();

    nuv::PrintLine(L"line " + line);
    nuv::PrintLine(std::wstring(L"watcher ") + (watcher ? L"1" : L"0"));
    for (const auto& [key, text] : options)
        if (!text.empty())
            nuv::PrintLine(L"option " + std::to_wstring(key) + L" " + text);
    nuv::PrintLine(std::wstring(L"agent ") + (state.IsAgent() ? L"1" : L"0"));
    nuv::PrintLine(std::wstring(L"hidden ") + (state.IsStartHidden() ? L"1" : L"0"));
    if (!TuningFilePath.empty())
        nuv::PrintLine(L"tuning " + TuningFilePath);
    for (const std::wstring& box : boxes)
        nuv::PrintLine(box);
    return 0;
}
