/*
 * Tests the layered dialog from creation to destruction: its canvas, the pristine copy of the
 * background, the drawn controls and the GDI+ lifetime behind them. Tests paint on the canvas or
 * send messages, then compare it pixel by pixel with the pristine copy. Resource use is checked by
 * taking live counts before and after the work. Nothing is read from the screen here, so most
 * dialogs stay hidden.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KitTestDialog.h"
#include "KitTestSupport.h"

using namespace nuv::kit::test;

namespace
{
// The complete line as the trace builds it, with scope prefix and line break, because Count is
// given the whole text.
const std::wstring kInitialize = L"CDDialog::CtrlGDIPLUS: Initialize gdiplus.\n";
const std::wstring kDeinitialize = L"CDDialog::CtrlGDIPLUS: Deinitialize gdiplus.\n";

bool DiffersSomewhere(Gdiplus::Bitmap* first, Gdiplus::Bitmap* second, const RECT& area)
{
    return !SamePixels(first, second, area);
}
} // namespace

TEST(GdiplusLifetime, FirstDialogStartsAndLastStops)
{
    TraceRecorder traces;
    {
        auto first = std::make_unique<CKitTestDlg>();
        ASSERT_TRUE(first->CreateOn());
        auto second = std::make_unique<CKitTestDlg>();
        ASSERT_TRUE(second->CreateOn());
        EXPECT_EQ(traces.Count(kInitialize), 1u);
        // Ends the first dialog while the second lives. Stopping GDI+ here would break the second
        // dialog's canvas, which is why its width is read right after.
        first.reset();
        EXPECT_EQ(traces.Count(kDeinitialize), 0u) << "the second dialog still draws";
        EXPECT_EQ(second->GetCanvas()->GetWidth(), 200u);
    }
    EXPECT_EQ(traces.Count(kInitialize), 1u);
    EXPECT_EQ(traces.Count(kDeinitialize), 1u);
    EXPECT_EQ(traces.Lines().size(), 2u) << "no Trap";

    // A later dialog starts it again.
    {
        CKitTestDlg again;
        ASSERT_TRUE(again.CreateOn());
    }
    EXPECT_EQ(traces.Count(kInitialize), 2u);
    EXPECT_EQ(traces.Count(kDeinitialize), 2u);
}

TEST(LayeredDialog, CanvasIsTheBackgroundAndTheWindowTakesItsSize)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    ASSERT_NE(dialog.GetCanvas(), nullptr);
    ASSERT_NE(dialog.GetPristineBackground(), nullptr);
    EXPECT_EQ(dialog.GetCanvas()->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(dialog.GetPristineBackground()->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_TRUE(SamePixels(dialog.GetCanvas(), dialog.GetPristineBackground(), RECT{0, 0, 200, 230}));
    const RECT rect = dialog.ScreenRect();
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 230);
    EXPECT_TRUE(dialog.GetExStyle() & WS_EX_LAYERED);
    // Transparent outside the rounded corners, opaque inside.
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 0, 0) >> 24, 0u);
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 100, 60) >> 24, 0xFFu);
}

TEST(LayeredDialog, IndexedOrOpaqueBackgroundBecomesArgb)
{
    // Declared first and so destroyed last, after the dialog and the bitmap. GDI+ has to be
    // running for as long as such objects exist.
    GdiplusReference gdiplus;
    CKitTestDlg dialog;
    nuv::kit::KitBitmap opaque(new Gdiplus::Bitmap(60, 40, PixelFormat24bppRGB));
    ASSERT_TRUE(opaque);
    ASSERT_TRUE(dialog.CreateLayeredDialog(std::move(opaque), IDD_KIT_TEST));
    EXPECT_EQ(dialog.GetCanvas()->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_TRUE(dialog.AttachPicture(5, 5)) << "controls can draw into it";
}

TEST(LayeredDialog, MissingOrCorruptBackgroundMakesNoWindow)
{
    for (UINT id : {IDP_MISSING, IDP_CORRUPT})
    {
        CKitTestDlg dialog;
        // Taken just before the attempt, so a window that was created and then abandoned would
        // show up as a difference.
        const std::vector<HWND> before = ThreadWindows();
        nuv::kit::KitBitmap background = dialog.m_function.LoadPngResource(id);
        EXPECT_EQ(background.Width(), 0u) << id;
        EXPECT_EQ(background.Height(), 0u) << id;
        EXPECT_FALSE(dialog.CreateLayeredDialog(std::move(background), IDD_KIT_TEST)) << id;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << id;
        EXPECT_EQ(ThreadWindows(), before) << id;
    }
    CKitTestDlg dialog;
    EXPECT_FALSE(dialog.CreateLayeredDialog(dialog.m_function.LoadPngResource(180), 12345)) << "missing template";
    // The background itself was good, but a failed creation must not keep it as a canvas.
    EXPECT_EQ(dialog.GetCanvas(), nullptr);
}

TEST(LayeredDialog, RestoreControlAreaBringsBackOnlyTheControlsPixels)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    HWND control = dialog.GetDlgItem(IDC_KIT_PICTURE);
    dialog.Place(IDC_KIT_PICTURE, 40, 40);
    const RECT area = CanvasRectOf(dialog.m_hWnd, control);
    // An empty area would make the pixel comparisons below pass without testing anything.
    ASSERT_GT(area.right - area.left, 0);
    {
        Gdiplus::Graphics graphics(dialog.GetCanvas());
        Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
        graphics.FillRectangle(&red, 20, 20, 160, 160);
    }
    // Confirms that the red really reached the control's area. Otherwise the comparison after the
    // restore would hold even if the restore did nothing.
    ASSERT_TRUE(DiffersSomewhere(dialog.GetCanvas(), dialog.GetPristineBackground(), area));
    dialog.RestoreControlArea(control);
    EXPECT_TRUE(SamePixels(dialog.GetCanvas(), dialog.GetPristineBackground(), area));
    // One pixel left of the control, still inside the red square that spans 20 to 180 in both
    // directions. A restore that reached too far would wipe it.
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), area.left - 1, area.top), 0xFFFF0000u) << "outside stays";
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 25, 175), 0xFFFF0000u) << "outside stays";
}

TEST(LayeredDialog, ControlPartlyOffTheCanvasIsClipped)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    {
        Gdiplus::Graphics graphics(dialog.GetCanvas());
        Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
        graphics.FillRectangle(&red, 0, 0, 200, 230);
    }
    // On a canvas of 200 x 230 this leaves 10 x 10 pixels of the control inside, the area compared
    // below.
    dialog.Place(IDC_KIT_PICTURE, 190, 220);
    dialog.RestoreControlArea(dialog.GetDlgItem(IDC_KIT_PICTURE));
    EXPECT_TRUE(SamePixels(dialog.GetCanvas(), dialog.GetPristineBackground(), RECT{190, 220, 200, 230}));
}

TEST(LayeredDialog, RepaintsAndLoadsLeaveNothingBehind)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    // Taken after everything is built, so the counts hold only what the dialog needs to keep.
    // Whatever a repaint, state change or load leaves behind adds to them.
    const LiveCounts before = SnapshotLiveCounts();
    int updated = 0;
    for (int i = 0; i < 500; ++i)
    {
        CWindowDC dc(dialog.m_hWnd);
        updated += dialog.PaintLayered(dc.Get()) ? 1 : 0;
    }
    EXPECT_EQ(updated, 500) << "UpdateLayeredWindow takes every frame";
    for (int i = 0; i < 20; ++i)
    {
        dialog.m_button.SendMessage(WM_MOUSEHOVER);
        // Every hover is paired with a leave, so the button ends each round without the hover
        // state.
        dialog.m_button.SendMessage(WM_MOUSELEAVE);
        dialog.m_text.SetWindowText(i % 2 ? L"Smart Mode" : L"Full Mode");
    }
    for (int i = 0; i < 50; ++i)
    {
        nuv::kit::KitBitmap picture = dialog.m_function.LoadPngResource(193);
        EXPECT_EQ(picture.Width(), 400u);
    }
    EXPECT_EQ(SnapshotLiveCounts(), before);
}

TEST(LayeredDialog, RefreshMessagesRepaintAndTrace)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    // Created after the dialog so that the line about starting GDI+ is not among those compared.
    TraceRecorder traces;
    EXPECT_EQ(dialog.SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND), 1);
    // Answered with 1 but without a trace line: four messages are sent and three lines are
    // expected.
    EXPECT_EQ(dialog.SendMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)), 1);
    dialog.SendMessage(WM_SETTINGCHANGE);
    dialog.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(traces.Lines(), (std::vector<std::wstring>{L"CDDialog::OnPowerBroadcast: Refresh window.\n",
                                                         L"CDDialog::OnSettingChange: Refresh window.\n",
                                                         L"CDDialog::OnSysColorChange: Refresh window.\n"}));
    CWindowDC dc(dialog.m_hWnd);
    // TRUE tells Windows that the background is taken care of, so it erases nothing.
    EXPECT_EQ(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get())), TRUE);
}

TEST(LayeredDialog, DestroyReleasesTheCanvas)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    const LiveCounts built = SnapshotLiveCounts();
    ASSERT_TRUE(dialog.DestroyWindow());
    // The dialog object still exists here, so the release is tied to the window's end and not to
    // the destructor.
    EXPECT_EQ(dialog.GetCanvas(), nullptr);
    EXPECT_EQ(dialog.GetPristineBackground(), nullptr);
    EXPECT_EQ(dialog.m_text.GetImage(), nullptr);
    EXPECT_EQ(dialog.m_button.GetImage(CDButton::StateNormal), nullptr);
    // Canvas, pristine copy, picture, text canvas and four state images.
    EXPECT_EQ(SnapshotLiveCounts().bitmaps, built.bitmaps - 8);
}

TEST(LayeredDialog, DragOnTheFreeAreaKeepsTheFullWindowDragSetting)
{
    BOOL original = FALSE;
    // The setting belongs to the whole desktop, so it is saved here and written back at the end.
    // The assertions that can leave the test early all come before the first change, and the loop
    // uses EXPECT so that the last line is reached.
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &original, 0));
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    dialog.ShowWindow(SW_SHOWNA);
    for (BOOL setting : {TRUE, FALSE})
    {
        ::SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, setting, nullptr, 0);
        // The press starts the system's move loop, which the release ends.
        dialog.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
        // Both messages are posted, because a sent press could stay inside the move loop and the
        // release would then not be queued to end it.
        dialog.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
        PumpFor(200);
        // Starts as the opposite value, so a query that fails cannot pass for a kept setting.
        BOOL after = !setting;
        ::SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &after, 0);
        EXPECT_EQ(after, setting);
    }
    ::SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, original, nullptr, 0);
}
