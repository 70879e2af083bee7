// apoback: the APO audio back end by hand.
//
//   apoback watch [--reapply]   initialises the endpoint settings keys as the
//                               panel's start does, builds the control hive and
//                               the back end, and prints every event it gets
//                               until Ctrl+C. With --reapply it answers each
//                               event 5 as the panels do: every control of the
//                               current device is sent through the hive again,
//                               "GPAPO-Bypass Gain" changed so that even Wine
//                               reports those writes.
//   apoback select {GUID}       asks a watching process (any running back end)
//                               to make that endpoint current, by copied data
//                               949, and prints its answer.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "NuvAPOAudioSystem.h"
#include "NuvEndpointInitialization.h"
#include "NuvScopedWin.h"
#include "NuvUTSControlHive.h"

namespace
{
const char* EventName(NuvAudioSystemEvent event)
{
    switch (event)
    {
    case NuvAudioSystemEvent::DeviceRemoved: return "DeviceRemoved";
    case NuvAudioSystemEvent::DeviceActivated: return "DeviceActivated";
    case NuvAudioSystemEvent::VolumeChanged: return "VolumeChanged";
    case NuvAudioSystemEvent::MuteChanged: return "MuteChanged";
    case NuvAudioSystemEvent::CurrentDeviceChanged: return "CurrentDeviceChanged";
    case NuvAudioSystemEvent::DeviceSettingsChanged: return "DeviceSettingsChanged";
    }
    return "?";
}

class Printer : public INuvAudioSystemNotify
{
public:
    Printer(NuvAPOAudioSystem& system, bool reapply) : m_system(system), m_reapply(reapply) {}

    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override
    {
        std::printf("event %d %s %d", static_cast<int>(event), EventName(event), static_cast<int>(value));
        if (event == NuvAudioSystemEvent::CurrentDeviceChanged)
        {
            VARIANT id;
            ::VariantInit(&id);
            if (m_system.GetProperty(NuvAudioProperty::CurrentDevice, id) && V_VT(&id) == VT_BSTR)
                std::printf(" %ls", V_BSTR(&id));
            ::VariantClear(&id);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (m_reapply && event == NuvAudioSystemEvent::DeviceSettingsChanged)
            Reapply();
    }

private:
    // What a panel's ApplySettings(true) amounts to: every control again.
    void Reapply()
    {
        NuvStringList names;
        (void)m_system.GetControlNames(names);
        NuvUTSControlSettings batch;
        for (const std::string& name : names)
        {
            NuvUTSControlValue value(name, 0);
            if (!m_system.GetControl(value))
                continue;
            if (name == "GPAPO-Bypass Gain")
                value.m_intValue = (value.m_intValue + 1) % 100;
            batch.push_back(std::move(value));
        }
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
        std::printf("reapplied %u controls\n", static_cast<unsigned>(batch.size()));
        std::fflush(stdout);
    }

    NuvAPOAudioSystem& m_system;
    bool m_reapply;
};

DWORD g_mainThread = 0;

BOOL WINAPI OnConsoleControl(DWORD)
{
    ::PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
    return TRUE;
}

int Watch(bool reapply)
{
    nuv::ScopedCom com(COINIT_APARTMENTTHREADED);
    if (!InitializeAPOEndpoints(false, false))
        std::fprintf(stderr, "apoback: the endpoint settings keys were not initialised (error %lu)\n",
                     static_cast<unsigned long>(::GetLastError()));
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    NuvAPOAudioSystem system;
    hive.AddController(&system);
    Printer printer(system, reapply);
    system.Advise(&printer);
    std::printf("watching%s; Ctrl+C ends\n", reapply ? ", re-applying on event 5" : "");
    std::fflush(stdout);

    g_mainThread = ::GetCurrentThreadId();
    ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    system.Unadvise(&printer);
    hive.RemoveController(&system);
    return 0;
}

int Select(const wchar_t* id)
{
    HWND window = ::FindWindowW(kNuvAPOAudioSystemClass, nullptr);
    if (!window)
    {
        std::fprintf(stderr, "apoback: no running back end\n");
        return 2;
    }
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((std::wcslen(id) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(id);
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                               &answer))
    {
        std::fprintf(stderr, "apoback: the back end did not answer\n");
        return 2;
    }
    std::printf("answer %lu\n", static_cast<unsigned long>(answer));
    return answer == 1 ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 2 && std::wcscmp(argv[1], L"watch") == 0)
        return Watch(argc >= 3 && std::wcscmp(argv[2], L"--reapply") == 0);
    if (argc == 3 && std::wcscmp(argv[1], L"select") == 0)
        return Select(argv[2]);
    std::fprintf(stderr, "usage: apoback watch [--reapply] | apoback select {ENDPOINT-GUID}\n");
    return 2;
}
