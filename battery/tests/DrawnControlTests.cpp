/*
 * Sends window messages and calls to drawn labels, pictures and buttons, and judges the result by
 * the dialog's canvas. An area that equals the pristine background has been restored or was not
 * drawn on; one that differs has something drawn. Buttons are told apart by the colour at their
 * centre, as each state's image has its own. Controls must be attached before their rectangles are
 * read, because attaching sets the place and, for pictures, the size.
 */
#include <gtest/gtest.h>

#include "KitTestDialog.h"
#include "KitTestSupport.h"

using namespace nuv::kit::test;

namespace
{
// The colour of the canvas in the middle of a control.
Gdiplus::ARGB CentreOf(CKitTestDlg& dialog, HWND control)
{
    // The rectangle is read afresh on each call, so this follows a control that has moved. A
    // control from x 20 to 60 is sampled at x 40.
    const RECT area = CanvasRectOf(dialog.m_hWnd, control);
    return PixelAt(dialog.GetCanvas(), (area.left + area.right) / 2, (area.top + area.bottom) / 2);
}

bool IsPristine(CKitTestDlg& dialog, const RECT& area)
{
    // Tells only whether something is drawn in the area, not what.
    return SamePixels(dialog.GetCanvas(), dialog.GetPristineBackground(), area);
}
} // namespace

TEST(DrawnStatic, PictureIsDrawnAtTheControlInItsOwnSize)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    ASSERT_TRUE(dialog.AttachPicture(20, 24));
    RECT rect{};
    dialog.m_picture.GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 40);
    EXPECT_EQ(rect.bottom - rect.top, 30);
    // The picture covers x 20 to 59 and y 24 to 53. The first two points lie inside it, one
    // towards each side; x 19 is the column just outside and must still show the background.
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 25, 30), kPictureLeft);
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 55, 50), kPictureRight);
    EXPECT_EQ(PixelAt(dialog.GetCanvas(), 19, 30), PixelAt(dialog.GetPristineBackground(), 19, 30));
}

TEST(DrawnStatic, MovedLabelLeavesPristinePixelsBehind)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    ASSERT_TRUE(dialog.AttachText(L"Label", 10, 110));
    // Taken before the move, since afterwards the control reports only its new place.
    const RECT before = CanvasRectOf(dialog.m_hWnd, dialog.m_text.m_hWnd);
    ASSERT_FALSE(IsPristine(dialog, before)) << "the text is drawn";

    // The new place is 60 pixels lower. The check of the old one relies on the redrawn label not
    // reaching back into it.
    dialog.Place(IDC_KIT_TEXT, 10, 170);
    const RECT after = CanvasRectOf(dialog.m_hWnd, dialog.m_text.m_hWnd);
    EXPECT_TRUE(IsPristine(dialog, before));
    EXPECT_FALSE(IsPristine(dialog, after)) << "drawn again at its new place";
}

TEST(DrawnStatic, HidingRestoresAndDoesNotRedraw)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    // Wine hides a child of a hidden window without any position message.
    dialog.ShowWindow(SW_SHOWNA);
    // Also proves that the text was drawn; without that, finding a pristine area after hiding
    // would mean nothing.
    const RECT text = CanvasRectOf(dialog.m_hWnd, dialog.m_text.m_hWnd);
    const RECT picture = CanvasRectOf(dialog.m_hWnd, dialog.m_picture.m_hWnd);
    ASSERT_FALSE(IsPristine(dialog, text));
    dialog.m_text.ShowWindow(SW_HIDE);
    dialog.m_picture.ShowWindow(SW_HIDE);
    EXPECT_TRUE(IsPristine(dialog, text));
    EXPECT_TRUE(IsPristine(dialog, picture));
    dialog.m_picture.ShowWindow(SW_SHOWNA);
    EXPECT_EQ(CentreOf(dialog, dialog.m_picture.m_hWnd), kPictureRight) << "showing draws it again";
}

