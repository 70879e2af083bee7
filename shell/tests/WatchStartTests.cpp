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
#include "SkinArchiveWriter.h"
#include "StartFixture.h"
#include "ZipReader.h"

namespace
{
// A sample skin ("<base>.zip") with its layout's application properties
// changed (names in remove go, the lines in add come first) and its
// settings file's text given to editSettings.
std::string SkinVariant(const std::string& base, const std::vector<std::string>& remove,
                        const std::vector<std::string>& add,
                        const std::function<void(std::string&)>& editSettings = {})
{
    const std::wstring sample = std::wstring(NUV_SKINS_DIR L"/") + std::wstring(base.begin(), base.end()) + L".zip";
    ZipReader* reader = ZipReader::Open(sample.c_str(), nullptr);
    if (!reader)
        return std::string();
    ZipEntryInfo summary;
    (void)ZipReader::GetEntry(reader, -1, &summary);
    std::vector<SkinArchiveEntry> entries;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        ZipEntryInfo info;
        if (ZipReader::GetEntry(reader, i, &info) != ZipOk)
            continue;
        std::string bytes(static_cast<size_t>(info.uncompressedSize), '\0');
        if (ZipReader::ExtractToMemory(reader, i, bytes.data(), static_cast<uint32_t>(bytes.size())) != ZipOk)
            continue;
        std::string name;
        for (const wchar_t* c = info.name; *c; ++c)
            name.push_back(static_cast<char>(*c));
        if (name == base + "_Settings.xml" && editSettings)
            editSettings(bytes);
        if (name == base + ".xml")
        {
            for (const std::string& property : remove)
            {
                const std::string open = "<Property Name=\"" + property + "\">";
                const size_t at = bytes.find(open);
                if (at != std::string::npos)
                    bytes.erase(at, bytes.find("</Property>", at) + 11 - at);
            }
            std::string lines;
            for (const std::string& line : add)
                lines += "\n    " + line;
            const size_t application = bytes.find("<Application>") + 13;
            bytes.insert(application, lines);
        }
        entries.push_back({name, bytes});
    }
    (void)ZipReader::Close(reader);
    return MakeStoredZip(entries);
}

std::string SoundSkinVariant(const std::vector<std::string>& remove, const std::vector<std::string>& add)
{
    return SkinVariant("AurelSound", remove, add);
}

std::string Property(const std::string& name, const std::string& value)
{
    return "<Property Name=\"" + name + "\">" + value + "</Property>";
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
        add.push_back(Property("ASAVExclusion", "false"));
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
        hooks.panels.zyraHd = MakeEditionPanelFactories().zyraHd;
        hooks.kernel = [this](const GUID&) {
            auto backEnd = std::make_unique<FakeAudioSystem>();
            backEnd->SetDevices(m_kernelDevices);
            m_kernel = backEnd.get();
            return std::unique_ptr<INuvAudioSystem>(std::move(backEnd));
        };
        hooks.panels.sound = [this](const std::vector<NuvAudioDeviceEntry>&) {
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
    const std::wstring skin = WriteSkin({}, {Property("Watchdog_0", "nuvwatchcompanion.exe")});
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
    // The sample's "DefaultSetting" preset with processing on; the first run
    // applies it after the watchdog's first poll found no companion.
    const std::wstring skin = WriteFolderFile(
        L"ZyraHD.zip", SkinVariant("ZyraHD", {}, {Property("Watchdog_0", "nuvwatchcompanion.exe")},
                                   [](std::string& settings)
                                   {
                                       const std::string preset = "<name>Internal_Movie_Default</name>";
                                       const size_t controls = settings.find("<controls>", settings.find(preset));
                                       ASSERT_NE(controls, std::string::npos);
                                       settings.insert(controls + 10,
                                                       "\r\n\t\t\t<control name=\"AURGLOB-Global Enable\">1</control>");
                                   }));
    nuv::testing::ScopedSeam<std::function<bool()>> firstRun(&SetFirstRunCheckForTesting, [] { return true; });
    const auto enable = [] {
        NuvUTSControlValue value("AURGLOB-Global Enable", -1);
        NuvUTSControlHive::Instance().GetControl(value);
        return value.m_intValue;
    };
    int inStandby = -1;
    std::vector<int32_t> writtenInStandby;
    int ticks = 0;
    const int exitCode = RunStart(skin, [&] {
        if (inStandby == -1)
        {
            inStandby = enable();
            for (const auto& write : m_apo->Writes())
                if (write.name == "AURGLOB-Global Enable")
                    writtenInStandby.push_back(write.intValue);
            m_companionRuns = true;
        }
        return enable() == 1 || ++ticks > 200;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(inStandby, 0);
    EXPECT_FALSE(writtenInStandby.empty()) << "standby's own switch-off";
    EXPECT_EQ(std::count(writtenInStandby.begin(), writtenInStandby.end(), 1), 0);
    // The companion came: the enable the preset asked for.
    EXPECT_LE(ticks, 200) << "processing never came back";
}

TEST_F(WatchStartTest, ASkinWithoutWatchdogEntriesNeverStartsTheWatchdog)
{
    // "Watchdog_1" alone is not read: the list ends at the first gap.
    const std::wstring skin = WriteSkin({}, {Property("Watchdog_1", "nuvwatchcompanion.exe")});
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
    const std::wstring off = WriteSkin({"RunOnStatup"}, {Property("RunOnStatup", "false")});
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
    const std::wstring skin = WriteSkin({"KernelController"}, {Property("KernelController", "true")});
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
