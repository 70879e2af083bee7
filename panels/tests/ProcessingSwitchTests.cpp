// The processing switch of every main panel as sequences of events: the
// watchdog's standby before and after the window, the device's standby, the
// user's Power and tray toggle, presets and the shell's start values, the DAV
// rule's pairs, the window's end, a session's end and the next start, another
// endpoint made current and another program's writes. After each step the
// row reads what each of the two endpoints holds ("AURGLOB-Global Enable",
// also written as "GPAPO-Process Enable", with every change the step made to
// it; "*" marks the current one), what is stored for the next start
// ("STANDBY_ENABLE_STATE") and what Power shows.
//
// A step's expected text is the same for every edition unless the step
// names an edition's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAuSoundVariants.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvScopedVariant.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "NuvVoiceMainPanel.h"
#include "PanelTestSupport.h"
#include "PanelUnderTest.h"
#include "UiRecorders.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
// The APO keeps it in the same value.
constexpr const char* kProcessEnable = "GPAPO-Process Enable";

struct Endpoint
{
    const char* name;
    const wchar_t* id;
    const wchar_t* displayName;
};
const Endpoint kEndpoints[] = {
    {"A", L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers A"},
    {"B", L"{00000000-0000-0000-0000-0000000000B2}", L"Speakers B"},
};

struct Edition
{
    std::string name;
    std::wstring archive;
    std::wstring base;
    std::function<std::unique_ptr<PanelUnderTest>()> make;
};

const std::vector<Edition>& Editions()
{
    static const std::vector<Edition> editions = {
        {"Sound", L"AurelSound.zip", L"AurelSound",
         [] { return std::make_unique<PanelAdapter<NuvAuSoundMainPanel>>(); }},
        {"DAV", L"AurelSound.zip", L"AurelSound",
         [] { return std::make_unique<PanelAdapter<NuvAuSoundMainDAVPanel>>(); }},
        {"Zyra HD", L"ZyraHD.zip", L"ZyraHD", [] { return std::make_unique<PanelAdapter<NuvCustomZYRAHDPanel>>(); }},
        {"Voice Pro", L"AurelVoicePro.zip", L"AurelVoicePro",
         [] { return std::make_unique<PanelAdapter<NuvAuVoiceProMainPanel>>(); }},
        {"Voice", L"AurelVoice.zip", L"AurelVoice", [] { return std::make_unique<PanelAdapter<NuvVoiceMainPanel>>(); }},
    };
    return editions;
}

// The work a test does inside a modal loop of the panel's own, at its next
// turn: a thread timer's callback runs wherever the thread dispatches.
std::function<void()>& WorkInTheLoop()
{
    static std::function<void()> work;
    return work;
}

void CALLBACK RunWorkInTheLoop(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    if (WorkInTheLoop())
        WorkInTheLoop()();
}

// What a panel in standby showed while the warning box of a Power click was
// left unanswered.
struct UnansweredWarning
{
    // Every warning box the clicks brought up.
    size_t boxes = 0;
    // The rig's look after the companion's return, the box not answered.
    std::string afterTheReturn;
    // The first box was still shown then.
    bool stillShown = false;
};

// One edition's panel over a scripted back end (two endpoints, A current,
// each with its own values: processing on, internal speakers and music)
// behind the real hive, built as the shell builds it; a restart builds a new
// one over the same back end and the same preferences, as the next start of
// the program finds them.
class SwitchRig
{
public:
    explicit SwitchRig(const Edition& edition) : m_edition(edition)
    {
        ResetPanelProcessState();
        // Only the DAV panel keeps content per speaker in the user's hive.
        if (m_edition.name == "DAV")
            ForgetDavContentPreferences();
        std::vector<NuvAudioDeviceEntry> devices;
        for (const Endpoint& endpoint : kEndpoints)
        {
            devices.push_back(MakeFakeDevice(endpoint.id, endpoint.displayName));
            m_audio.SetDeviceValue(endpoint.id, kGlobalEnable, 1);
            SetPairOf(endpoint.id, "AURGLOB-Internal", "AURGLOB-Music");
            m_lastEnable[endpoint.id] = 1;
        }
        m_audio.SetDevices(devices);
        m_audio.SetCurrent(0);
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
    }

    ~SwitchRig()
    {
        Close();
        m_controller.reset();
        if (m_edition.name == "DAV")
            ForgetDavContentPreferences();
        ResetPanelProcessState();
    }

    // Constructed, bound and told the watchdog's warning; no window yet.
    void Build()
    {
        Close();
        const std::wstring archive = std::wstring(NUV_SKINS_DIR) + L"/" + m_edition.archive;
        m_layout = std::make_unique<NuvSkinningXMLSource>();
        m_globals = std::make_unique<NuvSkinningXMLSource>();
        ASSERT_TRUE(m_globals->OpenFile(archive.c_str(), L"Nuv_Global_Strings.xml"));
        ASSERT_TRUE(m_layout->OpenFile(archive.c_str(), (m_edition.base + L".xml").c_str()));
        NuvStringHandler::Instance().LoadStrings(m_globals.get());
        NuvStringHandler::Instance().LoadStrings(m_layout.get());
        NuvShellState::Instance().m_trayIcon = SkinFlag(*m_layout, L"TrayIcon");
        m_panel = m_edition.make();
        // The Sound edition's maker keeps the DAV panel's first pair as
        // the content of its speaker.
        if (m_edition.name == "DAV")
            SaveContentPreference({Speaker(), Content()});
        m_panel->Tray().SetTrayShell(&m_trayShell);
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        ASSERT_TRUE(m_panel->Window().Initialize(m_layout.get(), L"Application Window"));
        m_panel->MainWindow().SetAudioSystem(&m_audio);
        m_panel->MainWindow().SetWatchdogWarningText(L"No watched program runs.");
    }

    // The shell's start with a watchdog: enabled, then its first poll, on
    // this thread, before the window.
    void StartWatched(bool running)
    {
        Build();
        m_panel->MainWindow().EnableWatchdog(false);
        m_panel->MainWindow().OnWatchdogStateChanged(!running);
    }

    void Create()
    {
        ASSERT_TRUE(m_panel->Window().Create(::GetModuleHandleW(nullptr), nullptr,
                                            WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, IDI_NUV_APPLICATION));
        Settle();
        // A window closed from outside would read as a panel without Power.
        ASSERT_TRUE(::IsWindow(Window()));
    }

    // The watchdog's report on this thread: with a window it posts the
    // standby message, which is then handled.
    void Watchdog(bool running)
    {
        m_panel->MainWindow().OnWatchdogStateChanged(!running);
        Settle();
    }

    // The watchdog's report, from the watchdog's own thread.
    void WatchdogThread(bool running)
    {
        PanelUnderTest& panel = *m_panel;
        std::thread worker([&panel, running] { panel.MainWindow().OnWatchdogStateChanged(!running); });
        worker.join();
        Settle();
    }

    // What the devices menu's builder posts.
    void Devices(bool usable)
    {
        ::SendMessageW(Window(), NUVPM_DEVICESTANDBY, usable ? 0 : 1, 0);
        Settle();
    }

    // A click of Power; a warning box is closed at once.
    void ClickPower()
    {
        DialogRecorder boxes(IDOK);
        if (NuvSkinnableButton* power = PowerButton())
            m_panel->ButtonHandler().OnButtonClicked(power);
        Settle();
    }

    // Power clicked in standby, its warning box left unanswered: while it
    // is up (as the tray's toggle and posted clicks reach a panel whose box
    // is up) Power is clicked four times more and the companion comes back.
    // Any other box is answered at once; the first is answered only if it
    // is still shown well after the return, so a panel that keeps it ends
    // too.
    UnansweredWarning ClickPowerFiveTimesAndReturnUnderItsBox()
    {
        UnansweredWarning seen;
        NuvSkinnableButton* power = PowerButton();
        if (!power)
            return seen;
        DialogRecorder boxes(IDOK);
        HWND first = nullptr;
        WorkInTheLoop() = [&]
        {
            for (int click = 0; click < 4; ++click)
                m_panel->ButtonHandler().OnButtonClicked(power);
            // The box's own loop keeps messages coming: this waits for the
            // standby's end itself.
            m_panel->MainWindow().OnWatchdogStateChanged(false);
            PumpUntil([this] { return !m_panel->Standby().IsInStandby(); }, 3000);
            seen.afterTheReturn = Look();
            seen.stillShown = !PumpUntil([&] { return !::IsWindow(first) || !::IsWindowVisible(first); }, 5000);
            if (seen.stillShown)
                ::PostMessageW(first, WM_COMMAND, IDOK, 0);
        };
        boxes.Answer(
            [&](const DialogRecorder::Dialog& dialog)
            {
                if (first)
                    return IDOK;
                first = dialog.window;
                ::SetTimer(nullptr, 0, 0, &RunWorkInTheLoop);
                return 0;
            });
        m_panel->ButtonHandler().OnButtonClicked(power);
        WorkInTheLoop() = nullptr;
        Settle();
        seen.boxes = boxes.Dialogs().size();
        return seen;
    }

    void ToggleFromTray()
    {
        DialogRecorder boxes(IDOK);
        m_panel->Tray().ToggleProcessing();
        Settle();
    }

    // A batch carrying the control: a preset (its store as the sender) or
    // the shell's start values (no sender), by either of its names.
    void Ask(int32_t enable, const void* sender, const char* name = kGlobalEnable)
    {
        NuvUTSControlSettings batch;
        batch.emplace_back("AURGLOB-Speaker Type", Speaker());
        batch.emplace_back(name, enable);
        NuvUTSControlHive::Instance().SetControlValues(batch, sender);
        Settle();
    }

    // The speaker and content the back end reports, as after a jack change.
    void Pair(const char* speaker, const char* content)
    {
        NuvUTSControlSettings batch;
        batch.emplace_back("AURGLOB-Speaker Type", speaker);
        batch.emplace_back("AURGLOB-Content Type", content);
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
        Settle();
    }

    // What the endpoint's own values say of speaker and content, written
    // by no one the panel hears.
    void SetPairOf(const wchar_t* endpoint, const char* speaker, const char* content)
    {
        m_audio.SetDeviceValue(endpoint, "AURGLOB-Speaker Type", speaker);
        m_audio.SetDeviceValue(endpoint, "AURGLOB-Content Type", content);
    }

    // The endpoint chosen in the devices menu.
    void ChooseFromMenu(size_t endpoint)
    {
        Send(WM_SYSCOMMAND, kNuvDeviceCommandFirst + endpoint);
    }

    // Another program selects the endpoint (copied data 949 at the back
    // end's window): the back end makes it current and reports event 4.
    void ChosenByAnotherProgram(size_t endpoint)
    {
        NuvVariant id;
        ASSERT_TRUE(NuvSetVariantText(id.v, kEndpoints[endpoint].id));
        ASSERT_TRUE(m_audio.SetProperty(NuvAudioProperty::CurrentDevice, id.v));
        Settle();
    }

    // The current endpoint goes away: the panel selects the first listed.
    void RemoveCurrent()
    {
        std::vector<NuvAudioDeviceEntry> devices;
        m_audio.GetDevices(devices, false);
        devices.erase(devices.begin() + m_audio.GetCurrent());
        m_audio.SetDevices(devices);
        m_audio.Fire(NuvAudioSystemEvent::DeviceRemoved, 0);
        Settle();
    }

    // Windows' default output is another endpoint: the back end serves it
    // at the next start.
    void DefaultBecomes(size_t endpoint) { m_audio.SetCurrent(int(endpoint)); }

    // Every device goes: the panel stands by for want of one.
    void RemoveAll()
    {
        m_audio.SetDevices({});
        m_audio.Fire(NuvAudioSystemEvent::DeviceRemoved, 0);
        Settle();
    }

    // The endpoint comes, the only one listed: the back end reports it
    // activated and serves none of it until it is selected.
    void Arrives(size_t endpoint)
    {
        m_audio.SetDevices({MakeFakeDevice(kEndpoints[endpoint].id, kEndpoints[endpoint].displayName)});
        m_audio.Fire(NuvAudioSystemEvent::DeviceActivated, 0);
        Settle();
    }

    // Another program writes the endpoint's enable; the back end's watcher
    // reports it (event 5) when the endpoint is the current one.
    void WriteFromOutside(size_t endpoint, int32_t enable)
    {
        m_audio.WriteFromOutside(kEndpoints[endpoint].id, kGlobalEnable, enable);
        if (CurrentEndpoint() == kEndpoints[endpoint].id)
            m_audio.Fire(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
        Settle();
    }

    // The endpoint's key is deleted (its enable gone, writes of it refused)
    // or made read-only (its enable kept); the back end's watcher reports
    // it when the endpoint is current. Another program's write brings it
    // back.
    void RefuseWrites(size_t endpoint, bool keepValue)
    {
        m_audio.RefuseDeviceWrites(kEndpoints[endpoint].id, kGlobalEnable, keepValue);
        if (CurrentEndpoint() == kEndpoints[endpoint].id)
            m_audio.Fire(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
        Settle();
    }

    // Windows ends the session: the panel hears WM_ENDSESSION, then its
    // process ends, nothing of the panel running again (no Destroy).
    void EndSession()
    {
        Send(WM_ENDSESSION, TRUE);
        if (!m_panel)
            return;
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel->MainWindow().SetAudioSystem(nullptr);
        NuvProcessingSwitch& processing = m_panel->Standby().Switch();
        NuvUTSControlHive::Instance().ReleaseControl(&processing);
        NuvCancelAfterControlBatch(&processing);
        if (HWND window = Window())
        {
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
            ::DestroyWindow(window);
        }
        // Its memory goes with the process: freeing it would run its
        // destructor, which a process killed at a session's end never runs.
        (void)m_panel.release();
        PumpFor(20);
    }

    // The back end hands its values round.
    void Report()
    {
        NuvStringList names;
        names.emplace_back(kGlobalEnable);
        m_audio.RefreshControls(names);
        Settle();
    }

    void Send(UINT message, WPARAM wParam)
    {
        ::SendMessageW(Window(), message, wParam, 0);
        Settle();
    }

    // The panel goes as the shell lets it go at exit.
    void Close()
    {
        if (!m_panel)
            return;
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
        PumpFor(20);
        MSG message;
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }

    // Each endpoint's enable, with each change since the last look
    // ("1 -> 0"; "none" while it holds none), the current one marked.
    std::string Look()
    {
        std::string text;
        for (const Endpoint& endpoint : kEndpoints)
        {
            int32_t& last = m_lastEnable[endpoint.id];
            const auto named = [](int32_t value) { return value == kNone ? std::string("none") : std::to_string(value); };
            std::string shown = named(last);
            for (const auto& write : m_audio.Writes())
                if ((write.name == kGlobalEnable || write.name == kProcessEnable) && write.device == endpoint.id &&
                    !write.refused && write.intValue != last)
                {
                    last = write.intValue;
                    shown += " -> " + std::to_string(write.intValue);
                }
            NuvUTSControlValue held(kGlobalEnable, 0);
            if (!m_audio.GetDeviceValue(endpoint.id, held) && last != kNone)
            {
                last = kNone;
                shown += " -> none";
            }
            text += std::string(endpoint.name) + (CurrentEndpoint() == endpoint.id ? "* " : " ") + shown + ", ";
        }
        m_audio.ClearRecords();
        int saved = -1;
        NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(kPrefStandbyEnableState, saved, -1);
        std::string power = "-";
        if (NuvSkinnableButton* button = PowerButton(); button && Window())
            power = (button->GetState() & SkinStateOn) ? "on" : "off";
        return text + "saved " + (saved < 0 ? "-" : std::to_string(saved)) + ", Power " + power;
    }

private:
    static constexpr int32_t kNone = INT32_MIN;

    HWND Window() { return m_panel ? m_panel->Window().GetWindow() : nullptr; }

    std::wstring CurrentEndpoint()
    {
        const int current = m_audio.GetCurrent();
        std::vector<NuvAudioDeviceEntry> devices;
        m_audio.GetDevices(devices, true);
        return current >= 0 && size_t(current) < devices.size() ? std::wstring(devices[size_t(current)].m_id.bstrVal)
                                                                : std::wstring();
    }

    // Every message the step caused is handled, also those that handling
    // posts in turn (the devices check posts the device standby): on a
    // loaded machine a fixed pause can end between two of them.
    static void Settle()
    {
        PumpFor(20);
        PumpUntil(
            []
            {
                MSG message;
                return !::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            },
            2000);
    }

    NuvSkinnableButton* PowerButton() { return m_panel ? BoundButtonOfItem(*m_panel, L"Power Button") : nullptr; }

    std::string Speaker() { return Text("AURGLOB-Speaker Type"); }
    std::string Content() { return Text("AURGLOB-Content Type"); }
    std::string Text(const char* name)
    {
        NuvUTSControlValue value(name, std::string());
        m_audio.GetControl(value);
        return value.m_textValue;
    }

    const Edition& m_edition;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    RecordingTrayShell m_trayShell;
    MenuRecorder m_menus;
    std::unique_ptr<NuvSkinningXMLSource> m_layout;
    std::unique_ptr<NuvSkinningXMLSource> m_globals;
    std::unique_ptr<PanelUnderTest> m_panel;
    std::map<std::wstring, int32_t> m_lastEnable;
};

// One step and what it shows: "*" for every edition, or an edition's own.
struct Step
{
    std::string name;
    std::function<void(SwitchRig&)> act;
    std::map<std::string, std::string> expected;
};

struct Sequence
{
    std::string name;
    std::vector<Step> steps;
};

const int kPresetStore = 0;

std::vector<Sequence> Sequences()
{
    const auto watched = [](bool running) { return [running](SwitchRig& rig) { rig.StartWatched(running); }; };
    const auto create = [](SwitchRig& rig) { rig.Create(); };
    const auto watchdog = [](bool running) { return [running](SwitchRig& rig) { rig.Watchdog(running); }; };
    const auto click = [](SwitchRig& rig) { rig.ClickPower(); };
    const auto restart = [](bool running)
    {
        return [running](SwitchRig& rig)
        {
            rig.StartWatched(running);
            rig.Create();
        };
    };
    return {
        {"the watchdog's standby before the window is no ask",
         {
             {"first poll: none running", watched(false), {{"*", "A* 1 -> 0, B 1, saved -, Power -"}}},
             {"the companion starts", [](SwitchRig& rig) { rig.WatchdogThread(true); },
              {{"*", "A* 0, B 1, saved -, Power -"}}},
             {"and stops again", [](SwitchRig& rig) { rig.WatchdogThread(false); },
              {{"*", "A* 0, B 1, saved -, Power -"}}},
             {"the window", create, {{"*", "A* 0, B 1, saved -, Power off"}, {"Voice", "A* 0, B 1, saved -, Power on"}}},
             {"the companion returns", [](SwitchRig& rig) { rig.WatchdogThread(true); },
              {{"*", "A* 0 -> 1, B 1, saved -, Power on"}}},
             // The Sound and Voice Pro panels switch processing off on their
             // way out and keep the enable for the next start.
             {"the next start, none running", restart(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved -, Power on"}}},
             {"and its companion", watchdog(true),
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}, {"Voice", "A* 0 -> 1, B 1, saved -, Power on"}}},
         }},
        {"a repeated standby report, before and after the window",
         {
             {"first poll: none running", watched(false), {{"*", "A* 1 -> 0, B 1, saved -, Power -"}}},
             {"none running again", [](SwitchRig& rig) { rig.WatchdogThread(false); },
              {{"*", "A* 0, B 1, saved -, Power -"}}},
             {"the window", create, {{"*", "A* 0, B 1, saved -, Power off"}, {"Voice", "A* 0, B 1, saved -, Power on"}}},
             {"none running", watchdog(false),
              {{"*", "A* 0, B 1, saved -, Power off"}, {"Voice", "A* 0, B 1, saved -, Power on"}}},
             {"and again", watchdog(false),
              {{"*", "A* 0, B 1, saved -, Power off"}, {"Voice", "A* 0, B 1, saved -, Power on"}}},
             {"the companion", watchdog(true), {{"*", "A* 0 -> 1, B 1, saved -, Power on"}}},
             {"and again", watchdog(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
         }},
        {"Power off survives a standby round trip",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"external speakers, music", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Music"); },
              {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off", click, {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"and comes back", watchdog(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"a re-apply", [](SwitchRig& rig) { rig.Send(NUVPM_REAPPLYSETTINGS, 0); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the tray's toggle", [](SwitchRig& rig) { rig.ToggleFromTray(); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        {"Power and the tray in standby",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             // The Sound and Voice Pro panels refuse the click with the
             // warning; the Voice panel's buttons work in standby: Power
             // flips the enable kept for its end, and shows it.
             {"Power", click,
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 0, Power off"}}},
             {"the tray's toggle", [](SwitchRig& rig) { rig.ToggleFromTray(); },
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"Power", click,
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true),
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}, {"Voice", "A* 0, B 1, saved 0, Power off"}}},
         }},
        {"a preset in standby",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"a preset with processing off", [](SwitchRig& rig) { rig.Ask(0, &kPresetStore); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the back end's own values", [](SwitchRig& rig) { rig.Report(); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"a preset with processing on", [](SwitchRig& rig) { rig.Ask(1, &kPresetStore); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        {"the device's and the watchdog's standby overlap",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true),
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        {"the shell's first-run setting in the watchdog's standby",
         {
             {"first poll: none running", watched(false), {{"*", "A* 1 -> 0, B 1, saved -, Power -"}}},
             {"the skin's default setting, processing off", [](SwitchRig& rig) { rig.Ask(0, nullptr); },
              {{"*", "A* 0, B 1, saved 0, Power -"}}},
             {"the window", create, {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the companion", watchdog(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
         }},
        {"the window destroyed",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"the panel closes in standby", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "A* 0, B 1, saved 1, Power -"}}},
             {"the next start finds the companion", restart(true), {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             // Outside standby the Sound and Voice Pro panels switch
             // processing off on their way out; the next start restores it.
             {"the panel closes", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "A* 1 -> 0, B 1, saved 1, Power -"}, {"Voice", "A* 1, B 1, saved 1, Power -"}}},
             {"the next start", restart(true),
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}, {"Voice", "A* 1, B 1, saved 1, Power on"}}},
         }},
        {"a session's end keeps what the user chose",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off", click, {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"the session ends", [](SwitchRig& rig) { rig.EndSession(); },
              {{"*", "A* 0, B 1, saved 0, Power -"}}},
             {"the next start", restart(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
         }},
        {"the next start reads what is stored",
         {
             // Without a watchdog the stored enable is no one's: the device
             // keeps its own, until a standby takes it as the wanted one.
             {"stored off, a start without a watchdog",
              [](SwitchRig& rig)
              {
                  NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(kPrefStandbyEnableState, 0);
                  rig.Build();
                  rig.Create();
              },
              {{"*", "A* 1, B 1, saved 0, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             {"stored off, a start with the companion",
              [](SwitchRig& rig)
              {
                  rig.Close();
                  NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(kPrefStandbyEnableState, 0);
                  rig.StartWatched(true);
                  rig.Create();
              },
              {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"Power on", click, {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        {"Power off, standby, another program chooses B",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on A", click, {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             // Whoever chose it, the endpoint current in standby holds 0;
             // what it held is its own wish, not A's.
             {"another program chooses B", [](SwitchRig& rig) { rig.ChosenByAnotherProgram(1); },
              {{"*", "A 0, B* 1 -> 0, saved 1, Power off"}, {"Voice", "A 0, B* 1 -> 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 0, B* 0 -> 1, saved 1, Power on"}}},
             {"the panel closes", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "A 0, B* 1 -> 0, saved 1, Power -"}, {"Voice", "A 0, B* 1, saved 1, Power -"}}},
             {"the next start", restart(true),
              {{"*", "A 0, B* 0 -> 1, saved 1, Power on"}, {"Voice", "A 0, B* 1, saved 1, Power on"}}},
         }},
        {"B switched off, a standby, B chosen during it",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on B",
              [](SwitchRig& rig)
              {
                  rig.ChooseFromMenu(1);
                  rig.ClickPower();
              },
              {{"*", "A 1, B* 1 -> 0, saved 0, Power off"}}},
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 1, B 0, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 0, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 0, saved 1, Power on"}}},
             {"B from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(1); },
              {{"*", "A 0, B* 0, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 0, B* 0, saved 0, Power off"}}},
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 0 -> 1, B 0, saved 1, Power on"}}},
         }},
        {"a restart with another endpoint current",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on B, then A chosen",
              [](SwitchRig& rig)
              {
                  rig.ChooseFromMenu(1);
                  rig.ClickPower();
                  rig.ChooseFromMenu(0);
              },
              {{"*", "A* 1, B 1 -> 0, saved 1, Power on"}}},
             // The way out's switch-off is no one's wish.
             {"the user quits with A current", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "A* 1 -> 0, B 0, saved 1, Power -"}, {"Voice", "A* 1, B 0, saved 1, Power -"}}},
             {"Windows' default becomes B, the next start",
              [](SwitchRig& rig)
              {
                  rig.DefaultBecomes(1);
                  rig.StartWatched(true);
                  rig.Create();
              },
              {{"*", "A 0, B* 0, saved 0, Power off"}, {"Voice", "A 1, B* 0, saved 0, Power off"}}},
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 0 -> 1, B 0, saved 1, Power on"}, {"Voice", "A* 1, B 0, saved 1, Power on"}}},
         }},
        {"a session's end in standby, then a start on the other endpoint",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on B, then A chosen",
              [](SwitchRig& rig)
              {
                  rig.ChooseFromMenu(1);
                  rig.ClickPower();
                  rig.ChooseFromMenu(0);
              },
              {{"*", "A* 1, B 1 -> 0, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 0, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 0, saved 1, Power on"}}},
             {"the session ends", [](SwitchRig& rig) { rig.EndSession(); }, {{"*", "A* 0, B 0, saved 1, Power -"}}},
             {"Windows' default becomes B, the next start",
              [](SwitchRig& rig)
              {
                  rig.DefaultBecomes(1);
                  rig.StartWatched(true);
                  rig.Create();
              },
              {{"*", "A 0, B* 0, saved 0, Power off"}}},
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 0 -> 1, B 0, saved 1, Power on"}}},
         }},
        {"the last device gone and a different one come",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on B, then A chosen",
              [](SwitchRig& rig)
              {
                  rig.ChooseFromMenu(1);
                  rig.ClickPower();
                  rig.ChooseFromMenu(0);
              },
              {{"*", "A* 1, B 1 -> 0, saved 1, Power on"}}},
             {"every device goes", [](SwitchRig& rig) { rig.RemoveAll(); },
              {{"*", "A 1, B 0, saved 1, Power off"}, {"Voice", "A 1, B 0, saved 1, Power on"}}},
             // B comes while none is listed: it is made current and keeps
             // its own 0.
             {"B comes", [](SwitchRig& rig) { rig.Arrives(1); }, {{"*", "A 1, B* 0, saved 0, Power off"}}},
         }},
        {"the devices menu's choice in standby, and back",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"B from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(1); },
              {{"*", "A 0, B* 1 -> 0, saved 1, Power off"}, {"Voice", "A 0, B* 1 -> 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 0, B* 0 -> 1, saved 1, Power on"}}},
             // The standby left A at its 0: that is no one's wish.
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
         }},
        {"the current endpoint removed in standby",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"A goes, B is selected", [](SwitchRig& rig) { rig.RemoveCurrent(); },
              {{"*", "A 0, B* 1 -> 0, saved 1, Power off"}, {"Voice", "A 0, B* 1 -> 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 0, B* 0 -> 1, saved 1, Power on"}}},
         }},
        {"another program's word on an endpoint the standby left",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off on A", click, {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"B from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(1); },
              {{"*", "A 0, B* 1 -> 0, saved 1, Power off"}, {"Voice", "A 0, B* 1 -> 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 0, B* 0 -> 1, saved 1, Power on"}}},
             // A's 0 was the user's, not the hold's: nothing of the standby
             // stands over what A holds now.
             {"another program writes A's enable 1", [](SwitchRig& rig) { rig.WriteFromOutside(0, 1); },
              {{"*", "A 0 -> 1, B* 1, saved 1, Power on"}}},
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 1, B 1, saved 1, Power on"}}},
         }},
        {"a wish changed in standby, then a session's end",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"a preset with processing off", [](SwitchRig& rig) { rig.Ask(0, &kPresetStore); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the session ends", [](SwitchRig& rig) { rig.EndSession(); }, {{"*", "A* 0, B 1, saved 0, Power -"}}},
             {"Windows' default becomes B, the next start",
              [](SwitchRig& rig)
              {
                  rig.DefaultBecomes(1);
                  rig.StartWatched(true);
                  rig.Create();
              },
              {{"*", "A 0, B* 1, saved 1, Power on"}}},
             // The preset's 0 is A's last wish, not the 1 it had as the
             // standby began.
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
         }},
        {"another endpoint's own enable stands outside a hold",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"B off from outside", [](SwitchRig& rig) { rig.WriteFromOutside(1, 0); },
              {{"*", "A* 1, B 1 -> 0, saved -, Power on"}}},
             {"B from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(1); },
              {{"*", "A 1, B* 0, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "A 1, B* 0, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "A 1, B* 0, saved 0, Power off"}}},
         }},
        {"another program writes the enable, in standby and out",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off", click, {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             // The hold's 0 stands whoever wrote 1, and no write in standby
             // is the user's.
             {"another program writes 1", [](SwitchRig& rig) { rig.WriteFromOutside(0, 1); },
              {{"*", "A* 0 -> 1 -> 0, B 1, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
             // Outside standby another program's word stands.
             {"another program writes 1 again", [](SwitchRig& rig) { rig.WriteFromOutside(0, 1); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"and comes back", watchdog(true), {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        {"a preset by the APO's name in standby",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"a preset with processing on", [](SwitchRig& rig) { rig.Ask(1, &kPresetStore, kProcessEnable); },
              {{"*", "A* 0, B 1, saved 1, Power off"}, {"Voice", "A* 0, B 1, saved 1, Power on"}}},
             {"a preset with processing off", [](SwitchRig& rig) { rig.Ask(0, &kPresetStore, kProcessEnable); },
              {{"*", "A* 0, B 1, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "A* 0, B 1, saved 0, Power off"}}},
         }},
        {"game on external speakers on both endpoints",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"game on external speakers",
              [](SwitchRig& rig)
              {
                  rig.SetPairOf(kEndpoints[1].id, "AURGLOB-External", "AURGLOB-Game");
                  rig.Pair("AURGLOB-External", "AURGLOB-Game");
              },
              {{"*", "A* 1, B 1, saved -, Power on"}, {"DAV", "A* 1 -> 0, B 1, saved -, Power off"}}},
             // B's own pair holds it off as A's held A.
             {"another program chooses B", [](SwitchRig& rig) { rig.ChosenByAnotherProgram(1); },
              {{"*", "A 1, B* 1, saved -, Power on"}, {"DAV", "A 0, B* 1 -> 0, saved -, Power off"}}},
             {"the panel closes", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "A 1, B* 1 -> 0, saved 1, Power -"}, {"DAV", "A 0, B* 0, saved 1, Power -"},
               {"Voice", "A 1, B* 1, saved -, Power -"}}},
         }},
        {"the new endpoint's own pair decides",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"B off from outside, game on external speakers on A",
              [](SwitchRig& rig)
              {
                  rig.WriteFromOutside(1, 0);
                  rig.Pair("AURGLOB-External", "AURGLOB-Game");
              },
              {{"*", "A* 1, B 1 -> 0, saved -, Power on"}, {"DAV", "A* 1 -> 0, B 1 -> 0, saved -, Power off"}}},
             // B's music on internal speakers is where the user left B: no
             // ask of the rule's.
             {"B from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(1); },
              {{"*", "A 1, B* 0, saved 0, Power off"}, {"DAV", "A 0, B* 0, saved 0, Power off"}}},
             // A's own wish comes back with it, under its pair's rule.
             {"A from the devices menu", [](SwitchRig& rig) { rig.ChooseFromMenu(0); },
              {{"*", "A* 1, B 0, saved 1, Power on"}, {"DAV", "A* 0, B 0, saved 1, Power off"}}},
         }},
        {"the DAV rule's pairs",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"game on external speakers", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Game"); },
              {{"*", "A* 1, B 1, saved -, Power on"}, {"DAV", "A* 1 -> 0, B 1, saved -, Power off"}}},
             {"Power on over the rule", click,
              {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}, {"DAV", "A* 0 -> 1, B 1, saved -, Power on"}}},
             {"a standby round trip", [](SwitchRig& rig)
              {
                  rig.Watchdog(false);
                  rig.Watchdog(true);
              },
              // Its end applies the rule's switch-off again, and only that.
              {{"*", "A* 0, B 1, saved 0, Power off"}, {"DAV", "A* 1 -> 0, B 1, saved 1, Power off"}}},
             {"internal speakers", [](SwitchRig& rig) { rig.Pair("AURGLOB-Internal", "AURGLOB-Game"); },
              {{"*", "A* 0, B 1, saved 0, Power off"}, {"DAV", "A* 0 -> 1, B 1, saved 1, Power on"}}},
             {"Power off", click,
              {{"*", "A* 0 -> 1, B 1, saved 1, Power on"}, {"DAV", "A* 1 -> 0, B 1, saved 0, Power off"}}},
             {"a standby round trip", [](SwitchRig& rig)
              {
                  rig.Watchdog(false);
                  rig.Watchdog(true);
              },
              {{"*", "A* 1 -> 0 -> 1, B 1, saved 1, Power on"}, {"DAV", "A* 0, B 1, saved 0, Power off"}}},
             {"the same pair again", [](SwitchRig& rig) { rig.Pair("AURGLOB-Internal", "AURGLOB-Game"); },
              {{"*", "A* 1, B 1, saved 1, Power on"}, {"DAV", "A* 0, B 1, saved 0, Power off"}}},
             {"external speakers, music", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Music"); },
              {{"*", "A* 1, B 1, saved 1, Power on"}, {"DAV", "A* 0 -> 1, B 1, saved 1, Power on"}}},
         }},
        // Only what the device took counts: the standby's end sent to an
        // endpoint whose key is gone is refused, and neither the record nor
        // the wish goes with it; the key's return gives A its 1 back.
        {"a standby's end the device refuses, then its key imported back",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"A's key is deleted", [](SwitchRig& rig) { rig.RefuseWrites(0, false); },
              {{"*", "A* 0 -> none, B 1, saved 1, Power off"}, {"Voice", "A* 0 -> none, B 1, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true),
              {{"*", "A* none, B 1, saved 1, Power off"}, {"Voice", "A* none, B 1, saved 1, Power on"}}},
             {"A's key imported back with its 0", [](SwitchRig& rig) { rig.WriteFromOutside(0, 0); },
              {{"*", "A* none -> 0 -> 1, B 1, saved 1, Power on"}}},
             {"the next start", restart(true),
              {{"*", "A* 1 -> 0 -> 1, B 1, saved 1, Power on"}, {"Voice", "A* 1, B 1, saved 1, Power on"}}},
         }},
        {"a Power click the device refuses",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"A's key made read-only", [](SwitchRig& rig) { rig.RefuseWrites(0, true); },
              {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"Power off, refused", click, {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes and comes back", [](SwitchRig& rig)
              {
                  rig.Watchdog(false);
                  rig.Watchdog(true);
              },
              {{"*", "A* 1, B 1, saved 1, Power on"}}},
             {"A's key writable again, Power off", [](SwitchRig& rig)
              {
                  rig.WriteFromOutside(0, 1);
                  rig.ClickPower();
              },
              {{"*", "A* 1 -> 0, B 1, saved 0, Power off"}}},
         }},
        // An endpoint found holding 1 leaves the record at once, in the
        // stored one too: the user's later 0 stands at the next start.
        {"an endpoint off the record stays off it after a restart",
         {
             {"start", restart(true), {{"*", "A* 1, B 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}, {"Voice", "A* 1 -> 0, B 1, saved 1, Power on"}}},
             {"the session ends", [](SwitchRig& rig) { rig.EndSession(); }, {{"*", "A* 0, B 1, saved 1, Power -"}}},
             {"another program writes A's 1", [](SwitchRig& rig) { rig.WriteFromOutside(0, 1); },
              {{"*", "A* 0 -> 1, B 1, saved 1, Power -"}}},
             {"a start without a watchdog",
              [](SwitchRig& rig)
              {
                  rig.Build();
                  rig.Create();
              },
              {{"*", "A* 1, B 1, saved 1, Power on"}}},
             {"Power off", click, {{"*", "A* 1 -> 0, B 1, saved 1, Power off"}}},
             {"the session ends", [](SwitchRig& rig) { rig.EndSession(); }, {{"*", "A* 0, B 1, saved 1, Power -"}}},
             {"the next start without a watchdog",
              [](SwitchRig& rig)
              {
                  rig.Build();
                  rig.Create();
              },
              {{"*", "A* 0, B 1, saved 1, Power off"}}},
         }},
    };
}

struct Case
{
    size_t edition;
    size_t sequence;
};

class ProcessingSwitch : public ::testing::TestWithParam<Case>
{
};

TEST_P(ProcessingSwitch, EachStepLeavesTheDeviceAndTheStoredEnableAsExpected)
{
    const Edition& edition = Editions()[GetParam().edition];
    const Sequence sequence = Sequences()[GetParam().sequence];
    SwitchRig rig(edition);
    for (const Step& step : sequence.steps)
    {
        SCOPED_TRACE(step.name);
        step.act(rig);
        ASSERT_FALSE(HasFatalFailure());
        const auto own = step.expected.find(edition.name);
        const auto any = step.expected.find("*");
        ASSERT_TRUE(own != step.expected.end() || any != step.expected.end()) << "no expected text";
        EXPECT_EQ(rig.Look(), (own != step.expected.end() ? own : any)->second);
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (size_t edition = 0; edition < Editions().size(); ++edition)
        for (size_t sequence = 0; sequence < Sequences().size(); ++sequence)
            cases.push_back({edition, sequence});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = Editions()[info.param.edition].name + "_" + Sequences()[info.param.sequence].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryMainPanel, ProcessingSwitch, ::testing::ValuesIn(AllCases()), CaseName);

// The editions whose Power is refused in standby, with the warning box: one
// box at a time however often the user clicks, and the companion's return
// ends the standby at once, the box the user left unanswered with it (what
// it says no longer holds).
class ProcessingSwitchWarning : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ProcessingSwitchWarning, ClicksInStandbyShowOneBoxAndItsEndWaitsForNoAnswer)
{
    SwitchRig rig(Editions()[GetParam()]);
    rig.StartWatched(true);
    rig.Create();
    rig.Watchdog(false);
    ASSERT_EQ(rig.Look(), "A* 1 -> 0, B 1, saved 1, Power off");
    const UnansweredWarning seen = rig.ClickPowerFiveTimesAndReturnUnderItsBox();
    EXPECT_EQ(seen.boxes, 1u);
    EXPECT_EQ(seen.afterTheReturn, "A* 0 -> 1, B 1, saved 1, Power on");
    EXPECT_FALSE(seen.stillShown);
    EXPECT_EQ(rig.Look(), "A* 1, B 1, saved 1, Power on");
}

std::vector<size_t> RefusingEditions()
{
    std::vector<size_t> editions;
    for (size_t edition = 0; edition < Editions().size(); ++edition)
        if (Editions()[edition].name != "Voice")
            editions.push_back(edition);
    return editions;
}

INSTANTIATE_TEST_SUITE_P(EveryRefusingPanel, ProcessingSwitchWarning, ::testing::ValuesIn(RefusingEditions()),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         {
                             std::string name = Editions()[info.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// "STANDBY_HELD_ENDPOINTS" as the next start reads it: what a user's file,
// a cut write or another version may leave there holds none rather than a
// guess.
TEST(ProcessingSwitchHeldRecord, ReadsBackWhatWasKeptAndHoldsNoneOfAnythingElse)
{
    using Held = std::map<std::wstring, bool>;
    const struct
    {
        const wchar_t* text;
        Held held;
    } cases[] = {
        {L"", {}},
        {L"{A}=1", {{L"{A}", true}}},
        {L"\\\\?\\hdaudio#func_01=0;{A}=1", {{L"{A}", true}, {L"\\\\?\\hdaudio#func_01", false}}},
        {L"{A}=2", {}},
        {L"{A}=1;", {}},
        {L"{A}=1;{B}", {}},
        {L"=1", {}},
        {L"{A}=", {}},
        {L"{A}=10", {}},
        {L"garbage", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        EXPECT_EQ(NuvProcessingSwitch::ParseHeldEndpoints(c.text), c.held);
        if (!c.held.empty())
        {
            EXPECT_EQ(NuvProcessingSwitch::FormatHeldEndpoints(c.held), c.text);
        }
    }
}
} // namespace
