#pragma once
// Help, the About box and the system menu that offers them, as every main
// panel has them; each panel passes its own command ids and skin.
//
// How a panel calls it:
//   WM_HELP, the Help button -> ShowHelp(m_source)
//   its About command        -> NuvShowAboutBox(m_instance, m_window, m_source, disableThreadWindows)
//                               (the Sound panel disables the GUI thread's other windows around the box)
//   BuildSystemMenu          -> NuvBuildPanelSystemMenu(m_window, helpId, aboutId, [this] { BuildDevicesMenu(); })
// GUI thread only.

#include <windows.h>

#include <functional>
#include <string>

class INuvSkinningSource;
class NuvSkinnableButton;

// The skin item's text; empty when the item or its text is missing. found
// tells whether the item exists.
std::wstring NuvSkinItemText(INuvSkinningSource* skin, const wchar_t* name, bool* found = nullptr);

// The shell's help file, with "::/" + the "Help Topic" item's text + ">Main"
// when the skin has a topic, shown by HTML Help.
void ShowHelp(INuvSkinningSource* skin);

// The About box's link routine; skin is the INuvSkinningSource of the panel.
// Opens the "About Link URL" item's text, only when it is a web address: the
// skin (chosen by "f=" or the stored command line) would otherwise name any
// program to run.
void OpenAboutLink(void* skin);

// The About box over the window: title the window's text, the "About Info"
// text (or the maker's notice), the version texts and the "About Link" text
// (or the maker's address); the link opens through OpenAboutLink. With
// disableThreadWindows every enabled window of the GUI thread is disabled
// while the box runs and enabled again after.
void NuvShowAboutBox(HINSTANCE instance, HWND window, INuvSkinningSource* skin, bool disableThreadWindows);

// Before the system menu's last item: Help (helpCommand, "Menu Help" + "\tF1"),
// About (aboutCommand, "Menu About"), a separator, and the devices popup that
// buildDevices inserts; the menu takes the string table's direction.
void NuvBuildPanelSystemMenu(HWND window, UINT helpCommand, UINT aboutCommand, const std::function<void()>& buildDevices);

// The lParam of a screen point for 0x313 and other packed points: each half
// the 16-bit coordinate, so a monitor left of the primary one (negative x)
// keeps y.
LPARAM NuvPackScreenPoint(POINT point);
// Posts 0x313 (the system menu at a screen point) at the top-left corner of
// the button's item (the client origin when it has none).
void NuvPostSystemMenuAt(HWND window, NuvSkinnableButton& button);
