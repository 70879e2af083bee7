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
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    if (!ReadPresetFile(path, kPresetListEverything, loader, &how))
    {
        // Presets without their controls would be a wrong store: all or nothing.
        if (how != NuvPresetFileRead::NotThere)
            m_unloadedPath = path;
        return false;
    }
    // What the store holds now is the file's: saving it loses nothing.
    if (m_unloadedPath == path)
        m_unloadedPath.clear();
    m_presets = loader.Take();
    m_path = path;
    return true;
}

bool NuvXMLPresetFile::LoadDocument(std::string_view document)
{
    m_presets.clear();
    m_path.clear();
    StoreLoader loader(m_controlFilter);
    if (!ParsePresetList(document, kPresetListEverything, loader))
        return false;
    m_presets = loader.Take();
    return true;
}

bool NuvXMLPresetFile::Save(const std::string& path)
{
    if (!m_unloadedPath.empty() && m_unloadedPath == path && !ReadBackUnloadedFile(path))
        return false;
    return WritePresetFile(*this, path);
}

bool NuvXMLPresetFile::ReadBackUnloadedFile(const std::string& path)
{
    StoreLoader loader(m_controlFilter);
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    if (ReadPresetFile(path, kPresetListEverything, loader, &how))
        TakeBackFilePresets(loader.Take());
    // Still kept from this program: whatever it holds stays as it is until
    // a later save can read it.
    else if (how == NuvPresetFileRead::Unreadable)
        return false;
    // Damaged: a copy keeps what can still be rescued by hand.
    else if (how == NuvPresetFileRead::Damaged && !KeepBrokenPresetFile(path))
        return false;
    m_unloadedPath.clear();
    return true;
}

void NuvXMLPresetFile::TakeBackFilePresets(PresetMap filePresets)
{
    // Everything the store holds came after the load that failed, so it is
    // laid over the file's presets: a control set since wins, the file's
    // other controls stay, a preset made since is added.
    const PresetMap changes = std::exchange(m_presets, std::move(filePresets));
    for (const auto& [number, change] : changes)
    {
        if (NuvPresetRecord* there = FindPreset(change.info.name))
        {
            there->controls.Merge(change.controls);
            continue;
        }
        (void)SetPreset(change.info.name, &change.controls, true);
        NuvPresetRecord* made = FindPreset(change.info.name);
        const int32_t madeNumber = made->info.number;
        made->info = change.info;
        made->info.number = madeNumber;
    }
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
    m_unloadedPath = other.m_unloadedPath;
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
