// The polling worker and the named-mutex watcher, over their seams and over
// mutexes of the prefix.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "NuvFindMutex.h"
#include "NuvPollingWorker.h"
#include "NuvScopedWin.h"
#include "NuvWaitFor.h"

namespace
{
ULONGLONG Now()
{
    return ::GetTickCount64();
}

using nuv::WaitFor;

// ---- the worker ----

TEST(PollingWorker, StopWhileIdleEndsTheThreadWithoutWaitingForTheInterval)
{
    NuvPollingWorker worker;
    std::atomic<int> polls{0};
    ASSERT_TRUE(worker.Start(100, [&] { ++polls; }, false));
    // Two polls show that the thread goes round its loop. It is left running, so the next Start
    // has to end it first.
    EXPECT_TRUE(WaitFor([&] { return polls.load() >= 2; }, 5000));
    // A long interval: a Stop that waited for it would take seconds.
    ASSERT_TRUE(worker.Start(10000, [&] { ++polls; }, false));
    const ULONGLONG start = Now();
    EXPECT_EQ(worker.Stop(), NuvPollingWorker::StopResult::Ended);
    // The bound lies below both the 10000 ms interval and Stop's default limit of 5000 ms, so
    // waiting out either one fails the test.
    EXPECT_LT(Now() - start, 2000u);
    EXPECT_EQ(worker.LastExitCode(), 0u);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(PollingWorker, APollThatHangsIsTerminatedAtTheLimit)
{
    NuvPollingWorker worker;
    std::atomic<bool> inPoll{false};
    ASSERT_TRUE(worker.Start(10, [&] {
        inPoll = true;
        ::Sleep(2000);
    }, false));
    // Stop must find the thread inside the poll. During the interval sleep it would see the event
    // and report Ended.
    ASSERT_TRUE(WaitFor([&] { return inPoll.load(); }, 5000));
    const ULONGLONG start = Now();
    EXPECT_EQ(worker.Stop(200), NuvPollingWorker::StopResult::Terminated);
    // Less than the 2000 ms the poll sleeps, so Stop cannot have waited for the poll to return.
    EXPECT_LT(Now() - start, 1500u);
    EXPECT_EQ(worker.LastExitCode(), static_cast<DWORD>(-1));
    // The event was reset: the next thread polls again.
    std::atomic<int> polls{0};
    ASSERT_TRUE(worker.Start(10, [&] { ++polls; }, false));
    EXPECT_TRUE(WaitFor([&] { return polls.load() > 0; }, 5000));
    EXPECT_EQ(worker.Stop(), NuvPollingWorker::StopResult::Ended);
}

TEST(PollingWorker, StopWithoutStartOrTwiceIsHarmless)
{
    NuvPollingWorker worker;
    EXPECT_EQ(worker.Stop(), NuvPollingWorker::StopResult::NotRunning);
    ASSERT_TRUE(worker.Start(50, [] {}, false));
    EXPECT_EQ(worker.Stop(), NuvPollingWorker::StopResult::Ended);
    // The first Stop gave up the thread, so the second has nothing to report as ended.
    EXPECT_EQ(worker.Stop(), NuvPollingWorker::StopResult::NotRunning);
}

TEST(PollingWorker, WithComThePollRunsInAnApartment)
{
    NuvPollingWorker worker;
    std::atomic<int> answer{0};
    ASSERT_TRUE(worker.Start(10, [&] {
        // S_FALSE: this thread already has COM, in the same model.
        const HRESULT again = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE is a success code and adds to the thread's COM count, so it needs its own
        // CoUninitialize; a failed call must not be balanced.
        if (SUCCEEDED(again))
            ::CoUninitialize();
        // Any other result gives 2 instead of leaving 0, so the wait below ends at once and the
        // last check shows the wrong answer.
        answer = again == S_FALSE ? 1 : 2;
    }, true));
    ASSERT_TRUE(WaitFor([&] { return answer.load() != 0; }, 5000));
    (void)worker.Stop();
    EXPECT_EQ(answer.load(), 1);
}

// ---- the named-mutex watcher ----

class MutexWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name is ignored: each reading is whatever the test last put in m_present.
        m_watcher.SetReader([this](const std::wstring&) { return m_present.load(); });
    }
    // Stopped while the whole fixture is alive. m_watcher is declared first and so destroyed last,
    // after the reports its callback writes to.
    void TearDown() override { m_watcher.Stop(); }

