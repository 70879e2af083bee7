#pragma once
// What the skin tools share: which layout entry of an archive to read, the
// panels' start-up look (controls Off, one advanced group), and saving drawn
// frames as PNG.

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "NuvSkinTypes.h"

class INuvSkinningItem;
class INuvSkinningSource;

namespace skintool
{
std::string Utf8(const std::wstring& text);

// The archive's base name + ".xml" when it holds that entry, else "Layout.xml".
std::wstring DefaultLayoutEntry(const std::wstring& archive);

// An item named "Advanced ... Controls": one group of an advanced panel.
bool IsAdvancedGroupName(const std::wstring& name);

// The panels show one group of advanced controls at a time: every other
// group is hidden (none when group is empty), and so is every named item.
void HideGroupsAndItems(INuvSkinningSource& source, const std::wstring& group, const std::set<std::wstring>& hidden);

// Pre-multiplied 32-bpp pixels, top-down (a frame as drawn), as a PNG with
// straight alpha.
bool SaveFramePng(const uint32_t* bits, int32_t width, int32_t height, const std::wstring& path);

// Where the tools and the panel rig point the mouse, in window coordinates:
// an item's placement rectangle (empty without one), and the point along a
// slider's axis that a press turns into the percentage (from the left edge,
// or from the bottom edge of a vertical slider).
NuvSkinRect ItemRect(INuvSkinningItem* item);
int32_t SliderCoordinate(const NuvSkinRect& rect, bool horizontal, int32_t percent);

// What the screen shows of a window (PrintWindow gives black for layered
// windows): opaque 32-bpp pixels, top-down, straight from the screen DC.
bool CaptureWindowPixels(HWND window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// What the screen shows of a rectangle in screen coordinates.
bool CaptureScreenPixels(const RECT& area, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
bool CaptureWindowPng(HWND window, const std::wstring& path);
} // namespace skintool
