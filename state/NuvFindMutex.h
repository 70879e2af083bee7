#pragma once
// The watch of a named mutex that another component holds while it is
// loaded (the capture APO). With a callback it polls on a worker thread and
// reports debounced changes; without one it creates and holds the mutex
// itself (how a test or a tool plays that component).

#include <windows.h>

#include <functional>
#include <string>

#include "NuvPollingWorker.h"
#include "NuvScopedWin.h"
#include "NuvWatchRules.h"

// The capture APO's mutex, which the shell and the Voice Pro panel watch.
inline constexpr const wchar_t* kCaptureApoMutexName = L"Global\\com.nuvlabs.captureapomutex";

// present: 1 or 0. A false answer forgets the state, so the next reading is
// reported again.
using NuvMutexCallback = bool (*)(int present, void* userValue);

struct NuvMutexWatchRequest
{
    std::wstring mutexName;
    int pollInterval = 300;
    NuvMutexCallback callback = nullptr;
    void* userValue = nullptr;
};

// One reading of a named mutex: present when it opens, or when it exists but
// belongs to another account (access denied).
bool IsNamedMutexPresent(const wchar_t* name);

// One reading of a named mutex; true for present.
using NuvMutexReader = std::function<bool(const std::wstring& name)>;

class NuvFindMutex
{
public:
    NuvFindMutex() = default;
    virtual ~NuvFindMutex();
    NuvFindMutex(const NuvFindMutex&) = delete;
    NuvFindMutex& operator=(const NuvFindMutex&) = delete;

    // Watch mode (a callback): the first reading is taken and reported on
    // the calling thread before this returns; true when the worker runs.
    // withCom: the worker runs in a COM apartment (a callback that starts a
    // program). Owner mode (no callback): true when the mutex is held.
    bool Start(const NuvMutexWatchRequest& request, bool withCom = false);
    // Stops the worker, gives the held mutex back, forgets state and counter.
    void Stop();
    // kWatchNoChange, or the new state.
    int Poll(bool debounce);

    int GetState() const;
    bool IsWatching() const { return m_worker.IsRunning(); }
    bool IsHolding() const { return m_heldMutex.IsValid(); }
    DWORD WorkerThreadId() const { return m_worker.ThreadId(); }

    // Seam for the debounce tables; empty restores OpenMutexW.
    void SetReader(NuvMutexReader reader) { m_reader = std::move(reader); }

private:
    std::wstring m_mutexName;
    int m_pollInterval = 300;
    NuvMutexCallback m_callback = nullptr;
    void* m_userValue = nullptr;
    NuvPollingWorker m_worker;
    nuv::ScopedHandle m_heldMutex;
    // Written by Poll on one thread at a time: the caller's during Start, the
    // worker's after it; Stop reads it only once the worker is gone.
    NuvMutexDebounce m_debounce;
    NuvMutexReader m_reader;
};
