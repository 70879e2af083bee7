/*
 * Named skin items are turned into rectangles in window coordinates, and from these into mouse
 * messages posted in client coordinates, with the queue pumped after each so that the window
 * reacts before the next step. Picking from the system menu takes another path: a worker thread
 * feeds real keys and clicks to the input queue while the calling thread pumps and so runs the
 * menu. Screen captures are handed on to the skintool helpers.
 */
#include "WindowActions.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvSkinnableWindow.h"
#include "NuvWaitFor.h"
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
    // The client origin in window coordinates is subtracted from the point. With an origin of (4,
    // 30), window point (50, 70) is posted as (46, 40).
    NuvSkinPoint offset{0, 0};
    window.ClientToWindowPoint(offset);
    ::PostMessageW(window.GetWindow(), message, keys, MAKELPARAM(x - offset.x, y - offset.y));
    PumpFor(40);
}
// The popup of menu that holds command, with their positions.
bool FindPopupItem(HMENU menu, UINT command, HMENU& popup, int& popupPosition, int& itemPosition)
{
    // Looks exactly one level down: a command that sits directly in menu, or in a popup of a
    // popup, is not found. The outputs are written only on success.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    {
        HMENU sub = ::GetSubMenu(menu, i);
        for (int j = 0; sub && j < ::GetMenuItemCount(sub); ++j)
            if (::GetMenuItemID(sub, j) == command)
            {
                popup = sub;
                popupPosition = i;
                itemPosition = j;
                return true;
            }
    }
    return false;
}

// Sends one edge of a key, so that a caller can hold Alt down across the press of Space.
void SendKey(WORD key, bool release)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &input, sizeof input);
}

// The item's screen rectangle once its menu is shown (a menu window is up:
// a menu's rectangles outlive its last showing).
bool MenuShown()
{
    // "#32768" is the system's window class for menus.
    const HWND shown = ::FindWindowW(L"#32768", nullptr);
    return shown && ::IsWindowVisible(shown);
}

bool WaitForShownItem(HMENU menu, int position, RECT& rect, DWORD milliseconds)
{
    return nuv::WaitFor(
        [&] { return MenuShown() && ::GetMenuItemRect(nullptr, menu, UINT(position), &rect) && !::IsRectEmpty(&rect); },
        milliseconds);
}

void InputClickAt(const RECT& rect)
{
    const POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ::SetCursorPos(at.x, at.y);
    // The press goes where the cursor is once the move is taken.
    (void)nuv::WaitFor(
        [&]
        {
            POINT cursor{};
            return ::GetCursorPos(&cursor) && cursor.x == at.x && cursor.y == at.y;
        },
        2000);
    // Press and release go in one SendInput call, so no other input can come between them.
    INPUT presses[2] = {};
    presses[0].type = presses[1].type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, presses, sizeof(INPUT));
}
} // namespace

bool PickSystemMenuItemByInput(HWND window, UINT command)
{
    HMENU system = ::GetSystemMenu(window, FALSE);
    HMENU popup = nullptr;
    int popupPosition = 0;
    int itemPosition = 0;
    // Checked before any key is sent, so a command that is not there opens no menu.
    if (!system || !FindPopupItem(system, command, popup, popupPosition, itemPosition))
        return false;
    ::SetForegroundWindow(window);
    (void)PumpUntil([window] { return ::GetForegroundWindow() == window; }, 2000);
    // The pumping thread polls done while the worker runs, hence the atomic; picked is a plain
    // bool because it is read here only after the join.
    std::atomic<bool> done{false};
    bool picked = false;
    std::thread input(
        [&]
        {
            // A busy X server may drop a key or a click: each step is tried
            // again until its menu shows.
            RECT rect{};
            bool open = false;
            for (int attempt = 0; attempt < 3 && !open; ++attempt)
            {
                SendKey(VK_MENU, false);
                SendKey(VK_SPACE, false);
                SendKey(VK_SPACE, true);
                SendKey(VK_MENU, true);
                open = WaitForShownItem(system, popupPosition, rect, 5000);
            }
            // Each retry clicks the popup's entry again at the rectangle found when the menu
            // opened. picked means that the item's click was sent, not that its command has run.
            for (int attempt = 0; attempt < 3 && open && !picked; ++attempt)
            {
                InputClickAt(rect);
                RECT item{};
                if (WaitForShownItem(popup, itemPosition, item, 5000))
                {
                    InputClickAt(item);
                    picked = true;
                }
            }
            // Escape closes one menu level at a time. A menu left open would keep the calling
            // thread in its loop, away from the check of done.
            if (!picked)
                for (int i = 0; i < 3; ++i)
                {
                    SendKey(VK_ESCAPE, false);
                    SendKey(VK_ESCAPE, true);
                }
            // Set last, after any Escape keys, so the caller goes on pumping until all input is
            // sent.
            done = true;
        });
    (void)PumpUntil([&] { return done.load(); }, 60000);
    // Needed even when the pumping timed out, since the worker uses this function's locals by
    // reference. The waits add up to about 38 s at worst (six of 5 s for menus, four of 2 s for
    // the cursor), within the 60 s allowed.
    input.join();
    // The pick's command is taken once the menu is gone and no posted message
    // waits in the queue (timers and paints aside).
    (void)PumpUntil([] { return !MenuShown() && !(HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE); },
                    5000);
    return picked;
}

bool ItemCentre(NuvSkinnableWindow& window, const std::wstring& itemName, NuvSkinPoint& centre)
{
    INuvSkinningItem* item = FindWindowItem(window, itemName);
    if (!item)
        return false;
    const NuvSkinRect rect = skintool::ItemRect(item);
    // Whole-number halves: x 10 and width 25 give 22.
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
    // The grip is where the press lands; the target is still worked out from the whole slider's
    // rectangle.
    const NuvSkinRect grip = item->FindChild(L"Pin", pin) ? skintool::ItemRect(pin) : rect;
    int32_t x = grip.x + grip.width / 2;
    int32_t y = grip.y + grip.height / 2;
    PostMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    // A square slider counts as horizontal.
    const bool horizontal = rect.width >= rect.height;
    const int32_t target = skintool::SliderCoordinate(rect, horizontal, percent);
    const int32_t from = horizontal ? x : y;
    constexpr int kSteps = 8;
    // Multiplying before dividing makes the last step land exactly on the target. From 20 to 30
    // the first step gives 21, the third 23 and the eighth 30. The other coordinate stays at the
    // grip's centre.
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

// Does not pump, unlike ClickAt: the messages may still be waiting when this returns.
void ClickAtWindow(HWND window, int32_t x, int32_t y)
{
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

bool CapturedPixels::IsUniform() const
{
    // An empty capture counts as uniform, and the test for it must come first because front()
    // needs an element.
    return bits.empty() || std::all_of(bits.begin(), bits.end(), [this](uint32_t p) { return p == bits.front(); });
}

CapturedPixels CaptureWindowPixels(HWND window)
{
    CapturedPixels pixels;
    // A failed capture is reset to zero size with no pixels, so a caller can tell it by
    // IsUniform() or by the size.
    if (!skintool::CaptureWindowPixels(window, pixels.bits, pixels.width, pixels.height))
        pixels = {};
    return pixels;
}

bool CaptureWindowPng(HWND window, const std::wstring& path)
{
    return skintool::CaptureWindowPng(window, path);
}
