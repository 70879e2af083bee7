#pragma once
// The notification-area icon of the battery utility: no tip, no balloon, no
// menu. Its notifications go to the main dialog as VOLTM_TRAYNOTIFY; its
// picture follows the charge mode. The tray's own hidden window hears the
// shell's "TaskbarCreated" and puts the icon back after Explorer restarts.

#include <windows.h>
#include <shellapi.h>

#include "KitFramework.h"
#include "NuvScopedWin.h"

// Where the icon's records go: Shell_NotifyIconW, or a test's recorder.
class ITrayShell
{
public:
    virtual ~ITrayShell() = default;
    virtual BOOL Notify(DWORD message, NOTIFYICONDATAW* record) = 0;
};

class CSystemTray : public CWnd
{
public:
    CSystemTray();
    // Removes the icon, then the tray's window.
    ~CSystemTray() override;
    // Deletes the icon from the notification area, while the window its
    // record names still exists.
    void Remove();

    // Null: the real shell. Set before Create.
    void SetShell(ITrayShell* shell) { m_shell = shell; }

    // Adds the icon (which the tray then owns) with the receiver of its
    // notifications (null: the tray's own window). False when the shell
    // refused it: the icon stays hidden until the taskbar is created again.
    bool Create(CWnd* receiver, HICON icon);
    // The 16 x 16 icon resource of the program.
    bool SetIcon(UINT resourceId);
    // Takes the icon and releases the one before. A hidden icon only
    // changes in the record.
    bool SetIcon(HICON icon);

    bool IsEnabled() const { return m_enabled; }
    bool IsHidden() const { return m_hidden; }
    bool IsRemoved() const { return m_removed; }
    const NOTIFYICONDATAW& GetRecord() const { return m_record; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    BOOL Notify(DWORD message);
    // After "TaskbarCreated": add the icon again; when the shell says it
    // already has it, bring it up to date instead.
    void AddAgain();

    NOTIFYICONDATAW m_record{};
    nuv::ScopedIcon m_icon;
    bool m_enabled = false;
    bool m_hidden = true;
    bool m_removed = true;
    UINT m_taskbarCreated = 0;
    ITrayShell* m_shell = nullptr;
};
