/*
 * Adds to the preset store a remembered file name, merging from another store, and a way to send a
 * preset's controls to the control hive. Edits made in place are noted as changes, which a later
 * save keeps over parts of the series it reads late. Both ways of saving use the remembered name
 * and trace a file that could not be written.
 */
#include "NuvSettingsManager.h"

#include "NuvPresetFileIO.h"
#include "NuvUTSControlHive.h"

void NuvSettingsManager::ImportPresets(const INuvUTSPresetStore* other)
{
    if (!other)
        return;
    NuvStringList names;
    other->GetPresetNames(names);
    for (const std::string& name : names)
    {
        NuvUTSControlSettings incoming;
        other->GetPreset(name, incoming);
        if (NuvPresetRecord* own = FindPreset(name))
        {
            // Incoming values win, and controls only this preset has stay.
            own->controls.Merge(incoming);
            for (const NuvUTSControlValue& value : incoming)
                NoteControlChanged(name, value.m_name);
            continue;
        }
        // SetPreset notes the given controls as changes itself; the other store's information
        // texts are not taken over.
        SetPreset(name, &incoming, true);
    }
}

void NuvSettingsManager::GetPresetNamesContaining(const char* part, NuvStringList& names) const
{
    if (!part)
    {
        GetPresetNames(names);
        return;
    }
    for (const auto& [number, record] : Presets())
    {
        if (record.info.name.find(part) != std::string::npos)
            names.push_back(record.info.name);
    }
}

bool NuvSettingsManager::ApplyPreset(const std::string& name, const NuvStringList& wanted)
{
    const NuvPresetRecord* preset = FindPreset(name);
    if (!preset)
        return false;
    NuvUTSControlSettings batch;
    if (wanted.empty())
    {
        // An empty list asks for the whole preset, not for nothing.
        batch = preset->controls;
    }
    else
    {
        // The batch follows the preset's order, not the order of wanted.
        for (const NuvUTSControlValue& value : preset->controls)
        {
            for (const std::string& wantedName : wanted)
            {
                if (wantedName == value.m_name)
                    batch.push_back(value);
            }
        }
    }
    // The panels recognise their own device's store by this source.
    NuvUTSControlHive::Instance().SetControlValues(batch, static_cast<const void*>(this));
    return true;
}

bool NuvSettingsManager::SetPresetControl(const std::string& name, const NuvUTSControlValue& value)
{
    NuvPresetRecord* preset = FindPreset(name);
    if (!preset)
        return false;
    if (NuvUTSControlValue* existing = preset->controls.Find(value.m_name))
        *existing = value;
    else
        preset->controls.push_back(value);
    // Without this note, a Rebuild during a later save could put a side file's value back over
    // this one.
    NoteControlChanged(name, value.m_name);
    return true;
}

bool NuvSettingsManager::GetConfiguration(NuvUTSControlSettings& values) const
{
    return GetPreset("Configuration", values);
}

void NuvSettingsManager::SetFileName(const std::string& path)
{
    m_fileName = path;
}

bool NuvSettingsManager::Save()
{
    // With no file name there is nothing to write to, which counts as success.
    if (m_fileName.empty())
        return true;
    if (NuvXMLPresetFile::Save(m_fileName))
        return true;
    TracePresetFileWriteFailure("NuvSettingsManager", m_fileName);
    return false;
}

NuvPresetKeep NuvSettingsManager::SaveOrKeepBeside()
{
    if (m_fileName.empty())
        return NuvPresetKeep::Saved;
    const NuvPresetKeep kept = SaveOrKeepBeside(m_fileName);
    // KeptBeside is traced too, since the file itself was not written.
    if (kept != NuvPresetKeep::Saved)
        TracePresetFileWriteFailure("NuvSettingsManager", m_fileName);
    return kept;
}

bool NuvSettingsManager::OnSetValues(const NuvUTSControlSettings&, const void*)
{
    return true;
}
