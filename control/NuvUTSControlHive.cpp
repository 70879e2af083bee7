#include "NuvUTSControlHive.h"

#include <algorithm>
#include <utility>

namespace
{
// Marks the batch being handled as asks, however its handling leaves.
struct AskingScope
{
    explicit AskingScope(bool& asking) : m_asking(asking), m_was(asking) { m_asking = true; }
    ~AskingScope() { m_asking = m_was; }
    AskingScope(const AskingScope&) = delete;
    AskingScope& operator=(const AskingScope&) = delete;
    bool& m_asking;
    bool m_was;
};
} // namespace

NuvUTSControlHive& NuvUTSControlHive::Instance()
{
    static NuvUTSControlHive hive;
    return hive;
}

void NuvUTSControlHive::GetName(std::wstring& name)
{
    name = L"Nuv Aurel Panel Control Hive";
}

bool NuvUTSControlHive::SetControl(const NuvUTSControlValue& value)
{
    if (value.m_name.empty())
        return true;
    for (INuvUTSProcessController* controller : m_controllers)
    {
        if (controller)
            controller->SetControl(value);
    }
    return true;
}

bool NuvUTSControlHive::GetControl(NuvUTSControlValue& value)
{
    for (INuvUTSProcessController* controller : m_controllers)
    {
        if (controller && controller->GetControl(value))
            return true;
    }
    return false;
}

bool NuvUTSControlHive::GetControlNames(NuvStringList& names)
{
    for (INuvUTSProcessController* controller : m_controllers)
    {
        if (controller)
        {
            // A fresh list per controller: one controller's false result must
            // not undo what the others appended.
            NuvStringList own;
            controller->GetControlNames(own);
            names.insert(names.end(), own.begin(), own.end());
        }
    }
    return !names.empty();
}

bool NuvUTSControlHive::SetControlValues(const NuvUTSControlSettings& batch, const void* source)
{
    // A batch that meets one in progress is dropped by the base: a holder
    // must not take what never travels.
    if (IsBusy())
        return NuvBasicUTSControlHandler::SetControlValues(batch, source);
    const AskingScope asking(m_asking);
    if (m_holds.empty())
        return Ask(batch, source);
    // A holder may hold or release from inside: it sees the holds as they
    // were when the batch came.
    const std::vector<Hold> holds = m_holds;
    NuvUTSControlSettings passed = batch;
    Owed owed;
    owed.batch = &passed;
    owed.answers.resize(passed.size());
    owed.asked = batch;
    for (size_t i = 0; i < passed.size(); ++i)
    {
        NuvUTSControlValue& value = passed[i];
        // By the name it was asked by: a holder may rename the value.
        const std::string asked = value.m_name;
        for (const Hold& hold : holds)
            if (asked == hold.name)
            {
                hold.holder(value, source);
                if (hold.answer)
                    owed.answers[i] = hold.answer;
            }
    }
    Owed* const outer = m_owed;
    m_owed = &owed;
    const bool result = Ask(passed, source);
    m_owed = outer;
    return result;
}

bool NuvUTSControlHive::KeepControlValues(const NuvUTSControlSettings& batch, const void* source)
{
    // Dropped by the base: nothing reached the device.
    if (IsBusy())
        return false;
    const AskingScope asking(m_asking);
    return Ask(batch, source);
}

bool NuvUTSControlHive::Ask(const NuvUTSControlSettings& batch, const void* source)
{
    m_shownAsHeld = false;
    const bool result = NuvBasicUTSControlHandler::SetControlValues(batch, source);
    return result || std::exchange(m_shownAsHeld, false);
}

void NuvUTSControlHive::ShowControlValues(const NuvUTSControlSettings& batch, const void* source)
{
    if (!batch.empty())
        PassOn(batch, source);
}

bool NuvUTSControlHive::ReportControlValues(const NuvUTSControlSettings& batch, const void* source)
{
    return NuvBasicUTSControlHandler::SetControlValues(batch, source);
}

