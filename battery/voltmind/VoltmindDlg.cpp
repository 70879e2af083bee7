/*
 * Runs the main dialog as a flyout of the tray icon and keeps the charge mode in step between the
 * flag m_smartMode, the window, the tray icon and the INI. Creating the window runs OnInitDialog,
 * which reads the mode and the strings; BuildMainWindow then lays out the controls from them. The
 * mode buttons and the hotkey both go through ChangeMode, which asks the library again before it
 * writes and redraws. The flag m_shown decides whether the window may be visible, so it changes
 * before the window is shown or hidden.
 */
#include "VoltmindDlg.h"

#include "SystemController.h"
#include "VoltmindIni.h"
#include "VoltmindLogic.h"
#include "VoltmindMessages.h"
#include "resource.h"

using nuv::kit::KitBitmap;
using nuv::voltmind::IniStatusOf;

namespace
{
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kGrey = 0xFF999999;
} // namespace

CVoltmindDlg::CVoltmindDlg(VoltmindOptions options) : m_options(std::move(options))
{
}

CVoltmindDlg::~CVoltmindDlg()
{
    // While every member is alive: the icon goes while the dialog it names
    // exists, the popups it owns and the drawn controls go with the window.
    m_tray.Remove();
    if (m_hWnd)
        DestroyWindow();
}

// An id without a case gives the reset button, so the reference is bound to a real member whatever
// the id.
CDButton& CVoltmindDlg::GetButton(UINT id)
{
    switch (id)
    {
    case IDC_SMART_BUTTON: return m_smartButton;
    case IDC_FULL_BUTTON: return m_fullButton;
    case IDC_HELP_BUTTON: return m_helpButton;
    default: return m_resetButton;
    }
}

CDStatic& CVoltmindDlg::GetLabel(UINT id)
{
    switch (id)
    {
    case IDC_TITLE: return m_title;
    case IDC_SMART_LABEL: return m_smartLabel;
    default: return m_fullLabel;
    }
}

bool CVoltmindDlg::BuildMainWindow()
{
    // OnInitDialog has run by the time this returns, so the mode flag and the texts used below are
    // already set.
    if (!CreateOnBackground(IDP_MAIN_BACKGROUND, IDD_VOLTMIND_DIALOG, false))
        return false;

    // Both pictures are kept for the dialog's life, because each mode switch shows a copy of one
    // of them.
    m_smartPicture = Function::LoadPngResource(IDP_SMART_PICTURE);
    m_fullPicture = Function::LoadPngResource(IDP_FULL_PICTURE);
    if (!AttachPicture(m_modePicture, IDC_MODE_PICTURE, 45, 24, m_smartMode ? IDP_SMART_PICTURE : IDP_FULL_PICTURE))
        return false;

    AttachText(m_title, IDC_TITLE, 0, 108, m_selectText, m_function.GetFirstFont(), kGrey, false);
    AttachText(m_smartLabel, IDC_SMART_LABEL, 50, 140, m_smartText, m_function.GetSecondFont(), kWhite, false);
    AttachText(m_fullLabel, IDC_FULL_LABEL, 50, 180, m_fullText, m_function.GetSecondFont(), kWhite, false);

    AttachButton(m_smartButton, IDC_SMART_BUTTON, 12, 142, IDP_MODE_BUTTON);
    AttachButton(m_fullButton, IDC_FULL_BUTTON, 12, 182, IDP_MODE_BUTTON);
    AttachButton(m_helpButton, IDC_HELP_BUTTON, 172, 6, IDP_HELP_BUTTON);
    AttachButton(m_resetButton, IDC_RESET_BUTTON, 172, 33, IDP_RESET_BUTTON);

    // The button of the current mode shows the active image in all four states and is disabled, so
    // the mode already set cannot be clicked again. This follows the attach calls because it
    // replaces the images they loaded.
    CDButton& current = m_smartMode ? m_smartButton : m_fullButton;
    LoadButtonImages(current, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE,
                     IDP_MODE_BUTTON_ACTIVE);
    current.EnableWindow(FALSE);
    return true;
}

