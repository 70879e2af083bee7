// The status, help and reset popups, as the main dialog opens and closes
// them, and whether every label's text fits the place it is drawn in.
#include <gtest/gtest.h>

#include <algorithm>

#include "SystemController.h"
#include "VoltmindMessages.h"
#include "VoltmindTestSupport.h"
#include "resource.h"

using namespace voltmind_test;
using nuv::kit::test::PumpUntil;

namespace
{
// Drives the popups of a live main dialog. SetUp builds and shows that dialog; a test then opens
// popups with posted hotkey messages, button clicks or direct Show calls, and reads back window
// states, label texts and the commands that reached the library. Closing may finish only after
// further messages, so many checks pump the loop until a popup is hidden or a time limit passes.
// Closing hides a popup's window, while a second hotkey destroys the status popup and makes
// another, so pointers and handles must be fetched with that in mind.
class Popups : public VoltmindTest
{
protected:
    void SetUp() override
    {
        VoltmindTest::SetUp();
        ASSERT_TRUE(Build());
        ShowFromTray();
        // Whatever building and showing the dialog logged is dropped here, so Commands() holds
        // only what the test itself causes.
        m_sim.ClearLog();
    }

    // Hidden windows count too, so a result of 1 also means that no older popup was left behind
    // merely hidden.
    size_t CountTitled(const wchar_t* title) { return ThreadWindowsTitled(title).size(); }

    // The key is posted, not sent: a posted key passes through the message loop, where dialog keys
    // are routed before dispatch, while a sent one would go straight to the window procedure.
    void KeyDown(HWND window, WPARAM key)
    {
        ::PostMessageW(window, WM_KEYDOWN, key, 0);
        Pump(80);
    }
};

// Every label of a dialog: the text, measured with the font it is drawn in,
// stays inside the canvas it is drawn on.
void ExpectTextsFit(HWND dialog, std::initializer_list<UINT> ids)
{
    for (UINT id : ids)
    {
        // FromHandlePermanent gives only an object already attached to the handle, never a
        // temporary wrapper. A missing control, an unattached one and one of another class all end
        // as null, so the one check below covers them.
        auto* label = dynamic_cast<CDStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, static_cast<int>(id))));
        // A failed ASSERT leaves only this helper: the labels after it stay unchecked, while the
        // calling test goes on.
        ASSERT_NE(label, nullptr) << id << " is not attached";
        Gdiplus::Bitmap* canvas = label->GetImage();
        ASSERT_NE(canvas, nullptr) << id;
        const std::wstring text = ItemText(dialog, id);
        ASSERT_FALSE(text.empty()) << id;
        CWindowDC dc(label->m_hWnd);
        Gdiplus::Font font(dc.Get(), &label->GetFont());
        ASSERT_EQ(font.GetLastStatus(), Gdiplus::Ok) << id;
        Gdiplus::Graphics graphics(canvas);
        // The width is the canvas's, so lines wrap where they would when drawn; the height is as
        // good as unlimited, so bounds.Height is what the text needs and not what the canvas would
        // cut it to.
        const Gdiplus::RectF layout(0, 0, static_cast<Gdiplus::REAL>(canvas->GetWidth()), 10000.0f);
        Gdiplus::RectF bounds;
        graphics.MeasureString(text.c_str(), -1, &font, layout, &bounds);
        // Half a pixel absorbs fractional measurements: a canvas 20 px high accepts a text of up
        // to 20.5 px.
        EXPECT_LE(bounds.Height, static_cast<Gdiplus::REAL>(canvas->GetHeight()) + 0.5f)
            << "text " << id << " needs " << bounds.Height << " px, its control is " << canvas->GetHeight();
        // The canvas itself stays inside the dialog.
        const RECT place = nuv::kit::test::CanvasRectOf(dialog, label->m_hWnd);
        RECT window{};
        ::GetWindowRect(dialog, &window);
        // The place is counted from the dialog's own corner, so it is held against the window's
        // width and height and not against its screen edges.
        EXPECT_LE(place.left + static_cast<LONG>(canvas->GetWidth()), window.right - window.left) << id;
        EXPECT_LE(place.top + static_cast<LONG>(canvas->GetHeight()), window.bottom - window.top) << id;
        // Laid out as it is drawn (wrapped where a line is too wide), each of
        // the text's lines stays one line, inside the canvas: no word alone
        // on a line of its own, none cut.
        const CDStatic::TextAlignment alignment = CDStatic::AlignmentForStyle(label->GetStyle());
        Gdiplus::StringFormat format;
        // The alignment decides where each line's box lies, so without it the bottom and right
        // checks below would measure a place where the text is not drawn.
        format.SetAlignment(alignment.horizontal);
        format.SetLineAlignment(alignment.vertical);
        const Gdiplus::RectF drawn(0, 0, static_cast<Gdiplus::REAL>(canvas->GetWidth()),
                                   static_cast<Gdiplus::REAL>(canvas->GetHeight()));
        const Gdiplus::REAL lineHeight = font.GetHeight(&graphics);
        // Walks the text line by line. For "ab\ncd" (size 5) the lines are 0 to 2 and 3 to 5: the
        // second find gives npos, which min turns into 5, and first becomes 6, which ends the
        // loop.
        for (size_t first = 0; first < text.size();)
        {
            const size_t end = std::min(text.find(L'\n', first), text.size());
            const std::wstring line = text.substr(first, end - first);
            // An empty line or one of blanks shows nothing, so the width check below cannot apply
            // to it.
            if (line.find_first_not_of(L' ') != std::wstring::npos)
            {
                // The range counts from the start of the whole text, so the line is measured where
                // it falls below the lines before it, not as if it stood alone.
                const Gdiplus::CharacterRange range(static_cast<INT>(first), static_cast<INT>(end - first));
                format.SetMeasurableCharacterRanges(1, &range);
                Gdiplus::Region region;
                graphics.MeasureCharacterRanges(text.c_str(), static_cast<INT>(text.size()), &font, drawn, &format, 1,
                                                &region);
                Gdiplus::RectF box;
                region.GetBounds(&box, &graphics);
                EXPECT_GT(box.Width, 0.0f) << "text " << id << " does not show \"" << testing::PrintToString(line);
                // A wrapped line has a box at least two lines high. With a line height of 16 the
                // limit is 24: one line (16) passes, two (32) fail.
                EXPECT_LT(box.Height, lineHeight * 1.5f)
                    << "text " << id << " wraps its line " << testing::PrintToString(line);
                EXPECT_LE(box.GetBottom(), drawn.Height + 0.5f) << "text " << id << " cuts its line "
                                                               << testing::PrintToString(line);
                EXPECT_LE(box.GetRight(), drawn.Width + 0.5f) << id;
            }
            first = end + 1;
        }
    }
}
} // namespace

