#include <gtest/gtest.h>

#include "NuvLauncherArguments.h"

namespace
{
const std::wstring kTemp = L"C:\\Users\\me\\Temp\\Nuv0123456789ABCDEF\\Nuv1A2B.tmp";

struct ChoiceCase
{
    uint16_t architecture;
    uint16_t payload;
};

struct QuoteCase
{
    const wchar_t* argument;
    const wchar_t* quoted;
};

struct CommandLineCase
{
    std::vector<std::wstring> arguments;
    std::wstring tail; // the command line after the quoted temporary path
    std::wstring resultFile;
};
} // namespace

TEST(LauncherArguments, OnlyA32BitX86SystemRunsPayload101)
{
    const ChoiceCase cases[] = {
        {0, 101},      // INTEL
        {9, 102},      // AMD64
        {12, 102},     // ARM64
        {6, 102},      // IA64
        {5, 102},      // ARM
        {0xFFFF, 102}, // unknown
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(PayloadIdForArchitecture(c.architecture), c.payload) << "architecture " << c.architecture;
}

TEST(LauncherArguments, QuotesOnlyWhatTheChildWouldSplitOrUnquote)
{
    const QuoteCase cases[] = {
        {L"plain", L"plain"},
        {L"tr\\", L"tr\\"},
        {L"x/f2", L"x/f2"},
        {L"C:\\dir\\file", L"C:\\dir\\file"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"line\nfeed", L"\"line\nfeed\""},
        {L"v\vtab", L"\"v\vtab\""},
        {L"x\"y", L"\"x\\\"y\""},
        {L"C:\\Program Files\\X\\", L"\"C:\\Program Files\\X\\\\\""},
        {L"p\\\\\"q r", L"\"p\\\\\\\\\\\"q r\""},
        {L"a\\b c", L"\"a\\b c\""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << "argument [" << c.argument << "]";
}

TEST(LauncherArguments, ResultFileSwitchIsTakenOutAndTheLastOneWins)
{
    const CommandLineCase cases[] = {
        {{}, L"", L""},
        {{L"/f2"}, L"", L"c:\\checklog.log"},
        {{L"-F2Z:\\r.ini"}, L"", L"Z:\\r.ini"},
        {{L"/f2a", L"/F2b"}, L"", L"b"},
        {{L"/f2a", L"-f2"}, L"", L"c:\\checklog.log"},
        {{L"/F2C:\\Program Files\\r.ini"}, L"", L"C:\\Program Files\\r.ini"},
        {{L"x/f2", L"/f", L"f2", L"/g2x"}, L" x/f2 /f f2 /g2x", L""},
        {{L"plain", L"/f2r.ini", L"a b", L""}, L" plain \"a b\" \"\"", L"r.ini"},
    };
    for (const CommandLineCase& c : cases)
    {
        std::wstring resultFile;
        EXPECT_EQ(BuildChildCommandLine(kTemp, c.arguments, resultFile), L"\"" + kTemp + L"\"" + c.tail);
        EXPECT_EQ(resultFile, c.resultFile);
    }
}

TEST(LauncherArguments, WithoutTheSwitchTheResultFileStaysAsItWas)
{
    std::wstring resultFile = L"earlier";
    EXPECT_EQ(BuildChildCommandLine(kTemp, {L"x"}, resultFile), L"\"" + kTemp + L"\" x");
    EXPECT_EQ(resultFile, L"earlier");
}
