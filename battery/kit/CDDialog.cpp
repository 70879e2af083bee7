/*
 * Shows a dialog as a layered window by keeping two bitmaps of the same size: the canvas that goes
 * to the screen and an untouched copy of the background. CreateLayeredDialog sets up both and the
 * window; afterwards a control's change runs through ComposeControl, which copies the background
 * back, draws into the canvas and hands it to PaintLayered. System messages such as WM_PAINT or a
 * display change only push the existing canvas out again. WM_DESTROY drops both bitmaps, so later
 * drawing calls return early. A process-wide count keeps GDI+ running as long as a counted
 * reference exists.
 */
#include "CDDialog.h"

#include <cstring>

#include "Function.h"

namespace
{
// Process-wide and constant-initialised: the main dialog is a global built
// before the entry.
constinit ULONG_PTR g_gdiplusToken = 0;
// Changed without any lock, so references have to be taken and released on one thread.
constinit LONG g_gdiplusCount = 0;

constexpr wchar_t kGdiplusScope[] = L"CDDialog::CtrlGDIPLUS";
// SC_MOVE with the caption hit code: the system's move loop.
constexpr WPARAM kMoveByCaption = 0xF012;
} // namespace

GdiplusReference::GdiplusReference()
{
    // The count is compared before it is raised: the first reference sees 0 and goes on to start
    // GDI+, the second sees 1 and only marks itself as counted.
    if (g_gdiplusCount++ != 0)
    {
        m_counted = true;
        return;
    }
    if (g_gdiplusToken)
    {
        Function::Trace(true, kGdiplusScope, L"Trap\n");
        m_counted = true;
        return;
    }
    Function::Trace(true, kGdiplusScope, L"Initialize gdiplus.\n");
    Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, nothing suppressed
    // On failure the count returns to 0, so the next reference tries the startup again, and
    // m_counted stays false, so this one's destructor does nothing.
    if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr) != Gdiplus::Ok || !g_gdiplusToken)
    {
        g_gdiplusToken = 0;
        g_gdiplusCount = 0;
        return;
    }
    m_counted = true;
}

