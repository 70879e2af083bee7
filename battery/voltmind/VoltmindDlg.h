#pragma once
// The battery utility's main dialog: the current charge mode as a picture,
// one button per mode, help and reset. It has no taskbar button; the tray
// icon's left click shows it beside the taskbar, and it hides itself as soon
// as it loses activation, like a flyout. It also receives the hotkey, the
// power events and the session end, and keeps Voltmind.ini in step.

#include <memory>
#include <optional>
#include <string>

#include "Hook.h"
#include "SystemTray.h"
#include "VoltDialog.h"
#include "VoltmindPopups.h"

struct VoltmindOptions
{
    // The folder of Voltmind.ini. Unset: the common application-data
    // folder; empty: unknown, as when the shell cannot name that folder.
    std::optional<std::wstring> iniFolder;
    // Null: the real notification area.
    ITrayShell* trayShell = nullptr;
};

class CVoltmindDlg : public CVoltDialog
{
public:
    explicit CVoltmindDlg(VoltmindOptions options = {});
    ~CVoltmindDlg() override;

    // Creates the hidden dialog and lays it out; false when the background,
    // the template or the mode picture cannot be used.
    bool BuildMainWindow();

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* message) override;

    // The mode operations: the library is told even when the mode does not
    // change; then the mode it answers is the one the INI and the window
    // take, so a change it refused leaves both as they were.
    void SetSmartMode();
    void SetFullMode();
    // The INI against the mode flag: a disagreement shows the current mode
    // and corrects the INI; the library's mode never follows the INI.
    void ReconcileModeWithIni();

    void ShowSmartUi();
    void ShowFullUi();
    void ShowStatusPopup();
    void ShowHelpPopup();
    void ShowResetPopup();
    LRESULT OnHotkeyMessage(UINT flags, UINT scanCode);
    LRESULT OnTrayNotify(UINT iconId, UINT mouseMessage);

    bool IsSmartMode() const { return m_smartMode; }
    bool IsShown() const { return m_shown; }
    const std::wstring& GetIniPath() const { return m_iniPath; }
    CSystemTray& GetTray() { return m_tray; }
    CVoltStatusDlg* GetStatusPopup() const { return m_statusPopup.get(); }
    CVoltHelpDlg* GetHelpPopup() const { return m_helpPopup.get(); }
    CVoltResetDlg* GetResetPopup() const { return m_resetPopup.get(); }
    CDButton& GetButton(UINT id);
    CDStatic& GetModePicture() { return m_modePicture; }
    CDStatic& GetLabel(UINT id);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnClicked(UINT id) override;

private:
    void ChangeMode(unsigned char command);
    void Hide();
    // Sends SC_CLOSE to a popup this dialog holds, so that no other
    // program's window of the same title is ever closed.
    static void ClosePopup(CDDialog* popup);
    // Status, help and reset popups, in this order.
    void CloseAllPopups();
    // The same, with the dialog hidden after the status popup.
    void CloseEverything();
    void OnActivateRequest();
    void WriteMode();

    // Hook holder and tray first: the tray outlives the popups, which go
    // with the window before anything else.
    CHook m_hook;
    CSystemTray m_tray;
    bool m_shown = false;
    std::unique_ptr<CVoltStatusDlg> m_statusPopup;
    std::unique_ptr<CVoltResetDlg> m_resetPopup;
    std::unique_ptr<CVoltHelpDlg> m_helpPopup;
    bool m_smartMode = false;
    nuv::kit::KitBitmap m_smartPicture;
    nuv::kit::KitBitmap m_fullPicture;
    CDStatic m_modePicture;
    CDButton m_smartButton;
    CDButton m_fullButton;
    CDButton m_helpButton;
    CDButton m_resetButton;
    CDStatic m_title;
    CDStatic m_smartLabel;
    CDStatic m_fullLabel;
    std::wstring m_iniPath;
    std::wstring m_fullText;
    std::wstring m_smartText;
    std::wstring m_selectText;
    // Set when deactivation hid the dialog: the click on the tray icon that
    // caused it must not show it again.
    bool m_swallowClick = false;
    VoltmindOptions m_options;
};
