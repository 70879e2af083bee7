#pragma once
// The control panel's resource numbers, shared by its .rc and the panels.
// Plain defines: the resource compiler reads this file too.

// Icons: processing on (also the tray icon's identifier), processing off,
// and the main window's own icon.
#define IDI_NUV_PROCESSING_ON 107
#define IDI_NUV_PROCESSING_OFF 132
#define IDI_NUV_APPLICATION 108

// Tray menus: with the processing toggle, and without.
#define IDR_NUV_TRAY_MENU 134
#define IDR_NUV_TRAY_MENU_NO_TOGGLE 135

// Tray menu commands.
#define IDM_NUV_TRAY_TOGGLE 32771
#define IDM_NUV_TRAY_RESTORE 32772
#define IDM_NUV_TRAY_EXIT 32773

// The About box and its two statics: the information text (the template's
// -1) and the link text.
#define IDD_NUV_ABOUT 103
#define IDC_NUV_ABOUT_INFO -1
#define IDC_NUV_ABOUT_LINK 1000
