// The watchers, the shortcut, the window position and the saved device in the
// start itself: the whole start in this process with the rig's test panel in
// the Sound slot and a scripted back end, ended from a thread timer once the
// message loop runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvAtomicFile.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionPanels.h"
#include "NuvEditionSelection.h"
#include "NuvPanelMessages.h"
#include "NuvPanelPersistence.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"
#include "NuvTestMainPanel.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "StartFixture.h"

namespace
{
std::string SoundSkinVariant(const std::vector<std::string>& remove, const std::vector<std::string>& add)
{
    return SampleSkinVariant("AurelSound", remove, add);
}

// What the panel saw, kept by the test: the start deletes the panel.
struct PanelRecords
{
    struct Report
    {
        bool value;
        DWORD thread;
    };
    std::vector<std::wstring> calls;
    std::mutex mutex;
    std::vector<Report> reports;
    std::vector<Report> posted;
    std::vector<bool> setStandby;
    bool standbyBeforeCreate = false;
    bool inStandby = false;
};

// A window class of this process. ctest runs these cases beside the other
// tests of the prefix, and a Voice start anywhere in it closes every window of
// the Sound panel's class (the edition exclusion): a panel of that class could
// be closed before its start's first step, which then reads as a failure of
// the start.
std::wstring PanelClassOfThisProcess()
{
    return L"NuvShellTestsWatchPanel" + std::to_wstring(::GetCurrentProcessId());
}

// The test panel as the Sound slot's panel, recording what the watchdog's
// reports did and on which thread.
class RecordingPanel : public NuvTestMainPanel
{
public:
    explicit RecordingPanel(PanelRecords& records)
        : NuvTestMainPanel(PanelClassOfThisProcess().c_str()), m_records(records)
    {
    }
    ~RecordingPanel() override
    {
        m_records.setStandby = SetStandbyCalls();
        m_records.inStandby = Standby().IsInStandby();
    }

    void EnableWatchdog(bool startHidden) override
    {
        m_records.calls.push_back(L"EnableWatchdog " + std::to_wstring(startHidden));
        NuvTestMainPanel::EnableWatchdog(startHidden);
    }
    void OnWatchdogStateChanged(bool noneRunning) override
    {
        {
            std::lock_guard<std::mutex> lock(m_records.mutex);
            m_records.reports.push_back({noneRunning, ::GetCurrentThreadId()});
        }
        NuvTestMainPanel::OnWatchdogStateChanged(noneRunning);
    }
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override
    {
        m_records.calls.push_back(L"Create");
        if (beforeCreate)
            beforeCreate();
        m_records.standbyBeforeCreate = Standby().IsInStandby();
        return NuvTestMainPanel::Create(instance, parent, style, exStyle, iconId);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == NUVPM_WATCHDOGSTANDBY)
            m_records.posted.push_back({wParam != 0, ::GetCurrentThreadId()});
        return NuvTestMainPanel::WindowProc(message, wParam, lParam);
    }

    std::function<void()> beforeCreate;

private:
    PanelRecords& m_records;
};

class WatchStartTest : public StartFixture
{
protected:
    WatchStartTest() : StartFixture(L"Watch") {}

