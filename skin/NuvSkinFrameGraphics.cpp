#include "NuvSkinFrameGraphics.h"

#include <objidl.h>
#include <gdiplus.h>

#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<HDC, Gdiplus::Graphics*>>& Frames()
{
    static std::vector<std::pair<HDC, Gdiplus::Graphics*>> frames;
    return frames;
}
} // namespace

NuvSkinFrameGraphicsScope::NuvSkinFrameGraphicsScope(HDC dc, Gdiplus::Graphics* graphics) : m_dc(dc)
{
    Frames().emplace_back(dc, graphics);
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
