/*
 * Watches a named mutex or holds one, depending on whether Start gets a callback. When watching,
 * Start takes the first reading itself and the worker repeats Poll, whose readings pass through
 * m_debounce before the callback hears of them. Stop ends either mode.
 */
#include "NuvFindMutex.h"

bool IsNamedMutexPresent(const wchar_t* name)
{
    nuv::ScopedHandle mutex(::OpenMutexW(MUTEX_MODIFY_STATE, FALSE, name));
    if (mutex)
        return true;
    return ::GetLastError() == ERROR_ACCESS_DENIED;
}

NuvFindMutex::~NuvFindMutex()
{
    Stop();
}

bool NuvFindMutex::Start(const NuvMutexWatchRequest& request, bool withCom)
{
    // The old worker must be gone before the fields that its Poll reads are changed.
    Stop();
    m_mutexName = request.mutexName;
    m_pollInterval = request.pollInterval;
    m_callback = request.callback;
    m_userValue = request.userValue;
    if (m_callback)
    {
        (void)Poll(false);
        return m_worker.Start(static_cast<DWORD>(m_pollInterval), [this] { (void)Poll(true); }, withCom);
    }
    // Created without ownership, since a watcher only tests whether the name exists; the mutex
    // goes when its last handle closes.
    m_heldMutex.Reset(::CreateMutexW(nullptr, FALSE, m_mutexName.c_str()));
    return m_heldMutex.IsValid();
}

void NuvFindMutex::Stop()
{
    (void)m_worker.Stop();
    m_heldMutex.Reset();
    m_debounce.Reset();
}

int NuvFindMutex::GetState() const
{
    return m_debounce.state;
}

int NuvFindMutex::Poll(bool debounce)
{
    const bool present = m_reader ? m_reader(m_mutexName) : IsNamedMutexPresent(m_mutexName.c_str());
    const int result = m_debounce.Take(present ? kWatchPresent : kWatchAbsent, debounce);
    if (m_callback && result != kWatchNoChange)
    {
        if (!m_callback(result == kWatchPresent ? 1 : 0, m_userValue))
            m_debounce.state = kWatchUnknown;
    }
    return result;
}
