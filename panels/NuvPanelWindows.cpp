/*
 * Takes a panel to the tray: a minimise or close command first closes the panel's own dialog,
 * found by title, and then hides or minimises the panel. A separate comparison tells whether two
 * device entries match.
 */
#include "NuvPanelWindows.h"

#include <string>

#include "NuvAurTrayIcon.h"
#include "NuvShellState.h"
#include "NuvSkinnableWindow.h"

HWND NuvCloseOwnDialog(HWND panel)
{
    wchar_t title[1023] = {};
    ::GetWindowTextW(panel, title, 1023);
    const DWORD ownProcess = ::GetCurrentProcessId();
    HWND dialog = nullptr;
    // Each search resumes behind the last dialog found, so a skipped one cannot come up again and
    // the loop ends.
    while ((dialog = ::FindWindowExW(nullptr, dialog, L"#32770", title)) != nullptr)
    {
        DWORD process = 0;
        ::GetWindowThreadProcessId(dialog, &process);
        if (dialog == panel || process != ownProcess)
            continue;
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        return dialog;
    }
    return nullptr;
}

bool DeviceEntryEquals(const NuvAudioDeviceEntry& a, const NuvAudioDeviceEntry& b)
{
    return NuvDeviceIdsEqual(a.m_id, b.m_id) && a.m_name == b.m_name && a.m_usable == b.m_usable &&
           a.m_carriesApo == b.m_carriesApo;
}

NuvTrayCommand NuvTraySystemCommand(NuvSkinnableWindow& panel, const NuvAurTrayIcon& tray, WPARAM command,
                                    bool minimizeHides)
{
    const WPARAM system = command & 0xFFF0;
    if ((system != SC_MINIMIZE && system != SC_CLOSE) || !NuvShellState::Instance().m_trayIcon)
        return NuvTrayCommand::NotTaken;
    NuvCloseOwnDialog(panel.GetWindow());
    if (system == SC_MINIMIZE && (!minimizeHides || !tray.IconAdded()))
        return NuvTrayCommand::DialogClosed;
    // Without an icon only SC_CLOSE gets here, since SC_MINIMIZE has already returned and is left
    // to the base.
    if (!tray.IconAdded())
        ::ShowWindow(panel.GetWindow(), SW_MINIMIZE);
    else
        panel.Show(false, 0);
    return NuvTrayCommand::Hidden;
}
