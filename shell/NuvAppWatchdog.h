#pragma once
// The watchdog of the companion programs a skin names ("Watchdog_0",
// "Watchdog_1", ...): it polls on a worker thread whether any of them runs
// and reports each change; while none runs the main panel stands by.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "INuvSkinningSource.h"
#include "NuvPollingWorker.h"
#include "NuvWatchRules.h"

// running: 1 some companion runs, 0 none.
using NuvWatchdogCallback = void (*)(int running, void* userValue);
// The file names of the running processes; false when no list can be taken.
using NuvProcessLister = std::function<bool(std::vector<std::wstring>& names)>;
// Whether a top-level window of that class exists.
using NuvWindowClassFinder = std::function<bool(const std::wstring& windowClass)>;

// The processes through a Toolhelp snapshot, by their bare file names.
bool ListRunningProcesses(std::vector<std::wstring>& names);

class NuvAppWatchdog
{
public:
    static constexpr DWORD kPollIntervalMs = 300;

    NuvAppWatchdog();
    virtual ~NuvAppWatchdog();
    NuvAppWatchdog(const NuvAppWatchdog&) = delete;
    NuvAppWatchdog& operator=(const NuvAppWatchdog&) = delete;

    // Polls once on the calling thread (that first poll always reports),
    // then on the worker. False, with no entries, no thread and no callback,
    // when an entry has no executable name.
    virtual bool Start(const std::vector<NuvWatchEntry>& entries, NuvWatchdogCallback callback, void* userValue);
    virtual bool WatchApplication(const NuvWatchEntry& entry, NuvWatchdogCallback callback, void* userValue);
    // Stops the worker and resets the state to 0.
    virtual void Stop();

    // One poll: kWatchNoChange, or the new state (kWatchPresent, kWatchAbsent).
    int Poll();
    NuvPollingWorker::StopResult StopThread(DWORD limit = 5000);

    int GetState() const { return m_state.load(); }
    bool IsThreadRunning() const { return m_worker.IsRunning(); }
    DWORD WorkerThreadId() const { return m_worker.ThreadId(); }
    const std::vector<NuvWatchEntry>& Entries() const { return m_entries; }

    // Seams; empty restores the real calls. Set only while no thread runs.
    void SetProcessLister(NuvProcessLister lister) { m_lister = std::move(lister); }
    void SetWindowClassFinder(NuvWindowClassFinder finder) { m_finder = std::move(finder); }

private:
    bool IsEntryRunning(const NuvWatchEntry& entry);

    std::atomic<int> m_state{kWatchUnknown};
    NuvPollingWorker m_worker;
    NuvWatchdogCallback m_callback = nullptr;
    void* m_userValue = nullptr;
    std::vector<NuvWatchEntry> m_entries;
    NuvProcessLister m_lister;
    NuvWindowClassFinder m_finder;
};

// Whether the layout source has the global property "Watchdog_<index>".
bool FindWatchdogSetting(INuvSkinningSource* source, int index);
// The entries of "Watchdog_0", "Watchdog_1", ... up to the first index the
// skin lacks.
std::vector<NuvWatchEntry> ReadWatchdogList(INuvSkinningSource* source);

// The start's callback: the user value is the main panel's
// NuvAurelMainWindow face, told whether no companion runs.
void OnWatchdogCallback(int running, void* userValue);
