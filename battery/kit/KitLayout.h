#pragma once
// The arithmetic of the battery windows: where a window goes beside the
// taskbar, how big the point fonts are, how large a label's text canvas is.
// No window header here, so the rules can be tested and fuzzed natively.

namespace nuv::kit
{
struct KitPoint
{
    int x;
    int y;
    bool operator==(const KitPoint&) const = default;
};

struct KitSize
{
    int width;
    int height;
    bool operator==(const KitSize&) const = default;
};

struct KitRect
{
    int left;
    int top;
    int right;
    int bottom;
};

// The values of the shell's ABE_* edge codes.
enum TaskbarEdge : unsigned
{
    TaskbarLeft = 0,
    TaskbarTop = 1,
    TaskbarRight = 2,
    TaskbarBottom = 3,
};

// What the shell says about the taskbar (ABM_GETSTATE, ABM_GETTASKBARPOS).
struct TaskbarInfo
{
    bool autoHide;
    unsigned edge;
    int left;
    int right;
    int top;
    int bottom;
};

// Origin of a width x height window on a screenWidth x screenHeight screen:
// centred on the free area, or in the corner 10 pixels from the screen edge
// and the taskbar. An auto-hiding taskbar always centres on the whole screen;
// an unknown edge gives 0, 0. Every division truncates.
KitPoint PlaceWindowBesideTaskbar(int screenWidth, int screenHeight, const TaskbarInfo& taskbar, int width,
                                  int height, bool centred);

// (a * b) / c rounded half away from zero, as the Windows MulDiv does; 0 for c == 0.
int MulDivRounded(int a, int b, int c);

// Heights of the three battery fonts in tenths of a point: the first (bold),
// second (bold) and third (normal). They shrink with the horizontal DPI so
// that, turned into pixels with the vertical DPI, they keep about their
// 96-DPI size; Windows XP gets slightly smaller ones.
struct PointFontTenths
{
    int first;
    int second;
    int third;
};
PointFontTenths BatteryFontTenths(int horizontalDpi, bool windowsXp);

// LOGFONT height (negative: character height) of a point font.
int PointFontLogicalHeight(int tenthsOfPoint, int verticalDpi);

bool IsWindowsXpVersion(unsigned major, unsigned minor);

// A text label draws on a transparent canvas that reaches from its left edge
// to the dialog's right edge (or its own, when that lies further right), so a
// longer text can run on; it is as high as the label plus the part of the
// label below the dialog's bottom edge. Screen rectangles.
KitSize TextCanvasSize(const KitRect& control, const KitRect& dialog);
} // namespace nuv::kit
