#pragma once
// The hidden window of an object (an audio back end, the agent): the object
// is the window's GWLP_USERDATA from WM_NCCREATE until it is detached or the
// window's WM_NCDESTROY, so its window procedure finds the owner, and a
// message that still arrives while the owner goes (those DestroyWindow sends,
// what other threads and processes posted) finds none.
//
// A hidden top-level window, not a message-only one: Windows broadcasts the
// end of the session and device arrivals to top-level windows only, and
// other processes find the window by its class.

#include <windows.h>

#include "NuvScopedWin.h"

namespace nuv
{
// From now on the window's messages find no owner.
void DetachWindowOwner(HWND window);

// The window an object owns: on Reset and when it goes, detached first and
// then destroyed, so that what DestroyWindow sends finds no owner half gone.
// DestroyWindow works only on the thread that created the window: the owner
// resets or drops it on that thread.
struct OwnedWindowTraits
{
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h)
    {
        DetachWindowOwner(h);
        ::DestroyWindow(h);
    }
};
using ScopedOwnedWindow = ScopedHandleT<OwnedWindowTraits>;

// Registers the class on the first call of the process (a class already
// registered under that name counts; a failed registration is tried again by
// the next call) and creates the window with owner attached. Empty on failure.
[[nodiscard]] ScopedOwnedWindow CreateOwnedWindow(const wchar_t* className, WNDPROC procedure, void* owner);

// For the window procedure, first thing: attaches the owner at WM_NCCREATE
// and detaches it at WM_NCDESTROY. The owner, or null before and after.
void* TrackWindowOwner(HWND window, UINT message, LPARAM lParam);
template <class Owner> Owner* TrackWindowOwnerAs(HWND window, UINT message, LPARAM lParam)
{
    return static_cast<Owner*>(TrackWindowOwner(window, message, lParam));
}
} // namespace nuv
