/*
 * Carries the panel into and out of standby and shows the warning that goes with it. NuvSetStandby
 * places or releases one hold on the standby object's switch, and only when that flips the standby
 * state does it touch the warning box, window and tray icon. The state to come back to is saved
 * before the first hold, since afterwards it would describe standby itself. ShowStandbyWarning
 * publishes its message box through the same standby object, which is how the end of standby can
 * close it.
 */
#include "NuvStandbySteps.h"

#include <algorithm>
#include <string>

#include "NuvAurTrayIcon.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelStandby.h"
#include "NuvShellState.h"
#include "NuvSkinnableWindow.h"

namespace
{
// Learns the window of the warning box that MessageBoxW makes, which it does
// not tell: the first top-level window of the dialog class that the thread
// makes while the learner lives.
class WarningBoxLearner
{
public:
    explicit WarningBoxLearner(NuvPanelStandby& standby);
    ~WarningBoxLearner() { Stop(); }
    // Not copyable, because t_learner points at this very object and its destructor removes the
    // hook.
    WarningBoxLearner(const WarningBoxLearner&) = delete;
    WarningBoxLearner& operator=(const WarningBoxLearner&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Stop();

    NuvPanelStandby& m_standby;
    HHOOK m_hook = nullptr;
};

// A hook procedure gets no user pointer, so it finds its learner here; per thread, as the hook
// covers just the thread that installed it.
thread_local WarningBoxLearner* t_learner = nullptr;

WarningBoxLearner::WarningBoxLearner(NuvPanelStandby& standby) : m_standby(standby)
{
    // Set before the hook goes in, so the first call already finds its learner.
    t_learner = this;
    m_hook = ::SetWindowsHookExW(WH_CBT, &WarningBoxLearner::Hook, nullptr, ::GetCurrentThreadId());
}

// Runs from the hook once the box is found and again from the destructor; clearing m_hook makes
// the second call harmless.
void WarningBoxLearner::Stop()
{
    if (m_hook)
        ::UnhookWindowsHookEx(m_hook);
    m_hook = nullptr;
    if (t_learner == this)
        t_learner = nullptr;
}

LRESULT CALLBACK WarningBoxLearner::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // Called first, while this hook is still installed, since Stop below may remove it; the other
    // hooks' answer is returned unchanged.
    const LRESULT next = ::CallNextHookEx(nullptr, code, wParam, lParam);
    if (code == HCBT_CREATEWND && t_learner)
    {
        const HWND window = reinterpret_cast<HWND>(wParam);
        const CBT_CREATEWNDW& create = *reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, 16);
        // The child test skips controls inside a dialog; #32770 is the system's class for dialogs,
        // message boxes included.
        if (!(create.lpcs->style & WS_CHILD) && std::wstring(className) == L"#32770")
        {
            t_learner->m_standby.SetWarningBox(window);
            // Stops at the first match, so a later dialog on this thread cannot replace the
            // handle.
            t_learner->Stop();
        }
    }
    return next;
}

// A warning box still up when standby ends is answered for the user, as
// its OK button would be: in its own loop, so the end of standby does not
// wait even for the box's hiding (which under Wine's X11 driver waits for
// the window manager).
void EndStandbyWarning(const NuvPanelStandby& standby)
{
    const std::optional<HWND> box = standby.WarningBox();
    if (box && *box && ::IsWindow(*box))
        ::PostMessageW(*box, WM_COMMAND, IDOK, 0);
}
} // namespace

void NuvSaveStandbyState(NuvPanelStandby& standby, HWND window)
{
    standby.Switch().Save();
    // Without a window the earlier visibility stands, and that value goes to the preferences.
    if (window)
        standby.SetSavedVisibility(::IsWindowVisible(window) == TRUE);
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
        preferences->SetInt(kPrefStandbyShowState, standby.GetSavedVisibility() ? 1 : 0);
}

bool NuvSetStandby(NuvPanelStandby& standby, NuvProcessingHold reason, bool on, NuvSkinnableWindow& window,
                   NuvAurTrayIcon& tray)
{
    const bool wasInStandby = standby.IsInStandby();
    // A second reason arriving during standby must not save again, or the hidden window would
    // replace the visibility to restore.
    if (on && !wasInStandby)
        NuvSaveStandbyState(standby, window.GetWindow());
    standby.Switch().SetHold(reason, on);
    if (standby.IsInStandby() == wasInStandby)
        return false;
    if (!on)
        EndStandbyWarning(standby);
    if (!standby.IsStartedHidden())
        return true;
    // Leaving standby shows the window only if it was visible when standby began.
    window.Show(!on && standby.GetSavedVisibility(), 0);
    if (NuvShellState::Instance().m_trayIcon)
    {
        if (on)
            tray.Remove();
        else
            tray.Add();
    }
    return true;
}

void NuvEnableWatchdog(NuvPanelStandby& standby, bool startHidden, NuvSkinnableWindow& window, NuvAurTrayIcon& tray)
{
    standby.Enable(startHidden);
    if (!startHidden)
    {
        window.Show(true, 0);
        if (NuvShellState::Instance().m_trayIcon)
            tray.Add();
    }
}

void NuvStandbyOnDestroy(NuvPanelStandby& standby, HWND window)
{
    // When already in standby the saved state is the one to keep, so nothing is saved over it.
    if (!window || !standby.IsWatchdogActive() || standby.IsInStandby())
        return;
    NuvSaveStandbyState(standby, window);
    standby.Switch().SetHold(NuvProcessingHold::Closing, true);
}

bool NuvStandbyRefuses(const NuvPanelStandby& standby, int32_t id, std::initializer_list<int32_t> exempt)
{
    // An empty exempt list refuses every id during standby.
    return standby.IsInStandby() && std::find(exempt.begin(), exempt.end(), id) == exempt.end();
}

void ShowStandbyWarning(NuvPanelStandby& standby, HWND window)
{
    const std::wstring text = standby.GetWarningText(0);
    if (text.empty())
        return;
    // The optional has three states: empty for no box, a null handle for a box whose window is not
    // known yet, and a handle that can be brought forward.
    if (const std::optional<HWND> box = standby.WarningBox())
    {
        if (*box)
            ::SetForegroundWindow(*box);
        return;
    }
    wchar_t title[254] = {};
    if (window)
        ::GetWindowTextW(window, title, 254);
    // MessageBoxW runs its own message loop, so this function can be entered again before it
    // returns; the null handle makes that call leave without a second box.
    standby.SetWarningBox(HWND(nullptr));
    {
        // The inner scope removes the hook as soon as the box closes, before the standby object
        // forgets the handle.
        WarningBoxLearner learner(standby);
        ::MessageBoxW(window, text.c_str(), title, MB_ICONWARNING);
    }
    standby.SetWarningBox(std::nullopt);
}
