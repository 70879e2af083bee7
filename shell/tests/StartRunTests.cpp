// The whole start in-process over the rig's test panel: the kernel branch,
// the other edition giving way, and a second start finding a running one.
// Mutex names are the test's own; boxes, the relaunch and the request to a
// running panel go to recorders. The skins written here turn the exclusion
// off, except in the exclusion cases, so no case closes another test's
// window.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvEditionSelection.h"
#include "NuvPanelMessages.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"
#include "NuvTestMainPanel.h"
#include "NuvWindowMessageFilter.h"
#include "PanelTestSupport.h"
#include "RecordingFake.h"
#include "SkinArchiveWriter.h"
#include "StartFixture.h"

namespace
{
const wchar_t kApoDeviceId[] = L"{00000000-0000-0000-0000-0000000000A1}";

// The panel the start built, ended with "show 2" once its window shows, as
// the shell's own message would end it. A guard ends any loop after 10 s.
NuvTestMainPanel* g_runningPanel = nullptr;
bool g_panelShown = false;
bool g_guardFired = false;

VOID CALLBACK QuitShownPanel(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_panelShown || !g_runningPanel)
        return;
    const HWND window = g_runningPanel->GetWindow();
    if (window && ::IsWindowVisible(window))
    {
        g_panelShown = true;
        ::PostMessageW(window, NuvShowWindowMessage(), kNuvShowWindowQuit, 0);
    }
}

VOID CALLBACK GuardTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    g_guardFired = true;
    ::PostQuitMessage(0);
}

// A back end over the one endpoint that hands what it was sent to the test
// when the start deletes it.
std::unique_ptr<INuvAudioSystem> KeptWritesFake(std::vector<FakeAudioSystem::Write>& sink)
{
    auto fake = std::make_unique<RecordingFake>(sink);
    fake->SetDevices({MakeFakeDevice(kApoDeviceId, L"A")});
    fake->SetCurrent(0);
    return fake;
}

using SkinProperties = std::vector<std::pair<std::wstring, std::wstring>>;

class StartRunTest : public StartFixture
{
protected:
    StartRunTest() : StartFixture(L"Run") {}

