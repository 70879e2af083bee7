#pragma once
// Mouse actions on a skinned window's named items, as posted messages at the
// item's centre (the skin viewer's geometry), pumping after each. A press is
// always followed by its release: a lone press on a free spot starts Wine's
// move loop, which waits for one. Each returns false when the window's skin
// has no such item.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvSkinTypes.h"

class NuvSkinnableWindow;

// The item's centre in window coordinates.
bool ItemCentre(NuvSkinnableWindow& window, const std::wstring& itemName, NuvSkinPoint& centre);
bool ClickItem(NuvSkinnableWindow& window, const std::wstring& itemName);
bool HoverItem(NuvSkinnableWindow& window, const std::wstring& itemName);
// Presses the slider's "Pin" (else its centre) and moves to the percentage
// along its longer side.
bool DragSlider(NuvSkinnableWindow& window, const std::wstring& itemName, int32_t percent);
// A click at a point in window coordinates.
void ClickAt(NuvSkinnableWindow& window, int32_t x, int32_t y);
// The same for a window of which only the handle is known (another
// process's): window coordinates are taken as client coordinates.
void ClickAtWindow(HWND window, int32_t x, int32_t y);

// As a user picks a menu item: Alt+Space opens the window's system menu,
// then the pointer clicks the popup that holds command and the item itself,
// all through the input queue. The input comes from a thread of its own
// while this thread runs the menu's loop, pumping until the pick went in.
// False, the menu ended, when the window's menu holds no such item in a
// popup or a menu was not shown within seconds.
bool PickSystemMenuItemByInput(HWND window, UINT command);

// What the screen shows of the window: opaque 32-bpp pixels, top-down.
struct CapturedPixels
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> bits;
    // Whether every pixel is alike: a capture of nothing drawn.
    bool IsUniform() const;
};
CapturedPixels CaptureWindowPixels(HWND window);
bool CaptureWindowPng(HWND window, const std::wstring& path);
