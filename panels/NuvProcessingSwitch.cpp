#include "NuvProcessingSwitch.h"

#include "NuvAurelPreferences.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
// The APO's own name of the same value.
constexpr const char* kProcessEnable = "GPAPO-Process Enable";

// Endpoint ids are braced GUIDs or interface paths: room for many.
constexpr DWORD kEndpointChars = 1024;
constexpr DWORD kHeldEndpointsChars = 16 * 1024;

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
        m_savedEnable = m_wanted = value != 0;
        std::wstring text;
        if (preferences->GetText(kPrefStandbyEnableEndpoint, text, kEndpointChars) && !text.empty())
            m_savedFor = text;
        if (preferences->GetText(kPrefStandbyHeldEndpoints, text, kHeldEndpointsChars))
            for (const auto& [endpoint, enable] : ParseHeldEndpoints(text))
                if (enable)
                    m_leftHeld.insert(endpoint);
    }
    for (const char* name : {kGlobalEnable, kProcessEnable})
        NuvUTSControlHive::Instance().HoldControl(
            this, name, [this](NuvUTSControlValue& value, const void*) { OnAsked(value); },
            [this](const NuvUTSControlValue& asked, const NuvUTSControlValue& written, bool taken)
            { OnAnswered(asked, written, taken); });
}

NuvProcessingSwitch::~NuvProcessingSwitch()
{
    NuvUTSControlHive::Instance().ReleaseControl(this);
    NuvCancelAfterControlBatch(this);
    NuvCancelAfterControlBatch(&m_told);
}

std::map<std::wstring, bool> NuvProcessingSwitch::ParseHeldEndpoints(const std::wstring& text)
{
    std::map<std::wstring, bool> held;
    if (text.empty())
        return held;
    for (size_t start = 0;;)
    {
        const size_t end = text.find(L';', start);
        const std::wstring entry = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        const size_t equals = entry.rfind(L'=');
        // One entry that is not ours makes the whole text no record: the
        // endpoints then keep what they hold, as with none.
        if (equals == 0 || equals == std::wstring::npos || equals + 2 != entry.size() ||
            (entry.back() != L'0' && entry.back() != L'1'))
            return {};
        held[entry.substr(0, equals)] = entry.back() == L'1';
        if (end == std::wstring::npos)
            return held;
        start = end + 1;
    }
}

std::wstring NuvProcessingSwitch::FormatHeldEndpoints(const std::map<std::wstring, bool>& held)
{
    std::wstring text;
    for (const auto& [endpoint, enable] : held)
    {
        if (!text.empty())
            text += L';';
        text += endpoint + (enable ? L"=1" : L"=0");
    }
    return text;
}

void NuvProcessingSwitch::Settle()
{
    if (m_settled)
        return;
    m_settled = true;
    if (m_leftHeld.count(m_endpoint) != 0 && !m_restoring)
        Remember(true);
    Update();
}

void NuvProcessingSwitch::TrustSaved()
{
    m_trusted = true;
    m_settled = true;
    m_restorePending = true;
    Restore();
}

void NuvProcessingSwitch::Restore()
{
    if (!m_restorePending)
        return;
    m_known = true;
    if (m_endpoint.empty())
    {
        // No endpoint yet: the stored enable stands for whichever comes.
        m_wanted = m_savedEnable;
        m_restoring = true;
        return;
    }
    m_restorePending = false;
    if (!m_savedFor || *m_savedFor == m_endpoint)
    {
        m_wanted = m_savedEnable;
        m_restoring = true;
        return;
    }
    // Another endpoint than the stored enable's: what it holds is its own.
    m_restoring = false;
    Learn();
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
    Restore();
    Look(true);
}

void NuvProcessingSwitch::Save()
{
    Learn();
    Write();
}

void NuvProcessingSwitch::Write()
{
    if (NuvUserPreferences* preferences = Preferences())
    {
        preferences->SetInt(kPrefStandbyEnableState, m_wanted ? 1 : 0);
        preferences->SetText(kPrefStandbyEnableEndpoint, m_endpoint);
    }
}

void NuvProcessingSwitch::WriteHeld()
{
    std::map<std::wstring, bool> held;
    for (const std::wstring& endpoint : m_leftHeld)
        held.emplace(endpoint, true);
    if (NuvUserPreferences* preferences = Preferences())
        preferences->SetText(kPrefStandbyHeldEndpoints, FormatHeldEndpoints(held));
}

bool NuvProcessingSwitch::LeftHeld(std::optional<bool> holds, bool taken)
{
    const auto held = m_leftHeld.find(m_endpoint);
    if (held == m_leftHeld.end())
        return false;
    // Not the hold's 0: another program has written it since, and that word
    // is what it wants now. A write while a hold holds is no word: the hold
    // tells it 0 again, and it still wants its 1.
    if (!holds || !*holds || !taken)
        return true;
    m_leftHeld.erase(held);
    WriteHeld();
    return false;
}

