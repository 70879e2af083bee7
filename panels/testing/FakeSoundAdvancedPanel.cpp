/*
 * Records the main panel's calls by name with up to two numbers, and keeps each batch the hive
 * delivers. SendValue goes the other way, putting one value into the hive under this object's own
 * handler face.
 */
#include "FakeSoundAdvancedPanel.h"

#include "NuvUTSControlHive.h"

void FakeSoundAdvancedPanel::SendValue(const NuvUTSControlValue& value)
{
    NuvUTSControlSettings batch;
    batch.push_back(value);
    NuvUTSControlHive::Instance().SetControlValues(batch, GetHandlerFace());
}

std::vector<FakeSoundAdvancedPanel::Call> FakeSoundAdvancedPanel::CallsNamed(const std::string& name) const
{
    std::vector<Call> calls;
    for (const Call& call : m_calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

bool FakeSoundAdvancedPanel::Initialize(INuvSkinningSource*, const wchar_t*)
{
    Record("Initialize", m_initializeResult);
    return m_initializeResult;
}

bool FakeSoundAdvancedPanel::Create(HINSTANCE, HWND parent, DWORD style, DWORD exStyle, UINT)
{
    Record("Create", int32_t(style), int32_t(exStyle));
    m_parent = parent;
    // A scripted failure still records the call and the parent, but HasWindow then answers false
    // until a later Create succeeds.
    m_created = m_createResult;
    return m_createResult;
}

void FakeSoundAdvancedPanel::Destroy()
{
    Record("Destroy");
    m_created = false;
}

void FakeSoundAdvancedPanel::GetControlNames(NuvStringList& names, bool clear)
{
    if (clear)
        names.clear();
    // Without clear, the names are added to those the caller already holds.
    NuvAuSoundAdvancedControlNames(names);
}

bool FakeSoundAdvancedPanel::OnSetValues(const NuvUTSControlSettings& batch, const void*)
{
    m_batches.push_back(batch);
    return true;
}
