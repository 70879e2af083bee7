#include "NuvStandbySteps.h"

#include <algorithm>
#include <string>

#include "NuvAurTrayIcon.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelStandby.h"
#include "NuvShellState.h"
#include "NuvSkinnableWindow.h"

void NuvSaveStandbyState(NuvPanelStandby& standby, HWND window)
{
    standby.Switch().Save();
    if (window)
        standby.SetSavedVisibility(::IsWindowVisible(window) == TRUE);
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
        preferences->SetInt(kPrefStandbyShowState, standby.GetSavedVisibility() ? 1 : 0);
}

bool NuvSetStandby(NuvPanelStandby& standby, NuvProcessingHold reason, bool on, NuvSkinnableWindow& window,
                   NuvAurTrayIcon& tray)
{
    const bool wasInStandby = standby.IsInStandby();
    if (on && !wasInStandby)
        NuvSaveStandbyState(standby, window.GetWindow());
    standby.Switch().SetHold(reason, on);
    if (standby.IsInStandby() == wasInStandby)
        return false;
    if (!standby.IsStartedHidden())
        return true;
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
    if (!window || !standby.IsWatchdogActive() || standby.IsInStandby())
        return;
    NuvSaveStandbyState(standby, window);
    standby.Switch().SetHold(NuvProcessingHold::Closing, true);
}

bool NuvStandbyRefuses(const NuvPanelStandby& standby, int32_t id, std::initializer_list<int32_t> exempt)
{
    return standby.IsInStandby() && std::find(exempt.begin(), exempt.end(), id) == exempt.end();
}

void ShowStandbyWarning(const NuvPanelStandby& standby, HWND window)
{
    const std::wstring text = standby.GetWarningText(0);
    if (text.empty())
        return;
    wchar_t title[254] = {};
    if (window)
        ::GetWindowTextW(window, title, 254);
    ::MessageBoxW(window, text.c_str(), title, MB_ICONWARNING);
}
