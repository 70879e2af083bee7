// The main-window contract on the test panel: the watchdog's standby report
// before and after the window exists, the shared messages, and binding the
// audio system; binding the audio system and the shown start of the
// watchdog also on the editions' own panels.
#include <windows.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <thread>

#include "NuvAdvancedPanelBase.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelMessages.h"
#include "NuvPanelStandby.h"
#include "NuvScopedSeam.h"
#include "NuvVoiceMainPanel.h"
#include "NuvWindowMessageFilter.h"
#include "PanelFixture.h"

namespace
{
// Test fixture for a test panel driven directly. A watchdog report can be made from a foreign
// thread, and its posted message can be counted without being handled, so a test can tell apart
// what the report does itself and what its message does later. The effect on processing is read
// from the Global Enable writes recorded by the fake audio system.
class ContractTest : public PanelFixture
{
protected:
    // The Global Enable writes the back end saw.
    std::vector<FakeAudioSystem::Write> GlobalEnableWrites() const
    {
        std::vector<FakeAudioSystem::Write> writes;
        for (const auto& write : m_audio.Writes())
            if (write.name == "AURGLOB-Global Enable")
                writes.push_back(write);
        return writes;
    }
    // Runs the report on a thread of its own and joins it, so the call has fully returned before
    // the test looks at the queue or the records. The thread matters: the same call made on the
    // test's own thread acts at once, as FirstPollOnTheGuiThreadActsAtOnce shows.
    static void FromWorker(NuvTestMainPanel& panel, bool noneRunning)
    {
        std::thread worker([&panel, noneRunning] { panel.OnWatchdogStateChanged(noneRunning); });
        worker.join();
    }
    // Takes the standby messages out of the queue without dispatching them, so the panel's handler
    // does not run for them. wParam keeps the value of the last message taken and is left as it
    // was when there is none, which is why callers seed it with a value such as 99 that no report
    // sends.
    static int PendingStandbyMessages(HWND window, WPARAM& wParam)
    {
        int count = 0;
        MSG message;
        while (::PeekMessageW(&message, window, NUVPM_WATCHDOGSTANDBY, NUVPM_WATCHDOGSTANDBY, PM_REMOVE))
        {
            wParam = message.wParam;
            ++count;
        }
        return count;
    }
};

// Three reports come without EnableWatchdog: one on this thread and one from a worker before the
// window exists, then one from a worker after it. None may leave a message, a write or a hold
// behind.
TEST_F(ContractTest, WatchdogReportsBeforeEnableWatchdogAreIgnored)
{
    NuvTestMainPanel& panel = MakePanel();
    m_audio.ClearRecords();
    panel.OnWatchdogStateChanged(true);
    FromWorker(panel, true);
    ASSERT_TRUE(CreatePanel());
    WPARAM wParam = 0;
    FromWorker(panel, true);
    EXPECT_EQ(PendingStandbyMessages(panel.GetWindow(), wParam), 0);
    EXPECT_TRUE(GlobalEnableWrites().empty());
    EXPECT_FALSE(panel.Standby().IsInStandby());
}

TEST_F(ContractTest, WithAWindowTheReportOnlyPostsTheStandbyMessage)
{
    NuvTestMainPanel& panel = MakePanel();
    panel.EnableWatchdog(true);
    ASSERT_TRUE(CreatePanel());
    m_audio.ClearRecords();
    for (const bool noneRunning : {true, false})
    {
        FromWorker(panel, noneRunning);
        // 99 is neither 0 nor 1, so the check below can only pass if a message was really taken
        // and carried the report's value.
        WPARAM wParam = 99;
        EXPECT_EQ(PendingStandbyMessages(panel.GetWindow(), wParam), 1);
        EXPECT_EQ(wParam, noneRunning ? 1u : 0u);
    }
    // Both messages were removed undispatched, so a write found here would have come from the
    // report itself, on the worker thread.
    EXPECT_TRUE(GlobalEnableWrites().empty());
}

TEST_F(ContractTest, AReportTheQueueRefusesIsPostedAgainFromTheWatchdogThread)
{
    NuvTestMainPanel& panel = MakePanel();
    panel.EnableWatchdog(true);
    ASSERT_TRUE(CreatePanel());
    // Windows refuses posts to a queue past its quota; Wine has none, so the
    // first posts are refused here: a few, and more than any count of tries
    // a long flood would outlast.
    for (const int refusals : {2, 30})
    {
        SCOPED_TRACE(testing::Message() << refusals << " refusals");
        // Counted on the worker thread and read on this one. With 2 refusals the third try gets
        // through, with 30 the 31st, hence refusals + 1 below. The retries belong to the report
        // call itself: once FromWorker has joined, the message must already be in the queue.
        std::atomic<int> tries{0};
        nuv::testing::ScopedSeam poster(&SetReportPosterForTesting,
                                        [&tries, refusals](HWND window, UINT message, WPARAM wParam)
                                        {
                                            if (++tries <= refusals)
                                                return false;
                                            return ::PostMessageW(window, message, wParam, 0) != FALSE;
                                        });
        FromWorker(panel, true);
        WPARAM wParam = 99;
        EXPECT_EQ(PendingStandbyMessages(panel.GetWindow(), wParam), 1);
        EXPECT_EQ(wParam, 1u);
        EXPECT_EQ(tries.load(), refusals + 1);
    }
}

TEST_F(ContractTest, AStandbyMessageFromAnotherProgramIsNotTheWatchdogsReport)
{
    // Any program can post NUVPM_WATCHDOGSTANDBY: the hold follows what the
    // watchdog itself last reported, whatever the message's wParam says.
    const struct
    {
        const char* name;
        bool watchdog;
        // Three states: empty for no report at all, otherwise the noneRunning value of the last
        // one. An empty value expects no standby, like a report of false. In each row the forged
        // wParam asks for the opposite of the state expected.
        std::optional<bool> reported;
        WPARAM forged;
    } cases[] = {
        {"no watchdog", false, std::nullopt, 1},
        {"the watchdog has not reported yet", true, std::nullopt, 1},
        {"the watchdog saw the program run", true, false, 1},
        {"the watchdog saw none run", true, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NuvTestMainPanel& panel = MakePanel();
        if (c.watchdog)
            panel.EnableWatchdog(false);
        ASSERT_TRUE(CreatePanel());
        const HWND window = panel.GetWindow();
        // Looks without removing, so the message stays for the pump to dispatch to the panel. Once
        // this turns false the handler has run as well, because both happen on this thread.
        const auto pending = [window] {
            MSG message;
            return ::PeekMessageW(&message, window, NUVPM_WATCHDOGSTANDBY, NUVPM_WATCHDOGSTANDBY, PM_NOREMOVE) !=
                   FALSE;
        };
        if (c.reported)
        {
            FromWorker(panel, *c.reported);
            ASSERT_TRUE(PumpUntil([&] { return !pending(); }, 5000));
        }
        const bool inStandby = c.reported.value_or(false);
        ASSERT_EQ(panel.Standby().IsInStandby(), inStandby);
        // Cleared only after the genuine report has been handled, so its own Global Enable write
        // is not taken for one caused by the forged messages.
        m_audio.ClearRecords();
        std::thread sender([&] {
            for (int i = 0; i < 200; ++i)
                ASSERT_TRUE(::PostMessageW(window, NUVPM_WATCHDOGSTANDBY, c.forged, 0));
        });
        sender.join();
        ASSERT_TRUE(PumpUntil([&] { return !pending(); }, 5000));
        EXPECT_EQ(panel.Standby().IsInStandby(), inStandby);
        EXPECT_TRUE(GlobalEnableWrites().empty());
        // The watchdog's own report still counts.
        if (c.watchdog)
        {
            // Reports the opposite of the current state, so that the hold has to change: a panel
            // that had stopped listening after the forged messages would fail here.
            FromWorker(panel, !inStandby);
            ASSERT_TRUE(PumpUntil([&] { return !pending(); }, 5000));
            EXPECT_EQ(panel.Standby().IsInStandby(), !inStandby);
        }
        DestroyPanel();
    }
}

// No window is created here: the report comes on the test's own thread and must take effect before
// the call returns. In the table Global Enable is 0 exactly when no program runs. The start-hidden
// state follows startedHidden when none runs, and the saved visibility when one does: {false,
// false, 0} expects hidden although the panel was not started hidden, {true, false, 1} expects
// shown although it was.
TEST_F(ContractTest, FirstPollOnTheGuiThreadActsAtOnce)
{
    const struct
    {
        bool startedHidden;
        bool noneRunning;
        int savedVisibility;
        int expectedEnable;
        bool expectedHidden;
    } cases[] = {
        {true, true, 1, 0, true},   {true, false, 1, 1, false}, {false, true, 1, 0, false},
        {false, false, 1, 1, false}, {false, false, 0, 1, true}, {true, true, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        ResetPanelProcessState();
        NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"STANDBY_SHOW_STATE", c.savedVisibility);
        NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"STANDBY_ENABLE_STATE", 1);
        NuvTestMainPanel& panel = MakePanel();
        panel.EnableWatchdog(c.startedHidden);
        // Starts from the opposite of the expected state, so that a report which leaves it
        // untouched fails the row.
        NuvShellState::Instance().SetStartHidden(!c.expectedHidden);
        m_audio.ClearRecords();
        panel.OnWatchdogStateChanged(c.noneRunning);
        const auto writes = GlobalEnableWrites();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].intValue, c.expectedEnable);
        EXPECT_EQ(panel.Standby().IsInStandby(), c.noneRunning);
        EXPECT_EQ(NuvShellState::Instance().IsStartHidden(), c.expectedHidden);
        DestroyPanel();
    }
}

