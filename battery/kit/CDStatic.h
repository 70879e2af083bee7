#pragma once
// A static dialog item drawn into its CDDialog's canvas: a picture, or a text
// in the control's colour and font on a transparent canvas.

#include <optional>

#include "CDCtrl.h"
#include "CDDialog.h"

class CDStatic : public CStatic, public CDCtrl
{
public:
    void RedrawIntoParent(int reserved) override;

    // A new picture (or text canvas); the old one is released. The control
    // is not resized or redrawn here.
    void SetImage(nuv::kit::KitBitmap image) { m_image = std::move(image); }
    Gdiplus::Bitmap* GetImage() const { return m_image.Get(); }
    Gdiplus::ARGB GetColor() const { return m_color; }
    const LOGFONTW& GetFont() const { return m_font; }

    // GDI+ text alignment of a static control's styles: far for SS_RIGHT,
    // else centred for SS_CENTER, else near; vertically centred for
    // SS_CENTERIMAGE, else top.
    struct TextAlignment
    {
        Gdiplus::StringAlignment horizontal;
        Gdiplus::StringAlignment vertical;
    };
    static TextAlignment AlignmentForStyle(DWORD style);

    // Whether the text, as it is drawn into the canvas (wrapped at word
    // breaks where a line is too wide), shows every character and keeps each
    // of its lines ("\n") on one line. A picture always fits.
    bool TextFits() const;
    // Sets the text smaller, a pixel at a time down to 7 pixels, until it
    // fits its canvas, and draws it again; false when even the smallest does
    // not fit (drawn at that size) or the control holds a picture.
    bool FitText();
    // The box the text's characters [first, first + count) are drawn in,
    // canvas coordinates; false when the range is not drawn.
    bool TextRangeBox(int first, int count, Gdiplus::RectF& box) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetControlWindow() const override { return m_hWnd; }

private:
    friend bool AttachDrawnControl(UINT, std::optional<nuv::kit::KitBitmap>, CDStatic&, HFONT, Gdiplus::ARGB,
                                   CDDialog&, const RECT&);
    Gdiplus::ARGB m_color = 0xFF000000;
    nuv::kit::KitBitmap m_image;
    LOGFONTW m_font{};
};

// Subclasses the parent's item as a drawn static. With a picture (which must
// not read 0 x 0) the control takes the picture's size; without one
// (std::nullopt) it gets a transparent text canvas sized from the control and
// the parent's screen rectangle. The font is the given one, or the control's
// own. False, with the item left as it was, when anything fails.
[[nodiscard]] bool AttachDrawnControl(UINT id, std::optional<nuv::kit::KitBitmap> picture, CDStatic& control,
                                      HFONT font, Gdiplus::ARGB color, CDDialog& parent,
                                      const RECT& parentScreenRect);