    void SetUp() override
    {
        StartFixture::SetUp();
        m_gui = ::GetCurrentThreadId();
        s_self = this;
        m_agent.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"A")});
        SetSoundDeviceListerForTesting([this](std::vector<NuvAudioDeviceEntry>& devices) {
            m_agent.GetDevices(devices, false);
        });
        NuvRunAtLogonSeams seams;
        seams.startupFolder = [this](std::wstring& folder) {
            folder = m_startup;
            return true;
        };
        SetRunAtLogonSeamsForTesting(seams);
        m_startup = m_folder.Make(L"Startup");
        NuvShellWatchers::Instance().watchdog.SetProcessLister([this](std::vector<std::wstring>& names) {
            names = {L"explorer.exe"};
            if (m_companionRuns.load())
                names.push_back(L"nuvwatchcompanion.exe");
            return true;
        });
    }
    void TearDown() override
    {
        NuvShellWatchers::Instance().watchdog.Stop();
        NuvShellWatchers::Instance().watchdog.SetProcessLister(nullptr);
        SetRunAtLogonSeamsForTesting({});
        SetSoundDeviceListerForTesting(nullptr);
        s_self = nullptr;
        StartFixture::TearDown();
    }

    // Without the edition exclusion: these Sound starts must not close the
    // Voice windows of other tests in the prefix.
    std::wstring WriteSkin(std::vector<std::string> remove, std::vector<std::string> add)
    {
        remove.push_back("ASAVExclusion");
        add.push_back(SkinProperty("ASAVExclusion", "false"));
        const std::string bytes = SoundSkinVariant(remove, add);
        EXPECT_FALSE(bytes.empty());
        return WriteFolderFile(L"AurelSound.zip", bytes);
    }

    NuvPanelHooks Hooks()
    {
        NuvPanelHooks hooks = BaseHooks();
        hooks.apo = [this]() {
            auto backEnd = std::make_unique<FakeAudioSystem>();
            backEnd->SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"A")});
            (void)backEnd->SelectInitialDevice();
            m_apo = backEnd.get();
            return std::unique_ptr<INuvAudioSystem>(std::move(backEnd));
        };
        // The program's own Zyra HD panel.
        hooks.panels.byEdition[kEditionZyraHd] = *MakeEditionPanelFactories().Find(kEditionZyraHd);
        hooks.kernel = [this](const GUID&) {
            auto backEnd = std::make_unique<FakeAudioSystem>();
            backEnd->SetDevices(m_kernelDevices);
            m_kernel = backEnd.get();
            return std::unique_ptr<INuvAudioSystem>(std::move(backEnd));
        };
        hooks.panels.byEdition[kEditionSound] = [this](const NuvEditionPanelFactories::DeviceLister& devices) {
            (void)devices(); // as the program's Sound panel lists them
            m_records = std::make_unique<PanelRecords>();
            auto panel = std::make_unique<RecordingPanel>(*m_records);
            panel->beforeCreate = [this] { m_setsAtCreate = m_kernel ? m_kernel->PropertySets().size() : 0; };
            m_panel = panel.get();
            return std::unique_ptr<NuvSkinnableWindow>(std::move(panel));
        };
        return hooks;
    }

    // Runs the start; while its loop runs, the step runs every 50 ms on the
    // GUI thread until it answers true, which ends the loop.
    int RunStart(const std::wstring& skin, std::function<bool()> step)
    {
        m_step = std::move(step);
        m_stepDone = false;
            const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &WatchStartTest::OnTimer);
        const int exitCode = StartFixture::RunStart(L"/f=" + skin, Hooks());
        ::KillTimer(nullptr, timer);
        return exitCode;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_self && s_self->m_step && !s_self->m_stepDone && s_self->m_step())
        {
            s_self->m_stepDone = true;
            ::PostQuitMessage(0);
        }
    }

    std::wstring PreferencesIni()
    {
        NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
        return user ? user->GetFilePath() : std::wstring();
    }

    static inline WatchStartTest* s_self = nullptr;
    std::wstring m_startup;
    DWORD m_gui = 0;
    FakeAudioSystem* m_kernel = nullptr;
    // The APO back end of the start running, which deletes it at its end.
    FakeAudioSystem* m_apo = nullptr;
    std::vector<NuvAudioDeviceEntry> m_kernelDevices;
    RecordingPanel* m_panel = nullptr;
    std::unique_ptr<PanelRecords> m_records;
    size_t m_setsAtCreate = 0;
    std::atomic<bool> m_companionRuns{false};
    std::function<bool()> m_step;
    bool m_stepDone = false;
};