TEST(DrawnStatic, NewTextReplacesTheOldOne)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    ASSERT_TRUE(dialog.AttachText(L"Smart Mode", 10, 110));
    const RECT area = CanvasRectOf(dialog.m_hWnd, dialog.m_text.m_hWnd);
    // The text is emptied first because going straight to another text would leave a changed area
    // either way and not show that the old letters were erased.
    dialog.m_text.SetWindowText(L"");
    EXPECT_TRUE(IsPristine(dialog, area)) << "an empty text leaves the background";
    dialog.m_text.SetWindowText(L"Full Mode");
    EXPECT_FALSE(IsPristine(dialog, area));
}

TEST(DrawnStatic, TextCanvasReachesTheDialogsRightEdgeOrTheControls)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    // Inside: to the dialog's right edge.
    ASSERT_TRUE(dialog.AttachText(L"Label", 30, 100));
    RECT control{};
    dialog.m_text.GetWindowRect(&control);
    const int controlHeight = control.bottom - control.top;
    // The dialog is 200 pixels wide and the label starts at 30, so the canvas is 200 - 30 = 170
    // wide, whatever the label's own width. The label ends above the bottom edge, so its height is
    // unchanged.
    EXPECT_EQ(dialog.m_text.GetImage()->GetWidth(), 170u);
    EXPECT_EQ(dialog.m_text.GetImage()->GetHeight(), static_cast<UINT>(controlHeight));
    const LOGFONTW& font = dialog.m_text.GetFont();
    LOGFONTW first{};
    ::GetObjectW(dialog.m_function.GetFirstFont(), sizeof(first), &first);
    EXPECT_EQ(font.lfHeight, first.lfHeight);
    EXPECT_EQ(dialog.m_text.GetColor(), 0xFFFFFFFFu);
}

TEST(DrawnStatic, TextCanvasOfALabelPastTheEdges)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    HWND item = dialog.GetDlgItem(IDC_KIT_TEXT);
    RECT control{};
    ::GetWindowRect(item, &control);
    // The item's size comes from the dialog template, and the position below is worked out from
    // it, so it is read before attaching.
    const int width = control.right - control.left;
    const int height = control.bottom - control.top;
    // Only 200 - 180 = 20 columns remain to the dialog's edge, so the wider label keeps its own
    // width. Its bottom lies at 230 + 5: a label 20 high starts at 215, ends at 235 and gets a
    // canvas 25 high.
    ASSERT_TRUE(dialog.AttachText(L"Label", 180, 230 - height + 5));
    EXPECT_EQ(dialog.m_text.GetImage()->GetWidth(), static_cast<UINT>(width)) << "past the right edge";
    EXPECT_EQ(dialog.m_text.GetImage()->GetHeight(), static_cast<UINT>(height + 5)) << "past the bottom by 5";
}

TEST(DrawnStatic, AlignmentFollowsTheStyles)
{
    using A = Gdiplus::StringAlignment;
    // Horizontal alignment is a value in the low style bits, while SS_CENTERIMAGE is a separate
    // flag, so the two must combine freely. WS_VISIBLE in the last case shows that unrelated bits
    // do not disturb the result.
    struct Case
    {
        DWORD style;
        A horizontal;
        A vertical;
    } cases[] = {
        {SS_LEFT, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear},
        {SS_RIGHT, Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentNear},
        {SS_CENTER, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentNear},
        {SS_CENTERIMAGE, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter},
        {SS_RIGHT | SS_CENTERIMAGE, Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentCenter},
        {SS_CENTER | SS_CENTERIMAGE | WS_VISIBLE, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter},
    };
    for (const auto& each : cases)
    {
        const CDStatic::TextAlignment alignment = CDStatic::AlignmentForStyle(each.style);
        EXPECT_EQ(alignment.horizontal, each.horizontal) << std::hex << each.style;
        EXPECT_EQ(alignment.vertical, each.vertical) << std::hex << each.style;
    }
}