// Unlike a report on the GUI thread, one from a worker may not act before the window exists. It is
// kept and applied during creation, with a single write of 0.
TEST_F(ContractTest, AReportFromTheWatchdogThreadWaitsForCreate)
{
    NuvTestMainPanel& panel = MakePanel();
    panel.EnableWatchdog(true);
    m_audio.ClearRecords();
    FromWorker(panel, true);
    EXPECT_TRUE(GlobalEnableWrites().empty());
    EXPECT_FALSE(panel.Standby().IsInStandby());
    ASSERT_TRUE(CreatePanel());
    const auto writes = GlobalEnableWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].intValue, 0);
    // The write has to come from the thread that creates the window, not from the worker that
    // reported.
    EXPECT_EQ(writes[0].threadId, ::GetCurrentThreadId());
    EXPECT_TRUE(panel.Standby().IsInStandby());
    EXPECT_TRUE(NuvShellState::Instance().IsStartHidden());
    // Applied once: no message follows.
    WPARAM wParam = 0;
    EXPECT_EQ(PendingStandbyMessages(panel.GetWindow(), wParam), 0);
}

// Each row sends the message straight to the window, so its effect is complete when SendMessageW
// returns. With kAll, wParam 1 shows the panel unless it is in standby, and lParam 1 shows it even
// then: {standby, lParam 0} stays hidden, {standby, lParam 1} appears. wParam 2 quits in either
// state, and 3 does nothing.
TEST_F(ContractTest, ShowWindowMessage)
{
    constexpr unsigned kRestoreOnly = NuvMainWindowMessages::kAll | NuvMainWindowMessages::kShowWindowRestoreOnly;
    const struct
    {
        unsigned features;
        bool standby;
        LPARAM lParam;
        WPARAM wParam;
        bool shown;
        bool quits;
    } cases[] = {
        {NuvMainWindowMessages::kAll, false, 0, 1, true, false},
        {NuvMainWindowMessages::kAll, true, 0, 1, false, false},
        {NuvMainWindowMessages::kAll, true, 1, 1, true, false},
        {NuvMainWindowMessages::kAll, false, 1, 1, true, false},
        {NuvMainWindowMessages::kAll, false, 0, 2, false, true},
        {NuvMainWindowMessages::kAll, true, 0, 2, false, true},
        {NuvMainWindowMessages::kAll, false, 0, 3, false, false},
        // Restore only: every wParam shows the panel, also in standby, and
        // nothing ends the program.
        {kRestoreOnly, true, 0, 0, true, false},
        {kRestoreOnly, true, 0, 1, true, false},
        {kRestoreOnly, false, 0, 2, true, false},
        {kRestoreOnly, true, 0, 2, true, false},
    };
    for (const auto& c : cases)
    {
        NuvTestMainPanel& panel = MakePanel(c.features);
        ASSERT_TRUE(CreatePanel());
        // Holding processing for a missing device is enough to count as standby here; no watchdog
        // takes part in this test.
        panel.Standby().Switch().SetHold(NuvProcessingHold::NoDevice, c.standby);
        const LRESULT result = ::SendMessageW(panel.GetWindow(), NuvShowWindowMessage(), c.wParam, c.lParam);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(::IsWindowVisible(panel.GetWindow()) != FALSE, c.shown)
            << c.features << " " << c.wParam << " " << c.lParam;
        MSG message;
        // The quit message is removed as well as checked. Left in the queue, it would be met by
        // the pump or the check of a later row.
        const bool quit = ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quit, c.quits);
        EXPECT_EQ(panel.GetQuitReason(), c.quits ? 2 : 0);
        DestroyPanel();
    }
}

