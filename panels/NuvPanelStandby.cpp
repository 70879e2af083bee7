#include "NuvPanelStandby.h"

#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvPendingPost.h"
#include "NuvPollingWorker.h"
#include "NuvShellState.h"

namespace
{
NuvReportPoster& ReportPoster()
{
    static NuvReportPoster poster;
    return poster;
}

} // namespace

bool NuvPostWatcherReport(HWND window, UINT message, WPARAM wParam)
{
    if (ReportPoster())
        return ReportPoster()(window, message, wParam);
    return ::PostMessageW(window, message, wParam, 0) != FALSE;
}

void SetReportPosterForTesting(NuvReportPoster poster)
{
    ReportPoster() = std::move(poster);
}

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
    m_lastReport.store(noneRunning ? 1 : 0);
    const bool guiThread = ::GetCurrentThreadId() == m_guiThread;
    // The watchdog reports a change once: a refused report is tried until
    // the window takes it, or until the watchdog is told to stop, which ends
    // the pause at once. A stop kept waiting would terminate the thread,
    // perhaps while it holds the lock, which would then stay owned.
    nuv::PostRetryPause pause;
    for (;;)
    {
        {
            nuv::ScopedLock lock(m_lock);
            if (!m_window)
            {
                if (guiThread)
                    break;
                m_pendingNoneRunning = noneRunning;
                return;
            }
            // Only another thread's pause lets the GUI thread drain its queue.
            if (NuvPostWatcherReport(m_window, NUVPM_WATCHDOGSTANDBY, noneRunning ? 1 : 0) || guiThread)
                return;
        }
        if (!NuvPollingWorker::PauseInPoll(pause.Next()))
            return;
    }
    Apply(noneRunning);
}

std::optional<bool> NuvPanelStandby::LastWatchdogReport() const
{
    const int report = m_lastReport.load();
    if (report < 0)
        return std::nullopt;
    return report != 0;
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
    m_switch.Settle();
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
