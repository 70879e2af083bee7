/*
 * Checks the names, kinds, ranges and value names that the technology wrappers report against
 * tables of expected answers. Twenty technologies sit in one table, and a parameterised fixture
 * puts a fresh wrapper for each through the same rules; plain tests then pin single rows, naming
 * patterns and shared value lists. Some wrappers answer through a descriptor's functions and
 * others from fixed rows, so several tests pair one of each to hold both to the same contract.
 * Near the end a two-control probe technology counts calls to show when the lookup cache is built.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "NuvTechStringsWrapper.h"

// What the product documents about each technology as a whole: its control
// count and which of the optional functions it has (null descriptor: given
// as rows).
struct TechnologyCase
{
    // Written without the trailing dash, because it also serves as the test name; the name checks
    // add the dash themselves.
    const char* prefix;
    int32_t count;
    // A function pointer rather than an object, so the table stays plain data and each test gets a
    // new wrapper with nothing cached from an earlier one.
    NuvTechStringsWrapperBase (*make)();
    // Null for RC3D and HL. The slot test skips those two, and the range test does not hold them
    // to hasRange.
    const TechnologyDescriptor* descriptor;
    // This flag and the next two say whether the matching function pointer in the descriptor is
    // set. With a null descriptor they are false and have no effect on a check.
    bool hasValueNames;
    bool hasKind;
    // Also read by the range test: with a descriptor and false here, as for VXL, GetRange must
    // answer false for each control.
    bool hasRange;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TechnologyCase& c, std::ostream* os)
{
    *os << c.prefix;
}

namespace
{
template <class Wrapper>
NuvTechStringsWrapperBase Make()
{
    // Returned by value as the base type, so whatever a wrapper needs for its answers has to live
    // in the base part. This gives the different wrappers one common type for the tables.
    return Wrapper();
}

// Adding a technology or changing a count here also moves the total of 436 checked further down.
// The counts are compared with what the wrappers return, so they are expectations and not inputs.
const TechnologyCase kTechnologies[] = {
    {"AURGLOB", 4, &Make<NuvTechStringsWrapper_AurelGlobal>, &NuvTech::AURGLOB, true, true, true},
    {"AURVOICE", 24, &Make<NuvTechStringsWrapper_AurVoice>, &NuvTech::AURVOICE, true, true, true},
    {"AMHD", 31, &Make<NuvTechStringsWrapper_AMHD>, &NuvTech::AMHD, true, true, true},
    {"ZYRAHD", 19, &Make<NuvTechStringsWrapper_ZYRAHD>, &NuvTech::ZYRAHD, true, true, true},
    {"RDII", 21, &Make<NuvTechStringsWrapper_RDII>, &NuvTech::RDII, true, true, true},
    {"RDHP", 14, &Make<NuvTechStringsWrapper_RDHP>, &NuvTech::RDHP, true, true, true},
    {"RC3D", 22, &Make<NuvTechStringsWrapper_RC3D>, nullptr, false, false, false},
    {"SPHR", 22, &Make<NuvTechStringsWrapper_SPHR>, &NuvTech::SPHR, true, true, true},
    {"LVW", 22, &Make<NuvTechStringsWrapper_LVW>, &NuvTech::LVW, true, true, true},
    {"PEAKRA", 67, &Make<NuvTechStringsWrapper_PEAKRA>, &NuvTech::PEAKRA, true, true, true},
    {"VXL", 7, &Make<NuvTechStringsWrapper_VXL>, &NuvTech::VXL, false, true, false},
    {"VXLPLUS", 15, &Make<NuvTechStringsWrapper_VXLPLUS>, &NuvTech::VXLPLUS, false, true, false},
    {"NUV3D", 9, &Make<NuvTechStringsWrapper_NUV3D>, &NuvTech::NUV3D, true, true, false},
    {"BQ", 7, &Make<NuvTechStringsWrapper_Basquo>, &NuvTech::BQ, true, true, false},
    {"GEQ", 23, &Make<NuvTechStringsWrapper_GEQ>, &NuvTech::GEQ, false, true, true},
    {"PEQ51", 86, &Make<NuvTechStringsWrapper_PEQ51>, &NuvTech::PEQ51, false, true, true},
    {"HPF", 12, &Make<NuvTechStringsWrapper_HPF>, &NuvTech::HPF, true, false, true},
    {"HL", 6, &Make<NuvTechStringsWrapper_HL>, nullptr, false, false, false},
    {"GKERN", 10, &Make<NuvTechStringsWrapper_GKERN>, &NuvTech::GKERN, true, true, true},
    {"GPAPO", 15, &Make<NuvTechStringsWrapper_GPAPO>, &NuvTech::GPAPO, true, true, true},
};

// GetControlNames appends to its argument, so the list starts empty here to hold this wrapper's
// names alone.
NuvStringList ControlNames(const INuvTechStringsWrapper& wrapper)
{
    NuvStringList names;
    wrapper.GetControlNames(names);
    return names;
}

// Leaves out the returned count, which other tests compare with the list size. A control without
// values gives an empty list.
NuvStringList ValueNames(const INuvTechStringsWrapper& wrapper, int32_t index)
{
    NuvStringList names;
    wrapper.GetEnumValueNames(index, names);
    return names;
}

// GoogleTest wants parameter names that are unique and made of letters, digits or underscores; a
// prefix with a dash or a repeated prefix would break the registration.
std::string CaseName(const testing::TestParamInfo<TechnologyCase>& info)
{
    return info.param.prefix;
}
} // namespace

// GoogleTest constructs the fixture anew for each test and parameter, so no wrapper or cache is
// shared between cases.
class Technology : public testing::TestWithParam<TechnologyCase>
{
protected:
    NuvTechStringsWrapperBase m_wrapper = GetParam().make();
    // Initialised from m_wrapper, so it must stay declared after it: members are initialised in
    // declaration order.
    NuvStringList m_names = ControlNames(m_wrapper);
};

// Runs each of the six TEST_P bodies below once per table row, 6 x 20 = 120 tests.
INSTANTIATE_TEST_SUITE_P(TechCatalogue, Technology, testing::ValuesIn(kTechnologies), CaseName);

// Valid indexes run from 0 to count - 1. For AURGLOB with 4 controls, 0 to 3 must be described
// while 4 and -1 are refused.
TEST_P(Technology, HasItsControlCount)
{
    const int32_t count = GetParam().count;
    EXPECT_EQ(m_names.size(), static_cast<size_t>(count));
    TechControlDescriptor descriptor;
    for (int32_t i = 0; i < count; ++i)
        EXPECT_TRUE(m_wrapper.GetDescriptor(i, descriptor)) << i;
    EXPECT_FALSE(m_wrapper.GetDescriptor(count, descriptor));
    EXPECT_FALSE(m_wrapper.GetDescriptor(-1, descriptor));
}

TEST_P(Technology, NamesArePrefixedUniqueAndInIndexOrder)
{
    // The dash keeps similar prefixes apart: "VXL-" does not match a name that starts with
    // "VXLPLUS-".
    const std::string prefix = std::string(GetParam().prefix) + "-";
    std::set<std::string> seen;
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        const std::string& name = m_names[i];
        EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        // A bare prefix would pass the comparison above, so something must follow the dash.
        EXPECT_GT(name.size(), prefix.size()) << name;
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;

        TechControlDescriptor descriptor;
        // Ties the two views together: a name's position in the list is the index under which its
        // descriptor is found.
        ASSERT_TRUE(m_wrapper.GetDescriptor(static_cast<int32_t>(i), descriptor));
        EXPECT_STREQ(descriptor.name, name.c_str());
        EXPECT_EQ(descriptor.index, static_cast<int32_t>(i));
    }
}

// Compares three sources for each control: the kind, the value names from GetEnumValueNames, and
// the enumeration part of the descriptor. A kind changed without its value list, or the reverse,
// fails here.
TEST_P(Technology, EnumerationsAndOnlyThemHaveValueNames)
{
    for (int32_t i = 0; i < GetParam().count; ++i)
    {
        const std::string& name = m_names[i];
        const int32_t kind = m_wrapper.GetKind(i);
        NuvStringList values;
        const int32_t count = m_wrapper.GetEnumValueNames(i, values);
        EXPECT_EQ(count, static_cast<int32_t>(values.size())) << name;
        // SPHR-Profile Type is the one enumeration allowed to have no values; kRowCases pins it
        // with a value count of 0.
        if (kind == NuvTech::kKindEnumeration && name != "SPHR-Profile Type")
        {
            EXPECT_GT(count, 0) << name;
        }
        if (kind != NuvTech::kKindEnumeration)
        {
            EXPECT_EQ(count, 0) << name;
        }
        // A set drops duplicates, so equal sizes mean that no value name occurs twice within one
        // control.
        std::set<std::string> distinct(values.begin(), values.end());
        EXPECT_EQ(distinct.size(), values.size()) << name;
        for (const std::string& value : values)
            EXPECT_FALSE(value.empty()) << name;

        TechControlDescriptor descriptor;
        ASSERT_TRUE(m_wrapper.GetDescriptor(i, descriptor));
        EXPECT_EQ(descriptor.kind, kind) << name;
        // Has to be fatal: the loop below uses count to index both the list and the descriptor's
        // array.
        ASSERT_EQ(descriptor.enumeration.count, count) << name;
        for (int32_t v = 0; v < count; ++v)
            EXPECT_EQ(values[v], descriptor.enumeration.valueNames[v]) << name;
        // An enumeration's bounds are the first and last value index, not a range from GetRange.
        // Four values give 0 to 3; the empty SPHR-Profile Type gives 0 to -1.
        if (kind == NuvTech::kKindEnumeration)
        {
            EXPECT_EQ(descriptor.min, 0) << name;
            EXPECT_EQ(descriptor.max, count - 1) << name;
        }
    }
}

TEST_P(Technology, RangesAreOrderedAndReachTheDescriptor)
{
    for (int32_t i = 0; i < GetParam().count; ++i)
    {
        int32_t min = 0;
        int32_t max = 0;
        const bool ranged = m_wrapper.GetRange(i, min, max);
        // Fails when a range is reported although the descriptor has no range function.
        // Technologies without a descriptor are exempt, since their ranges come from rows.
        EXPECT_FALSE(ranged && !GetParam().hasRange && GetParam().descriptor) << m_names[i];
        if (ranged)
        {
            EXPECT_LE(min, max) << m_names[i];
        }

        TechControlDescriptor descriptor;
        ASSERT_TRUE(m_wrapper.GetDescriptor(i, descriptor));
        // Enumerations take their bounds from the value count, which the previous test checks, so
        // GetRange does not decide them.
        if (descriptor.kind == NuvTech::kKindEnumeration)
            continue;
        // A control without a range is described as 0 to 0. Callers cannot tell that from a real
        // range by the descriptor alone; the answer of GetRange can.
        EXPECT_EQ(descriptor.min, ranged ? min : 0) << m_names[i];
        EXPECT_EQ(descriptor.max, ranged ? max : 0) << m_names[i];
    }
}

// Covers the first index past the end, the next one, and one far beyond. HasItsControlCount checks
// that GetDescriptor refuses; here the other three queries must have a defined answer too.
TEST_P(Technology, BeyondTheTableThereIsNothing)
{
    const int32_t count = GetParam().count;
    // GEQ's kind function makes no bounds check and answers gain for any index tried other than 0,
    // so its wrapper says gain even past the table.
    const bool isGeq = std::string(GetParam().prefix) == "GEQ";
    for (int32_t index : {count, count + 1, count + 100})
    {
        EXPECT_EQ(m_wrapper.GetKind(index), isGeq ? NuvTech::kKindGain : NuvTech::kKindPlain) << index;
        // Starts with an entry so that the check for an empty list proves the call cleared it.
        NuvStringList values{"left over"};
        EXPECT_EQ(m_wrapper.GetEnumValueNames(index, values), 0);
        EXPECT_TRUE(values.empty());
        int32_t min = 7;
        int32_t max = 7;
        EXPECT_FALSE(m_wrapper.GetRange(index, min, max));
    }
}

// Looks each control up by index, by name, and through FindDescriptor, and expects the same
// control each time. Two controls mixed up in the name lookup would show as differing indexes.
TEST_P(Technology, EveryNameFindsItsOwnDescriptor)
{
    NuvTechStringsWrapperBase wrapper = m_wrapper;
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        TechControlDescriptor byIndex;
        TechControlDescriptor byName;
        ASSERT_TRUE(wrapper.GetDescriptor(static_cast<int32_t>(i), byIndex));
        ASSERT_TRUE(wrapper.GetDescriptorByName(m_names[i].c_str(), byName));
        EXPECT_EQ(byName.index, byIndex.index);
        EXPECT_EQ(byName.min, byIndex.min);
        EXPECT_EQ(byName.max, byIndex.max);
        EXPECT_EQ(byName.kind, byIndex.kind);
        const TechControlDescriptor* found = wrapper.FindDescriptor(m_names[i].c_str());
        ASSERT_NE(found, nullptr) << m_names[i];
        EXPECT_EQ(found->index, static_cast<int32_t>(i));
        EXPECT_EQ(found->max, byIndex.max);
    }
}

TEST(TechCatalogue, HoldsFourHundredAndThirtySixControls)
{
    // Adds up the names the wrappers really return, not the count column, so the total is
    // independent of the expectations in the table.
    size_t total = 0;
    for (const TechnologyCase& c : kTechnologies)
        total += ControlNames(c.make()).size();
    EXPECT_EQ(total, 436u);
}

TEST(TechCatalogue, DescriptorSlotsAreThoseDocumented)
{
    for (const TechnologyCase& c : kTechnologies)
    {
        SCOPED_TRACE(c.prefix);
        NuvStringList names = ControlNames(c.make());
        // RC3D and HL have no function slots to inspect; their rows are checked at the end of this
        // test.
        if (!c.descriptor)
            continue;
        // Fatal because init is called a few lines below; the other three slots may be null and
        // are only compared with the flags.
        ASSERT_NE(c.descriptor->init, nullptr);
        EXPECT_EQ(c.descriptor->valueNames != nullptr, c.hasValueNames);
        EXPECT_EQ(c.descriptor->kind != nullptr, c.hasKind);
        EXPECT_EQ(c.descriptor->range != nullptr, c.hasRange);

        TechnologyInfo info;
        c.descriptor->init(info);
        EXPECT_STREQ(info.prefix, c.prefix);
        // Stops before the loop if the count is wrong, since the loop uses it to index both name
        // lists.
        ASSERT_EQ(info.controlCount, c.count);
        for (int32_t i = 0; i < info.controlCount; ++i)
            EXPECT_EQ(names[i], info.controlNames[i]);
    }
    // The rows carry their own position as index.
    for (std::span<const TechControlDescriptor> rows : {NuvTech::RC3DRows(), NuvTech::HLRows()})
    {
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].index, static_cast<int32_t>(i)) << rows[i].name;
    }
}

TEST(TechCatalogue, OnlyTheGlobalEnableOfAurglobHasARange)
{
    NuvTechStringsWrapper_AurelGlobal wrapper;
    // Starts at -1 so that the expected minimum of 0 must have been written by the call and not
    // left from the initial value.
    int32_t min = -1;
    int32_t max = -1;
    ASSERT_TRUE(wrapper.GetRange(0, min, max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1);
    // The remaining three controls are enumerations, whose bounds come from their value lists, so
    // they have no range of their own.
    for (int32_t i = 1; i < 4; ++i)
    {
        EXPECT_FALSE(wrapper.GetRange(i, min, max)) << i;
        EXPECT_EQ(wrapper.GetKind(i), NuvTech::kKindEnumeration) << i;
    }
}

TEST(TechCatalogue, TechnologiesWithoutRangesDescribeZeroToZero)
{
    // These are the four technologies with a descriptor but no range function. Make turns them
    // into one base type, which the braced list needs, as its elements must share a type.
    for (NuvTechStringsWrapperBase wrapper : {Make<NuvTechStringsWrapper_VXL>(), Make<NuvTechStringsWrapper_VXLPLUS>(),
                                              Make<NuvTechStringsWrapper_NUV3D>(), Make<NuvTechStringsWrapper_Basquo>()})
    {
        NuvStringList names = ControlNames(wrapper);
        for (size_t i = 0; i < names.size(); ++i)
        {
            TechControlDescriptor descriptor;
            ASSERT_TRUE(wrapper.GetDescriptor(static_cast<int32_t>(i), descriptor));
            if (descriptor.kind == NuvTech::kKindEnumeration)
                continue;
            EXPECT_EQ(descriptor.min, 0) << names[i];
            EXPECT_EQ(descriptor.max, 0) << names[i];
        }
    }
}

TEST(TechCatalogue, IrregularFunctionAnswersAreKept)
{
    // GEQ's kind function answers gain everywhere but at the process enable.
    EXPECT_EQ(NuvTech::GEQ.kind(0), NuvTech::kKindPlain);
    // 23 is one past the last GEQ control and -1 lies before the first.
    // BeyondTheTableThereIsNothing makes its GEQ exception for this answer, so the two have to
    // change together.
    EXPECT_EQ(NuvTech::GEQ.kind(23), NuvTech::kKindGain);
    EXPECT_EQ(NuvTech::GEQ.kind(-1), NuvTech::kKindGain);

    // HPF has a value-names function that reports no values anywhere.
    TechEnumNames names{3, nullptr};
    // Indexes 0, 3 and 11 lie within HPF's 12 controls and 12 lies just past them. The count
    // starts at 3, so the first round shows that the function writes the zero.
    for (int32_t index : {0, 3, 11, 12})
    {
        EXPECT_EQ(NuvTech::HPF.valueNames(index, names), 0);
        EXPECT_EQ(names.count, 0);
    }

    // Asked for a control that is not an enumeration, a value-names function
    // clears the count.
    names = {5, nullptr};
    EXPECT_EQ(NuvTech::AMHD.valueNames(0, names), 0);
    EXPECT_EQ(names.count, 0);
    EXPECT_EQ(names.valueNames, nullptr);
}

namespace
{
// One control's full expected description, checked through both GetDescriptor and GetKind.
struct RowCase
{
    NuvTechStringsWrapperBase (*make)();
    int32_t index;
    const char* name;
    // Raw numbers of the kind constants: 0 is plain (RC3D index 14), 1 is enumeration and 2 is
    // level (AMHD index 9). Renumbering the constants would fail these rows.
    int32_t kind;
    int32_t min;
    int32_t max;
    // Zero unless the control is an enumeration; for one with values, max is this number minus 1.
    int32_t valueCount;
};

// A sample, not the full catalogue: it takes the first and last controls of the rule-built blocks,
// where a shifted index would show, and bounds that differ from their neighbours. The maximum of
// GKERN-Current Channel Mask is the largest int32_t, so code that computes max + 1 from a
// descriptor would overflow.
const RowCase kRowCases[] = {
    // The equaliser sections of PEAKRA, built by rule.
    {&Make<NuvTechStringsWrapper_PEAKRA>, 16, "PEAKRA-PEQ Left Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 17, "PEAKRA-PEQ Left Band 1 Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 18, "PEAKRA-PEQ Left Band 1 Gain", 3, -20, 12, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 19, "PEAKRA-PEQ Left Band 1 Frequency", 0, 20, 20000, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 20, "PEAKRA-PEQ Left Band 1 Q", 2, 25, 1600, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 33, "PEAKRA-PEQ Right Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 49, "PEAKRA-PEQ Right Band 4 Q", 2, 25, 1600, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 50, "PEAKRA-Volume Control Max Gain", 2, 25, 25600, 0},
    {&Make<NuvTechStringsWrapper_PEAKRA>, 66, "PEAKRA-Version", 0, 1, 1000, 0},
    // PEQ51, built by rule.
    {&Make<NuvTechStringsWrapper_PEQ51>, 5, "PEQ51-RS Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 6, "PEQ51-L B1 Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 25, "PEQ51-RS B4 Enable", 0, 0, 1, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 26, "PEQ51-L B1 Gain", 0, -20, 12, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 45, "PEQ51-RS B4 Gain", 0, -20, 12, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 46, "PEQ51-L B1 Freq", 0, 20, 20000, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 66, "PEQ51-L B1 Q", 2, 100, 1600, 0},
    {&Make<NuvTechStringsWrapper_PEQ51>, 85, "PEQ51-RS B4 Q", 2, 100, 1600, 0},
    // Rows: an enumeration with its highest index, and plain levels.
    {&Make<NuvTechStringsWrapper_RC3D>, 5, "RC3D-Rendering Mode", 1, 0, 3, 4},
    {&Make<NuvTechStringsWrapper_RC3D>, 13, "RC3D-Basquo Speaker Size", 1, 0, 7, 8},
    {&Make<NuvTechStringsWrapper_RC3D>, 14, "RC3D-Basquo Level", 0, 0, 100, 0},
    {&Make<NuvTechStringsWrapper_HL>, 4, "HL-Boost Gain", 3, -60, 48, 0},
    {&Make<NuvTechStringsWrapper_HL>, 5, "HL-Limiter Level", 0, 0, 100, 0},
    // Ranges out of the common pattern.
    {&Make<NuvTechStringsWrapper_LVW>, 3, "LVW-Bypass Gain", 3, -180, 12, 0},
    {&Make<NuvTechStringsWrapper_LVW>, 6, "LVW-Maximum Gain", 2, 25, 25600, 0},
    {&Make<NuvTechStringsWrapper_GKERN>, 1, "GKERN-Current Channel Mask", 0, 0, 2147483647, 0},
    {&Make<NuvTechStringsWrapper_GPAPO>, 1, "GPAPO-Current Tech", 1, 0, 19, 20},
    {&Make<NuvTechStringsWrapper_AMHD>, 8, "AMHD-Basquo Speaker Size", 1, 0, 7, 8},
    {&Make<NuvTechStringsWrapper_AMHD>, 9, "AMHD-Basquo Level", 2, 0, 100, 0},
    {&Make<NuvTechStringsWrapper_Basquo>, 5, "BQ-Level", 2, 0, 0, 0},
    {&Make<NuvTechStringsWrapper_SPHR>, 5, "SPHR-Profile Type", 1, 0, -1, 0},
    {&Make<NuvTechStringsWrapper_HPF>, 2, "HPF-Front Frequency", 0, 20, 20000, 0},
};
} // namespace

TEST(TechCatalogue, DocumentedRowsDescribeAsWritten)
{
    for (const RowCase& c : kRowCases)
    {
        SCOPED_TRACE(c.name);
        NuvTechStringsWrapperBase wrapper = c.make();
        TechControlDescriptor descriptor;
        ASSERT_TRUE(wrapper.GetDescriptor(c.index, descriptor));
        EXPECT_STREQ(descriptor.name, c.name);
        EXPECT_EQ(descriptor.index, c.index);
        EXPECT_EQ(descriptor.kind, c.kind);
        EXPECT_EQ(wrapper.GetKind(c.index), c.kind);
        EXPECT_EQ(descriptor.min, c.min);
        EXPECT_EQ(descriptor.max, c.max);
        EXPECT_EQ(descriptor.enumeration.count, c.valueCount);
    }
    NuvStringList techs = ValueNames(NuvTechStringsWrapper_GPAPO(), 1);
    // Fatal because front and back must not be called on an empty list.
    ASSERT_EQ(techs.size(), 20u);
    EXPECT_EQ(techs.front(), "GPAPO-AMHD");
    EXPECT_EQ(techs.back(), "GPAPO-HL");
    // The lists are compared in order, since a value's position is its index within the control's
    // 0 to max range.
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RC3D(), 5),
              (NuvStringList{"RC3D-User", "RC3D-Music", "RC3D-Movie", "RC3D-Game"}));
}

TEST(TechCatalogue, EqualiserNamesFollowTheirRules)
{
    NuvStringList peakra = ControlNames(NuvTechStringsWrapper_PEAKRA());
    // The first equaliser control of PEAKRA. Each side takes 1 enable plus 4 bands of 4
    // parameters, 17 controls, so Left fills 16 to 32 and Right 33 to 49.
    size_t index = 16;
    for (const char* side : {"Left", "Right"})
    {
        EXPECT_EQ(peakra[index++], std::string("PEAKRA-PEQ ") + side + " Enable");
        for (int band = 1; band <= 4; ++band)
        {
            for (const char* parameter : {"Enable", "Gain", "Frequency", "Q"})
            {
                EXPECT_EQ(peakra[index++],
                          std::string("PEAKRA-PEQ ") + side + " Band " + std::to_string(band) + " " + parameter);
            }
        }
    }
    // 16 + 2 x 17 = 50, the index where PEAKRA-Volume Control Max Gain follows in kRowCases.
    EXPECT_EQ(index, 50u);

    const char* channels[] = {"L", "R", "C", "LS", "RS"};
    NuvStringList expected{"PEQ51-Process Enable"};
    for (const char* channel : channels)
        expected.push_back(std::string("PEQ51-") + channel + " Enable");
    // Parameter is the outermost loop here, unlike PEAKRA, where all four parameters of a band
    // stand together. The index is 6 + 20 x parameter + 4 x channel + band - 1, counting parameter
    // and channel from 0: RS B4 Gain is 6 + 20 + 16 + 3 = 45.
    for (const char* parameter : {"Enable", "Gain", "Freq", "Q"})
    {
        for (const char* channel : channels)
        {
            for (int band = 1; band <= 4; ++band)
                expected.push_back(std::string("PEQ51-") + channel + " B" + std::to_string(band) + " " + parameter);
        }
    }
    // Compares the whole list, 1 + 5 + 4 x 5 x 4 = 86 names, so an extra or missing control fails
    // as well as a wrong name.
    EXPECT_EQ(ControlNames(NuvTechStringsWrapper_PEQ51()), expected);
}

// Technologies that share a list must give the same names in the same order, so that one value
// index means the same in each of them. A change to one of these lists has to reach all its users.
TEST(TechCatalogue, SharedValueListsAreIdenticalWhereverUsed)
{
    const NuvStringList sizes{"Basquo-40Hz",  "Basquo-60Hz",  "Basquo-100Hz", "Basquo-150Hz",
                              "Basquo-200Hz", "Basquo-250Hz", "Basquo-300Hz", "Basquo-400Hz"};
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_Basquo(), 4), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_AurVoice(), 17), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_AMHD(), 8), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_AMHD(), 11), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_ZYRAHD(), 5), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RDII(), 11), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RDHP(), 6), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RC3D(), 13), sizes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_SPHR(), 13), sizes);

    const NuvStringList modes3D{"NUV3D-Mono", "NUV3D-Single Speaker", "NUV3D-Stereo", "NUV3D-Extreme"};
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_AMHD(), 21), modes3D);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_ZYRAHD(), 9), modes3D);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_NUV3D(), 8), modes3D);

    const NuvStringList decoderModes{"RDII-Cinema", "RDII-Pro", "RDII-Music", "RDII-Mono", "RDII-LCRS"};
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RDII(), 2), decoderModes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_RDHP(), 4), decoderModes);

    const NuvStringList processModes{"Basquo-Mono", "Basquo-Stereo"};
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_AMHD(), 30), processModes);
    EXPECT_EQ(ValueNames(NuvTechStringsWrapper_Basquo(), 6), processModes);

    // Checks only that the three controls agree, not what the list holds.
    for (int32_t index : {10, 11, 12})
        EXPECT_EQ(ValueNames(NuvTechStringsWrapper_GPAPO(), index), ValueNames(NuvTechStringsWrapper_GPAPO(), 10));
}

TEST(TechStringsWrapper, GetControlNamesAppends)
{
    // An entry from a third technology that has to stay in front, untouched by both calls.
    NuvStringList names{"AMHD-Process Enable"};
    NuvTechStringsWrapper_AurelGlobal().GetControlNames(names);
    NuvTechStringsWrapper_HL().GetControlNames(names);
    // The last index read below is 10, so a shorter list must stop the test here.
    ASSERT_EQ(names.size(), 1u + 4u + 6u);
    EXPECT_EQ(names[0], "AMHD-Process Enable");
    EXPECT_EQ(names[1], "AURGLOB-Global Enable");
    EXPECT_EQ(names[4], "AURGLOB-Technology Type");
    EXPECT_EQ(names[5], "HL-Process Enable");
    EXPECT_EQ(names[10], "HL-Limiter Level");
}

// Unlike GetControlNames, this call replaces the list. One list is reused from call to call, so
// values left from the previous control would show up in the size or contents.
TEST(TechStringsWrapper, GetEnumValueNamesReplacesAndCounts)
{
    NuvTechStringsWrapper_AurelGlobal global;
    NuvStringList names{"stale", "stale"};
    EXPECT_EQ(global.GetEnumValueNames(1, names), 6);
    EXPECT_EQ(names, (NuvStringList{"AURGLOB-Custom", "AURGLOB-Internal", "AURGLOB-Headphone", "AURGLOB-External",
                                    "AURGLOB-Internal Surround", "AURGLOB-External Surround"}));
    EXPECT_EQ(global.GetEnumValueNames(2, names), 6);
    EXPECT_EQ(names.front(), "AURGLOB-Custom");
    EXPECT_EQ(names.back(), "AURGLOB-3D");
    // Index 0 is the global enable, which has a range but no values: the call answers 0 and also
    // empties the list.
    EXPECT_EQ(global.GetEnumValueNames(0, names), 0);
    EXPECT_TRUE(names.empty());

    names = {"stale"};
    EXPECT_EQ(NuvTechStringsWrapper_Basquo().GetEnumValueNames(4, names), 8);
    EXPECT_EQ(names.size(), 8u);

    // RC3D answers from rows, so the same replace-and-count rule is checked on that path as well.
    NuvTechStringsWrapper_RC3D rows;
    names = {"stale"};
    EXPECT_EQ(rows.GetEnumValueNames(5, names), 4);
    EXPECT_EQ(rows.GetEnumValueNames(4, names), 0);
    EXPECT_TRUE(names.empty());
}

TEST(TechStringsWrapper, NamesOfAnotherTechnologyAreNotFound)
{
    // One wrapper backed by functions and one backed by rows, so that both lookups are shown to
    // stay within their own technology.
    NuvTechStringsWrapper_ZYRAHD functions;
    NuvTechStringsWrapper_RC3D rows;
    TechControlDescriptor descriptor;
    EXPECT_FALSE(functions.GetDescriptorByName("AMHD-Process Enable", descriptor));
    // Names are matched with their case: ZYRAHD's names start with the upper-case prefix, so a
    // lookup that ignored case could find this one.
    EXPECT_FALSE(functions.GetDescriptorByName("zyrahd-process enable", descriptor));
    EXPECT_FALSE(rows.GetDescriptorByName("HL-Process Enable", descriptor));
    EXPECT_EQ(functions.FindDescriptor("AMHD-Process Enable"), nullptr);
    EXPECT_EQ(rows.FindDescriptor("HL-Process Enable"), nullptr);
}

TEST(TechStringsWrapper, NullOrEmptyNamesFindNothing)
{
    NuvTechStringsWrapper_AMHD functions;
    NuvTechStringsWrapper_HL rows;
    TechControlDescriptor descriptor;
    // The casts give both wrappers the same pointer type, which the braced list needs, and send
    // the calls through the interface.
    for (INuvTechStringsWrapper* wrapper : {static_cast<INuvTechStringsWrapper*>(&functions),
                                            static_cast<INuvTechStringsWrapper*>(&rows)})
    {
        EXPECT_FALSE(wrapper->GetDescriptorByName(nullptr, descriptor));
        EXPECT_FALSE(wrapper->GetDescriptorByName("", descriptor));
        EXPECT_EQ(wrapper->FindDescriptor(nullptr), nullptr);
        EXPECT_EQ(wrapper->FindDescriptor(""), nullptr);
    }
}

TEST(TechStringsWrapper, RowsAnswerNothingOutsideTheirTable)
{
    NuvTechStringsWrapper_RC3D rows;
    TechControlDescriptor descriptor;
    // RC3D has 22 controls, so 22 is the first index past the end; -1 and 1000 cover both sides
    // further out.
    for (int32_t index : {-1, 22, 1000})
    {
        // Rows give plain outside the table, whereas a kind function such as GEQ's may give
        // something else.
        EXPECT_EQ(rows.GetKind(index), NuvTech::kKindPlain);
        NuvStringList names{"stale"};
        EXPECT_EQ(rows.GetEnumValueNames(index, names), 0);
        EXPECT_TRUE(names.empty());
        int32_t min = 0;
        int32_t max = 0;
        EXPECT_FALSE(rows.GetRange(index, min, max));
        EXPECT_FALSE(rows.GetDescriptor(index, descriptor));
    }
}

namespace
{
// A technology that counts how often it is asked, to watch the cache.
int g_kindCalls = 0;
const char* const kProbeNames[] = {"PROBE-A", "PROBE-B"};

void ProbeInit(TechnologyInfo& info)
{
    // The count must match the length of kProbeNames; it also sets how many kind calls one cache
    // build makes.
    info = {"PROBE", "Probe", 2, kProbeNames};
}

int32_t ProbeKind(int32_t index)
{
    ++g_kindCalls;
    // The two controls get different kinds, so a found entry with kind level shows that it was
    // built for index 1.
    return index == 1 ? NuvTech::kKindLevel : NuvTech::kKindPlain;
}

// Only init and kind are set. The kind function is enough to count, as building an entry calls it
// once per control.
const TechnologyDescriptor kProbe{&ProbeInit, nullptr, &ProbeKind, nullptr};
} // namespace

TEST(TechStringsWrapper, FindDescriptorBuildsItsCacheOnce)
{
    // The counter is shared by the whole process, so it is reset in case the test runs more than
    // once.
    g_kindCalls = 0;
    NuvTechStringsWrapperBase wrapper(kProbe);
    // Constructing the wrapper builds nothing; the cost falls on the first FindDescriptor.
    EXPECT_EQ(g_kindCalls, 0);

    EXPECT_EQ(wrapper.FindDescriptor("PROBE-C"), nullptr);
    EXPECT_EQ(g_kindCalls, 2); // built anyway, one entry per control

    const TechControlDescriptor* found = wrapper.FindDescriptor("PROBE-B");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index, 1);
    EXPECT_EQ(found->kind, NuvTech::kKindLevel);
    // The same address, not just an equal entry: the pointer stays good across further lookups in
    // this wrapper.
    EXPECT_EQ(wrapper.FindDescriptor("PROBE-B"), found);
    EXPECT_EQ(g_kindCalls, 2);

    // A copy carries its own cache: no rebuilding, and its entries are its own.
    NuvTechStringsWrapperBase copy = wrapper;
    const TechControlDescriptor* inCopy = copy.FindDescriptor("PROBE-B");
    ASSERT_NE(inCopy, nullptr);
    // Pointers belong to the wrapper that returned them, so one obtained from the original does
    // not point into the copy.
    EXPECT_NE(inCopy, found);
    EXPECT_EQ(inCopy->kind, NuvTech::kKindLevel);
    EXPECT_EQ(g_kindCalls, 2);
}

TEST(TechStringsWrapper, KindsComeFromRowsOrFunctions)
{
    EXPECT_EQ(NuvTechStringsWrapper_RC3D().GetKind(14), NuvTech::kKindPlain);
    EXPECT_EQ(NuvTechStringsWrapper_AMHD().GetKind(9), NuvTech::kKindLevel);
    // HPF has no kind function, and plain is the fallback for that.
    EXPECT_EQ(NuvTechStringsWrapper_HPF().GetKind(3), NuvTech::kKindPlain);
    EXPECT_EQ(NuvTechStringsWrapper_GEQ().GetKind(500), NuvTech::kKindGain);
    // By the naming rule index 30 is PEQ51-R B1 Gain (6 + 20 + 4), yet its kind is plain: a name
    // ending in Gain does not imply the gain kind.
    EXPECT_EQ(NuvTechStringsWrapper_PEQ51().GetKind(30), NuvTech::kKindPlain);
}
