/*
 * Looks the message filters up at run time, so a program using them still starts on a Windows
 * whose user32 exports neither.
 */
#include "NuvMessageFilter.h"

#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"

namespace nuv
{
bool AllowWindowMessage(HWND window, UINT message)
{
    ScopedModule user32(LoadSystemLibrary(L"user32.dll"));
    if (!user32)
        return false;
    using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    // Where the per-window call exists its answer is final: a refusal does not fall through to the
    // process-wide filter.
    if (auto filterEx = reinterpret_cast<FilterEx>(
            reinterpret_cast<void*>(::GetProcAddress(user32.Get(), "ChangeWindowMessageFilterEx"))))
        return filterEx(window, message, MSGFLT_ALLOW, nullptr) != FALSE;
    if (auto filter = reinterpret_cast<Filter>(
            reinterpret_cast<void*>(::GetProcAddress(user32.Get(), "ChangeWindowMessageFilter"))))
        return filter(message, MSGFLT_ADD) != FALSE;
    return false;
}
} // namespace nuv
