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
// The notice's message can also come from another program, which may post
// it in a flood (and a message anyone can post, such as Explorer's
// "TaskbarCreated", is such a notice with no source of its own). One taken
// while the notice is free is answered at once, as a change would be; one
// taken while the answers are spaced only marks a change, for the timer. A
// flood queued all at once so costs two answers: its first message and the
// timer's turn after the last.
//
//   source (any thread):  spaced.Notify(window, message);
//   window procedure:     case message: if (spaced.Taken(window)) read and act.
//                         case WM_TIMER, wParam spaced.Timer(): if (spaced.Due(window)) read and act.
//
// The handler answers for however many changes came, so it must read the
// current state rather than trust a count or what the message carries.
//
// A WM_TIMER is an ordinary posted message too: any program can post one
// with the notice's id. The notice keeps the time its spacing began, and a
// timer message that comes before that spacing has passed does nothing: it
// neither answers nor lets the notice go, so a flood of forged timers costs
// no more than the spacing allows.

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace nuv
{
// Milliseconds of the performance counter: the system tick count can lag a
// timer by more than its own tick (Wine updates it coarsely), which would
// make the window's own timer look early.
inline ULONGLONG SpacingClockMs()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !::QueryPerformanceCounter(&counter))
        return ::GetTickCount64();
    return static_cast<ULONGLONG>(counter.QuadPart / frequency.QuadPart * 1000 +
                                  counter.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart);
}

// Whether a spacing of spacingMs that began at began (SpacingClockMs) has
// passed: Windows' own timer may come up to a tick of the system clock
// early.
inline bool SpacingHasPassed(ULONGLONG began, UINT spacingMs)
{
    constexpr ULONGLONG kClockTickMs = 16;
    return SpacingClockMs() - began + kClockTickMs >= spacingMs;
}

class SpacedNotice
{
public:
    // timer: the window's timer id for this notice, one per notice.
    SpacedNotice(UINT_PTR timer, UINT spacingMs) : m_timer(timer), m_spacingMs(spacingMs) {}
    SpacedNotice(const SpacedNotice&) = delete;
    SpacedNotice& operator=(const SpacedNotice&) = delete;

    UINT_PTR Timer() const { return m_timer; }
    // Whether an answer is queued or the answers are being spaced: false once
    // a spacing passed with no change and the notice is free again.
    bool IsHeld() const { return m_held.load(); }

    // Any thread: something changed. Posts unless a notice is queued or the
    // window is spacing its answers. False when the post failed; the next
    // call posts again.
    bool Notify(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        m_changed.store(true);
        if (m_held.exchange(true))
            return true;
        // Set before the post: the window may take the message before
        // PostMessageW returns.
        m_posted.store(true);
        // Never to a null window: that would land in the caller's own queue.
        if (window && ::PostMessageW(window, message, wParam, lParam))
            return true;
        m_posted.store(false);
        m_held.store(false);
        return false;
    }

    // GUI thread, the notice's message taken, whoever posted it: true when
    // the caller reads and acts now; what changes from then on waits for the
    // timer. False for another program's message while the answers are
    // spaced: the timer answers it. Without a timer every change posts again,
    // as a plain pending post does, and every message is answered.
    [[nodiscard]] bool Taken(HWND window)
    {
        // Not the post of Notify, and something holds the notice: the timer
        // runs, or Notify is about to post (its post is answered when taken).
        if (!m_posted.exchange(false) && m_held.exchange(true))
        {
            m_changed.store(true);
            return false;
        }
        m_changed.store(false);
        Hold(window);
        return true;
    }

    // GUI thread, on WM_TIMER of Timer(): true when the spacing has passed
    // and something changed since the last read; the caller reads now and
    // the timer goes on. False when nothing did (the timer stops and the next
    // change posts at once), and when the spacing has not passed yet (a timer
    // message posted by another program: nothing changes).
    bool Due(HWND window)
    {
        if (!m_held.load() || !SpacingHasPassed(m_spacingBegan, m_spacingMs))
            return false;
        if (m_changed.exchange(false))
        {
            // The next turn is a spacing from this read: set again, as the
            // timer's own period began before the read.
            Hold(window);
            return true;
        }
        if (m_beforeRelease)
            m_beforeRelease();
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

    // GUI thread: the window is made again (or goes), so nothing is queued
    // for it and no timer of it runs: the next change posts, the next
    // message is answered at once.
    void Reset()
    {
        m_posted.store(false);
        m_held.store(false);
        m_changed.store(false);
    }

    // Tests: runs in Due between its look at the changes and the release of
    // the hold, where a source on another thread can fire unseen by the look.
    void SetBeforeReleaseForTesting(std::function<void()> hook) { m_beforeRelease = std::move(hook); }

private:
    void Hold(HWND window)
    {
        m_spacingBegan = SpacingClockMs();
        if (!window || !::SetTimer(window, m_timer, m_spacingMs, nullptr))
            m_held.store(false);
    }

    const UINT_PTR m_timer;
    const UINT m_spacingMs;
    // A post of Notify, a timer, or Notify about to post.
    std::atomic<bool> m_held{false};
    // Notify's post is queued and not yet taken.
    std::atomic<bool> m_posted{false};
    std::atomic<bool> m_changed{false};
    // GUI thread: when the spacing the timer ends began (SpacingClockMs).
    ULONGLONG m_spacingBegan = 0;
    std::function<void()> m_beforeRelease;
};
} // namespace nuv
