#include "WindowActions.h"

#include <algorithm>

#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvSkinnableWindow.h"
#include "PanelTestSupport.h"
#include "SkinToolShared.h"

namespace
{
INuvSkinningItem* FindWindowItem(NuvSkinnableWindow& window, const std::wstring& name)
{
    INuvSkinningSource* source = nullptr;
    INuvSkinningItem* item = nullptr;
    if (!window.GetSource(source) || !source || !source->FindItem(name.c_str(), item))
        return nullptr;
    return item;
}

void PostMouse(NuvSkinnableWindow& window, UINT message, WPARAM keys, int32_t x, int32_t y)
{
    NuvSkinPoint offset{0, 0};
    window.ClientToWindowPoint(offset);
    ::PostMessageW(window.GetWindow(), message, keys, MAKELPARAM(x - offset.x, y - offset.y));
    PumpFor(40);
}
} // namespace

bool ItemCentre(NuvSkinnableWindow& window, const std::wstring& itemName, NuvSkinPoint& centre)
{
    INuvSkinningItem* item = FindWindowItem(window, itemName);
    if (!item)
        return false;
    const NuvSkinRect rect = skintool::ItemRect(item);
    centre = {rect.x + rect.width / 2, rect.y + rect.height / 2};
    return true;
}

bool ClickItem(NuvSkinnableWindow& window, const std::wstring& itemName)
{
    NuvSkinPoint centre;
    if (!ItemCentre(window, itemName, centre))
        return false;
    ClickAt(window, centre.x, centre.y);
    return true;
}

bool HoverItem(NuvSkinnableWindow& window, const std::wstring& itemName)
{
    NuvSkinPoint centre;
    if (!ItemCentre(window, itemName, centre))
        return false;
    PostMouse(window, WM_MOUSEMOVE, 0, centre.x, centre.y);
    return true;
}

bool DragSlider(NuvSkinnableWindow& window, const std::wstring& itemName, int32_t percent)
{
    INuvSkinningItem* item = FindWindowItem(window, itemName);
    if (!item)
        return false;
    const NuvSkinRect rect = skintool::ItemRect(item);
    INuvSkinningItem* pin = nullptr;
    const NuvSkinRect grip = item->FindChild(L"Pin", pin) ? skintool::ItemRect(pin) : rect;
    int32_t x = grip.x + grip.width / 2;
    int32_t y = grip.y + grip.height / 2;
    PostMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    const bool horizontal = rect.width >= rect.height;
    const int32_t target = skintool::SliderCoordinate(rect, horizontal, percent);
    const int32_t from = horizontal ? x : y;
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
    {
        (horizontal ? x : y) = from + (target - from) * step / kSteps;
        PostMouse(window, WM_MOUSEMOVE, MK_LBUTTON, x, y);
    }
    PostMouse(window, WM_LBUTTONUP, 0, x, y);
    return true;
}

void ClickAt(NuvSkinnableWindow& window, int32_t x, int32_t y)
{
    PostMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    PostMouse(window, WM_LBUTTONUP, 0, x, y);
}

void ClickAtWindow(HWND window, int32_t x, int32_t y)
{
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

bool CapturedPixels::IsUniform() const
{
    return bits.empty() || std::all_of(bits.begin(), bits.end(), [this](uint32_t p) { return p == bits.front(); });
}

CapturedPixels CaptureWindowPixels(HWND window)
{
    CapturedPixels pixels;
    if (!skintool::CaptureWindowPixels(window, pixels.bits, pixels.width, pixels.height))
        pixels = {};
    return pixels;
}

bool CaptureWindowPng(HWND window, const std::wstring& path)
{
    return skintool::CaptureWindowPng(window, path);
}
