#pragma once
// The process-wide state of the application shell: the start flags and texts
// the start-up writes and the panels read. One object for the process, built
// on first use and never destroyed before the process ends, so a watcher
// thread never meets its lock deleted.
//
// Everything here is read and written on the GUI thread, except:
// - the start-hidden flag, which the watchdog thread writes before the main
//   window exists (atomic);
// - the edition name, the capture-APO presence flag and the relaunch hold
//   of the start, which the capture watcher's callback reads and writes
//   from its own thread: all only under the application lock.

#include <atomic>
#include <string>

#include <windows.h>

#include "NuvScopedWin.h"

class NuvShellState
{
public:
    static NuvShellState& Instance();

    NuvShellState(const NuvShellState&) = delete;
    NuvShellState& operator=(const NuvShellState&) = delete;

    // Set at the start of every parse; "p=" and "r=" clear it.
    bool IsAgent() const { return m_agent; }
    void SetAgent(bool agent) { m_agent = agent; }

    bool IsStartHidden() const { return m_startHidden.load(); }
    void SetStartHidden(bool hidden) { m_startHidden.store(hidden); }

    // The program's module: window creation, the relaunch, the version
    // resource. Stored by the start-up.
    HINSTANCE m_moduleInstance = nullptr;

    // Skin properties of the start-up that others read too: the edition
    // selectors the back end's kind, the panels the other two. Those only the
    // start reads are handed from phase to phase.
    bool m_kernelController = false;
    bool m_minimizeOnClose = false;
    bool m_trayIcon = false;

    // Every message box caption of the shell; the localised "Application
    // Title" once the string table is loaded.
    std::wstring m_applicationTitle;
    std::wstring m_language;
    std::wstring m_customerModel;
    std::wstring m_helpFile;
    // The About box's version lines: "About Panel Version" with the
    // program's file version (and the APO's, once known), and, with the
    // kernel back end, "About Product Version" with the version the
    // edition's registry key records (empty without that key).
    std::wstring m_versionText;
    std::wstring m_productVersionText;

    // Guards the edition name and the capture-APO presence flag.
    nuv::CriticalSection& ApplicationLock() { return m_applicationLock; }
    // Both take the lock themselves; callers that hold it may call them too
    // (a critical section is re-entrant).
    std::wstring GetEditionName();
    void SetEditionName(const std::wstring& edition);
    bool IsCaptureApoPresent();
    void SetCaptureApoPresent(bool present);

    // From the start's first step until the panel's window exists, a
    // capture-APO change relaunches nothing at once: the new instance would
    // find the agent mutex taken and give way, or no window of this one to
    // close, and this start, already past that change, would never
    // relaunch. A change is only recorded then, also before the edition is
    // known; when the hold ends, the edition and the latest presence decide.
    void HoldCaptureRelaunch();
    // The watch's next reading is its first, which picks the command line:
    // no change to relaunch for.
    void ExpectFirstCaptureReading();
    // The capture callback's reading stored; true when the hold keeps it
    // (the caller relaunches nothing now).
    bool HoldCaptureReading(bool present);
    // Whether a change came during the hold; the hold goes on.
    bool IsCaptureChangeHeld();
    // Ends the hold; whether a change came during it.
    bool EndCaptureRelaunchHold();
    // True once per process: the new instance closes this one, so a second
    // relaunch (two changes, or one just as the hold ends) would start one
    // more instance for nothing.
    bool TakeCaptureRelaunch();

    // Back to the start values; the lock stays.
    void Reset();

private:
    NuvShellState();

    bool m_agent = true;
    std::atomic<bool> m_startHidden{false};
    nuv::CriticalSection m_applicationLock;
    std::wstring m_editionName;
    bool m_captureApoPresent = false;
    bool m_captureRelaunchHeld = false;
    bool m_captureChangeHeld = false;
    bool m_captureFirstReading = false;
    bool m_captureRelaunched = false;
};

// For tests: NuvShellState::Instance().Reset().
void ResetShellStateForTesting();