BOOL CVoltmindDlg::OnInitDialog()
{
    CVoltDialog::OnInitDialog();
    // No library, no program: nothing is shown, and the exit code says no
    // error to whoever started it.
    if (!SystemController::BindLibrary())
        ::ExitProcess(0);
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);

    // The flag starts as false, so a library that does not answer here leaves the program in Full
    // mode. The INI steps below compare or write this flag and need it first.
    m_smartMode = QueryIsSmartMode(m_smartMode);
    // An unknown folder gives an empty path. The existence test then fails, the file is not
    // created and each later write does nothing, so the program runs on without an INI.
    m_iniPath = nuv::voltmind::MakeIniPath(m_options.iniFolder ? *m_options.iniFolder
                                                               : nuv::voltmind::CommonAppDataFolder());
    if (nuv::voltmind::IniFileExists(m_iniPath))
    {
        ReconcileModeWithIni();
    }
    else
    {
        // A new file is empty, so the mode is written straight away. There is no earlier status to
        // disagree with, and so no status popup.
        Function::Trace(true, L"CVoltmindDlg::OnInitDialog", L"must create file.");
        nuv::voltmind::CreateIniFile(m_iniPath);
        WriteMode();
    }

    m_hook.Install(m_hWnd);
    m_shown = false;
    m_fullText = nuv::voltmind::LoadResourceString(IDS_FULL_MODE);
    m_smartText = nuv::voltmind::LoadResourceString(IDS_SMART_MODE);
    m_selectText = nuv::voltmind::LoadResourceString(IDS_SELECT_AC_OPTION);

    m_tray.SetShell(m_options.trayShell);
    m_tray.Create(this, nullptr);
    m_tray.SetIcon(m_smartMode ? IDI_TRAY_SMART : IDI_TRAY_FULL);

    SetWindowText(L"Voltmind");
    return TRUE;
}

void CVoltmindDlg::WriteMode()
{
    nuv::voltmind::WriteModeToIni(m_iniPath, IniStatusOf(m_smartMode));
}

void CVoltmindDlg::SetSmartMode()
{
    ChangeMode(nuv::voltmind::AmperoSetSmartMode);
}

void CVoltmindDlg::SetFullMode()
{
    ChangeMode(nuv::voltmind::AmperoSetFullMode);
}

void CVoltmindDlg::ChangeMode(unsigned char command)
{
    // The library may refuse the change, or take it without doing it: what
    // the window shows and the INI keeps is the mode it holds afterwards,
    // and a query it does not answer leaves the mode as it was.
    SystemController::Evaluate(command);
    m_smartMode = QueryIsSmartMode(m_smartMode);
    WriteMode();
    if (m_smartMode)
        ShowSmartUi();
    else
        ShowFullUi();
}

// Compares the file with the flag, so the flag has to be up to date before the call. With "1" in
// the file and the flag false, the status popup shows Full and the file becomes "0". A value that
// is neither 0 nor 1 is replaced without a popup.
void CVoltmindDlg::ReconcileModeWithIni()
{
    if (!nuv::voltmind::IniFileExists(m_iniPath))
        return;
    const nuv::voltmind::ReconcileStep step =
        nuv::voltmind::ReconcileIniWithMode(nuv::voltmind::ReadIniStatus(m_iniPath), m_smartMode);
    if (step.showStatusPopup)
        ShowStatusPopup();
    if (step.write)
        WriteMode();
}

// The icon follows the flag and not the method's name, so callers set m_smartMode first. The mode
// button that can still be clicked gets the active image for its pressed state only, as a preview
// of the switch.
void CVoltmindDlg::ShowSmartUi()
{
    m_tray.SetIcon(m_smartMode ? IDI_TRAY_SMART : IDI_TRAY_FULL);
    LoadButtonImages(m_smartButton, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE,
                     IDP_MODE_BUTTON_ACTIVE);
    m_smartButton.EnableWindow(FALSE);
    LoadButtonImages(m_fullButton, IDP_MODE_BUTTON, IDP_MODE_BUTTON, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON);
    m_fullButton.EnableWindow(TRUE);
    // A copy goes to the control, so the member is still there for the next switch.
    ChangePicture(m_modePicture, KitBitmap::CopyArgb(m_smartPicture.Get()));
    for (CDButton* button : {&m_smartButton, &m_fullButton, &m_helpButton, &m_resetButton})
        nuv::voltmind::RaiseToTop(*button, button->m_hWnd);
}

