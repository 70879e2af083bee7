// The battery program on a real display: the notification area of Wine's
// desktop process (shared by the prefix, so these tests run alone) and
// what the main dialog shows on the screen.
#include <gtest/gtest.h>

#include "NuvWineTray.h"
#include "VoltmindMessages.h"
#include "VoltmindTestSupport.h"
#include "resource.h"

using namespace voltmind_test;
using nuv::testing::WineTrayIconCount;
using nuv::kit::test::CaptureScreen;
using nuv::kit::test::PixelAt;
using nuv::kit::test::PumpFor;
using nuv::kit::test::PumpUntil;
using nuv::kit::KitBitmap;

namespace
{
bool Near(Gdiplus::ARGB actual, Gdiplus::ARGB expected)
{
    for (int shift : {0, 8, 16})
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 3 || e - a > 3)
            return false;
    }
    return true;
}

class Screen : public VoltmindTest
{
};
} // namespace

TEST(RealTray, AddsOneIconAndKeepsOneWhenTheTaskbarIsCreatedAgain)
{
    CWnd receiver;
    ASSERT_TRUE(receiver.CreateEx(0, L"", WS_POPUP, 0, 0, 0, 0, nullptr));
    const int before = WineTrayIconCount();
    {
        CSystemTray tray;
        ASSERT_TRUE(tray.Create(&receiver, nullptr)) << "the shell refused the icon";
        EXPECT_TRUE(tray.SetIcon(IDI_TRAY_FULL));
        // Wine's tray process takes an icon in its own time.
        EXPECT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before + 1; }, 5000));
        tray.SendMessage(::RegisterWindowMessageW(L"TaskbarCreated"));
        // A second icon would come as late: a pause for what must not come.
        PumpFor(300);
        EXPECT_FALSE(tray.IsHidden()) << "the shell still had it: brought up to date";
        EXPECT_EQ(WineTrayIconCount(), before + 1);
        EXPECT_TRUE(tray.SetIcon(IDI_TRAY_SMART));
    }
    EXPECT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before; }, 5000));
}

TEST_F(Screen, MainDialogShowsItsCanvasBesideTheTaskbar)
{
    VoltmindOptions options;
    options.iniFolder = m_folder.Path();
    m_dialog = std::make_unique<CVoltmindDlg>(std::move(options));
    m_app.m_pMainWnd = m_dialog.get();
    ASSERT_TRUE(m_dialog->BuildMainWindow());
    EXPECT_FALSE(Dialog().GetTray().IsHidden());
    ShowFromTray();
    Gdiplus::Bitmap* canvas = Dialog().GetCanvas();
    // The X server shows the dialog in its own time: shots until the panel's
    // middle is there.
    RECT place{};
    KitBitmap shot;
    (void)PumpUntil(
        [&] {
            if (!Dialog().IsWindowVisible())
                return false;
            Dialog().GetWindowRect(&place);
            shot = CaptureScreen(place);
            return shot && Near(PixelAt(shot.Get(), 100, 100), PixelAt(canvas, 100, 100) | 0xFF000000u);
        },
        5000);
    ASSERT_TRUE(Dialog().IsWindowVisible());
    ASSERT_TRUE(shot);
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    nuv::kit::test::SavePng(shot.Get(), std::wstring(folder) + L"voltmind-main.png");

    // The panel, the Full picture, the active F ring and the label's text.
    for (const POINT inside : {POINT{100, 100}, POINT{100, 57}, POINT{26, 195}, POINT{185, 18}})
        EXPECT_TRUE(Near(PixelAt(shot.Get(), inside.x, inside.y), PixelAt(canvas, inside.x, inside.y) | 0xFF000000u))
            << inside.x << "," << inside.y;
    int light = 0;
    for (int y = 140; y < 170; ++y)
        for (int x = 50; x < 190; ++x)
            light += (PixelAt(shot.Get(), x, y) & 0xFF) > 0xC0 ? 1 : 0;
    EXPECT_GT(light, 40) << "\"Smart Mode\" is drawn";
}
