#pragma once
// A notice of a source that can fire far faster than the GUI thread answers
// (another program writing a watched key in a loop, Core Audio reporting a
// volume slider being dragged), answered at once the first time and then at
// most once per spacing for as long as the source keeps firing.
//
// A notice queued once until taken (nuv::PendingPost) is not enough: the
// source fires again the moment the window took it, so the queue always
// holds a posted message, and posted messages are taken before input and
// before the quit. Here, once the window took the notice, later changes only
// set a flag, and a timer of the window's looks at it: Windows makes a
// WM_TIMER only when no posted message and no input waits, so a click and a
// quit always get their turn, and a burst costs one answer per spacing
// however fast it comes. When a spacing passes without a change the notice
// is free again, and the next change is answered at once.
//
//   source (any thread):  spaced.Notify(window, message);
//   window procedure:     case message: spaced.Taken(window); then read and act.
//                         case WM_TIMER, wParam spaced.Timer(): if (spaced.Due(window)) read and act.
//
// The handler answers for however many changes came, so it must read the
// current state rather than trust a count.

#include <windows.h>

#include <atomic>

namespace nuv
{
class SpacedNotice
{
public:
    // timer: the window's timer id for this notice, one per notice.
    SpacedNotice(UINT_PTR timer, UINT spacingMs) : m_timer(timer), m_spacingMs(spacingMs) {}
    SpacedNotice(const SpacedNotice&) = delete;
    SpacedNotice& operator=(const SpacedNotice&) = delete;

    UINT_PTR Timer() const { return m_timer; }

    // Any thread: something changed. Posts unless a notice is queued or the
    // window is spacing its answers. False when the post failed; the next
    // call posts again.
    bool Notify(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        m_changed.store(true);
        if (m_held.exchange(true))
            return true;
        // Never to a null window: that would land in the caller's own queue.
        if (window && ::PostMessageW(window, message, wParam, lParam))
            return true;
        m_held.store(false);
        return false;
    }

    // GUI thread, the notice taken, before the read: what changed so far is
    // in that read; what changes from now on waits for the timer. Without a
    // timer every change posts again, as a plain pending post does. Also
    // for a notice another program posted: it holds nothing up for long.
    void Taken(HWND window)
    {
        m_changed.store(false);
        Hold(window);
    }

    // GUI thread, on WM_TIMER of Timer(): true when something changed since
    // the last read; the caller reads now and the timer goes on. False when
    // nothing did: the timer stops and the next change posts at once.
    bool Due(HWND window)
    {
        if (m_changed.exchange(false))
            return true;
        ::KillTimer(window, m_timer);
        m_held.store(false);
        // A change between the look and the release found the notice held
        // and posted nothing: it is answered here.
        if (m_changed.load() && !m_held.exchange(true))
        {
            m_changed.store(false);
            Hold(window);
            return true;
        }
        return false;
    }

private:
    void Hold(HWND window)
    {
        if (!window || !::SetTimer(window, m_timer, m_spacingMs, nullptr))
            m_held.store(false);
    }

    const UINT_PTR m_timer;
    const UINT m_spacingMs;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_changed{false};
};
} // namespace nuv
