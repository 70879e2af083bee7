#pragma once
// Pictures of windows as PNG files, for the tools and the display tests:
// frames as a program drew them, and what the screen shows of a window
// (PrintWindow gives black for layered windows, so captures come from the
// screen DC). GDI+ must be running (ScopedGdiplus).

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nuv
{
// Pre-multiplied 32-bpp pixels, top-down (a frame as drawn), as a PNG with
// straight alpha.
bool SaveFramePng(const uint32_t* bits, int32_t width, int32_t height, const std::wstring& path);

// What the screen shows of a window: opaque 32-bpp pixels, top-down,
// straight from the screen DC, the size of the window rectangle.
bool CaptureWindowPixels(HWND window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// The same of a rectangle in screen coordinates.
bool CaptureScreenPixels(const RECT& area, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
bool CaptureWindowPng(HWND window, const std::wstring& path);
} // namespace nuv
