// What the user sees, read back from the screen under Xvfb: the canvas is
// what UpdateLayeredWindow shows, child windows draw nothing of their own.
#include <gtest/gtest.h>

#include "KitTestDialog.h"
#include "KitTestSupport.h"

using namespace nuv::kit::test;
using nuv::kit::KitBitmap;

namespace
{
constexpr int kX = 200;
constexpr int kY = 150;

bool Near(Gdiplus::ARGB actual, Gdiplus::ARGB expected, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return false;
    }
    return true;
}

// The canvas colour over black, as the screen shows it (opaque pixels only).
Gdiplus::ARGB Opaque(Gdiplus::ARGB canvas)
{
    return canvas | 0xFF000000u;
}

std::wstring ShotPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}
} // namespace

TEST(Screen, LayeredDialogShowsItsCanvasWithTransparentCorners)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn(180, kX, kY));
    const RECT area{kX, kY, kX + 200, kY + 230};
    PumpFor(200);
    KitBitmap under = CaptureScreen(area);
    ASSERT_TRUE(under);

    ASSERT_TRUE(dialog.AttachPicture(45, 24));
    ASSERT_TRUE(dialog.AttachText(L"Smart Mode", 50, 140));
    ASSERT_TRUE(dialog.AttachButton(12, 142));
    dialog.ShowWindow(SW_SHOWNA);
    dialog.m_button.PostMessage(WM_MOUSEHOVER, 0, MAKELPARAM(3, 3));
    // The X server shows the dialog in its own time: shots until the
    // button's hover image is there.
    KitBitmap shot;
    (void)PumpUntil(
        [&] {
            shot = CaptureScreen(area);
            return shot && Near(PixelAt(shot.Get(), 27, 152), kHoverColor);
        },
        5000);
    ASSERT_TRUE(shot);
    SavePng(shot.Get(), ShotPath(L"battery-kit-screen.png"));

    // Outside the rounded corner the screen shows what lay there before.
    EXPECT_EQ(PixelAt(shot.Get(), 0, 0), PixelAt(under.Get(), 0, 0));
    EXPECT_EQ(PixelAt(shot.Get(), 199, 229), PixelAt(under.Get(), 199, 229));
    // The panel, the picture and the button's hover image, as on the canvas.
    Gdiplus::Bitmap* canvas = dialog.GetCanvas();
    for (const POINT inside : {POINT{100, 120}, POINT{100, 215}, POINT{60, 40}, POINT{95, 40}})
        EXPECT_TRUE(Near(PixelAt(shot.Get(), inside.x, inside.y), Opaque(PixelAt(canvas, inside.x, inside.y))))
            << inside.x << "," << inside.y << std::hex << " screen " << PixelAt(shot.Get(), inside.x, inside.y)
            << " canvas " << PixelAt(canvas, inside.x, inside.y);
    EXPECT_TRUE(Near(PixelAt(shot.Get(), 50, 30), kPictureLeft));
    EXPECT_TRUE(Near(PixelAt(shot.Get(), 27, 152), kHoverColor)) << "no native button drawn over it";
    // The label's text: pixels lighter than the panel inside its canvas.
    const RECT text = CanvasRectOf(dialog.m_hWnd, dialog.m_text.m_hWnd);
    int light = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x)
            light += (PixelAt(shot.Get(), x, y) & 0xFF) > 0xA0 ? 1 : 0;
    EXPECT_GT(light, 20);
}