void CVoltmindDlg::ShowFullUi()
{
    m_tray.SetIcon(m_smartMode ? IDI_TRAY_SMART : IDI_TRAY_FULL);
    ChangePicture(m_modePicture, KitBitmap::CopyArgb(m_fullPicture.Get()));
    LoadButtonImages(m_smartButton, IDP_MODE_BUTTON, IDP_MODE_BUTTON, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON);
    m_smartButton.EnableWindow(TRUE);
    LoadButtonImages(m_fullButton, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE, IDP_MODE_BUTTON_ACTIVE,
                     IDP_MODE_BUTTON_ACTIVE);
    m_fullButton.EnableWindow(FALSE);
    for (CDButton* button : {&m_smartButton, &m_fullButton, &m_helpButton, &m_resetButton})
        nuv::voltmind::RaiseToTop(*button, button->m_hWnd);
}

// Sent and not posted, so the popup has handled the command when this returns. A popup object may
// have no window, as when its background could not be used, and is then skipped.
void CVoltmindDlg::ClosePopup(CDDialog* popup)
{
    if (popup && popup->m_hWnd)
        popup->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The flag is cleared before the window is hidden. Hiding an active window deactivates it, and the
// WM_ACTIVATE handler would otherwise take that for a click elsewhere and swallow the next tray
// notification.
void CVoltmindDlg::Hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    ShowWindow(SW_HIDE);
}

void CVoltmindDlg::CloseAllPopups()
{
    ClosePopup(m_statusPopup.get());
    ClosePopup(m_helpPopup.get());
    ClosePopup(m_resetPopup.get());
}

void CVoltmindDlg::CloseEverything()
{
    ClosePopup(m_statusPopup.get());
    Hide();
    ClosePopup(m_helpPopup.get());
    ClosePopup(m_resetPopup.get());
}

void CVoltmindDlg::ShowStatusPopup()
{
    // The popup before goes, with its timer: a hidden window per hotkey
    // press would add up to the GDI quota.
    m_statusPopup.reset();
    m_statusPopup = std::make_unique<CVoltStatusDlg>();
    m_statusPopup->BuildStatusPopup(m_smartMode);
    m_statusPopup->SetWindowText(L"BatteryStatus");
}

void CVoltmindDlg::ShowHelpPopup()
{
    // The old popup is destroyed, window included, before the new one is constructed; assigning
    // without the reset would have both alive for a moment.
    CloseAllPopups();
    m_helpPopup.reset();
    m_helpPopup = std::make_unique<CVoltHelpDlg>();
    m_helpPopup->BuildHelpPopup();
    m_helpPopup->SetWindowText(L"BatteryHelp");
    // Stays disabled until the tray icon shows the dialog again or VOLTM_ACTIVATE arrives; both
    // enable the help and reset buttons.
    m_helpButton.EnableWindow(FALSE);
}

void CVoltmindDlg::ShowResetPopup()
{
    CloseAllPopups();
    m_resetPopup.reset();
    m_resetPopup = std::make_unique<CVoltResetDlg>();
    m_resetPopup->BuildResetPopup();
    m_resetPopup->SetWindowText(L"BatteryReset");
    m_resetButton.EnableWindow(FALSE);
}

// The hook forwards presses as well as releases of the two keys. A press carries flags 0x01 and
// gives None here, so holding a key down does not switch the mode repeatedly; the release with
// 0x81 switches it once.
LRESULT CVoltmindDlg::OnHotkeyMessage(UINT flags, UINT scanCode)
{
    const nuv::voltmind::HotkeyAction action = nuv::voltmind::HotkeyActionOf(flags, scanCode);
    if (action == nuv::voltmind::HotkeyAction::None)
        return 0;
    CloseAllPopups();
    Hide();
    if (action == nuv::voltmind::HotkeyAction::SetSmart)
        SetSmartMode();
    else
        SetFullMode();
    // Comes after the switch, so the popup shows the mode the library ended up with, even when it
    // refused the change.
    ShowStatusPopup();
    return 0;
}

