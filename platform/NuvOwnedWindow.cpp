/*
 * Ties a hidden window to its owner object. CreateOwnedWindow sends the owner along as the
 * creation parameter, TrackWindowOwner stores it in the window's user data and reads it back for
 * each message, and DetachWindowOwner clears it before destruction.
 */
#include "NuvOwnedWindow.h"

namespace nuv
{
ScopedOwnedWindow CreateOwnedWindow(const wchar_t* className, WNDPROC procedure, void* owner)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A class found here keeps the procedure it was registered with; the one passed in is then not
    // used.
    if (!::GetClassInfoExW(instance, className, &existing))
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = className;
        // Another thread may register the class between the lookup and this call, which is as good
        // as doing it here.
        if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return {};
    }
    return ScopedOwnedWindow(
        ::CreateWindowExW(0, className, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, instance, owner));
}

void* TrackWindowOwner(HWND window, UINT message, LPARAM lParam)
{
    // Messages that come before WM_NCCREATE read the zero a new window starts with, so they get
    // null.
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    void* owner = reinterpret_cast<void*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The last message: the owner still sees it, nothing after it can come.
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return owner;
}

void DetachWindowOwner(HWND window)
{
    if (window)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}
} // namespace nuv