TEST(DrawnStatic, FailedAttachLeavesTheItemAsItWas)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    const RECT screen = dialog.ScreenRect();
    HWND item = dialog.GetDlgItem(IDC_KIT_PICTURE);
    // An empty KitBitmap is not the same request as std::nullopt: the first asks for a picture
    // that has no pixels and must fail, the second asks for a text label.
    EXPECT_FALSE(AttachDrawnControl(IDC_KIT_PICTURE, nuv::kit::KitBitmap{}, dialog.m_picture, nullptr, 0xFF000000,
                                    dialog, screen))
        << "a picture that reads 0 x 0";
    EXPECT_EQ(CWnd::FromHandlePermanent(item), nullptr);
    EXPECT_FALSE(AttachDrawnControl(4242, std::nullopt, dialog.m_text, nullptr, 0xFF000000, dialog, screen));
    // Compares the whole 200 x 230 canvas after both failures, so a partial drawing anywhere would
    // show.
    EXPECT_TRUE(IsPristine(dialog, RECT{0, 0, 200, 230}));

    // Without a font the control's own is recorded.
    ASSERT_TRUE(AttachDrawnControl(IDC_KIT_TEXT, std::nullopt, dialog.m_text, nullptr, 0xFF999999, dialog, screen));
    EXPECT_NE(dialog.m_text.GetFont().lfHeight, 0);
}

TEST(DrawnButton, StatesFollowTheMouse)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    dialog.ShowWindow(SW_SHOWNA);
    HWND button = dialog.m_button.m_hWnd;
    RECT rect{};
    dialog.m_button.GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 30);
    EXPECT_EQ(rect.bottom - rect.top, 20);
    EXPECT_EQ(CentreOf(dialog, button), kNormalColor);

    // SendMessage returns only after the button has handled the message, so the canvas can be read
    // at once without pumping.
    dialog.m_button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(CentreOf(dialog, button), kPressedColor);
    EXPECT_EQ(dialog.m_button.GetState(), CDButton::StatePressed);
    // The point 5, 5 lies inside the 30 x 20 button, so the release leads to the hover image and
    // not to the normal one.
    dialog.m_button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(CentreOf(dialog, button), kHoverColor);
    dialog.m_button.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(CentreOf(dialog, button), kNormalColor);
    // Sent directly, so the test does not depend on the hover timer or the real pointer.
    dialog.m_button.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(CentreOf(dialog, button), kHoverColor);
    dialog.m_button.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(CentreOf(dialog, button), kNormalColor);
    // Hover is set again first; otherwise the button would already be normal and the move would
    // prove nothing.
    dialog.m_button.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    // The button is 20 high and now starts at y 160, so of the old place only rows 150 to 159 are
    // free of the new drawing and can be compared.
    dialog.Place(IDC_KIT_BUTTON, 120, 160);
    EXPECT_EQ(CentreOf(dialog, button), kNormalColor) << "a move shows the normal image";
    EXPECT_TRUE(IsPristine(dialog, RECT{120, 150, 150, 160})) << "and clears the old place";
}

TEST(DrawnButton, DisabledStaysDisabledUntilEnabled)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    dialog.ShowWindow(SW_SHOWNA);
    HWND button = dialog.m_button.m_hWnd;
    dialog.m_button.EnableWindow(FALSE);
    EXPECT_EQ(CentreOf(dialog, button), kDisabledColor);
    // The messages go to the same button one after another without enabling it in between, so the
    // disabled state has to survive the whole series and not just each message alone.
    const struct
    {
        UINT message;
        WPARAM wParam;
    } messages[] = {{WM_MOUSEHOVER, 0}, {WM_MOUSEMOVE, 0}, {WM_LBUTTONUP, 0}, {WM_MOUSELEAVE, 0},
                    {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_KILLFOCUS, 0}};
    for (const auto& each : messages)
    {
        dialog.m_button.SendMessage(each.message, each.wParam, MAKELPARAM(5, 5));
        EXPECT_EQ(CentreOf(dialog, button), kDisabledColor) << std::hex << each.message;
        EXPECT_EQ(dialog.m_button.GetState(), CDButton::StateDisabled) << std::hex << each.message;
    }
    // The first call moves the button; the second keeps place and size and touches only the
    // stacking order. An enabled button shows its normal image after a move, but a disabled one
    // must not.
    dialog.Place(IDC_KIT_BUTTON, 110, 150); // WM_WINDOWPOSCHANGED
    ::SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(CentreOf(dialog, button), kDisabledColor);
    // Enabling leads to the normal state, whatever mouse messages arrived while the button was
    // disabled.
    dialog.m_button.EnableWindow(TRUE);
    EXPECT_EQ(CentreOf(dialog, button), kNormalColor);
    EXPECT_EQ(dialog.m_button.GetState(), CDButton::StateNormal);
}

