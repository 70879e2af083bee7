#pragma once
// The window messages every main panel handles alike, fed by the panel's
// WindowProc before its base sees them: the shell's "NuvOASShowWindow",
// Explorer's "TaskbarCreated", WM_ENDSESSION, the console session's
// WM_WTSSESSION_CHANGE, the tray icon's NUVPM_TRAYNOTIFY and the panel's own
// NUVPM_REAPPLYSETTINGS.
//
// Each panel turns on the messages its edition handles; the Sound panel
// all of kAll. With kTaskbarCreated the icon comes back after Explorer
// restarts (a hidden panel's tray icon is its one way back).
//
// How a panel calls it: one member built with its features, OnCreate and
// OnDestroy from Create and Destroy, and Handle first in its WindowProc:
//   if (m_messages.Handle(message, wParam, lParam, result)) return result;
//
// Any program can post the panel the messages that ask for work (the
// re-apply, a console connect, "TaskbarCreated", the shell's show), and one
// that posts them in a flood would otherwise cost a full ApplySettings, a
// restore or a call into Explorer each, before any click or quit is taken. Such a message is answered at
// once while the panel is not spacing that work, and otherwise only marks it
// as wanted: a timer of the panel's does it once, at the first turn that no
// posted message and no input is waiting for (nuv::SpacedNotice). The
// panel's own re-apply still runs at its message, and a show that finds
// the panel hidden or minimised restores it at once.

#include <windows.h>

#include "NuvPendingPost.h"
#include "NuvSpacedNotice.h"
#include "NuvWindowMessageFilter.h"

// The panel window's timers of that spaced work, clear of the skin's frame
// timer (2001) and the meters' (3001).
constexpr UINT_PTR kNuvOutsideReapplyTimerId = 3002;
constexpr UINT_PTR kNuvTaskbarCreatedTimerId = 3003;
constexpr UINT_PTR kNuvShowWindowTimerId = 3004;
constexpr UINT kNuvOutsideMessageSpacingMs = 200;

class NuvAurTrayIcon;
class NuvAurelMainWindow;
class NuvPanelStandby;

// What the messages ask of the panel besides its tray-icon operations.
class INuvMainPanelActions
{
public:
    virtual ~INuvMainPanelActions() = default;
    virtual void SavePresetSelections() = 0;
    virtual void ApplySettings(bool refreshAll) = 0;
};

class NuvMainWindowMessages
{
public:
    // The messages a panel turns on.
    enum Feature : unsigned
    {
        // "NuvOASShowWindow": wParam 1 restores (in standby only with lParam
        // 1) and adds the icon, wParam 2 quits.
        kShowWindow = 1u << 0,
        // WM_ENDSESSION: quit reason 2, the preset selections saved.
        kEndSession = 1u << 1,
        // WM_WTSSESSION_CHANGE console connect: the settings re-applied.
        kSessionChange = 1u << 2,
        kTrayNotify = 1u << 3,
        // "TaskbarCreated": the icon added again, when it was in the tray.
        kTaskbarCreated = 1u << 4,
        kAll = kShowWindow | kEndSession | kSessionChange | kTrayNotify | kTaskbarCreated,
        // With kShowWindow: any wParam only restores the panel, in standby
        // too; it never quits and never adds the icon.
        kShowWindowRestoreOnly = 1u << 5,
        // With kEndSession: the selections are saved, the quit reason stays.
        kEndSessionSavesOnly = 1u << 6,
    };

    NuvMainWindowMessages(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow, INuvMainPanelActions& actions,
                          const NuvPanelStandby& standby, unsigned features);
    NuvMainWindowMessages(const NuvMainWindowMessages&) = delete;
    NuvMainWindowMessages& operator=(const NuvMainWindowMessages&) = delete;

    // The panel's Create, once the window exists: registers the messages,
    // admits the cross-process ones and, with kSessionChange, registers for
    // session notifications.
    void OnCreate(HWND window);
    // The panel's Destroy.
    void OnDestroy();

    // The settings applied again (NUVPM_REAPPLYSETTINGS) once the current
    // message is done. A re-apply still queued takes the later asks along:
    // it writes every setting, whatever changed meanwhile. A re-apply posted
    // by another program is spaced (see above).
    void PostReapplySettings(HWND window);

    // True when the message is consumed: the panel returns result and its
    // base procedure must not see it. False lets the base run (also after a
    // message handled here).
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    bool IsSessionRegistered() const { return m_session.IsRegistered(); }
    // Whether any of the spaced work is still queued or being spaced.
    bool IsSpacing() const
    {
        return m_outsideReapply.IsHeld() || m_taskbarCreated.IsHeld() || m_showWindow.IsHeld();
    }

private:
    // A show the shell asked for, answered now: restored, and the icon added.
    void Show(bool inStandbyToo);

    NuvAurTrayIcon& m_tray;
    NuvAurelMainWindow& m_mainWindow;
    INuvMainPanelActions& m_actions;
    const NuvPanelStandby& m_standby;
    unsigned m_features;
    NuvSessionNotification m_session;
    HWND m_window = nullptr;
    // The panel's own re-apply.
    nuv::PendingPost m_reapply;
    // The re-applies other programs ask for (NUVPM_REAPPLYSETTINGS not of
    // PostReapplySettings, a console connect), and "TaskbarCreated".
    nuv::SpacedNotice m_outsideReapply{kNuvOutsideReapplyTimerId, kNuvOutsideMessageSpacingMs};
    nuv::SpacedNotice m_taskbarCreated{kNuvTaskbarCreatedTimerId, kNuvOutsideMessageSpacingMs};
    // The shell's show asks (a quit is not spaced), and whether one of those
    // the timer answers asked to show in standby too (lParam 1).
    nuv::SpacedNotice m_showWindow{kNuvShowWindowTimerId, kNuvOutsideMessageSpacingMs};
    bool m_showInStandby = false;
};

// The panels' tray Quit: the icon goes, with setQuitReason the quit reason
// becomes 2 unless one was set, and the message loop ends with 0.
void NuvQuitMainPanel(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow, bool setQuitReason = true);
// The panels' RestorePanel: shown, restored when minimised, and brought to
// the foreground.
void NuvRestoreMainPanel(HWND window);
