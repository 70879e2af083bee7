#include "NuvStandbySteps.h"

#include <algorithm>
#include <string>

#include "NuvAurTrayIcon.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelStandby.h"
#include "NuvPanelValues.h"
#include "NuvShellState.h"
#include "NuvSkinnableWindow.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
} // namespace

void NuvSaveStandbyState(NuvPanelStandby& standby, HWND window)
{
    NuvUTSControlValue enable(kGlobalEnable, 0);
    NuvUTSControlHive::Instance().GetControl(enable);
    standby.SetSavedEnable(enable.m_intValue != 0);
    if (window)
        standby.SetSavedVisibility(::IsWindowVisible(window) == TRUE);
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
    {
        preferences->SetInt(kPrefStandbyEnableState, standby.GetSavedEnable() ? 1 : 0);
        preferences->SetInt(kPrefStandbyShowState, standby.GetSavedVisibility() ? 1 : 0);
    }
}

bool NuvSetStandby(NuvPanelStandby& standby, bool on, NuvSkinnableWindow& window, NuvAurTrayIcon& tray)
{
    const bool trayIcon = NuvShellState::Instance().m_trayIcon;
    if (on && !standby.IsInStandby())
    {
        NuvSaveStandbyState(standby, window.GetWindow());
        NuvSendControlValue(NuvUTSControlValue(kGlobalEnable, 0), nullptr);
        if (standby.IsStartedHidden())
        {
            window.Show(false, 0);
            if (trayIcon)
                tray.Remove();
        }
        standby.SetInStandby(true);
        return true;
    }
    if (!on && standby.IsInStandby() && !standby.IsHeldByWatchdog())
    {
        standby.SetInStandby(false);
        NuvSendControlValue(NuvUTSControlValue(kGlobalEnable, standby.GetSavedEnable() ? 1 : 0), nullptr);
        if (standby.IsStartedHidden())
        {
            window.Show(standby.GetSavedVisibility(), 0);
            if (trayIcon)
                tray.Add();
        }
        return true;
    }
    return false;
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
    NuvSendControlValue(NuvUTSControlValue(kGlobalEnable, 0), nullptr);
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