LRESULT CVoltmindDlg::OnTrayNotify(UINT, UINT mouseMessage)
{
    // A click on the icon while the dialog is open takes the activation away first, which hides
    // the dialog and sets this flag. The notification that follows is used up here; without the
    // flag it would find the dialog hidden and open it again.
    if (m_swallowClick)
    {
        m_swallowClick = false;
        return 1;
    }
    if (mouseMessage != WM_LBUTTONDOWN)
        return 1;
    ClosePopup(m_statusPopup.get());
    if (m_shown)
    {
        Hide();
        return 1;
    }
    // Set before ShowWindow, because the WM_WINDOWPOSCHANGING handler turns showing into hiding
    // while the flag is false. The place is worked out anew each time, since the taskbar may have
    // moved.
    m_shown = true;
    SetForegroundWindow();
    PlaceBesideTaskbar(false);
    ShowWindow(SW_SHOW);
    m_helpButton.EnableWindow(TRUE);
    m_resetButton.EnableWindow(TRUE);
    return 1;
}

void CVoltmindDlg::OnActivateRequest()
{
    m_helpButton.EnableWindow(TRUE);
    m_resetButton.EnableWindow(TRUE);
    nuv::voltmind::BringToForeground(m_hWnd);
}

LRESULT CVoltmindDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // The last chance to record the mode before the session ends. Both messages handled here are
    // still passed on to the base class.
    case WM_QUERYENDSESSION: WriteMode(); break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMESUSPEND)
        {
            // The mode may have changed while the machine slept.
            const bool smart = QueryIsSmartMode(m_smartMode);
            // Only the flag and the window change here, not the INI. The file still holds the mode
            // from before the sleep, which is how the reconciliation below notices the change.
            // Smart before and Full after: the file says 1, the flag is false, so the popup
            // appears and 0 is written. Writing first would hide the difference.
            if (smart && !m_smartMode)
            {
                m_smartMode = true;
                ShowSmartUi();
            }
            else if (!smart && m_smartMode)
            {
                m_smartMode = false;
                ShowFullUi();
            }
            ReconcileModeWithIni();
        }
        WriteMode();
        break;
    default: break;
    }
    return CVoltDialog::WindowProc(message, wParam, lParam);
}

BOOL CVoltmindDlg::PreTranslateMessage(MSG* message)
{
    // Consumed here, so neither key reaches the base class; the dialog is hidden and the program
    // goes on in the tray.
    if (nuv::voltmind::IsEscapeOrEnter(*message))
    {
        CloseEverything();
        return TRUE;
    }
    return CVoltDialog::PreTranslateMessage(message);
}

BOOL CVoltmindDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_WINDOWPOSCHANGING:
        // The template is visible: until the tray asks, every attempt to
        // show the dialog is turned into hiding it.
        if (m_shown)
            break;
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
        ShowWindow(SW_HIDE);
        *result = 0;
        return TRUE;
    case VOLTM_HOTKEY:
        *result = OnHotkeyMessage(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return TRUE;
    case VOLTM_TRAYNOTIFY:
        *result = OnTrayNotify(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return TRUE;
    case WM_ACTIVATE:
        // Hide clears m_shown first, so this branch is taken for an activation lost to something
        // else and not for the dialog's own hiding.
        if (LOWORD(wParam) == WA_INACTIVE && m_shown)
        {
            m_swallowClick = true;
            Hide();
        }
        *result = 0;
        return TRUE;
    // Closing only hides the dialog and closes its popups. The message does not reach the base
    // class, and the window lasts until the destructor.
    case WM_CLOSE:
        CloseEverything();
        *result = 0;
        return TRUE;
    case VOLTM_ACTIVATE:
        OnActivateRequest();
        *result = 0;
        return TRUE;
    default: break;
    }
    return CVoltDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CVoltmindDlg::OnClicked(UINT id)
{
    switch (id)
    {
    case IDC_SMART_BUTTON: SetSmartMode(); return TRUE;
    case IDC_FULL_BUTTON: SetFullMode(); return TRUE;
    case IDC_HELP_BUTTON: ShowHelpPopup(); return TRUE;
    case IDC_RESET_BUTTON: ShowResetPopup(); return TRUE;
    default: return CVoltDialog::OnClicked(id);
    }
}
