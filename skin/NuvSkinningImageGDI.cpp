/*
 * Decodes an in-memory picture into a GDI+ bitmap and records its size. LoadFromMemory checks the
 * size the header declares, then wraps the bytes in a stream for Decode, which replaces the held
 * picture.
 */
#include "NuvSkinningImageGDI.h"

#include <wrl/client.h>

#include "SkinImageHeader.h"
#include "SkinStream.h"

using Microsoft::WRL::ComPtr;

void NuvSkinningImageGDI::Drop()
{
    m_bitmap.reset();
    m_width = m_height = 0;
}

bool NuvSkinningImageGDI::LoadFromMemory(const void* bytes, size_t count)
{
    // These arguments are refused before anything is dropped, so an earlier picture stays; a
    // header refused below removes it.
    if (!bytes || count == 0 || count > 0xFFFFFFFF)
        return false;
    uint32_t width = 0, height = 0;
    if (!ReadSkinImageHeaderSize(static_cast<const uint8_t*>(bytes), count, width, height) ||
        width > kSkinImageMaxSide || height > kSkinImageMaxSide)
    {
        Drop();
        return false;
    }

    const ComPtr<IStream> stream = CreateStreamOverCopy(bytes, count);
    if (!stream)
        return false;
    return Decode(stream.Get());
}

bool NuvSkinningImageGDI::Decode(IStream* stream)
{
    Drop();
    if (!stream)
        return false;
    // GDI+ reads the stream lazily for as long as the first bitmap lives, so
    // that bitmap goes before the caller releases the stream; the copy kept
    // is independent of it.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok)
        return false;
    const uint32_t width = decoded->GetWidth(), height = decoded->GetHeight();
    // Decode can be called directly with a stream whose header was not checked, so the limit is
    // applied to the decoded size as well.
    if (width > kSkinImageMaxSide || height > kSkinImageMaxSide)
        return false;

    std::unique_ptr<Gdiplus::Bitmap> copy(
        decoded->Clone(0, 0, static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppPARGB));
    if (copy && copy->GetLastStatus() == Gdiplus::Ok)
        m_bitmap = std::move(copy);
    else
        m_bitmap = std::move(decoded);
    m_width = width;
    m_height = height;
    // Widened to 64 bits first, so the product of two 32-bit sides cannot wrap to 0.
    return uint64_t(width) * height != 0;
}
