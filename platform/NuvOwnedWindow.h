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

namespace nuv
{
// Registers the class on the first call of the process (a class already
// registered under that name counts; a failed registration is tried again by
// the next call) and creates the window with owner attached. Null on failure.
[[nodiscard]] HWND CreateOwnedWindow(const wchar_t* className, WNDPROC procedure, void* owner);

// For the window procedure, first thing: attaches the owner at WM_NCCREATE
// and detaches it at WM_NCDESTROY. The owner, or null before and after.
void* TrackWindowOwner(HWND window, UINT message, LPARAM lParam);
template <class Owner> Owner* TrackWindowOwnerAs(HWND window, UINT message, LPARAM lParam)
{
    return static_cast<Owner*>(TrackWindowOwner(window, message, lParam));
}

// From now on the window's messages find no owner.
void DetachWindowOwner(HWND window);

// Detaches, then destroys the window; window is null afterwards.
void DestroyOwnedWindow(HWND& window);
} // namespace nuv
