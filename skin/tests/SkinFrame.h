#pragma once
// Shared by the drawing tests: a frame to draw into and read back.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "NuvDib.h"
#include "NuvScopedWin.h"
#include "NuvSkinTypes.h"

// A 32-bit top-down DIB section in a memory DC, cleared to transparent
// black: GDI+ keeps text alpha there, as in the layered window's frame.
class Frame
{
public:
    Frame(int width, int height) : m_width(width), m_height(height)
    {
        void* bits = nullptr;
        m_bitmap.Reset(nuv::CreateTopDownDib32(nullptr, width, height, bits));
        m_bits = static_cast<uint32_t*>(bits);
        m_dc.Reset(::CreateCompatibleDC(nullptr));
        m_select = std::make_unique<nuv::ScopedSelect>(m_dc.Get(), m_bitmap.Get());
        std::fill(m_bits, m_bits + width * height, 0u);
    }

    HDC Dc() const { return m_dc.Get(); }
    uint32_t At(int x, int y) const
    {
        ::GdiFlush();
        return m_bits[y * m_width + x];
    }
    // The rows and columns holding any pixel that is not fully transparent.
    NuvSkinRect Ink() const
    {
        ::GdiFlush();
        int left = m_width, top = m_height, right = -1, bottom = -1;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (m_bits[y * m_width + x] >> 24)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? NuvSkinRect{} : NuvSkinRect{left, top, right - left + 1, bottom - top + 1};
    }

private:
    int m_width, m_height;
    nuv::ScopedBitmap m_bitmap;
    nuv::ScopedMemoryDc m_dc;
    std::unique_ptr<nuv::ScopedSelect> m_select;
    uint32_t* m_bits = nullptr;
};
