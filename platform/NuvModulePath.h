#pragma once
// Where a module's file lies, read whole however deep it is installed,
// whether a path names anything on disk, and the path of what a handle has
// open.

#include <windows.h>

#include <string>

namespace nuv
{
// The full path of module's file (null: the program's own). The buffer grows
// until the whole path fits: GetModuleFileNameW cuts a longer path to the
// buffer and still succeeds, and an install folder deeper than MAX_PATH is
// no reason to open, start or link the wrong file. Empty when the path
// cannot be read or exceeds the longest path Windows knows (32,767).
std::wstring GetModulePath(HMODULE module);

// The folder of that path, without the trailing "\"; empty without one.
std::wstring GetModuleFolder(HMODULE module);

// A file or folder of that name exists; false for the empty text.
bool PathExists(const std::wstring& path);

// The path the system gives for what handle has open (its final path, with
// the "\\?\" prefix); empty when it gives none.
std::wstring FinalPathOf(HANDLE handle);
} // namespace nuv
