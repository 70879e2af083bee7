#pragma once
// The drawing face of every item. The skinnable window draws its root item
// with its subtree into the frame's memory DC on every paint, so the skin is
// retained-mode: what shows is the tree's current positions, visibility,
// images, texts and colours.

#include <windows.h>

#include "NuvSkinTypes.h"

namespace Gdiplus
{
class Graphics;
}

class INuvSkinningDrawer
{
public:
    virtual ~INuvSkinningDrawer() = default;
    // Hide and Show apply to the whole subtree; a child hidden on its own is
    // shown again by its parent's Show.
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    // Draws the item (its image at its own size at the rectangle's corner,
    // then its text into the rectangle) and, with recurse, its children after
    // it. A hidden item draws nothing, children included.
    // On a frame's DC it draws into the frame's one Graphics
    // (NuvSkinFrameGraphics.h); on any other DC into one of its own.
    virtual void Draw(const HDC& dc, bool recurse, const NuvSkinPoint* offset) = 0;
    // The same into a Graphics the caller made on its target.
    virtual void DrawTo(Gdiplus::Graphics& graphics, bool recurse, const NuvSkinPoint* offset) = 0;
};
