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
class NuvAurTrayIcon;

// What the tray icon made of a system command.
enum class NuvTrayCommand
{
    NotTaken,
    // The panel hid, or was minimised in place of the hide; the procedure
    // returns 0 without its base.
    Hidden,
    // Only the panel's own dialog was closed; the base minimises the window.
    DialogClosed,
};
// A main panel's SC_MINIMIZE and SC_CLOSE, the low four bits (Windows' own)
// masked off, with the shell's tray flag: SC_CLOSE hides the panel, never
// iconic, and closes its own dialog; SC_MINIMIZE does the same with
// minimizeHides (the Voice Pro and Voice panels' way), and without it (the
// Sound panel's) only closes the dialog. A hidden panel comes back only by
// its icon: while the tray holds none (no state source for it), the hide is
// a minimise. Without the tray flag, or for any other command, NotTaken and
// nothing done.
NuvTrayCommand NuvTraySystemCommand(NuvSkinnableWindow& panel, const NuvAurTrayIcon& tray, WPARAM command,
                                    bool minimizeHides);

// The ids equal (NuvDeviceIdsEqual), the names and both flags equal.
bool DeviceEntryEquals(const NuvAudioDeviceEntry& a, const NuvAudioDeviceEntry& b);
