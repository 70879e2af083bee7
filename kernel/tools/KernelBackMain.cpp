// kernelback: the kernel audio system over a simulated scene.
//
//   kernelback.exe devices [--scene FILE] [--type {GUID}]
//   kernelback.exe meters [--scene FILE]
//   kernelback.exe watch [--scene FILE] [--seconds N] [--requests]
//   kernelback.exe select PATH
//   kernelback.exe activate [--scene FILE] --index N
//   kernelback.exe dialog [--scene FILE] [--skin ARCHIVE] [--ini FILE] [--do ACTION]...
//
// Without --scene the simulated driver's standard scene is used. Prints UTF-8
// lines with LF ends:
//   devices: "open <1|0>", "controller <name>", "device <index> <path>
//            \"<display name>\"" per listed device, "current <1|0> <path or ->";
//   meters:  "meter 5 0x<hex>" and "meter 6 0x<hex>" ("-" for false);
//   watch:   adds the back end to the control hive, advises a printer, prints
//            "watching", then "event 4 <index> <path>" per event (and with
//            --requests the simulator's new request lines) until Ctrl+C or N
//            seconds;
//   select:  sends the selection message to the running back end's window and
//            prints "answer <n>"; exits 0 on 1, 1 otherwise, 2 when no back end
//            runs.
// activate and dialog run the real device activation over the scene's media
// (waveOut devices, endpoints, mixers, version; its clock too, so pauses cost
// nothing) and print each media call's line as it is made:
//   activate: selects device N by index, then prints "test-failed <1|0>" and
//            "current <path|->";
//   dialog:  the device selection dialog (template 135) with the texts of the
//            skin's "Nuv_Global_Strings.xml" and the preferences file --ini.
//            As it shows: "item <i> \"<name>\"" per item, "selected <i|->",
//            "test <enabled|disabled>". The actions run in order: select:N,
//            test, use, cancel, close (the close box), enter, wait:MS and
//            shot:FILE.png (the dialog from the screen), each followed by
//            "current <path|->". Then "result <n>" and
//            "show-dev-select <value|->". Without actions a person uses the
//            dialog. Exits 1 when an action failed or was left unrun.
#include <windows.h>
#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KernelBack.h"
#include "NuvKernelAudioSystem.h"
#include "NuvMessagePump.h"
#include "NuvScopedWin.h"
#include "NuvUTSControlHive.h"
#include "ScopedKsDeviceIo.h"
#include "SimKernelActivation.h"
#include "SimKsDriver.h"

void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string TextOf(const VARIANT& value)
{
    return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? WideToUtf8(V_BSTR(&value)) : std::string("-");
}

void PrintCurrent(INuvAudioSystem& system)
{
    NuvVariant current;
    (void)system.GetProperty(NuvAudioProperty::CurrentDevice, current.v);
    Print("current " + TextOf(current.v));
}

bool ParseNumber(const std::wstring& text, int& value)
{
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos || text.size() > 9)
        return false;
    value = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    return true;
}

namespace
{
struct Options
{
    std::wstring command;
    std::wstring scene;
    std::wstring type;
    std::wstring path;
    int seconds = -1;
    bool requests = false;
    int index = -1;
    DialogOptions dialog;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        if (arg == L"--scene" && i + 1 < argc)
            options.scene = argv[++i];
        else if (arg == L"--type" && i + 1 < argc)
            options.type = argv[++i];
        else if (arg == L"--seconds" && i + 1 < argc)
            options.seconds = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
        else if (arg == L"--requests")
            options.requests = true;
        else if (arg == L"--index" && i + 1 < argc)
        {
            if (!ParseNumber(argv[++i], options.index))
                return false;
        }
        else if (arg == L"--skin" && i + 1 < argc)
            options.dialog.skin = argv[++i];
        else if (arg == L"--ini" && i + 1 < argc)
            options.dialog.ini = argv[++i];
        else if (arg == L"--do" && i + 1 < argc)
        {
            DialogAction action;
            if (!ParseDialogAction(argv[++i], action))
                return false;
            options.dialog.actions.push_back(std::move(action));
        }
        else if (options.command == L"select" && options.path.empty())
            options.path = arg;
        else
            return false;
    }
    return true;
}

