// ksprobe: the kernel back end's view of the render devices.
//
//   ksprobe.exe               over the real layer
//   ksprobe.exe --sim         over the simulated driver's standard scene
//   ksprobe.exe --scene FILE  over a scene file (see kernel/testing/SimKsScene.cpp)
//
// Prints, as UTF-8 with LF line ends: "render <path>\t<name>" for each listed
// render device and "render devices: <n>"; over a scene, "not opened <path>"
// for each device the listing never opened; "type <name>\t<GUID>\t<path or
// none>" for each device type, its device closed at once; over a scene,
// "open handles: <n>" last.
#include <windows.h>
#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "KsDeviceIo.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelStreaming.h"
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
            if (driver->OpenAttempts(i) == 0)
                Print("not opened " + WideToUtf8(driver->Device(i).path));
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
    std::fprintf(stderr, "usage: ksprobe [--sim | --scene FILE]\n");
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
    if (argc == 2 && std::wstring(argv[1]) == L"--sim")
    {
        scene = SimKsStandardScene();
        source = "the standard scene";
    }
    else if (argc == 3 && std::wstring(argv[1]) == L"--scene")
    {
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

    SimKsDriver driver;
    std::string error;
    if (!driver.LoadScene(scene, error))
    {
        std::fprintf(stderr, "ksprobe: %s: %s\n", source.c_str(), error.c_str());
        return 2;
    }
    ScopedKsDeviceIo io(driver);
    Probe(&driver);
    return 0;
}
