/*
 * Routes a main panel's outside messages to the tray icon, the main window and the panel's
 * actions, as far as the feature bits allow. Work that can be asked for repeatedly goes through a
 * SpacedNotice: Taken decides at the message whether it runs now, and Due decides when the
 * notice's timer returns through Handle. OnCreate has to run before Handle, because the notices
 * and the visibility test work on the window it stores.
 */
#include "NuvMainWindowMessages.h"

#include <wtsapi32.h>

#include <utility>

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
    m_showWindow.Reset();
    m_showInStandby = false;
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
    // The shell's and Explorer's messages get their numbers at run time, so they are compared here
    // and cannot be case labels below.
    if ((m_features & kShowWindow) && message == NuvShowWindowMessage())
    {
        if ((m_features & kShowWindowRestoreOnly) || wParam == kNuvShowWindowShow)
        {
            // A hidden or minimised panel is shown at once, whatever the
            // spacing: only shows of a panel already up wait for its timer.
            const bool down = !::IsWindowVisible(m_window) || ::IsIconic(m_window);
            // Taken stands on the left so that it also runs for a hidden or minimised panel. With
            // down first, such a show would bypass the spacing and the next one would not be held
            // back by it.
            if (m_showWindow.Taken(m_window) || down)
                Show(lParam == 1);
            else
                m_showInStandby = m_showInStandby || lParam == 1;
        }
        else if (wParam == kNuvShowWindowQuit)
            m_tray.Quit();
        // Any other wParam is consumed too, with nothing done.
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
        // Taken comes last, so session changes other than a console connect do not use up the
        // spacing.
        if ((m_features & kSessionChange) && wParam == WTS_CONSOLE_CONNECT && m_outsideReapply.Taken(m_window))
            m_actions.ApplySettings(true);
        return false;
    case NUVPM_REAPPLYSETTINGS:
        // A re-apply posted by PostReapplySettings ends the test at its first half and leaves the
        // spacing of outside requests untouched.
        if (m_reapply.Taken() || m_outsideReapply.Taken(m_window))
            m_actions.ApplySettings(true);
        return false;
    case WM_TIMER:
        if (wParam == m_outsideReapply.Timer())
        {
            if (m_outsideReapply.Due(m_window))
                m_actions.ApplySettings(true);
            // The tick belongs to the notice whether or not the work was due, so the base does not
            // see it.
            return true;
        }
        if (wParam == m_taskbarCreated.Timer())
        {
            if (m_taskbarCreated.Due(m_window))
                m_tray.AddAgain();
            return true;
        }
        if (wParam == m_showWindow.Timer())
        {
            // Waiting shows fold into one: lParam 0, 1 and 0 leave the mark true, so the single
            // Show also restores in standby. The exchange clears the mark for the next round.
            if (m_showWindow.Due(m_window))
                Show(std::exchange(m_showInStandby, false));
            return true;
        }
        // Other timers, such as the frame timer 2001 and the meters' 3001, go on to the panel and
        // its base.
        return false;
    case NUVPM_TRAYNOTIFY:
        if (m_features & kTrayNotify)
            m_tray.OnTrayMessage(wParam, lParam);
        return false;
    default:
        return false;
    }
}

void NuvMainWindowMessages::Show(bool inStandbyToo)
{
    if (m_features & kShowWindowRestoreOnly)
    {
        m_tray.RestorePanel();
        return;
    }
    // In standby a show without lParam 1 ends here, with neither the panel restored nor the icon
    // added.
    if (m_standby.IsInStandby() && !inStandbyToo)
        return;
    m_tray.RestorePanel();
    if (NuvShellState::Instance().m_trayIcon)
        m_tray.Add();
}

// PostQuitMessage only queues the end of the loop, so this returns and the caller's handler still
// runs to its end.
void NuvQuitMainPanel(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow, bool setQuitReason)
{
    tray.Remove();
    if (setQuitReason && mainWindow.GetQuitReason() == 0)
        mainWindow.SetQuitReason(kNuvQuitReasonSessionEnd);
    ::PostQuitMessage(0);
}

// Windows may refuse the foreground to a background process; the panel is then still shown, as the
// result is not used.
void NuvRestoreMainPanel(HWND window)
{
    // SW_SHOW leaves a minimised window minimised.
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}
