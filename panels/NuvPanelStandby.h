#pragma once
// The standby record of a main panel: whether the watchdog drives it, whether
// the panel was started hidden, the visibility to restore (from the
// preferences), the watchdog's warning texts, and the panel's processing
// switch (NuvProcessingSwitch), whose watchdog and device holds are standby.
//
// The watchdog thread reports through OnWatchdogStateChanged. With a window
// the report only becomes NUVPM_WATCHDOGSTANDBY, handled on the GUI thread.
// Before the window exists a report on the GUI thread (the watchdog's first
// poll) acts at once; one from the watchdog thread is kept and applied on the
// GUI thread when the window is attached, before the shell shows it. Sending
// through the hive from the watchdog thread would race the GUI thread, and
// the hive drops a batch that meets one in progress. One small lock covers
// the window handle and the kept report, so no report is lost between them.
// The watchdog reports a change only once: a post Windows refuses (a queue
// past its quota) is tried again until it is taken or the watchdog stops,
// without the lock between the tries.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "NuvProcessingSwitch.h"
#include "NuvScopedWin.h"

// A watcher's report posted to a panel's window: PostMessageW, unless a
// test stands in (empty puts it back). The watchdog's is tried again here,
// the capture watcher's at its next reading.
bool NuvPostWatcherReport(HWND window, UINT message, WPARAM wParam);
using NuvReportPoster = std::function<bool(HWND window, UINT message, WPARAM wParam)>;
void SetReportPosterForTesting(NuvReportPoster poster);

class NuvPanelStandby
{
public:
    // On the GUI thread: reads "STANDBY_SHOW_STATE" (default 1) and takes
    // the calling thread as the GUI thread.
    NuvPanelStandby();
    NuvPanelStandby(const NuvPanelStandby&) = delete;
    NuvPanelStandby& operator=(const NuvPanelStandby&) = delete;

    // EnableWatchdog's part: the watchdog drives standby from now on.
    void Enable(bool startHidden);
    // Any thread. Ignored until Enable.
    void OnWatchdogStateChanged(bool noneRunning);
    // GUI thread, NUVPM_WATCHDOGSTANDBY taken: what the watchdog last
    // reported, none before its first report or before Enable. Any program
    // can post the message, so its wParam is not what the hold follows: a
    // forged one costs no standby and no restore, only this look.
    std::optional<bool> LastWatchdogReport() const;
    // GUI thread, right after the window exists: a kept report is applied.
    void AttachWindow(HWND window);
    void DetachWindow();

    bool IsWatchdogActive() const { return m_watchdogActive.load(); }
    bool IsStartedHidden() const { return m_startedHidden; }
    // Processing is held off for the watchdog or for want of a device.
    bool IsInStandby() const
    {
        return m_switch.IsHeld(NuvProcessingHold::Watchdog) || m_switch.IsHeld(NuvProcessingHold::NoDevice);
    }
    // Whether ending this reason's hold ends standby.
    bool EndsWith(NuvProcessingHold reason) const;
    NuvProcessingSwitch& Switch() { return m_switch; }
    const NuvProcessingSwitch& Switch() const { return m_switch; }
    bool GetSavedVisibility() const { return m_savedVisibility; }
    void SetSavedVisibility(bool visible) { m_savedVisibility = visible; }

    void SetWarningText(int key, const std::wstring& text) { m_warningTexts[key] = text; }
    // Empty for a key never set.
    std::wstring GetWarningText(int key) const;

    // The warning box (ShowStandbyWarning) from its start until it is
    // answered: none, or its window (null while it is being made).
    const std::optional<HWND>& WarningBox() const { return m_warningBox; }
    void SetWarningBox(std::optional<HWND> box) { m_warningBox = box; }

private:
    // The pre-window report: the watchdog's hold and the shell's start-hidden flag.
    void Apply(bool noneRunning);

    DWORD m_guiThread;
    // Read on the watchdog thread.
    std::atomic<bool> m_watchdogActive{false};
    // The watchdog's last report: -1 none yet, else whether none was running.
    std::atomic<int> m_lastReport{-1};
    bool m_startedHidden = true;
    bool m_savedVisibility = true;
    std::map<int, std::wstring> m_warningTexts;
    std::optional<HWND> m_warningBox;
    NuvProcessingSwitch m_switch;

    nuv::CriticalSection m_lock;
    HWND m_window = nullptr;
    std::optional<bool> m_pendingNoneRunning;
};
