#pragma once
// The shell's watch of the capture APO, whose named mutex tells whether it is
// loaded. The start-up starts it while it chooses the command line and stops
// it at its end.

// The capture APO's mutex.
inline constexpr const wchar_t* kCaptureApoMutexName = L"Global\\com.nuvlabs.captureapomutex";

// Takes a first reading into the shell's capture-APO presence flag (under the
// application lock) before it returns. True when the watch runs.
bool StartShellCaptureWatch();
void StopShellCaptureWatch();

// One reading of a named mutex: present when it opens, or when it exists but
// belongs to another account (access denied).
bool IsNamedMutexPresent(const wchar_t* name);
