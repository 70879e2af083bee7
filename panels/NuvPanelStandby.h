#pragma once
// The standby record of a main panel: whether the watchdog drives it, whether
// the panel was started hidden, whether processing is held off, and the
// processing state and visibility to restore (from the preferences).
//
// The watchdog thread reports through OnWatchdogStateChanged. With a window
// the report only becomes NUVPM_WATCHDOGSTANDBY, handled on the GUI thread.
// Before the window exists a report on the GUI thread (the watchdog's first
// poll) acts at once; one from the watchdog thread is kept and applied on the
// GUI thread when the window is attached, before the shell shows it. Sending
// through the hive from the watchdog thread would race the GUI thread, and
// the hive drops a batch that meets one in progress. One small lock covers
// the window handle and the kept report, so no report is lost between them.
//
// In standby the record holds "AURGLOB-Global Enable" at 0 in the hive: no
// batch switches processing on, whoever sends it (the shell's default
// preset, a preset, a click, a rule), and the enable it asks for becomes the
// saved enable, the one the end of standby restores. Standby's own switch-off goes
// out before the hold begins and its restore after the hold ends.

#include <windows.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "NuvScopedWin.h"

class INuvAudioSystem;
class INuvUTSControlHandler;
struct NuvUTSControlValue;

class NuvPanelStandby
{
public:
    // On the GUI thread: reads "STANDBY_ENABLE_STATE" and "STANDBY_SHOW_STATE"
    // (default 1) and takes the calling thread as the GUI thread.
    NuvPanelStandby();
    // Ends the hold.
    ~NuvPanelStandby();
    NuvPanelStandby(const NuvPanelStandby&) = delete;
    NuvPanelStandby& operator=(const NuvPanelStandby&) = delete;

    // EnableWatchdog's part: the watchdog drives standby from now on.
    void Enable(bool startHidden);
    // Any thread. Ignored until Enable.
    void OnWatchdogStateChanged(bool noneRunning);
    // GUI thread, right after the window exists: a kept report is applied.
    void AttachWindow(HWND window);
    void DetachWindow();

    bool IsWatchdogActive() const { return m_watchdogActive.load(); }
    // The watchdog's last report said no watched program runs: only its own
    // report ends this standby. A devices list that gains a device must not
    // switch processing on while the companion is still missing.
    bool IsHeldByWatchdog() const { return m_watchdogActive.load() && m_watchdogNoneRunning.load(); }
    bool IsStartedHidden() const { return m_startedHidden; }
    bool IsInStandby() const { return m_inStandby; }
    // GUI thread: the hold begins or ends with it.
    void SetInStandby(bool inStandby);
    bool GetSavedEnable() const { return m_savedEnable; }
    void SetSavedEnable(bool enable) { m_savedEnable = enable; }
    bool GetSavedVisibility() const { return m_savedVisibility; }
    void SetSavedVisibility(bool visible) { m_savedVisibility = visible; }

    void SetWarningText(int key, const std::wstring& text) { m_warningTexts[key] = text; }
    // Empty for a key never set.
    std::wstring GetWarningText(int key) const;

    // The handler the pre-window report's batch goes to; the hive by default.
    void SetHiveFace(INuvUTSControlHandler* hive) { m_hive = hive; }
    // The panel's back end: the batches it sends tell what the device has
    // (in standby the held 0), which no one asked for.
    void SetAudioSystem(const INuvAudioSystem* system) { m_audioSystem = system; }

private:
    // The pre-window report: standby, the batch, the shell's start-hidden flag.
    void Apply(bool noneRunning);
    // The hold's holder: an enable asked for in standby becomes the saved one.
    bool TakeAskedEnable(const NuvUTSControlValue& value, const void* source);

    DWORD m_guiThread;
    // Read on the watchdog thread.
    std::atomic<bool> m_watchdogActive{false};
    std::atomic<bool> m_watchdogNoneRunning{false};
    bool m_startedHidden = true;
    bool m_inStandby = false;
    bool m_savedEnable = true;
    bool m_savedVisibility = true;
    std::map<int, std::wstring> m_warningTexts;
    INuvUTSControlHandler* m_hive = nullptr;
    const INuvAudioSystem* m_audioSystem = nullptr;

    nuv::CriticalSection m_lock;
    HWND m_window = nullptr;
    std::optional<bool> m_pendingNoneRunning;
};