    void SetUp() override
    {
        StartFixture::SetUp();
        SetShellProgramFolder(m_folder.Path());
        SetShellLauncherForTesting([this](const std::wstring& path, int) { m_launches.push_back(path); });
        SetSoundDeviceListerForTesting([](std::vector<NuvAudioDeviceEntry>& devices) {
            devices = {MakeFakeDevice(kApoDeviceId, L"A")};
        });
        SetFirstRunCheckForTesting([] { return false; });
        g_runningPanel = nullptr;
        g_panelShown = false;
        g_guardFired = false;
        m_quitTimer = ::SetTimer(nullptr, 0, 50, &QuitShownPanel);
        m_guard = ::SetTimer(nullptr, 0, 10000, &GuardTimer);
        m_agent.SetDevices({MakeFakeDevice(kApoDeviceId, L"A")});
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, m_guard);
        ::KillTimer(nullptr, m_quitTimer);
        EXPECT_FALSE(g_guardFired) << "a loop did not end";
        g_runningPanel = nullptr;
        SetFirstRunCheckForTesting(nullptr);
        SetSoundDeviceListerForTesting(nullptr);
        SetShellLauncherForTesting(nullptr);
        SetShellProgramFolder(L"");
        StartFixture::TearDown();
    }

    // An archive "<base>.zip" in the scratch folder whose layout "<base>.xml"
    // has these global properties and a plain "Application Window".
    std::wstring WriteSkin(const std::wstring& base, const SkinProperties& properties)
    {
        std::wstring application;
        for (const auto& [name, value] : properties)
            application += L"<Property Name=\"" + name + L"\">" + value + L"</Property>";
        const std::wstring window =
            L"<Item Name=\"Application Window\"><Position><Horizontal>0</Horizontal><Vertical>0</Vertical>"
            L"</Position><Dimensions><Horizontal>120</Horizontal><Vertical>80</Vertical></Dimensions>"
            L"<Image>back.png</Image></Item>";
        return WriteFolderFile(base + L".zip", MakeStoredZip({{nuv::ToUtf8(base) + ".xml", Layout(application, window)},
                                                               {"back.png", SolidPng(120, 80, 0xFF203040)}}));
    }

    // Every slot a test panel named after its edition's class, the back
    // ends scripted. The names are this process's own: the exclusion cases
    // of other test programs close any window of the real Sound and Voice
    // classes, and would take these for the other edition's.
    NuvPanelHooks Hooks()
    {
        NuvPanelHooks hooks = BaseHooks();
        auto make = [this](const wchar_t* edition) {
            const std::wstring windowClass = edition + std::wstring(L"-") + std::to_wstring(::GetCurrentProcessId());
            return [this, windowClass](const NuvEditionPanelFactories::DeviceLister&) -> std::unique_ptr<NuvSkinnableWindow> {
                auto panel = std::make_unique<NuvTestMainPanel>(windowClass.c_str());
                g_runningPanel = panel.get();
                return panel;
            };
        };
        hooks.panels.byEdition[kEditionVoice] = make(L"NuvSkinVoiceWindow");
        hooks.panels.byEdition[kEditionZyraHd] = make(L"NuvSkinZYRAHDWindow");
        hooks.panels.byEdition[kEditionVoicePro] = make(L"NuvSkinAuVoiceProWindow");
        // The Sound slot lists the endpoints, as the program's does.
        hooks.panels.byEdition[kEditionSound] = [sound = make(L"NuvSkinAuSoundWindow")](
                                                    const NuvEditionPanelFactories::DeviceLister& devices) {
            (void)devices();
            return sound(devices);
        };
        const NuvAgentAudioFactory agent = hooks.agentAudio;
        hooks.agentAudio = [this, agent]() {
            ++m_agentStarts;
            return agent();
        };
        hooks.apo = [this]() {
            ++m_apoStarts;
            return KeptWritesFake(m_apoWrites);
        };
        hooks.kernel = [](const GUID&) -> std::unique_ptr<INuvAudioSystem> {
            ADD_FAILURE() << "a kernel back end for an APO start";
            return nullptr;
        };
        hooks.showRunning = [this]() {
            ++m_showRequests;
            return true;
        };
        return hooks;
    }

    // After a wait that did not pump: the guard counts from now.
    void RestartGuard()
    {
        ::KillTimer(nullptr, m_guard);
        m_guard = ::SetTimer(nullptr, 0, 10000, &GuardTimer);
    }

    int Run(const std::wstring& line, const NuvPanelHooks& hooks)
    {
        const int exitCode = RunStart(line, hooks);
        g_runningPanel = nullptr;
        return exitCode;
    }

    std::vector<FakeAudioSystem::Write> m_apoWrites;
    std::vector<std::wstring> m_launches;
    int m_agentStarts = 0;
    int m_apoStarts = 0;
    int m_showRequests = 0;
    UINT_PTR m_quitTimer = 0;
    UINT_PTR m_guard = 0;
};

bool SameGuid(const GUID& a, const GUID& b)
{
    return ::IsEqualGUID(a, b) != FALSE;
}

