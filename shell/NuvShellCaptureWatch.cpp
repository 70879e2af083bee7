#include "NuvShellCaptureWatch.h"

#include <windows.h>

#include "NuvScopedWin.h"
#include "NuvShellState.h"

bool IsNamedMutexPresent(const wchar_t* name)
{
    nuv::ScopedHandle mutex(::OpenMutexW(MUTEX_MODIFY_STATE, FALSE, name));
    if (mutex)
        return true;
    return ::GetLastError() == ERROR_ACCESS_DENIED;
}

bool StartShellCaptureWatch()
{
    // One reading, no thread yet: the polling watcher takes over these two
    // names and keeps the first reading before Start returns.
    NuvShellState& state = NuvShellState::Instance();
    nuv::ScopedLock lock(state.ApplicationLock());
    state.SetCaptureApoPresent(IsNamedMutexPresent(kCaptureApoMutexName));
    return true;
}

void StopShellCaptureWatch()
{
}
