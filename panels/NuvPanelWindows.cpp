#include "NuvPanelWindows.h"

#include <string>

#include "NuvShellState.h"
#include "NuvSkinnableWindow.h"

HWND NuvCloseOwnDialog(HWND panel)
{
    wchar_t title[1023] = {};
    ::GetWindowTextW(panel, title, 1023);
    const DWORD ownProcess = ::GetCurrentProcessId();
    HWND dialog = nullptr;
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

NuvTrayCommand NuvTraySystemCommand(NuvSkinnableWindow& panel, WPARAM command, bool minimizeHides)
{
    const WPARAM system = command & 0xFFF0;
    if ((system != SC_MINIMIZE && system != SC_CLOSE) || !NuvShellState::Instance().m_trayIcon)
        return NuvTrayCommand::NotTaken;
    if (system == SC_MINIMIZE && !minimizeHides)
    {
        NuvCloseOwnDialog(panel.GetWindow());
        return NuvTrayCommand::DialogClosed;
    }
    panel.Show(false, 0);
    NuvCloseOwnDialog(panel.GetWindow());
    return NuvTrayCommand::Hidden;
}
