#include "NuvProcessingSwitch.h"

#include "NuvAurelPreferences.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
// The APO's own name of the same value.
constexpr const char* kProcessEnable = "GPAPO-Process Enable";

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
    for (const char* name : {kGlobalEnable, kProcessEnable})
        NuvUTSControlHive::Instance().HoldControl(this, name,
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

void NuvProcessingSwitch::OnEndpointChanged(const std::wstring& endpoint, std::optional<bool> pairRuleHold)
{
    m_endpoint = endpoint;
    // The new endpoint has told nothing yet: the previous one's value is no
    // word on it, and its pair's rule is set without a send for the old one.
    m_told.reset();
    if (pairRuleHold)
    {
        const uint32_t bit = static_cast<uint32_t>(NuvProcessingHold::PairRule);
        m_holds = *pairRuleHold ? (m_holds | bit) : (m_holds & ~bit);
    }
    Look();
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
    // The same value travels on by the product's name, the one the panels
    // show Power by (and the kernel back end knows).
    value.m_name = kGlobalEnable;
    TakeAsk(value.m_intValue != 0);
    if (m_holds != 0)
        value.m_intValue = 0;
    m_told = value.m_intValue != 0;
    Told();
}

void NuvProcessingSwitch::Told()
{
    // From here on what the device holds with nothing holding is the user's.
    m_restoring = false;
    if (m_holds != 0)
        m_leftHeld.insert(m_endpoint);
    else
        m_leftHeld.erase(m_endpoint);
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
    if (m_holds != 0 || m_sendPending || m_restoring)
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

void NuvProcessingSwitch::Look()
{
    NuvUTSControlValue enable(kGlobalEnable, 0);
    if (!NuvUTSControlHive::Instance().GetControl(enable) || !enable.IsInteger())
    {
        // Nothing to read: a hold still tells it 0, and one that left it at
        // 0 gives it back the wanted enable; otherwise it keeps its own.
        m_told.reset();
        if (m_holds != 0 || m_leftHeld.count(m_endpoint) != 0)
            Update();
        return;
    }
    m_told = enable.m_intValue != 0;
    // With nothing holding, what the endpoint holds is where the user left
    // it, or another program's word: the user's enable from now on. While a
    // reason holds it is the hold's 0 or a write the hold overrides, never
    // a wish, and so is the 0 a hold left it at; before anything is known
    // the device keeps its own.
    if (m_holds == 0 && m_known && !m_restoring && m_leftHeld.count(m_endpoint) == 0)
        Remember(*m_told);
    Update();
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
    if (!m_known && m_holds == 0)
        return;
    const bool target = DeviceEnable();
    // Held or sent, the device is told now.
    Told();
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
