/*
 * Copies a rectangle of the screen into a pixel vector and encodes 32-bit pixels as PNG through
 * GDI+. The window capture only looks up the window's rectangle and hands it to the screen
 * capture; the PNG variant then passes the result to the encoder. Failures at any stage come back
 * as false.
 */
#include "NuvScreenShot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>

#include "NuvDib.h"
#include "NuvGdiplus.h"
#include "NuvScopedWin.h"

namespace nuv
{
bool SaveFramePng(const uint32_t* bits, int32_t width, int32_t height, const std::wstring& path)
{
    if (!bits || width <= 0 || height <= 0)
        return false;
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect all(0, 0, width, height);
    if (picture.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    for (int32_t y = 0; y < height; ++y)
    {
        // Stride counts bytes, so the row offset is added to a byte pointer before the cast to
        // pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = bits[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t a = p >> 24;
            // Zero alpha would divide by zero below.
            if (a == 0)
            {
                row[x] = 0;
                continue;
            }
            // Adding a / 2 rounds to nearest: c = 64 with a = 128 gives 16384 / 128 = 128. The cap
            // keeps a channel larger than its alpha from spilling into the neighbouring one.
            const auto unmultiply = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
                     unmultiply(p & 0xFF);
        }
    }
    // The written pixels reach the bitmap at the unlock, so it precedes Save.
    picture.UnlockBits(&data);
    CLSID png{};
    return FindGdiplusEncoder(L"image/png", png) && picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

bool CaptureWindowPixels(HWND window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    RECT area{};
    if (!::GetWindowRect(window, &area))
        return false;
    return CaptureScreenPixels(area, pixels, width, height);
}

bool CaptureScreenPixels(const RECT& area, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    width = area.right - area.left;
    height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return false;
    const ScopedWindowDc screen(nullptr);
    void* bits = nullptr;
    ScopedBitmap dib(CreateTopDownDib32(screen.Get(), width, height, bits));
    ScopedMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    if (!screen.Get() || !dib || !memory)
        return false;
    {
        const ScopedSelect select(memory.Get(), dib.Get());
        // GDI may batch the copy; the flush completes it before bits is read directly.
        if (!::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY))
            return false;
        ::GdiFlush();
    }
    const auto* source = static_cast<const uint32_t*>(bits);
    // Rows of 32-bit pixels carry no padding, so one contiguous copy takes them all.
    pixels.assign(source, source + size_t(width) * size_t(height));
    // Left at zero, the top byte would make SaveFramePng write transparent pixels.
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000u; // the screen is opaque
    return true;
}

bool CaptureWindowPng(HWND window, const std::wstring& path)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    return CaptureWindowPixels(window, pixels, width, height) && SaveFramePng(pixels.data(), width, height, path);
}
} // namespace nuv
