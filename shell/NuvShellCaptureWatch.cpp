#include "NuvShellCaptureWatch.h"

#include <windows.h>

#include "NuvEditionSelection.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"

NuvShellWatchers& NuvShellWatchers::Instance()
{
    static NuvShellWatchers* watchers = new NuvShellWatchers();
    return *watchers;
}

namespace
{
std::wstring& CaptureMutexNameForTesting()
{
    static std::wstring name;
    return name;
}

// The Sound edition is wrong once the capture APO is there, the Voice
// edition once it is gone; the others never change.
bool EditionWantsRelaunch(const std::wstring& edition, bool present)
{
    if (edition == kEditionVoice)
        return !present;
    if (edition == kEditionSound)
        return present;
    return false;
}
} // namespace

void SetCaptureMutexNameForTesting(const std::wstring& name)
{
    CaptureMutexNameForTesting() = name;
}

bool StartShellCaptureWatch()
{
    NuvShellWatchers& watchers = NuvShellWatchers::Instance();
    const std::wstring& testName = CaptureMutexNameForTesting();
    watchers.captureRequest.mutexName = testName.empty() ? std::wstring(kCaptureApoMutexName) : testName;
    watchers.captureRequest.callback = &OnCaptureApoMutexChanged;
    // Start reports its first reading before it returns, on this thread.
    NuvShellState::Instance().ExpectFirstCaptureReading();
    // The relaunch goes through ShellExecuteW, which wants an apartment.
    return watchers.captureWatcher.Start(watchers.captureRequest, true);
}

void StopShellCaptureWatch()
{
    NuvShellWatchers::Instance().captureWatcher.Stop();
}

bool OnCaptureApoMutexChanged(int present, void*)
{
    bool relaunch = false;
    {
        // Only the decision under the lock: the relaunch can take long, and a
        // thread ended by Stop while it held the lock would leave the lock
        // owned for good.
        NuvShellState& state = NuvShellState::Instance();
        nuv::ScopedLock lock(state.ApplicationLock());
        if (!state.HoldCaptureReading(present != 0))
            relaunch = EditionWantsRelaunch(state.GetEditionName(), present != 0) && state.TakeCaptureRelaunch();
    }
    if (relaunch)
        RelaunchSelfMinimized();
    return true;
}

bool TakeHeldCaptureRelaunch(bool endHold)
{
    // Under the lock as a whole: a reading in between either is held and
    // seen here, or comes after the hold and meets the once-flag.
    NuvShellState& state = NuvShellState::Instance();
    nuv::ScopedLock lock(state.ApplicationLock());
    const bool held = endHold ? state.EndCaptureRelaunchHold() : state.IsCaptureChangeHeld();
    return held && EditionWantsRelaunch(state.GetEditionName(), state.IsCaptureApoPresent()) &&
           state.TakeCaptureRelaunch();
}
