#pragma once
// Pumping the thread's messages outside a message loop: for tools that drive
// their own windows and for window tests.

#include <windows.h>

namespace nuv
{
// Dispatches messages until the condition holds (true) or the time is up
// (false); the condition is checked after every batch of waiting messages.
template <typename Condition>
bool PumpMessagesUntil(Condition condition, DWORD timeoutMilliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMilliseconds;
    for (;;)
    {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (condition())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            return false;
        const ULONGLONG left = end - now;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT);
    }
}

inline void PumpMessagesFor(DWORD milliseconds)
{
    PumpMessagesUntil([] { return false; }, milliseconds);
}
} // namespace nuv
