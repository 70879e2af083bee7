#pragma once
// Small window helpers the main panels share: closing the panel's own
// message box or About box when the panel goes to the tray, and the equality
// of two listed audio devices.

#include <windows.h>

#include "NuvAudioSystem.h"

// Posts WM_CLOSE to the first dialog ("#32770") titled like the panel's
// window (at most 1022 characters) that belongs to this process and is not
// the panel. Another program's dialog of the same title is left alone.
// Returns the dialog closed, or null.
HWND NuvCloseOwnDialog(HWND panel);

class NuvSkinnableWindow;

// The Voice Pro and Voice panels' SC_MINIMIZE and SC_CLOSE, the low four bits
// (Windows' own) masked off: with the tray icon both hide the panel, never
// iconic, and close its own dialog. True when the command was taken; the
// window procedure then returns 0 without its base. Without the tray icon,
// or for any other command, false and nothing done.
bool NuvHideToTrayCommand(NuvSkinnableWindow& panel, WPARAM command);

// What the tray icon made of a system command.
enum class NuvTrayCommand
{
    NotTaken,
    // The panel hid; the procedure returns 0 without its base.
    Hidden,
    // Only the panel's own dialog was closed; the base minimises the window.
    DialogClosed,
};
// NuvHideToTrayCommand with minimizeHides; without it (the Sound panel's way)
// SC_MINIMIZE only closes the panel's own dialog and SC_CLOSE hides.
NuvTrayCommand NuvTraySystemCommand(NuvSkinnableWindow& panel, WPARAM command, bool minimizeHides);

// Both ids VT_NULL, or of one type and equal by VarCmp (the user's locale,
// no flags).
bool DeviceIdsEqual(const VARIANT& a, const VARIANT& b);

// Both ids VT_NULL, or of one type and equal by VarCmp; the names and both
// flags equal.
bool DeviceEntryEquals(const NuvAudioDeviceEntry& a, const NuvAudioDeviceEntry& b);
