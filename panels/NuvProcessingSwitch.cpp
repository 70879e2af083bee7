#include "NuvProcessingSwitch.h"

#include "NuvAurelPreferences.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";

NuvUserPreferences* Preferences()
{
    return NuvAurelPreferences::Instance().GetUserPreferences();
}
} // namespace

NuvProcessingSwitch::NuvProcessingSwitch()
{
    if (NuvUserPreferences* preferences = Preferences())
    {
        int value = 1;
        preferences->GetInt(kPrefStandbyEnableState, value, 1);
        m_wanted = value != 0;
    }
    NuvUTSControlHive::Instance().HoldControl(this, kGlobalEnable,
                                              [this](NuvUTSControlValue& value, const void*) { OnAsked(value); });
}

NuvProcessingSwitch::~NuvProcessingSwitch()
{
    NuvUTSControlHive::Instance().ReleaseControl(this);
    NuvCancelAfterControlBatch(this);
}

bool NuvProcessingSwitch::IsHeld(NuvProcessingHold reason) const
{
    return (m_holds & static_cast<uint32_t>(reason)) != 0;
}

void NuvProcessingSwitch::SetHold(NuvProcessingHold reason, bool on)
{
    if (on && m_holds == 0)
        Learn();
    const uint32_t bit = static_cast<uint32_t>(reason);
    m_holds = on ? (m_holds | bit) : (m_holds & ~bit);
    Update();
}

void NuvProcessingSwitch::Ask(bool enable)
{
    TakeAsk(enable);
    Update();
}

void NuvProcessingSwitch::Save()
{
    Learn();
    Write();
}

void NuvProcessingSwitch::Write()
{
    if (NuvUserPreferences* preferences = Preferences())
        preferences->SetInt(kPrefStandbyEnableState, m_wanted ? 1 : 0);
}

void NuvProcessingSwitch::OnAsked(NuvUTSControlValue& value)
{
    if (!value.IsInteger())
        return;
    TakeAsk(value.m_intValue != 0);
    if (m_holds != 0)
        value.m_intValue = 0;
    m_told = value.m_intValue != 0;
}

void NuvProcessingSwitch::TakeAsk(bool enable)
{
    Remember(enable);
    // The user (or a preset) has the last word over the pair's rule, until
    // the pair changes.
    m_holds &= ~static_cast<uint32_t>(NuvProcessingHold::PairRule);
}

void NuvProcessingSwitch::Learn()
{
    // While a reason holds, the device shows the hold, not a wish; a send on
    // its way has not reached it; and a start that trusts the stored enable
    // must not take the last session's switch-off at exit for the user's.
    if (m_holds != 0 || m_sendPending || (m_known && !m_told))
        return;
    // Otherwise the device holds what was last asked for, here or from
    // outside (another program writing the APO's values).
    NuvUTSControlValue enable(kGlobalEnable, m_wanted ? 1 : 0);
    if (NuvUTSControlHive::Instance().GetControl(enable) && enable.IsInteger())
    {
        Remember(enable.m_intValue != 0);
        m_told = m_wanted;
    }
    m_known = true;
}

void NuvProcessingSwitch::Remember(bool wanted)
{
    const bool changed = !m_known || wanted != m_wanted;
    m_wanted = wanted;
    m_known = true;
    // Kept at once while a watchdog drives standby: a session's end or a
    // crash gives no later chance, and the next start restores what is kept.
    // Without one (provisioning, apply-and-exit) only a standby keeps it.
    if (changed && m_trusted)
        Write();
}

void NuvProcessingSwitch::Update()
{
    // Nothing is known of the user's enable and nothing holds: the device
    // keeps its own.
    if (!m_known)
        return;
    const bool target = DeviceEnable();
    if (m_told && *m_told == target)
        return;
    m_told = target;
    Send();
}

void NuvProcessingSwitch::Send()
{
    // Inside a batch the hive would drop a batch of ours: it goes when the
    // outermost batch ends, or now when none runs. The value is read then,
    // so a later change before it goes is what goes.
    m_sendPending = true;
    NuvAfterControlBatch(this,
                         [this]
                         {
                             m_sendPending = false;
                             NuvUTSControlSettings batch;
                             batch.emplace_back(kGlobalEnable, DeviceEnable() ? 1 : 0);
                             (void)NuvUTSControlHive::Instance().ReportControlValues(batch, nullptr);
                             return true;
                         });
}
