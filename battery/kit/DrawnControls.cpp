/*
 * Draws labels, pictures and buttons into the canvas of their parent CDDialog, since the system
 * does not paint them. An attach function subclasses a dialog item, fits its size or canvas, and
 * draws it once; from then on the window procedure turns changes of text, position or state into
 * redraws. Each redraw builds an overlay holding the text and passes it with the control's image
 * to ComposeControl, which restores the background first. Moving or hiding works in two steps: the
 * old area is wiped before the change, and the control is drawn again after it unless it was
 * hidden. The text measuring functions use the same layout settings as the drawing.
 */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "CDButton.h"
#include "CDStatic.h"
#include "KitLayout.h"

namespace
{
// Both controls read at most this many characters of their text.
constexpr int kMaxText = 256;

// Valid only for the two WM_WINDOWPOS messages, whose lParam points to a WINDOWPOS.
bool ShowsWindow(LPARAM lParam)
{
    return (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0;
}

bool HidesWindow(LPARAM lParam)
{
    return (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) != 0;
}

// On a subclassed control this call runs through its WindowProc, so it can already wipe and redraw
// the control.
void ResizeKeepingPosition(CWnd& control, UINT width, UINT height)
{
    control.SetWindowPos(nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The font a control draws with when none is given: its own, else the
// system font it would be drawn in.
LOGFONTW FontOf(HWND control, HFONT given)
{
    HFONT font = given ? given : reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    LOGFONTW logFont{};
    // Anything but a full LOGFONTW is discarded, leaving a zeroed one rather than a partly filled
    // one.
    if (!font || ::GetObjectW(font, sizeof(logFont), &logFont) != sizeof(logFont))
        logFont = LOGFONTW{};
    return logFont;
}

// Lays the text out over the whole overlay. Empty text or a font GDI+ cannot create leaves the
// overlay as it was, so the control still appears, without text.
void DrawText(Gdiplus::Bitmap* overlay, HWND control, const LOGFONTW& logFont, Gdiplus::ARGB color,
              const std::wstring& text, const Gdiplus::StringFormat& format)
{
    if (text.empty())
        return;
    Gdiplus::Graphics graphics(overlay);
    CWindowDC dc(control);
    Gdiplus::Font font(dc.Get(), &logFont);
    if (font.GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    // Greyscale smoothing can be stored in the alpha channel of a transparent overlay; ClearType's
    // per-colour edges cannot.
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const Gdiplus::RectF layout(0.0f, 0.0f, static_cast<Gdiplus::REAL>(overlay->GetWidth()),
                                static_cast<Gdiplus::REAL>(overlay->GetHeight()));
    graphics.DrawString(text.c_str(), -1, &font, layout, &format, &brush);
}

// The canvas's text layout as DrawText lays it out, for measuring.
struct TextLayout
{
    // The temporary window DC lives until the font has been built, which is all the font needs it
    // for.
    explicit TextLayout(Gdiplus::Bitmap* canvas, HWND control, const LOGFONTW& logFont, DWORD style)
        : graphics(canvas), font(CWindowDC(control).Get(), &logFont),
          layout(0.0f, 0.0f, static_cast<Gdiplus::REAL>(canvas->GetWidth()),
                 static_cast<Gdiplus::REAL>(canvas->GetHeight()))
    {
        const CDStatic::TextAlignment alignment = CDStatic::AlignmentForStyle(style);
        format.SetAlignment(alignment.horizontal);
        format.SetLineAlignment(alignment.vertical);
        // Has to match the hint in DrawText, since widths and so line breaks depend on it;
        // otherwise text could measure as fitting and still be drawn differently.
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    }
    bool Ready() const { return font.GetLastStatus() == Gdiplus::Ok; }

    Gdiplus::Graphics graphics;
    Gdiplus::Font font;
    Gdiplus::RectF layout;
    Gdiplus::StringFormat format;
};

int LineCount(const std::wstring& text)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
}
} // namespace

void CDCtrl::RestoreBackground()
{
    if (CDDialog* parent = GetParentDialog())
        parent->RestoreControlArea(GetControlWindow());
}

// FromHandlePermanent finds only windows that already have a lasting CWnd object, and the cast
// then gives null for a parent of another class, which callers treat as nothing to draw on.
CDDialog* CDCtrl::GetParentDialog() const
{
    HWND window = GetControlWindow();
    return window ? dynamic_cast<CDDialog*>(CWnd::FromHandlePermanent(::GetParent(window))) : nullptr;
}

CDStatic::TextAlignment CDStatic::AlignmentForStyle(DWORD style)
{
    TextAlignment alignment{Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear};
    // The alignment types are values within a mask, not separate bits, so they are compared whole.
    // SS_CENTERIMAGE lies outside the mask and combines with them: SS_RIGHT with SS_CENTERIMAGE
    // gives far and centred.
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_RIGHT)
        alignment.horizontal = Gdiplus::StringAlignmentFar;
    else if (type == SS_CENTER)
        alignment.horizontal = Gdiplus::StringAlignmentCenter;
    if (style & SS_CENTERIMAGE)
        alignment.vertical = Gdiplus::StringAlignmentCenter;
    return alignment;
}

void CDStatic::RedrawIntoParent(int)
{
    CDDialog* parent = GetParentDialog();
    if (!parent || !m_image)
        return;
    const std::wstring text = GetWindowText(kMaxText);
    // The copy serves only to get a bitmap of the image's size; its pixels are cleared below.
    nuv::kit::KitBitmap overlay = nuv::kit::KitBitmap::CopyArgb(m_image.Get());
    if (!overlay)
        return;
    {
        Gdiplus::Graphics graphics(overlay.Get());
        // Clear replaces the pixels instead of blending, so the overlay becomes fully transparent
        // and the image shows through around the letters.
        graphics.Clear(Gdiplus::Color(0x00FFFFFF));
    }
    const TextAlignment alignment = AlignmentForStyle(GetStyle());
    Gdiplus::StringFormat format;
    format.SetAlignment(alignment.horizontal);
    format.SetLineAlignment(alignment.vertical);
    DrawText(overlay.Get(), m_hWnd, m_font, m_color, text, format);
    const Gdiplus::Rect whole(0, 0, static_cast<INT>(m_image.Width()), static_cast<INT>(m_image.Height()));
    parent->ComposeControl(overlay.Get(), m_image.Get(), m_hWnd, whole, whole);
}

bool CDStatic::TextFits() const
{
    const std::wstring text = GetWindowText(kMaxText);
    if (text.empty() || !m_image)
        return true;
    TextLayout layout(m_image.Get(), m_hWnd, m_font, GetStyle());
    if (!layout.Ready())
        return false;
    Gdiplus::RectF box;
    INT fitted = 0;
    INT lines = 0;
    const INT length = static_cast<INT>(text.size());
    if (layout.graphics.MeasureString(text.c_str(), length, &layout.font, layout.layout, &layout.format, &box, &fitted,
                                      &lines) != Gdiplus::Ok)
        return false;
    // MeasureString counts wrapped lines, so "A\nB" fits only if it reports 2; a third line means
    // that one of them was broken.
    return fitted == length && lines == LineCount(text);
}

// The reduced height stays in m_font, so a later, shorter text is not enlarged again.
bool CDStatic::FitText()
{
    if (!m_image || GetWindowText(kMaxText).empty())
        return false;
    constexpr LONG kSmallest = 7;
    bool fits = TextFits();
    const LOGFONTW asGiven = m_font;
    while (!fits && std::abs(m_font.lfHeight) > kSmallest)
    {
        // Steps towards zero from either sign, as a LOGFONT height may be negative: -12 becomes
        // -11 and 12 becomes 11. The loop ends at 7 either way, and a height of 0 never enters it.
        m_font.lfHeight += m_font.lfHeight < 0 ? 1 : -1;
        fits = TextFits();
    }
    if (m_font.lfHeight != asGiven.lfHeight)
        RedrawIntoParent(0);
    return fits;
}

bool CDStatic::TextRangeBox(int first, int count, Gdiplus::RectF& box) const
{
    const std::wstring text = GetWindowText(kMaxText);
    // The sum is formed in size_t so that large arguments cannot overflow an int. For "Smart
    // Mode", 10 characters, first 6 with count 4 is accepted and count 5 is refused.
    if (!m_image || first < 0 || count <= 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > text.size())
        return false;
    TextLayout layout(m_image.Get(), m_hWnd, m_font, GetStyle());
    const Gdiplus::CharacterRange range(first, count);
    if (!layout.Ready() || layout.format.SetMeasurableCharacterRanges(1, &range) != Gdiplus::Ok)
        return false;
    Gdiplus::Region region;
    if (layout.graphics.MeasureCharacterRanges(text.c_str(), static_cast<INT>(text.size()), &layout.font,
                                               layout.layout, &layout.format, 1, &region) != Gdiplus::Ok)
        return false;
    if (region.GetBounds(&box, &layout.graphics) != Gdiplus::Ok)
        return false;
    // A range that falls outside the layout gives an empty region, reported as not drawn.
    return box.Width > 0 && box.Height > 0;
}

LRESULT CDStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Later redraws find no image and return before they touch the parent.
    case WM_DESTROY: m_image.Reset(); break;
    case WM_SETTEXT:
    {
        // The new text must be stored first, because the redraw reads it back from the window.
        // Returning here keeps the message from being handled a second time below.
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        RedrawIntoParent(0);
        return result;
    }
    case WM_WINDOWPOSCHANGING:
        // The control is still at its old place here, so this is the last chance to wipe it there.
        // A control being shown is skipped, as hiding has already wiped it.
        if (!ShowsWindow(lParam))
            RestoreBackground();
        break;
    case WM_WINDOWPOSCHANGED:
        // The control now has its new place and is drawn there; when hidden, it stays wiped.
        if (!HidesWindow(lParam))
            RedrawIntoParent(0);
        break;
    default: break;
    }
    return DefWindowProc(message, wParam, lParam);
}

