// The Sound panel's pure rules: the technology per pair, the user preset's
// name, the preset key, and the preset lists built from a tuning table.
#include <gtest/gtest.h>

#include <map>

#include "NuvPanelPresets.h"
#include "NuvPanelSelection.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"

namespace
{
// Speaker and content both run from 0 to 5, so the 36 pairs include index 0 on either side. A pair
// missing from the table must come back as the fallback, which catches a tuned technology leaking
// into a neighbouring pair.
TEST(SoundSelection, TechnologyOfEveryPair)
{
    // Keys are {speaker, content}: {1, 5} expects AURGLOB-RC3D, while {5, 1} has no entry and so
    // expects AURGLOB-AMHD. A newly tuned pair needs an entry here.
    const std::map<std::pair<int, int>, std::string> tuned = {
        {{1, 2}, "AURGLOB-ZYRAHD"}, {{1, 5}, "AURGLOB-RC3D"},   {{2, 1}, "AURGLOB-RDHP"},
        {{2, 2}, "AURGLOB-ZYRAHD"}, {{2, 3}, "AURGLOB-RDHP"},   {{2, 5}, "AURGLOB-RDHP"},
        {{3, 2}, "AURGLOB-ZYRAHD"},
    };
    for (int speaker = 0; speaker < 6; ++speaker)
        for (int content = 0; content < 6; ++content)
        {
            const auto found = tuned.find({speaker, content});
            EXPECT_EQ(TechnologyBySelection(speaker, content),
                      found == tuned.end() ? std::string("AURGLOB-AMHD") : found->second)
                << speaker << ", " << content;
        }
}

TEST(SoundSelection, UserPresetNamesAndKeys)
{
    struct Case
    {
        int speaker;
        int content;
        bool result;
        const char* name;
    };
    // A content of -1 drops the content part, giving External_User. Speaker 7 has no name: the
    // call returns false, yet the name is still written with an empty speaker part. Index 0 is a
    // valid speaker and reads Custom.
    const Case cases[] = {{1, 2, true, "Internal_Music_User"},
                          {3, -1, true, "External_User"},
                          {7, 2, false, "_Music_User"},
                          {0, 5, true, "Custom_3D_User"},
                          {5, 4, true, "ExternalSurround_Voice_User"}};
    for (const Case& c : cases)
    {
        // Starts non-empty so that a call that appended to the name, or left it alone when
        // returning false, would fail the comparison.
        std::string name = "stale";
        EXPECT_EQ(MakeUserPresetName(c.speaker, c.content, name), c.result) << c.name;
        EXPECT_EQ(name, c.name);
    }
    // These keys fit speaker + 6 * content: 1 + 12 = 13 and 2 + 30 = 32. A content of -1 adds
    // nothing, so speaker 4 alone gives 4.
    EXPECT_EQ(PresetKey(1, 2), 13);
    EXPECT_EQ(PresetKey(2, 5), 32);
    EXPECT_EQ(PresetKey(4, -1), 4);
    EXPECT_STREQ(SoundSelectionName(13), L"SEL_MUSIC_INT");
    EXPECT_STREQ(SoundSelectionName(32), L"SEL_3D_HP");
    EXPECT_EQ(SoundSelectionName(PresetKey(5, 2)), nullptr); // External Surround stores nothing
    EXPECT_EQ(SoundSelectionName(PresetKey(1, 4)), nullptr); // nor does Voice
}

// The string handler is shared by the whole process, so panel state is reset before the skin's
// strings load and again after the test. A failed ASSERT_TRUE in SetUp ends it early and keeps the
// test body from running.
class SoundPresetLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        ASSERT_TRUE(m_globals.OpenFile(NUV_SKINS_DIR L"/AurelSound.zip", L"Nuv_Global_Strings.xml"));
        NuvStringHandler::Instance().LoadStrings(&m_globals);
        ASSERT_TRUE(m_layout.OpenFile(NUV_SKINS_DIR L"/AurelSound.zip", L"AurelSound.xml"));
        m_fixture.Table().Load();
    }
    // Runs before the fixture's members are destroyed, so m_globals, whose address LoadStrings was
    // given, is still alive during the reset.
    void TearDown() override { ResetPanelProcessState(); }

    struct Listed
    {
        std::string id;
        std::wstring display;
    };
    static std::vector<Listed> Entries(const NuvPresetList& list)
    {
        std::vector<Listed> entries;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            entries.push_back({list.GetPresetId(i), list.GetDisplayName(i)});
        return entries;
    }

    SoundFixtureTable m_fixture;
    NuvSkinningXMLSource m_globals;
    NuvSkinningXMLSource m_layout;
};

TEST_F(SoundPresetLists, ListsByPairWithDisplayNamesAndUserPresetsOnlyWhenEnabled)
{
    for (const bool userPresets : {true, false})
    {
        SCOPED_TRACE(userPresets);
        NuvPresetLists lists;
        NuvBuildPresetLists(m_fixture.Table(), &m_layout, userPresets, lists);
        std::vector<int32_t> keys;
        for (const auto& [key, list] : lists)
            keys.push_back(key);
        // 8 Headphone Movie, 13 Internal Music, 21 External Game, 37 Internal
        // without content. "Configuration" and "Music_Internal" nowhere.
        EXPECT_EQ(keys, (std::vector<int32_t>{8, 13, 21, 37}));

        const std::vector<Listed> music = Entries(lists[13]);
        // Fatal on a wrong size, because the lines below index into the entries, up to music[2]
        // when user presets are enabled.
        ASSERT_EQ(music.size(), userPresets ? 3u : 2u);
        EXPECT_EQ(music[0].id, "Internal_Music_Default");
        // The skin's item names the default; the rest fall back.
        EXPECT_NE(music[0].display, L"Default");
        EXPECT_FALSE(music[0].display.empty());
        EXPECT_EQ(music[1].id, "Internal_Music_Rock");
        EXPECT_EQ(music[1].display, L"Rock");
        EXPECT_EQ(lists[13].GetDefaultIndex(), 0);
        if (userPresets)
        {
            EXPECT_EQ(music[2].id, "Internal_Music_User");
            EXPECT_EQ(music[2].display, L"Custom preset");
            EXPECT_EQ(lists[13].GetUserIndex(), 2);
        }
        else
            EXPECT_EQ(lists[13].GetUserIndex(), -1);
        // External Game keeps one entry and user index -1 in both passes: enabling user presets
        // does not by itself add one to a list.
        EXPECT_EQ(Entries(lists[21]).size(), 1u);
        EXPECT_EQ(lists[21].GetUserIndex(), -1);
        EXPECT_EQ(Entries(lists[37])[0].id, "Internal_Loud");
    }
}
} // namespace