TEST_F(WatchStartTest, TheWatchdogStandsThePanelByBeforeItsWindowAndFollowsTheCompanion)
{
    const std::wstring skin = WriteSkin({}, {SkinProperty("Watchdog_0", "nuvwatchcompanion.exe")});
    NuvAppWatchdog& watchdog = NuvShellWatchers::Instance().watchdog;
    bool sawWorker = false;
    int phase = 0;
    const int exitCode = RunStart(skin, [&] {
        if (phase == 0)
        {
            sawWorker = watchdog.IsThreadRunning();
            m_companionRuns = true;
            phase = 1;
            return false;
        }
        return !m_records->posted.empty();
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_NE(m_panel, nullptr);
    EXPECT_TRUE(m_boxes.empty());
    // EnableWatchdog with the start-hidden flag, then the first report, on
    // this thread, before the window: standby held when Create ran.
    ASSERT_GE(m_records->calls.size(), 2u);
    EXPECT_EQ(m_records->calls[0], L"EnableWatchdog 0");
    EXPECT_EQ(m_records->calls[1], L"Create");
    ASSERT_GE(m_records->reports.size(), 2u);
    EXPECT_TRUE(m_records->reports[0].value);
    EXPECT_EQ(m_records->reports[0].thread, m_gui);
    EXPECT_TRUE(m_records->standbyBeforeCreate);
    EXPECT_TRUE(sawWorker);
    // The companion came: reported on the worker, acted on here.
    EXPECT_FALSE(m_records->reports[1].value);
    EXPECT_NE(m_records->reports[1].thread, m_gui);
    ASSERT_EQ(m_records->posted.size(), 1u);
    EXPECT_FALSE(m_records->posted[0].value);
    EXPECT_EQ(m_records->posted[0].thread, m_gui);
    ASSERT_FALSE(m_records->setStandby.empty());
    EXPECT_FALSE(m_records->setStandby.back());
    // After the loop: no worker, state 0.
    EXPECT_FALSE(watchdog.IsThreadRunning());
    EXPECT_EQ(watchdog.GetState(), kWatchUnknown);
}

TEST_F(WatchStartTest, ZyraHdsFirstRunDefaultSettingWaitsForTheEndOfTheWatchdogsStandby)
{
    // The sample's "DefaultSetting" preset with processing on and a level
    // that no other preset holds; the first run applies it after the
    // watchdog's first poll found no companion.
    const std::wstring skin = WriteFolderFile(
        L"ZyraHD.zip", SampleSkinVariant("ZyraHD", {}, {SkinProperty("Watchdog_0", "nuvwatchcompanion.exe")},
                                         [](std::string& settings)
                                         {
                                             const std::string preset = "<name>Internal_Movie_Default</name>";
                                             const size_t controls =
                                                 settings.find("<controls>", settings.find(preset));
                                             ASSERT_NE(controls, std::string::npos);
                                             settings.insert(controls + 10,
                                                             "\r\n\t\t\t<control name=\"AURGLOB-Global Enable\">1</control>"
                                                             "\r\n\t\t\t<control name=\"AMHD-Speechlift Level\">77</control>");
                                         }));
    const auto enable = [] {
        NuvUTSControlValue value("AURGLOB-Global Enable", -1);
        NuvUTSControlHive::Instance().GetControl(value);
        return value.m_intValue;
    };
    const auto written = [](const std::vector<FakeAudioSystem::Write>& writes, const std::string& name) {
        std::vector<std::string> values;
        for (const auto& write : writes)
        {
            if (write.name == name)
                values.push_back(write.kind == NuvUTSControlValue::kText ? write.text : std::to_string(write.intValue));
        }
        return values;
    };
    const auto has = [](const std::vector<std::string>& values, const std::string& value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };

    // The first run: the setting's types and values reach the back end.
    bool firstRun = true;
    nuv::testing::ScopedSeam<std::function<bool()>> firstRunSeam(&SetFirstRunCheckForTesting,
                                                                 [&] { return firstRun; });
    int inStandby = -1;
    std::vector<FakeAudioSystem::Write> writes;
    std::vector<std::string> enablesInStandby;
    int ticks = 0;
    int exitCode = RunStart(skin, [&] {
        if (inStandby == -1)
        {
            inStandby = enable();
            enablesInStandby = written(m_apo->Writes(), "AURGLOB-Global Enable");
            m_companionRuns = true;
        }
        writes = m_apo->Writes();
        return enable() == 1 || ++ticks > 200;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(inStandby, 0);
    EXPECT_FALSE(enablesInStandby.empty()) << "standby's own switch-off";
    EXPECT_FALSE(has(enablesInStandby, "1"));
    // The companion came: the enable the preset asked for.
    EXPECT_LE(ticks, 200) << "processing never came back";
    EXPECT_TRUE(has(written(writes, "AMHD-Speechlift Level"), "77")) << "the setting's preset was not applied";
    EXPECT_TRUE(has(written(writes, "AURGLOB-Speaker Type"), "AURGLOB-Internal"));
    EXPECT_TRUE(has(written(writes, "AURGLOB-Content Type"), "AURGLOB-Movie"));

    // Any later start leaves it alone.
    m_companionRuns = false;
    firstRun = false;
    ResetPanelProcessState();
    writes.clear();
    exitCode = RunStart(skin, [&] {
        writes = m_apo->Writes();
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(writes.empty());
    EXPECT_FALSE(has(written(writes, "AMHD-Speechlift Level"), "77")) << "applied at a start after the first";
}

TEST_F(WatchStartTest, ASkinWithoutWatchdogEntriesNeverStartsTheWatchdog)
{
    // "Watchdog_1" alone is not read: the list ends at the first gap.
    const std::wstring skin = WriteSkin({}, {SkinProperty("Watchdog_1", "nuvwatchcompanion.exe")});
    bool sawWorker = true;
    EXPECT_EQ(RunStart(skin, [&] {
        sawWorker = NuvShellWatchers::Instance().watchdog.IsThreadRunning();
        return true;
    }), 0);
    ASSERT_NE(m_panel, nullptr);
    EXPECT_FALSE(sawWorker);
    EXPECT_TRUE(m_records->reports.empty());
    EXPECT_EQ(m_records->calls, std::vector<std::wstring>{L"Create"});
    EXPECT_FALSE(m_records->inStandby);
}

TEST_F(WatchStartTest, TheStartWritesTheShortcutAndRestoresAndSavesThePosition)
{
    const std::wstring skin = WriteSkin({}, {});
    // The first run stores where the window was; the next one restores it.
    NuvSkinPoint first{};
    EXPECT_EQ(RunStart(skin, [&] {
        m_panel->GetPosition(first);
        return true;
    }), 0);
    const std::wstring ini = PreferencesIni();
    ASSERT_FALSE(ini.empty());
    EXPECT_EQ(::GetPrivateProfileIntW(L"GENERAL", L"AppWindow_X", -7, ini.c_str()), first.x);
    // The sample skin asks for the tray icon and run at logon.
    EXPECT_EQ(nuv::testing::FolderEntries(m_startup), std::vector<std::wstring>{L"Aurel Sound.lnk"});

    ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_X", L"5000", ini.c_str());
    ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_Y", L"-4000", ini.c_str());
    NuvSkinPoint restored{};
    RECT rect{};
    EXPECT_EQ(RunStart(skin, [&] {
        m_panel->GetPosition(restored);
        ::GetWindowRect(m_panel->GetWindow(), &rect);
        return true;
    }), 0);
    const int width = rect.right - rect.left;
    EXPECT_GT(width, 0);
    EXPECT_EQ(restored, (NuvSkinPoint{::GetSystemMetrics(SM_CXSCREEN) - width, 0}));
    EXPECT_EQ(::GetPrivateProfileIntW(L"GENERAL", L"AppWindow_X", -7, ini.c_str()), restored.x);
    EXPECT_EQ(::GetPrivateProfileIntW(L"GENERAL", L"AppWindow_Y", -7, ini.c_str()), 0);

    // Run at logon switched off: the next start deletes the shortcut.
    const std::wstring off = WriteSkin({"RunOnStatup"}, {SkinProperty("RunOnStatup", "false")});
    EXPECT_EQ(RunStart(off, [] { return true; }), 0);
    EXPECT_TRUE(nuv::testing::FolderEntries(m_startup).empty());
}

TEST_F(WatchStartTest, HalfAStoredPositionIsNotRestored)
{
    const std::wstring skin = WriteSkin({}, {});
    // Where the skin places the window with nothing stored (the
    // preferences file is known after a first start).
    EXPECT_EQ(RunStart(skin, [] { return true; }), 0);
    const std::wstring ini = PreferencesIni();
    ASSERT_FALSE(ini.empty());
    ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_X", nullptr, ini.c_str());
    ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_Y", nullptr, ini.c_str());
    NuvSkinPoint placed{};
    EXPECT_EQ(RunStart(skin, [&] {
        m_panel->GetPosition(placed);
        return true;
    }), 0);
    const struct
    {
        const wchar_t* x;
        const wchar_t* y;
    } cases[] = {{L"5", nullptr}, {L"-1", L"-1"}, {L"5", L"-1"}};
    for (const auto& c : cases)
    {
        ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_X", c.x, ini.c_str());
        ::WritePrivateProfileStringW(L"GENERAL", L"AppWindow_Y", c.y, ini.c_str());
        NuvSkinPoint position{};
        EXPECT_EQ(RunStart(skin, [&] {
            m_panel->GetPosition(position);
            return true;
        }), 0);
        // Where the skin places the window, not (5, ...).
        EXPECT_EQ(position, placed) << c.x;
    }
}

TEST_F(WatchStartTest, TheKernelStartSelectsTheSavedDeviceAndSavesTheCurrentOne)
{
    NuvAudioDeviceEntry a, b;
    a.SetId(L"\\\\?\\nuvdev#a");
    b.SetId(L"\\\\?\\nuvdev#b");
    a.m_usable = b.m_usable = true;
    m_kernelDevices = {a, b};
    const std::wstring skin = WriteSkin({"KernelController"}, {SkinProperty("KernelController", "true")});
    std::vector<FakeAudioSystem::PropertySet> sets;
    int pass = 0;
    EXPECT_EQ(RunStart(skin, [&] {
        if (pass++ == 0 && m_kernel)
            m_kernel->SetCurrent(1);
        return true;
    }), 0);
    const std::wstring ini = PreferencesIni();
    ASSERT_FALSE(ini.empty());
    wchar_t saved[256] = {};
    ::GetPrivateProfileStringW(L"GENERAL", L"Default_Device", L"", saved, 256, ini.c_str());
    EXPECT_STREQ(saved, L"\\\\?\\nuvdev#b");

    // The next start selects it before the window exists.
    m_kernel = nullptr;
    EXPECT_EQ(RunStart(skin, [&] {
        if (m_kernel)
            sets = m_kernel->PropertySets();
        return true;
    }), 0);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0].property, NuvAudioProperty::CurrentDevice);
    EXPECT_EQ(sets[0].text, L"\\\\?\\nuvdev#b");
    // Before the window exists, so before the device dialog too.
    EXPECT_EQ(m_setsAtCreate, 1u);
}
} // namespace
