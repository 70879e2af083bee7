/*
 * Builds and closes the three popups: the status display that goes away by itself, and the help
 * and reset windows that wait for the user. In each, creating the window loads the strings, so the
 * background comes first and the texts are attached after it. Help and reset share a base class
 * that leads Esc, Enter and the system close command to PostClose, which their own buttons use as
 * well. The main dialog owns the popup objects, and each destructor destroys a window that is
 * still there.
 */
#include "VoltmindPopups.h"

#include "SystemController.h"
#include "VoltmindLogic.h"
#include "resource.h"

using nuv::voltmind::LoadResourceString;

namespace
{
// ARGB with the alpha byte first; FF makes both colours opaque.
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kGrey = 0xFF999999;
} // namespace

// ---- Status

CVoltStatusDlg::~CVoltStatusDlg()
{
    // While the controls still exist; the timer goes with the window.
    if (m_hWnd)
        DestroyWindow();
}

void CVoltStatusDlg::LoadStrings()
{
    m_fullText = LoadResourceString(IDS_FULL_MODE);
    m_smartText = LoadResourceString(IDS_SMART_MODE);
}

// The mode is passed in once, so the popup goes on showing the mode it was built with. A missing
// background or picture gives false before the timer starts.
bool CVoltStatusDlg::BuildStatusPopup(bool smartMode)
{
    if (!CreateOnBackground(IDP_STATUS_BACKGROUND, IDD_STATUS, true))
        return false;
    if (!AttachPicture(m_picture, IDC_STATUS_ICON, 44, 16, smartMode ? IDP_SMART_PICTURE : IDP_FULL_PICTURE))
        return false;
    AttachText(m_text, IDC_STATUS_TEXT, 0, 88, smartMode ? m_smartText : m_fullText, m_function.GetSecondFont(),
               kWhite, true);
    ShowWindow(SW_SHOW);
    CenterWindow(::GetDesktopWindow());
    nuv::voltmind::BringToForeground(m_hWnd);
    // The countdown starts here, once the popup is on the screen, so the time spent building it is
    // not taken from the time it can be read.
    KillTimer(kCloseTimer);
    SetTimer(kCloseTimer, kCloseAfterMilliseconds);
    return true;
}

BOOL CVoltStatusDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TIMER && wParam == kCloseTimer)
    {
        // One-shot: it is gone before the close is even handled.
        KillTimer(kCloseTimer);
        // Posted, so the window is closed after this handler and the base class are done with the
        // timer message.
        PostMessage(WM_CLOSE);
    }
    return CVoltPopup::OnWndMsg(message, wParam, lParam, result);
}

// ---- Help and reset

BOOL CVoltClosablePopup::PreTranslateMessage(MSG* message)
{
    if (nuv::voltmind::IsEscapeOrEnter(*message))
    {
        PostClose();
        return TRUE;
    }
    return CVoltPopup::PreTranslateMessage(message);
}

BOOL CVoltClosablePopup::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_SYSCOMMAND)
    {
        // Windows uses the low four bits of the command itself, so they are masked off: dragging
        // by the caption arrives as 0xF012 and is matched as SC_MOVE, 0xF010. Swallowing it keeps
        // the popup where it was placed. SC_CLOSE is also what the main dialog sends to close a
        // popup.
        switch (wParam & 0xFFF0)
        {
        case SC_MOVE: *result = 0; return TRUE;
        case SC_CLOSE:
            PostClose();
            *result = 0;
            return TRUE;
        default: break;
        }
    }
    return CVoltPopup::OnWndMsg(message, wParam, lParam, result);
}

// Done in this destructor, whose body runs before the members are destroyed, so the controls and
// strings outlive the window.
CVoltHelpDlg::~CVoltHelpDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

