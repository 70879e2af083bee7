#pragma once
// A skin image decoded by GDI+ from the bytes of an archive entry.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "INuvSkinningImage.h"

class NuvSkinningImageGDI final : public INuvSkinningImage
{
public:
    NuvSkinningImageGDI() = default;
    NuvSkinningImageGDI(const NuvSkinningImageGDI&) = delete;
    NuvSkinningImageGDI& operator=(const NuvSkinningImageGDI&) = delete;

    bool IsLoaded() const override { return m_bitmap != nullptr; }
    // Copies the bytes into a stream and decodes them. Only PNG and BMP data
    // whose header declares at most kSkinImageMaxSide pixels a side is
    // given to GDI+.
    bool LoadFromMemory(const void* bytes, size_t count) override;
    uint32_t GetHeight() const override { return m_height; }
    uint32_t GetWidth() const override { return m_width; }
    Gdiplus::Bitmap* GetBitmaps() const override { return m_bitmap.get(); }

    // Decodes the stream and keeps a pre-multiplied 32-bit copy. True when
    // the picture has pixels; a picture that turns out larger than the limit
    // is dropped.
    bool Decode(IStream* stream);

private:
    void Drop();

    uint32_t m_height = 0;
    uint32_t m_width = 0;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
};