TEST_F(StartRunTest, AKernelSkinOpensItsEditionsDeviceTypeWithoutTheAgent)
{
    struct Case
    {
        const wchar_t* edition;
        const GUID* deviceType; // null: no back end is asked for
    };
    const Case cases[] = {{kEditionVoice, &kAurelVoiceDeviceType},
                          {kEditionSound, &kAurelSoundDeviceType},
                          {kEditionZyraHd, nullptr},
                          {kEditionVoicePro, nullptr}};
    for (const bool driverHasDevice : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "edition " << c.edition << (driverHasDevice ? ", device" : ", none"));
            ResetPanelProcessState();
            m_agentStarts = m_apoStarts = 0;
            m_boxes.clear();
            m_launches.clear();
            g_panelShown = false;
            const std::wstring skin = WriteSkin(
                L"Kernel", {{L"Application", c.edition}, {L"KernelController", L"true"}, {L"ASAVExclusion", L"false"}});

            std::vector<GUID> opened;
            std::vector<FakeAudioSystem::Write> writes;
            NuvPanelHooks hooks = Hooks();
            hooks.kernel = [&](const GUID& type) -> std::unique_ptr<INuvAudioSystem> {
                opened.push_back(type);
                if (!driverHasDevice)
                    return nullptr;
                return KeptWritesFake(writes);
            };

            // The panel's loop ends with 0 on "show 2": it ran either way.
            EXPECT_EQ(Run(L"/f=" + skin, hooks), 0);
            EXPECT_TRUE(g_panelShown);
            EXPECT_EQ(m_agentStarts, 0) << "the agent waited";
            EXPECT_EQ(m_apoStarts, 0);
            EXPECT_TRUE(m_launches.empty()) << "relaunched";
            EXPECT_TRUE(m_boxes.empty());
            if (!c.deviceType)
            {
                EXPECT_TRUE(opened.empty());
                continue;
            }
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_TRUE(SameGuid(opened[0], *c.deviceType));
            if (!driverHasDevice)
                continue;
            // Automatic technology off goes out first, before the edition's
            // technology is enforced.
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes[0].name, "GKERN-Enable Auto Technology");
            EXPECT_EQ(writes[0].kind, NuvUTSControlValue::kInteger);
            EXPECT_EQ(writes[0].intValue, 0);
        }
    }
}

// The agent's back end, which tells the test when it goes.
class WitnessedAgentAudio : public NuvAgentAudioOf<FakeAudioSystem>
{
public:
    WitnessedAgentAudio(FakeAudioSystem& system, std::vector<std::string>& steps)
        : NuvAgentAudioOf<FakeAudioSystem>(system), m_steps(steps)
    {
    }
    ~WitnessedAgentAudio() override
    {
        m_steps.push_back(g_panelShown ? "the agent's back end went after the panel showed"
                                       : "the agent's back end went");
    }

private:
    std::vector<std::string>& m_steps;
};

TEST_F(StartRunTest, TheAgentsBackEndGoesOnceThePanelsOwnIsMade)
{
    const std::wstring skin = WriteSkin(L"Sound", {{L"Application", kEditionSound}, {L"ASAVExclusion", L"false"}});
    std::vector<std::string> steps;
    NuvPanelHooks hooks = Hooks();
    hooks.agentAudio = [this, &steps]() -> std::unique_ptr<INuvAgentAudio> {
        steps.push_back("the agent's back end made");
        return std::make_unique<WitnessedAgentAudio>(m_agent, steps);
    };
    hooks.apo = [this, &steps] {
        steps.push_back("the panel's back end made");
        return KeptWritesFake(m_apoWrites);
    };
    EXPECT_EQ(Run(L"/f=" + skin, hooks), 0);
    EXPECT_TRUE(g_panelShown);
    EXPECT_EQ(steps, (std::vector<std::string>{"the agent's back end made", "the panel's back end made",
                                               "the agent's back end went"}));
}

