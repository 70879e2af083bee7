#pragma once
// Pumping the thread's messages outside a message loop: for tools that drive
// their own windows and for window tests.

#include <windows.h>

namespace nuv
{
// Translates and dispatches every message waiting on the thread's queue.
inline void DispatchWaitingMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Dispatches messages until the condition holds (true) or the time is up
// (false); the condition is checked after every batch of waiting messages.
// dispatchWaiting empties the queue: a framework with its own routing (the
// battery kit's dialog messages) passes its own.
template <typename Condition, typename Dispatch = void (*)()>
bool PumpMessagesUntil(Condition condition, DWORD timeoutMilliseconds,
                       Dispatch dispatchWaiting = &DispatchWaitingMessages)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMilliseconds;
    for (;;)
    {
        dispatchWaiting();
        if (condition())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            return false;
        const ULONGLONG left = end - now;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT);
    }
}

template <typename Dispatch = void (*)()>
void PumpMessagesFor(DWORD milliseconds, Dispatch dispatchWaiting = &DispatchWaitingMessages)
{
    PumpMessagesUntil([] { return false; }, milliseconds, dispatchWaiting);
}
} // namespace nuv