TEST_F(ContractTest, TaskbarCreatedAddsTheIconOnlyForThePanelsThatTurnItOn)
{
    NuvShellState::Instance().m_trayIcon = true;
    for (const unsigned features : {unsigned(NuvMainWindowMessages::kTaskbarCreated), 0u})
    {
        // With it alone a panel that turns on none of the other messages
        // still re-adds its icon.
        NuvTestMainPanel& panel = MakePanel(features);
        RecordingTrayShell& shell = m_trayShell;
        panel.SetTrayShell(&shell);
        ASSERT_TRUE(CreatePanel());
        // Creating the window already makes one tray call, whatever the features. It is checked
        // and cleared, so that only calls caused by TaskbarCreated are counted afterwards.
        ASSERT_EQ(shell.Calls().size(), 1u);
        shell.Clear();
        ::SendMessageW(panel.GetWindow(), NuvTaskbarCreatedMessage(), 0, 0);
        if (features)
        {
            ASSERT_EQ(shell.Calls().size(), 1u);
            EXPECT_EQ(shell.Calls().back().message, DWORD(NIM_ADD));
            EXPECT_EQ(shell.Calls().back().record.uID, UINT(107));
        }
        else
            EXPECT_TRUE(shell.Calls().empty());
        DestroyPanel();
        shell.Clear();
    }
}