TEST_F(StartRunTest, ACaptureApoChangeBeforeThePanelsWindowRelaunchesOnceItExists)
{
    // Both stored lines: the start watches the capture APO, here through a
    // mutex of this process's own.
    const std::wstring captureMutex = L"Local\\NuvShellTestsRunCapture" + std::to_wstring(::GetCurrentProcessId());
    nuv::testing::ScopedSeam captureName(&SetCaptureMutexNameForTesting, captureMutex);
    // Whether the panel's window was there for the new instance to close.
    std::vector<bool> windowAtLaunch;
    SetShellLauncherForTesting([&windowAtLaunch](const std::wstring&, int) {
        windowAtLaunch.push_back(g_runningPanel && ::IsWindow(g_runningPanel->GetWindow()));
    });
    // The endpoint is there at once; the capture APO comes while the start
    // makes its back end, and the watcher reports it then: after the
    // agent's wait with the APO back end, with no wait with the kernel one.
    for (const bool kernel : {false, true})
    {
        SCOPED_TRACE(kernel ? "kernel skin" : "APO skin");
        ResetPanelProcessState();
        windowAtLaunch.clear();
        g_panelShown = false;
        SkinProperties properties = {{L"Application", kEditionSound}, {L"ASAVExclusion", L"false"}};
        if (kernel)
            properties.emplace_back(L"KernelController", L"true");
        const std::wstring line = L"/f=" + WriteSkin(kernel ? L"Kernel" : L"Sound", properties);
        {
            nuv::ScopedRegKey key;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kControlPanelArgKey, 0, nullptr, 0, KEY_SET_VALUE,
                                        nullptr, key.Receive(), nullptr),
                      ERROR_SUCCESS);
            for (const wchar_t* name : {kControlPanelArgValue, kControlPanelArgAvValue})
                ASSERT_EQ(::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                                           DWORD((line.size() + 1) * sizeof(wchar_t))),
                          ERROR_SUCCESS);
        }
        nuv::ScopedHandle capture;
        bool reported = false;
        auto captureComes = [&] {
            capture.Reset(::CreateMutexW(nullptr, FALSE, captureMutex.c_str()));
            const ULONGLONG end = ::GetTickCount64() + 10000;
            while (!(reported = NuvShellState::Instance().IsCaptureApoPresent()) && ::GetTickCount64() < end)
                ::Sleep(50);
            RestartGuard();
            return KeptWritesFake(m_apoWrites);
        };
        NuvPanelHooks hooks = Hooks();
        if (kernel)
            hooks.kernel = [&](const GUID&) { return captureComes(); };
        else
            hooks.apo = captureComes;
        (void)Run(L"", hooks);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kControlPanelArgKey);
        // Gone before the next start's first reading.
        capture.Reset();

        EXPECT_TRUE(reported) << "the watcher never saw the capture APO";
        ASSERT_EQ(windowAtLaunch.size(), 1u);
        EXPECT_TRUE(windowAtLaunch[0]);
        EXPECT_TRUE(g_panelShown);
    }
}

TEST_F(StartRunTest, OnlyAPlainSecondStartAsksTheRunningPanelToShow)
{
    const std::wstring skin =
        WriteSkin(L"Sound", {{L"Application", kEditionSound}, {L"ASAVExclusion", L"false"}});
    nuv::ScopedHandle running(::CreateMutexW(nullptr, TRUE, m_appMutex.c_str()));
    ASSERT_TRUE(running);
    // The installer's modes run all the same, and end as they end alone
    // (what they write, the windowless tests check): "r=" is applied here,
    // as only a program holds the name and no panel window answers; this
    // skin has no preset for "p=" to write; the codec option is not for the
    // test panel.
    const struct
    {
        const wchar_t* arguments;
        int requests;
        int exitCode;
    } cases[] = {{L"", 1, 0},
                 {L" /h", 0, 0},
                 {L" /r={00000000-0000-0000-0000-0000000000A1}", 0, -1},
                 {L" /p=install", 0, kInstallerStartNotDone},
                 {L" /codec_option=quillbook_U_series", 0, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "arguments \"" << c.arguments << "\"");
        ResetPanelProcessState();
        m_showRequests = 0;
        NuvPanelHooks hooks = Hooks();
        hooks.temporaryApo = [this] { return KeptWritesFake(m_apoWrites); };
        hooks.pause = [](DWORD) {};
        EXPECT_EQ(Run(L"/f=" + skin + c.arguments, hooks), c.exitCode);
        EXPECT_EQ(m_showRequests, c.requests);
        EXPECT_FALSE(g_panelShown) << "a second panel ran";
        EXPECT_TRUE(m_boxes.empty());
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
}

// A Sound start with the exclusion on, ended at the single instance by a
// held app mutex: what the other edition's window went through is known by
// the time the start asks the running panel to show.
class StartExclusionTest : public StartRunTest
{
protected:
    void SetUp() override
    {
        StartRunTest::SetUp();
        m_skin = WriteSkin(L"Sound", {{L"Application", kEditionSound}});
        m_running.Reset(::CreateMutexW(nullptr, TRUE, m_appMutex.c_str()));
        ASSERT_TRUE(m_running);
    }
    std::wstring m_skin;
    nuv::ScopedHandle m_running;
};

HWND WaitForTopLevelWindow(const wchar_t* windowClass, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (HWND window = ::FindWindowW(windowClass, nullptr))
            return window;
        if (::GetTickCount64() >= end)
            return nullptr;
        ::Sleep(50);
    }
}

