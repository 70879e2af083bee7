/*
 * Keeps one notification-area icon in step with the processing state and turns mouse messages on
 * it into panel actions. Init stores the window and state source that Add needs, and Add goes
 * through Update, which builds one record for both adding and modifying. A right click opens a
 * menu whose choice reaches the panel window as a command and comes back through OnMenuCommand.
 * The pair of window and icon id names the icon in each shell call, so both must stay the same
 * from Add to Remove.
 */
#include "NuvAurTrayIcon.h"

#include "NuvMainWindowMessages.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"

namespace
{
class SystemTrayShell : public INuvTrayShell
{
public:
    BOOL Notify(DWORD message, NOTIFYICONDATAW* record) override { return ::Shell_NotifyIconW(message, record); }
};

HICON LoadSmallIcon(UINT id)
{
    // Loaded without LR_SHARED, so the caller owns the handle and must destroy it.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                           ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                           LR_DEFAULTCOLOR));
}
} // namespace

INuvTrayShell& NuvSystemTrayShell()
{
    static SystemTrayShell shell;
    return shell;
}

NuvAurTrayIcon::NuvAurTrayIcon() = default;

NuvAurTrayIcon::~NuvAurTrayIcon()
{
    // Calls the shell once more, so a shell given to SetTrayShell must outlive this object.
    Remove();
}

void NuvAurTrayIcon::Quit()
{
    ::PostQuitMessage(0);
}

void NuvAurTrayIcon::RestorePanel()
{
    NuvRestoreMainPanel(m_panelWindow);
    ::PostMessageW(m_panelWindow, WM_NULL, 0, 0);
}

void NuvAurTrayIcon::Init(HWND window, INuvUTSControlHandler* stateSource, bool noAdd, bool processToggle)
{
    // An icon already held is kept, so a repeated Init neither reloads nor replaces it.
    if (!m_enabledIcon)
        m_enabledIcon.Reset(LoadSmallIcon(IDI_NUV_PROCESSING_ON));
    if (!m_disabledIcon)
        m_disabledIcon.Reset(LoadSmallIcon(IDI_NUV_PROCESSING_OFF));
    m_processToggle = processToggle;
    m_panelWindow = window;
    m_callbackMessage = NUVPM_TRAYNOTIFY;
    m_stateSource = stateSource;
    if (!noAdd)
        Add();
}

void NuvAurTrayIcon::Add()
{
    if (!m_panelWindow || !m_stateSource)
        return;
    m_added = true;
    // Makes Update send NIM_ADD instead of NIM_MODIFY; the enabled argument has no effect here,
    // since the source is known to be set and the hive decides.
    m_adding = true;
    Update(true, true);
    m_adding = false;
}

void NuvAurTrayIcon::AddAgain()
{
    if (m_added)
        Add();
}

// The caller chooses the answer for a control the hive does not know: Update passes true and shows
// the off icon, while the right-click menu passes false and offers to disable processing.
bool NuvAurTrayIcon::IsProcessingOffInHive(bool unknownIsOff) const
{
    NuvUTSControlValue value(m_controlName.c_str(), 0);
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return unknownIsOff;
    return value.m_intValue == 0;
}

std::wstring NuvAurTrayIcon::BuildTipText(bool disabled) const
{
    const NuvStringHandler& strings = NuvStringHandler::Instance();
    std::wstring tip = strings.GetString(L"Application Title");
    if (m_processToggle)
    {
        tip += L" ";
        tip += strings.GetString(disabled ? L"Tray Hover Disabled" : L"Tray Hover Enabled");
    }
    // Leaves the last of the 128 characters of szTip as the zero set by the record's initialiser,
    // because copy writes no terminator: a 130-character tip is cut to 127.
    if (tip.size() > kTipMax)
        tip.resize(kTipMax);
    return tip;
}