TEST_F(ContractTest, AnotherProgramsFloodOfAMessageThatAsksForWorkCostsTwoOfIt)
{
    // Posted from another thread, as from another program: not the panel's
    // own re-apply. The first is answered at once, the rest wait for one
    // turn of the panel's timer after the last, so the flood costs two.
    constexpr int kFlood = 2000;
    NuvShellState::Instance().m_trayIcon = true;
    const struct
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool tray;
        // Posted after each message of the flood: a WM_TIMER of this id,
        // which stands in for the spacing no more than the message does.
        UINT_PTR pairedTimer = 0;
    } cases[] = {
        {"the re-apply message", NUVPM_REAPPLYSETTINGS, 0, false},
        {"a console connect", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, false},
        {"TaskbarCreated", NuvTaskbarCreatedMessage(), 0, true},
        {"the re-apply, each with its spacing's timer", NUVPM_REAPPLYSETTINGS, 0, false, kNuvOutsideReapplyTimerId},
        {"TaskbarCreated, each with its spacing's timer", NuvTaskbarCreatedMessage(), 0, true,
         kNuvTaskbarCreatedTimerId},
        // A show restores the panel and adds the icon: counted by the adds.
        {"the shell's show", NuvShowWindowMessage(), kNuvShowWindowShow, true},
        {"the shell's show, each with its spacing's timer", NuvShowWindowMessage(), kNuvShowWindowShow, true,
         kNuvShowWindowTimerId},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NuvTestMainPanel& panel = MakePanel();
        panel.SetTrayShell(&m_trayShell);
        ASSERT_TRUE(CreatePanel());
        // What the panel posted itself as it was made is taken first, however
        // slow the machine: its own re-apply is not the flood's.
        const HWND made = panel.GetWindow();
        // Looks for posted messages on both sides of WM_TIMER and leaves WM_TIMER out: a running
        // timer keeps producing them, so a wait that included it might not settle.
        const auto ownPosted = [made] {
            MSG message;
            return ::PeekMessageW(&message, made, 0, WM_TIMER - 1, PM_NOREMOVE) ||
                   ::PeekMessageW(&message, made, WM_TIMER + 1, 0xFFFF, PM_NOREMOVE);
        };
        ASSERT_TRUE(PumpUntil([&] { return !ownPosted(); }, 5000));
        m_trayShell.Clear();
        // The calls made so far are subtracted instead of cleared, so only those answering the
        // flood count. The tray records can be cleared, so they need no such baseline.
        const size_t appliedBefore = panel.ApplySettingsCalls().size();
        // Counts the answers by their visible effect: the applied settings, or for the tray rows
        // only the NIM_ADD calls, so that other tray calls do not raise the figure.
        const auto work = [&] {
            if (!c.tray)
                return panel.ApplySettingsCalls().size() - appliedBefore;
            size_t adds = 0;
            for (const auto& call : m_trayShell.Calls())
                adds += call.message == DWORD(NIM_ADD) ? 1 : 0;
            return adds;
        };
        const HWND window = panel.GetWindow();
        // The rows with a paired timer post 4000 messages in all, which stays below the 10,000
        // that Windows allows in a queue by default, so each post is expected to succeed.
        std::thread sender([&] {
            for (int i = 0; i < kFlood; ++i)
            {
                ASSERT_TRUE(::PostMessageW(window, c.message, c.wParam, 0));
                if (c.pairedTimer)
                {
                    ASSERT_TRUE(::PostMessageW(window, WM_TIMER, c.pairedTimer, 0));
                }
            }
        });
        // Joined before any pumping: the whole flood is queued before the panel takes its first
        // message, which makes the count independent of how the two threads are scheduled.
        sender.join();
        const auto flooded = [&] {
            MSG message;
            return ::PeekMessageW(&message, window, c.message, c.message, PM_NOREMOVE) != FALSE;
        };
        // Taken before the first message of the flood is handled, so the time measured from here
        // covers every spacing in which a paired timer could have earned an answer.
        const ULONGLONG started = nuv::SpacingClockMs();
        // Two answers alone do not end the wait: the flood must also be out of the queue, or
        // messages still waiting could add an answer after the check.
        EXPECT_TRUE(PumpUntil([&] { return work() >= 2 && !flooded(); }, 5000));
        if (!c.pairedTimer)
        {
            EXPECT_EQ(work(), 2u);
        }
        else
        {
            // A forged timer that comes once a spacing has passed is as good
            // as the panel's own: one answer per spacing while the flood is
            // taken, at most.
            ASSERT_TRUE(PumpUntil([&] { return !flooded(); }, 5000));
            // Every answer the flood asked for is given once the notice is
            // free again: a spacing passed with no change.
            EXPECT_TRUE(PumpUntil([&] { return !panel.Messages().IsSpacing(); }, 5000));
            // A timer may come a clock tick (16 ms, nuv::SpacingHasPassed)
            // before its spacing and still count.
            const size_t spacings = (nuv::SpacingClockMs() - started) / (kNuvOutsideMessageSpacingMs - 16);
            EXPECT_GE(work(), 2u);
            EXPECT_LE(work(), 2 + spacings);
        }
        DestroyPanel();
        m_trayShell.Clear();
    }
}

