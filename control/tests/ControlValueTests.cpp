/*
 * Checks the list of named control values, the string list and the conversions between wide text
 * and UTF-8. The batch tests build their input with Batch, run Find or Merge on it, and compare
 * either single entries or the one-line text that Describe makes of the whole batch. Order and
 * duplicates are part of what is compared, as both survive a merge. The conversion tests fill the
 * output with old text first, which shows that a failed call clears it.
 */
#include <gtest/gtest.h>

#include "NuvUTSControl.h"

namespace
{
// Builds a batch of integer entries in the order given. Names are not made unique, which the
// duplicate cases below rely on.
NuvUTSControlSettings Batch(std::initializer_list<std::pair<const char*, int>> values)
{
    NuvUTSControlSettings batch;
    for (const auto& [name, v] : values)
        batch.emplace_back(name, v);
    return batch;
}

// Writes each entry as name=integer plus a space, so {P,1},{Q,2} gives "P=1 Q=2 " with a trailing
// space. Kind and text do not show here; MergeCopiesKindAndText checks those field by field.
std::string Describe(const NuvUTSControlSettings& batch)
{
    std::string text;
    for (const auto& v : batch)
        text += v.m_name + "=" + std::to_string(v.m_intValue) + " ";
    return text;
}
} // namespace

TEST(ControlValue, KindsFollowTheConstructor)
{
    NuvUTSControlValue unset;
    EXPECT_EQ(unset.m_kind, NuvUTSControlValue::kUnset);
    EXPECT_EQ(unset.m_intValue, 0);
    EXPECT_STREQ(unset.GetText(), "");

    NuvUTSControlValue number("AMHD-Speechlift Level", 42);
    EXPECT_EQ(number.m_kind, NuvUTSControlValue::kInteger);
    EXPECT_EQ(number.m_intValue, 42);

    NuvUTSControlValue text("AURGLOB-Speaker Type", "AURGLOB-Internal");
    EXPECT_EQ(text.m_kind, NuvUTSControlValue::kText);
    EXPECT_EQ(text.m_intValue, 0);
    EXPECT_STREQ(text.GetText(), "AURGLOB-Internal");
}

TEST(ControlValue, SetTextKeepsTheInteger)
{
    NuvUTSControlValue value("AURGLOB-Content Type", 3);
    value.SetText("AURGLOB-Music");
    EXPECT_EQ(value.m_kind, NuvUTSControlValue::kText);
    EXPECT_EQ(value.m_intValue, 3);
    EXPECT_STREQ(value.GetText(), "AURGLOB-Music");
    // A null text is stored as an empty one, so GetText still returns a pointer that can be read.
    value.SetText(nullptr);
    ASSERT_NE(value.GetText(), nullptr);
    EXPECT_STREQ(value.GetText(), "");
}

TEST(ControlSettings, FindIsExactAndReturnsTheFirst)
{
    NuvUTSControlSettings empty;
    EXPECT_EQ(empty.Find("AURGLOB-Global Enable"), nullptr);

    NuvUTSControlSettings batch = Batch({{"aurglob-global enable", 1}, {"X-A", 1}, {"X-A", 2}});
    EXPECT_EQ(batch.Find("AURGLOB-Global Enable"), nullptr);
    ASSERT_NE(batch.Find("X-A"), nullptr);
    // Comparing addresses tells the two X-A entries apart: index 1 is the first of them.
    EXPECT_EQ(batch.Find("X-A"), &batch[1]);
    EXPECT_EQ(batch.Find(static_cast<const char*>(nullptr)), nullptr);
}

TEST(ControlSettings, BuildsNCopiesInOneStep)
{
    NuvUTSControlSettings batch(1, NuvUTSControlValue("GEQ-1000Hz Gain", -3));
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].m_intValue, -3);
}