void CVoltHelpDlg::LoadStrings()
{
    // Relies on the help strings having consecutive ids from IDS_HELP_TITLE on. A string's place
    // in m_strings is its id minus that first id, and BuildHelpPopup looks it up the same way.
    for (int i = 0; i < kTextCount; ++i)
        m_strings[i] = LoadResourceString(IDS_HELP_TITLE + static_cast<UINT>(i));
}

bool CVoltHelpDlg::BuildHelpPopup()
{
    if (!CreateOnBackground(IDP_HELP_BACKGROUND, IDD_HELP, true))
        return false;

    // The values index the fonts array below, so both have to stay in the same order.
    enum Font
    {
        First,
        Second,
        Third
    };
    struct Text
    {
        UINT id;
        int x;
        int y;
        UINT string;
        Font font;
        Gdiplus::ARGB color;
    };
    // A row's position is also its index in m_texts, and the pictures table refers to rows by that
    // number. Inserting or moving a row means renumbering the pictures that name one.
    const Text texts[kTextCount] = {
        {IDC_HELP_TITLE, 17, 18, IDS_HELP_TITLE, Second, kWhite},
        {IDC_HELP_CAPTION, 17, 54, IDS_HELP_CAPTION, Third, kWhite},
        {IDC_HELP_HOWTO, 17, 134, IDS_HELP_HOWTO, Third, kGrey},
        {IDC_HELP_HOWTO2, 17, 174, IDS_HELP_HOWTO2, Third, kGrey},
        {IDC_HELP_TWOMODE, 17, 216, IDS_HELP_TWOMODE, Third, kWhite},
        {IDC_HELP_SMART_TEXT, 17, 256, IDS_HELP_SMART, First, kWhite},
        {IDC_HELP_SMART_CAPTION, 137, 278, IDS_HELP_SMART_CAPTION, Third, kWhite},
        {IDC_HELP_CLEAR, 17, 364, IDS_HELP_CLEAR, Third, kGrey},
        {IDC_HELP_CLEAR2, 17, 404, IDS_HELP_CLEAR2, Third, kGrey},
        {IDC_HELP_CLEAR3, 17, 444, IDS_HELP_CLEAR3, Third, kGrey},
        {IDC_HELP_FULL_TEXT, 17, 486, IDS_HELP_FULL, First, kWhite},
        {IDC_HELP_FULL_CAPTION, 137, 507, IDS_HELP_FULL_CAPTION, Third, kWhite},
    };
    const HFONT fonts[] = {m_function.GetFirstFont(), m_function.GetSecondFont(), m_function.GetThirdFont()};
    for (int i = 0; i < kTextCount; ++i)
    {
        const Text& text = texts[i];
        // With the fit check on, a text that would pass the window's edge has its control cut
        // there.
        AttachText(m_texts[i], text.id, text.x, text.y, m_strings[text.string - IDS_HELP_TITLE], fonts[text.font],
                   text.color, true);
    }

    // Four pictures stand in a text's run of blanks: each is centred on the
    // run where the text is drawn, in whatever size the text took, so it
    // never covers a word.
    constexpr int kNotInText = -1;
    struct Picture
    {
        UINT id;
        int x;
        int y;
        UINT png;
        int text; // index into texts, or kNotInText
        int run;  // which run of blanks of that text
    };
    // The numbers 3, 7 and 9 are the rows IDC_HELP_HOWTO2, IDC_HELP_CLEAR and IDC_HELP_CLEAR3 of
    // the texts table. Row 3 carries two pictures, one in its first run of blanks and one in its
    // second.
    const Picture pictures[kPictureCount] = {
        {IDC_HELP_BAR, 50, 177, IDP_HELP_BAR, 3, 0},
        {IDC_HELP_SHORTCUT, 150, 161, IDP_HELP_SHORTCUT, 3, 1},
        {IDC_HELP_SMART_PICTURE, 20, 281, IDP_HELP_SMART, kNotInText, 0},
        {IDC_HELP_LED, 122, 431, IDP_HELP_LED, 9, 0},
        {IDC_HELP_FULL_PICTURE, 20, 510, IDP_HELP_FULL, kNotInText, 0},
        {IDC_HELP_RESET_PICTURE, 99, 361, IDP_HELP_RESET, 7, 0},
    };
    for (int i = 0; i < kPictureCount; ++i)
    {
        const Picture& picture = pictures[i];
        // The x from the table holds for pictures outside a text, and also when the text has no
        // such run or its box cannot be measured. The y is taken from the table in every case.
        int x = picture.x;
        if (picture.text != kNotInText)
        {
            const Text& text = texts[picture.text];
            const nuv::voltmind::TextRun run =
                nuv::voltmind::BlankRun(m_strings[text.string - IDS_HELP_TITLE], picture.run);
            Gdiplus::RectF box;
            // Loaded here for its width alone; AttachPicture below gets the resource id.
            const auto width = static_cast<Gdiplus::REAL>(Function::LoadPngResource(picture.png).Width());
            // The box is relative to the text control, hence the added text.x. With text.x 17, a
            // box at 100 that is 60 wide and a picture 20 wide, x is 17 + 100 + 20 = 137, which
            // leaves 20 on either side.
            if (run.count > 0 && m_texts[picture.text].TextRangeBox(run.first, run.count, box))
                x = text.x + static_cast<int>(box.X + (box.Width - width) / 2);
        }
        if (!AttachPicture(m_pictures[i], picture.id, x, picture.y, picture.png))
            return false;
    }

    AttachButton(m_close, IDC_HELP_CLOSE, 372, 6, IDP_CLOSE_BUTTON);
    // Over the texts' blank runs, which were drawn after them.
    for (CDStatic& picture : m_pictures)
        nuv::voltmind::RaiseToTop(picture, picture.m_hWnd);
    ShowWindow(SW_SHOW);
    return true;
}

