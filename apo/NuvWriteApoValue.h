#pragma once
// The one door through which the program writes a value into the APO's
// settings tree. The registry watcher of the current endpoint tells the
// program's own writes from other programs' by what passes here, so no write
// into that tree may go around it.

#include <windows.h>

#include <string>

// Writes one value with a single registry call (the APO reads it from another
// process at any moment, so a value is never written in parts). keyPath is
// key's path below HKEY_LOCAL_MACHINE. Returns the Win32 result.
[[nodiscard]] LSTATUS NuvWriteApoValue(HKEY key, const std::wstring& keyPath, const std::wstring& valueName,
                                       DWORD type, const void* data, DWORD size);
