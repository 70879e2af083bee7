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
    m_changes.cleared = true;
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
        m_changes.presets.insert(name);
        return true;
    }
    if (!create)
        return false;
    // A preset made now holds only the controls given: others that changes
    // read later hold for a preset of its name still come to it.
    if (values)
    {
        for (const NuvUTSControlValue& value : *values)
            m_changes.controls.emplace(name, value.m_name);
    }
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
            m_changes.presets.insert(name);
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

namespace
{
// Reads the changes waiting beside path: the whole presets of a damaged file too.
NuvPresetFileRead ReadWaitingChanges(const std::string& path, const NuvStringList& filter,
                                     NuvXMLPresetFile::PresetMap& presets)
{
    StoreLoader loader(filter);
    NuvPresetFileRead how = NuvPresetFileRead::Read;
    static_cast<void>(ReadPresetFile(UnsavedPresetFilePath(path), kPresetListEverything, loader, &how));
    presets = loader.Take();
    return how;
}
} // namespace

bool NuvXMLPresetFile::Load(const std::string& path)
{
    m_presets.clear();
    m_path.clear();
    if (path.empty())
        return false;
    m_unsavedOf.clear();
    m_unsavedDamaged = false;
    m_unreadUnsavedOf.clear();
    m_unreadUnsavedOlder = false;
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

    // Changes an earlier run left beside the file. Written after the file's
    // last save, they go over what it gave; written before it (a later run
    // saved the file without them), under it. Under a file that did not
    // load they can go only once the save has read it back.
    const bool older = PresetFileWrittenBefore(UnsavedPresetFilePath(path), path);
    PresetMap waiting;
    const NuvPresetFileRead waitingRead =
        older && !read ? NuvPresetFileRead::Unreadable : ReadWaitingChanges(path, m_controlFilter, waiting);
    if (waitingRead == NuvPresetFileRead::Unreadable)
    {
        m_unreadUnsavedOf = path;
        m_unreadUnsavedOlder = older;
    }
    else if (waitingRead != NuvPresetFileRead::NotThere)
    {
        if (older)
            TakeBackFilePresets(std::move(waiting));
        else
            TakeBackFilePresets(std::exchange(m_presets, std::move(waiting)));
        m_unsavedOf = path;
        m_unsavedDamaged = waitingRead == NuvPresetFileRead::Damaged;
    }
    // Nothing is the user's change yet.
    m_changes = {};
    if (!read)
        return false;
    m_path = path;
    return true;
}

bool NuvXMLPresetFile::LoadDocument(std::string_view document)
{
    m_presets.clear();
    m_path.clear();
    m_changes = {};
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
    // Changes still unreadable now wait for a later save: the user's own
    // since the load are written all the same, and once this file is
    // written after them they are never laid over it.
    if (m_unreadUnsavedOf == path)
        static_cast<void>(TakeLaterReadChanges(path));
    if (!WritePresetFile(*this, path))
        return false;
    // The waiting changes are in the file now; one left behind would be laid
    // under later saves at every load. It goes at a later save when it
    // cannot go now.
    if (m_unsavedOf == path && KeepDamagedChangesAside(path) && RemoveUnsavedPresetFile(path))
        m_unsavedOf.clear();
    return true;
}

NuvPresetKeep NuvXMLPresetFile::SaveOrKeepBeside(const std::string& path)
{
    if (path.empty())
        return NuvPresetKeep::Lost;
    if (Save(path))
        return NuvPresetKeep::Saved;
    // Changes waiting there that this store does not hold (they could not
    // be read at the load, or were written there since) are taken first:
    // the file written holds them too. Only ones that cannot be read keep
    // it from being written, since it would replace them. Ones older than
    // a file the store could not read go aside instead.
    if (m_unsavedOf != path && !SetAsideOlderChanges(path) && !TakeLaterReadChanges(path))
    {
        NoteUnkeptPresetFile(path);
        return NuvPresetKeep::Lost;
    }
    const std::string unsaved = UnsavedPresetFilePath(path);
    // A damaged one is copied aside before it is replaced; when no copy can
    // be made, the store, which holds its whole presets, replaces it all the
    // same: the changes of this run matter more than a damaged tail.
    if (m_unsavedOf == path && !KeepDamagedChangesAside(path))
        TracePresetFileWriteFailure("NuvXMLPresetFile: no copy aside of the damaged", unsaved);
    if (!WritePresetFile(*this, unsaved))
    {
        TracePresetFileWriteFailure("NuvXMLPresetFile", unsaved);
        NoteUnkeptPresetFile(path);
        return NuvPresetKeep::Lost;
    }
    m_unsavedOf = path;
    m_unsavedDamaged = false;
    return NuvPresetKeep::KeptBeside;
}

