#include "NuvPresetStore.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "NuvPresetFileIO.h"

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
const NuvPresetRecord* FindIn(const NuvXMLPresetFile::PresetMap& presets, const std::string& name)
{
    for (const auto& [number, record] : presets)
    {
        if (record.info.name == name)
            return &record;
    }
    return nullptr;
}

NuvPresetRecord* FindIn(NuvXMLPresetFile::PresetMap& presets, const std::string& name)
{
    return const_cast<NuvPresetRecord*>(FindIn(std::as_const(presets), name));
}

// Under the lowest free number, as SetPreset gives it, with the record's texts.
void AddTo(NuvXMLPresetFile::PresetMap& presets, const NuvPresetRecord& record)
{
    int32_t number = 0;
    for (const auto& entry : presets)
    {
        if (entry.first != number)
            break;
        ++number;
    }
    NuvPresetRecord& made = presets[number];
    made = record;
    made.info.number = number;
}

// A later part of a series over an earlier one: a control it holds wins,
// the earlier one's other controls and presets stay, a preset it adds is
// added.
void LayOver(NuvXMLPresetFile::PresetMap& under, const NuvXMLPresetFile::PresetMap& over)
{
    for (const auto& [number, record] : over)
    {
        if (NuvPresetRecord* there = FindIn(under, record.info.name))
            there->controls.Merge(record.controls);
        else
            AddTo(under, record);
    }
}
} // namespace

bool NuvXMLPresetFile::Load(const std::string& path)
{
    m_presets.clear();
    m_path.clear();
    m_changes = {};
    m_series.clear();
    m_file = {};
    m_sides.clear();
    m_ownSide = 0;
    m_highestSide = 0;
    m_lateRead = false;
    if (path.empty())
        return false;
    m_series = path;
    NuvPresetRecordLoader loader(&m_controlFilter);
    const bool read = ReadPresetFile(path, kPresetListEverything, loader, &m_file.how, &m_file.base);
    // A damaged file's presets that ended before the damage are the user's
    // as they were saved; a preset cut by it has no header and is dropped
    // with the controls it had, since half a preset would be a wrong one.
    m_file.presets = loader.Take();
    if (m_file.how == NuvPresetFileRead::NotThere)
        m_file.base = "none";
    for (const unsigned number : ListSidePresetFiles(path))
        ReadSide(number);
    m_presets = Folded();
    if (!read)
        return false;
    m_path = path;
    return true;
}

void NuvXMLPresetFile::ReadSide(unsigned number)
{
    m_highestSide = std::max(m_highestSide, number);
    SeriesPart& part = m_sides[number];
    part = {};
    part.how = ReadSidePresetFile(m_series, number, m_controlFilter, part.presets, part.base);
    if (part.how == NuvPresetFileRead::NotThere)
    {
        m_sides.erase(number);
        return;
    }
    const bool ofAnotherFile = !part.base.empty() && !m_file.base.empty() && part.base != m_file.base;
    // What a damaged one holds past its damage can still be rescued by hand,
    // from one copy however often it is found.
    if (part.how == NuvPresetFileRead::Damaged && !ofAnotherFile)
        part.keptAside = KeepBrokenSidePresetFile(m_series, number);
}

bool NuvXMLPresetFile::LoadDocument(std::string_view document)
{
    m_presets.clear();
    m_path.clear();
    m_changes = {};
    m_series.clear();
    m_file = {};
    m_sides.clear();
    m_ownSide = 0;
    m_highestSide = 0;
    NuvPresetRecordLoader loader(&m_controlFilter);
    if (!ParsePresetList(document, kPresetListEverything, loader))
        return false;
    m_presets = loader.Take();
    return true;
}

NuvXMLPresetFile::PresetMap NuvXMLPresetFile::Folded() const
{
    PresetMap folded;
    if (m_file.how == NuvPresetFileRead::Read || m_file.how == NuvPresetFileRead::Damaged)
        folded = m_file.presets;
    for (const auto& [number, part] : m_sides)
    {
        if (number == m_ownSide || part.folded || part.how == NuvPresetFileRead::Unreadable)
            continue;
        // Laid over another version of the file: a save folded it into the
        // file there now, and could not remove it.
        if (!part.base.empty() && !m_file.base.empty() && part.base != m_file.base)
            continue;
        LayOver(folded, part.presets);
    }
    return folded;
}

