#pragma once
// The shell's two watchers and what they watch: the companion watchdog with
// the skin's list, and the watch of the capture APO, whose named mutex tells
// whether it is loaded. The start-up starts the capture watch while it
// chooses the command line and stops it at its end; the watchdog runs from
// just before the window to the end of the message loop.

#include <string>
#include <vector>

#include "NuvAppWatchdog.h"
#include "NuvFindMutex.h"

// One object for the process, built with the shell's other process-wide
// objects and never destroyed: a callback on a watcher thread never meets
// it gone. The process scope stops both watchers before COM ends.
struct NuvShellWatchers
{
    static NuvShellWatchers& Instance();

    NuvAppWatchdog watchdog;
    NuvFindMutex captureWatcher;
    NuvMutexWatchRequest captureRequest;
};

// Starts the watch; its first reading is in the shell's capture-APO presence
// flag before it returns. True when the watch runs.
bool StartShellCaptureWatch();
void StopShellCaptureWatch();

// The shell's capture callback. Stores the presence; the Sound edition starts
// itself again when the capture APO comes, the Voice edition when it goes
// (the new instance closes this one), once per process, unless the start
// holds the relaunch for later (until the panel's window exists,
// NuvShellState::HoldCaptureRelaunch). Returns true.
bool OnCaptureApoMutexChanged(int present, void* userValue);
// Whether a change held by the start relaunches now, as the edition and the
// latest presence decide; endHold ends the hold too. True at most once per
// process, the callback's relaunches included; the caller relaunches.
bool TakeHeldCaptureRelaunch(bool endHold);

// The watch's mutex in place of the capture APO's, which the whole prefix
// shares; empty puts the real name back.
void SetCaptureMutexNameForTesting(const std::wstring& name);
