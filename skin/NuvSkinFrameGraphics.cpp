/*
 * Keeps a process-wide stack of frames being drawn, so code that has only a device context can
 * find the Graphics made for it. Scopes push and remove entries; lookups run newest first, so an
 * inner frame hides an outer one with the same DC.
 */
#include "NuvSkinFrameGraphics.h"

#include <objidl.h>
#include <gdiplus.h>

#include <utility>
#include <vector>

namespace
{
struct Frame
{
    HDC first;
    Gdiplus::Graphics* second;
    bool partial;
    std::vector<NuvSkinRect> areas;
};

std::vector<Frame>& Frames()
{
    static std::vector<Frame> frames;
    return frames;
}
} // namespace

NuvSkinFrameGraphicsScope::NuvSkinFrameGraphicsScope(HDC dc, Gdiplus::Graphics* graphics,
                                                     const std::vector<NuvSkinRect>* areas)
    : m_dc(dc)
{
    // partial tells an empty area list, which redraws nothing, from a null one, which redraws
    // everything.
    Frames().push_back({dc, graphics, areas != nullptr, areas ? *areas : std::vector<NuvSkinRect>{}});
}

NuvSkinFrameGraphicsScope::~NuvSkinFrameGraphicsScope()
{
    auto& frames = Frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    {
        if (it->first == m_dc)
        {
            frames.erase(std::next(it).base());
            break;
        }
    }
}

NuvSkinGraphicsFor::NuvSkinGraphicsFor(HDC dc)
{
    const auto& frames = Frames();
    for (auto it = frames.rbegin(); it != frames.rend() && !m_graphics; ++it)
        if (it->first == dc)
            m_graphics = it->second;
    if (!m_graphics)
    {
        m_own = std::make_unique<Gdiplus::Graphics>(dc);
        m_graphics = m_own.get();
    }
}

NuvSkinGraphicsFor::~NuvSkinGraphicsFor() = default;

// The pointer leads into the stack, so it holds only until a scope opens or closes.
const std::vector<NuvSkinRect>* NuvSkinFrameAreas(const Gdiplus::Graphics* graphics)
{
    const auto& frames = Frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->second == graphics)
            return it->partial ? &it->areas : nullptr;
    return nullptr;
}
