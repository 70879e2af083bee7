/*
 * Combines clip entries into one GDI region and holds it until a caller detaches it or SetEntries
 * replaces the entries. GetRegion calls BuildRegion just when no region is held, so repeated
 * requests cost nothing.
 */
#include "NuvSkinningClipping.h"

void NuvSkinningClipping::SetEntries(const std::vector<NuvSkinClipEntry>& entries)
{
    m_region.Reset();
    m_entries = entries;
}

nuv::ScopedRegion NuvSkinningClipping::BuildRegion() const
{
    // CombineRgn needs an existing region as its destination, so the sum starts as an empty one.
    nuv::ScopedRegion accumulated(::CreateRectRgn(0, 0, 0, 0));
    if (!accumulated)
        return {};
    for (const NuvSkinClipEntry& entry : m_entries)
    {
        const SkinClipShape shape = ReadClipEntry(entry);
        nuv::ScopedRegion part(shape.corner != 0 ? ::CreateRoundRectRgn(shape.left, shape.top, shape.right,
                                                                        shape.bottom, shape.corner, shape.corner)
                                                 : ::CreateRectRgn(shape.left, shape.top, shape.right, shape.bottom));
        if (!part)
            return {};
        // The new entry is the first operand: "Subtract" takes it minus what
        // came before, so skins write a hole first and then cut the shape
        // around it.
        const int mode = shape.combine == SkinClipDifference ? RGN_DIFF : RGN_OR;
        // A hole of 10,10,20,20 followed by a "difference" shape of 0,0,100,100 leaves the shape
        // with the hole in it; the reverse order would leave nothing. An empty result is not
        // ERROR.
        if (::CombineRgn(accumulated.Get(), part.Get(), accumulated.Get(), mode) == ERROR)
            return {};
    }
    return accumulated;
}

bool NuvSkinningClipping::GetRegion(HRGN* region, int x, int y, bool detach)
{
    if (!region)
        return false;
    *region = nullptr;
    if (!m_region)
    {
        m_region = BuildRegion();
        if (!m_region)
            return false;
        ::OffsetRgn(m_region.Get(), x, y);
    }
    *region = detach ? m_region.Release() : m_region.Get();
    return true;
}
