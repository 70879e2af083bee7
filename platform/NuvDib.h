#pragma once
// A 32-bpp top-down DIB section: what skinned frames are drawn into (GDI+
// keeps text alpha there, which a compatible bitmap loses under Wine, and it
// is Windows' input for per-pixel alpha) and what screen captures land in.

#include <windows.h>

namespace nuv
{
// Null on failure; bits then stays null. The memory starts zeroed.
inline HBITMAP CreateTopDownDib32(HDC dc, int width, int height, void*& bits)
{
    bits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        bits = nullptr;
    return bitmap;
}
} // namespace nuv