    // Static because the request takes a plain function pointer; userValue brings the fixture
    // back. The return value tells the watcher whether the report was accepted.
    static bool Callback(int present, void* user)
    {
        auto* self = static_cast<MutexWatchTest*>(user);
        self->m_reports.push_back(present);
        return self->m_answer;
    }
    // The worker sleeps for an hour: the test polls by hand.
    NuvMutexWatchRequest Request()
    {
        NuvMutexWatchRequest request;
        request.mutexName = L"Local\\NuvShellTestsNeverRead";
        request.pollInterval = 3600 * 1000;
        request.callback = &Callback;
        request.userValue = this;
        return request;
    }
    // Plays readings ("P" present, "A" absent) into debounced polls; the
    // index (1-based) of each reported change.
    std::vector<int> Play(const char* readings)
    {
        std::vector<int> changes;
        for (int i = 0; readings[i]; ++i)
        {
            m_present = readings[i] == 'P';
            // Each character is one debounced poll. From a present state, "AAAAA" gives no change
            // four times and then a change at index 5.
            if (m_watcher.Poll(true) != kWatchNoChange)
                changes.push_back(i + 1);
        }
        return changes;
    }

    NuvFindMutex m_watcher;
    std::atomic<bool> m_present{false};
    std::vector<int> m_reports;
    bool m_answer = true;
};

TEST_F(MutexWatchTest, FiveDifferingReadingsFlipTheStateEvenWhenOthersComeBetween)
{
    struct Case
    {
        const char* readings;
        std::vector<int> changes;
    };
    // Every case starts from present. In "APAPAPAPA" the absent readings at 1, 3, 5, 7 and 9 take
    // the counter to -5, while the present ones between them leave it alone. In "AAAAAPPPPP" the
    // flip at 5 sets the counter back to 0, so the way back takes five more readings.
    const Case cases[] = {
        {"AAAAA", {5}},
        {"AAAA", {}},
        {"APAPAPAPA", {9}},
        {"AAAAAPPPPP", {5, 10}},
    };
    for (const Case& c : cases)
    {
        m_present = true;
        m_reports.clear();
        ASSERT_TRUE(m_watcher.Start(Request()));
        // The first reading is known and reported before Start returns.
        EXPECT_EQ(m_watcher.GetState(), kWatchPresent);
        // The braces hold one element, not a size: a single report with the value 1 for present.
        EXPECT_EQ(m_reports, std::vector<int>{1});
        EXPECT_EQ(Play(c.readings), c.changes) << c.readings;
        // Stop also forgets the state, so the next case reports its first reading afresh.
        m_watcher.Stop();
        EXPECT_EQ(m_watcher.GetState(), kWatchUnknown);
    }
}

TEST_F(MutexWatchTest, ACallbackAnsweringFalseHasTheNextChangeReportedAgain)
{
    m_present = false;
    ASSERT_TRUE(m_watcher.Start(Request()));
    // Set only after Start, so the first report, absent, is still accepted.
    m_answer = false;
    EXPECT_EQ(Play("PPPPP"), std::vector<int>{5});
    // Forgotten: the same reading counts as a change again, after five.
    EXPECT_EQ(m_watcher.GetState(), kWatchUnknown);
    m_answer = true;
    EXPECT_EQ(Play("PPPPP"), std::vector<int>{5});
    // The 0 comes from Start, the first 1 is the refused report and the second 1 its accepted
    // repeat.
    EXPECT_EQ(m_reports, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(m_watcher.GetState(), kWatchPresent);
}

TEST(FindMutex, OwnerModeHoldsTheMutexUntilStop)
{
    const wchar_t* name = L"Local\\NuvShellTestsOwnerMode";
    NuvFindMutex owner;
    NuvMutexWatchRequest request;
    request.mutexName = name;
    // Only the name is set, with no callback: Start then holds the mutex itself instead of
    // watching for it.
    ASSERT_TRUE(owner.Start(request));
    EXPECT_FALSE(owner.IsWatching());
    EXPECT_TRUE(IsNamedMutexPresent(name));
    owner.Stop();
    // A named mutex lives as long as a handle to it is open, so its absence shows that Stop closed
    // the owner's handle.
    EXPECT_FALSE(IsNamedMutexPresent(name));
}

TEST(FindMutex, AMutexOfAnotherAccountReadsPresent)
{
    // An empty DACL: the open fails with access denied, as for a mutex of
    // another account.
    const wchar_t* name = L"Local\\NuvShellTestsDenied";
    nuv::ScopedLocalMemory descriptor;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // "D:" is a DACL without entries, which grants access to nobody; a missing DACL would grant it
    // to everyone.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &sd, nullptr));
    // The conversion allocates the descriptor with LocalAlloc, so the guard has to free it on
    // every way out of the test.
    descriptor.Reset(sd);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, sd, FALSE};
    // The creator's handle is not checked against the new DACL, so creating succeeds where the
    // open below is refused.
    nuv::ScopedHandle mutex(::CreateMutexW(&attributes, FALSE, name));
    ASSERT_TRUE(mutex);
    nuv::ScopedHandle probe(::OpenMutexW(MUTEX_MODIFY_STATE, FALSE, name));
    EXPECT_FALSE(probe);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsNamedMutexPresent(name));
    // This closes the only handle, so the mutex is gone and the name is no longer found, rather
    // than found and denied.
    mutex.Reset();
    EXPECT_FALSE(IsNamedMutexPresent(name));
}

} // namespace
