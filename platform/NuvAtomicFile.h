#pragma once
// Files the user would miss (presets, preferences, INI files) are replaced
// atomically: a sibling temporary file is written and flushed, then moved over
// the old one, so a crash or a full disk never leaves half a file behind.

#ifdef _WIN32
#include <windows.h>
#else
// The native sanitizer build reads the tests' fixtures through the same calls
// (NuvAtomicFileNative.cpp); errors there are errno values.
#include <cstdint>
using DWORD = std::uint32_t;
#endif

#include <string>

namespace nuv
{
// Returns false and leaves any existing file untouched on failure; *error
// (when given) receives the Win32 error code.
[[nodiscard]] bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size,
                                       DWORD* error = nullptr);
[[nodiscard]] bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, DWORD* error = nullptr);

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

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD* error = nullptr);
} // namespace nuv
