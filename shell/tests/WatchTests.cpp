// The companion watchdog and the shell's capture callback: each first over its
// seams, then over real processes, windows and mutexes of the prefix (the
// watcher's own cases are the state tests').
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NuvAppWatchdog.h"
#include "NuvEditionSelection.h"
#include "NuvFindMutex.h"
#include "NuvPanelStandby.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvStartPhases.h"
#include "NuvWaitFor.h"
#include "NuvWatchRules.h"

namespace
{
ULONGLONG Now()
{
    return ::GetTickCount64();
}

using nuv::WaitFor;

// ---- the watchdog's list and poll ----

struct WatchdogReport
{
    int running;
    DWORD thread;
};

class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_watchdog.SetProcessLister([this](std::vector<std::wstring>& names) {
            std::lock_guard<std::mutex> lock(m_mutex);
            names = m_processes;
            return m_listerWorks;
        });
        m_watchdog.SetWindowClassFinder([this](const std::wstring& windowClass) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_classesAsked.push_back(windowClass);
            return windowClass == m_existingClass;
        });
    }
    void TearDown() override { m_watchdog.Stop(); }

    static void Callback(int running, void* user)
    {
        auto* self = static_cast<WatchdogTest*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_reports.push_back({running, ::GetCurrentThreadId()});
    }
    void SetProcesses(std::vector<std::wstring> processes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_processes = std::move(processes);
    }
    std::vector<WatchdogReport> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    NuvAppWatchdog m_watchdog;
    std::mutex m_mutex;
    std::vector<std::wstring> m_processes;
    bool m_listerWorks = true;
    std::wstring m_existingClass;
    std::vector<std::wstring> m_classesAsked;
    std::vector<WatchdogReport> m_reports;
};

TEST_F(WatchdogTest, APollFindsByNameByClassAndDespiteAFailedList)
{
    struct Case
    {
        std::vector<std::wstring> processes;
        bool listerWorks;
        std::wstring existingClass;
        NuvWatchEntry entry;
        int expected;
    };
    const Case cases[] = {
        {{L"explorer.exe", L"NuvPanel.exe"}, true, L"", {L"", L"pan"}, kWatchPresent},
        {{L"companion.exe"}, true, L"", {L"", L"Companion.exe"}, kWatchPresent},
        {{L"explorer.exe"}, true, L"CompanionWindow", {L"CompanionWindow", L"companion.exe"}, kWatchPresent},
        {{L"companion.exe"}, false, L"CompanionWindow", {L"CompanionWindow", L"companion.exe"}, kWatchPresent},
        {{L"companion.exe"}, false, L"", {L"OtherWindow", L"companion.exe"}, kWatchAbsent},
        {{L"explorer.exe"}, true, L"", {L"", L"companion.exe"}, kWatchAbsent},
    };
    for (const Case& c : cases)
    {
        m_processes = c.processes;
        m_listerWorks = c.listerWorks;
        m_existingClass = c.existingClass;
        m_classesAsked.clear();
        m_reports.clear();
        ASSERT_TRUE(m_watchdog.Start({c.entry}, &Callback, this));
        m_watchdog.Stop();
        ASSERT_EQ(m_reports.size(), 1u) << c.entry.executableName;
        EXPECT_EQ(m_reports[0].running, c.expected == kWatchPresent ? 1 : 0) << c.entry.executableName;
        if (!c.listerWorks)
        {
            EXPECT_EQ(m_classesAsked, std::vector<std::wstring>{c.entry.windowClass});
        }
    }
}

TEST_F(WatchdogTest, TheFirstPollReportsOnTheCallerAndChangesOnTheWorker)
{
    SetProcesses({L"explorer.exe"});
    ASSERT_TRUE(m_watchdog.Start({ParseWatchEntry(L"companion.exe")}, &Callback, this));
    // Reported before Start returned, on this thread.
    std::vector<WatchdogReport> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].running, 0);
    EXPECT_EQ(reports[0].thread, ::GetCurrentThreadId());
    EXPECT_EQ(m_watchdog.GetState(), kWatchAbsent);

    // The worker's polls of the same reading say nothing.
    ::Sleep(3 * NuvAppWatchdog::kPollIntervalMs);
    EXPECT_EQ(Reports().size(), 1u);

    SetProcesses({L"explorer.exe", L"companion.exe"});
    ASSERT_TRUE(WaitFor([&] { return Reports().size() == 2; }, 5000));
    reports = Reports();
    EXPECT_EQ(reports[1].running, 1);
    EXPECT_EQ(reports[1].thread, m_watchdog.WorkerThreadId());
    EXPECT_NE(reports[1].thread, ::GetCurrentThreadId());

    m_watchdog.Stop();
    EXPECT_FALSE(m_watchdog.IsThreadRunning());
    EXPECT_EQ(m_watchdog.GetState(), kWatchUnknown);
}