TEST(DrawnButton, NewImagesShowAfterEnablingOrMoving)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.BuildAll());
    HWND button = dialog.m_button.m_hWnd;
    // As the main dialog marks the current mode: one image in every state, disabled.
    const UINT ids[] = {IDP_STATE_PRESSED, IDP_STATE_PRESSED, IDP_STATE_PRESSED, IDP_STATE_PRESSED};
    // KitBitmap can be moved but not copied, so the same picture is loaded once for each state.
    dialog.m_button.SetImages(dialog.m_function.LoadPngResource(ids[0]), dialog.m_function.LoadPngResource(ids[1]),
                              dialog.m_function.LoadPngResource(ids[2]), dialog.m_function.LoadPngResource(ids[3]));
    // The disabled slot holds the pressed picture too, so its colour is expected although the
    // button is disabled. The normal disabled colour here would mean that the old images were
    // still in use.
    dialog.m_button.EnableWindow(FALSE);
    EXPECT_EQ(CentreOf(dialog, button), kPressedColor);
}

TEST(DrawnButton, ClickStillReachesTheDialog)
{
    // Overrides the click handler to count clicks of this one button; other ids keep the base
    // class's handling.
    class Dialog : public CKitTestDlg
    {
    public:
        int m_clicks = 0;

    protected:
        BOOL OnClicked(UINT id) override
        {
            m_clicks += id == IDC_KIT_BUTTON ? 1 : 0;
            return id == IDC_KIT_BUTTON ? TRUE : CKitTestDlg::OnClicked(id);
        }
    } dialog;
    ASSERT_TRUE(dialog.BuildAll());
    // The button turns BM_CLICK into a press and a release, so the click takes the ordinary route
    // to the parent.
    dialog.m_button.SendMessage(BM_CLICK);
    // Lets messages still waiting in the queue reach the dialog before the count is read.
    PumpFor(20);
    EXPECT_EQ(dialog.m_clicks, 1);
    EXPECT_EQ(CentreOf(dialog, dialog.m_button.m_hWnd), kHoverColor) << "released over it";
}

TEST(DrawnButton, ButtonWithoutImagesIsNotAttached)
{
    CKitTestDlg dialog;
    ASSERT_TRUE(dialog.CreateOn());
    // No images have been set yet, so there is nothing to draw and the item must stay without a
    // permanent CWnd.
    EXPECT_FALSE(AttachDrawnButton(dialog.m_button, 0xFF000000, IDC_KIT_BUTTON, dialog));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.GetDlgItem(IDC_KIT_BUTTON)), nullptr);
    // Now SetImages has been called, but with a picture that cannot be decoded and three empty
    // ones, which must count as no images at all.
    dialog.m_button.SetImages(dialog.m_function.LoadPngResource(IDP_CORRUPT), {}, {}, {});
    EXPECT_FALSE(AttachDrawnButton(dialog.m_button, 0xFF000000, IDC_KIT_BUTTON, dialog));
    EXPECT_TRUE(IsPristine(dialog, RECT{0, 0, 200, 230}));
}

TEST(DrawnControl, ParentThatIsNoLayeredDialogDrawsNothing)
{
    // The parent here is a plain CDialog, so the test holds its own reference, declared first so
    // that the label and its bitmap go before it.
    GdiplusReference gdiplus;
    CDialog plain;
    ASSERT_TRUE(plain.Create(IDD_KIT_TEST));
    CDStatic label;
    // Subclassed directly, because the point is a drawn control whose parent has no canvas.
    ASSERT_TRUE(label.SubclassDlgItem(IDC_KIT_TEXT, &plain));
    // With an image set, the redraw below has something to draw, so it is the parent that stops it
    // and not a missing picture.
    label.SetImage(nuv::kit::KitBitmap::CreateArgb(10, 10));
    label.RedrawIntoParent(0);
    label.RestoreBackground();
    // Changing the text is a further path on which the label must cope without a canvas; the
    // window text must still be stored.
    label.SetWindowText(L"still works");
    EXPECT_EQ(label.GetWindowText(256), L"still works");
}
