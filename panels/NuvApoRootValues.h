#pragma once
// The APO's own DWORD switches in its settings root (HKLM "Software\Nuv
// Labs\APO"), named "{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},0" to ",3". The
// Sound edition's panel factory reads ",1"; the Sound panel writes ",3".

#include <windows.h>

#include <string>

constexpr DWORD kNuvApoRootValueCount = 4;

// "{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},<index>".
std::wstring NuvApoRootValueName(DWORD index);
// False, out untouched, when the value is missing or not a REG_DWORD, or the
// index is past 3.
bool ReadApoRootValue(DWORD index, DWORD& out);
// Written through NuvWriteApoValue, so the back end's watcher knows the write
// as the program's own. A missing root is not made: the open's result comes
// back (ERROR_FILE_NOT_FOUND). Returns the Win32 result
// (ERROR_INVALID_PARAMETER for an index past 3).
[[nodiscard]] LSTATUS WriteApoRootValue(DWORD index, DWORD value);
