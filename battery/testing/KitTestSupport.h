#pragma once
// Helpers for tests of the battery windows, shared by the kit's tests, the
// program's tests and the kit demo: message pumping through the framework's
// routing, trace capture, canvas pixels, live-resource snapshots and
// screenshots from the screen DC (PrintWindow shows layered windows black).

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "KitGdi.h"

namespace nuv::kit::test
{
// Routes waiting messages through the framework until the time is up.
void PumpFor(DWORD milliseconds);
// Pumps until the condition holds; false when the time ran out first.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds);

// Collects every trace line while it exists.
class TraceRecorder
{
public:
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;
    const std::vector<std::wstring>& Lines() const { return m_lines; }
    // Lines equal to the given text.
    size_t Count(const std::wstring& line) const;

private:
    static void Sink(void* context, const wchar_t* line);
    std::vector<std::wstring> m_lines;
};

struct LiveCounts
{
    long deviceContexts;
    long dibSections;
    long fonts;
    long bitmaps;
    bool operator==(const LiveCounts&) const = default;
};
LiveCounts SnapshotLiveCounts();

// The pixel as 0xAARRGGBB; 0 outside the bitmap.
Gdiplus::ARGB PixelAt(Gdiplus::Bitmap* bitmap, int x, int y);
// Whether both bitmaps hold the same pixels in the rectangle.
bool SamePixels(Gdiplus::Bitmap* first, Gdiplus::Bitmap* second, const RECT& area);
// Where a control lies on its dialog's canvas (window-relative).
RECT CanvasRectOf(HWND dialog, HWND control);

// The top-level windows of this thread, to see that a failed creation left none.
std::vector<HWND> ThreadWindows();

// A copy of the screen's pixels, opaque. Needs a real display (Xvfb).
KitBitmap CaptureScreen(const RECT& area);
bool SavePng(Gdiplus::Bitmap* bitmap, const std::wstring& path);
} // namespace nuv::kit::test
