// The command line's text rules, without Windows calls.
#include <gtest/gtest.h>

#include "NuvCommandLineText.h"

namespace
{
// Checks the text functions that cut a command line into switches and read them.
// SplitCommandLineSwitches makes the tokens, IsHiddenSwitch and SwitchBeginsWith recognise one,
// SwitchValue takes its value, and HoldsWindowlessSwitch answers for a whole line. The rule behind
// most tables is that a key counts only where its token begins, so text inside a path or value
// cannot pass for a switch.
TEST(CommandLineText, SplitsAtRunsOfSlashesAndKeepsTrailingBlanks)
{
    const struct
    {
        const wchar_t* line;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"/h /f=\"Z:\\a b\\Skin.zip\"", {L"h ", L"f=\"Z:\\a b\\Skin.zip\""}},
        {L"/l=de-DE//x=Z:\\d.txt", {L"l=de-DE", L"x=Z:\\d.txt"}},
        {L"", {}},
        {L"///", {}},
        {L"lead/x=1", {L"lead", L"x=1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLineSwitches(c.line), c.tokens) << testing::PrintToString(std::wstring(c.line));
}

TEST(CommandLineText, ValuesAreTrimmedOfSpacesThenUnquotedOnce)
{
    // The number is where the value begins, the length of the key with its equals sign:
    // "korvia_model=" has 13 characters.
    EXPECT_EQ(SwitchValue(L"korvia_model= K1 ", 13), L"K1");
    EXPECT_EQ(SwitchValue(L"f= \"Z:\\a b\\S.zip\" ", 2), L"Z:\\a b\\S.zip");
    // One pair of quotes goes and the inner pair stays.
    EXPECT_EQ(SwitchValue(L"l=\"\"x\"\"", 2), L"\"x\"");
    // Tabs are not blanks here.
    EXPECT_EQ(SwitchValue(L"l=\tde", 2), L"\tde");
    EXPECT_EQ(SwitchValue(L"l=", 2), L"");
    // The offset lies beyond the one-character token; that gives an empty value.
    EXPECT_EQ(SwitchValue(L"l", 2), L"");
    // A single quote is no pair and is left as it is.
    EXPECT_EQ(UnquoteText(L"\""), L"\"");
}

TEST(CommandLineText, HiddenOnlyForTheLetterAlone)
{
    EXPECT_TRUE(IsHiddenSwitch(L"h"));
    EXPECT_TRUE(IsHiddenSwitch(L"h "));
    EXPECT_TRUE(IsHiddenSwitch(L" h"));
    EXPECT_FALSE(IsHiddenSwitch(L"t=Z:\\home\\t.xml"));
    EXPECT_FALSE(IsHiddenSwitch(L"H"));
    EXPECT_FALSE(IsHiddenSwitch(L"hh"));
}

TEST(CommandLineText, AKeyCountsOnlyWhereItsTokenBegins)
{
    // Leading spaces are skipped but a tab is not, and a key that is only the tail of a longer
    // name, as in "ap=1", does not count.
    const struct
    {
        const wchar_t* token;
        const wchar_t* key;
        bool begins;
    } cases[] = {
        {L"p=Default", L"p=", true},
        {L"  p=Default ", L"p=", true},
        {L"t=Z:\\shop=1\\tuning.xml ", L"p=", false},
        {L"t=Z:\\shop=1\\tuning.xml ", L"t=", true},
        {L"ap=1", L"p=", false},
        {L"p", L"p=", false},
        {L"", L"p=", false},
        {L"   ", L"p=", false},
        {L"korvia_model=K1", L"l=", false},
        {L"\tl=de", L"l=", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwitchBeginsWith(c.token, c.key), c.begins)
            << testing::PrintToString(std::wstring(c.token)) << " " << testing::PrintToString(std::wstring(c.key));
}

TEST(CommandLineText, WindowlessSwitches)
{
    const struct
    {
        const wchar_t* line;
        bool windowless;
    } cases[] = {
        {L"/p=Default", true},
        {L"/h /r={A}", true},
        {L"/codec_option=quillbook_U_series", true},
        {L"/h /f=p=.zip", false},
        {L"", false},
        // Blanks after the "/" are no part of the key, as for every switch.
        {L"/ p=Default", true},
        {L"/h /  r={A}", true},
        {L"/ codec_option=quillbook_U_series", true},
        // The text before the first "/" is a switch too.
        {L"p=Default", true},
        // A key inside a token begins nothing.
        {L"/t=Z:\\shop=1\\tuning.xml", false},
        {L"/ap=1/xr=2/mycodec_option=3", false},
        {L"/p", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsWindowlessSwitch(c.line), c.windowless) << testing::PrintToString(std::wstring(c.line));
}

TEST(CommandLineText, ArchiveBaseName)
{
    EXPECT_EQ(ArchiveBaseName(L"Z:\\a b\\Skin.zip"), L"Skin");
    // Only the last extension is cut off.
    EXPECT_EQ(ArchiveBaseName(L"Skin.v2.zip"), L"Skin.v2");
    // The drive's colon ends the folder part just as a backslash does.
    EXPECT_EQ(ArchiveBaseName(L"C:Skin.zip"), L"Skin");
    EXPECT_EQ(ArchiveBaseName(L"Z:\\folder\\"), L"");
    EXPECT_EQ(PathFileNamePart(L"Skin.zip"), L"Skin.zip");
}
} // namespace
