/*
 * Checks the converters that translate between registry data and control values, with one table
 * for enumerations and one for binary blocks. The enumeration converters are plain functions that
 * turn a 32-bit number into a named value or back, mostly with the help of the catalogue's names.
 * The blob converters are objects that check a block, read one field out of it, or merge one value
 * into a stored block. Each table has one test that loops over its rows and runs them through the
 * same call. Separate tests cover unknown directions and the rounding of delay-line values. No
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ApoRegistryFixture.h"
#include "NuvPAPOUTSControlMap.h"
#include "NuvPAPOValueConverters.h"
#include "NuvTechCatalogue.h"

using apotest::Fields;
using apotest::Floats;

namespace
{
// The catalogue index of a control, looked up by name so that the cases below
// read like the control names they are about.
int32_t IndexOf(const TechnologyDescriptor& technology, const char* name)
{
    // The descriptor does not hold the control list itself; init fills it into this local, so it
    // has to run before the search.
    TechnologyInfo info;
    technology.init(info);
    for (int32_t i = 0; i < info.controlCount; ++i)
    {
        // The match is exact, including case, unlike the value names that some converters accept
        // in any case.
        if (std::strcmp(info.controlNames[i], name) == 0)
            return i;
    }
    // ADD_FAILURE does not stop the test. The caller goes on with index -1, so a misspelt control
    // name may be followed by a second failure from the converter.
    ADD_FAILURE() << name << " is not in the catalogue";
    return -1;
}

// One call of an enumeration converter and its expected outcome. The three results come last and
// have defaults, so a row that expects a refusal can end at converts.
struct EnumCase
{
    const char* what;
    NuvApoEnumConverter converter;
    const TechnologyDescriptor* technology; // null: no names source
    const char* control;
    int direction;
    uint32_t raw;       // read: the registry value
    const char* text;   // write: the control value's text
    bool converts;
    // Compared only in write rows that convert; textOut and intOut only in read rows that convert.
    uint32_t rawOut = 0;           // write result
    const char* textOut = nullptr; // read result
    int32_t intOut = 0;            // read result
};

constexpr int R = kNuvApoRead;
constexpr int W = kNuvApoWrite;

// In read rows the text is a placeholder, and in write rows raw is. The integer a read delivers
// need not equal raw: output mode 2 gives "AMHD-3-2-1" with integer 8. Reading and writing are not
// mirror images either: speaker type 5 reads as "AURGLOB-Custom", but writing that name is
// refused. Converters with their own lists set only the text, so their read rows expect the
// initial integer 42.
const EnumCase kEnumCases[] = {
    // EnumIndexConverter: raw = position, names without regard to ASCII case.
    {"index read", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Content Type", R, 2, "", true, 0, "GPAPO-Movie", 2},
    {"index read past the list", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Content Type", R, 6, "", false},
    {"index read of 0xFFFFFFFF", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Content Type", R, 0xFFFFFFFF, "", false},
    {"index without names", EnumIndexConverter, nullptr, "GPAPO-Content Type", R, 1, "", false},
    {"index write upper case", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Content Type", W, 0, "GPAPO-MOVIE", true, 2},
    {"index write lower case", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Current Tech", W, 0, "gpapo-geq", true, 8},
    {"index write prefix", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Content Type", W, 0, "GPAPO-Movi", false},
    {"index write unknown", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Speaker Mode", W, 0, "AURGLOB-Internal", false},
    {"index of a plain control", EnumIndexConverter, &NuvTech::GPAPO, "GPAPO-Process Enable", R, 0, "", false},
    // Remappings read a few raw values and write only those names back.
    {"output mode read 2", AmhdOutputModeConverter, &NuvTech::AMHD, "AMHD-Output Mode", R, 2, "", true, 0, "AMHD-3-2-1", 8},
    {"output mode read 3", AmhdOutputModeConverter, &NuvTech::AMHD, "AMHD-Output Mode", R, 3, "", false},
    {"output mode write", AmhdOutputModeConverter, &NuvTech::AMHD, "AMHD-Output Mode", W, 0, "amhd-headphone", true, 1},
    {"output mode unmapped name", AmhdOutputModeConverter, &NuvTech::AMHD, "AMHD-Output Mode", W, 0, "AMHD-2-0-1", false},
    {"3D mode read 0", Nuv3DModeConverter, &NuvTech::AMHD, "AMHD-Nuv 3D Mode", R, 0, "", true, 0, "NUV3D-Stereo", 2},
    {"3D mode read 2", Nuv3DModeConverter, &NuvTech::ZYRAHD, "ZYRAHD-Nuv 3D Mode", R, 2, "", true, 0, "NUV3D-Single Speaker", 1},
    {"3D mode write", Nuv3DModeConverter, &NuvTech::ZYRAHD, "ZYRAHD-Nuv 3D Mode", W, 0, "NUV3D-Extreme", true, 1},
    {"3D mode unmapped name", Nuv3DModeConverter, &NuvTech::AMHD, "AMHD-Nuv 3D Mode", W, 0, "NUV3D-Mono", false},
    {"surround read 1", RondelSurroundModeConverter, &NuvTech::RDHP, "RDHP-Rondel Surround Mode", R, 1, "", true, 0, "RDII-Music", 2},
    {"surround write", RondelSurroundModeConverter, &NuvTech::RDHP, "RDHP-Rondel Surround Mode", W, 0, "RDII-MUSIC", true, 1},
    {"surround unmapped name", RondelSurroundModeConverter, &NuvTech::RDHP, "RDHP-Rondel Surround Mode", W, 0, "RDII-Pro", false},
    {"remapping without names", RondelSurroundModeConverter, nullptr, "RDHP-Rondel Surround Mode", R, 0, "", false},
    {"remapping over an empty list", AmhdOutputModeConverter, &NuvTech::AMHD, "AMHD-Process Enable", R, 0, "", false},
    {"speaker read 5", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", R, 5, "", true, 0, "AURGLOB-Custom", 0},
    {"speaker read 4", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", R, 4, "", true, 0, "AURGLOB-External Surround", 5},
    {"speaker read 6", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", R, 6, "", true, 0, "AURGLOB-Internal Surround", 4},
    {"speaker read 7", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", R, 7, "", false},
    {"speaker write", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", W, 0, "AURGLOB-Internal Surround", true, 6},
    {"speaker custom is read-only", SpeakerTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Speaker Type", W, 0, "AURGLOB-Custom", false},
    {"content read 1", ContentTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Content Type", R, 1, "", true, 0, "AURGLOB-Music", 2},
    {"content read 6", ContentTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Content Type", R, 6, "", false},
    {"content write", ContentTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Content Type", W, 0, "aurglob-game", true, 4},
    {"content custom is read-only", ContentTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Content Type", W, 0, "AURGLOB-Custom", false},
    {"technology read 18", TechnologyTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Technology Type", R, 18, "", true, 0, "AURGLOB-RC3D", 7},
    {"technology read 8 (GEQ)", TechnologyTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Technology Type", R, 8, "", false},
    {"technology write", TechnologyTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Technology Type", W, 0, "AURGLOB-AURVOICE", true, 15},
    {"technology custom", TechnologyTypeConverter, &NuvTech::AURGLOB, "AURGLOB-Technology Type", W, 0, "AURGLOB-Custom", false},
    // Own lists: exact names only.
    {"speaker size read 7", BasquoSpeakerSizeConverter, nullptr, nullptr, R, 7, "", true, 0, "Basquo-400Hz", 42},
    {"speaker size read 8", BasquoSpeakerSizeConverter, nullptr, nullptr, R, 8, "", false},
    {"speaker size write", BasquoSpeakerSizeConverter, nullptr, nullptr, W, 0, "Basquo-60Hz", true, 1},
    {"speaker size other case", BasquoSpeakerSizeConverter, nullptr, nullptr, W, 0, "basquo-60hz", false},
    {"rendering read 3", Rc3dRenderingModeConverter, nullptr, nullptr, R, 3, "", true, 0, "RC3D-Game", 42},
    {"rendering write", Rc3dRenderingModeConverter, nullptr, nullptr, W, 0, "RC3D-Movie", true, 2},
    {"rendering other case", Rc3dRenderingModeConverter, nullptr, nullptr, W, 0, "rc3d-movie", false},
    {"rendering longer name", Rc3dRenderingModeConverter, nullptr, nullptr, W, 0, "RC3D-Movie ", false},
};
} // namespace

// Runs each row through its converter and compares only the outputs that belong to its direction.
TEST(ValueConverters, EnumerationFamilyTable)
{
    for (const EnumCase& c : kEnumCases)
    {
        SCOPED_TRACE(c.what);
        // Null names serve two kinds of row: converters with their own lists must work without
        // them, while those that depend on the catalogue must refuse.
        NuvApoValueNamesFn names = c.technology ? c.technology->valueNames : nullptr;
        // The lookup is skipped without a technology because such rows may have a null control
        // name, which strcmp must not be given.
        const int32_t index = c.technology ? IndexOf(*c.technology, c.control) : -1;
        // Integer 42 shows which converters leave the integer alone on reading.
        NuvUTSControlValue value("X-Control", 42);
        if (c.direction == W)
            value.SetText(c.text);
        // Copied after SetText, so it holds exactly what the converter receives.
        const NuvUTSControlValue before = value;
        uint32_t raw = c.raw;
        // A mismatch ends the whole test, so later rows do not run; the trace above names the row
        // that failed.
        ASSERT_EQ(c.converter(c.direction, raw, value, names, index), c.converts);
        if (!c.converts)
        {
            // A refused conversion must leave the caller's number as it was, for example
            // 0xFFFFFFFF after the read past the list.
            EXPECT_EQ(raw, c.raw);
            continue;
        }
        if (c.direction == W)
        {
            EXPECT_EQ(raw, c.rawOut);
        }
        else
        {
            // The value started as an integer, so a read must also switch its kind to text.
            EXPECT_EQ(value.m_kind, NuvUTSControlValue::kText);
            EXPECT_STREQ(value.GetText(), c.textOut);
            EXPECT_EQ(value.m_intValue, c.intOut);
        }
        // Holds in both directions: converting changes what the value contains, never which
        // control it belongs to.
        EXPECT_EQ(value.m_name, before.m_name);
    }
}

TEST(ValueConverters, OtherDirectionsFail)
{
    // The number and the text would both convert for this control, so the direction is the only
    // reason for EnumIndexConverter to refuse.
    uint32_t raw = 1;
    NuvUTSControlValue value("GPAPO-Content Type", "GPAPO-Movie");
    const int32_t index = IndexOf(NuvTech::GPAPO, "GPAPO-Content Type");
    EXPECT_FALSE(EnumIndexConverter(2, raw, value, NuvTech::GPAPO.valueNames, index));
    EXPECT_FALSE(BasquoSpeakerSizeConverter(-1, raw, value, nullptr, -1));
    // A well-formed HPF block, so that the refusal of operation 3 below cannot come from its
    // contents.
    NuvApoBlob blob = Fields({0, 1000, 2});
    EXPECT_FALSE(HpfFrequencyConverter().Convert(3, blob, value, blob));
    // Merging is a valid operation here; it is band 5 that is refused, since the block holds four
    // bands. The short block is not the reason, as merging over a short one succeeds in the table
    // below.
    EXPECT_FALSE(PeqBandGainConverter(5).Convert(kNuvApoBlobMerge, blob, value, blob));
}

namespace
{
NuvApoBlob DefaultPeq()
{
    // 21 fields of four bytes, 84 bytes in all: five leading fields, the last being the band count
    // 4, then four fields for each band. Band n starts at field 5 + 4 * (n - 1); its gain is the
    // second field and its Q the fourth.
    return Fields({0, 0, 0, 0, 4, 0, 0, 1000, 100, 0, 0, 1000, 100, 0, 0, 1000, 100, 0, 0, 1000, 100});
}

// One Convert call and its expected outcome. What blob and value mean depends on the operation,
// and readValue and merged matter only to their own operation.
struct BlobCase
{
    const char* what;
    NuvApoBlobConverter converter;
    int operation;
    NuvApoBlob blob;   // validate, read: the blob; merge: the stored blob
    int32_t value;     // merge: the control value
    bool converts;
    int32_t readValue = 0; // read result
    NuvApoBlob merged = {}; // merge result
};

// NaN fails every ordered comparison, so a range check written as "too small or too large" would
// let it through.
float Nan()
{
    return std::numeric_limits<float>::quiet_NaN();
}

// The default of each delay-line field, expected when the stored block is too short to merge into.
const float kHalf = 0.5f;

// Merging over a block that is too short yields the plain defaults and drops the control value:
// 880 merged over nothing gives frequency 1000. Merging does not check ranges either: order 9 is
// stored although validation accepts only 1 to 6. Delay-line reads multiply by 100, so 3e7 would
// be 3000000000, beyond int32_t, and is refused, while -2e7 still fits.
std::vector<BlobCase> BlobCases()
{
    const int V = kNuvApoBlobValidate;
    const int Rd = kNuvApoBlobRead;
    const int M = kNuvApoBlobMerge;
    // The fourth field lies beyond the three that HPF uses. Validation accepts the longer block,
    // and a merge must carry the 99 over unchanged.
    NuvApoBlob longHpf = Fields({1, 440, 3, 99});
    NuvApoBlob mergedLongHpf = Fields({1, 880, 3, 99});
    NuvApoBlob peqGain = DefaultPeq();
    // Band 3 starts at field 13, so its gain is field 14, at byte 56. In little-endian order -3 is
    // FD FF FF FF.
    peqGain[56] = 0xFD; // band 3 gain = -3
    peqGain[57] = peqGain[58] = peqGain[59] = 0xFF;
    NuvApoBlob peqQ = DefaultPeq();
    // Field 20, the last of the block, starts at byte 80. 800 is 0x0320, stored as 20 03; the
    // upper two bytes are already zero.
    peqQ[80] = 0x20; // band 4 Q = 800
    peqQ[81] = 0x03;
    return {
        {"HPF well-formed", HpfFrequencyConverter(), V, Fields({1, 20000, 6}), 0, true},
        {"HPF lowest", HpfOrderConverter(), V, Fields({0, 20, 1}), 0, true},
        {"HPF frequency 19", HpfFrequencyConverter(), V, Fields({0, 19, 2}), 0, false},
        {"HPF frequency 20001", HpfFrequencyConverter(), V, Fields({0, 20001, 2}), 0, false},
        {"HPF frequency negative", HpfFrequencyConverter(), V, Fields({0, -1000, 2}), 0, false},
        {"HPF order 0", HpfOrderConverter(), V, Fields({0, 1000, 0}), 0, false},
        {"HPF order 7", HpfOrderConverter(), V, Fields({0, 1000, 7}), 0, false},
        {"HPF 11 bytes", HpfEnableConverter(), V, NuvApoBlob(11, 0), 0, false},
        {"HPF longer", HpfEnableConverter(), V, longHpf, 0, true},
        {"HPF read enable", HpfEnableConverter(), Rd, Fields({-5, 440, 3}), 0, true, -5},
        {"HPF read order", HpfOrderConverter(), Rd, Fields({1, 440, 3}), 0, true, 3},
        {"HPF read short", HpfOrderConverter(), Rd, Fields({1, 440}), 0, false},
        {"HPF merge", HpfFrequencyConverter(), M, longHpf, 880, true, 0, mergedLongHpf},
        {"HPF merge unclamped", HpfOrderConverter(), M, Fields({1, 440, 3}), 9, true, 0, Fields({1, 440, 9})},
        {"HPF merge over nothing", HpfFrequencyConverter(), M, {}, 880, true, 0, Fields({0, 1000, 2})},
        {"PEQ 84 bytes", PeqBandQConverter(1), V, NuvApoBlob(84, 0), 0, true},
        {"PEQ 80 bytes", PeqBandQConverter(1), V, NuvApoBlob(80, 0), 0, false},
        {"PEQ read band 3 gain", PeqBandGainConverter(3), Rd, peqGain, 0, true, -3},
        {"PEQ read band count is nobody's", PeqBandEnableConverter(1), Rd, DefaultPeq(), 0, true, 0},
        {"PEQ merge band 4 Q", PeqBandQConverter(4), M, DefaultPeq(), 800, true, 0, peqQ},
        {"PEQ merge band 3 gain", PeqBandGainConverter(3), M, DefaultPeq(), -3, true, 0, peqGain},
        {"PEQ merge over short", PeqChannelEnableConverter(), M, NuvApoBlob(83, 7), 1, true, 0, DefaultPeq()},
        {"delay line 24 bytes", Rc3dDelayLineConverter(0), V, Floats({1, 2, 3, 4, 5, 6}), 0, true},
        {"delay line 28 bytes", Rc3dDelayLineConverter(0), V, Floats({1, 2, 3, 4, 5, 6, 7}), 0, false},
        {"delay line read", Rc3dDelayLineConverter(5), Rd, Floats({0, 0, 0, 0, 0, 0.53f}), 0, true, 53},
        {"delay line read negative", Rc3dDelayLineConverter(1), Rd, Floats({0, -0.25f, 0, 0, 0, 0}), 0, true, -24},
        {"delay line read NaN", Rc3dDelayLineConverter(2), Rd, Floats({0, 0, Nan(), 0, 0, 0}), 0, false},
        {"delay line read infinity", Rc3dDelayLineConverter(3), Rd,
         Floats({0, 0, 0, std::numeric_limits<float>::infinity(), 0, 0}), 0, false},
        {"delay line read too large", Rc3dDelayLineConverter(4), Rd, Floats({0, 0, 0, 0, 3e7f, 0}), 0, false},
        {"delay line read large", Rc3dDelayLineConverter(4), Rd, Floats({0, 0, 0, 0, -2e7f, 0}), 0, true, -2000000000},
        {"delay line merge", Rc3dDelayLineConverter(2), M, Floats({1, 1, 1, 1, 1, 1}), 53, true, 0,
         Floats({1, 1, 0.53f, 1, 1, 1})},
        {"delay line merge over short", Rc3dDelayLineConverter(2), M, Floats({1}), 53, true, 0,
         Floats({kHalf, kHalf, kHalf, kHalf, kHalf, kHalf})},
    };
}
} // namespace

TEST(ValueConverters, BlobFamilyTable)
{
    for (const BlobCase& c : BlobCases())
    {
        SCOPED_TRACE(c.what);
        NuvUTSControlValue value("X-Control", c.value);
        // A merge starts with two junk bytes in the output, which shows that the result is built
        // from the stored block and not from what the output held before.
        NuvApoBlob blob = c.operation == kNuvApoBlobMerge ? NuvApoBlob{9, 9} : c.blob;
        // The conditional yields a temporary copy in both cases, and binding it to a const
        // reference keeps it alive until the end of the iteration.
        const NuvApoBlob& stored = c.operation == kNuvApoBlobMerge ? c.blob : NuvApoBlob();
        ASSERT_EQ(c.converter.Convert(c.operation, blob, value, stored), c.converts);
        if (!c.converts)
            continue;
        if (c.operation == kNuvApoBlobRead)
        {
            EXPECT_EQ(value.m_kind, NuvUTSControlValue::kInteger);
            EXPECT_EQ(value.m_intValue, c.readValue);
        }
        if (c.operation == kNuvApoBlobMerge)
        {
            // Compares the length and every byte, so fields the merge should not touch are checked
            // along with the one it sets.
            EXPECT_EQ(blob, c.merged);
        }
    }
}

TEST(ValueConverters, DelayLineHundredthsRoundTrip)
{
    // Every hundredth the panels can send (the catalogue's 0 to 100, and well
    // beyond) reads back as itself. Negative values are outside every range:
    // the added hundredth pulls them one towards zero.
    for (int32_t hundredths = 0; hundredths <= 10000; ++hundredths)
    {
        NuvUTSControlValue value("RC3D-Delay Line Total Depth", hundredths);
        NuvApoBlob blob;
        // The stored block needs all six floats; with fewer, the merge would write defaults and
        // the value would be lost. For example, 53 is stored as 0.53f in the third field and must
        // read back as 53.
        ASSERT_TRUE(Rc3dDelayLineConverter(2).Convert(kNuvApoBlobMerge, blob, value, Floats({0, 0, 0, 0, 0, 0})));
        NuvUTSControlValue read("RC3D-Delay Line Total Depth", 0);
        ASSERT_TRUE(Rc3dDelayLineConverter(2).Convert(kNuvApoBlobRead, blob, read, NuvApoBlob()));
        // Exact equality is the point: most hundredths have no exact float form, and cutting off
        // the fraction after scaling could otherwise lose one.
        ASSERT_EQ(read.m_intValue, hundredths);
    }
}
