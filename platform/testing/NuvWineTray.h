#pragma once
// The icons in Wine's notification area: Wine's desktop process shows each
// one as a child window ("__winex11_tray_icon") of its tray window, shared
// by every process of the prefix. For tests and test tools only.

#include <windows.h>

#include <string>
#include <vector>

namespace nuv::testing
{
namespace wine_tray_detail
{
inline bool ClassContains(HWND window, const wchar_t* part)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return std::wstring(name).find(part) != std::wstring::npos;
}

inline BOOL CALLBACK CollectIcon(HWND window, LPARAM context)
{
    if (ClassContains(window, L"tray_icon"))
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

inline BOOL CALLBACK CollectInTray(HWND window, LPARAM context)
{
    if (ClassContains(window, L"tray"))
        ::EnumChildWindows(window, CollectIcon, context);
    return TRUE;
}
} // namespace wine_tray_detail

// The icon windows in Wine's tray, in its child order.
inline std::vector<HWND> WineTrayIcons()
{
    std::vector<HWND> icons;
    ::EnumWindows(wine_tray_detail::CollectInTray, reinterpret_cast<LPARAM>(&icons));
    return icons;
}

inline int WineTrayIconCount()
{
    return int(WineTrayIcons().size());
}

// Posts a click of the button (WM_LBUTTONDOWN, WM_RBUTTONDOWN, or
// WM_LBUTTONDBLCLK for a double click) and its release at the icon's centre;
// the tray passes them to the icon's owner as its callback message. False
// when there is no icon at that index.
inline bool ClickWineTrayIcon(int index, UINT button)
{
    const std::vector<HWND> icons = WineTrayIcons();
    if (index < 0 || index >= int(icons.size()))
        return false;
    RECT rect = {};
    ::GetClientRect(icons[size_t(index)], &rect);
    const LPARAM point = MAKELPARAM(rect.right / 2, rect.bottom / 2);
    HWND icon = icons[size_t(index)];
    switch (button)
    {
    case WM_LBUTTONDBLCLK:
        ::PostMessageW(icon, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(icon, WM_LBUTTONUP, 0, point);
        ::PostMessageW(icon, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        ::PostMessageW(icon, WM_LBUTTONUP, 0, point);
        return true;
    case WM_RBUTTONDOWN:
        ::PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, point);
        ::PostMessageW(icon, WM_RBUTTONUP, 0, point);
        return true;
    default:
        ::PostMessageW(icon, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(icon, WM_LBUTTONUP, 0, point);
        return true;
    }
}
} // namespace nuv::testing
