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
        state.SetCaptureApoPresent(present != 0);
        const std::wstring edition = state.GetEditionName();
        if (edition == kEditionVoice)
            relaunch = present == 0;
        else if (edition == kEditionSound)
            relaunch = present != 0;
        if (state.KeepCaptureRelaunchWhileHeld(relaunch))
            relaunch = false;
    }
    if (relaunch)
        RelaunchSelfMinimized();
    return true;
}
