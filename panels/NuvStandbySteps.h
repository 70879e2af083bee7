#pragma once
// The standby steps every main panel takes over its standby record
// (NuvPanelStandby): entering and leaving standby (the processing switch's
// hold, the window and the tray icon hidden and back when the panel was
// started hidden), the state saved to the preferences, the watchdog's
// enabling, the switch-off at Destroy, and the refusal of a click in standby
// with its warning box, one at a time.
//
// How a panel calls it (the panel is the window and the tray icon):
//   EnableWatchdog(hidden) -> NuvEnableWatchdog(m_standby, hidden, *this, *this)
//   SetStandby(reason, on) -> NuvSetStandby(m_standby, reason, on, *this, *this)
//   SaveStandbyState       -> NuvSaveStandbyState(m_standby, m_window)
//   Destroy, window alive  -> NuvStandbyOnDestroy(m_standby, m_window)
//   OnButtonClicked        -> if (NuvStandbyRefuses(m_standby, id, {its exempt ids})) { ShowStandbyWarning(m_standby, m_window); return false; }
// The tray icon's Add and Remove run only with the shell's "TrayIcon" flag.
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <initializer_list>

#include "NuvProcessingSwitch.h"

class NuvAurTrayIcon;
class NuvPanelStandby;
class NuvSkinnableWindow;

// The wanted enable and, with a window, its visibility become the saved
// state, written to "STANDBY_ENABLE_STATE" and "STANDBY_SHOW_STATE".
void NuvSaveStandbyState(NuvPanelStandby& standby, HWND window);

// The reason's hold begins (on) or ends; standby is entered with the first
// of the watchdog's and the device's holds and left with the last, so a
// device's return does not end the watchdog's standby, nor the reverse.
// Entering saves the state; when started hidden the window and the icon go,
// and come back with the saved visibility when standby ends. The switch
// tells the device what to hold. Leaving takes down a warning box still up:
// what it says no longer holds. Returns whether standby was entered or left.
bool NuvSetStandby(NuvPanelStandby& standby, NuvProcessingHold reason, bool on, NuvSkinnableWindow& window,
                   NuvAurTrayIcon& tray);

// The watchdog drives standby from now on; a start without the hidden
// switch shows the window and adds the icon.
void NuvEnableWatchdog(NuvPanelStandby& standby, bool startHidden, NuvSkinnableWindow& window, NuvAurTrayIcon& tray);

// Destroy's part, while the window still exists: with the watchdog active
// and out of standby, the state is saved and processing held off, so the
// next start restores what the user had.
void NuvStandbyOnDestroy(NuvPanelStandby& standby, HWND window);

// In standby every control id but the exempt ones is refused.
bool NuvStandbyRefuses(const NuvPanelStandby& standby, int32_t id, std::initializer_list<int32_t> exempt);

// The watchdog's warning text (key 0) in a warning box owned by the window,
// with the window's title (at most 253 characters); nothing without a text.
// One box at a time: while one is up (the tray's toggle and posted clicks
// still reach the window it disables) another refusal only brings it to
// the front. The box runs its own message loop, in which standby goes on:
// its end neither waits for the user's answer nor leaves the box behind.
void ShowStandbyWarning(NuvPanelStandby& standby, HWND window);