bool AttachDrawnControl(UINT id, std::optional<nuv::kit::KitBitmap> picture, CDStatic& control, HFONT font,
                        Gdiplus::ARGB color, CDDialog& parent, const RECT& parentScreenRect)
{
    if (!control.SubclassDlgItem(id, &parent))
        return false;
    if (picture)
    {
        const UINT width = picture->Width();
        const UINT height = picture->Height();
        if (width == 0 || height == 0)
        {
            control.UnsubclassWindow();
            return false;
        }
        // Stored before the resize, whose messages may already draw the control and need the
        // picture.
        control.m_image = std::move(*picture);
        ResizeKeepingPosition(control, width, height);
    }
    else
    {
        RECT item{};
        control.GetWindowRect(&item);
        const nuv::kit::KitSize size = nuv::kit::TextCanvasSize(
            {item.left, item.top, item.right, item.bottom},
            {parentScreenRect.left, parentScreenRect.top, parentScreenRect.right, parentScreenRect.bottom});
        // The sizes are checked while still signed; a negative one cast to UINT would ask for a
        // huge bitmap.
        nuv::kit::KitBitmap canvas = size.width > 0 && size.height > 0
                                         ? nuv::kit::KitBitmap::CreateArgb(static_cast<UINT>(size.width),
                                                                           static_cast<UINT>(size.height))
                                         : nuv::kit::KitBitmap{};
        if (!canvas)
        {
            control.UnsubclassWindow();
            return false;
        }
        control.m_image = std::move(canvas);
    }
    control.m_font = FontOf(control.m_hWnd, font);
    control.m_color = color;
    // Needed even if the resize has drawn the control, since the font and colour were set only
    // after it.
    control.RedrawIntoParent(0);
    return true;
}

