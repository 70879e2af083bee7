#pragma once
// The window messages every main panel handles alike, fed by the panel's
// WindowProc before its base sees them: the shell's "NuvOASShowWindow",
// Explorer's "TaskbarCreated", WM_ENDSESSION, the console session's
// WM_WTSSESSION_CHANGE and the tray icon's NUVPM_TRAYNOTIFY.
//
// "TaskbarCreated" is handled for every main panel: a hidden panel's tray
// icon is its one way back, and Explorer forgets it when it restarts.

#include <windows.h>

#include "NuvWindowMessageFilter.h"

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
    // The messages a panel turns on; "TaskbarCreated" is always on.
    enum Feature : unsigned
    {
        kShowWindow = 1u << 0,
        kEndSession = 1u << 1,
        kSessionChange = 1u << 2,
        kTrayNotify = 1u << 3,
        kAll = kShowWindow | kEndSession | kSessionChange | kTrayNotify,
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

    // True when the message is consumed: the panel returns result and its
    // base procedure must not see it. False lets the base run (also after a
    // message handled here).
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    bool IsSessionRegistered() const { return m_session.IsRegistered(); }

private:
    NuvAurTrayIcon& m_tray;
    NuvAurelMainWindow& m_mainWindow;
    INuvMainPanelActions& m_actions;
    const NuvPanelStandby& m_standby;
    unsigned m_features;
    NuvSessionNotification m_session;
};

// The Sound panel's tray Quit, shared by the panels that quit the same way:
// the icon goes, the quit reason becomes 2 unless one was set, and the
// message loop ends with 0.
void NuvQuitMainPanel(NuvAurTrayIcon& tray, NuvAurelMainWindow& mainWindow);
// The panels' RestorePanel: shown and brought to the foreground.
void NuvRestoreMainPanel(HWND window);
