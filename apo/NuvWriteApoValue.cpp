#include "NuvWriteApoValue.h"

#include <atomic>

namespace
{
std::atomic<INuvApoWriteObserver*> g_observer{nullptr};
} // namespace

LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                         const void* data, DWORD size)
{
    const LSTATUS status =
        ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        return status;
    INuvApoWriteObserver* observer = g_observer.load();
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
    g_observer.store(observer);
}

void NuvResetApoWriteObserver(INuvApoWriteObserver* observer)
{
    INuvApoWriteObserver* expected = observer;
    g_observer.compare_exchange_strong(expected, nullptr);
}
