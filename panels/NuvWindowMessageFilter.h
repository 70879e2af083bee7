#pragma once
// Messages the main panels take from other processes: the shell's
// show-window broadcast, Explorer's "TaskbarCreated", and the session changes
// of Windows.

#include <windows.h>

// "NuvOASShowWindow", registered once per process.
UINT NuvShowWindowMessage();
// "TaskbarCreated", registered once per process.
UINT NuvTaskbarCreatedMessage();

// The window's registration for WM_WTSSESSION_CHANGE of this session; undone
// only when it succeeded.
class NuvSessionNotification
{
public:
    NuvSessionNotification() = default;
    ~NuvSessionNotification() { Unregister(); }
    NuvSessionNotification(const NuvSessionNotification&) = delete;
    NuvSessionNotification& operator=(const NuvSessionNotification&) = delete;

    bool Register(HWND window);
    void Unregister();
    bool IsRegistered() const { return m_window != nullptr; }

private:
    HWND m_window = nullptr;
};
