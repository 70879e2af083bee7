// tuning_dump --settings S.xml --user-pattern P [--tuning-file F] [--device {GUID}]
//
// Loads a tuning table the way the panel does at start-up: S is the skin's
// base settings file, P the user preset file pattern ("%s" where a device's
// GUID text goes), F the tuning file of the "t=" switch. The endpoints are
// the system's. Prints the effective presets of the selected device (the
// default device unless --device names one) with their controls, the
// factory-preset status values and the customer flag. Nothing is written
// but those status values.
// Exit codes: 0 done, 1 the settings file does not read, 2 bad arguments,
// 3 the tuning file does not read (the panel would fall back to the model's
// own file; a dump of that fallback would pass for the file asked about).

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "NuvScopedWin.h"
#include "NuvShellValues.h"
#include "NuvTuningTable.h"

namespace
{
constexpr const char* kUsage =
    "usage: tuning_dump --settings S.xml --user-pattern P [--tuning-file F] [--device {GUID}]\n";

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string StatusValue(const wchar_t* name)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound", 0, KEY_QUERY_VALUE,
                        key.Receive()) != ERROR_SUCCESS)
        return "(none)";
    DWORD type = REG_NONE;
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return "(none)";
    if (type == REG_DWORD && size == sizeof(DWORD))
    {
        DWORD number = 0;
        std::memcpy(&number, data, sizeof number);
        return std::to_string(number);
    }
    if (type == REG_SZ)
        return Quoted(WideToUtf8(data));
    return "(unexpected type)";
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);

    std::wstring settingsFile, pattern, tuningFile, deviceText;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        std::wstring* target = arg == L"--settings"       ? &settingsFile
                               : arg == L"--user-pattern" ? &pattern
                               : arg == L"--tuning-file"  ? &tuningFile
                               : arg == L"--device"       ? &deviceText
                                                          : nullptr;
        if (!target || i + 1 >= argc)
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
        *target = argv[++i];
    }
    const NuvGuidText device(deviceText.c_str());
    if (settingsFile.empty() || pattern.empty() || (!deviceText.empty() && !device.IsSet()))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    nuv::ScopedCom com;
    NuvSettingsManager settings;
    if (!settings.Load(WideToUtf8(settingsFile)))
    {
        std::fputs(("tuning_dump: " + Quoted(WideToUtf8(settingsFile)) + " does not read\n").c_str(), stderr);
        return 1;
    }
    TuningFilePath = tuningFile;

    NuvTuningTable table;
    table.SetSettings(settings);
    table.SetUserFileName(pattern);
    table.Load();
    // The table empties the path when that file fails.
    if (!tuningFile.empty() && TuningFilePath.empty())
    {
        std::fputs(("tuning_dump: the tuning file " + Quoted(WideToUtf8(tuningFile)) +
                    " is missing or not a tuning file\n")
                       .c_str(),
                   stderr);
        return 3;
    }
    table.SelectDevice(device);

    Print("device " + (device.IsSet() ? WideToUtf8(device.GetText()) : std::string("default")) + " of " +
          std::to_string(table.GetDeviceCount()) + "\n");
    NuvStringList names;
    table.GetPresetNames(names);
    for (const std::string& name : names)
    {
        Print("preset " + Quoted(name) + "\n");
        NuvUTSControlSettings values;
        table.GetPreset(name, values);
        for (const NuvUTSControlValue& value : values)
        {
            if (value.IsInteger())
                Print("  integer " + Quoted(value.m_name) + " = " + std::to_string(value.m_intValue) + "\n");
            else
                Print("  text    " + Quoted(value.m_name) + " = " + Quoted(value.m_textValue) + "\n");
        }
    }
    Print("PresetPath " + StatusValue(L"PresetPath") + "\n");
    Print("PresetLoaded " + StatusValue(L"PresetLoaded") + "\n");
    Print(std::string("customer flag ") + (KorviaConfigurationFlag ? "1" : "0") + "\n");
    return 0;
}
