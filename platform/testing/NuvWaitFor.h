#pragma once
// Waiting in a test for what another thread or process does: polled, and
// bounded, so a case that never sees it fails instead of hanging.

#include <windows.h>

namespace nuv
{
// Waits for the condition, polling every 20 ms; false after the time-out.
template <class Condition> bool WaitFor(Condition condition, DWORD timeoutMs)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!condition())
    {
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(20);
    }
    return true;
}
} // namespace nuv
