#pragma once
// Presets and the stores that keep them.
//
// A preset is a named batch of control values with three information texts.
// A store keeps presets by number: the number order is the order they are
// listed in and written in. Names are the key of every lookup but are not
// forced unique; a lookup finds the preset with the lowest number.
//
// No Windows header here: the stores, like the preset list reader and writer,
// also build natively for sanitizer and fuzzing runs.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvUTSControl.h"

struct NuvPresetInfo
{
    int32_t number = -1;
    std::string name;
    std::string displayName;
    std::string keywords;
    std::string author;
};

struct NuvPresetRecord
{
    NuvPresetInfo info;
    NuvUTSControlSettings controls;
};

class INuvUTSPresetStore
{
public:
    virtual ~INuvUTSPresetStore() = default;
    virtual void Clear() = 0;
    // Replaces the list's content with every preset name, in number order.
    virtual void GetPresetNames(NuvStringList& names) const = 0;
    // False, with values untouched, when no preset has the name.
    virtual bool GetPreset(const std::string& name, NuvUTSControlSettings& values) const = 0;
    // Replaces the controls of the named preset; with create, a missing preset is
    // made under the lowest free number. A null batch counts as an empty one.
    virtual bool SetPreset(const std::string& name, const NuvUTSControlSettings* values, bool create) = 0;
    virtual bool DeletePreset(const std::string& name) = 0;
    virtual bool GetPresetInfo(const std::string& name, NuvPresetInfo& info) const = 0;
    // Only for info.name equal to name: a preset is never renamed this way.
    virtual bool SetPresetInfo(const std::string& name, const NuvPresetInfo& info) = 0;
};

class INuvUTSPresetFile : public INuvUTSPresetStore
{
public:
    // The control names that later loads keep; empty keeps every control.
    virtual void SetControlFilter(const NuvStringList& names) = 0;
    [[nodiscard]] virtual bool Load(const std::string& path) = 0;
    [[nodiscard]] virtual bool Save(const std::string& path) = 0;
    // The path of the last successful Load.
    virtual void GetFileName(std::string& path) const = 0;
};

// How the way out's last save of a store went.
enum class NuvPresetKeep
{
    Saved,
    KeptBeside, // written beside the file, for the next load to lay over it
    Lost        // neither: noted for the way out to tell the user
};

// How a read of a preset file went.
enum class NuvPresetFileRead
{
    Read,
    NotThere,   // the file or its folder is not there: nothing to lose
    Unreadable, // there but kept from this program (held open without sharing
                // by a scanner or a backup, closed to this user): it may hold
                // every preset the user saved
    Damaged     // read, but it does not parse
};

// Paths are UTF-8 throughout: the file layer widens them for Windows.
class NuvXMLPresetFile : public INuvUTSPresetFile
{
public:
    using PresetMap = std::map<int32_t, NuvPresetRecord>;

    NuvXMLPresetFile() = default;
    NuvXMLPresetFile(const NuvXMLPresetFile&) = default;
    NuvXMLPresetFile& operator=(const NuvXMLPresetFile&) = default;
    ~NuvXMLPresetFile() override = default;

    // INuvUTSPresetStore
    void Clear() override;
    void GetPresetNames(NuvStringList& names) const override;
    bool GetPreset(const std::string& name, NuvUTSControlSettings& values) const override;
    bool SetPreset(const std::string& name, const NuvUTSControlSettings* values, bool create) override;
    bool DeletePreset(const std::string& name) override;
    bool GetPresetInfo(const std::string& name, NuvPresetInfo& info) const override;
    bool SetPresetInfo(const std::string& name, const NuvPresetInfo& info) override;

