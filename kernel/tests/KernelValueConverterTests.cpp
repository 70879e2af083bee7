// The three value converters and the speaker-type, technology-type and GEQ
// band sequences.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "KernelTranslationFixture.h"
#include "NuvKernelValueConverters.h"

namespace
{
// The input is a control value when toDriver is set and a driver value otherwise; the expected
// output belongs to the other side.
struct ConverterCase
{
    bool toDriver;
    int32_t in;
    std::optional<int32_t> out; // none: refused
};

void Check(KernelValueConverter converter, const std::vector<ConverterCase>& cases)
{
    for (const ConverterCase& c : cases)
    {
        // The side to be written starts at 12345, so a converter that reports success without
        // storing a result fails the comparison below.
        int32_t control = c.toDriver ? c.in : 12345;
        int32_t driver = c.toDriver ? 12345 : c.in;
        const bool ok = converter(c.toDriver, control, driver);
        EXPECT_EQ(ok, c.out.has_value()) << (c.toDriver ? "c " : "d ") << c.in;
        // After a refusal the output is not compared, so these cases promise nothing about what it
        // then holds.
        if (ok && c.out)
        {
            EXPECT_EQ(c.toDriver ? driver : control, *c.out) << (c.toDriver ? "c " : "d ") << c.in;
        }
    }
}

TEST(KernelValueConverters, Inverted)
{
    // Zero becomes 1 and anything else becomes 0, in both directions; 5 and -1 count as set just
    // as 1 does.
    Check(ConvertInverted, {{true, 1, 0}, {true, 0, 1}, {true, 5, 0}, {false, 0, 1}, {false, 7, 0}, {false, -1, 0}});
}

TEST(KernelValueConverters, ContentType)
{
    // Control values 1, 2, 3 and 4 pair with driver values 1, 0, 2 and 3, and the same pairs hold
    // backwards. Values just outside either range are refused, not clamped.
    Check(ConvertContentType, {{true, 0, std::nullopt},
                               {true, 1, 1},
                               {true, 2, 0},
                               {true, 3, 2},
                               {true, 4, 3},
                               {true, 5, std::nullopt},
                               {true, -1, std::nullopt},
                               {false, 0, 2},
                               {false, 1, 1},
                               {false, 2, 3},
                               {false, 3, 4},
                               {false, 4, std::nullopt},
                               {false, -1, std::nullopt}});
}

// The figures of mingw-w64's log10 and pow under Wine, truncated: a runtime
// that rounds differently fails here.
TEST(KernelValueConverters, ReferenceLevel)
{
    // The figures fit 20 * log10(level / 100), cut toward zero: level 50 gives -6.02 and so -6.
    // Levels below 1 stay at -40. Backwards, 100 * 10^(dB / 20) turns -6 into 50.1 and so 50, and
    // the result never drops below 1. At 146 the level still fits 32 bits; at 147 it would be
    // about 2.24 billion.
    Check(ConvertReferenceLevel, {{true, 100, 0},
                                  {true, 50, -6},
                                  {true, 10, -20},
                                  {true, 1, -40},
                                  {true, 0, -40},
                                  {true, -5, -40},
                                  {true, 200, 6},
                                  {true, INT_MIN, -40},
                                  {false, 0, 100},
                                  {false, -6, 50},
                                  {false, -20, 10},
                                  {false, -40, 1},
                                  {false, -100, 1},
                                  {false, INT_MIN, 1},
                                  {false, 146, 1995262314},
                                  // Beyond 32 bits: the largest level, not an undefined cast.
                                  {false, 147, INT_MAX},
                                  {false, 300, INT_MAX},
                                  {false, INT_MAX, INT_MAX}});
}

TEST_F(KernelTranslation, ConvertedControls)
{
    EXPECT_TRUE(Set("AURGLOB-Global Enable", 1));
    EXPECT_TRUE(Set("LVW-Reference Level", 0));
    EXPECT_FALSE(SetText("AURGLOB-Content Type", "AURGLOB-Custom"));
    EXPECT_FALSE(SetText("AURGLOB-Content Type", "AURGLOB-3D"));
    EXPECT_TRUE(SetText("AURGLOB-Content Type", "AURGLOB-Music"));
    // Five calls leave three lines, as the two refused texts send nothing. Enable 1 travels as 0,
    // level 0 as the floor of -40, and Music as 0.
    EXPECT_EQ(Take(), (Lines{"set 0 id 9 = 0", "set 10 id 4 = -40", "set 0 id 12 = 0"}));

    int32_t value = -1;
    m_driver.Seed(0, SimKsKey::Plain(0, 9), 0);
    ASSERT_TRUE(Get("AURGLOB-Global Enable", value));
    EXPECT_EQ(value, 1);
    // 7 has no content type in the converter, so the read fails although the driver answered.
    m_driver.Seed(0, SimKsKey::Plain(0, 12), 7);
    EXPECT_FALSE(Get("AURGLOB-Content Type", value));
    m_driver.Seed(0, SimKsKey::Plain(10, 4), -6);
    ASSERT_TRUE(Get("LVW-Reference Level", value));
    EXPECT_EQ(value, 50);
}

TEST_F(KernelTranslation, SpeakerTypeSendsMaskAndGeometry)
{
    struct Case
    {
        int32_t type;
        int32_t mask;
        int32_t geometry;
    };
    // Custom and anything unknown are plain external stereo.
    const Case cases[] = {{0, 3, 180}, {1, 3, 10}, {2, 3, -1}, {3, 3, 180}, {4, 63, 10}, {5, 63, 180}, {9, 3, 180}};
    // The mask separates stereo, 3, from the types that send 63; the geometry then tells types
    // with the same mask apart. Type 9 stands for the unknown ones and gets the same pair as 0 and
    // 3.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Set("AURGLOB-Speaker Type", c.type)) << c.type;
        EXPECT_EQ(Take(), (Lines{"set 0 id 7 = " + std::to_string(c.mask),
                                 "set node 4 id 34 = " + std::to_string(c.geometry)}))
            << c.type;
    }
    m_driver.Refuse(0, SimKsKey::Plain(0, 7));
    EXPECT_FALSE(Set("AURGLOB-Speaker Type", 2));
    // A refused mask does not stop the sequence: the geometry is still sent, and the call as a
    // whole reports failure.
    EXPECT_EQ(Take(), (Lines{"set 0 id 7 = 3 refused", "set node 4 id 34 = -1"}));
}

