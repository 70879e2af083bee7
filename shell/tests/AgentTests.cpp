// The agent in-process: a scripted back end, mutex names of the test's own,
// and events fired from timers inside the agent's loop. A guard timer ends
// any loop after 10 s and fails the test, so no case hangs.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvPanelAgent.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"
#include "PanelTestSupport.h"

namespace
{
// Runs NuvPanelAgent on the test thread and checks the result codes of Run and of RunAgentWait,
// the retry loop around it. A test lends a FakeAudioSystem to the agent, queues steps with Then
// and calls Run; the agent's own message loop dispatches the thread timers, so the steps act while
// Run still blocks. The steps and the guard flag are globals because a timer procedure gets no
// pointer of the caller's, and SetUp and TearDown clear them between tests. The last test replaces
// Run by ScriptedAgent, so it covers the loop alone.
const wchar_t kTestAgentMutex[] = L"Local\\NuvShellTestsAgentMutex";
const wchar_t kTestAppMutex[] = L"Local\\NuvShellTestsAppMutex";

// Steps run one by one from a thread timer while the thread pumps.
std::deque<std::function<void()>> g_steps;
bool g_guardFired = false;

// One timer runs one step: it is killed first, and a new one is set only when steps remain, so a
// slow step is never overtaken by the next.
VOID CALLBACK StepTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // A timer may outlive its steps, for example when TearDown has cleared the queue before it
    // fired.
    if (g_steps.empty())
        return;
    // Taken off the queue before it runs, so the test for more steps below counts only those still
    // waiting.
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    step();
    // The pause lets the agent's loop handle the messages one step caused before the next step
    // acts.
    if (!g_steps.empty())
        ::SetTimer(nullptr, 0, 50, &StepTimer);
}

VOID CALLBACK GuardTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // A loop ended by the quit message looks like any other end to the caller; the flag is what
    // lets TearDown fail the test.
    g_guardFired = true;
    ::PostQuitMessage(0);
}

class AgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        g_steps.clear();
        g_guardFired = false;
        // Without a window SetTimer makes up the id, so the returned one is kept for KillTimer.
        m_guard = ::SetTimer(nullptr, 0, 10000, &GuardTimer);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, m_guard);
        EXPECT_FALSE(g_guardFired) << "a wait did not end";
        g_steps.clear();
        ResetPanelProcessState();
    }

    // Steps start once the loop runs.
    void Then(std::function<void()> step)
    {
        // Only the first step queued arms a timer; StepTimer chains the rest. Two calls before Run
        // give one timer and two steps, run in the order queued.
        if (g_steps.empty())
            ::SetTimer(nullptr, 0, 50, &StepTimer);
        g_steps.push_back(std::move(step));
    }

    NuvAgentAudioFactory Borrow(FakeAudioSystem& fake)
    {
        // The factory holds a reference, so the fake must outlive the agent. Each call wraps the
        // same fake, which is why its counts add up over several runs.
        return [&fake]() { return std::make_unique<NuvAgentAudioOf<FakeAudioSystem>>(fake); };
    }

    static NuvAudioDeviceEntry ApoDevice() { return MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"A"); }
    static NuvAudioDeviceEntry PlainDevice()
    {
        return MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000C1}", L"C", false);
    }

    UINT_PTR m_guard = 0;
};

TEST_F(AgentTest, AnApoDeviceAtStartEndsAtOnceWithoutListening)
{
    FakeAudioSystem fake;
    // The plain device comes first, so the agent has to look past it to find the one with the APO.
    fake.SetDevices({PlainDevice(), ApoDevice()});
    NuvPanelAgent agent(Borrow(fake));
    EXPECT_EQ(agent.Run(kTestAgentMutex), kAgentDevicePresent);
    EXPECT_EQ(fake.AdviseCount(), 0);
    EXPECT_NE(agent.Window(), nullptr);
}

TEST_F(AgentTest, ADeviceActivatedLaterEndsTheWaitOnlyWhenItCarriesTheApo)
{
    FakeAudioSystem fake;
    fake.SetDevices({PlainDevice()});
    NuvPanelAgent agent(Borrow(fake));
    Then([&] { fake.Fire(NuvAudioSystemEvent::DeviceActivated, 0); }); // still none: waits on
    Then([&] {
        // The list changes before the event fires, since the agent must find the new device while
        // it handles the event.
        fake.SetDevices({PlainDevice(), ApoDevice()});
        fake.Fire(NuvAudioSystemEvent::DeviceActivated, 0);
    });
    EXPECT_EQ(agent.Run(kTestAgentMutex), kAgentDevicePresent);
    EXPECT_EQ(fake.UnadviseCount(), 1);
}

