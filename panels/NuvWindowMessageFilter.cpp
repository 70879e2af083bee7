#include "NuvWindowMessageFilter.h"

#include <wtsapi32.h>

#include "NuvPanelMessages.h"

UINT NuvShowWindowMessage()
{
    static const UINT message = ::RegisterWindowMessageW(kNuvShowWindowMessageName);
    return message;
}

UINT NuvTaskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void NuvAdmitWindowMessage(HWND window, UINT message)
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32)
        return;
    using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    if (auto filterEx = reinterpret_cast<FilterEx>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilterEx"))))
    {
        (void)filterEx(window, message, MSGFLT_ALLOW, nullptr);
        return;
    }
    if (auto filter =
            reinterpret_cast<Filter>(reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter"))))
        (void)filter(message, MSGFLT_ADD);
}

bool NuvSessionNotification::Register(HWND window)
{
    Unregister();
    if (window && ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION))
        m_window = window;
    return m_window != nullptr;
}

void NuvSessionNotification::Unregister()
{
    if (m_window)
        ::WTSUnRegisterSessionNotification(m_window);
    m_window = nullptr;
}
