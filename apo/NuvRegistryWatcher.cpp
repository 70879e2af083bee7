#include "NuvRegistryWatcher.h"

#include "NuvPendingPost.h"

namespace
{
constexpr wchar_t kDefaultKeyPath[] = L"SOFTWARE\\Nuv Labs\\APO\\";
constexpr size_t kMaxKeyPath = 259;
} // namespace

NuvRegistryWatcher::NuvRegistryWatcher(const wchar_t* keyPath)
    : m_keyPath(keyPath ? keyPath : kDefaultKeyPath),
      m_changeEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_stopEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    if (m_keyPath.size() > kMaxKeyPath)
        m_keyPath.resize(kMaxKeyPath);
}

NuvRegistryWatcher::~NuvRegistryWatcher()
{
    (void)SetCallback(nullptr, nullptr);
}

bool NuvRegistryWatcher::SetCallback(NuvRegistryWatcherCallback callback, void* userData)
{
    if (!callback)
    {
        StopWorker();
        m_key.Reset();
        m_callback = nullptr;
        m_userData = userData;
        return true;
    }
    if (m_callback)
        return false;
    m_callback = callback;
    m_userData = userData;
    // Windows signals a pending notification when its key is closed: a
    // stopped watcher that starts again must not report that as a change.
    if (!m_thread && m_changeEvent)
        ::ResetEvent(m_changeEvent.Get());
    // Armed before the worker starts, so the worker is the only one that
    // touches the key afterwards.
    (void)Arm();
    if (!m_thread && m_stopEvent)
    {
        // A stop signal left from a worker that was terminated must not end
        // the new one at once.
        ::ResetEvent(m_stopEvent.Get());
        m_thread.Reset(::CreateThread(nullptr, 0, &NuvRegistryWatcher::WorkerEntry, this, 0, nullptr));
    }
    return true;
}

bool NuvRegistryWatcher::Arm()
{
    if (!m_key && !m_keyPath.empty())
    {
        // Notify and query only: set-value would refuse a key the user may
        // only read, and the watcher never writes.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, KEY_NOTIFY | KEY_QUERY_VALUE,
                            m_key.Receive()) != ERROR_SUCCESS)
            m_key.Reset();
    }
    if (!m_key || !m_changeEvent)
        return false;
    return ::RegNotifyChangeKeyValue(m_key.Get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_changeEvent.Get(), TRUE) ==
           ERROR_SUCCESS;
}

DWORD WINAPI NuvRegistryWatcher::WorkerEntry(void* self)
{
    return static_cast<NuvRegistryWatcher*>(self)->Work();
}

DWORD NuvRegistryWatcher::Work()
{
    const HANDLE events[2] = {m_stopEvent.Get(), m_changeEvent.Get()};
    // Without a change event only the stop signal can end the wait.
    const DWORD count = events[1] ? 2 : 1;
    // Infinite until a notice is refused; then the pause before its next try.
    DWORD retryMs = INFINITE;
    nuv::PostRetryPause pause;
    for (;;)
    {
        const DWORD waited = ::WaitForMultipleObjects(count, events, FALSE, retryMs);
        if (waited == WAIT_OBJECT_0)
        {
            ::ResetEvent(m_stopEvent.Get());
            return 0;
        }
        const bool written = waited == WAIT_OBJECT_0 + 1;
        if (!written && waited != WAIT_TIMEOUT)
        {
            if (waited == WAIT_FAILED)
                ::Sleep(10);
            continue;
        }
        if (!m_callback)
            continue;
        // Renew first: a notification fires once per request, and a write
        // landing between the signal and a later renewal would never be
        // reported. The receiver reads the key after this point.
        if (written)
            (void)Arm();
        HKEY key = m_key.Get();
        nuv::ScopedLock lock(m_lock);
        // A refused notice is told again: the last write of a burst would
        // otherwise be read only at some later write, if one ever comes.
        if (m_callback(&key, m_userData) != 0)
        {
            retryMs = INFINITE;
            pause.Reset();
        }
        else
            retryMs = pause.Next();
    }
}

void NuvRegistryWatcher::StopWorker()
{
    if (!m_thread)
        return;
    ::SetEvent(m_stopEvent.Get());
    const DWORD waited = ::WaitForSingleObject(m_thread.Get(), kStopWaitMs);
    if (waited == WAIT_TIMEOUT && !::TerminateThread(m_thread.Get(), 0xFFFFFFFF))
        return;  // still running: keep it recorded
    m_thread.Reset();
}
