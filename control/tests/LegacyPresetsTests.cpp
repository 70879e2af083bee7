/*
 * Runs the rules that complete and adjust a batch of preset controls, and compares the result as
 * lines of name=i:integer or name=t:text. NormalizeLegacyPreset, AddZyrahdControlsFromAmhd and
 * ApplyPeakraVersionRule each edit the batch they are handed, so the tables keep constant inputs
 * and the loops work on copies. The version rule depends on ApoProductVersion, which is not an
 * argument and has to be set before the call. Line order matters in the comparison: existing
 * entries stay where they are and new ones go to the end.
 */
#include <gtest/gtest.h>

#include "NuvLegacyPresets.h"
#include "NuvShellValues.h"
#include "PresetTestSupport.h"

namespace
{
// The upper 16 bits hold the first number and the lower 16 the second: 0x00010005 here and
// 0x00020000 below. Packed like this, two versions can be compared as plain integers.
constexpr uint32_t kApo15 = (1u << 16) | 5;
constexpr uint32_t kApo20 = 2u << 16;

// ApoProductVersion lives outside the fixture, so a value set in one test would outlast it.
// Resetting the shell values before and after keeps the tests independent of their order.
class LegacyPresets : public ::testing::Test
{
protected:
    void SetUp() override { ResetShellValues(); }
    void TearDown() override { ResetShellValues(); }
};

TEST_F(LegacyPresets, DisabledFeaturesKeepNoLevel)
{
    struct Case
    {
        NuvUTSControlSettings batch;
        Lines expected;
    };
    // An enable of integer 0 sets the matching level to 0, so 70 becomes 0, but a level that is
    // absent is not added. The lines at the end of most results are defaults: PEAKRA-Process
    // Enable=0 and LVW-Process Enable=0 are appended when missing. In the last case the noise
    // manager entry alone is enough to keep the PEAKRA default out.
    const Case cases[] = {
        {{{"AMHD-Limiter Enable", 0}, {"AMHD-Limiter Level", 70}},
         {"AMHD-Limiter Enable=i:0", "AMHD-Limiter Level=i:0", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}},
        {{{"AMHD-Limiter Enable", 1}, {"AMHD-Limiter Level", 70}},
         {"AMHD-Limiter Enable=i:1", "AMHD-Limiter Level=i:70", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}},
        {{{"AMHD-Limiter Enable", 0}},
         {"AMHD-Limiter Enable=i:0", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}},
        // A text level becomes an integer 0; a text enable is no 0.
        {{{"ZYRAHD-RIVOV Enable", 0}, {"ZYRAHD-RIVOV Level", "loud"}},
         {"ZYRAHD-RIVOV Enable=i:0", "ZYRAHD-RIVOV Level=i:0", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}},
        {{{"AMHD-Speechlift Enable", "0"}, {"AMHD-Speechlift Level", 30}},
         {"AMHD-Speechlift Enable=t:0", "AMHD-Speechlift Level=i:30", "PEAKRA-Process Enable=i:0",
          "LVW-Process Enable=i:0"}},
        // PEAKRA without a noise manager gains one; LVW present adds nothing.
        {{{"PEAKRA-Process Enable", 1}, {"LVW-Process Enable", 1}},
         {"PEAKRA-Process Enable=i:1", "LVW-Process Enable=i:1", "PEAKRA-Volume Control Noise Manager Enable=i:0",
          "PEAKRA-Volume Control Max Gain=i:6400"}},
        {{{"PEAKRA-Volume Control Noise Manager Enable", 1}},
         {"PEAKRA-Volume Control Noise Manager Enable=i:1", "LVW-Process Enable=i:0"}},
    };
    for (const Case& c : cases)
    {
        NuvUTSControlSettings batch = c.batch;
        NormalizeLegacyPreset(batch);
        EXPECT_EQ(DescribeBatch(batch), c.expected);
    }
}

TEST_F(LegacyPresets, PeakraWithoutNoiseManagerGainsTheVersionWhenTheApoIsKnown)
{
    // The same rules as in the table above, now with a version set: PEAKRA-Version is appended
    // last, after the other defaults. It is 6 because the batch has neither of the gain controls
    // that lead to 7 in PeakraVersionRule.
    ApoProductVersion = kApo20;
    NuvUTSControlSettings batch{{"PEAKRA-Process Enable", 1}};
    NormalizeLegacyPreset(batch);
    EXPECT_EQ(DescribeBatch(batch),
              (Lines{"PEAKRA-Process Enable=i:1", "PEAKRA-Volume Control Noise Manager Enable=i:0",
                     "PEAKRA-Volume Control Max Gain=i:6400", "LVW-Process Enable=i:0", "PEAKRA-Version=i:6"}));
}

TEST_F(LegacyPresets, AmhdControlsGetZyrahdTwins)
{
    // The twin's name is not always a plain change of prefix: "AMHD-Definition Front Level" loses
    // "Front". AMHD-Other has no twin and is just kept. The twins follow the originals, and the
    // usual defaults come after them.
    NuvUTSControlSettings batch{{"AMHD-Basquo Level", 40}, {"AMHD-Definition Front Level", 55}, {"AMHD-Other", 1}};
    EXPECT_TRUE(AddZyrahdControlsFromAmhd(batch));
    EXPECT_EQ(DescribeBatch(batch),
              (Lines{"AMHD-Basquo Level=i:40", "AMHD-Definition Front Level=i:55", "AMHD-Other=i:1",
                     "ZYRAHD-Basquo Level=i:40", "ZYRAHD-Definition Level=i:55", "PEAKRA-Process Enable=i:0",
                     "LVW-Process Enable=i:0"}));
}

TEST_F(LegacyPresets, AnyZyrahdControlStopsTheCopies)
{
    // One ZYRAHD entry, even one unrelated to Basquo, is enough to suppress the twins. The rest of
    // the normalization still runs: the disabled limiter's level goes from 9 to 0 and the defaults
    // are appended, so the call still returns true.
    NuvUTSControlSettings batch{{"AMHD-Basquo Level", 40}, {"ZYRAHD-Process Enable", 1}, {"AMHD-Limiter Enable", 0},
                                {"AMHD-Limiter Level", 9}};
    EXPECT_TRUE(AddZyrahdControlsFromAmhd(batch));
    EXPECT_EQ(DescribeBatch(batch),
              (Lines{"AMHD-Basquo Level=i:40", "ZYRAHD-Process Enable=i:1", "AMHD-Limiter Enable=i:0",
                     "AMHD-Limiter Level=i:0", "PEAKRA-Process Enable=i:0", "LVW-Process Enable=i:0"}));
}

TEST_F(LegacyPresets, TwinsCarryTheKindAndBothValues)
{
    NuvUTSControlValue text("AMHD-Nuv 3D Mode", "Wide");
    // Gives the text value an integer as well, so a copy that took just the field matching its
    // kind would be noticed.
    text.m_intValue = 3;
    NuvUTSControlSettings batch{text};
    AddZyrahdControlsFromAmhd(batch);
    ASSERT_GE(batch.size(), 2u);
    EXPECT_EQ(batch[1].m_name, "ZYRAHD-Nuv 3D Mode");
    EXPECT_TRUE(batch[1].IsText());
    EXPECT_EQ(batch[1].m_textValue, "Wide");
    EXPECT_EQ(batch[1].m_intValue, 3);
}

TEST_F(LegacyPresets, PeakraVersionRule)
{
    const NuvUTSControlSettings newer{{"PEAKRA-Version", 7}, {"PEAKRA-Process Enable", 1}};
    const NuvUTSControlSettings gainsOnly{{"PEAKRA-User Volume Gain", 10}, {"PEAKRA-Reference Level Gain", 20}};
    const NuvUTSControlSettings nothing{{"AMHD-Process Enable", 1}};
    const NuvUTSControlSettings off{{"PEAKRA-Process Enable", 0}, {"PEAKRA-Version", 7}};
    struct Case
    {
        uint32_t apo;
        // A reference, so the four batches above are shared between rows and must be declared
        // before the table and outlive it. The loop copies the batch before the rule changes it.
        const NuvUTSControlSettings& batch;
        bool changed;
        Lines expected;
    };
    // A batch targets 7 if it says so or holds the gain controls, otherwise 6. Under kApo15 a
    // target of 7 turns PEAKRA-Process Enable to 0, adding it if needed; under kApo20 a missing
    // version is appended instead. A batch that is already off comes back unchanged with false,
    // and version 0 changes nothing.
    const Case cases[] = {
        {kApo15, newer, true, {"PEAKRA-Version=i:7", "PEAKRA-Process Enable=i:0"}},
        {kApo15, gainsOnly, true,
         {"PEAKRA-User Volume Gain=i:10", "PEAKRA-Reference Level Gain=i:20", "PEAKRA-Process Enable=i:0"}},
        {kApo15, nothing, true, {"AMHD-Process Enable=i:1", "PEAKRA-Version=i:6"}},
        {kApo15, off, false, {"PEAKRA-Process Enable=i:0", "PEAKRA-Version=i:7"}},
        {kApo20, newer, false, {"PEAKRA-Version=i:7", "PEAKRA-Process Enable=i:1"}},
        {kApo20, gainsOnly, true,
         {"PEAKRA-User Volume Gain=i:10", "PEAKRA-Reference Level Gain=i:20", "PEAKRA-Version=i:7"}},
        {kApo20, nothing, true, {"AMHD-Process Enable=i:1", "PEAKRA-Version=i:6"}},
        {kApo20, off, false, {"PEAKRA-Process Enable=i:0", "PEAKRA-Version=i:7"}},
        {0, newer, false, {"PEAKRA-Version=i:7", "PEAKRA-Process Enable=i:1"}},
        {0, gainsOnly, false, {"PEAKRA-User Volume Gain=i:10", "PEAKRA-Reference Level Gain=i:20"}},
        {0, nothing, false, {"AMHD-Process Enable=i:1"}},
        {0, off, false, {"PEAKRA-Process Enable=i:0", "PEAKRA-Version=i:7"}},
    };
    for (const Case& c : cases)
    {
        ApoProductVersion = c.apo;
        NuvUTSControlSettings batch = c.batch;
        EXPECT_EQ(ApplyPeakraVersionRule(batch), c.changed) << std::hex << c.apo << " " << c.expected.front();
        EXPECT_EQ(DescribeBatch(batch), c.expected) << std::hex << c.apo;
    }
}

TEST_F(LegacyPresets, VersionRuleLeavesAnEmptyBatchAndTextVersionsAlone)
{
    ApoProductVersion = kApo15;
    // With the same version, a batch holding one unrelated control gains PEAKRA-Version=6; a batch
    // with no entries stays empty.
    NuvUTSControlSettings empty;
    EXPECT_FALSE(ApplyPeakraVersionRule(empty));
    EXPECT_TRUE(empty.empty());

    // A text version targets no version: nothing is appended, nothing is off.
    NuvUTSControlSettings text{{"PEAKRA-Version", "7"}, {"PEAKRA-Process Enable", 1}};
    EXPECT_FALSE(ApplyPeakraVersionRule(text));
    EXPECT_EQ(DescribeBatch(text), (Lines{"PEAKRA-Version=t:7", "PEAKRA-Process Enable=i:1"}));
}
} // namespace
