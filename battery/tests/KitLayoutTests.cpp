/*
 * Checks the kit's layout arithmetic and trace formatting, mostly with fixed numbers that need no
 * window. Tables of cases feed the placement, font and text canvas functions, and each failure
 * prints its case. A few tests go through Function instead, to see that the real taskbar query,
 * the GDI fonts and the trace sink agree with the plain calculations.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include "Function.h"
#include "KitLayout.h"
#include "KitTestSupport.h"

using namespace nuv::kit;

namespace
{
// One row of the table. The corner cases keep 10 pixels from the taskbar and the screen edge: with
// a left taskbar 40 wide, x is 40 + 10 = 50 and y is 768 - 230 - 10 = 528. Centred on the same
// edge, x is 40 + (1326 - 200) / 2 = 603. An auto-hidden taskbar takes no room, so both modes
// centre on the full screen, and an unknown edge gives 0, 0.
struct PlacementCase
{
    const char* name;
    TaskbarInfo taskbar;
    bool centred;
    KitPoint expected;
};

// A 1366 x 768 screen and a 200 x 230 window, the main dialog's size.
const PlacementCase kPlacements[] = {
    {"left corner", {false, TaskbarLeft, 0, 40, 0, 768}, false, {50, 528}},
    {"left centred", {false, TaskbarLeft, 0, 40, 0, 768}, true, {603, 269}},
    {"top corner", {false, TaskbarTop, 0, 1366, 0, 30}, false, {1156, 40}},
    {"top centred", {false, TaskbarTop, 0, 1366, 0, 30}, true, {583, 284}},
    {"right corner", {false, TaskbarRight, 1326, 1366, 0, 768}, false, {1116, 528}},
    {"right centred", {false, TaskbarRight, 1326, 1366, 0, 768}, true, {563, 269}},
    {"bottom corner", {false, TaskbarBottom, 0, 1366, 728, 768}, false, {1156, 488}},
    {"bottom centred", {false, TaskbarBottom, 0, 1366, 728, 768}, true, {583, 249}},
    {"auto-hide corner", {true, TaskbarBottom, 0, 1366, 728, 768}, false, {583, 269}},
    {"auto-hide centred", {true, TaskbarLeft, 0, 40, 0, 768}, true, {583, 269}},
    {"unknown edge corner", {false, 7, 0, 1366, 728, 768}, false, {0, 0}},
    {"unknown edge centred", {false, 7, 0, 1366, 728, 768}, true, {0, 0}},
};

// Turns a variable argument list into the va_list that FormatTraceLine takes. The line is stored
// before va_end, after which the arguments may not be read.
std::wstring TraceOf(const wchar_t* scope, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring line = FormatTraceLine(scope, format, arguments);
    va_end(arguments);
    return line;
}
} // namespace

TEST(Placement, BesideTheTaskbarOnEachEdge)
{
    for (const auto& each : kPlacements)
        EXPECT_EQ(PlaceWindowBesideTaskbar(1366, 768, each.taskbar, 200, 230, each.centred), each.expected)
            << each.name;
}

TEST(Placement, RealQueryStaysOnTheScreen)
{
    // The real taskbar differs between machines, so only the lower bounds are checked.
    const POINT origin = Function::PlaceBesideTaskbar(200, 230, false);
    EXPECT_GE(origin.x, 0);
    EXPECT_GE(origin.y, 0);
}

// Pixel heights are fixed, so the point size has to shrink as the dpi grows. With 720 tenths of a
// point to the inch, 16 pixels take 120 tenths at 96 dpi but 80 at 144.
TEST(PointFonts, PixelHeightsStayAtEveryDpi)
{
    struct Case
    {
        int dpi;
        bool xp;
        int first, second, third; // pixels
    } cases[] = {
        {96, false, 16, 24, 13},
        {120, false, 16, 24, 13},
        {144, false, 16, 24, 13},
        {96, true, 14, 23, 12},
    };
    for (const auto& each : cases)
    {
        const PointFontTenths tenths = BatteryFontTenths(each.dpi, each.xp);
        // GDI reads a negative height as character height, without internal leading, hence the
        // minus sign.
        EXPECT_EQ(PointFontLogicalHeight(tenths.first, each.dpi), -each.first) << each.dpi << " xp " << each.xp;
        EXPECT_EQ(PointFontLogicalHeight(tenths.second, each.dpi), -each.second) << each.dpi << " xp " << each.xp;
        EXPECT_EQ(PointFontLogicalHeight(tenths.third, each.dpi), -each.third) << each.dpi << " xp " << each.xp;
    }
}

TEST(PointFonts, OnlyVersionFiveOneIsXp)
{
    EXPECT_TRUE(IsWindowsXpVersion(5, 1));
    EXPECT_FALSE(IsWindowsXpVersion(5, 2));
    EXPECT_FALSE(IsWindowsXpVersion(6, 1));
}

TEST(PointFonts, FunctionBuildsBoldAndNormalCalibri)
{
    const nuv::kit::test::LiveCounts before = nuv::kit::test::SnapshotLiveCounts();
    {
        Function function;
        const HFONT fonts[] = {function.GetFirstFont(), function.GetSecondFont(), function.GetThirdFont()};
        const LONG weights[] = {FW_BOLD, FW_BOLD, FW_NORMAL};
        for (int i = 0; i < 3; ++i)
        {
            LOGFONTW font{};
            ASSERT_EQ(GetObjectW(fonts[i], sizeof(font), &font), static_cast<int>(sizeof(font)));
            EXPECT_STREQ(font.lfFaceName, L"Calibri");
            EXPECT_EQ(font.lfWeight, weights[i]);
            EXPECT_LT(font.lfHeight, 0);
            EXPECT_EQ(font.lfItalic, 0);
        }
        // Function owns its three fonts: they exist while it does, and the count is back to its
        // start once it is gone.
        EXPECT_EQ(nuv::kit::test::SnapshotLiveCounts().fonts, before.fonts + 3);
    }
    EXPECT_EQ(nuv::kit::test::SnapshotLiveCounts(), before);
}

// Width runs from the control's left edge to the dialog's right edge, 300 - 150 = 150, unless the
// control itself reaches further: 370 - 250 = 120. Past the bottom, the height grows from the
// control's own 20 to 30.
TEST(TextCanvas, ReachesTheRightEdgeAndPastTheBottom)
{
    const KitRect dialog{100, 100, 300, 330};
    struct Case
    {
        const char* name;
        KitRect control;
        KitSize expected;
    } cases[] = {
        {"inside", {150, 240, 210, 256}, {150, 16}},
        {"past the right edge", {250, 240, 370, 256}, {120, 16}},
        {"past the bottom", {150, 320, 210, 340}, {150, 30}},
        {"past both", {280, 320, 320, 340}, {40, 30}},
        {"at the left edge", {100, 100, 300, 116}, {200, 16}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TextCanvasSize(each.control, dialog), each.expected) << each.name;
}

TEST(Trace, FormatsTheTextBeforeThePrefix)
{
    EXPECT_EQ(TraceOf(L"CDDialog::CtrlGDIPLUS", L"Initialize gdiplus.\n"), L"CDDialog::CtrlGDIPLUS: Initialize gdiplus.\n");
    EXPECT_EQ(TraceOf(L"Scope", L"%s %d", L"mode", 7), L"Scope: mode 7");
    // A '%' in the scope or in an argument is text, never a format.
    EXPECT_EQ(TraceOf(L"100%s", L"%s done", L"50%d"), L"100%s: 50%d done");
    EXPECT_EQ(TraceOf(L"Scope", L"%d%%", 90), L"Scope: 90%");
}

TEST(Trace, LongTextIsCutAtTheBuffer)
{
    const std::wstring text(70000, L'x');
    const std::wstring line = TraceOf(L"S", L"%s", text.c_str());
    // The prefix counts towards the limit, so 65532 of the 70000 characters remain after "S: ".
    EXPECT_EQ(line.size(), 65535u);
    EXPECT_EQ(line.substr(0, 3), L"S: ");
}

TEST(Trace, DisabledWritesNothingAndTheSinkSeesEveryLine)
{
    // Declared before the calls, since it can only record lines written while it exists.
    nuv::kit::test::TraceRecorder recorder;
    Function::Trace(false, L"Scope", L"hidden");
    Function::Trace(true, L"Scope", L"shown %d", 1);
    ASSERT_EQ(recorder.Lines().size(), 1u);
    EXPECT_EQ(recorder.Lines()[0], L"Scope: shown 1");
}

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDivRounded(97, 96, 720), 13);
    EXPECT_EQ(MulDivRounded(-97, 96, 720), -13);
    // The exact half: 7.5 becomes 8. A zero divisor gives 0 here, unlike the Win32 MulDiv, which
    // returns -1.
    EXPECT_EQ(MulDivRounded(15, 1, 2), 8);
    EXPECT_EQ(MulDivRounded(1, 1, 0), 0);
}
