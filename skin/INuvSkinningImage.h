#pragma once
// A decoded skin image. The skin source decodes every PNG and BMP entry of
// its archive once, into 32-bit pre-multiplied ARGB, the format the layered
// window composes, and owns the images; items refer to them per state.

#include <cstddef>
#include <cstdint>

namespace Gdiplus
{
class Bitmap;
}

class INuvSkinningImage
{
public:
    virtual ~INuvSkinningImage() = default;
    virtual bool IsLoaded() const = 0;
    virtual bool LoadFromMemory(const void* bytes, size_t count) = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetWidth() const = 0;
    // Null while nothing is decoded.
    virtual Gdiplus::Bitmap* GetBitmaps() const = 0;
};
