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
    m_unsavedOf.clear();
    StoreLoader loader(m_controlFilter);
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    const bool read = ReadPresetFile(path, kPresetListEverything, loader, &how);
    // A damaged file's presets that ended before the damage are the user's
    // as they were saved; a preset cut by it has no header and is dropped
    // with the controls it had, since half a preset would be a wrong one.
    m_presets = loader.Take();
    if (!read && how != NuvPresetFileRead::NotThere)
        m_unloadedPath = path;
    // What the store holds now is the file's: saving it loses nothing.
    else if (read && m_unloadedPath == path)
        m_unloadedPath.clear();
    static_cast<void>(TakeUnsavedChanges(path, true));
    if (!read)
        return false;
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
    if (!WritePresetFile(*this, path))
        return false;
    // The waiting changes are in the file now; one left behind would be laid
    // over later saves at every load. It goes at a later save when it
    // cannot go now.
    if (m_unsavedOf == path && RemoveUnsavedPresetFile(path))
        m_unsavedOf.clear();
    return true;
}

NuvPresetKeep NuvXMLPresetFile::SaveOrKeepBeside(const std::string& path)
{
    if (path.empty())
        return NuvPresetKeep::Lost;
    if (Save(path))
        return NuvPresetKeep::Saved;
    // Changes waiting there that this store does not hold (the file could
    // not be read at the load) are older than the store's: they go under
    // them, and the file written holds both.
    if (m_unsavedOf != path && !TakeUnsavedChanges(path, false))
    {
        NoteUnkeptPresetFile(path);
        return NuvPresetKeep::Lost;
    }
    const std::string unsaved = UnsavedPresetFilePath(path);
    if (!WritePresetFile(*this, unsaved))
    {
        TracePresetFileWriteFailure("NuvXMLPresetFile", unsaved);
        NoteUnkeptPresetFile(path);
        return NuvPresetKeep::Lost;
    }
    m_unsavedOf = path;
    return NuvPresetKeep::KeptBeside;
}

bool NuvXMLPresetFile::TakeUnsavedChanges(const std::string& path, bool overStore)
{
    StoreLoader loader(m_controlFilter);
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    if (!ReadPresetFile(UnsavedPresetFilePath(path), kPresetListEverything, loader, &how))
        return how == NuvPresetFileRead::NotThere;
    if (overStore)
        TakeBackFilePresets(std::exchange(m_presets, loader.Take()));
    else
        TakeBackFilePresets(loader.Take());
    m_unsavedOf = path;
    return true;
}

bool NuvXMLPresetFile::ReadBackUnloadedFile(const std::string& path)
{
    StoreLoader loader(m_controlFilter);
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    const bool read = ReadPresetFile(path, kPresetListEverything, loader, &how);
    // Still kept from this program: whatever it holds stays as it is until
    // a later save can read it.
    if (!read && how == NuvPresetFileRead::Unreadable)
        return false;
    // Damaged: a copy keeps what can still be rescued by hand.
    if (!read && how == NuvPresetFileRead::Damaged && !KeepBrokenPresetFile(path))
        return false;
    // Its presets, the whole ones of a damaged file too, go under the store's.
    if (how != NuvPresetFileRead::NotThere)
        TakeBackFilePresets(loader.Take());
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
    m_unsavedOf = other.m_unsavedOf;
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
