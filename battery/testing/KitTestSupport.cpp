/*
 * Gives tests a way to run the message loop, record trace lines, read canvas pixels and take
 * screenshots. Both pump functions pass RouteWaitingMessages as the step that handles messages, so
 * tests see the same routing whichever they use. The pixel helpers build on PixelAt, which answers
 * 0 instead of failing, and CaptureScreen uses the kit's own counted wrappers, so its resources
 * appear in the live counts while it runs.
 */
#include "KitTestSupport.h"

#include <memory>

#include "Function.h"
#include "KitFramework.h"
#include "NuvMessagePump.h"

namespace nuv::kit::test
{
namespace
{
// Through the framework's PreTranslateMessage walk, as the program's own loop
// routes them; a WM_QUIT taken is posted again for the caller's loop.
void RouteWaitingMessages()
{
    (void)nuv::kit::PumpWaitingMessages();
}
} // namespace

void PumpFor(DWORD milliseconds)
{
    nuv::PumpMessagesFor(milliseconds, RouteWaitingMessages);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    return nuv::PumpMessagesUntil(condition, timeoutMilliseconds, RouteWaitingMessages);
}

TraceRecorder::TraceRecorder()
{
    // The recorder's own address is the context, so it must stay in place while registered; the
    // deleted copy operations see to that.
    Function::SetTraceSink(&TraceRecorder::Sink, this);
}

TraceRecorder::~TraceRecorder()
{
    Function::SetTraceSink(nullptr, nullptr);
}

void TraceRecorder::Sink(void* context, const wchar_t* line)
{
    // The text is copied into a wstring, so the line need not outlive the call.
    static_cast<TraceRecorder*>(context)->m_lines.emplace_back(line);
}

size_t TraceRecorder::Count(const std::wstring& line) const
{
    size_t count = 0;
    for (const auto& each : m_lines)
        count += each == line ? 1 : 0;
    return count;
}

LiveCounts SnapshotLiveCounts()
{
    // The order must match the fields of LiveCounts. The four counters are read one after another,
    // not as one atomic snapshot.
    return {LiveCount(KitResource::DeviceContext), LiveCount(KitResource::DibSection), LiveCount(KitResource::Font),
            LiveCount(KitResource::Bitmap)};
}

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap* bitmap, int x, int y)
{
    // A fully transparent black pixel also reads 0, so 0 alone does not tell a miss from a pixel.
    if (!bitmap || x < 0 || y < 0 || x >= static_cast<int>(bitmap->GetWidth()) ||
        y >= static_cast<int>(bitmap->GetHeight()))
        return 0;
    Gdiplus::Color color;
    if (bitmap->GetPixel(x, y, &color) != Gdiplus::Ok)
        return 0;
    return color.GetValue();
}

bool SamePixels(Gdiplus::Bitmap* first, Gdiplus::Bitmap* second, const RECT& area)
{
    // Right and bottom are exclusive. An empty area counts as the same, and so do points outside
    // both bitmaps, which read 0 on each side.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (PixelAt(first, x, y) != PixelAt(second, x, y))
                return false;
    return true;
}

RECT CanvasRectOf(HWND dialog, HWND control)
{
    RECT window{};
    RECT item{};
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(control, &item);
    // The origin is the corner of the whole window, not of its client area: an item at 130, 240 in
    // a window at 100, 130 starts at 30, 110.
    return {item.left - window.left, item.top - window.top, item.right - window.left, item.bottom - window.top};
}

// A named callback: a lambda does not convert to a stdcall procedure on x86.
static BOOL CALLBACK CollectWindow(HWND window, LPARAM context)
{
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    // FALSE would end the enumeration after the first window.
    return TRUE;
}

std::vector<HWND> ThreadWindows()
{
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

KitBitmap CaptureScreen(const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A null window stands for the whole screen.
    CWindowDC screen(nullptr);
    KitMemoryDc memory(screen.Get());
    KitDibSection pixels(memory.Get(), width, height);
    if (!screen.Get() || !memory || !pixels)
        return {};
    {
        ScopedSelect selected(memory.Get(), pixels.Get());
        if (!::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY))
            return {};
    }
    // The DIB's bytes are BGRX, bottom-up; copy them into an opaque ARGB bitmap.
    KitBitmap bitmap = KitBitmap::CreateArgb(static_cast<UINT>(width), static_cast<UINT>(height));
    if (!bitmap)
        return {};
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap.Get()->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return {};
    const auto* source = static_cast<const DWORD*>(pixels.Bits());
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        // The last DIB row is the top of the picture: with height 3, y = 0 reads row 2 and y = 2
        // reads row 0.
        const DWORD* from = source + static_cast<ptrdiff_t>(height - 1 - y) * width;
        // The fourth byte of a BGRX pixel carries no alpha, so it is forced to 255.
        for (int x = 0; x < width; ++x)
            row[x] = from[x] | 0xFF000000u;
    }
    // The locked pixels must be handed back before the bitmap is used again.
    bitmap.Get()->UnlockBits(&data);
    return bitmap;
}

bool SavePng(Gdiplus::Bitmap* bitmap, const std::wstring& path)
{
    if (!bitmap)
        return false;
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    // Sized in bytes, not by count, because the strings the entries point to lie in the same
    // block. It must live until Save has read the Clsid.
    auto buffer = std::make_unique<BYTE[]>(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
    {
        if (encoders[i].MimeType && std::wstring(encoders[i].MimeType) == L"image/png")
            return bitmap->Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}
} // namespace nuv::kit::test
