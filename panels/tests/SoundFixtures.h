#pragma once
// What the Sound panel tests share: the preset list file of the tests, a
// tuning table loaded from it over no endpoints, and the Sound panel's
// window fixture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeSoundAdvancedPanel.h"
#include "MainPanelFixture.h"
#include "NuvAuSoundMainPanel.h"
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

// The Sound panel over its sample skin, the Music content scripted; its
// drawer a fake once UseFakeDrawer is called.
class SoundPanelFixture : public MainPanelTest<NuvAuSoundMainPanel>
{
protected:
    SoundPanelFixture() : MainPanelTest(NUV_SKINS_DIR L"/AurelSound.zip", L"AurelSound.xml") {}
    void Script(FakeAudioSystem& audio) override { audio.SetValue("AURGLOB-Content Type", "AURGLOB-Music"); }

    // The panels made from now on get a fake drawer that answers Initialize
    // and Create as the two flags say when it is made.
    void UseFakeDrawer();
    // Initialized over the layout and created with the shell's styles.
    void InitializeAndCreate();

    bool m_advancedInitialize = true;
    bool m_advancedCreate = true;
    FakeSoundAdvancedPanel* m_advanced = nullptr;
};
