/*
 * Answers control requests through one control map; until Open has created it, the null check in
 * GetControl and SetControl makes each request fail without touching the registry.
 */
#include "NuvPAPOParameterStore.h"

void NuvPAPOParameterStore::Open(HKEY root, const std::wstring& path)
{
    (void)root;
    m_root = HKEY_LOCAL_MACHINE;
    m_path = path;
    if (!m_table)
        m_table = std::make_unique<NuvPAPOUTSControlMap>();
    m_table->Keys().Open(m_path);
}

bool NuvPAPOParameterStore::GetControl(const std::string& name, NuvUTSControlValue& inout)
{
    return m_table && m_table->GetControl(name, inout);
}

bool NuvPAPOParameterStore::SetControl(const std::string& name, const NuvUTSControlValue& value)
{
    return m_table && m_table->SetControl(name, value);
}
