#include "NuvUTSControlHive.h"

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
    // A batch that meets one in progress is dropped by the base: the holder
    // must not take what never travels.
    if (!m_holder || IsBusy() || !batch.Find(m_held.m_name))
        return NuvBasicUTSControlHandler::SetControlValues(batch, source);
    NuvUTSControlSettings passed = batch;
    for (NuvUTSControlValue& value : passed)
    {
        if (value.m_name == m_held.m_name && m_holder(value, source))
            value = m_held;
    }
    return NuvBasicUTSControlHandler::SetControlValues(passed, source);
}

bool NuvUTSControlHive::OnSetValues(const NuvUTSControlSettings& batch, const void*)
{
    for (const NuvUTSControlValue& value : batch)
        SetControl(value);
    return true;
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
    SetControlValues(current, this);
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

void NuvUTSControlHive::HoldControl(const void* owner, const NuvUTSControlValue& held, Holder holder)
{
    m_holdOwner = owner;
    m_held = held;
    m_holder = std::move(holder);
}

void NuvUTSControlHive::ReleaseControl(const void* owner)
{
    if (owner != m_holdOwner)
        return;
    m_holdOwner = nullptr;
    m_held = NuvUTSControlValue();
    m_holder = nullptr;
}

void NuvUTSControlHive::RefreshControlValues(NuvUTSControlSettings& batch)
{
    for (NuvUTSControlValue& value : batch)
        GetControl(value);
}