NuvXMLPresetFile::PresetMap NuvXMLPresetFile::OwnChanges() const
{
    if (m_changes.cleared)
        return m_presets;
    PresetMap own;
    for (const auto& [number, record] : m_presets)
    {
        const std::string& name = record.info.name;
        if (m_changes.presets.count(name))
        {
            own[number] = record;
            continue;
        }
        NuvPresetRecord changed;
        changed.info = record.info;
        for (const NuvUTSControlValue& value : record.controls)
        {
            if (m_changes.controls.count({name, value.m_name}))
                changed.controls.push_back(value);
        }
        if (!changed.controls.empty())
            own[number] = std::move(changed);
    }
    return own;
}

void NuvXMLPresetFile::Rebuild()
{
    // Everything the store holds is its own since a Clear.
    if (m_changes.cleared)
        return;
    PresetMap rebuilt = Folded();
    for (const auto& [number, change] : OwnChanges())
    {
        NuvPresetRecord* there = FindIn(rebuilt, change.info.name);
        if (!there)
            AddTo(rebuilt, change);
        else if (m_changes.presets.count(change.info.name))
            there->controls = change.controls;
        else
            there->controls.Merge(change.controls);
    }
    for (const std::string& name : m_changes.presets)
    {
        if (!FindPreset(name))
        {
            for (auto it = rebuilt.begin(); it != rebuilt.end(); ++it)
            {
                if (it->second.info.name == name)
                {
                    rebuilt.erase(it);
                    break;
                }
            }
        }
    }
    // What the store holds that no part of the series does (a control the
    // program added with its default) stays.
    for (const auto& [number, record] : m_presets)
    {
        NuvPresetRecord* there = FindIn(rebuilt, record.info.name);
        if (!there)
        {
            AddTo(rebuilt, record);
            continue;
        }
        for (const NuvUTSControlValue& value : record.controls)
        {
            if (!there->controls.Find(value.m_name))
                there->controls.push_back(value);
        }
    }
    m_presets = std::move(rebuilt);
}

bool NuvXMLPresetFile::ReadSeriesAgain()
{
    bool read = false;
    if (m_file.how == NuvPresetFileRead::Unreadable)
    {
        NuvPresetRecordLoader loader(&m_controlFilter);
        static_cast<void>(ReadPresetFile(m_series, kPresetListEverything, loader, &m_file.how, &m_file.base));
        m_file.presets = loader.Take();
        if (m_file.how == NuvPresetFileRead::NotThere)
            m_file.base = "none";
        read = m_file.how != NuvPresetFileRead::Unreadable;
    }
    const std::vector<unsigned> listed = ListSidePresetFiles(m_series);
    // One held at the load and gone since has nothing left to wait for.
    for (auto it = m_sides.begin(); it != m_sides.end();)
    {
        const bool gone = std::find(listed.begin(), listed.end(), it->first) == listed.end();
        it = gone && it->second.how == NuvPresetFileRead::Unreadable ? m_sides.erase(it) : std::next(it);
    }
    for (const unsigned number : listed)
    {
        if (number == m_ownSide)
            continue;
        const auto known = m_sides.find(number);
        if (known != m_sides.end() && known->second.how != NuvPresetFileRead::Unreadable)
            continue;
        ReadSide(number);
        const auto now = m_sides.find(number);
        read = read || (now != m_sides.end() && now->second.how != NuvPresetFileRead::Unreadable);
    }
    return read;
}

bool NuvXMLPresetFile::SeriesRead() const
{
    if (m_file.how == NuvPresetFileRead::Unreadable)
        return false;
    for (const auto& [number, part] : m_sides)
    {
        if (number != m_ownSide && !part.folded && part.how == NuvPresetFileRead::Unreadable)
            return false;
    }
    return true;
}

