/*
 * Keeps one notification-area icon in step with a single NOTIFYICONDATAW record. Create fills the
 * record and adds the icon; SetIcon, AddAgain and Remove adjust its flags and send it again
 * through Notify. m_hidden and m_removed follow the shell's answers and decide whether SetIcon
 * calls the shell and whether Remove has anything to delete. Until Create has set m_enabled, those
 * three leave the shell alone.
 */
#include "SystemTray.h"

#include "Function.h"
#include "NuvMessageFilter.h"
#include "VoltmindMessages.h"

namespace
{
// The record as the shell of Windows XP knows it: no balloon icon.
constexpr DWORD kRecordSize = NOTIFYICONDATAW_V3_SIZE;

bool ShellHasNotificationArea()
{
    unsigned major = 0;
    unsigned minor = 0;
    // A version that cannot be read counts as new enough.
    return !nuv::kit::GetWindowsVersion(&major, &minor) || major >= 4;
}
} // namespace

CSystemTray::CSystemTray()
{
    m_record = NOTIFYICONDATAW{};
}

CSystemTray::~CSystemTray()
{
    Remove();
    DestroyWindow();
}

void CSystemTray::Remove()
{
    if (m_enabled && !m_removed)
    {
        m_record.uFlags = 0;
        // The state changes only when the shell agrees, so after a refused delete the next Remove,
        // at the latest the destructor's, tries again.
        if (Notify(NIM_DELETE))
        {
            m_hidden = true;
            m_removed = true;
        }
    }
}

BOOL CSystemTray::Notify(DWORD message)
{
    if (m_shell)
        return m_shell->Notify(message, &m_record);
    return ::Shell_NotifyIconW(message, &m_record);
}

bool CSystemTray::Create(CWnd* receiver, HICON icon)
{
    if (!ShellHasNotificationArea())
        return false;
    m_enabled = true;
    if (!m_hWnd && CreateEx(0, L"", WS_POPUP, 0, 0, 0, 0, nullptr))
    {
        m_taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
        // A program with UI access runs above the integrity of Explorer,
        // whose broadcast would otherwise be filtered out.
        if (m_taskbarCreated)
            nuv::AllowWindowMessage(m_hWnd, m_taskbarCreated);
    }
    m_icon.Reset(icon);
    m_record = NOTIFYICONDATAW{};
    m_record.cbSize = kRecordSize;
    m_record.hWnd = receiver && receiver->m_hWnd ? receiver->m_hWnd : m_hWnd;
    m_record.uID = kVoltmindTrayIconId;
    m_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_record.uCallbackMessage = VOLTM_TRAYNOTIFY;
    m_record.hIcon = icon;
    m_record.szTip[0] = L'\0';
    const bool added = Notify(NIM_ADD) != FALSE;
    m_hidden = !added;
    m_removed = !added;
    return added;
}

bool CSystemTray::SetIcon(UINT resourceId)
{
    HICON icon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                 16, 16, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
    if (!icon)
        return false;
    return SetIcon(icon);
}

bool CSystemTray::SetIcon(HICON icon)
{
    // Taken before the check, so the icon is released even when the tray is not enabled.
    nuv::ScopedIcon taken(icon);
    if (!m_enabled)
        return false;
    m_icon = std::move(taken);
    m_record.hIcon = m_icon.Get();
    m_record.uFlags = NIF_ICON;
    if (m_hidden)
        return true;
    return Notify(NIM_MODIFY) != FALSE;
}

void CSystemTray::AddAgain()
{
    if (!m_enabled)
        return;
    // SetIcon leaves only NIF_ICON in the flags; a fresh add needs the full set again, or the icon
    // would come back without its callback message.
    m_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    bool shown = Notify(NIM_ADD) != FALSE;
    if (!shown)
        shown = Notify(NIM_MODIFY) != FALSE;
    m_hidden = !shown;
    m_removed = !shown;
}

BOOL CSystemTray::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The id is 0 until registration succeeds, and 0 is also WM_NULL; the first test keeps that
    // message from adding the icon again.
    if (m_taskbarCreated && message == m_taskbarCreated)
    {
        AddAgain();
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