bool NuvUTSControlHive::OnSetValues(const NuvUTSControlSettings& batch, const void* source)
{
    if (!m_asking)
    {
        for (const NuvUTSControlValue& value : batch)
            SetControl(value);
        return true;
    }
    bool refused = false;
    bool reread = false;
    NuvUTSControlSettings shown;
    shown.reserve(batch.size());
    // Taken over: an answer may send a batch of its own, which meets this one.
    Owed owed;
    if (m_owed && m_owed->batch == &batch)
        owed = std::move(*m_owed);
    m_owed = nullptr;
    for (size_t i = 0; i < batch.size(); ++i)
    {
        const NuvUTSControlValue& value = batch[i];
        const bool taken = Write(value);
        if (i < owed.answers.size() && owed.answers[i])
            owed.answers[i](owed.asked[i], value, taken);
        if (taken)
        {
            // A number control takes a text's number (a preset's " 80"), but
            // a window reads such a control's integer: it is shown the number
            // the device holds. A text the device holds as text travels as it
            // was asked; a value name without a number is not read back at
            // all (with a driver, every read is a request).
            NuvUTSControlValue held;
            held.m_name = value.m_name;
            int32_t number = 0;
            if (value.IsText() && !value.m_name.empty() && ReadLeadingInteger(value.m_textValue, number) &&
                GetControl(held) && held.IsInteger())
            {
                reread = true;
                shown.push_back(std::move(held));
            }
            else
            {
                shown.push_back(value);
            }
            continue;
        }
        // Not asked again: the device's word is what the windows show.
        refused = true;
        NuvUTSControlValue held;
        held.m_name = value.m_name;
        if (GetControl(held))
            shown.push_back(std::move(held));
    }
    if (!refused && !reread)
        return true;
    if (!shown.empty())
        PassOn(shown, source);
    // Shown already: the base must not pass the batch on as it was asked.
    m_shownAsHeld = !refused;
    return false;
}

bool NuvUTSControlHive::Write(const NuvUTSControlValue& value)
{
    if (value.m_name.empty())
        return true;
    bool taken = true;
    for (INuvUTSProcessController* controller : m_controllers)
    {
        if (!controller || controller->SetControl(value))
            continue;
        // A controller refuses the names it does not know as well: only
        // the one that names the control speaks for it.
        NuvStringList names;
        controller->GetControlNames(names);
        if (std::find(names.begin(), names.end(), value.m_name) != names.end())
            taken = false;
    }
    return taken;
}

void NuvUTSControlHive::PassOn(const NuvUTSControlSettings& batch, const void* source)
{
    for (const auto& [child, enabled] : m_children)
    {
        if (enabled && child)
            child->SetControlValues(batch, source);
    }
}

void NuvUTSControlHive::AddController(INuvUTSProcessController* controller)
{
    if (!controller)
        return;
    NuvStringList names;
    controller->GetControlNames(names);
    NuvUTSControlSettings current;
    current.reserve(names.size());
    for (const std::string& name : names)
    {
        NuvUTSControlValue value(name, 0);
        if (controller->GetControl(value))
            current.push_back(std::move(value));
    }
    ReportControlValues(current, this);
    m_controllers.push_back(controller);
}

void NuvUTSControlHive::RemoveController(INuvUTSProcessController* controller)
{
    if (!controller)
        return;
    for (INuvUTSProcessController*& slot : m_controllers)
    {
        if (slot == controller)
            slot = nullptr;
    }
}

void NuvUTSControlHive::HoldControl(const void* owner, const std::string& name, Holder holder, Answer answer)
{
    std::erase_if(m_holds, [&](const Hold& hold) { return hold.owner == owner && hold.name == name; });
    if (owner && holder)
        m_holds.push_back({owner, name, std::move(holder), std::move(answer)});
}

void NuvUTSControlHive::ReleaseControl(const void* owner)
{
    for (auto hold = m_holds.begin(); hold != m_holds.end();)
        hold = hold->owner == owner ? m_holds.erase(hold) : hold + 1;
}

void NuvUTSControlHive::RefreshControlValues(NuvUTSControlSettings& batch)
{
    for (NuvUTSControlValue& value : batch)
        GetControl(value);
}
