#pragma once
// The private messages of the battery utility's main dialog. Other programs
// post them too (VOLTM_ACTIVATE), so their values never change.

#include <windows.h>

// A key event of the hotkey hook: wParam the KBDLLHOOKSTRUCT flags, lParam
// the scan code.
constexpr UINT VOLTM_HOTKEY = WM_APP + 0x65;
// A notification of the tray icon: wParam the icon's id (128), lParam the
// mouse message.
constexpr UINT VOLTM_TRAYNOTIFY = WM_APP + 0xAA;
// Enables the help and reset buttons and brings the dialog forward.
constexpr UINT VOLTM_ACTIVATE = WM_USER + 0x65;

// The tray icon's id in the notification area.
constexpr UINT kVoltmindTrayIconId = 128;
