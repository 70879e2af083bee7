#include "NuvRegistryWatcher.h"

#include "NuvApoTreeKey.h"
#include "NuvPendingPost.h"

namespace
{
constexpr wchar_t kDefaultKeyPath[] = L"SOFTWARE\\Nuv Labs\\APO\\";
constexpr size_t kMaxKeyPath = 259;
// Notify and query only: set-value would refuse a key the user may only
// read, and the watcher never writes.
constexpr REGSAM kWatchRights = KEY_NOTIFY | KEY_QUERY_VALUE;

// Whether the handle is one of a key deleted since it was opened: Windows
// then refuses every request on it.
bool IsDeletedKey(HKEY key)
{
    return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr) == ERROR_KEY_DELETED;
}
} // namespace

NuvRegistryWatcher::NuvRegistryWatcher(const wchar_t* keyPath, MissingKey missing)
    : m_keyPath(keyPath ? keyPath : kDefaultKeyPath),
      m_missing(missing),
      m_changeEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_nameEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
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
        m_parent.Reset();
        m_parentArmed = false;
        m_wasOpen = false;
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
    if (!m_thread && m_nameEvent)
        ::ResetEvent(m_nameEvent.Get());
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
        if (m_wasOpen)
            (void)Reopen();
        else if (NuvOpenApoKey(m_keyPath, kWatchRights, false, m_key.Receive()) == ERROR_SUCCESS)
            m_wasOpen = true;
        else
        {
            m_key.Reset();
            // In the gap of a key being made again: looked for as a deleted
            // one, from its nearest parent.
            m_wasOpen = m_missing == MissingKey::WaitedFor;
        }
    }
    bool armed = false;
    if (m_key && m_changeEvent)
    {
        LSTATUS status =
            ::RegNotifyChangeKeyValue(m_key.Get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_changeEvent.Get(), TRUE);
        if (status == ERROR_KEY_DELETED && Reopen())
            status =
                ::RegNotifyChangeKeyValue(m_key.Get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_changeEvent.Get(), TRUE);
        armed = status == ERROR_SUCCESS;
    }
    if (!m_parentArmed)
        ArmParent();
    return armed;
}

bool NuvRegistryWatcher::Reopen()
{
    if (!m_wasOpen || m_keyPath.empty() || (m_key && !IsDeletedKey(m_key.Get())))
        return false;
    m_key.Reset();
    // By its path, as at the first opening: the key made again is a key of
    // its maker's, checked as any other.
    nuv::ScopedRegKey key;
    if (NuvOpenApoKey(m_keyPath, kWatchRights, false, key.Receive()) != ERROR_SUCCESS)
        return false;
    m_key = std::move(key);
    // Watched from its own parent again, which may be a key made again too.
    m_parent.Reset();
    m_parentArmed = false;
    m_reopenings.fetch_add(1);
    return true;
}

void NuvRegistryWatcher::ArmParent()
{
    if (!m_wasOpen || !m_nameEvent)
        return;
    // While the key is missing the nearest parent is looked for at every
    // name change: the one watched may have made the next one down.
    if (m_parent && (!m_key || IsDeletedKey(m_parent.Get())))
        m_parent.Reset();
    if (!m_parent)
    {
        // The nearest parent that exists: when the key's own went too, the
        // one above it tells when that is made again, and so on down.
        std::wstring path = m_keyPath;
        while (!path.empty() && path.back() == L'\\')
            path.pop_back();
        for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos && cut > 0; cut = path.rfind(L'\\'))
        {
            path.resize(cut);
            if (NuvOpenApoKey(path, KEY_NOTIFY, false, m_parent.Receive()) == ERROR_SUCCESS)
                break;
            m_parent.Reset();
        }
    }
    // One request at a time: a request on a handle stays until it fires.
    m_parentArmed = m_parent && ::RegNotifyChangeKeyValue(m_parent.Get(), FALSE, REG_NOTIFY_CHANGE_NAME,
                                                          m_nameEvent.Get(), TRUE) == ERROR_SUCCESS;
}

DWORD WINAPI NuvRegistryWatcher::WorkerEntry(void* self)
{
    return static_cast<NuvRegistryWatcher*>(self)->Work();
}

DWORD NuvRegistryWatcher::Work()
{
    const HANDLE events[3] = {m_stopEvent.Get(), m_changeEvent.Get(), m_nameEvent.Get()};
    // Without a change event only the stop signal can end the wait.
    const DWORD count = !events[1] ? 1 : events[2] ? 3 : 2;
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
        const bool renamed = waited == WAIT_OBJECT_0 + 2;
        if (!written && !renamed && waited != WAIT_TIMEOUT)
        {
            if (waited == WAIT_FAILED)
                ::Sleep(10);
            continue;
        }
        if (renamed)
        {
            // A key below the parent came or went: the watched one only
            // matters when it is another key now.
            m_parentArmed = false;
            const bool taken = Reopen();
            (void)Arm();
            if (!taken)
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
