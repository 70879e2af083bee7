#pragma once
// The frame's one GDI+ Graphics. The skinnable window makes it on its memory
// DC when it draws a frame and every item, button and meter of that frame
// draws into it: a Graphics per item cost more than the items' drawing.
// Controls are handed the frame's DC in their paint events, so the Graphics
// is found by that DC; any other DC (a window DC the meter timer draws on)
// gets a Graphics of its own for the one drawing. GUI thread only.

#include <windows.h>

#include <memory>
#include <vector>

#include "NuvSkinTypes.h"

namespace Gdiplus
{
class Graphics;
}

// Makes graphics the one for dc until the scope ends. Frames of several
// windows may nest (a handler of one paints another). A frame that redraws
// only an area (clipped to it) names it: items outside it need not draw.
class NuvSkinFrameGraphicsScope
{
public:
    NuvSkinFrameGraphicsScope(HDC dc, Gdiplus::Graphics* graphics,
                              const std::vector<NuvSkinRect>* areas = nullptr);
    ~NuvSkinFrameGraphicsScope();
    NuvSkinFrameGraphicsScope(const NuvSkinFrameGraphicsScope&) = delete;
    NuvSkinFrameGraphicsScope& operator=(const NuvSkinFrameGraphicsScope&) = delete;

private:
    HDC m_dc;
};

// The frame's Graphics when dc is a frame's DC, else one made on dc.
class NuvSkinGraphicsFor
{
public:
    explicit NuvSkinGraphicsFor(HDC dc);
    ~NuvSkinGraphicsFor();
    NuvSkinGraphicsFor(const NuvSkinGraphicsFor&) = delete;
    NuvSkinGraphicsFor& operator=(const NuvSkinGraphicsFor&) = delete;

    Gdiplus::Graphics& Get() { return *m_graphics; }

private:
    std::unique_ptr<Gdiplus::Graphics> m_own;
    Gdiplus::Graphics* m_graphics = nullptr;
};

// The areas (none overlapping another) a frame's Graphics redraws; null when
// it redraws everything or is no frame's.
const std::vector<NuvSkinRect>* NuvSkinFrameAreas(const Gdiplus::Graphics* graphics);
