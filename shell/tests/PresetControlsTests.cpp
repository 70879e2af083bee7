/*
 * Checks how a preset's name alone decides the speaker, content and technology controls, and how
 * that name becomes a registry key name. The first test runs a table of names through
 * ApplyPresetToControls and compares the whole batch afterwards, in order. The second passes UTF-8
 * names to MakePresetKeyName and compares the wide result, or the untouched output when the name
 * is refused.
 */
#include <gtest/gtest.h>

#include "NuvPresetControls.h"

namespace
{
struct NameCase
{
    const char* name;
    bool withTechnology;
    // Expected return value: true as soon as the first part names a speaker, even if the second is
    // no content type, as in Headphone_Cinema; false for Music_Internal_Default, whose parts are
    // swapped.
    bool named;
    std::vector<std::pair<std::string, std::string>> controls;
};

std::vector<std::pair<std::string, std::string>> Texts(const NuvUTSControlSettings& batch)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const NuvUTSControlValue& value : batch)
        out.emplace_back(value.m_name, value.m_textValue);
    return out;
}
} // namespace

TEST(PresetControls, NamesGiveSpeakerContentAndTechnology)
{
    const NameCase cases[] = {
        {"Headphone_Movie_Cinema_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Headphone"}, {"AURGLOB-Content Type", "AURGLOB-Movie"},
          {"AURGLOB-Technology Type", "AURGLOB-RDHP"}}},
        {"InternalSurround_Music_Hall_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Internal Surround"}, {"AURGLOB-Content Type", "AURGLOB-Music"},
          {"AURGLOB-Technology Type", "AURGLOB-AMHD"}}},
        {"Internal_Music_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Internal"}, {"AURGLOB-Content Type", "AURGLOB-Music"},
          {"AURGLOB-Technology Type", "AURGLOB-ZYRAHD"}}},
        {"External_Game_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-External"}, {"AURGLOB-Content Type", "AURGLOB-Game"},
          {"AURGLOB-Technology Type", "AURGLOB-AMHD"}}},
        {"Internal_Voice_Talk_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Internal"}, {"AURGLOB-Content Type", "AURGLOB-Voice"},
          {"AURGLOB-Technology Type", "AURGLOB-AURVOICE"}}},
        {"Custom_Custom_Mine_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Custom"}, {"AURGLOB-Content Type", "AURGLOB-Custom"}}},
        {"External_3D_Space_Default", true, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-External"}, {"AURGLOB-Content Type", "AURGLOB-3D"}}},
        {"Headphone_Movie_Cinema_Default", false, true,
         {{"AURGLOB-Speaker Type", "AURGLOB-Headphone"}, {"AURGLOB-Content Type", "AURGLOB-Movie"}}},
        {"Headphone_Cinema", true, true, {{"AURGLOB-Speaker Type", "AURGLOB-Headphone"}}},
        {"Music_Internal_Default", true, false, {}},
        {"", true, false, {}},
    };
    for (const NameCase& c : cases)
    {
        // An entry already in the batch shows that controls are appended behind it and that a
        // refused name leaves the batch as it was.
        NuvUTSControlSettings batch{NuvUTSControlValue("Kept", "x")};
        EXPECT_EQ(ApplyPresetToControls(c.name, batch, c.withTechnology), c.named) << c.name;
        auto expected = c.controls;
        expected.insert(expected.begin(), {"Kept", "x"});
        EXPECT_EQ(Texts(batch), expected) << c.name << (c.withTechnology ? " with" : " without") << " technology";
    }
}

TEST(PresetControls, KeyNamesAreUtf8AndNeverNest)
{
    std::wstring key = L"unchanged";
    EXPECT_TRUE(MakePresetKeyName("Internal_Music_M\xC3\xA9lodie_Default", key));
    EXPECT_EQ(key, L"Internal_Music_M\u00E9lodie_Default");
    // C3 opens a two-byte UTF-8 sequence that 28 cannot continue. The explicit length 17 (8 + 1 +
    // 8) carries the embedded null into the string; without it the name would end at Internal.
    for (const std::string& bad : {std::string("Internal_Music_A\\B_Default"), std::string(""),
                                  std::string("Internal_\xC3\x28_Default"), std::string("Internal\0_Default", 17)})
    {
        key = L"unchanged";
        EXPECT_FALSE(MakePresetKeyName(bad, key)) << bad;
        EXPECT_EQ(key, L"unchanged");
    }
}