TEST_F(WatchdogTest, PollReturnsNoChangeForTheSameReading)
{
    SetProcesses({L"companion.exe"});
    ASSERT_TRUE(m_watchdog.Start({ParseWatchEntry(L"companion.exe")}, nullptr, nullptr));
    (void)m_watchdog.StopThread();
    EXPECT_EQ(m_watchdog.Poll(), kWatchNoChange);
    SetProcesses({});
    EXPECT_EQ(m_watchdog.Poll(), kWatchAbsent);
    EXPECT_EQ(m_watchdog.Poll(), kWatchNoChange);
}

TEST_F(WatchdogTest, AnEntryWithoutAnExecutableNameRefusesTheWholeList)
{
    SetProcesses({L"a.exe"});
    EXPECT_FALSE(m_watchdog.Start({ParseWatchEntry(L"a.exe"), ParseWatchEntry(L";Cls")}, &Callback, this));
    EXPECT_FALSE(m_watchdog.IsThreadRunning());
    EXPECT_TRUE(m_watchdog.Entries().empty());
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(m_watchdog.GetState(), kWatchUnknown);
}

TEST_F(WatchdogTest, WatchApplicationIsAListOfOne)
{
    SetProcesses({L"a.exe"});
    ASSERT_TRUE(m_watchdog.WatchApplication(ParseWatchEntry(L"a.exe;Cls"), &Callback, this));
    ASSERT_EQ(m_watchdog.Entries().size(), 1u);
    EXPECT_EQ(m_watchdog.Entries()[0].windowClass, L"Cls");
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(WatchdogTest, AReportThePanelKeepsRefusingNeverHoldsUpTheStop)
{
    // A panel's standby with a window whose queue refuses every post.
    NuvPanelStandby standby;
    standby.Enable(true);
    standby.AttachWindow(::GetDesktopWindow());
    std::atomic<int> tries{0};
    nuv::testing::ScopedSeam poster(&SetReportPosterForTesting, [&tries](HWND, UINT, WPARAM) {
        ++tries;
        return false;
    });
    SetProcesses({});
    ASSERT_TRUE(m_watchdog.Start(
        {ParseWatchEntry(L"companion.exe")},
        [](int running, void* user) { static_cast<NuvPanelStandby*>(user)->OnWatchdogStateChanged(running == 0); },
        &standby));
    // The companion comes: the worker's report is tried again and again.
    SetProcesses({L"companion.exe"});
    ASSERT_TRUE(WaitFor([&] { return tries.load() >= 3; }, 5000));
    // Ended by the stop event, well before the limit past which it would be
    // terminated.
    EXPECT_EQ(m_watchdog.StopThread(1500), NuvPollingWorker::StopResult::Ended);
}

// ---- the watchdog over the real process list and windows ----

// A program of the prefix, started for the test and ended by it. Detached:
// Wine gives a console program started with CREATE_NO_WINDOW a console host
// process of its own, and a program ended while it was still starting has
// left that host running for good. Under Wine every process holds the Unix
// stderr of the one that started it, so the host kept the test's output open
// long after the test had ended.
class ChildProgram
{
public:
    ChildProgram(const std::wstring& program, const std::wstring& arguments)
    {
        std::wstring line = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                             nullptr, &startup, &process))
        {
            ::CloseHandle(process.hThread);
            m_process.Reset(process.hProcess);
            m_pid = process.dwProcessId;
            m_created = CreationTime(m_process.Get());
        }
    }
    ~ChildProgram() { (void)End(); }
    bool IsStarted() const { return m_process.IsValid(); }
    // Through the handle of the start, never a process id that may be
    // another process's by now. True when the program has ended.
    bool End()
    {
        if (!m_process)
            return true;
        ::TerminateProcess(m_process.Get(), 0);
        const bool ended = ::WaitForSingleObject(m_process.Get(), 10000) == WAIT_OBJECT_0;
        m_process.Reset();
        return ended;
    }

    // The running processes this program started, by file name. A process
    // whose parent id is this program's but that is older was started by an
    // earlier owner of the id (the prefix's services are).
    std::vector<std::wstring> Children() const
    {
        std::vector<std::wstring> names;
        nuv::ScopedFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot)
            return {L"(no process snapshot)"};
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
             more = ::Process32NextW(snapshot.Get(), &entry))
        {
            if (entry.th32ParentProcessID != m_pid || entry.th32ProcessID == m_pid)
                continue;
            // One that cannot be opened has ended since the snapshot.
            nuv::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
            if (process && CreationTime(process.Get()) >= m_created)
                names.emplace_back(entry.szExeFile);
        }
        return names;
    }