    // INuvUTSPresetFile
    void SetControlFilter(const NuvStringList& names) override;
    // False, with the path forgotten, for a file that is missing, cannot be
    // read or does not parse; a damaged one still gives the presets whose end
    // tag comes before its first error, whole, and none of the rest.
    //
    // A load reads the file's series: the file, then the side files a run
    // could not write into it ("<path>.unsaved", "<path>.unsaved2", ...), each
    // laid over what came before in its number's order. A side file laid over
    // another version of the file than the one there now (its changes are in
    // the file already) is passed over. A damaged side file gives its whole
    // presets and is copied aside once. What cannot be read now (the file or
    // a side file held by another program) is read at a later save, in its
    // place in the series and under every change the store made since.
    [[nodiscard]] bool Load(const std::string& path) override;
    // The same parse over a document already in memory (a skin's entry read
    // straight from its archive): the store holds what Load would have made
    // of a file of these bytes, and no path is remembered.
    [[nodiscard]] bool LoadDocument(std::string_view document);
    // Writes the store atomically; the path is not remembered. Saving to the
    // path of the last load folds its series: what of it could not be read
    // before is read now, and only when all of it is read is the file
    // written (a damaged file kept aside first) and the side files removed.
    // While a part cannot be read, nothing is written over it: what the
    // store changed since its load goes to a side file of its own, numbered
    // one more than any there, and false is returned, as for a failed write.
    [[nodiscard]] bool Save(const std::string& path) override;
    void GetFileName(std::string& path) const override;
    // The way out, when nothing later will try again: Save(path), and when
    // that fails, what the store changed since its load is written to its
    // side file. Lost (and noted for the way out to tell) only when that
    // cannot be written either.
    [[nodiscard]] NuvPresetKeep SaveOrKeepBeside(const std::string& path);
    // True once after a save read a part of the series the load could not:
    // what it brought is in the store, and its owner shows it.
    bool TakeLateRead() { return std::exchange(m_lateRead, false); }

    // Sets one control of a preset (made when missing, without texts); with
    // change, it is the user's from now on, over every part of the series
    // read later; without, it only fills a gap the series leaves.
    void SetPresetValue(const std::string& preset, const NuvUTSControlValue& value, bool change);

    // Makes this store a copy of other, renumbered 0, 1, 2 in other's order.
    void CopyFrom(const NuvXMLPresetFile& other);
    const NuvPresetRecord* FindPreset(const std::string& name) const;
    NuvPresetRecord* FindPreset(const std::string& name);

    const PresetMap& Presets() const { return m_presets; }
    const NuvStringList& ControlFilter() const { return m_controlFilter; }

protected:
    // For stores that change a control in place: the control of the preset
    // is the user's own from now on, over changes an earlier run left.
    void NoteControlChanged(const std::string& preset, const std::string& control);

private:
    // What this store changed since its load: the top of the series, over
    // every part of it read later.
    struct ChangesSinceLoad
    {
        bool cleared = false;
        std::set<std::string> presets; // set whole or deleted
        std::set<std::pair<std::string, std::string>> controls; // set, or given to a preset made
    };
    // One part of the series: the file (number 0) or a side file.
    struct SeriesPart
    {
        NuvPresetFileRead how = NuvPresetFileRead::NotThere;
        PresetMap presets;
        // The file's fingerprint, or for a side file the one of the file it
        // was laid over ("none": there was none; empty: not known).
        std::string base;
        // Its changes are in the file already (a save folded it, but it
        // could not be removed).
        bool folded = false;
        // Damaged, and a copy of it is aside.
        bool keptAside = false;
    };

    bool InSeries(const std::string& path) const { return !m_series.empty() && path == m_series; }
    // Reads again what of the series could not be read, and side files
    // written since; true when something was read.
    bool ReadSeriesAgain();
    bool SeriesRead() const;
    // The file with every side file laid over it, in order.
    PresetMap Folded() const;
    // The store's changes since the load, alone.
    PresetMap OwnChanges() const;
    // The series folded again, the store's changes over it.
    void Rebuild();
    // The fingerprint the store's side file tells.
    std::string SideBase() const;
    void ReadSide(unsigned number);
    bool WriteOwnSide();
    bool FoldSeries();

    NuvStringList m_controlFilter;
    PresetMap m_presets;
    std::string m_path;
    // The path of the last load, whose series the store holds.
    std::string m_series;
    SeriesPart m_file;
    std::map<unsigned, SeriesPart> m_sides;
    // This run's own side file, once written; 0 before.
    unsigned m_ownSide = 0;
    // The highest side file number seen there, held ones included.
    unsigned m_highestSide = 0;
    bool m_lateRead = false;
    ChangesSinceLoad m_changes;
};
