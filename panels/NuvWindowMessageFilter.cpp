/*
 * Registers two window messages by name, each once per process, and ties a window's session-change
 * registration to an object's lifetime.
 */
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

bool NuvSessionNotification::Register(HWND window)
{
    // Dropping the old registration first means a null window or a failed call leaves none held.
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