bool LoadScene(SimKsDriver& driver, const std::wstring& file)
{
    std::string text = SimKsStandardScene();
    if (!file.empty())
    {
        std::ifstream in(file.c_str(), std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "kernelback: cannot read %s\n", WideToUtf8(file).c_str());
            return false;
        }
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    }
    std::string error;
    if (!driver.LoadScene(text, error))
    {
        std::fprintf(stderr, "kernelback: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Devices(NuvKernelAudioSystem& system, const Options& options)
{
    bool open = true;
    if (!options.type.empty())
    {
        GUID type{};
        if (FAILED(::IIDFromString(options.type.c_str(), &type)))
        {
            std::fprintf(stderr, "kernelback: bad GUID %s\n", WideToUtf8(options.type).c_str());
            return 2;
        }
        open = system.Open(type);
    }
    else
        open = system.Open(GUID{});
    Print(std::string("open ") + (open ? "1" : "0"));
    std::wstring name;
    system.GetName(name);
    Print("controller " + WideToUtf8(name));
    std::vector<NuvAudioDeviceEntry> list;
    system.GetDevices(list, false);
    for (size_t i = 0; i < list.size(); ++i)
        Print("device " + std::to_string(i) + " " + TextOf(list[i].m_id) + " \"" + WideToUtf8(list[i].m_name) + "\"");
    NuvVariant current;
    const bool served = system.GetProperty(NuvAudioProperty::CurrentDevice, current.v);
    Print(std::string("current ") + (served ? "1 " : "0 ") + TextOf(current.v));
    return 0;
}

int Meters(NuvKernelAudioSystem& system)
{
    for (NuvAudioProperty id : {NuvAudioProperty::MeterLevels, NuvAudioProperty::MeterLevels2})
    {
        NuvVariant value;
        std::string text = "-";
        if (system.GetProperty(id, value.v))
        {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(V_UI8(&value.v)));
            text = hex;
        }
        Print("meter " + std::to_string(static_cast<int>(id)) + " " + text);
    }
    return 0;
}

class EventPrinter final : public INuvAudioSystemNotify
{
public:
    explicit EventPrinter(NuvKernelAudioSystem& system) : m_system(system) {}
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override
    {
        NuvVariant current;
        (void)m_system.GetProperty(NuvAudioProperty::CurrentDevice, current.v);
        m_pending.push_back("event " + std::to_string(static_cast<int>(event)) + " " + std::to_string(value) + " " +
                            TextOf(current.v));
    }
    // Printed after the requests that led to them.
    std::vector<std::string> m_pending;

private:
    NuvKernelAudioSystem& m_system;
};

volatile LONG g_stop = 0;

BOOL WINAPI OnConsoleControl(DWORD)
{
    ::InterlockedExchange(&g_stop, 1);
    return TRUE;
}

int Watch(NuvKernelAudioSystem& system, SimKsDriver& driver, const Options& options)
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    EventPrinter printer(system);
    hive.AddController(&system);
    system.Advise(&printer);
    std::vector<NuvAudioDeviceEntry> list;
    system.GetDevices(list, false);
    driver.ClearRequests();
    printer.m_pending.clear();
    Print("watching");
    ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    const ULONGLONG end = options.seconds >= 0 ? ::GetTickCount64() + 1000ull * options.seconds : ~0ull;
    while (!g_stop && ::GetTickCount64() < end)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        nuv::DispatchWaitingMessages();
        if (options.requests)
        {
            for (const std::string& line : driver.Lines())
                Print(line);
        }
        driver.ClearRequests();
        for (const std::string& line : printer.m_pending)
            Print(line);
        printer.m_pending.clear();
    }
    system.Unadvise(&printer);
    hive.RemoveController(&system);
    return 0;
}

// By list index (VT_UI4), the form the panel's device menu selects with; the
// devices are listed first, as the panel has them listed.
int Activate(NuvKernelAudioSystem& system, int index)
{
    std::vector<NuvAudioDeviceEntry> list;
    system.GetDevices(list, false);
    NuvVariant chosen;
    V_VT(&chosen.v) = VT_UI4;
    V_UI4(&chosen.v) = static_cast<ULONG>(index);
    if (!system.SetProperty(NuvAudioProperty::CurrentDevice, chosen.v))
    {
        std::fprintf(stderr, "kernelback: no device %d\n", index);
        return 1;
    }
    Print(std::string("test-failed ") + (system.TakeDeviceTestFailed(false) ? "1" : "0"));
    PrintCurrent(system);
    return 0;
}

int Select(const std::wstring& path)
{
    HWND window = ::FindWindowW(kNuvKernelAudioSystemClass, nullptr);
    if (!window)
    {
        Print("no back end");
        return 2;
    }
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(path.c_str());
    const LRESULT answer = ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    Print("answer " + std::to_string(static_cast<long long>(answer)));
    return answer == 1 ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // LF line ends, as the lines are written.
    _setmode(_fileno(stdout), _O_BINARY);
    Options options;
    const std::wstring& command = options.command;
    if (!ParseOptions(argc, argv, options) ||
        (command != L"devices" && command != L"meters" && command != L"watch" && command != L"select" &&
         command != L"activate" && command != L"dialog") ||
        (command == L"select" && options.path.empty()) || (command == L"activate" && options.index < 0))
    {
        std::fprintf(stderr, "usage: kernelback (devices [--scene FILE] [--type {GUID}] | meters [--scene FILE] |\n"
                             "       watch [--scene FILE] [--seconds N] [--requests] | select PATH |\n"
                             "       activate [--scene FILE] --index N |\n"
                             "       dialog [--scene FILE] [--skin ARCHIVE] [--ini FILE] [--do ACTION]...)\n"
                             "actions: select:N test use cancel close enter wait:MS shot:FILE.png\n");
        return 2;
    }
    if (command == L"select")
        return Select(options.path);

    SimKsDriver driver;
    if (!LoadScene(driver, options.scene))
        return 2;
    ScopedKsDeviceIo io(driver);
    ScopedDirectSoundList dsound(driver);
    if (command == L"activate" || command == L"dialog")
    {
        // The real activation, over the scene's media.
        const nuv::ScopedCom com;
        SimKsMedia::Scope media(driver.Media());
        driver.SetMediaLineSink(&Print);
        NuvKernelAudioSystem system;
        const int status = command == L"activate" ? Activate(system, options.index) : RunDialog(system, options.dialog);
        driver.SetMediaLineSink(nullptr);
        return status;
    }
    SimKernelActivation activation;
    ScopedKernelActivation activationScope(activation);
    NuvKernelAudioSystem system;
    if (command == L"devices")
        return Devices(system, options);
    if (command == L"meters")
        return Meters(system);
    return Watch(system, driver, options);
}
