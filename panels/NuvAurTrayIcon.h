#pragma once
// The notification-area icon of a main panel, and a base of every main
// panel. It shows whether processing is on ("AURGLOB-Global Enable"), names
// the application in its tip, restores the panel on a double click and offers
// a small menu on a right click. The panel fills ToggleProcessing, Quit and
// RestorePanel, forwards NUVPM_TRAYNOTIFY and its menu commands here, and
// calls Init, Add, Update and Remove. GUI thread only.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "NuvScopedWin.h"
#include "NuvUTSControlHandler.h"

// The one door to Shell_NotifyIconW, so tests can record what the icon asks
// for without a tray (the null display driver has none).
class INuvTrayShell
{
public:
    virtual ~INuvTrayShell() = default;
    virtual BOOL Notify(DWORD message, NOTIFYICONDATAW* record) = 0;
};

// Shell_NotifyIconW itself.
INuvTrayShell& NuvSystemTrayShell();

class NuvAurTrayIcon
{
public:
    static constexpr UINT kIconId = 107;
    // The tip field's room, terminator not counted.
    static constexpr size_t kTipMax = 127;

    NuvAurTrayIcon();
    // Removes the icon.
    virtual ~NuvAurTrayIcon();
    NuvAurTrayIcon(const NuvAurTrayIcon&) = delete;
    NuvAurTrayIcon& operator=(const NuvAurTrayIcon&) = delete;

    virtual void ToggleProcessing() = 0;
    // Posts the quit message (exit code 0).
    virtual void Quit();
    // Shows the window (restored when minimised), brings it to the foreground
    // and posts WM_NULL to it.
    virtual void RestorePanel();

    // Loads the icons once, keeps the window, the state source (the back end's
    // control-handler face, not owned) and the toggle choice; adds the icon
    // unless noAdd.
    void Init(HWND window, INuvUTSControlHandler* stateSource, bool noAdd, bool processToggle);
    // Adds the icon with the hive's state; nothing without a window or source.
    void Add();
    // Explorer's "TaskbarCreated": the new taskbar holds none of the old
    // icons. Adds the icon again only when it was added and not removed since:
    // an icon kept out of the tray (a hidden start in standby) stays out.
    void AddAgain();
    // Adds (while Add runs) or modifies the icon. With query and a source the
    // state comes from the hive; otherwise from enabled.
    void Update(bool query, bool enabled);
    void Remove();
    // 32771 toggles processing, 32772 restores the panel, 32773 quits; any
    // other command is not the tray's (false).
    bool OnMenuCommand(UINT command);
    // NUVPM_TRAYNOTIFY: lParam is the mouse message. Returns 0.
    LRESULT OnTrayMessage(WPARAM wParam, LPARAM lParam);

    // The tip for a state: "Application Title", and with the toggle a blank
    // and the hover text of the state; cut to 127 characters.
    std::wstring BuildTipText(bool disabled) const;

    // Null restores Shell_NotifyIconW.
    void SetTrayShell(INuvTrayShell* shell) { m_shell = shell; }
    HWND GetTrayWindow() const { return m_panelWindow; }
    // Add ran and Remove has not since: the icon is in the tray, or comes
    // with the taskbar ("TaskbarCreated").
    bool IconAdded() const { return m_added; }
    INuvUTSControlHandler* GetStateSource() const { return m_stateSource; }

protected:
    // Whether the hive knows "AURGLOB-Global Enable" as 0.
    bool IsProcessingOffInHive(bool unknownIsOff) const;
    INuvTrayShell& Shell() { return m_shell ? *m_shell : NuvSystemTrayShell(); }

    nuv::ScopedIcon m_enabledIcon;
    nuv::ScopedIcon m_disabledIcon;
    bool m_adding = false;
    // Add ran (with a window and a source) and Remove has not since, whatever
    // the shell answered: at logon the taskbar may come after the panel.
    bool m_added = false;
    std::string m_controlName = "AURGLOB-Global Enable";
    bool m_processToggle = true;
    HWND m_panelWindow = nullptr;
    UINT m_callbackMessage = 0;
    INuvUTSControlHandler* m_stateSource = nullptr;
    INuvTrayShell* m_shell = nullptr;
};
