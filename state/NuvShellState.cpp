/*
 * Holds the shell's start flags and texts in one object, together with the small state machine
 * that delays a relaunch while the start is still running. HoldCaptureRelaunch opens the hold,
 * HoldCaptureReading records what the watcher sees during it, and EndCaptureRelaunchHold closes it
 * and tells whether a change came. The edition and capture methods take the application lock for
 * their whole body, so a flag and the decision made from it cannot be split by another thread.
 */
#include "NuvShellState.h"

NuvShellState& NuvShellState::Instance()
{
    // Deliberately leaked: a watcher thread that outlives the entry may
    // still take the application lock during process exit.
    static NuvShellState* state = new NuvShellState();
    return *state;
}

NuvShellState::NuvShellState()
{
    Reset();
}

std::wstring NuvShellState::GetEditionName()
{
    // The returned copy is made before the lock is released, so a caller never reads the string
    // while SetEditionName changes it.
    nuv::ScopedLock lock(m_applicationLock);
    return m_editionName;
}

void NuvShellState::SetEditionName(const std::wstring& edition)
{
    nuv::ScopedLock lock(m_applicationLock);
    m_editionName = edition;
}

bool NuvShellState::IsCaptureApoPresent()
{
    nuv::ScopedLock lock(m_applicationLock);
    return m_captureApoPresent;
}

void NuvShellState::SetCaptureApoPresent(bool present)
{
    nuv::ScopedLock lock(m_applicationLock);
    m_captureApoPresent = present;
}

void NuvShellState::HoldCaptureRelaunch()
{
    nuv::ScopedLock lock(m_applicationLock);
    m_captureRelaunchHeld = true;
    m_captureChangeHeld = false;
}

void NuvShellState::ExpectFirstCaptureReading()
{
    nuv::ScopedLock lock(m_applicationLock);
    m_captureFirstReading = true;
}

bool NuvShellState::HoldCaptureReading(bool present)
{
    nuv::ScopedLock lock(m_applicationLock);
    m_captureApoPresent = present;
    // Taken and cleared even without a hold, so the mark covers exactly one reading.
    const bool first = m_captureFirstReading;
    m_captureFirstReading = false;
    if (!m_captureRelaunchHeld)
        return false;
    // The presence is not compared with the old one: any reading after the first counts as a
    // change.
    if (!first)
        m_captureChangeHeld = true;
    return true;
}

bool NuvShellState::IsCaptureChangeHeld()
{
    nuv::ScopedLock lock(m_applicationLock);
    return m_captureRelaunchHeld && m_captureChangeHeld;
}

bool NuvShellState::EndCaptureRelaunchHold()
{
    nuv::ScopedLock lock(m_applicationLock);
    // Read before the flags are cleared, under one lock: a reading from the watcher either counts
    // here or finds the hold ended.
    const bool held = m_captureRelaunchHeld && m_captureChangeHeld;
    m_captureRelaunchHeld = false;
    m_captureChangeHeld = false;
    return held;
}

bool NuvShellState::TakeCaptureRelaunch()
{
    nuv::ScopedLock lock(m_applicationLock);
    const bool first = !m_captureRelaunched;
    m_captureRelaunched = true;
    return first;
}

void NuvShellState::Reset()
{
    m_moduleInstance = nullptr;
    m_agent = true;
    m_startHidden.store(false);
    m_kernelController = false;
    m_minimizeOnClose = false;
    m_trayIcon = false;
    m_applicationTitle = L"Nuv Labs";
    m_language.clear();
    m_customerModel.clear();
    m_helpFile.clear();
    m_versionText = L"Version: Unknown";
    m_productVersionText.clear();
    nuv::ScopedLock lock(m_applicationLock);
    m_editionName.clear();
    m_captureApoPresent = false;
    m_captureRelaunchHeld = false;
    m_captureChangeHeld = false;
    m_captureFirstReading = false;
    m_captureRelaunched = false;
}

void ResetShellStateForTesting()
{
    NuvShellState::Instance().Reset();
}