// Draws nothing itself; the previous picture stays on the canvas until the next redraw. The normal
// image has to be set before AttachDrawnButton, which takes the size from it.
void CDButton::SetImages(nuv::kit::KitBitmap normal, nuv::kit::KitBitmap hover, nuv::kit::KitBitmap pressed,
                         nuv::kit::KitBitmap disabled)
{
    m_images[StateNormal] = std::move(normal);
    m_images[StateHover] = std::move(hover);
    m_images[StatePressed] = std::move(pressed);
    m_images[StateDisabled] = std::move(disabled);
}

Gdiplus::Bitmap* CDButton::GetImage(int state) const
{
    // A state such as -1 or 4 gives null, and a redraw then leaves the canvas untouched.
    return state >= StateNormal && state <= StateDisabled ? m_images[state].Get() : nullptr;
}

void CDButton::ReleaseImages()
{
    for (auto& image : m_images)
        image.Reset();
}

void CDButton::SetState(int state)
{
    // A hover armed before a click disabled the button can still arrive.
    m_state = (m_hWnd && (GetStyle() & WS_DISABLED)) ? StateDisabled : state;
}

void CDButton::RedrawIntoParent(int)
{
    CDDialog* parent = GetParentDialog();
    Gdiplus::Bitmap* image = GetImage(m_state);
    if (!parent || !image)
        return;
    // The normal image sets the drawn size for all states, so the button keeps its area when the
    // state changes.
    const UINT width = m_images[StateNormal].Width();
    const UINT height = m_images[StateNormal].Height();
    if (width == 0 || height == 0)
        return;
    nuv::kit::KitBitmap overlay = nuv::kit::KitBitmap::CopyArgb(image, width, height);
    if (!overlay)
        return;
    const std::wstring text = GetWindowText(kMaxText);
    if (!text.empty())
    {
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        // The font is looked up on every redraw, so a font set on the button later takes effect
        // without being stored here.
        DrawText(overlay.Get(), m_hWnd, FontOf(m_hWnd, nullptr), m_color, text, format);
    }
    const Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    parent->ComposeControl(overlay.Get(), image, m_hWnd, whole, whole);
}

