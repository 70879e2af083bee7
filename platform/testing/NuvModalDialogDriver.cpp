/*
 * Plays queued steps into a modal dialog from inside that dialog's own message loop. Neither the
 * hook nor the timer callback carries a context pointer, so both find their driver through a
 * thread-local one. The hook notes the dialog and starts the timer, and each tick takes one step.
 * Steps are normally queued before the dialog opens, because the modal call then holds the thread.
 */
#include "NuvModalDialogDriver.h"

namespace nuv::testing
{
namespace
{
// One driver per thread at a time; tests run one dialog each.
thread_local ModalDialogDriver* t_driver = nullptr;
constexpr UINT kTickMilliseconds = 30;
// Ticks after the last step before a dialog still open is ended.
constexpr int kGraceTicks = 100;

bool IsDialogClass(HWND window)
{
    // A longer class name is cut to 15 characters and so can't match by accident.
    wchar_t name[16] = {};
    return ::GetClassNameW(window, name, 16) > 0 && std::wstring(name) == L"#32770";
}
} // namespace

ModalDialogDriver::ModalDialogDriver()
{
    t_driver = this;
    m_hook = ::SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, ::GetCurrentThreadId());
}

ModalDialogDriver::~ModalDialogDriver()
{
    if (m_timer)
        ::KillTimer(nullptr, m_timer);
    if (m_hook)
        ::UnhookWindowsHookEx(m_hook);
    t_driver = nullptr;
}

LRESULT CALLBACK ModalDialogDriver::CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    ModalDialogDriver* self = t_driver;
    // m_dialog is not cleared once set, so a second dialog, such as a message box opened by a
    // step, is left alone.
    if (self && code == HCBT_CREATEWND && !self->m_dialog)
    {
        const HWND window = reinterpret_cast<HWND>(wParam);
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        const bool topLevel = create && create->lpcs && !(create->lpcs->style & WS_CHILD);
        if (topLevel && IsDialogClass(window))
        {
            self->m_dialog = window;
            // Without a window SetTimer picks the id itself, and KillTimer needs that returned id.
            self->m_timer = ::SetTimer(nullptr, 0, kTickMilliseconds, &Tick);
        }
    }
    return ::CallNextHookEx(self ? self->m_hook : nullptr, code, wParam, lParam);
}

void CALLBACK ModalDialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (t_driver)
        t_driver->RunNext();
}

void ModalDialogDriver::RunNext()
{
    // m_dialog keeps the dead handle, so SawDialog stays true after the dialog closes.
    if (!::IsWindow(m_dialog))
    {
        ::KillTimer(nullptr, m_timer);
        m_timer = 0;
        return;
    }
    if (m_next < m_steps.size())
    {
        // The step is copied because it may call Add, which can move the vector's contents. m_next
        // advances first, so a tick that arrives in a nested message loop runs the following step,
        // not this one again.
        Step step = m_steps[m_next++];
        step(m_dialog);
        return;
    }
    // 100 idle ticks of 30 ms give the dialog about 3 seconds.
    if (++m_idleTicks >= kGraceTicks)
    {
        m_forced = true;
        ::EndDialog(m_dialog, kForcedEnd);
    }
}

void ModalDialogDriver::Command(int id)
{
    Add([id](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
}

void ModalDialogDriver::SelectItem(int listId, int item)
{
    // LB_SETCURSEL sends the parent no notification, so LBN_SELCHANGE is posted separately.
    Add([listId, item](HWND dialog) {
        const HWND list = ::GetDlgItem(dialog, listId);
        ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    });
}

void ModalDialogDriver::CloseBox()
{
    Add([](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void ModalDialogDriver::Enter()
{
    // The focus is read when the step runs, since earlier steps may have moved it.
    Add([](HWND dialog) {
        HWND focus = ::GetFocus();
        if (!focus || (focus != dialog && !::IsChild(dialog, focus)))
            focus = dialog;
        ::PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
    });
}

void ModalDialogDriver::Wait(int ticks)
{
    // Each empty step uses up one tick: Wait(10) delays the next step by about 300 ms.
    for (int i = 0; i < ticks; ++i)
        Add([](HWND) {});
}

std::wstring ModalDialogDriver::Text(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring ModalDialogDriver::ItemText(HWND dialog, int id)
{
    return Text(::GetDlgItem(dialog, id));
}

std::vector<std::wstring> ModalDialogDriver::ListItems(HWND dialog, int listId)
{
    const HWND list = ::GetDlgItem(dialog, listId);
    std::vector<std::wstring> items;
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
        const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // LB_ERR is negative and counts as length 0; the extra character holds the terminator.
        std::wstring text(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
        const LRESULT got =
            ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got < 0 ? 0 : static_cast<size_t>(got));
        items.push_back(text);
    }
    return items;
}
} // namespace nuv::testing