bool NuvXMLPresetFile::TakeLaterReadChanges(const std::string& path)
{
    PresetMap waiting;
    const NuvPresetFileRead how = ReadWaitingChanges(path, m_controlFilter, waiting);
    if (how == NuvPresetFileRead::Unreadable)
        return false;
    // Remembered at the load, or written there by another run since: only
    // the first are newer than the file the store was loaded from.
    const bool newer = m_unreadUnsavedOf == path && !m_unreadUnsavedOlder;
    m_unreadUnsavedOf.clear();
    m_unreadUnsavedOlder = false;
    if (how == NuvPresetFileRead::NotThere)
        return true;
    if (newer)
        LayOverUnchanged(waiting);
    else
        TakeBackFilePresets(std::move(waiting));
    m_unsavedOf = path;
    m_unsavedDamaged = how == NuvPresetFileRead::Damaged;
    return true;
}

bool NuvXMLPresetFile::SetAsideOlderChanges(const std::string& path)
{
    if (m_unreadUnsavedOf != path || !m_unreadUnsavedOlder || m_unloadedPath != path)
        return false;
    if (!KeepBrokenUnsavedPresetFile(path))
    {
        // No copy can be made: ones that can be read are replaced all the
        // same, since what the user changed in this run matters more than
        // changes a later save of the file already went past.
        PresetMap unused;
        if (ReadWaitingChanges(path, m_controlFilter, unused) == NuvPresetFileRead::Unreadable)
            return false;
        TracePresetFileWriteFailure("NuvXMLPresetFile: no copy aside of the older", UnsavedPresetFilePath(path));
    }
    m_unreadUnsavedOf.clear();
    m_unreadUnsavedOlder = false;
    return true;
}

bool NuvXMLPresetFile::KeepDamagedChangesAside(const std::string& path)
{
    if (!m_unsavedDamaged)
        return true;
    if (!KeepBrokenUnsavedPresetFile(path))
        return false;
    m_unsavedDamaged = false;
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
            there->controls.Merge(change.controls);
        else
            AddPresetAs(change);
    }
}

void NuvXMLPresetFile::LayOverUnchanged(const PresetMap& earlier)
{
    if (m_changes.cleared)
        return;
    for (const auto& [number, record] : earlier)
    {
        const std::string& name = record.info.name;
        if (m_changes.presets.count(name))
            continue;
        NuvPresetRecord* there = FindPreset(name);
        if (!there)
        {
            AddPresetAs(record);
            continue;
        }
        NuvUTSControlSettings unchanged;
        for (const NuvUTSControlValue& value : record.controls)
        {
            if (!m_changes.controls.count({name, value.m_name}))
                unchanged.push_back(value);
        }
        there->controls.Merge(unchanged);
    }
}

void NuvXMLPresetFile::AddPresetAs(const NuvPresetRecord& record)
{
    // The lowest free number, as SetPreset gives it, with the record's texts.
    int32_t number = 0;
    for (const auto& entry : m_presets)
    {
        if (entry.first != number)
            break;
        ++number;
    }
    NuvPresetRecord& made = m_presets[number];
    made = record;
    made.info.number = number;
}

void NuvXMLPresetFile::NoteControlChanged(const std::string& preset, const std::string& control)
{
    m_changes.controls.emplace(preset, control);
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
    m_unsavedDamaged = other.m_unsavedDamaged;
    m_unreadUnsavedOf = other.m_unreadUnsavedOf;
    m_unreadUnsavedOlder = other.m_unreadUnsavedOlder;
    m_changes = other.m_changes;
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
