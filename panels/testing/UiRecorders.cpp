/*
 * Thread hooks read menus and dialogs while their modal loops run, and posted messages answer
 * them. The hook procedures are static, so they reach the live recorder through one global pointer
 * per kind, which the constructor sets and the destructor clears. The menu hook runs before the
 * window procedure gets a message, the dialog hook after it has returned, so a dialog's record
 * holds what its WM_INITDIALOG handling set up. A recorder must be made on the thread whose
 * windows it is to read, because each hook covers the current thread only.
 */
#include "UiRecorders.h"

#include <utility>

namespace
{
MenuRecorder* g_menuRecorder = nullptr;
DialogRecorder* g_dialogRecorder = nullptr;

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One character more than the length leaves room for the terminator; the resize then cuts the
    // string to what was copied. "OK" takes a buffer of 3 and ends at size 2.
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
        // Buffer and info are set up anew for each item, since the call overwrites cch with the
        // text's length. Text past 511 characters is cut. An item that cannot be read is skipped,
        // so an index in items can be lower than the menu position.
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
    if (m_endTimer)
        ::KillTimer(nullptr, m_endTimer);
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
            // Kept for EndOpenMenu, which runs later and must choose between WM_SYSCOMMAND and
            // WM_COMMAND.
            self.m_systemMenuOpen = systemMenu;
            self.m_menus.push_back(ReadMenu(menu, systemMenu));
            self.m_owner = message.hwnd;
            // The menu loop sends WM_ENTERIDLE only when its queue runs dry. A
            // panel whose frame timer is due again before a frame is drawn
            // (a loaded machine) never lets it, so a timer of the thread, which
            // the menu loop dispatches, ends the menu as well.
            if (!self.m_endTimer)
                self.m_endTimer = ::SetTimer(nullptr, 0, 20, &MenuRecorder::EndTimerProc);
        }
        else if (message.message == WM_ENTERIDLE && message.wParam == MSGF_MENU)
        {
            self.EndOpenMenu(message.hwnd);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK MenuRecorder::EndTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer does not take back a WM_TIMER already in the queue, so a late one can arrive when
    // no recorder is left.
    if (g_menuRecorder)
        g_menuRecorder->EndOpenMenu(g_menuRecorder->m_owner);
}

void MenuRecorder::EndOpenMenu(HWND owner)
{
    // Both the idle message and the timer lead here. Zeroing the timer id lets the next menu start
    // a new timer, and zeroing the choice spends it on one menu. The command is posted, not sent,
    // so the owner takes it from its queue and not inside this hook or timer call.
    if (m_endTimer)
        ::KillTimer(nullptr, std::exchange(m_endTimer, 0));
    ::EndMenu();
    if (const UINT choice = std::exchange(m_choice, 0))
        ::PostMessageW(owner, m_systemMenuOpen ? WM_SYSCOMMAND : WM_COMMAND, choice, 0);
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
    // Direct children only, in z-order; controls nested deeper are not listed.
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
            // An answer function takes precedence over the fixed answer. It is handed the stored
            // record, a reference that the next recorded dialog may invalidate when the vector
            // grows.
            const int answer = self.m_answerFunction ? self.m_answerFunction(self.m_dialogs.back()) : self.m_answer;
            if (answer)
                ::PostMessageW(message.hwnd, WM_COMMAND, WPARAM(answer), 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
