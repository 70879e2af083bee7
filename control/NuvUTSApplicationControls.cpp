#include "NuvUTSApplicationControls.h"

#include "NuvPresetFileIO.h"

namespace
{
constexpr const char* kAppControlsPreset = "AppControlsPreset";
} // namespace

NuvUTSApplicationControls& NuvUTSApplicationControls::Instance()
{
    static NuvUTSApplicationControls controls;
    return controls;
}

void NuvUTSApplicationControls::ResetForTesting()
{
    NuvUTSApplicationControls& controls = Instance();
    controls.m_store = NuvXMLPresetFile();
    controls.m_loadedPath.clear();
    controls.m_autoSave = true;
    controls.m_names.clear();
    controls.m_values.clear();
    controls.m_unsaved = false;
    controls.m_setNames.clear();
}

void NuvUTSApplicationControls::GetName(std::wstring& name)
{
    name = L"NuvUTSApplicationControls";
}

bool NuvUTSApplicationControls::SetControl(const NuvUTSControlValue& value)
{
    NuvUTSControlValue* stored = m_values.Find(value.m_name);
    if (!stored)
        return false;
    *stored = value;
    m_setNames.insert(value.m_name);
    // The panels only look at whether the control exists; a lost write is
    // still worth a trace.
    if (m_autoSave && !Save(std::wstring()))
    {
        TracePresetFileWriteFailure("NuvUTSApplicationControls", SaveTarget(std::wstring()));
        m_unsaved = true;
    }
    return true;
}

bool NuvUTSApplicationControls::GetControl(NuvUTSControlValue& value)
{
    const NuvUTSControlValue* stored = m_values.Find(value.m_name);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

bool NuvUTSApplicationControls::GetControlNames(NuvStringList& names)
{
    names.insert(names.end(), m_names.begin(), m_names.end());
    return !names.empty();
}

bool NuvUTSApplicationControls::Load(const std::wstring& path)
{
    m_values.clear();
    m_setNames.clear();
    RebuildNames();
    m_loadedPath = WideToUtf8(path);
    // Every control of the file, whatever filter a caller set before.
    m_store.SetControlFilter(NuvStringList());
    const bool loaded = m_store.Load(m_loadedPath);
    // A file that did not load may still have given its preset: from the
    // whole part of a damaged file, or from the changes an earlier run left
    // beside it.
    if (!m_store.GetPreset(kAppControlsPreset, m_values))
        return false;
    RebuildNames();
    return loaded;
}

bool NuvUTSApplicationControls::Save(const std::wstring& path)
{
    PutValuesInStore();
    const bool saved = m_store.Save(SaveTarget(path));
    TakeValuesFromStore();
    if (!saved)
        return false;
    m_unsaved = false;
    return true;
}

bool NuvUTSApplicationControls::SaveIfUnsaved()
{
    if (!m_unsaved)
        return true;
    PutValuesInStore();
    if (m_store.SaveOrKeepBeside(SaveTarget(std::wstring())) == NuvPresetKeep::Lost)
        return false;
    m_unsaved = false;
    return true;
}

void NuvUTSApplicationControls::PutValuesInStore()
{
    // Whole, the preset would take every value back from a side file read
    // later, the ones this run never touched too.
    const NuvPresetRecord* preset = m_store.FindPreset(kAppControlsPreset);
    for (const NuvUTSControlValue& value : m_values)
    {
        const bool set = m_setNames.count(value.m_name) != 0;
        if (set || !preset || !preset->controls.Find(value.m_name))
            m_store.SetPresetValue(kAppControlsPreset, value, set);
        preset = m_store.FindPreset(kAppControlsPreset);
    }
}

void NuvUTSApplicationControls::TakeValuesFromStore()
{
    // A file, or changes beside it, that the load could not read are read
    // by the store's save, with these values laid over them: from now on
    // they are all the panel's, so the next save keeps them too.
    if (m_store.GetPreset(kAppControlsPreset, m_values))
        RebuildNames();
}

std::string NuvUTSApplicationControls::SaveTarget(const std::wstring& path) const
{
    std::string target = WideToUtf8(path);
    if (target.empty())
        m_store.GetFileName(target);
    // A file that was missing at the load is created where it was looked for.
    if (target.empty())
        target = m_loadedPath;
    return target;
}

bool NuvUTSApplicationControls::SuspendAutoSave(bool suspend)
{
    m_autoSave = !suspend;
    return m_autoSave;
}

void NuvUTSApplicationControls::AddControl(const NuvUTSControlValue& value)
{
    if (m_values.Find(value.m_name))
        return;
    m_values.push_back(value);
    RebuildNames();
}

void NuvUTSApplicationControls::RebuildNames()
{
    m_names.clear();
    for (const NuvUTSControlValue& value : m_values)
        m_names.push_back(value.m_name);
}
