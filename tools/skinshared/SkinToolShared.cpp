/*
 * Helpers that work on skin archives, loaded skin items and pixels. The capture functions form a
 * chain: a window becomes its screen rectangle, the rectangle becomes a pixel vector, and the PNG
 * writer turns that into a file. GDI+ must be started before a PNG is written. Failures come back
 * as false, and no state is kept between calls.
 */
#include "SkinToolShared.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvDib.h"
#include "NuvSkinningPlacement.h"
#include "NuvScopedWin.h"
#include "NuvGdiplus.h"
#include "ZipReader.h"

namespace skintool
{
std::string Utf8(const std::wstring& text)
{
    // WideCharToMultiByte rejects a length of zero, so empty text returns early. With explicit
    // lengths, the size counts no terminator.
    if (text.empty())
        return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring DefaultLayoutEntry(const std::wstring& archive)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "C:\skins\Blue.v2.zip" gives "Blue.v2", as only the last extension goes.
    std::wstring base = archive.substr(archive.find_last_of(L"\\/") + 1);
    base = base.substr(0, base.find_last_of(L'.'));
    const std::wstring named = base + L".xml";
    ZipReaderPtr reader(ZipReader::Open(archive.c_str(), nullptr));
    if (reader && ZipReader::FindEntry(reader.get(), named.c_str(), true, nullptr, nullptr) == ZipOk)
        return named;
    return L"Layout.xml";
}

bool IsAdvancedGroupName(const std::wstring& name)
{
    // Prefix and suffix take 9 characters each, so a length above 18 leaves at least one character
    // between them.
    return name.rfind(L"Advanced ", 0) == 0 && name.size() > 18 &&
           name.compare(name.size() - 9, 9, L" Controls") == 0;
}

void HideGroupsAndItems(INuvSkinningSource& source, const std::wstring& group, const std::set<std::wstring>& hidden)
{
    INuvSkinningItemCollection* items = nullptr;
    source.GetItems(items);
    for (int32_t i = 0; items && i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningDrawer* drawer = nullptr;
        if (!items->GetItem(i, item) || !item->GetDrawer(drawer))
            continue;
        const std::wstring name = item->GetName();
        // The chosen group stays as it is unless hidden names it too; an empty group turns off
        // only the first test.
        if ((IsAdvancedGroupName(name) && !group.empty() && name != group) || hidden.count(name))
            drawer->Hide();
    }
}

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
        // Rows are stepped by the stride GDI+ reports, in bytes, hence the byte pointer before the
        // cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = bits[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t a = p >> 24;
            // Fully transparent pixels hold no colour to recover, and dividing by their alpha
            // would be a division by zero.
            if (a == 0)
            {
                row[x] = 0;
                continue;
            }
            // Adding a / 2 rounds to nearest: alpha 128 with channel 64 gives (16320 + 64) / 128 =
            // 128. The cap keeps a channel larger than its alpha from spilling into its neighbour.
            const auto unmultiply = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
                     unmultiply(p & 0xFF);
        }
    }
    // The written pixels reach the bitmap on unlocking, so this comes before Save.
    picture.UnlockBits(&data);
    CLSID png{};
    return nuv::FindGdiplusEncoder(L"image/png", png) && picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

NuvSkinRect ItemRect(INuvSkinningItem* item)
{
    INuvSkinningPlacement* placement = nullptr;
    return item && item->GetPlacement(placement) && placement ? placement->GetRect() : NuvSkinRect{};
}

int32_t SliderCoordinate(const NuvSkinRect& rect, bool horizontal, int32_t percent)
{
    if (horizontal)
        return rect.x + rect.width * percent / 100;
    // Window y grows downwards, so the share is taken off the bottom edge: y 10, height 200 and 25
    // percent give 210 - 50 = 160.
    return rect.y + rect.height - rect.height * percent / 100;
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
    const nuv::ScopedWindowDc screen(nullptr);
    void* bits = nullptr;
    nuv::ScopedBitmap dib(nuv::CreateTopDownDib32(screen.Get(), width, height, bits));
    nuv::ScopedMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    if (!screen.Get() || !dib || !memory)
        return false;
    {
        // The inner scope ends the selection before the pixels are read, and GdiFlush completes
        // batched drawing that direct access to the bits could otherwise miss.
        const nuv::ScopedSelect select(memory.Get(), dib.Get());
        if (!::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY))
            return false;
        ::GdiFlush();
    }
    const auto* source = static_cast<const uint32_t*>(bits);
    pixels.assign(source, source + size_t(width) * size_t(height));
    // With alpha 255, SaveFramePng's division returns each channel unchanged.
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
} // namespace skintool
