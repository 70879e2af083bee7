#pragma once
// Watches the values of one key below HKEY_LOCAL_MACHINE on a worker thread
// and calls a callback each time the registry reports a value write there
// (not in subkeys). The APO audio system keeps one on the current endpoint's
// settings key; its callback only posts a message to the GUI thread.
//
// The key is opened for notify and query only, through the settings tree's
// one door (NuvOpenApoKey: no registry link followed): the watcher never
// writes, and a key the user may only read (a codec vendor's plug-in key)
// stays watchable. The notification is renewed before the callback runs, so
// a write that lands while the callback runs signals again.
//
// A key can be deleted and made again under the watcher (a driver update
// re-makes an endpoint's keys): a handle to the deleted key would never
// report again. So while its key is open the watcher also watches the names
// below the key's parent, and a key found deleted (its renewal refused, or a
// name change there) is opened again by its path once it exists; the callback
// then runs as for a write, and KeyOpenings counts up, so the receiver reads
// the new key afresh. A key that cannot be opened when watching starts is
// waited for the same way only when the watcher is told it is one in that
// gap (MissingKey::WaitedFor).

#include <windows.h>

#include <atomic>
#include <string>

#include "NuvScopedWin.h"

// Called on the worker thread, under the watcher's lock, with the watched
// key's handle. It answers 0 when its notice was not taken (a post Windows
// refused): the worker calls it again after a short pause, without another
// write, until it answers non-zero or the watcher stops. It must not wait
// for the thread that owns the watcher.
using NuvRegistryWatcherCallback = int (*)(HKEY* key, void* userData);

class NuvRegistryWatcher
{
public:
    // How long stopping waits for the worker before it is terminated.
    static constexpr DWORD kStopWaitMs = 4000;

    // What a key that cannot be opened when watching starts is taken for.
    enum class MissingKey
    {
        // One that never was: not waited for.
        NotWaitedFor,
        // One in the gap between its deletion and its making again (an
        // endpoint's settings key, which a driver update re-makes): waited
        // for as a deleted one is, and opened once it exists.
        WaitedFor,
    };

    // keyPath below HKEY_LOCAL_MACHINE (at most 259 characters are kept);
    // null watches the APO settings root "SOFTWARE\Nuv Labs\APO\".
    explicit NuvRegistryWatcher(const wchar_t* keyPath = nullptr, MissingKey missing = MissingKey::NotWaitedFor);
    ~NuvRegistryWatcher();
    NuvRegistryWatcher(const NuvRegistryWatcher&) = delete;
    NuvRegistryWatcher& operator=(const NuvRegistryWatcher&) = delete;

    // A callback starts watching: false, nothing changed, when one is set
    // already; otherwise true, also when the key cannot be opened (the worker
    // then only waits to be stopped). Null stops watching and closes the key;
    // true.
    bool SetCallback(NuvRegistryWatcherCallback callback, void* userData);

    const std::wstring& KeyPath() const { return m_keyPath; }
    // Whether a worker thread is recorded.
    bool IsRunning() const { return m_thread.IsValid(); }
    // How often the key was opened anew after it was found deleted; any
    // thread.
    unsigned KeyOpenings() const { return m_reopenings.load(); }

private:
    static DWORD WINAPI WorkerEntry(void* self);
    DWORD Work();
    bool Arm();
    // The key's handle is one of a deleted key, or none is open: opened by
    // its path again when it was open once. True when a new key is open.
    bool Reopen();
    // Watches the names below the nearest existing parent of the key.
    void ArmParent();
    void StopWorker();

    std::wstring m_keyPath;
    nuv::ScopedRegKey m_key;
    // The key's nearest existing parent, for its names; open only once the
    // key was.
    nuv::ScopedRegKey m_parent;
    bool m_wasOpen = false;
    bool m_parentArmed = false;
    const MissingKey m_missing;
    std::atomic<unsigned> m_reopenings{0};
    nuv::ScopedHandle m_changeEvent;
    nuv::ScopedHandle m_nameEvent;
    nuv::ScopedHandle m_stopEvent;
    nuv::ScopedHandle m_thread;
    NuvRegistryWatcherCallback m_callback = nullptr;
    void* m_userData = nullptr;
    nuv::CriticalSection m_lock;
};
