#pragma once
// The base of every battery window: a modeless dialog (from a template, for
// its control ids) shown as a per-pixel-alpha layered window whose content is
// a 32-bit ARGB canvas. The canvas starts as the background picture; drawn
// controls paint into it, and after every change the whole canvas goes to the
// screen with UpdateLayeredWindow. An untouched copy of the background lets a
// control restore what lies under it.

#include "KitFramework.h"
#include "KitGdi.h"

// One reference on GDI+ for the process: the first one starts it, the last
// one shuts it down. Every CDDialog holds one; so may code that draws before
// a dialog exists.
class GdiplusReference
{
public:
    GdiplusReference();
    ~GdiplusReference();
    GdiplusReference(const GdiplusReference&) = delete;
    GdiplusReference& operator=(const GdiplusReference&) = delete;

private:
    // A reference taken while GDI+ could not be started counts for nothing,
    // so its release cannot shut GDI+ down under a later user.
    bool m_counted = false;
};

class CDDialog : public CDialog
{
public:
    CDDialog() = default;
    ~CDDialog() override;

    // Creates the window from the template on the background, which becomes
    // the canvas (turned into 32-bit ARGB when it is not). False, with no
    // window, for a missing or empty background or a template that cannot
    // be created. OnInitDialog runs inside.
    [[nodiscard]] bool CreateLayeredDialog(nuv::kit::KitBitmap background, UINT templateId);
    // Pushes the canvas to the screen; false when the window was not updated.
    bool PaintLayered(HDC dc);
    // Copies the pristine background under the control back into the canvas
    // and repaints.
    void RestoreControlArea(HWND control);
    // Restores the background under the control, draws the control image and
    // then the overlay at the control's top-left corner, and repaints. The
    // first rectangle is the size drawn for the image and the part of the
    // overlay drawn; the second the part of the image drawn and the size
    // drawn for the overlay.
    void ComposeControl(Gdiplus::Bitmap* overlay, Gdiplus::Bitmap* image, HWND control,
                        const Gdiplus::Rect& imageSizeAndOverlayPart, const Gdiplus::Rect& imagePartAndOverlaySize);

    // What the window shows, and what lies under every control.
    Gdiplus::Bitmap* GetCanvas() const { return m_canvas.Get(); }
    Gdiplus::Bitmap* GetPristineBackground() const { return m_pristine.Get(); }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The control's rectangle on the canvas, clipped to it; false when empty.
    bool ControlCanvasRect(HWND control, Gdiplus::Rect* rect) const;
    bool CopyPristine(const Gdiplus::Rect& rect);
    void RepaintFromWindowDc();
    void ReleaseBitmaps();
    void DragWindow();

    // First, so it is released last: after the bitmaps, before nothing else.
    GdiplusReference m_gdiplus;
    nuv::kit::KitBitmap m_canvas;
    nuv::kit::KitBitmap m_pristine;
};
