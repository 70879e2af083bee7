#include "NuvPollingWorker.h"

#include <optional>

namespace
{
// The stop event of the worker whose thread this is; none elsewhere.
thread_local HANDLE t_workerStop = nullptr;
} // namespace

bool NuvPollingWorker::PauseInPoll(DWORD ms)
{
    if (!t_workerStop)
    {
        ::Sleep(ms);
        return true;
    }
    return ::WaitForSingleObject(t_workerStop, ms) == WAIT_TIMEOUT;
}

bool NuvPollingWorker::Start(DWORD interval, std::function<void()> poll, bool withCom)
{
    (void)Stop();
    if (!m_stopEvent)
        m_stopEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_stopEvent)
        return false;
    m_interval = interval;
    m_withCom = withCom;
    m_poll = std::move(poll);
    m_thread.Reset(::CreateThread(nullptr, 0, &NuvPollingWorker::ThreadProc, this, 0, &m_threadId));
    return m_thread.IsValid();
}

NuvPollingWorker::StopResult NuvPollingWorker::Stop(DWORD limit)
{
    if (!m_thread)
        return StopResult::NotRunning;
    (void)::SetEvent(m_stopEvent.Get());
    StopResult result = StopResult::Ended;
    if (::WaitForSingleObject(m_thread.Get(), limit) != WAIT_OBJECT_0)
    {
        // A poll that hangs (a process snapshot, a shell call) must not hold
        // up the panel's end.
        (void)::TerminateThread(m_thread.Get(), static_cast<DWORD>(-1));
        (void)::WaitForSingleObject(m_thread.Get(), limit);
        result = StopResult::Terminated;
    }
    DWORD exitCode = 0;
    if (::GetExitCodeThread(m_thread.Get(), &exitCode))
        m_lastExitCode = exitCode;
    (void)::ResetEvent(m_stopEvent.Get());
    m_thread.Reset();
    m_threadId = 0;
    return result;
}

DWORD WINAPI NuvPollingWorker::ThreadProc(void* parameter)
{
    auto* worker = static_cast<NuvPollingWorker*>(parameter);
    t_workerStop = worker->m_stopEvent.Get();
    std::optional<nuv::ScopedCom> com;
    if (worker->m_withCom)
        com.emplace(COINIT_APARTMENTTHREADED);
    // A failed wait ends the thread as the event would.
    while (::WaitForSingleObject(worker->m_stopEvent.Get(), worker->m_interval) == WAIT_TIMEOUT)
    {
        if (worker->m_poll)
            worker->m_poll();
    }
    return 0;
}
