// The settings-key watcher, the key snapshot and the APO writer's observer.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ApoRegistryFixture.h"
#include "NuvRegistryKeySnapshot.h"
#include "NuvRegistryWatcher.h"
#include "NuvWaitFor.h"
#include "NuvWriteApoValue.h"

namespace
{
// Only an upper limit: a wait for an expected call ends as soon as the call comes.
constexpr DWORD kArrivalMs = 5000;
// Spent in full wherever a test expects silence, so it adds directly to the run time; made too
// short, it would miss a late call.
constexpr DWORD kQuietMs = 500;

struct Calls
{
    // Atomic because the callback runs on the watcher's worker while the test thread reads the
    // count.
    std::atomic<int> count{0};
    // An auto-reset event: one wait uses up the signal. Two calls before a wait leave a single
    // signal, which is why tests compare count as well.
    nuv::ScopedHandle signal{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

// Returns 1 to say that the notice was taken. A call without an open key still sets the signal but
// is not counted, so it shows up as a wrong count. The count goes up before the signal, so that a
// woken test reads the new number.
int Count(HKEY* key, void* userData)
{
    auto* calls = static_cast<Calls*>(userData);
    if (key && *key)
        calls->count.fetch_add(1);
    ::SetEvent(calls->signal.Get());
    return 1;
}

// A receiver whose queue refuses the first `refusals` notices (all of them
// with -1), as Windows refuses posts to a queue past its quota.
struct Refusing
{
    int refusals = 0;
    std::atomic<int> count{0};
};

// Returns 0 to refuse and 1 to take. With refusals at 25, calls 1 to 25 are refused and call 26 is
// taken; with -1 the first test fails and no call is taken.
int Refuse(HKEY*, void* userData)
{
    auto* refusing = static_cast<Refusing*>(userData);
    const int call = refusing->count.fetch_add(1) + 1;
    return refusing->refusals >= 0 && call > refusing->refusals ? 1 : 0;
}

// Waits for the next call; false when none came within ms.
bool NextCall(Calls& calls, DWORD ms)
{
    return ::WaitForSingleObject(calls.signal.Get(), ms) == WAIT_OBJECT_0;
}

class RegistryWatcher : public ::testing::Test
{
protected:
    // Starts from a fresh tree, clearing whatever an interrupted run left behind.
    void SetUp() override
    {
        m_path = L"Software\\Nuv Tests Watcher\\Key";
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests Watcher");
        // Closed when SetUp ends. A handle kept open would hold on to the old key after a test
        // deletes it.
        nuv::ScopedRegKey key;
        // Creating the subkey also creates the missing keys above it, so this one call makes the
        // watched key too.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (m_path + L"\\Sub").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, key.Receive(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests Watcher"); }

    std::wstring m_path;
    // Goes up with every write, so that no write stores the data already there.
    int m_next = 1;
    bool Write(const std::wstring& path) { return apotest::WriteDword(path, L"V", m_next++); }
};
} // namespace

TEST_F(RegistryWatcher, CallsBackOncePerValueWriteInTheKeyOnly)
{
    // Declared before the watcher and so destroyed after it: the worker must not call back into a
    // counter that is gone.
    Calls calls;
    NuvRegistryWatcher watcher(m_path.c_str());
    ASSERT_TRUE(watcher.SetCallback(&Count, &calls));
    ASSERT_TRUE(Write(m_path));
    ASSERT_TRUE(NextCall(calls, kArrivalMs));
    // The silence after the first call shows that one write is not told twice.
    EXPECT_FALSE(NextCall(calls, kQuietMs));
    EXPECT_EQ(calls.count.load(), 1);

    // A write in a subkey changes nothing in the watched key itself, so it must stay silent.
    ASSERT_TRUE(Write(m_path + L"\\Sub"));
    EXPECT_FALSE(NextCall(calls, kQuietMs));
    // Renewed after every call: the next write is reported too.
    ASSERT_TRUE(Write(m_path));
    ASSERT_TRUE(NextCall(calls, kArrivalMs));
    EXPECT_EQ(calls.count.load(), 2);
}

TEST_F(RegistryWatcher, ARefusedNoticeIsToldAgainWithoutAnotherWrite)
{
    // One write, its notice refused well past any count of tries a flood
    // could be given up after; told once more only until it is taken.
    Refusing refusing;
    refusing.refusals = 25;
    NuvRegistryWatcher watcher(m_path.c_str());
    ASSERT_TRUE(watcher.SetCallback(&Refuse, &refusing));
    ASSERT_TRUE(Write(m_path));
    // One write has to produce 26 calls: 25 refused and one taken. The limit is longer than
    // kArrivalMs to leave room for the repeats.
    ASSERT_TRUE(nuv::WaitFor([&] { return refusing.count.load() >= 26; }, 10000)) << refusing.count.load() << " calls";
    // Taken, it is told no more: the next call is the next write's.
    ASSERT_TRUE(Write(m_path));
    ASSERT_TRUE(nuv::WaitFor([&] { return refusing.count.load() >= 27; }, kArrivalMs));
    // 26 calls for the first write and one for the second.
    EXPECT_EQ(refusing.count.load(), 27);
}

TEST_F(RegistryWatcher, AWatcherWhoseNoticeIsAlwaysRefusedStopsAtOnce)
{
    Refusing refusing;
    refusing.refusals = -1;
    auto watcher = std::make_unique<NuvRegistryWatcher>(m_path.c_str());
    ASSERT_TRUE(watcher->SetCallback(&Refuse, &refusing));
    ASSERT_TRUE(Write(m_path));
    // By the third call the worker is certainly repeating a refused notice, which is the state the
    // stop has to break into.
    ASSERT_TRUE(nuv::WaitFor([&] { return refusing.count.load() >= 3; }, 10000)) << "not told again";
    const ULONGLONG start = ::GetTickCount64();
    watcher.reset();
    // Well before the stop's limit, past which the worker is terminated.
    EXPECT_LT(::GetTickCount64() - start, NuvRegistryWatcher::kStopWaitMs / 2);
}

TEST_F(RegistryWatcher, KeepsTheFirstCallbackAndRestarts)
{
    Calls first, second;
    NuvRegistryWatcher watcher(m_path.c_str());
    // Clearing a callback that was not set succeeds and starts no worker.
    EXPECT_TRUE(watcher.SetCallback(nullptr, nullptr));
    EXPECT_FALSE(watcher.IsRunning());
    ASSERT_TRUE(watcher.SetCallback(&Count, &first));
    // While one callback is set another is refused, and the write below must still reach the
    // first.
    EXPECT_FALSE(watcher.SetCallback(&Count, &second));
    ASSERT_TRUE(Write(m_path));
    ASSERT_TRUE(NextCall(first, kArrivalMs));
    EXPECT_EQ(second.count.load(), 0);

    // Clearing stops the worker, which frees the place for another callback; the same watcher can
    // then be started again.
    EXPECT_TRUE(watcher.SetCallback(nullptr, nullptr));
    EXPECT_FALSE(watcher.IsRunning());
    ASSERT_TRUE(Write(m_path));
    EXPECT_FALSE(NextCall(first, kQuietMs));
    ASSERT_TRUE(watcher.SetCallback(&Count, &second));
    EXPECT_TRUE(watcher.IsRunning());
    ASSERT_TRUE(Write(m_path));
    ASSERT_TRUE(NextCall(second, kArrivalMs));
    // Still 1: neither the write made while stopped nor the one after the restart reached the
    // first callback.
    EXPECT_EQ(first.count.load(), 1);
    EXPECT_EQ(second.count.load(), 1);
}

// Without MissingKey::WaitedFor, a key missing at the start is not picked up later. SetCallback
// still succeeds and the watcher counts as running, but creating the key and writing to it bring
// no call.
TEST_F(RegistryWatcher, MissingKeyNeverCallsBackNorHangs)
{
    Calls calls;
    const std::wstring missing = m_path + L"\\Not Yet";
    const ULONGLONG start = ::GetTickCount64();
    {
        // The inner scope puts the watcher's destruction inside the measured time.
        NuvRegistryWatcher watcher(missing.c_str());
        EXPECT_TRUE(watcher.SetCallback(&Count, &calls));
        EXPECT_TRUE(watcher.IsRunning());
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, missing.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_TRUE(Write(missing));
        EXPECT_FALSE(NextCall(calls, kQuietMs));
    }
    // Allows for the one quiet wait plus the longest stop.
    EXPECT_LT(::GetTickCount64() - start, kQuietMs + NuvRegistryWatcher::kStopWaitMs);
    EXPECT_EQ(calls.count.load(), 0);
}

TEST_F(RegistryWatcher, AKeyDeletedAndMadeAgainIsWatchedAgain)
{
    // As a driver update re-makes an endpoint's keys: the key goes, with its
    // parent or without, and comes back; the watcher reads the new key.
    const struct
    {
        const char* name;
        std::wstring deleted;  // the tree that goes
    } cases[] = {
        {"the key", m_path},
        {"its parent too", L"Software\\Nuv Tests Watcher"},
    };
    // Each round leaves the key in place at its end, so the next one starts its watcher on an
    // existing key.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Calls calls;
        NuvRegistryWatcher watcher(m_path.c_str());
        ASSERT_TRUE(watcher.SetCallback(&Count, &calls));
        ASSERT_TRUE(Write(m_path));
        ASSERT_TRUE(NextCall(calls, kArrivalMs));
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, c.deleted.c_str()), ERROR_SUCCESS);
        ASSERT_FALSE(apotest::KeyExists(m_path));
        // Whatever the deletion told, the key made again is opened by its
        // path and told as a change.
        while (NextCall(calls, kQuietMs))
        {
        }
        // Taken once the calls of the deletion have died down, so that only calls caused by making
        // the key again count below.
        const int before = calls.count.load();
        // The parent first, on its own, and then the key.
        const std::wstring parent = m_path.substr(0, m_path.rfind(L'\\'));
        nuv::ScopedRegKey made;
        // Where only the key was deleted, this just opens the parent that is still there. Either
        // way the parent alone must not be reported.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    made.Receive(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_FALSE(NextCall(calls, kQuietMs));
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        // The opening at the start is not counted, so the first reopening makes it 1. Both
        // conditions are polled together because the opening and the call may become visible at
        // different moments.
        EXPECT_TRUE(nuv::WaitFor([&] { return watcher.KeyOpenings() == 1 && calls.count.load() > before; },
                                 kArrivalMs))
            << watcher.KeyOpenings() << " openings, " << calls.count.load() - before << " calls";
        while (NextCall(calls, kQuietMs))
        {
        }
        // And its writes are heard, one call each.
        const int heard = calls.count.load();
        ASSERT_TRUE(Write(m_path));
        EXPECT_TRUE(NextCall(calls, kArrivalMs));
        EXPECT_FALSE(NextCall(calls, kQuietMs));
        EXPECT_EQ(calls.count.load(), heard + 1);
        // Another key coming and going below the parent is no news.
        const std::wstring sibling = m_path + L" Sibling";
        nuv::ScopedRegKey other;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, sibling.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    other.Receive(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_FALSE(NextCall(calls, kQuietMs));
        EXPECT_EQ(watcher.KeyOpenings(), 1u);
        // The handle is closed first, because a deleted key lingers until its last handle is
        // closed.
        other.Reset();
        (void)::RegDeleteTreeW(HKEY_LOCAL_MACHINE, sibling.c_str());
    }
}

TEST_F(RegistryWatcher, AKeyInTheGapOfItsMakingAgainIsWaitedFor)
{
    // The watch starts while a driver update has the key deleted (with its
    // parent or without), and the gap comes again and again.
    const struct
    {
        const char* name;
        std::wstring deleted;
    } cases[] = {
        {"the key", m_path},
        {"its parent too", L"Software\\Nuv Tests Watcher"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The order of the cases matters. The first leaves the key deleted but its parent present,
        // so the second can delete the parent. The other way round, deleting the key would find
        // nothing and fail this check.
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, c.deleted.c_str()), ERROR_SUCCESS);
        Calls calls;
        // This mode makes the watcher wait for a key that is missing when the watch starts.
        NuvRegistryWatcher watcher(m_path.c_str(), NuvRegistryWatcher::MissingKey::WaitedFor);
        ASSERT_TRUE(watcher.SetCallback(&Count, &calls));
        // Each round makes the key, writes to it and deletes it again, so the number of openings
        // must equal the round: 1, 2, 3.
        for (unsigned gap = 1; gap <= 3; ++gap)
        {
            SCOPED_TRACE(gap);
            while (NextCall(calls, kQuietMs / 5))
            {
            }
            // The short drain above has taken the calls of the last deletion, so a higher count
            // below belongs to the new key.
            const int before = calls.count.load();
            nuv::ScopedRegKey key;
            // Makes the parent and the key in one call when both are gone, so the watcher may find
            // the key already there when it learns of the parent.
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        key.Receive(), nullptr),
                      ERROR_SUCCESS);
            EXPECT_TRUE(nuv::WaitFor([&] { return watcher.KeyOpenings() == gap && calls.count.load() > before; },
                                     kArrivalMs))
                << watcher.KeyOpenings() << " openings, " << calls.count.load() - before << " calls";
            while (NextCall(calls, kQuietMs))
            {
            }
            // Its writes are heard.
            const int heard = calls.count.load();
            ASSERT_TRUE(Write(m_path));
            EXPECT_TRUE(NextCall(calls, kArrivalMs));
            // Asks only that the write is heard, not for exactly one call.
            EXPECT_GT(calls.count.load(), heard);
            // Closed before the deletion, so that the key is really gone when the next round makes
            // it again.
            key.Reset();
            ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, c.deleted.c_str()), ERROR_SUCCESS);
        }
    }
}