// At the end of the session the preset selections are saved once in every combination; only
// kEndSessionSavesOnly keeps the panel from quitting as well. Both values of wParam expect the
// same result. The second half uses a fresh panel, so the records of applied settings start empty.
TEST_F(ContractTest, SessionEndAndConsoleConnect)
{
    for (const WPARAM ending : {WPARAM(0), WPARAM(1)})
        for (const bool savesOnly : {false, true})
        {
            NuvTestMainPanel& panel = MakePanel(NuvMainWindowMessages::kAll |
                                                (savesOnly ? NuvMainWindowMessages::kEndSessionSavesOnly : 0u));
            ASSERT_TRUE(CreatePanel());
            ::SendMessageW(panel.GetWindow(), WM_ENDSESSION, ending, 0);
            EXPECT_EQ(panel.GetQuitReason(), savesOnly ? 0 : 2);
            EXPECT_EQ(panel.SavePresetSelectionsCount(), 1);
            DestroyPanel();
        }
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    EXPECT_TRUE(panel.Messages().IsSessionRegistered());
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 0);
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    EXPECT_TRUE(panel.ApplySettingsCalls().empty());
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0);
    // The disconnect and the lock before it must add nothing, so the list holds the single call
    // from the console connect, made with true.
    EXPECT_EQ(panel.ApplySettingsCalls(), std::vector<bool>{true});
}