GdiplusReference::~GdiplusReference()
{
    if (!m_counted)
        return;
    // With two references the first release leaves 1 and returns here; the second reaches 0 and
    // goes on to the shutdown.
    if (g_gdiplusCount > 0 && --g_gdiplusCount > 0)
        return;
    if (g_gdiplusToken)
    {
        Function::Trace(true, kGdiplusScope, L"Deinitialize gdiplus.\n");
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
    else
    {
        Function::Trace(true, kGdiplusScope, L"Trap\n");
    }
}

CDDialog::~CDDialog()
{
    // While this is still a CDDialog, so WM_DESTROY releases the canvas here.
    if (m_hWnd)
        DestroyWindow();
    // Needed when no window existed; after DestroyWindow it finds both bitmaps already empty.
    ReleaseBitmaps();
}

void CDDialog::ReleaseBitmaps()
{
    m_canvas.Reset();
    m_pristine.Reset();
}

bool CDDialog::CreateLayeredDialog(nuv::kit::KitBitmap background, UINT templateId)
{
    // One window per object: a second call while the window exists fails and leaves the present
    // canvas alone.
    if (!background || m_hWnd)
        return false;
    const UINT width = background.Width();
    const UINT height = background.Height();
    if (width == 0 || height == 0)
        return false;
    // GDI+ cannot draw into an indexed picture, and the controls draw here.
    Gdiplus::PixelFormat format = background.Get()->GetPixelFormat();
    if (format != PixelFormat32bppARGB)
    {
        background = nuv::kit::KitBitmap::CopyArgb(background.Get());
        if (!background)
            return false;
    }
    // The canvas is in place before Create because messages and OnInitDialog run inside that call
    // and may already paint.
    m_canvas = std::move(background);
    if (!Create(templateId, nullptr))
    {
        m_canvas.Reset();
        return false;
    }
    // Copied after Create, so anything drawn into the canvas while the window is being created
    // becomes part of the background that controls later restore.
    m_pristine = nuv::kit::KitBitmap::CopyArgb(m_canvas.Get());
    if (!m_pristine)
    {
        DestroyWindow();
        ReleaseBitmaps();
        return false;
    }
    // The template's size is replaced by the picture's. PaintLayered sends the window's size
    // together with a frame of the canvas's size, so the two have to agree.
    SetWindowPos(nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CWindowDC dc(m_hWnd);
    PaintLayered(dc.Get());
    return true;
}

bool CDDialog::PaintLayered(HDC dc)
{
    if (!m_hWnd || !m_canvas)
        return false;
    RECT window{};
    GetWindowRect(&window);
    nuv::kit::KitMemoryDc memory(dc);
    if (!memory)
        return false;
    // UpdateLayeredWindow fails on a window without this style, so it is added on the first paint
    // if the template did not set it.
    if (!(GetExStyle() & WS_EX_LAYERED))
        ModifyStyleEx(0, WS_EX_LAYERED);
    const int width = static_cast<int>(m_canvas.Width());
    const int height = static_cast<int>(m_canvas.Height());
    nuv::kit::KitDibSection frame(memory.Get(), width, height);
    if (!frame)
        return false;
    // Declared after the frame and therefore destroyed before it; a bitmap cannot be deleted while
    // it is selected into a DC.
    nuv::ScopedSelect selected(memory.Get(), frame.Get());
    {
        // The inner block ends the Graphics object, and with it any pending drawing, before
        // UpdateLayeredWindow reads the bitmap.
        Gdiplus::Graphics graphics(memory.Get());
        graphics.SetPageScale(1.0f);
        graphics.SetPageUnit(Gdiplus::UnitPixel);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.DrawImage(m_canvas.Get(), 0, 0, width, height);
    }
    // The window's present position is passed back, so a repaint does not move it.
    POINT destination{window.left, window.top};
    SIZE size{window.right - window.left, window.bottom - window.top};
    POINT source{0, 0};
    // A constant alpha of 255 adds no fading of its own; the transparency comes from the pixels
    // alone.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return ::UpdateLayeredWindow(m_hWnd, dc, &destination, &size, memory.Get(), &source, 0, &blend, ULW_ALPHA) !=
           FALSE;
}

bool CDDialog::ControlCanvasRect(HWND control, Gdiplus::Rect* rect) const
{
    if (!m_hWnd || !m_canvas || !control)
        return false;
    RECT window{};
    RECT item{};
    GetWindowRect(&window);
    ::GetWindowRect(control, &item);
    // The canvas covers the whole window, frame included.
    int left = item.left - window.left;
    int top = item.top - window.top;
    int right = item.right - window.left;
    int bottom = item.bottom - window.top;
    const int width = static_cast<int>(m_canvas.Width());
    const int height = static_cast<int>(m_canvas.Height());
    // Clipping keeps LockBits inside the bitmap. With the window at x = 100 and a control from 90
    // to 130, left is -10 and becomes 0, right is 30, and the rectangle is 30 wide.
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    right = right > width ? width : right;
    bottom = bottom > height ? height : bottom;
    if (right <= left || bottom <= top)
        return false;
    *rect = Gdiplus::Rect(left, top, right - left, bottom - top);
    return true;
}

// Copies raw pixels instead of drawing them: DrawImage would blend a translucent background over
// the old content, while this replaces colour and alpha together. The rectangle must lie within
// the canvas, as ControlCanvasRect ensures.
bool CDDialog::CopyPristine(const Gdiplus::Rect& rect)
{
    if (!m_pristine)
        return false;
    Gdiplus::Rect area = rect;
    Gdiplus::BitmapData target{};
    if (m_canvas.Get()->LockBits(&area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                                 PixelFormat32bppARGB, &target) != Gdiplus::Ok)
        return false;
    Gdiplus::BitmapData source{};
    if (m_pristine.Get()->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &source) !=
        Gdiplus::Ok)
    {
        // The canvas is already locked here and would refuse later drawing if it stayed so.
        m_canvas.Get()->UnlockBits(&target);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(rect.Width) * 4;
    for (INT row = 0; row < rect.Height; ++row)
    {
        // Rows are found through each bitmap's own stride, which need not equal the bytes copied;
        // a 30 pixel wide area copies 120 bytes per row.
        auto* to = static_cast<BYTE*>(target.Scan0) + static_cast<ptrdiff_t>(row) * target.Stride;
        const auto* from = static_cast<const BYTE*>(source.Scan0) + static_cast<ptrdiff_t>(row) * source.Stride;
        std::memcpy(to, from, rowBytes);
    }
    m_pristine.Get()->UnlockBits(&source);
    m_canvas.Get()->UnlockBits(&target);
    return true;
}

void CDDialog::RepaintFromWindowDc()
{
    CWindowDC dc(m_hWnd);
    PaintLayered(dc.Get());
}

void CDDialog::RestoreControlArea(HWND control)
{
    Gdiplus::Rect rect;
    if (ControlCanvasRect(control, &rect) && CopyPristine(rect))
        RepaintFromWindowDc();
}

// The two rectangles are used crosswise. With a first one of (0, 0, 40, 20) and a second of (10,
// 0, 60, 30), the image's 60 x 30 part starting at x = 10 is drawn 40 x 20, and the overlay's 40 x
// 20 part is drawn 60 x 30. Passing the same rectangle twice draws both unscaled.
void CDDialog::ComposeControl(Gdiplus::Bitmap* overlay, Gdiplus::Bitmap* image, HWND control,
                              const Gdiplus::Rect& imageSizeAndOverlayPart,
                              const Gdiplus::Rect& imagePartAndOverlaySize)
{
    if (!m_hWnd || !m_canvas || !control)
        return;
    Gdiplus::Rect rect;
    if (ControlCanvasRect(control, &rect))
        CopyPristine(rect);
    RECT window{};
    RECT item{};
    GetWindowRect(&window);
    ::GetWindowRect(control, &item);
    // The unclipped corner is used, so a control partly outside the canvas keeps its picture
    // aligned and GDI+ cuts off the rest.
    const INT x = item.left - window.left;
    const INT y = item.top - window.top;
    {
        Gdiplus::Graphics graphics(m_canvas.Get());
        if (image)
            graphics.DrawImage(image,
                               Gdiplus::Rect(x, y, imageSizeAndOverlayPart.Width, imageSizeAndOverlayPart.Height),
                               imagePartAndOverlaySize.X, imagePartAndOverlaySize.Y, imagePartAndOverlaySize.Width,
                               imagePartAndOverlaySize.Height, Gdiplus::UnitPixel);
        if (overlay)
            graphics.DrawImage(overlay,
                               Gdiplus::Rect(x, y, imagePartAndOverlaySize.Width, imagePartAndOverlaySize.Height),
                               imageSizeAndOverlayPart.X, imageSizeAndOverlayPart.Y, imageSizeAndOverlayPart.Width,
                               imageSizeAndOverlayPart.Height, Gdiplus::UnitPixel);
    }
    RepaintFromWindowDc();
}

void CDDialog::DragWindow()
{
    // An outline move: a layered window repainted on every mouse step would
    // lag. Switched off for this process's move only (no profile update), so
    // a crash in the loop never leaves the user's setting off.
    BOOL fullWindowDrag = FALSE;
    ::SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &fullWindowDrag, 0);
    ::SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, FALSE, nullptr, 0);
    // Returns only when the move loop has ended, so the setting is put back after the drag, and
    // only if it was on before.
    SendMessage(WM_SYSCOMMAND, kMoveByCaption, 0);
    if (fullWindowDrag)
        ::SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
}