private:
    static ULONGLONG CreationTime(HANDLE process)
    {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
            return 0;
        return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }

    nuv::ScopedHandle m_process;
    DWORD m_pid = 0;
    ULONGLONG m_created = 0;
};

std::string Narrow(const std::vector<std::wstring>& names)
{
    std::string text;
    for (const std::wstring& name : names)
    {
        text += text.empty() ? "" : " ";
        for (wchar_t c : name)
            text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}

struct RealReports
{
    std::mutex mutex;
    std::vector<int> values;

    static void OnRunning(int running, void* user)
    {
        auto* self = static_cast<RealReports*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->values.push_back(running);
    }
    static bool OnPresent(int present, void* user)
    {
        OnRunning(present, user);
        return true;
    }
    int Last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return values.empty() ? -1 : values.back();
    }
};

TEST(RealWatchdog, ACompanionProcessIsSeenWhenItStartsAndWhenItEnds)
{
    // A copy of panelctl holding a mutex stands in for the companion.
    nuv::testing::ScratchFolder folder(L"shell-companion");
    const std::wstring companion = folder.File(L"nuvcompanion.exe");
    ASSERT_TRUE(::CopyFileW(NUV_PANELCTL_EXE, companion.c_str(), FALSE));
    RealReports reports;
    NuvAppWatchdog watchdog;
    ASSERT_TRUE(watchdog.Start({ParseWatchEntry(L"nuvcompanion.exe")}, &RealReports::OnRunning, &reports));
    EXPECT_EQ(reports.Last(), 0);

    ChildProgram child(companion, L"mutex Local\\NuvCompanionTest 30");
    ASSERT_TRUE(child.IsStarted());
    // Seen from the process list at once: the companion may still be
    // starting when it is ended.
    EXPECT_TRUE(WaitFor([&] { return reports.Last() == 1; }, 10000));
    EXPECT_TRUE(child.End());
    EXPECT_TRUE(WaitFor([&] { return reports.Last() == 0; }, 10000));
    // Nothing it started outlives it, or this process's output stays open.
    EXPECT_TRUE(WaitFor([&] { return child.Children().empty(); }, 5000)) << Narrow(child.Children());

    const ULONGLONG start = Now();
    watchdog.Stop();
    EXPECT_LT(Now() - start, 5000u);
    EXPECT_FALSE(watchdog.IsThreadRunning());
}

TEST(RealWatchdog, AWindowOfTheCompanionsClassCountsAsRunning)
{
    const std::wstring skin = std::wstring(NUV_SKINS_DIR L"/") + L"AurelSound.zip";
    RealReports reports;
    NuvAppWatchdog watchdog;
    ASSERT_TRUE(watchdog.Start({ParseWatchEntry(L"nuvnosuchcompanion.exe;NuvCompanionWindow")},
                               &RealReports::OnRunning, &reports));
    EXPECT_EQ(reports.Last(), 0);
    ChildProgram panel(NUV_TESTPANEL_EXE, L"--class NuvCompanionWindow --hidden --skin \"" + skin + L"\"");
    ASSERT_TRUE(panel.IsStarted());
    EXPECT_TRUE(WaitFor([&] { return reports.Last() == 1; }, 20000));
    panel.End();
    EXPECT_TRUE(WaitFor([&] { return reports.Last() == 0; }, 10000));
}

