// The processing switch of every main panel as sequences of events: the
// watchdog's standby before and after the window, the device's standby, the
// user's Power and tray toggle, presets and the shell's start values, the DAV
// rule's pairs, the window's end, a session's end and the next start. After
// each step the row reads what the device holds ("AURGLOB-Global Enable" on
// the back end, with every change the step made to it), what is stored for
// the next start ("STANDBY_ENABLE_STATE") and what Power shows.
//
// A step's expected text is the same for every edition unless the step
// names an edition's own.
#include <windows.h>

#include <gtest/gtest.h>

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
constexpr const wchar_t* kDeviceA = L"{00000000-0000-0000-0000-0000000000A1}";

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

// One edition's panel over a scripted back end (one device, processing on,
// internal speakers and music) behind the real hive, built as the shell
// builds it; a restart builds a new one over the same back end and the same
// preferences, as the next start of the program finds them.
class SwitchRig
{
public:
    explicit SwitchRig(const Edition& edition) : m_edition(edition)
    {
        ResetPanelProcessState();
        // Only the DAV panel keeps content per speaker in the user's hive.
        if (m_edition.name == "DAV")
            ForgetDavContentPreferences();
        m_audio.SetDevices({MakeFakeDevice(kDeviceA, L"Speakers A")});
        m_audio.SetCurrent(0);
        m_audio.SetValue(kGlobalEnable, 1);
        m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-Internal");
        m_audio.SetValue("AURGLOB-Content Type", "AURGLOB-Music");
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

    void ToggleFromTray()
    {
        DialogRecorder boxes(IDOK);
        m_panel->Tray().ToggleProcessing();
        Settle();
    }

    // A batch carrying the control: a preset (its store as the sender) or
    // the shell's start values (no sender).
    void Ask(int32_t enable, const void* sender)
    {
        NuvUTSControlSettings batch;
        batch.emplace_back("AURGLOB-Speaker Type", Speaker());
        batch.emplace_back(kGlobalEnable, enable);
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

    // The device's enable, with each change since the last look ("1 -> 0").
    std::string Look()
    {
        std::string device = std::to_string(m_lastDevice);
        for (const auto& write : m_audio.Writes())
            if (write.name == kGlobalEnable && write.intValue != m_lastDevice)
            {
                m_lastDevice = write.intValue;
                device += " -> " + std::to_string(write.intValue);
            }
        m_audio.ClearRecords();
        int saved = -1;
        NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(kPrefStandbyEnableState, saved, -1);
        std::string power = "-";
        if (NuvSkinnableButton* button = PowerButton(); button && Window())
            power = (button->GetState() & SkinStateOn) ? "on" : "off";
        return "device " + device + ", saved " + (saved < 0 ? "-" : std::to_string(saved)) + ", Power " + power;
    }

private:
    HWND Window() { return m_panel ? m_panel->Window().GetWindow() : nullptr; }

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

    std::string Speaker()
    {
        NuvUTSControlValue speaker("AURGLOB-Speaker Type", std::string());
        m_audio.GetControl(speaker);
        return speaker.m_textValue;
    }

    const Edition& m_edition;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    RecordingTrayShell m_trayShell;
    MenuRecorder m_menus;
    std::unique_ptr<NuvSkinningXMLSource> m_layout;
    std::unique_ptr<NuvSkinningXMLSource> m_globals;
    std::unique_ptr<PanelUnderTest> m_panel;
    int32_t m_lastDevice = 1;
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
             {"first poll: none running", watched(false), {{"*", "device 1 -> 0, saved -, Power -"}}},
             {"the companion starts", [](SwitchRig& rig) { rig.WatchdogThread(true); },
              {{"*", "device 0, saved -, Power -"}}},
             {"and stops again", [](SwitchRig& rig) { rig.WatchdogThread(false); },
              {{"*", "device 0, saved -, Power -"}}},
             {"the window", create, {{"*", "device 0, saved -, Power off"}, {"Voice", "device 0, saved -, Power on"}}},
             {"the companion returns", [](SwitchRig& rig) { rig.WatchdogThread(true); },
              {{"*", "device 0 -> 1, saved -, Power on"}}},
             // The Sound and Voice Pro panels switch processing off on their
             // way out and keep the enable for the next start.
             {"the next start, none running", restart(false),
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved -, Power on"}}},
             {"and its companion", watchdog(true),
              {{"*", "device 0 -> 1, saved 1, Power on"}, {"Voice", "device 0 -> 1, saved -, Power on"}}},
         }},
        {"a repeated standby report, before and after the window",
         {
             {"first poll: none running", watched(false), {{"*", "device 1 -> 0, saved -, Power -"}}},
             {"none running again", [](SwitchRig& rig) { rig.WatchdogThread(false); },
              {{"*", "device 0, saved -, Power -"}}},
             {"the window", create, {{"*", "device 0, saved -, Power off"}, {"Voice", "device 0, saved -, Power on"}}},
             {"none running", watchdog(false),
              {{"*", "device 0, saved -, Power off"}, {"Voice", "device 0, saved -, Power on"}}},
             {"and again", watchdog(false),
              {{"*", "device 0, saved -, Power off"}, {"Voice", "device 0, saved -, Power on"}}},
             {"the companion", watchdog(true), {{"*", "device 0 -> 1, saved -, Power on"}}},
             {"and again", watchdog(true), {{"*", "device 1, saved -, Power on"}}},
         }},
        {"Power off survives a standby round trip",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"external speakers, music", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Music"); },
              {{"*", "device 1, saved -, Power on"}}},
             {"Power off", click, {{"*", "device 1 -> 0, saved 0, Power off"}}},
             {"the companion goes", watchdog(false), {{"*", "device 0, saved 0, Power off"}}},
             {"and comes back", watchdog(true), {{"*", "device 0, saved 0, Power off"}}},
             {"a re-apply", [](SwitchRig& rig) { rig.Send(NUVPM_REAPPLYSETTINGS, 0); },
              {{"*", "device 0, saved 0, Power off"}}},
             {"the tray's toggle", [](SwitchRig& rig) { rig.ToggleFromTray(); },
              {{"*", "device 0 -> 1, saved 1, Power on"}}},
         }},
        {"Power and the tray in standby",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             // The Sound and Voice Pro panels refuse the click with the
             // warning; the Voice panel's buttons work in standby: Power
             // flips the enable kept for its end, and shows it.
             {"Power", click,
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 0, Power off"}}},
             {"the tray's toggle", [](SwitchRig& rig) { rig.ToggleFromTray(); },
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 1, Power on"}}},
             {"Power", click,
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true),
              {{"*", "device 0 -> 1, saved 1, Power on"}, {"Voice", "device 0, saved 0, Power off"}}},
         }},
        {"a preset in standby",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             {"a preset with processing off", [](SwitchRig& rig) { rig.Ask(0, &kPresetStore); },
              {{"*", "device 0, saved 0, Power off"}}},
             {"the back end's own values", [](SwitchRig& rig) { rig.Report(); },
              {{"*", "device 0, saved 0, Power off"}}},
             {"the companion comes back", watchdog(true), {{"*", "device 0, saved 0, Power off"}}},
             {"a preset with processing on", [](SwitchRig& rig) { rig.Ask(1, &kPresetStore); },
              {{"*", "device 0 -> 1, saved 1, Power on"}}},
         }},
        {"the device's and the watchdog's standby overlap",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true), {{"*", "device 0 -> 1, saved 1, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 1, Power on"}}},
             {"the companion comes back", watchdog(true),
              {{"*", "device 0, saved 1, Power off"}, {"Voice", "device 0, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "device 0 -> 1, saved 1, Power on"}}},
         }},
        {"the shell's first-run setting in the watchdog's standby",
         {
             {"first poll: none running", watched(false), {{"*", "device 1 -> 0, saved -, Power -"}}},
             {"the skin's default setting, processing off", [](SwitchRig& rig) { rig.Ask(0, nullptr); },
              {{"*", "device 0, saved 0, Power -"}}},
             {"the window", create, {{"*", "device 0, saved 0, Power off"}}},
             {"the companion", watchdog(true), {{"*", "device 0, saved 0, Power off"}}},
         }},
        {"the window destroyed",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"the companion goes", watchdog(false),
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             {"the panel closes in standby", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "device 0, saved 1, Power -"}}},
             {"the next start finds the companion", restart(true), {{"*", "device 0 -> 1, saved 1, Power on"}}},
             // Outside standby the Sound and Voice Pro panels switch
             // processing off on their way out; the next start restores it.
             {"the panel closes", [](SwitchRig& rig) { rig.Close(); },
              {{"*", "device 1 -> 0, saved 1, Power -"}, {"Voice", "device 1, saved 1, Power -"}}},
             {"the next start", restart(true),
              {{"*", "device 0 -> 1, saved 1, Power on"}, {"Voice", "device 1, saved 1, Power on"}}},
         }},
        {"a session's end keeps what the user chose",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"Power off", click, {{"*", "device 1 -> 0, saved 0, Power off"}}},
             {"the session ends", [](SwitchRig& rig) { rig.Send(WM_ENDSESSION, TRUE); },
              {{"*", "device 0, saved 0, Power off"}}},
             {"the next start", restart(true), {{"*", "device 0, saved 0, Power off"}}},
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
              {{"*", "device 1, saved 0, Power on"}}},
             {"no usable device", [](SwitchRig& rig) { rig.Devices(false); },
              {{"*", "device 1 -> 0, saved 1, Power off"}, {"Voice", "device 1 -> 0, saved 1, Power on"}}},
             {"a device returns", [](SwitchRig& rig) { rig.Devices(true); },
              {{"*", "device 0 -> 1, saved 1, Power on"}}},
             {"stored off, a start with the companion",
              [](SwitchRig& rig)
              {
                  rig.Close();
                  NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(kPrefStandbyEnableState, 0);
                  rig.StartWatched(true);
                  rig.Create();
              },
              {{"*", "device 1 -> 0, saved 0, Power off"}}},
             {"Power on", click, {{"*", "device 0 -> 1, saved 1, Power on"}}},
         }},
        {"the DAV rule's pairs",
         {
             {"start", restart(true), {{"*", "device 1, saved -, Power on"}}},
             {"game on external speakers", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Game"); },
              {{"*", "device 1, saved -, Power on"}, {"DAV", "device 1 -> 0, saved -, Power off"}}},
             {"Power on over the rule", click,
              {{"*", "device 1 -> 0, saved 0, Power off"}, {"DAV", "device 0 -> 1, saved -, Power on"}}},
             {"a standby round trip", [](SwitchRig& rig)
              {
                  rig.Watchdog(false);
                  rig.Watchdog(true);
              },
              // Its end applies the rule's switch-off again, and only that.
              {{"*", "device 0, saved 0, Power off"}, {"DAV", "device 1 -> 0, saved 1, Power off"}}},
             {"internal speakers", [](SwitchRig& rig) { rig.Pair("AURGLOB-Internal", "AURGLOB-Game"); },
              {{"*", "device 0, saved 0, Power off"}, {"DAV", "device 0 -> 1, saved 1, Power on"}}},
             {"Power off", click,
              {{"*", "device 0 -> 1, saved 1, Power on"}, {"DAV", "device 1 -> 0, saved 0, Power off"}}},
             {"a standby round trip", [](SwitchRig& rig)
              {
                  rig.Watchdog(false);
                  rig.Watchdog(true);
              },
              {{"*", "device 1 -> 0 -> 1, saved 1, Power on"}, {"DAV", "device 0, saved 0, Power off"}}},
             {"the same pair again", [](SwitchRig& rig) { rig.Pair("AURGLOB-Internal", "AURGLOB-Game"); },
              {{"*", "device 1, saved 1, Power on"}, {"DAV", "device 0, saved 0, Power off"}}},
             {"external speakers, music", [](SwitchRig& rig) { rig.Pair("AURGLOB-External", "AURGLOB-Music"); },
              {{"*", "device 1, saved 1, Power on"}, {"DAV", "device 0 -> 1, saved 1, Power on"}}},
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
} // namespace