// The counterpart of the session test: the same messages go to a panel made with no features, and
// there is no save, no quit and no applied setting. Such a panel does not register for session
// notices either.
TEST_F(ContractTest, MessagesAPanelDidNotTurnOnReachOnlyItsBase)
{
    NuvTestMainPanel& panel = MakePanel(0);
    ASSERT_TRUE(CreatePanel());
    ::SendMessageW(panel.GetWindow(), WM_ENDSESSION, 1, 0);
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0);
    EXPECT_EQ(panel.GetQuitReason(), 0);
    EXPECT_EQ(panel.SavePresetSelectionsCount(), 0);
    EXPECT_TRUE(panel.ApplySettingsCalls().empty());
    EXPECT_FALSE(panel.Messages().IsSessionRegistered());
}

TEST_F(ContractTest, SetAudioSystemAdvisesAndMovesTheAdvancedEntry)
{
    // Constructed directly instead of through MakePanel, because the test has to begin with a
    // panel that is bound to no audio system, as the first check confirms.
    m_panel = std::make_unique<NuvTestMainPanel>();
    NuvTestMainPanel& panel = *m_panel;
    NuvUTSControlSettings batch;
    batch.emplace_back("AURGLOB-Global Enable", 1);
    // Sends a batch with no sender through the hive and compares the advanced panel's count before
    // and after. Comparing instead of reading an absolute number lets it be called after every
    // step.
    const auto advancedHears = [&] {
        const int before = panel.Advanced().Batches();
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
        return panel.Advanced().Batches() > before;
    };
    EXPECT_FALSE(advancedHears());
    const struct
    {
        INuvAudioSystem* system;
        int advises;
        int unadvises;
        bool advanced;
    } steps[] = {{&m_audio, 1, 0, true}, {&m_audio, 2, 1, true}, {nullptr, 2, 2, false}};
    for (const auto& step : steps)
    {
        panel.SetAudioSystem(step.system);
        EXPECT_EQ(m_audio.AdviseCount(), step.advises);
        EXPECT_EQ(m_audio.UnadviseCount(), step.unadvises);
        EXPECT_EQ(advancedHears(), step.advanced);
    }
    // Advise answered with the current device at once.
    ASSERT_FALSE(panel.Events().empty());
    EXPECT_EQ(panel.Events().front().first, NuvAudioSystemEvent::CurrentDeviceChanged);
}

// ---- The editions' own panels: what they implement of the contract
// themselves (SetAudioSystem, EnableWatchdog) over their sample skins.

// A real main panel, whatever its class.
class RealPanel
{
public:
    virtual ~RealPanel() = default;
    virtual NuvSkinnableWindow& Window() = 0;
    virtual NuvAurelMainWindow& MainWindow() = 0;
    virtual NuvAurTrayIcon& Tray() = 0;
    virtual INuvUTSControlHandler* HiveFace() = 0;
    // The advanced panel the main panel holds, through its hive face.
    virtual NuvAdvancedPanelBase* Advanced() = 0;
};

// Gives one test body access to any of the panel classes. The accessors return the same m_panel
// seen through different bases, so the references stay valid only as long as this object lives.
template <class Panel>
class RealPanelOf : public RealPanel
{
public:
    NuvSkinnableWindow& Window() override { return m_panel; }
    NuvAurelMainWindow& MainWindow() override { return m_panel; }
    NuvAurTrayIcon& Tray() override { return m_panel; }
    INuvUTSControlHandler* HiveFace() override { return m_panel.HiveFace(); }
    NuvAdvancedPanelBase* Advanced() override
    {
        // Gives null when the handler is not a NuvAdvancedPanelBase; AdvancedHears takes that as
        // not hearing.
        return dynamic_cast<NuvAdvancedPanelBase*>(m_panel.Advanced().GetHandlerFace());
    }

private:
    Panel m_panel;
};

// One row per edition. The factory is a plain function pointer, which a lambda without captures
// converts to, so the row stays copyable, as a test parameter has to be, and each test builds its
// own panel.
struct Edition
{
    const char* name;
    const wchar_t* archive;
    const wchar_t* layout;
    std::unique_ptr<RealPanel> (*make)();
};

