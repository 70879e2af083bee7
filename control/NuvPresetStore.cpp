#include "NuvPresetStore.h"

#include <utility>

#include "NuvPresetFileIO.h"

namespace
{
// Collects one read of a file: headers make presets, controls wait for the
// preset they belong to, since a preset's controls end before its header does.
class StoreLoader : public INuvPresetListLoader
{
public:
    explicit StoreLoader(const NuvStringList& filter) : m_filter(filter) {}

    void OnPresetHeader(const NuvPresetInfo& header) override { m_presets[header.number].info = header; }
    void OnPresetControl(int32_t preset, const NuvUTSControlValue& control) override
    {
        if (m_filter.empty() || m_filter.Contains(control.m_name))
            m_controls[preset].push_back(control);
    }

    // Controls of a number that never got a header (only nested presets do
    // that) have no preset to go to and are dropped.
    NuvXMLPresetFile::PresetMap Take()
    {
        for (auto& [number, record] : m_presets)
        {
            auto found = m_controls.find(number);
            if (found != m_controls.end())
                record.controls = std::move(found->second);
        }
        return std::move(m_presets);
    }

private:
    const NuvStringList& m_filter;
    NuvXMLPresetFile::PresetMap m_presets;
    std::map<int32_t, NuvUTSControlSettings> m_controls;
};
} // namespace

void NuvXMLPresetFile::Clear()
{
    m_presets.clear();
}

void NuvXMLPresetFile::GetPresetNames(NuvStringList& names) const
{
    names.clear();
    names.reserve(m_presets.size());
    for (const auto& [number, record] : m_presets)
        names.push_back(record.info.name);
}

bool NuvXMLPresetFile::GetPreset(const std::string& name, NuvUTSControlSettings& values) const
{
    const NuvPresetRecord* record = FindPreset(name);
    if (!record)
        return false;
    values = record->controls;
    return true;
}

bool NuvXMLPresetFile::SetPreset(const std::string& name, const NuvUTSControlSettings* values, bool create)
{
    if (NuvPresetRecord* record = FindPreset(name))
    {
        record->controls = values ? *values : NuvUTSControlSettings();
        return true;
    }
    if (!create)
        return false;
    // The lowest number no preset uses: a deleted preset's place is reused.
    int32_t number = 0;
    for (const auto& entry : m_presets)
    {
        if (entry.first != number)
            break;
        ++number;
    }
    NuvPresetRecord& record = m_presets[number];
    record.info.number = number;
    record.info.name = name;
    if (values)
        record.controls = *values;
    return true;
}

bool NuvXMLPresetFile::DeletePreset(const std::string& name)
{
    for (auto it = m_presets.begin(); it != m_presets.end(); ++it)
    {
        if (it->second.info.name == name)
        {
            m_presets.erase(it);
            return true;
        }
    }
    return false;
}

bool NuvXMLPresetFile::GetPresetInfo(const std::string& name, NuvPresetInfo& info) const
{
    const NuvPresetRecord* record = FindPreset(name);
    if (!record)
        return false;
    info = record->info;
    return true;
}

bool NuvXMLPresetFile::SetPresetInfo(const std::string& name, const NuvPresetInfo& info)
{
    NuvPresetRecord* record = FindPreset(name);
    if (!record || info.name != name)
        return false;
    record->info = info;
    return true;
}

void NuvXMLPresetFile::SetControlFilter(const NuvStringList& names)
{
    m_controlFilter = names;
}

bool NuvXMLPresetFile::Load(const std::string& path)
{
    m_presets.clear();
    m_path.clear();
    if (path.empty())
        return false;
    StoreLoader loader(m_controlFilter);
    bool mustKeep = false;
    if (!ReadPresetFile(path, kPresetListEverything, loader, &mustKeep))
    {
        // Presets without their controls would be a wrong store: all or nothing.
        if (mustKeep)
            m_brokenPath = path;
        return false;
    }
    // What the store holds now is the file's: saving it loses nothing.
    if (m_brokenPath == path)
        m_brokenPath.clear();
    m_presets = loader.Take();
    m_path = path;
    return true;
}

bool NuvXMLPresetFile::Save(const std::string& path)
{
    if (!m_brokenPath.empty() && m_brokenPath == path)
    {
        if (!KeepBrokenPresetFile(path))
            return false;
        m_brokenPath.clear();
    }
    return WritePresetFile(*this, path);
}

void NuvXMLPresetFile::GetFileName(std::string& path) const
{
    path = m_path;
}

void NuvXMLPresetFile::CopyFrom(const NuvXMLPresetFile& other)
{
    if (&other == this)
        return;
    Clear();
    int32_t number = 0;
    for (const auto& [otherNumber, record] : other.m_presets)
    {
        NuvPresetRecord& copy = m_presets[number];
        copy = record;
        copy.info.number = number;
        ++number;
    }
    m_path = other.m_path;
    m_controlFilter = other.m_controlFilter;
    m_brokenPath = other.m_brokenPath;
}

const NuvPresetRecord* NuvXMLPresetFile::FindPreset(const std::string& name) const
{
    for (const auto& [number, record] : m_presets)
    {
        if (record.info.name == name)
            return &record;
    }
    return nullptr;
}

NuvPresetRecord* NuvXMLPresetFile::FindPreset(const std::string& name)
{
    return const_cast<NuvPresetRecord*>(std::as_const(*this).FindPreset(name));
}