void NuvAurTrayIcon::Update(bool query, bool enabled)
{
    bool disabled = !enabled;
    // A control no controller knows reads as 0: the off icon.
    if (query && m_stateSource)
        disabled = IsProcessingOffInHive(true);

    NOTIFYICONDATAW record = {};
    record.cbSize = NOTIFYICONDATAW_V2_SIZE;
    record.hWnd = m_panelWindow;
    record.uID = kIconId;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = m_callbackMessage;
    record.hIcon = disabled ? m_disabledIcon.Get() : m_enabledIcon.Get();
    const std::wstring tip = BuildTipText(disabled);
    tip.copy(record.szTip, kTipMax);
    (void)Shell().Notify(m_adding ? NIM_ADD : NIM_MODIFY, &record);
}

void NuvAurTrayIcon::Remove()
{
    // Cleared before the window check, so a later AddAgain does nothing even when there was no
    // window to remove an icon from.
    m_added = false;
    if (!m_panelWindow)
        return;
    NOTIFYICONDATAW record = {};
    record.cbSize = NOTIFYICONDATAW_V2_SIZE;
    record.hWnd = m_panelWindow;
    record.uID = kIconId;
    (void)Shell().Notify(NIM_DELETE, &record);
}

bool NuvAurTrayIcon::OnMenuCommand(UINT command)
{
    switch (command)
    {
    case IDM_NUV_TRAY_TOGGLE: ToggleProcessing(); return true;
    case IDM_NUV_TRAY_RESTORE: RestorePanel(); return true;
    case IDM_NUV_TRAY_EXIT: Quit(); return true;
    default: return false;
    }
}

LRESULT NuvAurTrayIcon::OnTrayMessage(WPARAM, LPARAM lParam)
{
    if (lParam == WM_LBUTTONDBLCLK)
    {
        RestorePanel();
        return 0;
    }
    if (lParam != WM_RBUTTONDOWN)
        return 0;

    // Read anew at each right click, so the toggle's text follows the hive and not the icon last
    // shown.
    const bool disabled = m_stateSource && IsProcessingOffInHive(false);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // Owned here: TrackPopupMenu does not free it, and one leaked menu per
    // right click adds up in a panel that runs for the whole logon.
    nuv::ScopedMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr),
                                     MAKEINTRESOURCEW(m_processToggle ? IDR_NUV_TRAY_MENU : IDR_NUV_TRAY_MENU_NO_TOGGLE)));
    // The submenu belongs to the loaded menu and goes with it, so it needs no release of its own.
    HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
    if (!popup)
        return 0;

    const NuvStringHandler& strings = NuvStringHandler::Instance();
    struct Row
    {
        UINT command;
        const wchar_t* key;
    };
    const Row rows[] = {
        {IDM_NUV_TRAY_EXIT, L"Tray Exit"},
        {IDM_NUV_TRAY_RESTORE, L"Tray Restore Panel"},
        {IDM_NUV_TRAY_TOGGLE, disabled ? L"Tray Enable Process" : L"Tray Disable Process"},
    };
    for (const Row& row : rows)
    {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        // A command the loaded menu lacks is skipped, which lets one table serve both menu
        // templates.
        if (!::GetMenuItemInfoW(popup, row.command, FALSE, &info))
            continue;
        UINT flags = MF_BYCOMMAND | MF_STRING;
        // A minimised window counts as visible, yet is one to bring back.
        if (row.command == IDM_NUV_TRAY_RESTORE && ::IsWindowVisible(m_panelWindow) && !::IsIconic(m_panelWindow))
            flags |= MF_GRAYED;
        ::ModifyMenuW(popup, row.command, flags, row.command, strings.GetString(row.key));
    }
    // The window must be in the foreground before the menu is tracked, or a click elsewhere would
    // not close it; the WM_NULL posted afterwards is the customary companion that lets the next
    // menu open properly.
    strings.SetMenuDirection(popup);
    ::SetForegroundWindow(m_panelWindow);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_panelWindow, nullptr);
    ::PostMessageW(m_panelWindow, WM_NULL, 0, 0);
    return 0;
}
