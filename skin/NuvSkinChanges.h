#pragma once
// What a skinned window shows changes only through its items: state images,
// texts, colours, placements, visibility, meter levels. Every such change is
// counted here, process-wide, so a window can leave a frame timer's tick
// undrawn (and unpushed) when nothing it could show has changed since its
// last frame. A change of unknown extent in one window's tree makes every
// window draw once: counting those per tree would save little and miss
// items moved between trees.
//
// A change known to stay inside a rectangle (a meter's level) is kept with
// that rectangle and the tree it was made in, so the next frame of that
// tree's window redraws only there, and other windows nothing: meters move
// at the frame rate, and the whole tree drawn for each level cost far more
// than the level. GUI thread only. Free of <windows.h>.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NuvSkinTypes.h"

struct NuvSkinChangeState
{
    struct Area
    {
        uint64_t change = 0;
        NuvSkinRect rect;
        const void* tree = nullptr;
    };
    uint64_t count = 0;
    // The last change whose extent is not known.
    uint64_t lastWhole = 0;
    // The latest changes with a known extent, by change number.
    std::array<Area, 32> areas{};
};

inline NuvSkinChangeState& NuvSkinChangeStateOfProcess()
{
    static NuvSkinChangeState state;
    return state;
}

// Called by whatever changes what an item shows.
inline void NuvSkinChanged()
{
    NuvSkinChangeState& state = NuvSkinChangeStateOfProcess();
    state.lastWhole = ++state.count;
}

// A change that shows only inside rect, in the window whose item tree has
// tree (its root item) for root, in that window item's coordinates.
inline void NuvSkinChangedIn(const NuvSkinRect& rect, const void* tree)
{
    NuvSkinChangeState& state = NuvSkinChangeStateOfProcess();
    ++state.count;
    state.areas[state.count % state.areas.size()] = {state.count, rect, tree};
}

inline uint64_t NuvSkinChangeCount()
{
    return NuvSkinChangeStateOfProcess().count;
}

inline bool NuvSkinRectsOverlap(const NuvSkinRect& a, const NuvSkinRect& b)
{
    return int64_t(a.x) < int64_t(b.x) + b.width && int64_t(b.x) < int64_t(a.x) + a.width &&
           int64_t(a.y) < int64_t(b.y) + b.height && int64_t(b.y) < int64_t(a.y) + a.height;
}

inline NuvSkinRect NuvSkinRectsBounds(const NuvSkinRect& a, const NuvSkinRect& b)
{
    const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

// Adds a rectangle to a set of rectangles that do not overlap, merging what
// it overlaps: a part drawn twice would blend twice.
inline void NuvSkinAddArea(std::vector<NuvSkinRect>& areas, NuvSkinRect rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i)
        {
            if (NuvSkinRectsOverlap(areas[i], rect))
            {
                rect = NuvSkinRectsBounds(areas[i], rect);
                areas.erase(areas.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
        }
    }
    areas.push_back(rect);
}

// The rectangles, none overlapping another, that hold every change the
// window of tree shows after the change numbered since; false when one of
// them has no known extent or is no longer kept. Empty when every one was
// empty or another tree's.
inline bool NuvSkinChangedAreas(uint64_t since, const void* tree, std::vector<NuvSkinRect>& areas)
{
    const NuvSkinChangeState& state = NuvSkinChangeStateOfProcess();
    areas.clear();
    if (state.lastWhole > since || state.count - since > state.areas.size())
        return false;
    for (uint64_t change = since + 1; change <= state.count; ++change)
    {
        const NuvSkinChangeState::Area& entry = state.areas[change % state.areas.size()];
        if (entry.change != change)
            return false;
        if (entry.tree == tree)
            NuvSkinAddArea(areas, entry.rect);
    }
    return true;
}