LRESULT CDButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY: ReleaseImages(); break;
    case WM_KILLFOCUS:
    case WM_MOUSELEAVE:
        // A hidden button may still get these messages; drawing it would put it back on the
        // canvas.
        if (IsWindowVisible())
        {
            SetState(StateNormal);
            RedrawIntoParent(0);
        }
        break;
    case WM_ENABLE:
        // The window style has already changed when WM_ENABLE arrives, so SetState sees the new
        // value and does not hold an enabled button in the disabled state.
        SetState(wParam ? StateNormal : StateDisabled);
        RedrawIntoParent(0);
        break;
    case WM_SETTEXT:
    {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        if (IsWindowVisible())
            RedrawIntoParent(0);
        return result;
    }
    case WM_WINDOWPOSCHANGING:
        if (!ShowsWindow(lParam))
            RestoreBackground();
        break;
    case WM_WINDOWPOSCHANGED:
        if (!HidesWindow(lParam))
        {
            // A move or show drops hover and pressed, as the mouse may no longer be over the
            // button; SetState still keeps a disabled one disabled.
            SetState(StateNormal);
            RedrawIntoParent(0);
        }
        break;
    case WM_MOUSEMOVE:
        // Tracking ends once a hover or leave has been reported, so each move arms it again. It is
        // not armed while the left button is held, which keeps a new hover from replacing the
        // pressed image.
        if (!(wParam & MK_LBUTTON))
        {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_HOVER | TME_LEAVE;
            track.hwndTrack = m_hWnd;
            track.dwHoverTime = 1;
            ::TrackMouseEvent(&track);
        }
        break;
    case WM_LBUTTONDOWN:
        SetState(StatePressed);
        RedrawIntoParent(0);
        break;
    case WM_LBUTTONUP:
    case WM_MOUSEHOVER:
        // Drawn before the button's own procedure runs, so on a click the hover image is out
        // before the dialog's BN_CLICKED handler, and whatever that handler changes is drawn last.
        SetState(StateHover);
        RedrawIntoParent(0);
        break;
    default: break;
    }
    return DefWindowProc(message, wParam, lParam);
}

bool AttachDrawnButton(CDButton& button, Gdiplus::ARGB color, UINT id, CDDialog& parent)
{
    button.m_color = color;
    const UINT width = button.m_images[CDButton::StateNormal].Width();
    const UINT height = button.m_images[CDButton::StateNormal].Height();
    // Checked before subclassing, so a missing image needs no undoing.
    if (width == 0 || height == 0)
        return false;
    if (!button.SubclassDlgItem(id, &parent))
        return false;
    ResizeKeepingPosition(button, width, height);
    // Applies the window's present style, so an item that the template created disabled starts
    // with its disabled image.
    button.SetState(button.m_state);
    button.RedrawIntoParent(0);
    return true;
}