TEST(ControlSettings, MergeOverwritesInPlaceAndAppendsInOrder)
{
    struct Case
    {
        const char* label;
        NuvUTSControlSettings base, other;
        std::string expected;
    };
    // In "overlay", Q is found in the base and changes from 2 to 5 in its place. R is not in the
    // base, so R=7 is appended; R=8 is then appended too instead of overwriting it, so names are
    // matched against the entries the base had before the merge.
    const Case cases[] = {
        {"overlay", Batch({{"P", 1}, {"Q", 2}}), Batch({{"Q", 5}, {"R", 7}, {"R", 8}}), "P=1 Q=5 R=7 R=8 "},
        {"empty other", Batch({{"P", 1}}), Batch({}), "P=1 "},
        {"empty base", Batch({}), Batch({{"A", 1}, {"A", 2}}), "A=1 A=2 "},
        // Only the first of two equal names in the base is overwritten, and
        // a later duplicate in other overwrites it again.
        {"duplicates in base", Batch({{"A", 1}, {"A", 2}}), Batch({{"A", 9}, {"A", 10}}), "A=10 A=2 "},
    };
    for (const Case& c : cases)
    {
        NuvUTSControlSettings merged = c.base;
        merged.Merge(c.other);
        EXPECT_EQ(Describe(merged), c.expected) << c.label;
    }
}

TEST(ControlSettings, MergeCopiesKindAndText)
{
    NuvUTSControlSettings base = Batch({{"AURGLOB-Speaker Type", 4}});
    NuvUTSControlSettings other;
    other.emplace_back("AURGLOB-Speaker Type", "AURGLOB-Headphone");
    base.Merge(other);
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].m_kind, NuvUTSControlValue::kText);
    EXPECT_STREQ(base[0].GetText(), "AURGLOB-Headphone");
}

TEST(StringList, AssignReplacesTheContent)
{
    NuvStringList list{"old"};
    // The null in the middle becomes an empty string and keeps its index, and the repeated name is
    // kept as well.
    const char* names[] = {"AMHD-Enable", nullptr, "AMHD-Enable"};
    list.Assign(3, names);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "AMHD-Enable");
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[2], "AMHD-Enable");
    EXPECT_TRUE(list.Contains("AMHD-Enable"));
    EXPECT_FALSE(list.Contains("old"));
}

TEST(TextConversion, RoundTripsNonAsciiText)
{
    // e-acute, the euro sign, a CJK ideograph and a character beyond the BMP.
    const std::wstring wide = L"Caf\u00e9 \u20ac \u97f3 \U0001F3B5";
    std::string narrow;
    WideToUtf8(wide.c_str(), narrow);
    // The four characters take 2, 3, 3 and 4 bytes. With 16-bit wchar_t the last one is a
    // surrogate pair, which has to be joined into one code point before it is encoded.
    EXPECT_EQ(narrow, "Caf\xC3\xA9 \xE2\x82\xAC \xE9\x9F\xB3 \xF0\x9F\x8E\xB5");
    std::wstring back;
    Utf8ToWide(narrow.c_str(), back);
    EXPECT_EQ(back, wide);
}

TEST(TextConversion, InvalidTextGivesEmpty)
{
    std::string narrow = "stale";
    // 0xD800 is a high surrogate that needs a low one after it, but L'b' follows. The valid 'a'
    // before it is dropped too: the result is empty, not a prefix.
    const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    WideToUtf8(loneSurrogate, narrow);
    EXPECT_EQ(narrow, "");

    // In order: a lead byte without its continuation, an overlong form of '/', an encoded
    // surrogate (U+D800), a code point above U+10FFFF, and a byte that UTF-8 never uses.
    const char* const badUtf8[] = {"\xC3", "a\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    for (const char* text : badUtf8)
    {
        std::wstring wide = L"stale";
        Utf8ToWide(text, wide);
        EXPECT_EQ(wide, L"") << "input " << ::testing::PrintToString(std::string(text));
    }
    std::wstring wide = L"stale";
    Utf8ToWide(nullptr, wide);
    EXPECT_EQ(wide, L"");
}