TEST_F(KernelTranslation, SpeakerTypeReadsBack)
{
    struct Case
    {
        int32_t mask;
        int32_t geometry;
        int32_t type;
    };
    // The first case uses geometry 20, which no set sends: with mask 63 it still reads as type 5.
    const Case cases[] = {{63, 20, 5}, {3, -1, 2}, {63, 10, 4}, {3, 10, 1}, {3, 180, 3}};
    for (const Case& c : cases)
    {
        m_driver.Seed(0, SimKsKey::Plain(0, 7), c.mask);
        m_driver.Seed(0, SimKsKey::Node(34, 4), c.geometry);
        int32_t type = -1;
        ASSERT_TRUE(Get("AURGLOB-Speaker Type", type)) << c.mask << " " << c.geometry;
        EXPECT_EQ(type, c.type) << c.mask << " " << c.geometry;
    }
    // Drops the lines logged by the loop, so the comparison below sees only the failing read. The
    // mask remains 3 from the last case.
    Take();
    m_driver.Refuse(0, SimKsKey::Node(34, 4));
    int32_t type = -1;
    // Both halves are needed: a mask that was read does not save the call when the geometry is
    // refused.
    EXPECT_FALSE(Get("AURGLOB-Speaker Type", type));
    EXPECT_EQ(Take(), (Lines{"get 0 id 7 -> 3", "get node 4 id 34 refused"}));
}

