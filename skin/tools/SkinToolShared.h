#pragma once
// What the skin tools share: which layout entry of an archive to read, the
// panels' start-up look (controls Off, one advanced group), and the points the
// mouse is aimed at.

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "NuvScreenShot.h"
#include "NuvSkinTypes.h"

class INuvSkinningItem;
class INuvSkinningSource;

namespace skintool
{
// The archive's base name + ".xml" when it holds that entry, else "Layout.xml".
std::wstring DefaultLayoutEntry(const std::wstring& archive);
// Why the layout entry of that archive could not be read, in words naming
// the archive or the entry: missing, not an archive, no such entry, or the
// entry's XML.
std::string LayoutOpenError(const std::wstring& archive, const std::wstring& entry);

// An item named "Advanced ... Controls": one group of an advanced panel.
bool IsAdvancedGroupName(const std::wstring& name);

// The panels show one group of advanced controls at a time: every other
// group is hidden (none when group is empty), and so is every named item.
void HideGroupsAndItems(INuvSkinningSource& source, const std::wstring& group, const std::set<std::wstring>& hidden);

// PNG files of frames and of what the screen shows (platform/).
using nuv::CaptureScreenPixels;
using nuv::CaptureWindowPixels;
using nuv::CaptureWindowPng;
using nuv::SaveFramePng;

// Where the tools and the panel rig point the mouse, in window coordinates:
// an item's placement rectangle (empty without one), and the point along a
// slider's axis that a press turns into the percentage (from the left edge,
// or from the bottom edge of a vertical slider).
NuvSkinRect ItemRect(INuvSkinningItem* item);
int32_t SliderCoordinate(const NuvSkinRect& rect, bool horizontal, int32_t percent);
} // namespace skintool
