#include "NuvPanelStandby.h"

#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvShellState.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
} // namespace

NuvPanelStandby::NuvPanelStandby() : m_guiThread(::GetCurrentThreadId())
{
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
    {
        int value = 1;
        preferences->GetInt(kPrefStandbyEnableState, value, 1);
        m_savedEnable = value != 0;
        value = 1;
        preferences->GetInt(kPrefStandbyShowState, value, 1);
        m_savedVisibility = value != 0;
    }
}

NuvPanelStandby::~NuvPanelStandby()
{
    NuvUTSControlHive::Instance().ReleaseControl(this);
}

void NuvPanelStandby::SetInStandby(bool inStandby)
{
    m_inStandby = inStandby;
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (!inStandby)
    {
        hive.ReleaseControl(this);
        return;
    }
    hive.HoldControl(this, NuvUTSControlValue(kGlobalEnable, 0),
                     [this](const NuvUTSControlValue& value, const void* source)
                     { return TakeAskedEnable(value, source); });
}

bool NuvPanelStandby::TakeAskedEnable(const NuvUTSControlValue& value, const void* source)
{
    // A back end hands the device's own values round (the held 0 among
    // them) with itself, its INuvAudioSystem face, as the source: no ask.
    if (source && source == static_cast<const void*>(m_audioSystem))
        return false;
    m_savedEnable = value.m_intValue != 0;
    // Kept for the next start too, as entering standby keeps it: a start
    // that finds the companion running restores it before the window exists.
    if (NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences())
        preferences->SetInt(kPrefStandbyEnableState, m_savedEnable ? 1 : 0);
    return true;
}

void NuvPanelStandby::Enable(bool startHidden)
{
    m_startedHidden = startHidden;
    m_watchdogActive = true;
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
    m_watchdogNoneRunning = noneRunning;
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
    if (!noneRunning)
        SetInStandby(false);
    NuvUTSControlSettings batch;
    batch.emplace_back(kGlobalEnable, noneRunning ? 0 : (m_savedEnable ? 1 : 0));
    INuvUTSControlHandler* hive = m_hive ? m_hive : &NuvUTSControlHive::Instance();
    hive->SetControlValues(batch, nullptr);
    if (noneRunning)
        SetInStandby(true);
    NuvShellState::Instance().SetStartHidden((m_startedHidden && noneRunning) || !m_savedVisibility);
}
