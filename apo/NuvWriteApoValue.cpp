#include "NuvWriteApoValue.h"

#include "NuvScopedWin.h"

namespace
{
// Writes share the lock for the whole call into the observer; setting or
// emptying the slot holds it alone. So a reset returns only once no write is
// inside the observer it removed, and that observer may be destroyed at once.
// (Several observers would be a list under the same lock.)
struct ObserverSlot
{
    nuv::SrwLock lock;
    INuvApoWriteObserver* observer = nullptr;
};
ObserverSlot g_slot;
} // namespace

LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                         const void* data, DWORD size)
{
    const LSTATUS status =
        ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        return status;
    nuv::ScopedSharedLock shared(g_slot.lock);
    INuvApoWriteObserver* observer = g_slot.observer;
    if (!observer)
        return status;
    // Read on the same handle at once: the time must be the one this write
    // left, so that the watcher later finds nothing new in it.
    FILETIME written{};
    const bool haveTime = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, &written) == ERROR_SUCCESS;
    observer->OnApoValueWritten({keyPath, valueName, type, data, size, haveTime ? &written : nullptr});
    return status;
}

void NuvSetApoWriteObserver(INuvApoWriteObserver* observer)
{
    nuv::ScopedExclusiveLock alone(g_slot.lock);
    g_slot.observer = observer;
}

void NuvResetApoWriteObserver(INuvApoWriteObserver* observer)
{
    nuv::ScopedExclusiveLock alone(g_slot.lock);
    if (g_slot.observer == observer)
        g_slot.observer = nullptr;
}