TEST(RealMutexWatch, AMutexHeldByAnotherProcessWithAnEmptyDaclReadsPresent)
{
    const wchar_t* name = L"Local\\NuvShellTestsDeniedByPanelctl";
    ChildProgram holder(NUV_PANELCTL_EXE, std::wstring(L"mutex ") + name + L" 30 --deny");
    ASSERT_TRUE(holder.IsStarted());
    ASSERT_TRUE(WaitFor([&] { return IsNamedMutexPresent(name); }, 10000));
    nuv::ScopedHandle probe(::OpenMutexW(MUTEX_MODIFY_STATE, FALSE, name));
    EXPECT_FALSE(probe);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    RealReports reports;
    NuvFindMutex watcher;
    NuvMutexWatchRequest request;
    request.mutexName = name;
    request.callback = &RealReports::OnPresent;
    request.userValue = &reports;
    ASSERT_TRUE(watcher.Start(request));
    EXPECT_EQ(reports.Last(), 1);
    holder.End();
    // Five absent readings, 300 ms apart.
    EXPECT_TRUE(WaitFor([&] { return reports.Last() == 0; }, 10000));
    watcher.Stop();
}

// ---- the shell's capture callback ----

// Whether a thread other than this one could take the application lock now.
// A critical section is re-entrant: its owner's own TryEnter always succeeds.
bool IsApplicationLockFreeForOthers()
{
    bool free = false;
    std::thread probe([&free] {
        nuv::CriticalSection& lock = NuvShellState::Instance().ApplicationLock();
        free = lock.TryEnter();
        if (free)
            lock.Leave();
    });
    probe.join();
    return free;
}

TEST(ApplicationLockProbe, SeesTheLockHeldByTheCallingThread)
{
    nuv::CriticalSection& lock = NuvShellState::Instance().ApplicationLock();
    EXPECT_TRUE(IsApplicationLockFreeForOthers());
    {
        nuv::ScopedLock held(lock);
        // Taken once more here, as the owner can.
        ASSERT_TRUE(lock.TryEnter());
        lock.Leave();
        EXPECT_FALSE(IsApplicationLockFreeForOthers());
    }
    EXPECT_TRUE(IsApplicationLockFreeForOthers());
}

class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellStateForTesting();
        SetShellLauncherForTesting([this](const std::wstring& path, int show) {
            // The application lock must be free while the program starts.
            const bool free = IsApplicationLockFreeForOthers();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_launches.push_back({path, show, free, ::GetCurrentThreadId()});
        });
    }
    void TearDown() override
    {
        StopShellCaptureWatch();
        SetShellLauncherForTesting(nullptr);
        ResetShellStateForTesting();
    }

    struct Launch
    {
        std::wstring path;
        int show;
        bool lockFree;
        DWORD thread;
    };
    std::vector<Launch> Launches()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_launches;
    }

    std::mutex m_mutex;
    std::vector<Launch> m_launches;
};

TEST_F(CaptureTest, OnlySoundOnArrivalAndVoiceOnDepartureRelaunch)
{
    struct Case
    {
        const wchar_t* edition;
        int present;
        bool relaunch;
    };
    const Case cases[] = {
        {L"Aurel Sound", 1, true},      {L"Aurel Sound", 0, false},   {L"Aurel Voice", 1, false},
        {L"Aurel Voice", 0, true},      {L"Aurel Voice Pro", 1, false}, {L"Aurel Voice Pro", 0, false},
        {L"", 1, false},                {L"", 0, false},
    };
    for (const Case& c : cases)
    {
        // Each a process of its own: a process relaunches only once.
        ResetShellStateForTesting();
        m_launches.clear();
        NuvShellState::Instance().SetEditionName(c.edition);
        EXPECT_TRUE(OnCaptureApoMutexChanged(c.present, nullptr));
        EXPECT_EQ(NuvShellState::Instance().IsCaptureApoPresent(), c.present != 0) << c.edition;
        EXPECT_EQ(m_launches.size(), c.relaunch ? 1u : 0u) << c.edition << " " << c.present;
        if (c.relaunch && !m_launches.empty())
        {
            EXPECT_EQ(m_launches[0].show, SW_MINIMIZE);
        }
    }
}

