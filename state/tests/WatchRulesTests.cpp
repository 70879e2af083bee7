// The pure rules under the watchers and the kept window position: companion
// entries and process names, the mutex debounce, shortcut titles and the
// clamp of a point to a monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvWatchRules.h"

namespace
{
TEST(WatchdogList, EntriesSplitAtTheFirstSemicolon)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* executable;
        const wchar_t* windowClass;
    };
    // In "a.exe;" the split is at 5 and the class starts at 6, the length of the text, where
    // substr gives an empty string. ";Cls" shows that the parser itself accepts an empty program
    // name.
    const Case cases[] = {
        {L"a.exe;Cls", L"a.exe", L"Cls"},
        {L"a.exe", L"a.exe", L""},
        {L"a.exe;", L"a.exe", L""},
        {L";Cls", L"", L"Cls"},
        {L"a.exe;Cls;More", L"a.exe", L"Cls;More"},
    };
    for (const Case& c : cases)
    {
        const NuvWatchEntry entry = ParseWatchEntry(c.text);
        EXPECT_EQ(entry.executableName, c.executable) << c.text;
        EXPECT_EQ(entry.windowClass, c.windowClass) << c.text;
    }
}

TEST(WatchdogList, ProcessNamesMatchAsSubstringsIgnoringCase)
{
    // "pan" matches at offset 3, across the difference in case.
    EXPECT_TRUE(ProcessNameMatches(L"NuvPanel.exe", L"pan"));
    EXPECT_TRUE(ProcessNameMatches(L"companion.exe", L"Companion.exe"));
    EXPECT_TRUE(ProcessNameMatches(L"COMPANION.EXE", L"companion.exe"));
    // The name with its ";" has 14 characters against 13, so the length check alone refuses it.
    EXPECT_FALSE(ProcessNameMatches(L"companion.exe", L"companion.exe;"));
    EXPECT_FALSE(ProcessNameMatches(L"a.exe", L"ab.exe"));
    EXPECT_FALSE(ProcessNameMatches(L"", L"a"));
}

TEST(MutexDebounce, WithoutDebounceTheFirstDifferenceFlips)
{
    NuvMutexDebounce debounce;
    // The state starts as unknown, so any first reading differs from it and, without debounce, is
    // taken at once.
    EXPECT_EQ(debounce.Take(kWatchAbsent, false), kWatchAbsent);
    EXPECT_EQ(debounce.Take(kWatchAbsent, true), kWatchNoChange);
    // Four present readings take the counter from 0 to 4, one short of the flip; the fifth flips
    // the state and clears the counter.
    for (int i = 1; i < NuvMutexDebounce::kFlipCount; ++i)
        EXPECT_EQ(debounce.Take(kWatchPresent, true), kWatchNoChange) << i;
    EXPECT_EQ(debounce.counter, NuvMutexDebounce::kFlipCount - 1);
    EXPECT_EQ(debounce.Take(kWatchPresent, true), kWatchPresent);
    EXPECT_EQ(debounce.counter, 0);
}

TEST(ShortcutTitle, OnlyPlainFileNamesNameAShortcut)
{
    // "...x" passes because only the exact names "." and ".." are refused, not leading dots.
    const std::wstring plain[] = {L"Aurel Sound", L"\u03A9mega Test", L"a.b", L"...x"};
    // The last title gives its length: without it the string would end at the null character and
    // be a plain "a".
    const std::wstring refused[] = {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"a*", L"a?", L"\"a\"", L"<a>",
                                    L"a|b", L"a\tb", std::wstring(L"a\0b", 3)};
    for (const std::wstring& title : plain)
        EXPECT_TRUE(IsPlainFileName(title)) << testing::PrintToString(title);
    for (const std::wstring& title : refused)
        EXPECT_FALSE(IsPlainFileName(title)) << testing::PrintToString(title);
}

TEST(ClampPoint, EachAxisEndsAtTheFarEdgeOrStartsAtTheNearOne)
{
    struct Case
    {
        NuvPixelRect bounds;
        int32_t width, height, x, y, outX, outY;
    };
    // In the third case 824 + 200 reaches 1024 exactly and the point stays put. The fifth has
    // bounds that do not start at zero: 0 lies left of 1024 and -500 above -200, so both axes move
    // to the near edge.
    const Case cases[] = {
        {{0, 0, 1024, 768}, 200, 100, 900, 700, 824, 668},
        {{0, 0, 1024, 768}, 200, 100, -10, -10, 0, 0},
        {{0, 0, 1024, 768}, 200, 100, 824, 668, 824, 668},
        {{0, 0, 1024, 768}, 1200, 100, 0, 0, -176, 0},
        {{1024, -200, 2048, 568}, 200, 100, 0, -500, 1024, -200},
        // Stored positions at the ends of the 32-bit range (an edited INI file).
        {{0, 0, 1024, 768}, 200, 100, INT32_MAX, INT32_MAX, 824, 668},
        {{0, 0, 1024, 768}, 200, 100, INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The clamp writes through its references, so it works on copies and the case keeps its
        // input for the messages.
        int32_t x = c.x, y = c.y;
        ClampPointToBounds(c.bounds, c.width, c.height, x, y);
        EXPECT_EQ(x, c.outX) << c.x;
        EXPECT_EQ(y, c.outY) << c.y;
    }
}
} // namespace
