#pragma once
// A notice posted to a window at most once until the window takes it. A
// source that can fire far faster than the GUI thread answers (the registry
// watcher under a program that writes a key in a loop) would otherwise fill
// the queue: posted messages are taken before input, so clicks and a quit
// wait behind the backlog, and once the queue's quota is reached Windows
// refuses every post, one-shot reports of other sources included. The
// handler answers one notice for however many came while it was queued, so
// it must read the current state rather than trust the notice's count.
//
//   source (any thread): pending.Post(window, message);
//   window procedure:    case message: pending.Taken(); then read and act.

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace nuv
{
class PendingPost
{
public:
    // Posts unless a notice is still queued. False when the post failed;
    // nothing is queued then, so the next call posts again.
    bool Post(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        if (m_pending.exchange(true))
            return true;
        // Never to a null window: that would land in the caller's own queue.
        if (window && ::PostMessageW(window, message, wParam, lParam))
            return true;
        m_pending.store(false);
        return false;
    }

    // The window took the notice: before it reads, so that a change after
    // this point posts a new one. Also for a window made again, which has
    // nothing queued. True when a post of Post was queued: false for a
    // message of the same number another program posted, as well as for
    // the post of Post that such a message took the place of.
    bool Taken() { return m_pending.exchange(false); }

private:
    std::atomic<bool> m_pending{false};
};

// The pauses between the tries of a report Windows refused (a queue past its
// quota). A report fires once per change, so it is tried until the window
// takes it or its worker is told to stop, however long that takes: short
// pauses first, as a flooded queue is often drained within moments, then
// never longer than kLongestMs, so the report lands soon after there is room.
class PostRetryPause
{
public:
    static constexpr DWORD kFirstMs = 5;
    static constexpr DWORD kLongestMs = 100;

    DWORD Next()
    {
        const DWORD pause = m_next;
        m_next = std::min<DWORD>(m_next * 2, kLongestMs);
        return pause;
    }
    // The report was taken: the next refusal starts short again.
    void Reset() { m_next = kFirstMs; }

private:
    DWORD m_next = kFirstMs;
};
} // namespace nuv