TEST_F(CaptureTest, ChangesTheStartHoldsRelaunchOnceWhenTheHoldEnds)
{
    struct Case
    {
        const char* what;
        bool firstReading;               // the first change is the watch's first reading
        const wchar_t* editionAtChanges; // the edition while the changes come
        const wchar_t* edition;          // the edition when the hold ends
        std::vector<int> held;           // the changes during the hold
        std::vector<int> after;          // the changes after it
        size_t launches;
    };
    const Case cases[] = {
        {"Sound: the capture APO came before the edition was known", false, L"", kEditionSound, {1}, {}, 1},
        {"Voice: the capture APO went before the edition was known", false, L"", kEditionVoice, {0}, {}, 1},
        {"Sound: three changes", false, kEditionSound, kEditionSound, {1, 0, 1}, {}, 1},
        {"Sound: the latest change decides", false, kEditionSound, kEditionSound, {1, 0}, {}, 0},
        {"Sound: a change just after the hold ends", false, kEditionSound, kEditionSound, {1}, {0, 1}, 1},
        {"Sound: changes after a hold that held none", false, kEditionSound, kEditionSound, {}, {1, 0, 1}, 1},
        {"Voice Pro never relaunches", false, L"", kEditionVoicePro, {1, 0}, {1, 0}, 0},
        {"Sound: the first reading picked the line and is no change", true, L"", kEditionSound, {1}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetShellStateForTesting();
        m_launches.clear();
        NuvShellState& state = NuvShellState::Instance();
        state.HoldCaptureRelaunch();
        if (c.firstReading)
            state.ExpectFirstCaptureReading();
        state.SetEditionName(c.editionAtChanges);
        for (const int present : c.held)
            EXPECT_TRUE(OnCaptureApoMutexChanged(present, nullptr));
        EXPECT_TRUE(m_launches.empty()) << "relaunched during the hold";
        state.SetEditionName(c.edition);
        RelaunchForHeldCaptureChange();
        for (const int present : c.after)
            EXPECT_TRUE(OnCaptureApoMutexChanged(present, nullptr));
        EXPECT_EQ(m_launches.size(), c.launches);
    }
}

TEST_F(CaptureTest, TheLockIsFreeWhileAnotherThreadRelaunches)
{
    NuvShellState::Instance().SetEditionName(L"Aurel Sound");
    nuv::ScopedHandle thread(::CreateThread(
        nullptr, 0, [](void*) -> DWORD { return OnCaptureApoMutexChanged(1, nullptr) ? 0 : 1; }, nullptr, 0,
        nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(::WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
    const std::vector<Launch> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].thread, ::GetCurrentThreadId());
    EXPECT_TRUE(launches[0].lockFree);
}

TEST_F(CaptureTest, TheShellWatcherRelaunchesSoundWhenTheCaptureApoComes)
{
    // The real mutex name: this case holds the prefix-wide mutex briefly.
    ASSERT_TRUE(StartShellCaptureWatch());
    EXPECT_FALSE(NuvShellState::Instance().IsCaptureApoPresent());
    NuvShellState::Instance().SetEditionName(L"Aurel Sound");
    nuv::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, kCaptureApoMutexName));
    ASSERT_TRUE(mutex);
    const ULONGLONG start = Now();
    ASSERT_TRUE(WaitFor([&] { return !Launches().empty(); }, 10000));
    const ULONGLONG elapsed = Now() - start;
    // Five readings 300 ms apart.
    EXPECT_GE(elapsed, 1200u);
    EXPECT_TRUE(NuvShellState::Instance().IsCaptureApoPresent());
    const std::vector<Launch> launches = Launches();
    EXPECT_EQ(launches[0].thread, NuvShellWatchers::Instance().captureWatcher.WorkerThreadId());
    EXPECT_TRUE(launches[0].lockFree);
    StopShellCaptureWatch();
    EXPECT_FALSE(NuvShellWatchers::Instance().captureWatcher.IsWatching());
}
} // namespace
