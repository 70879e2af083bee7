/*
 * Keeps at most one low-level keyboard hook in file-level variables. Install sets the receiver
 * before the hook goes in and records which holder installed it. From then on the callback posts
 * matching keys to that receiver and hands each event to g_next. Remove, also run by the
 * destructor, acts only for the recorded holder.
 */
#include "Hook.h"

#include "Function.h"
#include "VoltmindLogic.h"
#include "VoltmindMessages.h"

namespace
{
// Process-wide: Windows calls the procedure without a context.
constinit HHOOK g_hook = nullptr;
constinit HWND g_receiver = nullptr;
constinit CHook::NextHookFunction g_next = ::CallNextHookEx;
// The holder that installed the hook in place.
constinit const CHook* g_owner = nullptr;
} // namespace

LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Only HC_ACTION carries an event; any other code is passed on untouched.
    if (code == HC_ACTION && lParam)
    {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        // Posted rather than sent, so the callback returns at once and the desktop's keyboard
        // input does not wait for the receiver.
        if (g_receiver && nuv::voltmind::HookForwardsKey(event->flags, event->scanCode))
            ::PostMessageW(g_receiver, VOLTM_HOTKEY, event->flags, static_cast<LPARAM>(event->scanCode));
    }
    return g_next(g_hook, code, wParam, lParam);
}

CHook::~CHook()
{
    Remove();
}

bool CHook::Install(HWND receiver)
{
    g_receiver = receiver;
    if (g_hook)
    {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    g_hook = ::SetWindowsHookExW(WH_KEYBOARD_LL, LowLevelKeyboardProc, ::GetModuleHandleW(nullptr), 0);
    g_owner = g_hook ? this : nullptr;
    if (!g_hook)
        Function::Trace(true, L"CVoltmindDlg::OnInitDialog", L"Start hook fail.");
    return g_hook != nullptr;
}

void CHook::Remove()
{
    // A later Install by another holder takes the hook over; the earlier holder's destructor must
    // then leave it in place.
    if (g_owner != this)
        return;
    g_owner = nullptr;
    if (g_hook)
    {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    g_receiver = nullptr;
}

bool CHook::IsInstalled()
{
    return g_hook != nullptr;
}

void CHook::SetNextHookFunction(NextHookFunction next)
{
    g_next = next ? next : ::CallNextHookEx;
}
