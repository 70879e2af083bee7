#pragma once
// Owners of every device context, DIB section, font and GDI+ bitmap the
// battery windows make. Each keeps a live count per kind: GetGuiResources
// reads 0 under Wine and the GDI quota is about 65,000 handles, so a leak per
// repaint would only show after hours of hovering; the counts show it at once.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "NuvScopedWin.h"

namespace nuv::kit
{
enum class KitResource
{
    DeviceContext, // memory, window and paint DCs
    DibSection,
    Font,
    Bitmap, // GDI+ bitmaps
    Count
};

// Objects of that kind alive now.
long LiveCount(KitResource kind);

// Counts one live resource while it exists; movable, so owners stay movable.
class LiveMark
{
public:
    LiveMark() = default;
    LiveMark(KitResource kind, bool live);
    ~LiveMark() { Reset(); }
    LiveMark(LiveMark&& other) noexcept;
    LiveMark& operator=(LiveMark&& other) noexcept;
    LiveMark(const LiveMark&) = delete;
    LiveMark& operator=(const LiveMark&) = delete;
    void Reset();

private:
    KitResource m_kind = KitResource::Count;
    bool m_live = false;
};

// A GDI+ bitmap, owned. Null when nothing was made or a picture could not be
// decoded; Width and Height then read 0.
class KitBitmap
{
public:
    KitBitmap() = default;
    // Adopts a bitmap from GDI+; one whose construction failed is dropped.
    explicit KitBitmap(Gdiplus::Bitmap* bitmap);
    KitBitmap(KitBitmap&&) noexcept = default;
    KitBitmap& operator=(KitBitmap&&) noexcept = default;

    Gdiplus::Bitmap* Get() const { return m_bitmap.get(); }
    explicit operator bool() const { return m_bitmap != nullptr; }
    UINT Width() const;
    UINT Height() const;
    void Reset();

    // A fully transparent 32-bit ARGB bitmap.
    static KitBitmap CreateArgb(UINT width, UINT height);
    // A 32-bit ARGB copy of the whole source.
    static KitBitmap CopyArgb(Gdiplus::Bitmap* source);
    // A width x height 32-bit ARGB bitmap with the source drawn at 0, 0.
    static KitBitmap CopyArgb(Gdiplus::Bitmap* source, UINT width, UINT height);

private:
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    LiveMark m_mark;
};

// CreateCompatibleDC.
class KitMemoryDc
{
public:
    explicit KitMemoryDc(HDC compatibleWith);
    HDC Get() const { return m_dc.Get(); }
    explicit operator bool() const { return m_dc.IsValid(); }

private:
    ScopedMemoryDc m_dc;
    LiveMark m_mark;
};

// A 32-bit bottom-up DIB section, cleared to 0.
class KitDibSection
{
public:
    KitDibSection(HDC dc, int width, int height);
    HBITMAP Get() const { return m_bitmap.Get(); }
    void* Bits() const { return m_bits; }
    explicit operator bool() const { return m_bitmap.IsValid(); }

private:
    ScopedBitmap m_bitmap;
    void* m_bits = nullptr;
    LiveMark m_mark;
};

class KitFont
{
public:
    KitFont() = default;
    explicit KitFont(const LOGFONTW& font);
    HFONT Get() const { return m_font.Get(); }
    explicit operator bool() const { return m_font.IsValid(); }

private:
    ScopedFont m_font;
    LiveMark m_mark;
};
} // namespace nuv::kit

// A window's DC (GetDC/ReleaseDC).
class CWindowDC
{
public:
    explicit CWindowDC(HWND window);
    HDC Get() const { return m_dc.Get(); }

private:
    nuv::ScopedWindowDc m_dc;
    nuv::kit::LiveMark m_mark;
};

// BeginPaint/EndPaint.
class CPaintDC
{
public:
    explicit CPaintDC(HWND window);
    HDC Get() const { return m_paint.Get(); }

private:
    nuv::ScopedPaint m_paint;
    nuv::kit::LiveMark m_mark;
};
