/*
 * Table-driven checks of the launcher's string functions, with no process started and no file
 * touched. Each test walks its cases and names the failing one or compares whole strings, so a
 * stray space or line ending fails as well. The command line tests share kTemp as the program
 * path, and the profile tests compare complete file contents before and after the edit.
 */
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
    // Brings its own leading space, since each argument passed on is preceded by one; it is empty
    // when only switches were given.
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
    // A trailing backslash is left alone in "tr\" because nothing there gets quoted, but doubled
    // in "C:\Program Files\X\", where the closing quote follows it. In the case with "q r", two
    // backslashes before a quote become five.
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
    // The near misses fail for different reasons: "x/f2" has the switch in the middle, "/f" is too
    // short, "f2" lacks the slash and "/g2x" has another letter. A path with spaces arrives as one
    // argument and is taken without quotes.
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
        // Fresh for each case, so an empty expected name shows that no switch was recognised.
        std::wstring resultFile;
        EXPECT_EQ(BuildChildCommandLine(kTemp, c.arguments, resultFile), L"\"" + kTemp + L"\"" + c.tail);
        EXPECT_EQ(resultFile, c.resultFile);
    }
}

TEST(LauncherArguments, WithoutTheSwitchTheResultFileStaysAsItWas)
{
    // Starts with a value, which tells "left alone" apart from "set to empty".
    std::wstring resultFile = L"earlier";
    EXPECT_EQ(BuildChildCommandLine(kTemp, {L"x"}, resultFile), L"\"" + kTemp + L"\" x");
    EXPECT_EQ(resultFile, L"earlier");
}

TEST(LauncherArguments, TheResultCodeIsSetAsTheProfileCallSetsItKeepingEverythingElse)
{
    // A replaced key takes the caller's spelling, so " resultcode = 0" becomes "ResultCode=1605".
    // An added line ends in "\r\n" even where the file uses "\n", while the lines around it keep
    // their own endings.
    const struct
    {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "[ResponseResult]\r\nResultCode=1605\r\n"},
        {"[Setup]\r\nStep=3", "[Setup]\r\nStep=3\r\n[ResponseResult]\r\nResultCode=1605\r\n"},
        // The key's old value goes, every other line stays, names ignoring case and blanks.
        {"[a]\r\nx=1\r\n [responseresult] \r\nOther=y\r\n resultcode = 0\r\n[b]\r\nz=2\r\n",
         "[a]\r\nx=1\r\n [responseresult] \r\nOther=y\r\nResultCode=1605\r\n[b]\r\nz=2\r\n"},
        // A key the section lacks follows its last line, before its blank lines.
        {"[ResponseResult]\nOther=y\n\n[b]\nz=2\n", "[ResponseResult]\nOther=y\nResultCode=1605\r\n\n[b]\nz=2\n"},
        {"[ResponseResult]", "[ResponseResult]\r\nResultCode=1605\r\n"},
        // The same key in another section is not this one.
        {"[b]\r\nResultCode=7\r\n", "[b]\r\nResultCode=7\r\n[ResponseResult]\r\nResultCode=1605\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(WithProfileValue(c.before, "ResponseResult", "ResultCode", "1605"), c.after);
    }
    // UTF-16 with its mark stays UTF-16.
    const auto utf16 = [](const std::string& ascii) {
        // Low byte first, then a zero high byte, which is right for ASCII only. The zeros are
        // pushed one at a time because a string built from a literal would stop at the first.
        std::string bytes = "\xFF\xFE";
        for (char c : ascii)
        {
            bytes.push_back(c);
            bytes.push_back('\0');
        }
        return bytes;
    };
    // Also shows that the mark is kept out of the first line: with it in front, "[ResponseResult]"
    // would not be seen as a header and a second section would be added at the end.
    EXPECT_EQ(WithProfileValue(utf16("[ResponseResult]\r\nResultCode=0\r\n"), "ResponseResult", "ResultCode", "1605"),
              utf16("[ResponseResult]\r\nResultCode=1605\r\n"));
}
