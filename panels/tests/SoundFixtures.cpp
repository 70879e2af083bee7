/*
 * Builds a preset list as XML text and passes it through a scratch file into the settings manager
 * that backs a tuning table. The table fixture swaps in an endpoint lister that finds nothing, and
 * its destructor takes it out again, so two fixtures must not overlap. The panel fixture's fake
 * drawer must be set up before the panel makes its drawer.
 */
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include "NuvUTSControl.h"

namespace
{
void ListNoEndpoints(std::vector<NuvTuningEndpoint>&) {}
} // namespace

std::string SoundFixturePresetFile()
{
    return SoundFixturePresetFile(std::vector<const char*>(std::begin(kSoundFixturePresets), std::end(kSoundFixturePresets)));
}

std::string SoundFixturePresetFile(const std::vector<const char*>& names, int32_t korvia)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist>\r\n";
    // Rises for "Configuration" too, which doesn't use it: in the default list
    // "External_Game_Rock" gets 40 and "Music_Internal" 60.
    int level = 10;
    for (const char* name : names)
    {
        xml += "\t<preset>\r\n\t\t<name>" + std::string(name) + "</name>\r\n\t\t<controls>\r\n";
        if (std::string(name) == "Configuration")
            xml += "\t\t\t<control name=\"CONFIG-Korvia\">" + std::to_string(korvia) + "</control>\r\n";
        else
            xml += "\t\t\t<control name=\"AMHD-Basquo Level\">" + std::to_string(level) +
                   "</control>\r\n\t\t\t<control name=\"AURGLOB-Global Enable\">1</control>\r\n";
        xml += "\t\t</controls>\r\n\t</preset>\r\n";
        level += 10;
    }
    return xml + "</presetlist>\r\n";
}

SoundFixtureTable::SoundFixtureTable() : SoundFixtureTable(SoundFixturePresetFile()) {}

SoundFixtureTable::SoundFixtureTable(const std::string& presetFile) : m_folder(L"sound-table")
{
    SetTuningEndpointListerForTesting(&ListNoEndpoints);
    const nuv::testing::ScratchFile file(L"Fixture_Settings.xml", presetFile);
    EXPECT_TRUE(m_settings.Load(WideToUtf8(file.Path())));
    m_table.SetSettings(m_settings);
    // UserFile() puts the device text where %s stands, so both patterns must change together.
    m_table.SetUserFileName(m_folder.Path() + L"\\Skin_User%s.xml");
}

SoundFixtureTable::~SoundFixtureTable()
{
    SetTuningEndpointListerForTesting(nullptr);
}

void SoundPanelFixture::UseFakeDrawer()
{
    SetAuSoundAdvancedPanelFactory(
        [this]
        {
            auto fake = std::make_unique<FakeSoundAdvancedPanel>();
            fake->SetInitializeResult(m_advancedInitialize);
            fake->SetCreateResult(m_advancedCreate);
            // Non-owning: the caller gets the fake, and a later one replaces this pointer.
            m_advanced = fake.get();
            return fake;
        });
}

void SoundPanelFixture::InitializeAndCreate()
{
    EXPECT_TRUE(m_panel->Initialize(&m_layout, L"Application Window"));
    EXPECT_TRUE(CreatePanel());
}
