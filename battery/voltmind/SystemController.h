#pragma once
// The outside power-management library, "Ampero.dll": one entry,
// AmperoEvaluate, that takes one command byte and, for the mode query, gives
// one answer byte. The library is bound once per process and never released.

#include <windows.h>

#include <string>

#include "NuvScopedWin.h"

namespace nuv::voltmind
{
// cdecl, five 32-bit arguments: the tag 'E' in the low byte, the input bytes
// and their count, the output bytes (or null) and their count.
using AmperoEvaluateEntry = int(__cdecl*)(int tag, const unsigned char* input, int inputLength,
                                          unsigned char* output, int outputLength);

enum AmperoCommand : unsigned char
{
    // One answer byte: 0 Smart, anything else Full.
    AmperoQueryMode = 0x90,
    AmperoSetFullMode = 0x91,
    AmperoSetSmartMode = 0x92,
    // Clears the Smart mode's recorded use; its ceiling returns to 90 %.
    AmperoResetLearning = 0x93,
};

// LoadLibraryExW, or a test's stand-in for it.
using LoadLibraryExFunction = HMODULE(WINAPI*)(LPCWSTR name, HANDLE reserved, DWORD flags);

enum class AmperoLoadResult
{
    Bound,
    NotFound,
    // Loaded, but without "AmperoEvaluate": freed again.
    NoEntry,
};

struct AmperoBinding
{
    nuv::ScopedModule module;
    AmperoEvaluateEntry entry = nullptr;
};

// Loads "Ampero.dll" from the program's folder or System32 only (the
// program has UI access: a copy planted in the current folder or on the
// PATH must never run with it), and binds its entry. Where the search flags
// are refused (systems without the search-path update), the same two
// folders are tried by full path; never the bare name.
AmperoLoadResult LoadAmperoLibrary(AmperoBinding& binding, LoadLibraryExFunction load = ::LoadLibraryExW);

// The folder of the running program, without a trailing backslash; empty
// when its path does not fit.
std::wstring ProgramFolder();
} // namespace nuv::voltmind

// The program's one door to the library. No state of its own: the binding
// is process-wide.
class SystemController
{
public:
    virtual ~SystemController() = default;

    // Binds the library on the first call; later calls reuse the entry. A
    // module named "Ampero" loaded before the first bind, a missing library
    // and one without the entry all give false, after the debug texts the
    // start-up failure is known by.
    static bool BindLibrary();
    static bool IsBound();
    // Sends one command byte; with an answer, one output byte is offered.
    // The library's result, or -1 when nothing is bound.
    static int Evaluate(unsigned char command, unsigned char* answer = nullptr);
};

// The library's mode: true for Smart. The answer byte starts as the given
// mode's, so a library that writes none changes nothing.
bool QueryIsSmartMode(bool smartNow);
