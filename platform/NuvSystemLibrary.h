#pragma once
// A DLL of the system loaded from the system folder only. By its bare name
// the program's own folder is searched first, and a DLL of that name put
// there (a download folder, a copied install) would run in the program.

#include <windows.h>

#include <string>

namespace nuv
{
// LoadLibraryExW's shape: the real loader, or a test's stand-in for it.
using LibraryLoader = HMODULE(WINAPI*)(LPCWSTR name, HANDLE reserved, DWORD flags);

// The named DLL from the system folder (LOAD_LIBRARY_SEARCH_SYSTEM32). Vista
// and Windows 7 without the loader update KB2533623 refuse that flag with
// ERROR_INVALID_PARAMETER; the file is then loaded by its full path in
// GetSystemDirectoryW's folder, its own imports searched from there first.
// Null, with the loader's last error, when the DLL cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);

// GetSystemDirectoryW's folder, "\" and the name; empty when the folder
// cannot be read.
std::wstring SystemFolderFile(const wchar_t* name);

// Null puts back LoadLibraryExW.
void SetLibraryLoaderForTesting(LibraryLoader load);
} // namespace nuv