TEST_F(Popups, HelpOpensAndDisablesItsButton)
{
    Click(IDC_HELP_BUTTON);
    CVoltHelpDlg* help = Dialog().GetHelpPopup();
    ASSERT_TRUE(PopupVisible(help));
    EXPECT_EQ(WindowText(help->m_hWnd), L"BatteryHelp");
    EXPECT_TRUE(help->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(help->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_FALSE(Dialog().GetButton(IDC_HELP_BUTTON).IsWindowEnabled());
    EXPECT_FALSE(Dialog().IsWindowVisible()) << "the help page took the activation";
    // The long run of blanks belongs to the layout: HelpPicturesLieOverTheTextsBlankRuns looks for
    // it and expects IDC_HELP_LED to stand inside it, so a change to the blanks also moves or
    // narrows that gap.
    EXPECT_EQ(ItemText(help->m_hWnd, IDC_HELP_CLEAR3),
              L"The indicator LED                   on laptop will light up in this mode.");

    KeyDown(help->m_hWnd, VK_ESCAPE);
    EXPECT_FALSE(PopupVisible(help));
    EXPECT_FALSE(Dialog().GetButton(IDC_HELP_BUTTON).IsWindowEnabled()) << "until the dialog is shown again";
    EXPECT_TRUE(m_sim.Commands().empty());
}

TEST_F(Popups, EscapeInHelpClosesOnlyHelp)
{
    // The last parameter picks the mode: 0x34 brings up the status popup with "Full Mode", 0x39
    // the one with "Smart Mode", as the tests further down read from its label.
    Post(VOLTM_HOTKEY, 0x81, 0x34);
    ASSERT_TRUE(PopupVisible(Dialog().GetStatusPopup()));
    Dialog().ShowHelpPopup();
    Pump();
    CVoltHelpDlg* help = Dialog().GetHelpPopup();
    ASSERT_TRUE(PopupVisible(help));
    // Makes sure both popups are visible at once, even if opening help hid this one. SW_SHOWNA
    // does not activate it, so the activation stays where it was. The status popup also closes on
    // its own timer, so the steps up to the last check must stay short.
    Dialog().GetStatusPopup()->ShowWindow(SW_SHOWNA);
    KeyDown(help->m_hWnd, VK_ESCAPE);
    EXPECT_FALSE(PopupVisible(help));
    EXPECT_TRUE(PopupVisible(Dialog().GetStatusPopup()));
}

TEST_F(Popups, ResetAsksBeforeTheLibraryForgets)
{
    enum Answer
    {
        Yes,
        No,
        CloseButton,
        Escape,
        Enter,
        SystemClose
    };
    for (Answer answer : {Yes, No, CloseButton, Escape, Enter, SystemClose})
    {
        // Cleared in each round, so the command check below sees this answer alone.
        m_sim.ClearLog();
        Dialog().ShowResetPopup();
        Pump();
        CVoltResetDlg* reset = Dialog().GetResetPopup();
        ASSERT_TRUE(PopupVisible(reset)) << answer;
        EXPECT_EQ(WindowText(reset->m_hWnd), L"BatteryReset");
        EXPECT_FALSE(Dialog().GetButton(IDC_RESET_BUTTON).IsWindowEnabled());
        switch (answer)
        {
        case Yes: ::SendMessageW(reset->GetDlgItem(IDC_RESET_YES), BM_CLICK, 0, 0); break;
        case No: ::SendMessageW(reset->GetDlgItem(IDC_RESET_NO), BM_CLICK, 0, 0); break;
        case CloseButton: ::SendMessageW(reset->GetDlgItem(IDC_RESET_CLOSE), BM_CLICK, 0, 0); break;
        case Escape: KeyDown(reset->m_hWnd, VK_ESCAPE); break;
        // Enter counts as a refusal: it closes the popup without sending the reset command.
        case Enter: KeyDown(reset->m_hWnd, VK_RETURN); break;
        case SystemClose: reset->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
        // PopupVisible still reads the popup object after the close, so this relies on a closed
        // popup being kept and not deleted.
        EXPECT_TRUE(PumpUntil([&] { return !PopupVisible(reset); }, 2000)) << answer;
        EXPECT_EQ(m_sim.Commands(), answer == Yes ? std::vector<int>{0x93} : std::vector<int>{}) << answer;
    }
    // The count comes from the state file, which ClearLog does not touch, so it spans all six
    // rounds: one reset, from Yes.
    EXPECT_EQ(m_sim.Resets(), 1);
    EXPECT_FALSE(m_sim.HasViolation()) << m_sim.LogText();
    EXPECT_FALSE(Dialog().IsSmartMode()) << "a reset changes no mode";
}

TEST_F(Popups, HelpAndResetCannotBeDragged)
{
    Dialog().ShowHelpPopup();
    CVoltHelpDlg* help = Dialog().GetHelpPopup();
    RECT before{};
    help->GetWindowRect(&before);
    // A drag by the title bar arrives as this command. The low four bits of the parameter are the
    // system's, so a handler has to mask them: SC_MOVE | HTCAPTION is 0xF012, and 0xF012 & 0xFFF0
    // is SC_MOVE again. If the message reached the default handling, it would start the modal move
    // loop inside this call.
    EXPECT_EQ(help->SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0), 0);
    RECT after{};
    help->GetWindowRect(&after);
    EXPECT_EQ(before.left, after.left);
    EXPECT_TRUE(PopupVisible(help));
}

TEST_F(Popups, StatusClosesItselfAfterThreeSeconds)
{
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    CVoltStatusDlg* status = Dialog().GetStatusPopup();
    ASSERT_TRUE(PopupVisible(status));
    EXPECT_EQ(ItemText(status->m_hWnd, IDC_STATUS_TEXT), L"Smart Mode");
    EXPECT_FALSE(Dialog().IsShown()) << "the hotkey hides the dialog";
    EXPECT_TRUE(status->GetExStyle() & WS_EX_TOPMOST);
    // The limit is twice the three seconds of the test's name, which leaves room for a slow
    // machine.
    EXPECT_TRUE(PumpUntil([&] { return !PopupVisible(status); }, 6000));
    EXPECT_TRUE(::IsWindow(status->m_hWnd)) << "closed means hidden";
}

TEST_F(Popups, ASecondHotkeyReplacesTheStatusPopupAndItsTimer)
{
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    // The handle is kept, not the popup's pointer: the second hotkey replaces the popup, and
    // IsWindow can be asked about a handle whose window is gone.
    HWND first = Dialog().GetStatusPopup()->m_hWnd;
    Post(VOLTM_HOTKEY, 0x81, 0x34);
    CVoltStatusDlg* second = Dialog().GetStatusPopup();
    EXPECT_FALSE(::IsWindow(first)) << "the first popup and its timer are gone";
    EXPECT_TRUE(PopupVisible(second));
    EXPECT_EQ(ItemText(second->m_hWnd, IDC_STATUS_TEXT), L"Full Mode");
    EXPECT_EQ(CountTitled(L"BatteryStatus"), 1u);
    EXPECT_TRUE(PumpUntil([&] { return !PopupVisible(second); }, 6000)) << "its own timer closes it";
}

TEST_F(Popups, RepeatedRequestsKeepOneWindowPerKind)
{
    for (int i = 0; i < 10; ++i)
    {
        // Even rounds ask for Full Mode and odd ones for Smart Mode, so each hotkey brings a
        // different status than the one before it.
        Post(VOLTM_HOTKEY, 0x81, i % 2 ? 0x39 : 0x34);
        Dialog().ShowHelpPopup();
        Dialog().ShowResetPopup();
        Pump(10);
    }
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    EXPECT_EQ(CountTitled(L"BatteryStatus"), 1u);
    EXPECT_EQ(CountTitled(L"BatteryHelp"), 1u);
    EXPECT_EQ(CountTitled(L"BatteryReset"), 1u);
    EXPECT_EQ(CountTitled(L"Voltmind"), 1u);
}

TEST_F(Popups, AForeignWindowOfTheSameTitleIsLeftAlone)
{
    CWnd foreign;
    // Looking for popups by their title alone would find this window as well. The second hotkey
    // matters here, since that is when the earlier status popup is destroyed.
    ASSERT_TRUE(foreign.CreateEx(0, L"BatteryStatus", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr));
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    Post(VOLTM_HOTKEY, 0x81, 0x34);
    EXPECT_TRUE(::IsWindow(foreign.m_hWnd));
    EXPECT_TRUE(foreign.IsWindowVisible());
}

TEST_F(Popups, EveryLabelFitsItsControl)
{
    ExpectTextsFit(Dialog().m_hWnd, {IDC_TITLE, IDC_SMART_LABEL, IDC_FULL_LABEL});

    Post(VOLTM_HOTKEY, 0x81, 0x39);
    ExpectTextsFit(Dialog().GetStatusPopup()->m_hWnd, {IDC_STATUS_TEXT});
    // The second mode puts another text in the same label. The popup has to be fetched again,
    // because the hotkey replaced it.
    Post(VOLTM_HOTKEY, 0x81, 0x34);
    ExpectTextsFit(Dialog().GetStatusPopup()->m_hWnd, {IDC_STATUS_TEXT});

    Dialog().ShowHelpPopup();
    ExpectTextsFit(Dialog().GetHelpPopup()->m_hWnd,
                   {IDC_HELP_TITLE, IDC_HELP_CAPTION, IDC_HELP_HOWTO, IDC_HELP_HOWTO2, IDC_HELP_TWOMODE,
                    IDC_HELP_SMART_TEXT, IDC_HELP_SMART_CAPTION, IDC_HELP_CLEAR, IDC_HELP_CLEAR2, IDC_HELP_CLEAR3,
                    IDC_HELP_FULL_TEXT, IDC_HELP_FULL_CAPTION});

    Dialog().ShowResetPopup();
    ExpectTextsFit(Dialog().GetResetPopup()->m_hWnd, {IDC_RESET_CAPTION, IDC_RESET_CHECK});
}

TEST_F(Popups, HelpPicturesLieOverTheTextsBlankRuns)
{
    Dialog().ShowHelpPopup();
    CVoltHelpDlg* help = Dialog().GetHelpPopup();
    // Four stand in a run of blanks of a text (the first or second run), as
    // wide as the run is drawn; the other two at their places.
    const struct
    {
        UINT id;
        // x is compared only where text is 0; in the other rows it is a filler, and the left edge
        // is checked against the measured run. y is compared in every row.
        int x, y;
        UINT text; // 0: none
        int run;
    } pictures[] = {
        {IDC_HELP_BAR, 0, 177, IDC_HELP_HOWTO2, 0},     {IDC_HELP_SHORTCUT, 0, 161, IDC_HELP_HOWTO2, 1},
        {IDC_HELP_SMART_PICTURE, 20, 281, 0, 0},        {IDC_HELP_LED, 0, 431, IDC_HELP_CLEAR3, 0},
        {IDC_HELP_FULL_PICTURE, 20, 510, 0, 0},         {IDC_HELP_RESET_PICTURE, 0, 361, IDC_HELP_CLEAR, 0},
    };
    for (const auto& p : pictures)
    {
        HWND item = help->GetDlgItem(static_cast<int>(p.id));
        auto* picture = dynamic_cast<CDStatic*>(CWnd::FromHandlePermanent(item));
        ASSERT_NE(picture, nullptr) << p.id;
        const RECT place = nuv::kit::test::CanvasRectOf(help->m_hWnd, item);
        Gdiplus::Bitmap* image = picture->GetImage();
        if (p.text == 0)
        {
            EXPECT_EQ(place.left, p.x) << p.id;
        }
        else
        {
            HWND textItem = help->GetDlgItem(static_cast<int>(p.text));
            auto* text = dynamic_cast<CDStatic*>(CWnd::FromHandlePermanent(textItem));
            ASSERT_NE(text, nullptr) << p.text;
            const std::wstring words = ItemText(help->m_hWnd, p.text);
            // The run of blanks: from the first blank of three to the next word.
            size_t first = 0;
            for (int run = 0; run <= p.run; ++run)
            {
                // Three blanks are needed, so single spaces between words do not match. A later
                // run is searched from the next word, or the same run would be found again. In "ab
                // cd   ef" run 0 starts at 2; the next word is at 6, so run 1 starts at 8 and ends
                // at 11.
                first = words.find(L"   ", run == 0 ? 0 : words.find_first_not_of(L' ', first));
                ASSERT_NE(first, std::wstring::npos) << p.id;
            }
            const size_t end = words.find_first_not_of(L' ', first);
            Gdiplus::RectF box;
            ASSERT_TRUE(text->TextRangeBox(static_cast<int>(first), static_cast<int>(end - first), box)) << p.id;
            const RECT textPlace = nuv::kit::test::CanvasRectOf(help->m_hWnd, textItem);
            // The box is relative to the text's canvas, hence the added textPlace.left. Casts drop
            // fractions and the right side gets one pixel back: with the text at 20 and a box from
            // 57.8 to 118.6, the picture must lie between 77 and 139.
            EXPECT_GE(place.left, textPlace.left + static_cast<LONG>(box.X)) << p.id << " covers the word before";
            EXPECT_LE(place.left + static_cast<LONG>(image->GetWidth()), textPlace.left + static_cast<LONG>(box.GetRight()) + 1)
                << p.id << " covers the word after";
        }
        EXPECT_EQ(place.top, p.y) << p.id;
        // Drawn after the texts: every opaque pixel of the picture is on the canvas.
        int opaque = 0;
        int shown = 0;
        for (int y = 0; y < static_cast<int>(image->GetHeight()); ++y)
            for (int x = 0; x < static_cast<int>(image->GetWidth()); ++x)
            {
                const Gdiplus::ARGB pixel = nuv::kit::test::PixelAt(image, x, y);
                // A translucent pixel is blended with what lies under it and would differ from the
                // canvas even when drawn correctly, so only full alpha is compared.
                if ((pixel >> 24) != 0xFF)
                    continue;
                ++opaque;
                shown += nuv::kit::test::PixelAt(help->GetCanvas(), place.left + x, place.top + y) == pixel ? 1 : 0;
            }
        // Without this, a picture with no opaque pixel would pass the next check as 0 == 0.
        EXPECT_GT(opaque, 0) << p.id;
        EXPECT_EQ(shown, opaque) << p.id;
    }
}

// Checked in both directions, help then reset and reset then help.
TEST_F(Popups, OpeningOnePopupClosesTheOthers)
{
    Dialog().ShowHelpPopup();
    Pump();
    ASSERT_TRUE(PopupVisible(Dialog().GetHelpPopup()));
    // The main dialog hides when help takes the activation, so it is brought back before its reset
    // button is clicked.
    ShowFromTray();
    ShowFromTray();
    Click(IDC_RESET_BUTTON);
    EXPECT_TRUE(PumpUntil([&] { return !PopupVisible(Dialog().GetHelpPopup()); }, 2000));
    EXPECT_TRUE(PopupVisible(Dialog().GetResetPopup()));
    Dialog().ShowHelpPopup();
    EXPECT_TRUE(PumpUntil([&] { return !PopupVisible(Dialog().GetResetPopup()); }, 2000));
    EXPECT_TRUE(PopupVisible(Dialog().GetHelpPopup()));
}
