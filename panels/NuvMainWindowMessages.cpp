#include "NuvMainWindowMessages.h"

#include <wtsapi32.h>

#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvMessageFilter.h"
#include "NuvPanelMessages.h"
#include "NuvPanelStandby.h"
#include "NuvShellState.h"

NuvMainWindowMessages::NuvMainWindowMessages(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow,
                                             INuvMainPanelActions& actions, const NuvPanelStandby& standby,
                                             unsigned features)
    : m_tray(tray), m_mainWindow(mainWindow), m_actions(actions), m_standby(standby), m_features(features)
{
}

void NuvMainWindowMessages::OnCreate(HWND window)
{
    // A window made again has nothing queued and no timer running.
    m_window = window;
    (void)m_reapply.Taken();
    m_outsideReapply.Reset();
    m_taskbarCreated.Reset();
    if (m_features & kTaskbarCreated)
        nuv::AllowWindowMessage(window, NuvTaskbarCreatedMessage());
    if (m_features & kShowWindow)
        nuv::AllowWindowMessage(window, NuvShowWindowMessage());
    if (m_features & kSessionChange)
        m_session.Register(window);
}

void NuvMainWindowMessages::OnDestroy()
{
    m_session.Unregister();
    m_window = nullptr;
}

void NuvMainWindowMessages::PostReapplySettings(HWND window)
{
    (void)m_reapply.Post(window, NUVPM_REAPPLYSETTINGS);
}

bool NuvMainWindowMessages::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    if ((m_features & kShowWindow) && message == NuvShowWindowMessage())
    {
        if (m_features & kShowWindowRestoreOnly)
            m_tray.RestorePanel();
        else if (wParam == kNuvShowWindowShow)
        {
            if (!m_standby.IsInStandby() || lParam == 1)
            {
                m_tray.RestorePanel();
                if (NuvShellState::Instance().m_trayIcon)
                    m_tray.Add();
            }
        }
        else if (wParam == kNuvShowWindowQuit)
            m_tray.Quit();
        return true;
    }
    if ((m_features & kTaskbarCreated) && message == NuvTaskbarCreatedMessage())
    {
        if (m_taskbarCreated.Taken(m_window))
            m_tray.AddAgain();
        return false;
    }
    switch (message)
    {
    case WM_ENDSESSION:
        if (m_features & kEndSession)
        {
            if (!(m_features & kEndSessionSavesOnly))
                m_mainWindow.SetQuitReason(kNuvQuitReasonSessionEnd);
            m_actions.SavePresetSelections();
        }
        return false;
    case WM_WTSSESSION_CHANGE:
        if ((m_features & kSessionChange) && wParam == WTS_CONSOLE_CONNECT && m_outsideReapply.Taken(m_window))
            m_actions.ApplySettings(true);
        return false;
    case NUVPM_REAPPLYSETTINGS:
        if (m_reapply.Taken() || m_outsideReapply.Taken(m_window))
            m_actions.ApplySettings(true);
        return false;
    case WM_TIMER:
        if (wParam == m_outsideReapply.Timer())
        {
            if (m_outsideReapply.Due(m_window))
                m_actions.ApplySettings(true);
            return true;
        }
        if (wParam == m_taskbarCreated.Timer())
        {
            if (m_taskbarCreated.Due(m_window))
                m_tray.AddAgain();
            return true;
        }
        return false;
    case NUVPM_TRAYNOTIFY:
        if (m_features & kTrayNotify)
            m_tray.OnTrayMessage(wParam, lParam);
        return false;
    default:
        return false;
    }
}

void NuvQuitMainPanel(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow, bool setQuitReason)
{
    tray.Remove();
    if (setQuitReason && mainWindow.GetQuitReason() == 0)
        mainWindow.SetQuitReason(kNuvQuitReasonSessionEnd);
    ::PostQuitMessage(0);
}

void NuvRestoreMainPanel(HWND window)
{
    // SW_SHOW leaves a minimised window minimised.
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}