BOOL CVoltHelpDlg::OnClicked(UINT id)
{
    if (id == IDC_HELP_CLOSE)
    {
        PostClose();
        return TRUE;
    }
    return CVoltClosablePopup::OnClicked(id);
}

CVoltResetDlg::~CVoltResetDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

void CVoltResetDlg::LoadStrings()
{
    m_captionText = LoadResourceString(IDS_RESET_CAPTION);
    m_checkText = LoadResourceString(IDS_RESET_CHECK);
}

// Only the background and the logo can make this fail; the results of attaching the texts and
// buttons are not looked at.
bool CVoltResetDlg::BuildResetPopup()
{
    if (!CreateOnBackground(IDP_RESET_BACKGROUND, IDD_RESET, true))
        return false;
    if (!AttachPicture(m_logo, IDC_RESET_LOGO, 10, 37, IDP_RESET_LOGO))
        return false;
    AttachText(m_caption, IDC_RESET_CAPTION, 78, 38, m_captionText, m_function.GetThirdFont(), kWhite, false);
    AttachText(m_check, IDC_RESET_CHECK, 10, 111, m_checkText, m_function.GetFirstFont(), kGrey, false);
    AttachButton(m_close, IDC_RESET_CLOSE, 271, 6, IDP_CLOSE_BUTTON);
    AttachButton(m_yes, IDC_RESET_YES, 151, 144, IDP_YES_BUTTON);
    AttachButton(m_no, IDC_RESET_NO, 226, 144, IDP_NO_BUTTON);
    ShowWindow(SW_SHOW);
    return true;
}

BOOL CVoltResetDlg::OnClicked(UINT id)
{
    switch (id)
    {
    // The one way out that tells the library to reset; the other two buttons just close the popup.
    // The close is requested after the library call has returned.
    case IDC_RESET_YES:
        // The result is not used: the popup closes in any case.
        SystemController::Evaluate(nuv::voltmind::AmperoResetLearning);
        PostClose();
        return TRUE;
    case IDC_RESET_CLOSE:
    case IDC_RESET_NO: PostClose(); return TRUE;
    default: return CVoltClosablePopup::OnClicked(id);
    }
}
