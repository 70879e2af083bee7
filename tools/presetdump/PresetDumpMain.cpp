// presetdump FILE [--filter NAME]... [--save OUT]
//
// Prints every preset of a preset list file (number, name, display name,
// keywords, author) and its controls in order with kind and value, as the
// program's own stores read it. --filter keeps only the named controls, as a
// panel's control filter does; --save writes the store back out.
// Exit codes: 0 done, 1 the file does not read, 2 bad arguments, 3 the save failed.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "NuvPresetStore.h"

namespace
{
void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // UTF-8 bytes as they are: no CRLF translation, so outputs compare exactly.
    _setmode(_fileno(stdout), _O_BINARY);

    std::string file, saveTo;
    NuvStringList filter;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        if ((arg == L"--filter" || arg == L"--save") && i + 1 < argc)
        {
            (arg == L"--filter" ? filter.emplace_back() : saveTo) = WideToUtf8(argv[++i]);
            continue;
        }
        if (!arg.empty() && arg[0] != L'-' && file.empty())
        {
            file = WideToUtf8(arg);
            continue;
        }
        PrintError("usage: presetdump FILE [--filter NAME]... [--save OUT]\n");
        return 2;
    }
    if (file.empty())
    {
        PrintError("usage: presetdump FILE [--filter NAME]... [--save OUT]\n");
        return 2;
    }

    NuvXMLPresetFile store;
    store.SetControlFilter(filter);
    if (!store.Load(file))
    {
        PrintError("presetdump: " + Quoted(file) + " cannot be read or is not a well-formed preset list\n");
        return 1;
    }
    for (const auto& [number, record] : store.Presets())
    {
        Print("preset " + std::to_string(number) + " name " + Quoted(record.info.name) + " displayname " +
              Quoted(record.info.displayName) + " keywords " + Quoted(record.info.keywords) + " author " +
              Quoted(record.info.author) + "\n");
        for (const NuvUTSControlValue& control : record.controls)
        {
            if (control.IsInteger())
                Print("  integer " + Quoted(control.m_name) + " = " + std::to_string(control.m_intValue) + "\n");
            else
                Print("  text    " + Quoted(control.m_name) + " = " + Quoted(control.m_textValue) + "\n");
        }
    }
    if (!saveTo.empty() && !store.Save(saveTo))
    {
        PrintError("presetdump: cannot write " + Quoted(saveTo) + "\n");
        return 3;
    }
    return 0;
}