TEST_F(AgentTest, AClosedWindowEndsUndecidedAndTheNextRunWaitsAgain)
{
    FakeAudioSystem fake;
    fake.SetDevices({PlainDevice()});
    NuvPanelAgent agent(Borrow(fake));
    Then([&] { fake.Fire(NuvAudioSystemEvent::DeviceActivated, 0); });
    Then([&] { ::SendMessageW(agent.Window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(agent.Run(kTestAgentMutex), kAgentUndecided);
    EXPECT_EQ(agent.Window(), nullptr);

    // The window is asked for inside the step: here it is still null, and the next Run makes a new
    // one.
    Then([&] { ::SendMessageW(agent.Window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(agent.Run(kTestAgentMutex), kAgentUndecided);
    // Each of the two runs listens anew, so the shared fake counts two.
    EXPECT_EQ(fake.AdviseCount(), 2);
}

TEST_F(AgentTest, ASecondAgentOfTheSameNameGivesWay)
{
    FakeAudioSystem fake;
    fake.SetDevices({ApoDevice()});
    NuvPanelAgent first(Borrow(fake));
    NuvPanelAgent second(Borrow(fake));
    // The first agent keeps its mutex after Run returns; otherwise the second would report the
    // device too instead of giving way.
    EXPECT_EQ(first.Run(kTestAgentMutex), kAgentDevicePresent);
    EXPECT_EQ(second.Run(kTestAgentMutex), kAgentOtherWaits);
    // Handed over (the relaunch): a new agent takes the mutex.
    first.ReleaseMutex();
    // A named mutex lives as long as one handle to it is open, so both agents let go before the
    // third runs.
    second.ReleaseMutex();
    NuvPanelAgent third(Borrow(fake));
    EXPECT_EQ(third.Run(kTestAgentMutex), kAgentDevicePresent);
}

TEST_F(AgentTest, OnlyAnEndingSessionIsRecorded)
{
    for (const WPARAM ending : {TRUE, FALSE})
    {
        FakeAudioSystem fake;
        NuvPanelAgent agent(Borrow(fake));
        Then([&] {
            EXPECT_EQ(::SendMessageW(agent.Window(), WM_QUERYENDSESSION, 0, 0), TRUE);
            ::SendMessageW(agent.Window(), WM_ENDSESSION, ending, 0);
        });
        // With FALSE the session goes on, so it is this close that ends the wait, as undecided.
        Then([&] { ::SendMessageW(agent.Window(), WM_CLOSE, 0, 0); });
        EXPECT_EQ(agent.Run(kTestAgentMutex), ending ? kAgentSessionEnds : kAgentUndecided) << ending;
    }
}

// An agent whose results are scripted, for the start's loop around it.
class ScriptedAgent : public NuvPanelAgent
{
public:
    // The null factory is never used, because the Run below asks for no back end.
    explicit ScriptedAgent(std::vector<int> results) : NuvPanelAgent(nullptr), m_results(std::move(results)) {}
    int Run(const wchar_t*) override
    {
        ++m_runs;
        // Past the script it reports a device, so a loop that runs too often still ends and shows
        // up in Runs.
        return m_runs <= int(m_results.size()) ? m_results[m_runs - 1] : kAgentDevicePresent;
    }
    int Runs() const { return m_runs; }

private:
    std::vector<int> m_results;
    int m_runs = 0;
};

// One script and its expected outcome: goesOn is what RunAgentWait returns, pauses the number of
// 1000 ms waits between runs. appMutexHeld plays a panel that is already running.
struct LoopCase
{
    std::vector<int> results;
    bool appMutexHeld;
    bool goesOn;
    int exitCode;
    int runs;
    int pauses;
};

TEST_F(AgentTest, TheStartLoopActsOnEachResult)
{
    const std::vector<int> tenWindowFailures(10, kAgentNoWindow);
    std::vector<int> nineThenDevice(9, kAgentNoWindow);
    nineThenDevice.push_back(kAgentDevicePresent);
    // Another waiting agent lets the start go on only if the app mutex exists. Undecided and no
    // window are both tried again, ten runs at most: ten failures give 10 runs and 9 pauses, as
    // nothing is waited for after the last, while a device on the tenth run still counts.
    const LoopCase cases[] = {
        {{kAgentDevicePresent}, false, true, 0, 1, 0},
        {{kAgentSessionEnds}, false, false, 1, 1, 0},
        {{kAgentOtherWaits}, true, true, 0, 1, 0},
        {{kAgentOtherWaits}, false, false, 1, 1, 0},
        {{kAgentUndecided, kAgentNoWindow, kAgentDevicePresent}, false, true, 0, 3, 2},
        {tenWindowFailures, false, false, 1, 10, 9},
        {nineThenDevice, false, true, 0, 10, 9},
    };
    for (const LoopCase& c : cases)
    {
        ResetShellStateForTesting();
        // Declared inside the loop, so the mutex is gone again before the next row.
        nuv::ScopedHandle panel;
        if (c.appMutexHeld)
            panel.Reset(::CreateMutexW(nullptr, TRUE, kTestAppMutex));
        ScriptedAgent agent(c.results);
        std::vector<DWORD> pauses;
        NuvAgentWaitOptions options;
        options.agentMutexName = kTestAgentMutex;
        options.appMutexName = kTestAppMutex;
        // Recorded instead of slept, so the rows with nine pauses take no nine seconds.
        options.pause = [&pauses](DWORD ms) { pauses.push_back(ms); };
        int exitCode = 0;
        EXPECT_EQ(RunAgentWait(agent, options, exitCode), c.goesOn) << c.results.size();
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(agent.Runs(), c.runs);
        EXPECT_EQ(pauses, std::vector<DWORD>(size_t(c.pauses), 1000u));
        if (c.results[0] == kAgentOtherWaits)
        {
            EXPECT_FALSE(NuvShellState::Instance().IsAgent());
            // The probe leaves no app mutex behind.
            if (!c.appMutexHeld)
            {
                // CreateMutexW succeeds for a new and for an existing name; only the last error
                // tells them apart.
                nuv::ScopedHandle again(::CreateMutexW(nullptr, TRUE, kTestAppMutex));
                EXPECT_NE(::GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
            }
        }
    }
}
} // namespace
