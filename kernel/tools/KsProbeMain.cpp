// ksprobe: the kernel back end's view of the render devices.
//
//   ksprobe.exe               over the real layer
//   ksprobe.exe --sim         over the simulated driver's standard scene
//   ksprobe.exe --scene FILE  over a scene file (see kernel/testing/SimKsScene.cpp)
//   ksprobe.exe (--sim | --scene FILE) [--voice] (--set NAME VALUE | --get NAME)...
//                             controls by name on the scene's Sound device
//                             (--voice: its Voice device)
//
// Prints, as UTF-8 with LF line ends: "render <path>\t<name>" for each listed
// render device and "render devices: <n>"; over a scene, "not opened <path>"
// for each device the listing never opened and "not render <path>" for each it
// opened but did not list (no audio render pin); "type <name>\t<GUID>\t<path or
// none>" for each device type, its device closed at once; over a scene,
// "open handles: <n>" last.
//
// With actions it prints no listing: it opens the device type's device, builds
// its control map with an empty filter and runs the actions in order, printing
// "set <NAME> = <VALUE>: true|false" or "get <NAME>: <integer>[ "<value
// name>"]" (or ": false"), each followed by the simulator's lines of the
// requests it caused, indented by two spaces; "open handles: <n>" once the
// device is closed. Without the device, or when an action failed (each named
// on stderr), it exits 1.
#include <windows.h>
#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "KsDeviceIo.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelControlMap.h"
#include "NuvKernelStreaming.h"
#include "NuvStringControlDriverMap.h"
#include "NuvUTSControl.h"
#include "ScopedKsDeviceIo.h"
#include "SimKsDriver.h"

namespace
{
void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string GuidText(const GUID& guid)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return WideToUtf8(text);
}

void ReceivePath(void* context, const std::wstring& path)
{
    *static_cast<std::wstring*>(context) = path;
}

void Probe(SimKsDriver* driver)
{
    std::vector<std::wstring> paths, names;
    (void)FindKernelRenderDevices(paths, &names);
    for (size_t i = 0; i < paths.size(); ++i)
        Print("render " + WideToUtf8(paths[i]) + "\t" + WideToUtf8(names[i]));
    Print("render devices: " + std::to_string(paths.size()));
    if (driver)
    {
        for (size_t i = 0; i < driver->DeviceCount(); ++i)
        {
            const std::wstring& path = driver->Device(i).path;
            if (driver->OpenAttempts(i) == 0)
                Print("not opened " + WideToUtf8(path));
            else if (std::find(paths.begin(), paths.end(), path) == paths.end())
                Print("not render " + WideToUtf8(path));
        }
    }
    for (const NuvDeviceTypeEntry& row : BuildDeviceTypeTable())
    {
        std::wstring path;
        const HANDLE device = OpenKernelDevice(row.deviceType, ReceivePath, &path);
        if (device != INVALID_HANDLE_VALUE)
            KsDeviceIo().Close(device);
        Print("type " + WideToUtf8(row.name) + "\t" + GuidText(row.deviceType) + "\t" +
              (device != INVALID_HANDLE_VALUE ? WideToUtf8(path) : std::string("none")));
    }
    if (driver)
        Print("open handles: " + std::to_string(driver->OpenHandles()));
}

struct Action
{
    bool set = false;
    std::string name;
    std::string value;
};

void PrintRequests(SimKsDriver& driver)
{
    for (const std::string& line : driver.Lines())
        Print("  " + line);
    driver.ClearRequests();
}

int RunActions(SimKsDriver& driver, const GUID& type, const std::vector<Action>& actions)
{
    NuvStringControlDriverMap record;
    record.m_device = OpenKernelDevice(type, ReceivePath, &record.m_devicePath);
    if (record.m_device == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "ksprobe: the scene has no device of the type %s\n", GuidText(type).c_str());
        return 1;
    }
    record.m_deviceType = type;
    record.BuildControlMap(NuvStringList());
    driver.ClearRequests();
    int failed = 0;
    for (const Action& action : actions)
    {
        bool ok = false;
        if (action.set)
        {
            ok = SetKernelControlText(record, record.m_device, action.name, action.value);
            Print("set " + action.name + " = " + action.value + ": " + (ok ? "true" : "false"));
        }
        else
        {
            NuvUTSControlValue value;
            value.m_name = action.name;
            std::string shown = "false";
            ok = GetKernelControl(record, record.m_device, value);
            if (ok)
            {
                shown = std::to_string(value.m_intValue);
                if (value.IsText())
                    shown += " \"" + value.m_textValue + "\"";
            }
            Print("get " + action.name + ": " + shown);
        }
        PrintRequests(driver);
        if (!ok)
        {
            ++failed;
            if (!record.m_controlMap.count(action.name))
                std::fprintf(stderr, "ksprobe: %s is no control of the device\n", action.name.c_str());
            else
                std::fprintf(stderr, "ksprobe: the device refused to %s %s\n", action.set ? "set" : "read",
                             action.name.c_str());
        }
    }
    KsDeviceIo().Close(record.m_device);
    record.m_device = INVALID_HANDLE_VALUE;
    Print("open handles: " + std::to_string(driver.OpenHandles()));
    // Every action runs and prints; the status tells whether any failed.
    return failed ? 1 : 0;
}

std::optional<std::string> ReadFile(const wchar_t* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int Usage()
{
    std::fprintf(stderr, "usage: ksprobe [--sim | --scene FILE] [--voice] [--set NAME VALUE | --get NAME]...\n");
    return 2;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 1)
    {
        Probe(nullptr);
        return 0;
    }
    std::string scene;
    std::string source;
    int next = 2;
    if (std::wstring(argv[1]) == L"--sim")
    {
        scene = SimKsStandardScene();
        source = "the standard scene";
    }
    else if (argc >= 3 && std::wstring(argv[1]) == L"--scene")
    {
        next = 3;
        const std::optional<std::string> text = ReadFile(argv[2]);
        if (!text)
        {
            std::fprintf(stderr, "ksprobe: cannot read %s\n", WideToUtf8(argv[2]).c_str());
            return 2;
        }
        scene = *text;
        source = WideToUtf8(argv[2]);
    }
    else
        return Usage();

    const GUID* type = &kAurelSoundDeviceType;
    std::vector<Action> actions;
    for (int i = next; i < argc; ++i)
    {
        const std::wstring word(argv[i]);
        if (word == L"--voice" && i == next)
            type = &kAurelVoiceDeviceType;
        else if (word == L"--set" && i + 2 < argc)
        {
            actions.push_back({true, WideToUtf8(std::wstring(argv[i + 1])), WideToUtf8(std::wstring(argv[i + 2]))});
            i += 2;
        }
        else if (word == L"--get" && i + 1 < argc)
        {
            actions.push_back({false, WideToUtf8(std::wstring(argv[i + 1])), std::string()});
            i += 1;
        }
        else
            return Usage();
    }
    if (next < argc && actions.empty())
        return Usage();

    SimKsDriver driver;
    std::string error;
    if (!driver.LoadScene(scene, error))
    {
        std::fprintf(stderr, "ksprobe: %s: %s\n", source.c_str(), error.c_str());
        return 2;
    }
    ScopedKsDeviceIo io(driver);
    if (!actions.empty())
        return RunActions(driver, *type, actions);
    Probe(&driver);
    return 0;
}