TEST_F(KernelTranslation, TechnologyTypeSet)
{
    // Types 1 and 2 both send technology 1. Only type 1 also writes the input mode, set 3 id 4,
    // and type 2 does not put it back. For the others the numbers are not the same on both sides:
    // type 4 is sent as 5, and type 5 as 3.
    const std::pair<int32_t, Lines> cases[] = {
        {1, {"set 0 id 8 = 1", "set 3 id 4 = 1"}},
        {2, {"set 0 id 8 = 1"}},
        {3, {"set 0 id 8 = 2"}},
        {4, {"set 0 id 8 = 5"}},
        {5, {"set 0 id 8 = 3"}},
    };
    for (const auto& [type, lines] : cases)
    {
        EXPECT_TRUE(Set("AURGLOB-Technology Type", type)) << type;
        EXPECT_EQ(Take(), lines) << type;
    }
    // Custom, AMHD4, RC3D and anything else have no driver technology.
    for (const int32_t type : {0, 6, 7, 9, -1})
    {
        EXPECT_FALSE(Set("AURGLOB-Technology Type", type)) << type;
        // The type is rejected before any request goes out, so the driver keeps its current
        // technology.
        EXPECT_TRUE(Take().empty()) << type;
    }
    EXPECT_FALSE(SetText("AURGLOB-Technology Type", "AURGLOB-RC3D"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(KernelTranslation, TechnologyTypeReadsBack)
{
    int32_t type = -1;
    // Driver technology 1 stands for two types, and the input mode decides: 1 reads as type 1, 3
    // as type 2.
    m_driver.Seed(0, SimKsKey::Plain(0, 8), 1);
    SeedInputMode(1);
    ASSERT_TRUE(Get("AURGLOB-Technology Type", type));
    EXPECT_EQ(type, 1);
    SeedInputMode(3);
    ASSERT_TRUE(Get("AURGLOB-Technology Type", type));
    EXPECT_EQ(type, 2);
    Take();
    m_driver.Seed(0, SimKsKey::Plain(0, 8), 0);
    ASSERT_TRUE(Get("AURGLOB-Technology Type", type));
    EXPECT_EQ(type, 1);
    // Technology 0 reads as type 1 without asking for the input mode. The mode is still 3 here,
    // which would have given type 2 had it been used.
    EXPECT_EQ(Take(), Lines{"get 0 id 8 -> 0"});
    m_driver.Seed(0, SimKsKey::Plain(0, 8), 5);
    ASSERT_TRUE(Get("AURGLOB-Technology Type", type));
    EXPECT_EQ(type, 4);

    // A technology the panel does not name reads as Custom, with success.
    m_driver.Seed(0, SimKsKey::Plain(0, 8), 4);
    NuvUTSControlValue value;
    value.m_name = "AURGLOB-Technology Type";
    ASSERT_TRUE(GetKernelControl(m_record, m_record.m_device, value));
    EXPECT_EQ(value.m_textValue, "AURGLOB-Custom");
    EXPECT_EQ(value.m_intValue, 0);

    // A failed input-mode read fails the read.
    m_driver.Seed(0, SimKsKey::Plain(0, 8), 1);
    // Technology 1 cannot be told apart without the input mode, so there is no fallback type when
    // that read is refused.
    m_driver.Refuse(0, SimKsKey::Plain(3, 4));
    EXPECT_FALSE(Get("AURGLOB-Technology Type", type));
}

TEST_F(KernelTranslation, AmhdAfterZyrahdReadsAsZyrahd)
{
    // Starting from mode 0 makes sure that the mode 1 found at the end was written by the ZYRAHD
    // step. The AMHD step sends only the technology and leaves the mode as it was.
    SeedInputMode(0);
    ASSERT_TRUE(SetText("AURGLOB-Technology Type", "AURGLOB-ZYRAHD"));
    ASSERT_TRUE(SetText("AURGLOB-Technology Type", "AURGLOB-AMHD"));
    int32_t type = -1;
    ASSERT_TRUE(Get("AURGLOB-Technology Type", type));
    EXPECT_EQ(type, 1); // the input mode is still 2-0-1
}

TEST_F(KernelTranslation, GeqBandFollowsTheDriversBandCount)
{
    struct Case
    {
        std::optional<int32_t> count; // none: the count read is refused
        const char* name;
        bool ok;
        Lines lines;
    };
    // The same frequency has a different word in each layout: 1000 Hz is word 5 of ten bands but
    // word 2 of five. A refused count is treated as ten bands, while a count of 7 stops the set
    // after the read. 100 Hz exists only in the five-band layout and 200 Hz is not in it, so those
    // sets fail without a write.
    const Case cases[] = {
        {10, "GEQ-1000Hz Gain", true, {"get 7 id 5 -> 10", "set 7 id 4 word 5 = -3"}},
        {5, "GEQ-1000Hz Gain", true, {"get 7 id 5 -> 5", "set 7 id 4 word 2 = -3"}},
        {std::nullopt, "GEQ-1000Hz Gain", true, {"get 7 id 5 refused", "set 7 id 4 word 5 = -3"}},
        {7, "GEQ-1000Hz Gain", false, {"get 7 id 5 -> 7"}},
        {10, "GEQ-100Hz Gain", false, {"get 7 id 5 -> 10"}},
        {5, "GEQ-100Hz Gain", true, {"get 7 id 5 -> 5", "set 7 id 4 word 0 = -3"}},
        {10, "GEQ-16000Hz Gain", true, {"get 7 id 5 -> 10", "set 7 id 4 word 9 = -3"}},
        {5, "GEQ-200Hz Gain", false, {"get 7 id 5 -> 5"}},
        // The gains of the whole equaliser are plain requests.
        {5, "GEQ-Bypass Gain", true, {"set 7 id 3 = -3"}},
    };
    for (const Case& c : cases)
    {
        if (c.count)
            SeedBands(*c.count);
        else
            m_driver.FailNext(0, SimKsKey::Plain(7, 5), 1);
        EXPECT_EQ(Set(c.name, -3), c.ok) << c.name;
        EXPECT_EQ(Take(), c.lines) << c.name;
    }
    // The last case left five bands, which would send the read to word 2. With ten it goes to word
    // 5, where the earlier cases stored -3.
    SeedBands(10);
    int32_t gain = 0;
    ASSERT_TRUE(Get("GEQ-1000Hz Gain", gain));
    EXPECT_EQ(gain, -3);
    // A read asks for the band count again, just as a set does, so the layout is not remembered
    // between calls.
    EXPECT_EQ(Take(), (Lines{"get 7 id 5 -> 10", "get 7 id 4 word 5 -> -3"}));
}
} // namespace