// GoogleTest finds this by argument lookup and prints the edition's name in its messages; without
// it the parameter would appear as raw bytes.
void PrintTo(const Edition& edition, std::ostream* out)
{
    *out << edition.name;
}

const Edition kEditions[] = {
    {"Sound", NUV_SKINS_DIR L"/AurelSound.zip", L"AurelSound.xml",
     [] { return std::unique_ptr<RealPanel>(new RealPanelOf<NuvAuSoundMainPanel>); }},
    {"VoicePro", NUV_SKINS_DIR L"/AurelVoicePro.zip", L"AurelVoicePro.xml",
     [] { return std::unique_ptr<RealPanel>(new RealPanelOf<NuvAuVoiceProMainPanel>); }},
    {"Voice", NUV_SKINS_DIR L"/AurelVoice.zip", L"AurelVoice.xml",
     [] { return std::unique_ptr<RealPanel>(new RealPanelOf<NuvVoiceMainPanel>); }},
};

// Builds an edition's real panel over its own skin, with a fake audio system and a recording tray
// shell. SetUp leaves the panel unbound: each test calls SetAudioSystem itself, so the advise
// counts start at zero. The window is likewise created by the test, through CreatePanel.
class RealPanelContractTest : public ::testing::TestWithParam<Edition>
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        const Edition& edition = GetParam();
        ASSERT_TRUE(m_layout.OpenFile(edition.archive, edition.layout));
        ASSERT_TRUE(m_globals.OpenFile(edition.archive, L"Nuv_Global_Strings.xml"));
        NuvStringHandler::Instance().LoadStrings(&m_globals);
        NuvStringHandler::Instance().LoadStrings(&m_layout);
        m_audio.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers")});
        m_audio.SetCurrent(0);
        m_audio.SetValue("AURGLOB-Global Enable", 1);
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
        m_panel = edition.make();
        m_panel->Tray().SetTrayShell(&m_trayShell);
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        ASSERT_TRUE(m_panel->Window().Initialize(&m_layout, L"Application Window"));
    }

    void TearDown() override
    {
        // A failed assertion in SetUp returns early and TearDown still runs, so the panel may not
        // exist here. When it does, it leaves the hive before it is destroyed, so that the hive is
        // not left with a handler that is gone.
        if (m_panel)
        {
            NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
            m_panel.reset();
        }
        PumpFor(20);
        MSG message;
        // WM_QUIT belongs to the thread and not to a window, so it would outlive the panel and
        // reach the next test's pump.
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
        m_controller.reset();
        ResetPanelProcessState();
    }

    bool CreatePanel()
    {
        const bool created = m_panel->Window().Create(::GetModuleHandleW(nullptr), nullptr,
                                                      WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, IDI_NUV_APPLICATION);
        // Gives the messages posted during creation time to be handled, so that they do not mix
        // with what the test does next.
        PumpFor(50);
        return created;
    }

    // Whether a batch of no sender moves the advanced panel's first slider.
    bool AdvancedHears()
    {
        NuvAdvancedPanelBase* advanced = m_panel->Advanced();
        if (!advanced)
            return false;
        for (NuvAurSoundUTSSlider* slider : advanced->SliderTable())
        {
            if (!slider || slider->GetControlName().empty())
                continue;
            // Picks a value the slider does not have, 63 if it stands at 37 and otherwise 37, so
            // reaching it proves that the batch arrived. The return below ends the loop at the
            // first slider with a control name.
            const int32_t wanted = slider->GetValue() == 37 ? 63 : 37;
            NuvUTSControlSettings batch;
            batch.emplace_back(slider->GetControlName(), wanted);
            NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
            return slider->GetValue() == wanted;
        }
        ADD_FAILURE() << "the advanced panel has no slider";
        return false;
    }

    NuvSkinningXMLSource m_layout;
    NuvSkinningXMLSource m_globals;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    RecordingTrayShell m_trayShell;
    // Declared last, so it would be destroyed first, before the audio system, tray shell and skin
    // sources it was set up with.
    std::unique_ptr<RealPanel> m_panel;
};