BOOL CDDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_DESTROY:
        *result = DefWindowProc(message, wParam, lParam);
        ReleaseBitmaps();
        return TRUE;
    case WM_LBUTTONDOWN:
        DragWindow();
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    case WM_PAINT:
    {
        // CPaintDC validates the update region; without it the system would keep sending WM_PAINT.
        CPaintDC dc(m_hWnd);
        PaintLayered(dc.Get());
        *result = 0;
        return TRUE;
    }
    case WM_ERASEBKGND:
        // For this message wParam carries the DC to use; the result TRUE says that the background
        // needs no further erasing.
        PaintLayered(reinterpret_cast<HDC>(wParam));
        *result = TRUE;
        return TRUE;
    case WM_DISPLAYCHANGE:
        RepaintFromWindowDc();
        *result = 1;
        return TRUE;
    case WM_POWERBROADCAST:
        Function::Trace(true, L"CDDialog::OnPowerBroadcast", L"Refresh window.\n");
        RepaintFromWindowDc();
        *result = 1;
        return TRUE;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
        Function::Trace(true, message == WM_SETTINGCHANGE ? L"CDDialog::OnSettingChange" : L"CDDialog::OnSysColorChange",
                        L"Refresh window.\n");
        *result = DefWindowProc(message, wParam, lParam);
        // Let the system finish applying the change before the canvas goes out.
        ::Sleep(100);
        RepaintFromWindowDc();
        return TRUE;
    default:
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
}