std::string NuvXMLPresetFile::SideBase() const
{
    if (!m_file.base.empty())
        return m_file.base;
    // The file is not read: the side files read before tell which version
    // of it they, and so this one, were laid over.
    for (const auto& [number, part] : m_sides)
    {
        if (!part.folded && part.how != NuvPresetFileRead::Unreadable && !part.base.empty())
            return part.base;
    }
    return std::string();
}

bool NuvXMLPresetFile::WriteOwnSide()
{
    const PresetMap own = OwnChanges();
    if (own.empty() && !m_ownSide)
        return true;
    const unsigned number = m_ownSide ? m_ownSide : m_highestSide + 1;
    if (!WriteSidePresetFile(m_series, number, own, SideBase()))
    {
        TracePresetFileWriteFailure("NuvXMLPresetFile", SidePresetFilePath(m_series, number));
        return false;
    }
    m_ownSide = number;
    m_highestSide = std::max(m_highestSide, number);
    return true;
}

bool NuvXMLPresetFile::FoldSeries()
{
    // Damaged: a copy keeps what can still be rescued by hand, and without
    // one the file is not replaced.
    if (m_file.how == NuvPresetFileRead::Damaged && !KeepBrokenPresetFile(m_series))
    {
        static_cast<void>(WriteOwnSide());
        return false;
    }
    if (!WritePresetFile(*this, m_series))
        return false;
    const std::string written = PresetFileFingerprint(FormatPresetList(m_presets));
    if (m_ownSide)
        m_sides[m_ownSide] = {};
    for (auto it = m_sides.begin(); it != m_sides.end();)
    {
        SeriesPart& part = it->second;
        // A damaged one stays until a copy keeps it.
        if (part.how == NuvPresetFileRead::Damaged && !part.keptAside)
            part.keptAside = KeepBrokenSidePresetFile(m_series, it->first);
        if (part.how == NuvPresetFileRead::Damaged && !part.keptAside)
            TracePresetFileWriteFailure("NuvXMLPresetFile: no copy aside of the damaged",
                                        SidePresetFilePath(m_series, it->first));
        else if (RemoveSidePresetFile(m_series, it->first))
        {
            it = m_sides.erase(it);
            continue;
        }
        // Passed over at every load from now on: it tells the file before.
        it->second.folded = true;
        ++it;
    }
    m_ownSide = 0;
    m_file.how = NuvPresetFileRead::Read;
    m_file.presets = m_presets;
    m_file.base = written;
    m_changes = {};
    return true;
}

bool NuvXMLPresetFile::Save(const std::string& path)
{
    if (!InSeries(path))
        return WritePresetFile(*this, path);
    if (ReadSeriesAgain())
    {
        Rebuild();
        m_lateRead = true;
    }
    // A new version of the file would outrank what is not read yet.
    if (!SeriesRead())
    {
        static_cast<void>(WriteOwnSide());
        return false;
    }
    return FoldSeries();
}

NuvPresetKeep NuvXMLPresetFile::SaveOrKeepBeside(const std::string& path)
{
    if (path.empty())
        return NuvPresetKeep::Lost;
    if (Save(path))
        return NuvPresetKeep::Saved;
    if (InSeries(path) && WriteOwnSide())
        return NuvPresetKeep::KeptBeside;
    NoteUnkeptPresetFile(path);
    return NuvPresetKeep::Lost;
}

void NuvXMLPresetFile::SetPresetValue(const std::string& preset, const NuvUTSControlValue& value, bool change)
{
    NuvPresetRecord* record = FindPreset(preset);
    if (!record)
    {
        NuvPresetRecord made;
        made.info.name = preset;
        AddTo(m_presets, made);
        record = FindPreset(preset);
    }
    if (NuvUTSControlValue* there = record->controls.Find(value.m_name))
        *there = value;
    else
        record->controls.push_back(value);
    if (change)
        m_changes.controls.emplace(preset, value.m_name);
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
    m_series = other.m_series;
    m_file = other.m_file;
    m_sides = other.m_sides;
    m_ownSide = other.m_ownSide;
    m_highestSide = other.m_highestSide;
    m_lateRead = other.m_lateRead;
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
