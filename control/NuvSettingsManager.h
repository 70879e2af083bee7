#pragma once
// A preset store kept in a preset list file that also acts on the rest of the
// program: it merges other stores into its own, changes single controls, and
// applies a preset by sending it through the control hive to the audio back
// end and every listening panel. The tuning table keeps one per device and per
// source (effective, factory, base settings, user) and copies them freely.

#include <string>

#include "NuvPresetStore.h"
#include "NuvUTSControlHandler.h"

class NuvSettingsManager : public NuvXMLPresetFile, public NuvBasicUTSControlHandler
{
public:
    NuvSettingsManager() = default;
    // A value: presets with their numbers, filter, loaded path, handler state and
    // file name are all copied.
    NuvSettingsManager(const NuvSettingsManager&) = default;
    NuvSettingsManager& operator=(const NuvSettingsManager&) = default;
    ~NuvSettingsManager() override = default;

    using NuvXMLPresetFile::Save;
    using NuvXMLPresetFile::SaveOrKeepBeside;

    // Overlays every preset of other on this store: same-named values are
    // overwritten in place, new ones appended, missing presets created. The
    // information texts are not carried over. Nothing happens for null.
    void ImportPresets(const INuvUTSPresetStore* other);
    // With null, names becomes every preset name; with a text, the names that
    // contain it are appended.
    void GetPresetNamesContaining(const char* part, NuvStringList& names) const;
    // Sends the preset, or only its values named in wanted (once per wanted
    // name, in the preset's order), through the hive with this manager as the
    // source. False only when there is no such preset.
    bool ApplyPreset(const std::string& name, const NuvStringList& wanted);
    // Changes the first value of the value's name in the preset, or appends it.
    // False when the preset does not exist.
    bool SetPresetControl(const std::string& name, const NuvUTSControlValue& value);
    // The preset "Configuration", which holds the product's CONFIG controls.
    bool GetConfiguration(NuvUTSControlSettings& values) const;
    // The file that Save() writes; loading a file does not set it.
    void SetFileName(const std::string& path);
    const std::string& FileName() const { return m_fileName; }
    // Writes the store to the file name. Without one nothing is written and the
    // result is true; false when the write failed.
    [[nodiscard]] bool Save();
    // The way out's Save(): without a file name nothing is owed (Saved).
    [[nodiscard]] NuvPresetKeep SaveOrKeepBeside();

    // NuvBasicUTSControlHandler: a batch sent to a manager goes on to the
    // handlers registered with it.
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

private:
    std::string m_fileName;
};
