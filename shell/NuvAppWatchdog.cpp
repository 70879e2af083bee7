/*
 * Tells whether any of a list of companion programs runs, judged by process name or window class,
 * and reports changes through a callback. Start takes the first reading on the caller's thread,
 * then hands Poll to a worker that repeats it. Each reading is compared with the atomic state, so
 * an unchanged one stays silent. The entries, callback and user value are plain members that the
 * worker reads, which is why Start stops the old worker before it touches them.
 */
#include "NuvAppWatchdog.h"

#include <tlhelp32.h>

#include <cwchar>

#include "NuvAurelMainWindow.h"
#include "NuvScopedWin.h"
#include "NuvSkinningProperty.h"

bool ListRunningProcesses(std::vector<std::wstring>& names)
{
    names.clear();
    nuv::ScopedFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    PROCESSENTRY32W process = {};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    process.dwSize = sizeof process;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &process); more;
         more = ::Process32NextW(snapshot.Get(), &process))
        names.emplace_back(process.szExeFile);
    return true;
}

NuvAppWatchdog::NuvAppWatchdog() = default;

NuvAppWatchdog::~NuvAppWatchdog()
{
    (void)StopThread();
}

bool NuvAppWatchdog::Start(const std::vector<NuvWatchEntry>& entries, NuvWatchdogCallback callback, void* userValue)
{
    (void)StopThread();
    m_entries.clear();
    m_callback = callback;
    m_userValue = userValue;
    // Unknown equals neither present nor absent, so the first Poll below differs from it and
    // reports.
    m_state.store(kWatchUnknown);
    // Checked before the list is taken over: one nameless entry among three refuses all three.
    for (const NuvWatchEntry& entry : entries)
    {
        if (entry.executableName.empty())
        {
            m_callback = nullptr;
            m_userValue = nullptr;
            return false;
        }
    }
    m_entries = entries;
    (void)Poll();
    return m_worker.Start(kPollIntervalMs, [this] { (void)Poll(); }, false);
}

bool NuvAppWatchdog::WatchApplication(const NuvWatchEntry& entry, NuvWatchdogCallback callback, void* userValue)
{
    return Start(std::vector<NuvWatchEntry>{entry}, callback, userValue);
}

void NuvAppWatchdog::Stop()
{
    (void)StopThread();
    m_state.store(kWatchUnknown);
}

NuvPollingWorker::StopResult NuvAppWatchdog::StopThread(DWORD limit)
{
    return m_worker.Stop(limit);
}

// Either sign is enough: a matching process name, or else a window of the entry's class. A failed
// listing does not mean absent; the window is still looked for.
bool NuvAppWatchdog::IsEntryRunning(const NuvWatchEntry& entry)
{
    // One list per entry: a companion that starts meanwhile is seen at once.
    std::vector<std::wstring> names;
    const bool listed = m_lister ? m_lister(names) : ListRunningProcesses(names);
    if (listed)
    {
        for (const std::wstring& name : names)
            if (ProcessNameMatches(name, entry.executableName))
                return true;
    }
    if (entry.windowClass.empty())
        return false;
    if (m_finder)
        return m_finder(entry.windowClass);
    return ::FindWindowW(entry.windowClass.c_str(), nullptr) != nullptr;
}

int NuvAppWatchdog::Poll()
{
    bool found = false;
    for (size_t i = 0; i < m_entries.size() && !found; ++i)
        found = IsEntryRunning(m_entries[i]);
    const int reading = found ? kWatchPresent : kWatchAbsent;
    if (reading == m_state.load())
        return kWatchNoChange;
    // Stored before the callback, so GetState already gives the new reading there. Readings of
    // absent, absent, present after a start call back with 0, not at all, then 1.
    m_state.store(reading);
    if (m_callback)
        m_callback(reading == kWatchPresent ? 1 : 0, m_userValue);
    return reading;
}

bool FindWatchdogSetting(INuvSkinningSource* source, int index)
{
    if (!source)
        return false;
    wchar_t name[100] = {};
    (void)std::swprintf(name, 100, L"Watchdog_%d", index);
    INuvSkinningProperty* property = nullptr;
    return source->FindProperty(name, property) && property;
}

std::vector<NuvWatchEntry> ReadWatchdogList(INuvSkinningSource* source)
{
    std::vector<NuvWatchEntry> entries;
    // A gap ends the list: with Watchdog_0, Watchdog_1 and Watchdog_3, the last is not read. The
    // loop's test also ensures that the property dereferenced below was found.
    for (int index = 0; FindWatchdogSetting(source, index); ++index)
    {
        INuvSkinningProperty* property = nullptr;
        const std::wstring name = L"Watchdog_" + std::to_wstring(index);
        (void)source->FindProperty(name.c_str(), property);
        entries.push_back(ParseWatchEntry(property->GetValue()->text));
    }
    return entries;
}

// The meaning flips here: running 0 becomes true for the panel.
void OnWatchdogCallback(int running, void* userValue)
{
    if (auto* panel = static_cast<NuvAurelMainWindow*>(userValue))
        panel->OnWatchdogStateChanged(running == 0);
}