// Here the worker is idle, waiting for a change, and destruction must wake it before the stop's
// limit. The write afterwards must reach no one.
TEST_F(RegistryWatcher, DestroyingAWaitingWatcherEndsItsWorker)
{
    Calls calls;
    auto watcher = std::make_unique<NuvRegistryWatcher>(m_path.c_str());
    ASSERT_TRUE(watcher->SetCallback(&Count, &calls));
    const ULONGLONG start = ::GetTickCount64();
    watcher.reset();
    EXPECT_LT(::GetTickCount64() - start, NuvRegistryWatcher::kStopWaitMs);
    ASSERT_TRUE(Write(m_path));
    EXPECT_FALSE(NextCall(calls, kQuietMs));
}

TEST(RegistryWatcherPath, DefaultsToTheApoSettingsRoot)
{
    EXPECT_EQ(NuvRegistryWatcher().KeyPath(), L"SOFTWARE\\Nuv Labs\\APO\\");
    // A path is cut to 259 characters, which is MAX_PATH less its terminating null.
    EXPECT_EQ(NuvRegistryWatcher(std::wstring(300, L'k').c_str()).KeyPath().size(), 259u);
}

// Builds a later snapshot per case and compares it with the same earlier one. Value names ignore
// case, as the registry does. A later time counts as a change even when the data is equal, since
// the key was written again; a snapshot without a time is compared by its values alone.
TEST(RegistryKeySnapshot, ChangesThatCount)
{
    // Static, so that the lambdas can take their addresses without a capture; with a capture they
    // would not convert to the function pointer in Case.
    static const DWORD one = 1, two = 2;
    // The low part comes first in a FILETIME, so these two differ only there.
    const FILETIME early{100, 1}, late{200, 1};
    struct Case
    {
        const char* what;
        void (*later)(NuvRegistryKeySnapshot&, const FILETIME&, const FILETIME&);
        bool differs;
    };
    // The earlier snapshot holds "Value"=1 (REG_DWORD) at time early.
    const Case cases[] = {
        {"same value, same time",
         [](NuvRegistryKeySnapshot& s, const FILETIME& e, const FILETIME&) { s.Record(L"Value", REG_DWORD, &one, 4, &e); },
         false},
        {"name in other case",
         [](NuvRegistryKeySnapshot& s, const FILETIME& e, const FILETIME&) { s.Record(L"VALUE", REG_DWORD, &one, 4, &e); },
         false},
        {"other data",
         [](NuvRegistryKeySnapshot& s, const FILETIME& e, const FILETIME&) { s.Record(L"Value", REG_DWORD, &two, 4, &e); },
         true},
        {"other type",
         [](NuvRegistryKeySnapshot& s, const FILETIME& e, const FILETIME&) { s.Record(L"Value", REG_BINARY, &one, 4, &e); },
         true},
        {"one more value",
         [](NuvRegistryKeySnapshot& s, const FILETIME& e, const FILETIME&) {
             s.Record(L"Value", REG_DWORD, &one, 4, &e);
             s.Record(L"Other", REG_DWORD, &one, 4, &e);
         },
         true},
        {"same data, later time",
         [](NuvRegistryKeySnapshot& s, const FILETIME&, const FILETIME& l) { s.Record(L"Value", REG_DWORD, &one, 4, &l); },
         true},
        {"same data, no time",
         [](NuvRegistryKeySnapshot& s, const FILETIME&, const FILETIME&) { s.Record(L"Value", REG_DWORD, &one, 4, nullptr); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NuvRegistryKeySnapshot earlier, later;
        earlier.Record(L"Value", REG_DWORD, &one, 4, &early);
        c.later(later, early, late);
        // Called on the earlier snapshot with the later one as argument, the direction in which
        // the table states its results.
        EXPECT_EQ(earlier.Differs(later), c.differs);
    }
}

TEST_F(RegistryWatcher, SnapshotReadsTheKeyAsTheWriterRecordsIt)
{
    // What an own write records must equal what a later read finds.
    struct Recorder : INuvApoWriteObserver
    {
        void OnApoValueWritten(const NuvApoValueWrite& write) override
        {
            ++calls;
            path = write.keyPath;
            // Adds the write to a snapshot that began as a full read of the key, so that it should
            // stay equal to the key's real content.
            recorded.Record(write.valueName, write.type, write.data, write.size, write.lastWriteTime);
        }
        int calls = 0;
        std::wstring path;
        NuvRegistryKeySnapshot recorded;
    } recorder;
    ASSERT_TRUE(apotest::WriteDword(m_path, L"Kept", 4));
    // The starting read brings in "Kept", which the observer is not told about; without it the
    // comparison at the end would miss a value.
    ASSERT_TRUE(recorder.recorded.Read(m_path));
    EXPECT_EQ(recorder.recorded.ValueCount(), 1u);
    EXPECT_TRUE(recorder.recorded.HasTime());

    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()),
              ERROR_SUCCESS);
    NuvAddApoWriteObserver(&recorder);
    const DWORD value = 9;
    const LSTATUS written = NuvWriteApoValue(key.Get(), m_path, L"New", REG_DWORD, &value, sizeof value);
    // A refused write is no write.
    const LSTATUS refused = NuvWriteApoValue(nullptr, m_path, L"Lost", REG_DWORD, &value, sizeof value);
    // Removed before the checks on the results: a failing ASSERT leaves the test, and the
    // registered pointer would then outlive the local recorder.
    NuvRemoveApoWriteObserver(&recorder);
    ASSERT_EQ(written, ERROR_SUCCESS);
    EXPECT_NE(refused, ERROR_SUCCESS);
    // Two writes were tried but only the successful one is reported.
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.path, m_path);

    NuvRegistryKeySnapshot now;
    ASSERT_TRUE(now.Read(m_path));
    EXPECT_EQ(now.ValueCount(), 2u);
    // Times count too, so this also requires that the time handed to the observer is the one the
    // key shows when read.
    EXPECT_FALSE(recorder.recorded.Differs(now));

    NuvRegistryKeySnapshot missing;
    // A failed Read leaves the snapshot without values.
    EXPECT_FALSE(missing.Read(m_path + L"\\Not There"));
    EXPECT_EQ(missing.ValueCount(), 0u);
}

