#pragma once
// What the Sound panel tests share: the preset list file of the tests, a
// tuning table loaded from it over no endpoints, a hive listener that
// records every batch with its sender, and a table that only records.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvScratchFolder.h"
#include "NuvSettingsManager.h"
#include "FakeTuningTable.h" // ConfigurationTable
#include "NuvTuningTable.h"
#include "NuvUTSControlHandler.h"

// Internal_Music_Default and _Rock, Headphone_Movie_Default, External_Game_Rock
// (no "_Default": no "_User" twin), "Configuration", "Music_Internal" (no
// speaker word) and "Internal_Loud" (no content word).
inline const char* const kSoundFixturePresets[] = {"Internal_Music_Default", "Internal_Music_Rock",
                                                   "Headphone_Movie_Default", "External_Game_Rock",
                                                   "Configuration",          "Music_Internal",
                                                   "Internal_Loud"};

std::string SoundFixturePresetFile();
// The same file with other preset names (and "CONFIG-Korvia" of the
// "Configuration" preset).
std::string SoundFixturePresetFile(const std::vector<const char*>& names, int32_t korvia = 0);

// The table over the fixture as base settings, user files in a scratch
// folder, no render endpoints: only the default device.
class SoundFixtureTable
{
public:
    SoundFixtureTable();
    // Over another preset list file.
    explicit SoundFixtureTable(const std::string& presetFile);
    ~SoundFixtureTable();
    NuvTuningTable& Table() { return m_table; }
    // The user file of a device (braced GUID text; empty for the default one).
    std::wstring UserFile(const std::wstring& device = L"") const
    {
        return m_folder.File(L"Skin_User" + device + L".xml");
    }

private:
    nuv::testing::ScratchFolder m_folder;
    NuvSettingsManager m_settings;
    NuvTuningTable m_table;
};

class RecordingHiveListener : public NuvBasicUTSControlHandler
{
public:
    struct Batch
    {
        NuvUTSControlSettings values;
        const void* sender;
    };
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override
    {
        m_batches.push_back({batch, sender});
        return true;
    }
    // The batches holding a value of that name.
    std::vector<Batch> With(const char* name) const
    {
        std::vector<Batch> found;
        for (const Batch& batch : m_batches)
            if (batch.values.Find(name))
                found.push_back(batch);
        return found;
    }
    std::vector<Batch> m_batches;
};
