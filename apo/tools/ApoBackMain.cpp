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
//   apoback select {GUID}       asks every running back end (a panel holds two:
//                               the agent's and the shell's) to make that
//                               endpoint current, by copied data 949, and
//                               prints each answer.
//   apoback flood select {GUID}[,{GUID}...] SECONDS [THREADS]
//                               another program's flood of choices: THREADS
//                               threads (2 by default) each send copied data
//                               949 for those endpoints in turn (A,B: A, B, A,
//                               ...; one nobody lists: an unknown id) to every
//                               running back end, one after another, for the
//                               given time; prints "flooding", then "sent N".
//   apoback flood write {GUID} SECONDS
//                               another program writing the endpoint's
//                               settings key as fast as it can: the DWORD
//                               "Flood" counted up, for the given time;
//                               prints "flooding", then "wrote N".
//   apoback meter {GUID} LEFT RIGHT [SECONDS]
//                               writes the endpoint's second meter group (levels
//                               8 and 9, full scale 32767) every 20 ms for the
//                               given time (5 s by default), as the APO does.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NuvAPOAudioSystem.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInitialization.h"
#include "NuvScopedWin.h"
#include "NuvSharedMeterBlock.h"
#include "NuvUTSControlHive.h"

namespace
{
// A whole decimal number up to the limit: a count or a level given as
// anything else is a mistake to say, not a 0 to act on.
bool ParseCount(const wchar_t* what, const wchar_t* text, unsigned long limit, unsigned long& value)
{
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned long long number = *text >= L'0' && *text <= L'9' ? std::wcstoull(text, &end, 10) : 0;
    if (!end || *end != L'\0' || errno == ERANGE || number > limit)
    {
        std::fprintf(stderr, "apoback: %ls \"%ls\" is not a whole number from 0 to %lu\n", what, text, limit);
        return false;
    }
    value = static_cast<unsigned long>(number);
    return true;
}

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
                value.m_intValue = value.m_intValue == 0 ? -1 : 0;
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

struct SelectRequest
{
    const wchar_t* id;
    int windows = 0;
    int accepted = 0;
};

BOOL CALLBACK SelectAt(HWND window, LPARAM lParam)
{
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (std::wcscmp(className, kNuvAPOAudioSystemClass) != 0)
        return TRUE;
    auto& request = *reinterpret_cast<SelectRequest*>(lParam);
    ++request.windows;
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((std::wcslen(request.id) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(request.id);
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                               &answer))
    {
        std::fprintf(stderr, "apoback: a back end did not answer\n");
        return TRUE;
    }
    std::printf("answer %lu\n", static_cast<unsigned long>(answer));
    if (answer == 1)
        ++request.accepted;
    return TRUE;
}

int Select(const wchar_t* id)
{
    // Every back end's hidden top-level window, not only the first found.
    SelectRequest request{id};
    ::EnumWindows(&SelectAt, reinterpret_cast<LPARAM>(&request));
    if (request.windows == 0)
    {
        std::fprintf(stderr, "apoback: no running back end\n");
        return 2;
    }
    return request.accepted > 0 ? 0 : 1;
}

BOOL CALLBACK SendQuietlyAt(HWND window, LPARAM lParam)
{
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (std::wcscmp(className, kNuvAPOAudioSystemClass) != 0)
        return TRUE;
    const auto* id = reinterpret_cast<const wchar_t*>(lParam);
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((std::wcslen(id) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(id);
    DWORD_PTR answer = 0;
    (void)::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                &answer);
    return TRUE;
}

int Flood(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const bool select = std::wcscmp(argv[0], L"select") == 0;
    if (!select && std::wcscmp(argv[0], L"write") != 0)
    {
        std::fprintf(stderr, "apoback: flood \"%ls\" is neither select nor write\n", argv[0]);
        return 2;
    }
    const std::wstring id = argv[1];
    // The choices, in turn.
    std::vector<std::wstring> ids;
    for (size_t start = 0;;)
    {
        const size_t comma = id.find(L',', start);
        ids.push_back(id.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    unsigned long seconds = 0;
    unsigned long threads = 2;
    if (!ParseCount(L"SECONDS", argv[2], 86400, seconds) ||
        (select && argc >= 4 && !ParseCount(L"THREADS", argv[3], 64, threads)))
        return 2;
    const ULONGLONG end = ::GetTickCount64() + ULONGLONG(seconds) * 1000;
    std::atomic<unsigned long> count{0};
    if (select)
    {
        std::vector<std::thread> senders;
        std::printf("flooding\n");
        std::fflush(stdout);
        for (unsigned long t = 0; t < threads; ++t)
            senders.emplace_back([&, t] {
                for (size_t round = t; ::GetTickCount64() < end; ++round)
                {
                    ::EnumWindows(&SendQuietlyAt, reinterpret_cast<LPARAM>(ids[round % ids.size()].c_str()));
                    ++count;
                }
            });
        for (std::thread& sender : senders)
            sender.join();
        std::printf("sent %lu\n", count.load());
        return 0;
    }
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Nuv Labs\\APO\\" + id).c_str(), 0, KEY_SET_VALUE,
                        key.Receive()) != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "apoback: the settings key of %ls does not open\n", id.c_str());
        return 2;
    }
    std::printf("flooding\n");
    std::fflush(stdout);
    while (::GetTickCount64() < end)
    {
        // New data each time: Wine reports no write of unchanged data.
        const DWORD value = static_cast<DWORD>(++count);
        (void)::RegSetValueExW(key.Get(), L"Flood", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    std::printf("wrote %lu\n", count.load());
    return 0;
}

int Meter(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    unsigned long left = 0, right = 0, seconds = 5;
    if (!ParseCount(L"LEFT", argv[1], 0xFFFFFFFFul, left) || !ParseCount(L"RIGHT", argv[2], 0xFFFFFFFFul, right) ||
        (argc >= 4 && !ParseCount(L"SECONDS", argv[3], 86400, seconds)))
        return 2;
    NuvDazediAPOUtilities utilities;
    utilities.Init(NuvGuidText(argv[0]), NuvGuidText());
    std::wstring blockName;
    std::wstring mutexName;
    NuvSharedMeterBlock block;
    if (!utilities.GetMeterBlockNames(blockName, mutexName) || !block.Open(blockName, mutexName))
    {
        std::fprintf(stderr, "apoback: no meter block for %ls\n", argv[0]);
        return 2;
    }
    nuv::ScopedHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, blockName.c_str()));
    nuv::ScopedMappedView view(mapping ? ::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 0) : nullptr);
    nuv::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str()));
    if (!view || !mutex)
    {
        std::fprintf(stderr, "apoback: the meter block of %ls does not open\n", argv[0]);
        return 2;
    }
    auto* levels = static_cast<uint32_t*>(view.Get());
    std::printf("writing %lu / %lu for %lu s\n", static_cast<unsigned long>(left), static_cast<unsigned long>(right),
                static_cast<unsigned long>(seconds));
    std::fflush(stdout);
    const ULONGLONG end = ::GetTickCount64() + ULONGLONG(seconds) * 1000;
    while (::GetTickCount64() < end)
    {
        // The reader zeroes the block at each take: the levels go in again.
        if (::WaitForSingleObject(mutex.Get(), 100) == WAIT_OBJECT_0)
        {
            levels[8] = static_cast<uint32_t>(left);
            levels[9] = static_cast<uint32_t>(right);
            ::ReleaseMutex(mutex.Get());
        }
        ::Sleep(20);
    }
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 2 && std::wcscmp(argv[1], L"watch") == 0)
        return Watch(argc >= 3 && std::wcscmp(argv[2], L"--reapply") == 0);
    if (argc == 3 && std::wcscmp(argv[1], L"select") == 0)
        return Select(argv[2]);
    if (argc >= 5 && std::wcscmp(argv[1], L"flood") == 0)
        return Flood(argc - 2, argv + 2);
    if (argc >= 5 && std::wcscmp(argv[1], L"meter") == 0)
        return Meter(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: apoback watch [--reapply] | apoback select {ENDPOINT-GUID} |\n"
                         "       apoback flood select {ENDPOINT-GUID}[,{ENDPOINT-GUID}...] SECONDS [THREADS] |\n"
                         "       apoback flood write {ENDPOINT-GUID} SECONDS |\n"
                         "       apoback meter {ENDPOINT-GUID} LEFT RIGHT [SECONDS]\n");
    return 2;
}
