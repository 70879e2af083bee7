#pragma once
// The text and number rules of the shell's watchers and of the state the
// panel keeps between runs: how a skin names a companion program, how a
// process name matches it, the mutex debounce, which titles can name a
// Startup-folder shortcut, and where a restored window may stand. No window
// or COM code, so the native build tests them too.

#include <cstdint>
#include <string>

// A companion program the panel runs beside.
struct NuvWatchEntry
{
    std::wstring windowClass;    // may be empty
    std::wstring executableName; // never empty in a started watchdog
};

// "exe;class" split at the first ";": "a.exe;" gives "a.exe" and no class, so
// a trailing ";" never becomes part of a file name that no process has.
NuvWatchEntry ParseWatchEntry(const std::wstring& text);

// Whether the process's file name contains the entry's name, ignoring case
// (ordinal): the process list gives the name on disk, not the skin's spelling.
bool ProcessNameMatches(const std::wstring& processName, const std::wstring& executableName);

// The watchers' states.
inline constexpr int kWatchUnknown = 0;
inline constexpr int kWatchNoChange = 1;
inline constexpr int kWatchPresent = 2; // also: some companion runs
inline constexpr int kWatchAbsent = 3;  // also: none runs

// The named-mutex watcher's debounce. Readings equal to the state leave the
// counter alone, so five differing readings flip the state even with equal
// ones between them.
struct NuvMutexDebounce
{
    static constexpr int kFlipCount = 5;

    int state = kWatchUnknown;
    int counter = 0;

    // reading: kWatchPresent or kWatchAbsent. kWatchNoChange, or the new state.
    int Take(int reading, bool debounce);
    void Reset()
    {
        state = kWatchUnknown;
        counter = 0;
    }
};

// A skin title that can name a file in the Startup folder and nothing else:
// not empty, not "." or "..", no path separator, drive colon, wildcard,
// quote, angle bracket, bar or control character.
bool IsPlainFileName(const std::wstring& name);

struct NuvPixelRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Moves (x, y) so that a window of width by height starts inside bounds:
// one that reaches or passes the right (bottom) edge ends at it, else one
// left of (above) the bounds starts at their edge. A window larger than the
// bounds therefore ends left of (above) them.
void ClampPointToBounds(const NuvPixelRect& bounds, int32_t width, int32_t height, int32_t& x, int32_t& y);