TEST(ApoWriteObserver, ResetLeavesANewerObserver)
{
    struct Quiet : INuvApoWriteObserver
    {
        void OnApoValueWritten(const NuvApoValueWrite&) override { ++calls; }
        int calls = 0;
    } older, newer;
    NuvAddApoWriteObserver(&older);
    NuvAddApoWriteObserver(&newer);
    // Removal goes by the pointer given, so taking away the older observer must leave the newer
    // one registered.
    NuvRemoveApoWriteObserver(&older);
    const std::wstring path = L"Software\\Nuv Tests Observer";
    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    const DWORD value = 1;
    EXPECT_EQ(NuvWriteApoValue(key.Get(), path, L"V", REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    NuvRemoveApoWriteObserver(&newer);
    EXPECT_EQ(NuvWriteApoValue(key.Get(), path, L"V", REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    key.Reset();
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    EXPECT_EQ(older.calls, 0);
    // The newer observer hears the write made while it is registered and not the one after its
    // removal.
    EXPECT_EQ(newer.calls, 1);
}

TEST(ApoWriteObserver, ResetReturnsOnlyWhenNoWriteIsInsideTheObserver)
{
    // An observer that stays a while inside every call, and a thread that
    // writes all the time: a reset that did not wait would return while a
    // call is inside, and the observer would be freed under it.
    struct Slow : INuvApoWriteObserver
    {
        // The inside flag stays up for the length of the sleep, a wide window in which a removal
        // that did not wait would be caught.
        void OnApoValueWritten(const NuvApoValueWrite&) override
        {
            inside.store(true);
            calls.fetch_add(1);
            ::Sleep(2);
            inside.store(false);
        }
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    };
    // Shared with the writer thread, so it has to stay alive until that thread has ended.
    struct Writer
    {
        std::wstring path = L"Software\\Nuv Tests Slow Observer";
        std::atomic<bool> stop{false};
    } writer;
    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, writer.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    // The thread opens its own handle; this one was needed only to create the key.
    key.Reset();
    nuv::ScopedHandle thread(::CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* w = static_cast<Writer*>(parameter);
            nuv::ScopedRegKey own;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, w->path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                own.Receive()) != ERROR_SUCCESS)
                return 1;
            // A new number each time round, written without a pause, so that a removal is likely
            // to meet a call in progress.
            for (DWORD value = 0; !w->stop.load(); ++value)
                (void)NuvWriteApoValue(own.Get(), w->path, L"V", REG_DWORD, &value, sizeof value);
            return 0;
        },
        &writer, 0, nullptr));
    ASSERT_TRUE(thread);

    int insideAtReset = 0, callsAfterReset = 0, rounds = 0;
    // The overlap depends on timing, so it is tried 50 times, each with a new observer that is
    // freed when its round ends.
    for (; rounds < 50; ++rounds)
    {
        auto slow = std::make_unique<Slow>();
        NuvAddApoWriteObserver(slow.get());
        const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
        // Waits for the first call, so that the removal below happens while the writer is known to
        // reach this observer.
        while (slow->calls.load() == 0 && ::GetTickCount64() < end)
            ::Sleep(0);
        if (slow->calls.load() == 0)
            break;
        NuvRemoveApoWriteObserver(slow.get());
        // Read straight after the removal: a flag still up means that it returned during a call.
        insideAtReset += slow->inside.load() ? 1 : 0;
        // The count must then stand still for 5 ms, longer than a call's own sleep, while the
        // writer goes on writing.
        const int calls = slow->calls.load();
        ::Sleep(5);
        callsAfterReset += slow->calls.load() - calls;
    }
    // The thread is stopped and waited for before its key is deleted and before writer goes out of
    // scope.
    writer.stop.store(true);
    EXPECT_EQ(::WaitForSingleObject(thread.Get(), kArrivalMs), WAIT_OBJECT_0);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, writer.path.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, writer.path.c_str());
    // Fewer than 50 means that an observer got no call in time, in which case the two zeros below
    // would prove little.
    EXPECT_EQ(rounds, 50);
    EXPECT_EQ(insideAtReset, 0);
    EXPECT_EQ(callsAfterReset, 0);
}
