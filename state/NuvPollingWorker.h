#pragma once
// The thread under both of the shell's polling watchers (companion programs,
// named mutex): it sleeps on its stop event for one interval, polls, and ends
// when the event is signalled. What the poll reports it only posts or
// stores: a worker never calls into the hive or a back end.

#include <windows.h>

#include <functional>

#include "NuvScopedWin.h"

class NuvPollingWorker
{
public:
    enum class StopResult
    {
        NotRunning, // no thread was running
        Ended,      // the thread saw the event and ended (exit code 0)
        Terminated, // it did not end within the limit (exit code -1)
    };

    NuvPollingWorker() = default;
    ~NuvPollingWorker() { (void)Stop(); }
    NuvPollingWorker(const NuvPollingWorker&) = delete;
    NuvPollingWorker& operator=(const NuvPollingWorker&) = delete;

    // Stops a running thread first. withCom: the thread runs in a COM
    // apartment for its whole life (ShellExecuteW needs one). False when the
    // event or the thread cannot be made.
    [[nodiscard]] bool Start(DWORD interval, std::function<void()> poll, bool withCom);
    // Signals, waits up to limit, terminates a thread that did not end, and
    // resets the event for the next Start. Harmless when nothing runs.
    StopResult Stop(DWORD limit = 5000);
    bool IsRunning() const { return m_thread.IsValid(); }
    // A pause inside a poll: on a worker's own thread it ends early, false,
    // as soon as that worker is told to stop, so a poll that keeps trying
    // never holds up the stop; true when the time ran out. On any other
    // thread a plain sleep.
    static bool PauseInPoll(DWORD ms);
    // The exit code of the thread the last Stop ended (0 or -1).
    DWORD LastExitCode() const { return m_lastExitCode; }
    DWORD ThreadId() const { return m_threadId; }

private:
    static DWORD WINAPI ThreadProc(void* parameter);

    nuv::ScopedHandle m_stopEvent; // made once, unnamed, manual reset
    nuv::ScopedHandle m_thread;
    DWORD m_threadId = 0;
    DWORD m_interval = 0;
    bool m_withCom = false;
    std::function<void()> m_poll;
    DWORD m_lastExitCode = 0;
};
