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
    // Changes a run left beside the file ("<path>.unsaved", SaveOrKeepBeside)
    // are laid over what the file gave, whatever the file's state, until a
    // save to path has written them into it; a damaged one gives its whole
    // presets, as the file does, and is copied aside before it goes. They are
    // never laid over a file written after them (a later run saved it
    // without them): that file's presets are laid over them instead. When
    // they cannot be read now, the store remembers them and takes them at
    // the first save that can read them, under every change made since this
    // load: what the user changed last always wins.
    [[nodiscard]] bool Load(const std::string& path) override;
    // The same parse over a document already in memory (a skin's entry read
    // straight from its archive): the store holds what Load would have made
    // of a file of these bytes, and no path is remembered.
    [[nodiscard]] bool LoadDocument(std::string_view document);
    // Writes the store atomically; the path is not remembered. Over a file
    // that was there but did not load, the file is read again first: when it
    // reads now, the store's presets are laid over the file's (a control set
    // since the load wins, the file's other controls and presets stay) and
    // that is written; when it is damaged, it is kept aside (as
    // "<path>.bad", or a numbered copy beside an earlier one) and the store
    // laid over its whole presets replaces it, and when no copy can be made
    // nothing is written; when it still cannot be read (held open by another
    // program, closed to this user), nothing is written and false is
    // returned, the store kept as it is for the next save. Changes waiting
    // beside the file that the load could not read are then taken (see
    // Load); while they still cannot be, the file is written without them
    // and they wait for a later save. A save that writes the changes waiting
    // beside the file removes them (a damaged one once it is copied aside).
    [[nodiscard]] bool Save(const std::string& path) override;
    void GetFileName(std::string& path) const override;
    // The way out, when nothing later will try again: Save(path), and when
    // that fails, the store is written beside the file instead. Changes
    // waiting there that the store does not hold yet are taken first (under
    // the store's own), and a damaged one is copied aside; ones the load
    // found older than a file the store could not read are copied aside and
    // not taken (the next load would lay them over that file). Only changes
    // there that cannot be read keep the store from being written over them.
    [[nodiscard]] NuvPresetKeep SaveOrKeepBeside(const std::string& path);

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
    // What this store changed since its load: where changes an earlier run
    // left beside the file are read only later, these win over them.
    struct ChangesSinceLoad
    {
        bool cleared = false;
        std::set<std::string> presets; // set whole or deleted
        std::set<std::pair<std::string, std::string>> controls; // set, or given to a preset made
    };

    // Before a save over the file of a load that failed: true when the save
    // may go on.
    bool ReadBackUnloadedFile(const std::string& path);
    // Lays the store over filePresets: the store's presets win.
    void TakeBackFilePresets(PresetMap filePresets);
    // Lays earlier presets over the store, except what it changed since the
    // load.
    void LayOverUnchanged(const PresetMap& earlier);
    void AddPresetAs(const NuvPresetRecord& record);
    // Reads the changes waiting beside path that the load could not read, or
    // that were written beside it since, and takes them: under the store's
    // changes when they are newer than the file the store was loaded from,
    // under the whole store otherwise. False when a file is there that
    // still cannot be read.
    bool TakeLaterReadChanges(const std::string& path);
    // Changes the load found waiting beside path, older than the file, that
    // the store has not taken since the file could not be read: carried into
    // the changes the way out leaves there, they would be laid over the file
    // at the next load and undo what it was saved with after them. Copied
    // aside instead ("<path>.bad", ...); true when they are out of the way
    // (also when no copy can be made but they can be read: the way out then
    // writes over them), false when they are not such changes or still
    // cannot be read.
    bool SetAsideOlderChanges(const std::string& path);
    // A damaged file of waiting changes that the store took goes aside
    // before it is removed or written over; true when that is done.
    bool KeepDamagedChangesAside(const std::string& path);

    NuvStringList m_controlFilter;
    PresetMap m_presets;
    std::string m_path;
    // The path of a file that was there but did not load, until a save has
    // read it back or kept it aside, or a later load has read it: a user
    // file that could not be read for a moment must never be replaced by the
    // store's presets alone. Only "not found" leaves nothing to keep.
    std::string m_unloadedPath;
    // The path whose waiting changes the store holds: the file beside it
    // goes once a save has written them into the file.
    std::string m_unsavedOf;
    // ... and that file was damaged: it is copied aside before it goes.
    bool m_unsavedDamaged = false;
    // The path whose waiting changes were there but not taken at the load
    // (they could not be read, or they are older than a file that did not
    // load), until a save takes them.
    std::string m_unreadUnsavedOf;
    // ... and they were written before the file beside them.
    bool m_unreadUnsavedOlder = false;
    ChangesSinceLoad m_changes;
};