// The same three steps as on the test panel, but with the window already created, and with hearing
// judged by a slider that really moves instead of a batch counter.
TEST_P(RealPanelContractTest, SetAudioSystemAdvisesAndMovesTheAdvancedEntry)
{
    ASSERT_TRUE(CreatePanel());
    EXPECT_FALSE(AdvancedHears());
    const struct
    {
        INuvAudioSystem* system;
        int advises;
        int unadvises;
        bool advanced;
    } steps[] = {{&m_audio, 1, 0, true}, {&m_audio, 2, 1, true}, {nullptr, 2, 2, false}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "advises " << step.advises << ", unadvises " << step.unadvises);
        m_panel->MainWindow().SetAudioSystem(step.system);
        EXPECT_EQ(m_audio.AdviseCount(), step.advises);
        EXPECT_EQ(m_audio.UnadviseCount(), step.unadvises);
        EXPECT_EQ(AdvancedHears(), step.advanced);
    }
}

TEST_P(RealPanelContractTest, EnableWatchdogNotHiddenShowsThePanelAndAddsTheIcon)
{
    NuvShellState::Instance().m_trayIcon = true;
    m_panel->MainWindow().SetAudioSystem(&m_audio);
    ASSERT_TRUE(CreatePanel());
    for (const bool startHidden : {true, false})
    {
        SCOPED_TRACE(startHidden ? "started hidden" : "shown");
        // Hidden again and the records cleared in every round, so both the visibility and the
        // added icon can only come from the EnableWatchdog call below.
        m_panel->Window().Show(false, 0);
        m_trayShell.Clear();
        m_panel->MainWindow().EnableWatchdog(startHidden);
        EXPECT_EQ(::IsWindowVisible(m_panel->Window().GetWindow()) != FALSE, !startHidden);
        int added = 0;
        for (const auto& call : m_trayShell.Calls())
            added += call.message == NIM_ADD ? 1 : 0;
        EXPECT_EQ(added, startHidden ? 0 : 1);
    }
}

TEST_P(RealPanelContractTest, AStandbyMessageFromAnotherProgramHoldsNothing)
{
    m_panel->MainWindow().SetAudioSystem(&m_audio);
    ASSERT_TRUE(CreatePanel());
    m_panel->MainWindow().EnableWatchdog(false);
    const HWND window = m_panel->Window().GetWindow();
    const auto pending = [window] {
        MSG message;
        return ::PeekMessageW(&message, window, NUVPM_WATCHDOGSTANDBY, NUVPM_WATCHDOGSTANDBY, PM_NOREMOVE) != FALSE;
    };
    // Makes the report on another thread and waits until the panel has handled its message, so the
    // next step starts from a settled state. The assertion inside leaves only this lambda, not the
    // test.
    const auto report = [&](bool noneRunning) {
        std::thread([&] { m_panel->MainWindow().OnWatchdogStateChanged(noneRunning); }).join();
        ASSERT_TRUE(PumpUntil([&] { return !pending(); }, 5000));
    };
    // RealPanel gives no access to the standby state, so a hold is recognised by its effect: a
    // Global Enable write of 0 since the records were last cleared.
    const auto heldOff = [&] {
        for (const auto& write : m_audio.Writes())
            if (write.name == "AURGLOB-Global Enable" && write.intValue == 0)
                return true;
        return false;
    };
    // The watchdog first reports that a program is running, so the forged messages with wParam 1
    // contradict it. The records are cleared afterwards to leave out anything this report wrote.
    report(false);
    m_audio.ClearRecords();
    std::thread sender([window] {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(::PostMessageW(window, NUVPM_WATCHDOGSTANDBY, 1, 0));
    });
    sender.join();
    // Each message is handled as it is taken: what it holds off is written by then.
    ASSERT_TRUE(PumpUntil([&] { return !pending(); }, 5000));
    EXPECT_FALSE(heldOff());
    // The watchdog's own report holds processing off.
    report(true);
    EXPECT_TRUE(PumpUntil(heldOff, 5000));
}

// Names each instance after its edition, such as Sound, instead of by index. GoogleTest requires
// these names to be unique and made of letters, digits and underscores, which holds for a new row
// in kEditions too.
INSTANTIATE_TEST_SUITE_P(Editions, RealPanelContractTest, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });
} // namespace
