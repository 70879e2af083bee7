/*
 * Computes window positions, font heights and canvas sizes from plain integers, with no state
 * between calls. Font sizes take two steps: BatteryFontTenths gives tenths of a point, and
 * PointFontLogicalHeight turns them into a pixel height through MulDivRounded.
 */
#include "KitLayout.h"

#include <cstdlib>

namespace nuv::kit
{
KitPoint PlaceWindowBesideTaskbar(int screenWidth, int screenHeight, const TaskbarInfo& taskbar, int width,
                                  int height, bool centred)
{
    const int W = screenWidth;
    const int H = screenHeight;
    const int tw = taskbar.right - taskbar.left;
    const int th = taskbar.bottom - taskbar.top;
    if (taskbar.autoHide)
        return {W / 2 - width / 2, H / 2 - height / 2};
    if (centred)
    {
        switch (taskbar.edge)
        {
        // The free area runs from tw to W, so its middle is (tw + W) / 2: with tw 60, W 1920 and
        // width 400, x is 990 - 200 = 790.
        case TaskbarLeft: return {(tw + W) / 2 - width / 2, H / 2 - height / 2};
        case TaskbarTop: return {W / 2 - width / 2, (th + H) / 2 - height / 2};
        case TaskbarRight: return {(W - tw) / 2 - width / 2, H / 2 - height / 2};
        case TaskbarBottom: return {W / 2 - width / 2, (H - th) / 2 - height / 2};
        default: return {0, 0};
        }
    }
    switch (taskbar.edge)
    {
    case TaskbarLeft: return {tw + 10, H - height - 10};
    case TaskbarTop: return {W - width - 10, th + 10};
    case TaskbarRight: return {W - tw - width - 10, H - height - 10};
    case TaskbarBottom: return {W - width - 10, H - th - height - 10};
    default: return {0, 0};
    }
}

int MulDivRounded(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Adding half the divisor before truncating rounds halves up, and the sign returns afterwards:
    // 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

PointFontTenths BatteryFontTenths(int horizontalDpi, bool windowsXp)
{
    if (horizontalDpi <= 0)
        horizontalDpi = 96;
    if (windowsXp)
        return {10440 / horizontalDpi, 16560 / horizontalDpi, 8640 / horizontalDpi};
    // At 96 DPI this is 120, 180 and 97 (97.5 truncated); at 120 DPI it is 96, 144 and 78.
    return {11520 / horizontalDpi, 17280 / horizontalDpi, 9360 / horizontalDpi};
}

int PointFontLogicalHeight(int tenthsOfPoint, int verticalDpi)
{
    // 720 is 72 points per inch times ten: 120 tenths at 96 DPI give -16.
    return -MulDivRounded(tenthsOfPoint, verticalDpi, 720);
}

bool IsWindowsXpVersion(unsigned major, unsigned minor)
{
    return major == 5 && minor == 1;
}

KitSize TextCanvasSize(const KitRect& control, const KitRect& dialog)
{
    const int right = control.right > dialog.right ? control.right : dialog.right;
    // A label from 215 to 235 on a dialog ending at 230 gets 20 + 5 = 25 rows.
    const int below = control.bottom > dialog.bottom ? control.bottom - dialog.bottom : 0;
    return {right - control.left, control.bottom - control.top + below};
}
} // namespace nuv::kit
