#pragma once
// The APO's parameters of one registry path below HKEY_LOCAL_MACHINE, set and
// got by control name.
//
// The APO controller of each endpoint keeps one on its endpoint settings key;
// the shell's windowless modes open one store after another on endpoint keys
// or keys of the APO settings tree. The 311-binding table is built once, on
// the first Open; opening again only changes the keys.

#include <windows.h>

#include <memory>
#include <string>

#include "NuvPAPOUTSControlMap.h"
#include "NuvUTSControl.h"

class NuvPAPOParameterStore
{
public:
    NuvPAPOParameterStore() = default;
    NuvPAPOParameterStore(const NuvPAPOParameterStore&) = delete;
    NuvPAPOParameterStore& operator=(const NuvPAPOParameterStore&) = delete;
    ~NuvPAPOParameterStore() = default;

    // The APO reads only HKEY_LOCAL_MACHINE, so that is the root whatever the
    // caller passes. A path whose keys do not exist gives a store that answers
    // false to every request; no key is created.
    void Open(HKEY root, const std::wstring& path);

    // False, with inout unchanged, before the first Open or when the control
    // cannot be read.
    bool GetControl(const std::string& name, NuvUTSControlValue& inout);
    // False before the first Open, for a name without a binding, a missing
    // technology key or a failed conversion; nothing is written then.
    [[nodiscard]] bool SetControl(const std::string& name, const NuvUTSControlValue& value);

    // Null before the first Open.
    NuvPAPOUTSControlMap* ControlMap() { return m_table.get(); }
    const std::wstring& GetPath() const { return m_path; }

private:
    std::wstring m_path;
    HKEY m_root = nullptr;
    std::unique_ptr<NuvPAPOUTSControlMap> m_table;
};
