/*
 * Ties a process-wide count per resource kind to the lifetime of each wrapper. A constructor first
 * makes its GDI or GDI+ object, then assigns a LiveMark whose flag says whether that worked, so a
 * failed creation is not counted. Moving a wrapper moves the mark along with the object, and
 * destroying it gives the count back. The counters are atomic, but the wrappers themselves have no
 * locking.
 */
#include "KitGdi.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace nuv::kit
{
namespace
{
// Constant-initialised: the main dialog is a global whose fonts exist before
// the entry runs.
constinit std::atomic<long> g_liveCounts[static_cast<int>(KitResource::Count)]{};
} // namespace

long LiveCount(KitResource kind)
{
    return g_liveCounts[static_cast<int>(kind)].load();
}

LiveMark::LiveMark(KitResource kind, bool live) : m_kind(kind), m_live(live)
{
    if (m_live)
        ++g_liveCounts[static_cast<int>(m_kind)];
}

// The counter is not touched: clearing the source's flag makes its destructor subtract nothing, so
// one resource stays one count.
LiveMark::LiveMark(LiveMark&& other) noexcept
    : m_kind(other.m_kind), m_live(std::exchange(other.m_live, false))
{
}

LiveMark& LiveMark::operator=(LiveMark&& other) noexcept
{
    // On self-assignment Reset would give the count back although the resource still exists.
    if (this != &other)
    {
        // The old count must go back before m_kind changes, or the wrong kind would be
        // decremented.
        Reset();
        m_kind = other.m_kind;
        m_live = std::exchange(other.m_live, false);
    }
    return *this;
}

void LiveMark::Reset()
{
    // Clearing the flag in the same step lets the destructor run after an explicit Reset without
    // subtracting twice.
    if (std::exchange(m_live, false))
        --g_liveCounts[static_cast<int>(m_kind)];
}

KitBitmap::KitBitmap(Gdiplus::Bitmap* bitmap) : m_bitmap(bitmap)
{
    // A GDI+ constructor reports failure through the object's status, so a broken bitmap is
    // deleted here and null becomes the one sign of failure.
    if (m_bitmap && m_bitmap->GetLastStatus() != Gdiplus::Ok)
        m_bitmap.reset();
    m_mark = LiveMark(KitResource::Bitmap, m_bitmap != nullptr);
}

UINT KitBitmap::Width() const
{
    return m_bitmap ? m_bitmap->GetWidth() : 0;
}

UINT KitBitmap::Height() const
{
    return m_bitmap ? m_bitmap->GetHeight() : 0;
}

void KitBitmap::Reset()
{
    m_bitmap.reset();
    m_mark.Reset();
}

KitBitmap KitBitmap::CreateArgb(UINT width, UINT height)
{
    if (width == 0 || height == 0)
        return {};
    KitBitmap bitmap(new Gdiplus::Bitmap(static_cast<INT>(width), static_cast<INT>(height),
                                                        PixelFormat32bppARGB));
    if (bitmap)
    {
        Gdiplus::Graphics graphics(bitmap.Get());
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    }
    return bitmap;
}

KitBitmap KitBitmap::CopyArgb(Gdiplus::Bitmap* source)
{
    if (!source)
        return {};
    const INT width = static_cast<INT>(source->GetWidth());
    const INT height = static_cast<INT>(source->GetHeight());
    // A UINT above INT_MAX turns negative in the cast and is refused together with an empty
    // source.
    if (width <= 0 || height <= 0)
        return {};
    return KitBitmap(source->Clone(0, 0, width, height, PixelFormat32bppARGB));
}

KitBitmap KitBitmap::CopyArgb(Gdiplus::Bitmap* source, UINT width, UINT height)
{
    if (!source)
        return {};
    if (source->GetWidth() == width && source->GetHeight() == height)
        return CopyArgb(source);
    KitBitmap copy = CreateArgb(width, height);
    if (copy)
    {
        Gdiplus::Graphics graphics(copy.Get());
        // Copies the source's alpha as it is instead of blending it.
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        // Both rectangles use the source's pixel size, so nothing is scaled: a 30 x 20 source on a
        // 40 x 40 canvas leaves 10 columns and 20 rows transparent, and a larger one is cropped.
        graphics.DrawImage(source, Gdiplus::Rect(0, 0, static_cast<INT>(source->GetWidth()),
                                                 static_cast<INT>(source->GetHeight())),
                           0, 0, static_cast<INT>(source->GetWidth()), static_cast<INT>(source->GetHeight()),
                           Gdiplus::UnitPixel);
    }
    return copy;
}

KitMemoryDc::KitMemoryDc(HDC compatibleWith) : m_dc(::CreateCompatibleDC(compatibleWith))
{
    m_mark = LiveMark(KitResource::DeviceContext, m_dc.IsValid());
}

KitDibSection::KitDibSection(HDC dc, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding: 200 x 230 gives 184,000 bytes.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    m_bitmap.Reset(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0));
    if (!m_bitmap)
    {
        m_bits = nullptr;
        return;
    }
    std::memset(m_bits, 0, info.bmiHeader.biSizeImage);
    m_mark = LiveMark(KitResource::DibSection, true);
}

KitFont::KitFont(const LOGFONTW& font) : m_font(::CreateFontIndirectW(&font))
{
    m_mark = LiveMark(KitResource::Font, m_font.IsValid());
}
} // namespace nuv::kit

CWindowDC::CWindowDC(HWND window) : m_dc(window)
{
    m_mark = nuv::kit::LiveMark(nuv::kit::KitResource::DeviceContext, m_dc.Get() != nullptr);
}

CPaintDC::CPaintDC(HWND window) : m_paint(window)
{
    m_mark = nuv::kit::LiveMark(nuv::kit::KitResource::DeviceContext, m_paint.Get() != nullptr);
}
