#include "NuvWriteApoValue.h"

#include <algorithm>
#include <vector>

#include "NuvScopedWin.h"

namespace
{
// Writes share the lock for the whole call into the observers; adding or
// removing one holds it alone. So a removal returns only once no write is
// inside the observer it removed, and that observer may be destroyed at once.
struct ObserverList
{
    nuv::SrwLock lock;
    std::vector<INuvApoWriteObserver*> observers;
};
ObserverList g_list;
} // namespace

LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                         const void* data, DWORD size)
{
    const LSTATUS status =
        ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        return status;
    nuv::ScopedSharedLock shared(g_list.lock);
    if (g_list.observers.empty())
        return status;
    // Read on the same handle at once: the time must be the one this write
    // left, so that the watchers later find nothing new in it.
    FILETIME written{};
    const bool haveTime = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, &written) == ERROR_SUCCESS;
    for (INuvApoWriteObserver* observer : g_list.observers)
        observer->OnApoValueWritten({keyPath, valueName, type, data, size, haveTime ? &written : nullptr});
    return status;
}

void NuvAddApoWriteObserver(INuvApoWriteObserver* observer)
{
    if (!observer)
        return;
    nuv::ScopedExclusiveLock alone(g_list.lock);
    if (std::find(g_list.observers.begin(), g_list.observers.end(), observer) == g_list.observers.end())
        g_list.observers.push_back(observer);
}

void NuvRemoveApoWriteObserver(INuvApoWriteObserver* observer)
{
    nuv::ScopedExclusiveLock alone(g_list.lock);
    g_list.observers.erase(std::remove(g_list.observers.begin(), g_list.observers.end(), observer),
                           g_list.observers.end());
}