std::string ReadText(const std::wstring& path)
{
    nuv::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && ::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

TEST_F(StartExclusionTest, TheVoiceWindowOfAnotherProcessClosesAndItsProcessEndsFirst)
{
    ASSERT_EQ(::FindWindowW(L"NuvSkinVoiceWindow", nullptr), nullptr) << "a Voice window is already up";
    const std::wstring log = m_folder.File(L"voice.log");
    std::wstring commandLine = L"\"" NUV_TESTPANEL_EXE L"\" --skin \"" NUV_SKINS_DIR L"/AurelSound.zip\" --class "
                               L"NuvSkinVoiceWindow --log \"" + log + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(::CreateProcessW(NUV_TESTPANEL_EXE, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &started));
    nuv::ScopedHandle process(started.hProcess);
    nuv::ScopedHandle thread(started.hThread);
    // A loaded machine starts a Wine process slowly; the guard timer is not
    // running yet, since nothing pumps here.
    if (!WaitForTopLevelWindow(L"NuvSkinVoiceWindow", 60000))
    {
        ::TerminateProcess(process.Get(), 1);
        FAIL() << "testpanel showed no Voice window";
    }
    RestartGuard();

    bool endedFirst = false;
    NuvPanelHooks hooks = Hooks();
    hooks.showRunning = [&]() {
        endedFirst = ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
        ++m_showRequests;
        return true;
    };
    EXPECT_EQ(Run(L"/f=" + m_skin, hooks), 0);
    EXPECT_EQ(m_showRequests, 1);
    EXPECT_TRUE(endedFirst) << "the Voice process still ran at the single-instance step";
    if (::WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0)
        ::TerminateProcess(process.Get(), 1);
    const std::string logged = ReadText(log);
    EXPECT_NE(logged.find("close"), std::string::npos) << logged;
}

// Set by the hung window's thread when a message was sent to it.
std::atomic<bool> g_sendArrived{false};

TEST_F(StartExclusionTest, AHungVoiceWindowHoldsTheStartUpOnlyBriefly)
{
    // A window on a thread that does not pump while the start runs: a send
    // to it would never return.
    struct Hung
    {
        nuv::ScopedHandle ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        nuv::ScopedHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        HWND window = nullptr;
    } hung;
    ASSERT_TRUE(hung.ready && hung.release);
    ASSERT_EQ(::FindWindowW(L"NuvSkinVoiceWindow", nullptr), nullptr) << "a Voice window is already up";
    g_sendArrived = false;
    std::thread owner([&hung] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NuvSkinVoiceWindow";
        ::RegisterClassW(&windowClass);
        hung.window = ::CreateWindowExW(0, L"NuvSkinVoiceWindow", L"hung", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
        ::SetEvent(hung.ready.Get());
        // Wakes for a sent message without taking it, then stays hung.
        const HANDLE release = hung.release.Get();
        if (::MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
            g_sendArrived = true;
        ::WaitForSingleObject(release, INFINITE);
        if (hung.window)
            ::DestroyWindow(hung.window);
        ::UnregisterClassW(L"NuvSkinVoiceWindow", ::GetModuleHandleW(nullptr));
    });
    ::WaitForSingleObject(hung.ready.Get(), INFINITE);
    EXPECT_NE(hung.window, nullptr);

    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(Run(L"/f=" + m_skin, Hooks()), 0);
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    ::SetEvent(hung.release.Get());
    owner.join();
    EXPECT_EQ(m_showRequests, 1) << "the start did not reach the single instance";
    EXPECT_LT(elapsed, 10000u);
    EXPECT_TRUE(g_sendArrived) << "the start sent the Voice window nothing";
}
// The other edition as a process the start cannot open would look: its
// window goes a little after WM_CLOSE (a panel that saves first), and its
// hold on the app mutex a little after the window.
struct LingeringEdition
{
    static constexpr UINT_PTR kCloseTimer = 1;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message)
        {
        case WM_CLOSE:
            ::SetTimer(window, kCloseTimer, 300, nullptr);
            return 0;
        case WM_TIMER:
            ::KillTimer(window, kCloseTimer);
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
    }

    explicit LingeringEdition(const std::wstring& appMutex)
        : thread([this, appMutex] {
              WNDCLASSW windowClass = {};
              windowClass.lpfnWndProc = &WindowProc;
              windowClass.hInstance = ::GetModuleHandleW(nullptr);
              windowClass.lpszClassName = L"NuvSkinVoiceWindow";
              ::RegisterClassW(&windowClass);
              nuv::ScopedHandle mutex(::CreateMutexW(nullptr, TRUE, appMutex.c_str()));
              window = ::CreateWindowExW(0, L"NuvSkinVoiceWindow", L"voice", WS_POPUP, 0, 0, 10, 10, nullptr,
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr);
              ::SetEvent(ready.Get());
              MSG message;
              // A guard: a start that never closes the window ends the loop.
              ::SetTimer(nullptr, 0, 10000, nullptr);
              while (window && ::GetMessageW(&message, nullptr, 0, 0) > 0)
              {
                  if (!message.hwnd && message.message == WM_TIMER)
                      break;
                  ::DispatchMessageW(&message);
              }
              if (::IsWindow(window))
                  ::DestroyWindow(window);
              ::Sleep(300);
              ::ReleaseMutex(mutex.Get());
              mutex.Reset();
              ::UnregisterClassW(L"NuvSkinVoiceWindow", ::GetModuleHandleW(nullptr));
          })
    {
        ::WaitForSingleObject(ready.Get(), INFINITE);
    }
    ~LingeringEdition() { thread.join(); }

    nuv::ScopedHandle ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HWND window = nullptr;
    std::thread thread;
};

TEST_F(StartExclusionTest, WithoutItsProcessTheStartWaitsForTheWindowAndTheAppMutexToGo)
{
    ASSERT_EQ(::FindWindowW(L"NuvSkinVoiceWindow", nullptr), nullptr) << "a Voice window is already up";
    // The other edition holds the app mutex here, not the test.
    m_running.Reset();
    // No process id for the window, and one that OpenProcess refuses.
    for (const DWORD processId : {DWORD(0), DWORD(0x7FFFFFF0)})
    {
        SCOPED_TRACE(testing::Message() << "process id " << processId);
        ResetPanelProcessState();
        m_showRequests = 0;
        g_panelShown = false;
        {
            nuv::testing::ScopedSeam lookup(&SetWindowProcessLookupForTesting,
                                            [processId](HWND) { return processId; });
            LingeringEdition voice(m_appMutex);
            ASSERT_NE(voice.window, nullptr);
            RestartGuard();
            // The panel of this start runs, its loop ended by "show 2".
            EXPECT_EQ(Run(L"/f=" + m_skin, Hooks()), 0);
            EXPECT_FALSE(::IsWindow(voice.window));
        }
        EXPECT_EQ(m_showRequests, 0) << "the start found the other edition's app mutex";
        EXPECT_TRUE(g_panelShown);
    }
}
} // namespace
