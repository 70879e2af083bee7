#pragma once
// Files written whole (the preset list files, the tools' reports and logs)
// are replaced atomically: a temporary file beside the target is written and
// flushed, then moved over the old one, so a crash or a full disk never
// leaves half a file behind. Preferences and INI files are not written here:
// they go value by value through WritePrivateProfileStringW, in place, as
// Windows programs have always kept them.

#ifdef _WIN32
#include <windows.h>
#else
// The native sanitizer build reads the tests' fixtures through the same calls
// (NuvAtomicFileNative.cpp); errors there are errno values.
#include <cstdint>
using DWORD = std::uint32_t;
// The rule below is Windows' path limit wherever the code runs.
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#endif

#include <string>

namespace nuv
{
// Windows' longest path in the plain form (no "\\?\" prefix), without the
// terminator. Every path a file is written at, temporaries included, must fit.
constexpr size_t kMaxPlainPathChars = MAX_PATH - 1;

// Returns false and leaves any existing file untouched on failure; *error
// (when given) receives the Win32 error code.
[[nodiscard]] bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size,
                                       DWORD* error = nullptr);
[[nodiscard]] bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, DWORD* error = nullptr);

// The length of the temporary's path for a write at path: the temporary has
// a name of fixed length ("~nuv" and 8 hex digits) in the target's folder,
// so a target near the path limit is not lost to a longer temporary name.
size_t AtomicWriteTemporaryPathLength(const std::wstring& path);

// Test seam standing in for a full disk or a refused replace: the hook is asked
// before each step and fails that step when it answers true. Null removes it.
enum class AtomicWriteStep
{
    Write,
    Close,
    Move
};
using AtomicWriteFaultHook = bool (*)(AtomicWriteStep step);
void SetAtomicWriteFaultHookForTesting(AtomicWriteFaultHook hook);

// Reads a whole file; false when it cannot be opened or read, with *error
// (when given) telling why: a caller that rewrites the file from what it read
// must tell a file that is not there from one it was kept out of.
[[nodiscard]] bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD* error = nullptr);

// The posture of a start that runs elevated over a user's profile (the
// installer's): what the user saved may be read, but nothing the user could
// have laid is followed, and nothing is written back. While it holds,
// ReadWholeFile refuses as unreadable (ERROR_CANT_ACCESS_FILE) a file that is
// a link or a junction (a reparse point) or has more than one name, and one
// reached through a folder below profileRoot that is a reparse point;
// WriteFileAtomically refuses every write (ERROR_WRITE_PROTECT).
void SetUserFilesReadOnly(bool readOnly, const std::wstring& profileRoot = std::wstring());
bool AreUserFilesReadOnly();

// Test seam standing in for a read the system refuses: a DACL that denies the
// user, which Wine does not enforce on files (and the tests run as root). The
// hook is asked before each read; a nonzero answer fails the read with that
// code. Null removes it.
using ReadFaultHook = DWORD (*)(const std::wstring& path);
void SetReadFaultHookForTesting(ReadFaultHook hook);
} // namespace nuv
