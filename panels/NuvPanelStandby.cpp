#include "NuvPanelStandby.h"

#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvShellState.h"

NuvPanelStandby::NuvPanelStandby() : m_guiThread(::GetCurrentThreadId())
{
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
    {
        int value = 1;
        preferences->GetInt(kPrefStandbyShowState, value, 1);
        m_savedVisibility = value != 0;
    }
}

void NuvPanelStandby::Enable(bool startHidden)
{
    m_startedHidden = startHidden;
    m_switch.TrustSaved();
    m_watchdogActive = true;
}

bool NuvPanelStandby::EndsWith(NuvProcessingHold reason) const
{
    const NuvProcessingHold other =
        reason == NuvProcessingHold::Watchdog ? NuvProcessingHold::NoDevice : NuvProcessingHold::Watchdog;
    return m_switch.IsHeld(reason) && !m_switch.IsHeld(other);
}

std::wstring NuvPanelStandby::GetWarningText(int key) const
{
    const auto found = m_warningTexts.find(key);
    return found == m_warningTexts.end() ? std::wstring() : found->second;
}

void NuvPanelStandby::OnWatchdogStateChanged(bool noneRunning)
{
    if (!m_watchdogActive)
        return;
    {
        nuv::ScopedLock lock(m_lock);
        if (m_window)
        {
            ::PostMessageW(m_window, NUVPM_WATCHDOGSTANDBY, noneRunning ? 1 : 0, 0);
            return;
        }
        if (::GetCurrentThreadId() != m_guiThread)
        {
            m_pendingNoneRunning = noneRunning;
            return;
        }
    }
    Apply(noneRunning);
}

void NuvPanelStandby::AttachWindow(HWND window)
{
    std::optional<bool> pending;
    {
        nuv::ScopedLock lock(m_lock);
        m_window = window;
        pending.swap(m_pendingNoneRunning);
    }
    // A panel created again after its window closed runs again.
    if (m_switch.IsHeld(NuvProcessingHold::Closing))
        m_switch.SetHold(NuvProcessingHold::Closing, false);
    if (pending)
        Apply(*pending);
}

void NuvPanelStandby::DetachWindow()
{
    nuv::ScopedLock lock(m_lock);
    m_window = nullptr;
}

void NuvPanelStandby::Apply(bool noneRunning)
{
    // The window does not exist yet: nothing to hide or show, the shell
    // shows it or not by its start-hidden flag.
    m_switch.SetHold(NuvProcessingHold::Watchdog, noneRunning);
    NuvShellState::Instance().SetStartHidden((m_startedHidden && noneRunning) || !m_savedVisibility);
}
