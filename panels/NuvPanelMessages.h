#pragma once
// The private window messages of the main panels and the command ranges
// they share. A panel posts these to its own window, so reactions to the
// back end, the watchdog and the drawer run on the GUI thread after the
// current message. The values are fixed: other Parts of the program and
// the tray (2103) meet them by number.

#include <windows.h>

constexpr UINT NUVPM_DRAWERSTOPPED = 1124;
constexpr UINT NUVPM_REAPPLYSETTINGS = 1125;
// wParam 1 enters standby, 0 leaves it.
constexpr UINT NUVPM_WATCHDOGSTANDBY = 1126;
// wParam 1: no usable device is listed.
constexpr UINT NUVPM_DEVICESTANDBY = 1127;
constexpr UINT NUVPM_LOCKINTERNALSPEAKERS = 1128;
constexpr UINT NUVPM_DEVICESCHANGED = 1129;
constexpr UINT NUVPM_LOCKEXTERNALSPEAKERS = 1130;
constexpr UINT NUVPM_LOCKGAMECONTENT = 1131;
// Sent to a drawer window from outside (the test rig's panelctl): with
// kNuvDrawerAskContentY it answers the y its content is drawn at now (the
// skin places it open); with kNuvDrawerAskState, one of kNuvDrawerOpen,
// kNuvDrawerClosed and kNuvDrawerMoving.
constexpr UINT NUVPM_DRAWERPLACE = 1133;
constexpr WPARAM kNuvDrawerAskContentY = 0;
constexpr WPARAM kNuvDrawerAskState = 1;
constexpr LRESULT kNuvDrawerOpen = 0;
constexpr LRESULT kNuvDrawerClosed = 1;
constexpr LRESULT kNuvDrawerMoving = 2;
// wParam: the wanted "AURGLOB-Global Enable".
constexpr UINT NUVPM_SETGLOBALENABLE = 1175;
// The tray icon's callback: wParam the icon identifier, lParam the mouse message.
constexpr UINT NUVPM_TRAYNOTIFY = 2103;

// The main panels' window classes, one an edition (the Sound edition's
// variants share Sound's): the shell's editions table, a second start and
// other programs find a panel by them.
inline constexpr const wchar_t* kNuvSoundWindowClass = L"NuvSkinAuSoundWindow";
inline constexpr const wchar_t* kNuvZyraHdWindowClass = L"NuvSkinZYRAHDWindow";
inline constexpr const wchar_t* kNuvVoiceProWindowClass = L"NuvSkinAuVoiceProWindow";
inline constexpr const wchar_t* kNuvVoiceWindowClass = L"NuvSkinVoiceWindow";

// The message that opens a window's system menu at a screen point (lParam);
// mingw names it nowhere.
constexpr UINT kNuvWmPopupSystemMenu = 0x313;

// WM_COMMAND 2000-2099: the preset index in the presets popup.
constexpr UINT kNuvPresetCommandFirst = 2000;
constexpr UINT kNuvPresetCommandLast = 2099;
// WM_SYSCOMMAND of the Sound panel's system menu.
constexpr UINT kNuvSysCommandHelp = 1013;
constexpr UINT kNuvSysCommandAbout = 1014;
// WM_SYSCOMMAND 2100-2149: the device index in the devices popup.
constexpr UINT kNuvDeviceCommandFirst = 2100;
constexpr UINT kNuvDeviceCommandLast = 2149;

// The quit reason of a panel that Windows or the user ended.
constexpr int kNuvQuitReasonSessionEnd = 2;

// The show-window message the shell broadcasts; another process also closes
// a panel with it (wParam 2).
inline constexpr const wchar_t* kNuvShowWindowMessageName = L"NuvOASShowWindow";
constexpr WPARAM kNuvShowWindowShow = 1;
constexpr WPARAM kNuvShowWindowQuit = 2;