void NuvProcessingSwitch::OnAsked(NuvUTSControlValue& value)
{
    if (!value.IsInteger())
        return;
    // The same value travels on by the product's name, the one the panels
    // show Power by (and the kernel back end knows).
    value.m_name = kGlobalEnable;
    // Every ask ends the pair rule's hold, once the device has taken it.
    if ((m_holds & ~static_cast<uint32_t>(NuvProcessingHold::PairRule)) != 0)
        value.m_intValue = 0;
}

void NuvProcessingSwitch::OnAnswered(const NuvUTSControlValue& asked, const NuvUTSControlValue& written, bool taken)
{
    // A value the device refused is no one's wish: the switch stays as it
    // was, and the windows show what the device holds.
    if (!taken || !asked.IsInteger() || !written.IsInteger())
        return;
    TakeAsk(asked.m_intValue != 0);
    m_told = written.m_intValue != 0;
    Told();
}

void NuvProcessingSwitch::Told()
{
    // From here on what the device holds with nothing holding is the user's.
    m_restoring = false;
    if (m_endpoint.empty())
        return;
    // Kept at once: a session's end during standby gives no later chance.
    // Held at 0 against a wish of 1 it is on record; at its wish it is not,
    // also when its wish became 0 during the hold.
    const bool changed = m_holds != 0 && m_wanted ? m_leftHeld.insert(m_endpoint).second
                                                  : m_leftHeld.erase(m_endpoint) != 0;
    if (changed)
        WriteHeld();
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
    // The device holds what was last asked for, here or from outside
    // (another program writing the APO's values), unless a hold left it at
    // 0: its wish is then its 1 on record.
    NuvUTSControlValue enable(kGlobalEnable, m_wanted ? 1 : 0);
    std::optional<bool> holds;
    if (NuvUTSControlHive::Instance().GetControl(enable) && enable.IsInteger())
        holds = enable.m_intValue != 0;
    if (!LeftHeld(holds, true) && holds)
    {
        Remember(*holds);
        m_told = m_wanted;
    }
    m_known = true;
}

void NuvProcessingSwitch::Look(bool arriving)
{
    NuvUTSControlValue enable(kGlobalEnable, 0);
    std::optional<bool> holds;
    if (NuvUTSControlHive::Instance().GetControl(enable) && enable.IsInteger())
        holds = enable.m_intValue != 0;
    const bool held = LeftHeld(holds, m_holds == 0 || arriving);
    // A hold left it at 0: it wants its 1 back, unless a trusted start is
    // giving it the stored enable; before the start has settled it is not
    // told yet, as the watchdog's first poll may hold it.
    if (held && !m_restoring)
    {
        if (m_settled)
            Remember(true);
        else
            m_wanted = true;
    }
    if (!holds)
    {
        // Nothing to read: a hold still tells it 0, and one that left it at
        // 0 gives it back its enable; otherwise it keeps its own. The windows
        // show it as a start shows a value it cannot read, whatever they
        // showed of it before: Power off.
        m_told.reset();
        ShowUnreadable();
        if (m_holds != 0 || held)
            Update();
        return;
    }
    m_told = holds;
    // What an endpoint holds as it becomes current, or with nothing holding,
    // is where the user left it, or another program's word: its enable from
    // now on. A write while a reason holds is one the hold overrides, never
    // a wish, and so is the 0 a hold left it at; before anything is known
    // the device keeps its own.
    if ((m_holds == 0 || arriving) && m_known && !m_restoring && !held)
        Remember(*m_told);
    Update();
}

void NuvProcessingSwitch::ShowUnreadable()
{
    // After the batch in progress, if any, and only if the device still
    // holds nothing readable then (a send may have written it since).
    NuvAfterControlBatch(&m_told,
                         []
                         {
                             NuvUTSControlValue enable(kGlobalEnable, 0);
                             if (NuvUTSControlHive::Instance().GetControl(enable) && enable.IsInteger())
                                 return true;
                             NuvUTSControlSettings shown;
                             shown.emplace_back(kGlobalEnable, 0);
                             NuvUTSControlHive::Instance().ShowControlValues(shown, nullptr);
                             return true;
                         });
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
    // The device holds it already: it is told. Otherwise it is told once
    // it has taken the send.
    if (m_told && *m_told == DeviceEnable())
    {
        Told();
        return;
    }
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
                             const bool enable = DeviceEnable();
                             if (m_told && *m_told == enable)
                             {
                                 Told();
                                 return true;
                             }
                             NuvUTSControlSettings batch;
                             batch.emplace_back(kGlobalEnable, enable ? 1 : 0);
                             // Refused (the endpoint's values are gone): the
                             // record, the told mark and the wish stay as they
                             // were, and the endpoint's return (its values
                             // written again, or it made current) sends again.
                             if (!NuvUTSControlHive::Instance().KeepControlValues(batch, nullptr))
                                 return true;
                             m_told = enable;
                             Told();
                             return true;
                         });
}
