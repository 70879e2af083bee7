#pragma once
// The icons in Wine's notification area: Wine's desktop process shows each
// one as a child window ("__winex11_tray_icon") of its tray window, shared
// by every process of the prefix. For tests and voltprobe only.

#include <windows.h>

#include <string>

namespace voltmind_test
{
namespace wine_tray_detail
{
inline bool ClassContains(HWND window, const wchar_t* part)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return std::wstring(name).find(part) != std::wstring::npos;
}

inline BOOL CALLBACK CountIcon(HWND window, LPARAM context)
{
    if (ClassContains(window, L"tray_icon"))
        ++*reinterpret_cast<int*>(context);
    return TRUE;
}

inline BOOL CALLBACK CountInTray(HWND window, LPARAM context)
{
    if (ClassContains(window, L"tray"))
        ::EnumChildWindows(window, CountIcon, context);
    return TRUE;
}
} // namespace wine_tray_detail

inline int WineTrayIconCount()
{
    int count = 0;
    ::EnumWindows(wine_tray_detail::CountInTray, reinterpret_cast<LPARAM>(&count));
    return count;
}
} // namespace voltmind_test
