#include "UiRecorders.h"

#include <utility>

namespace
{
MenuRecorder* g_menuRecorder = nullptr;
DialogRecorder* g_dialogRecorder = nullptr;

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

MenuRecorder::Menu ReadMenu(HMENU handle, bool systemMenu)
{
    MenuRecorder::Menu menu;
    menu.handle = handle;
    menu.systemMenu = systemMenu;
    const int count = ::GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i)
    {
        wchar_t text[512] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 512;
        if (!::GetMenuItemInfoW(handle, UINT(i), TRUE, &info))
            continue;
        MenuRecorder::Item item;
        item.id = info.wID;
        item.text = (info.fType & MFT_SEPARATOR) ? L"" : text;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.grayed = (info.fState & MFS_GRAYED) != 0;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        item.rightOrder = (info.fType & MFT_RIGHTORDER) != 0;
        menu.items.push_back(item);
    }
    return menu;
}
} // namespace

MenuRecorder::MenuRecorder()
{
    g_menuRecorder = this;
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &MenuRecorder::HookProc, nullptr, ::GetCurrentThreadId());
}

MenuRecorder::~MenuRecorder()
{
    if (m_hook)
        ::UnhookWindowsHookEx(m_hook);
    g_menuRecorder = nullptr;
}

LRESULT CALLBACK MenuRecorder::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_menuRecorder)
    {
        const CWPSTRUCT& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        MenuRecorder& self = *g_menuRecorder;
        if (message.message == WM_INITMENUPOPUP)
        {
            // Wine does not always set the window-menu flag; the handle tells.
            const HMENU menu = reinterpret_cast<HMENU>(message.wParam);
            const bool systemMenu = HIWORD(message.lParam) != 0 || menu == ::GetSystemMenu(message.hwnd, FALSE);
            self.m_systemMenuOpen = systemMenu;
            self.m_menus.push_back(ReadMenu(menu, systemMenu));
        }
        else if (message.message == WM_ENTERIDLE && message.wParam == MSGF_MENU)
        {
            ::EndMenu();
            if (const UINT choice = std::exchange(self.m_choice, 0))
                ::PostMessageW(message.hwnd, self.m_systemMenuOpen ? WM_SYSCOMMAND : WM_COMMAND, choice, 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DialogRecorder::DialogRecorder(int answer) : m_answer(answer)
{
    g_dialogRecorder = this;
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &DialogRecorder::HookProc, nullptr, ::GetCurrentThreadId());
}

DialogRecorder::~DialogRecorder()
{
    if (m_hook)
        ::UnhookWindowsHookEx(m_hook);
    g_dialogRecorder = nullptr;
}

DialogRecorder::Dialog DialogRecorder::Read(HWND window)
{
    Dialog dialog;
    dialog.window = window;
    dialog.className = ClassName(window);
    dialog.caption = WindowText(window);
    if (HWND text = ::GetDlgItem(window, 0xFFFF))
        dialog.text = WindowText(text);
    dialog.style = LONG(::GetWindowLongPtrW(window, GWL_STYLE));
    dialog.owner = ::GetWindow(window, GW_OWNER);
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        dialog.children.push_back({::GetDlgCtrlID(child), ClassName(child), WindowText(child),
                                   LONG(::GetWindowLongPtrW(child, GWL_STYLE))});
    return dialog;
}

LRESULT CALLBACK DialogRecorder::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_dialogRecorder)
    {
        const CWPRETSTRUCT& message = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (message.message == WM_INITDIALOG)
        {
            DialogRecorder& self = *g_dialogRecorder;
            self.m_dialogs.push_back(Read(message.hwnd));
            const int answer = self.m_answerFunction ? self.m_answerFunction(self.m_dialogs.back()) : self.m_answer;
            if (answer)
                ::PostMessageW(message.hwnd, WM_COMMAND, WPARAM(answer), 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
