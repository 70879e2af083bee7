#pragma once
// Control values that belong to the control panel itself rather than to an
// audio device (the Sound panel's "CUSTOAS-Override Speaker Type"), kept across
// runs in the preset "AppControlsPreset" of the application controls file in
// the per-user folder. A process controller, but not one of the hive's: its
// users call it directly. GUI thread only.

#include <set>
#include <string>

#include "NuvPresetStore.h"
#include "NuvUTSControlHandler.h"

class NuvUTSApplicationControls : public INuvUTSProcessController
{
public:
    NuvUTSApplicationControls() = default;
    ~NuvUTSApplicationControls() override = default;
    NuvUTSApplicationControls(const NuvUTSApplicationControls&) = delete;
    NuvUTSApplicationControls& operator=(const NuvUTSApplicationControls&) = delete;

    // The one instance of the process; destroying it saves nothing.
    static NuvUTSApplicationControls& Instance();
    // Back to the state after construction, so tests do not share it.
    static void ResetForTesting();

    // INuvUTSProcessController
    void GetName(std::wstring& name) override;
    // Only values read or added before; with auto-save on the file is rewritten
    // at once (a failed write is traced, the result stays true).
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    // Appends the names, in the values' order; true when names is not empty.
    bool GetControlNames(NuvStringList& names) override;

    // The path is kept as the target of the next save even when the file is
    // missing, unreadable or broken; one that is there is read back by the
    // store before that save (kept aside when damaged), and that save waits
    // while it cannot be read. The values are those of "AppControlsPreset"
    // as the store gave it (the whole part of a damaged file, with the
    // changes a run left beside the file laid over); true when the file
    // loaded and holds it.
    bool Load(const std::wstring& path);
    // Stores the values as "AppControlsPreset" beside the file's other presets
    // and writes to path, or with an empty path to the file of the last load.
    [[nodiscard]] bool Save(const std::wstring& path);
    // The way out: an auto-save that failed (its file still held by another
    // program, say) is tried once more, and when that fails too the values
    // are kept beside the file for the next load. False when they could be
    // neither saved nor kept (the file is then noted for the user).
    bool SaveIfUnsaved();
    // Returns the new auto-save state (the negation of suspend).
    bool SuspendAutoSave(bool suspend);
    // Appends a value of a name not held yet; a held value is left unchanged.
    void AddControl(const NuvUTSControlValue& value);
    void RebuildNames();

private:
    std::string SaveTarget(const std::wstring& path) const;
    // The values into the store's preset: those set since the load as the
    // user's changes, the others only where the file's series lacks them.
    void PutValuesInStore();
    // After a save: the store may have read what the load could not.
    void TakeValuesFromStore();

    NuvXMLPresetFile m_store;
    std::string m_loadedPath;
    bool m_autoSave = true;
    NuvStringList m_names;
    NuvUTSControlSettings m_values;
    // An auto-save failed since the last save that worked.
    bool m_unsaved = false;
    // The names set since the load.
    std::set<std::string> m_setNames;
};
