#pragma once
// The one door through which the program writes a value into the APO's
// settings tree. The registry watcher of the current endpoint tells the
// program's own writes from other programs' by what passes here, so no write
// into that tree may go around it.
//
// Windows reports every write to a watched key, also one of unchanged data.
// The audio back end answers a settings change by letting the panels apply
// every setting again, which writes again: without knowing its own writes the
// program would notify itself for ever. So each successful write is reported,
// with the key's last-write time right after it, to every observer of the
// process (each live audio back end: the agent's, the main one and the Sound
// edition's temporary one may live at once), and each keeps its own picture
// of the key it watches in step.

#include <windows.h>

#include <string>

// What one successful write left in the registry.
struct NuvApoValueWrite
{
    const std::wstring& keyPath;    // below HKEY_LOCAL_MACHINE, as the writer names it
    const std::wstring& valueName;
    DWORD type;
    const void* data;
    DWORD size;
    // The key's last-write time after the write; null when it could not be
    // read (the handle lacks KEY_QUERY_VALUE, or the query failed).
    const FILETIME* lastWriteTime;
};

class INuvApoWriteObserver
{
public:
    virtual ~INuvApoWriteObserver() = default;
    // Called on the writing thread, right after the write, with the list's
    // lock shared: it must be short, write nothing through NuvWriteApoValue
    // and never add or remove an observer (the lock is not re-entrant).
    virtual void OnApoValueWritten(const NuvApoValueWrite& write) = 0;
};

// Writes one value with a single registry call (the APO reads it from another
// process at any moment, so a value is never written in parts). keyPath is
// key's path below HKEY_LOCAL_MACHINE. Returns the Win32 result; the observer
// observers hear of successful writes only.
[[nodiscard]] LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName,
                                       DWORD type, const void* data, DWORD size);

// The observers of the process, not owned, each told of every write in the
// order they were added; adding one twice keeps one entry. Writes may come
// from any thread; adding and removing wait until no write is inside an
// observer, so neither may be called with a lock held that an observer takes.
void NuvAddApoWriteObserver(INuvApoWriteObserver* observer);
// Removes observer only, so a back end going away never removes another's
// registration. Returns only when no write is inside observer any more: it
// may be destroyed right after.
void NuvRemoveApoWriteObserver(INuvApoWriteObserver* observer);
