#pragma once
// What a skinned window shows changes only through its items: state images,
// texts, colours, placements, visibility, meter levels. Every such change is
// counted here, process-wide, so a window can leave a frame timer's tick
// undrawn (and unpushed) when nothing it could show has changed since its
// last frame. A change in one window's tree makes every window draw once:
// counting per tree would save little and miss items moved between trees.
//
// A change known to stay inside a rectangle (a meter's level) is kept with
// that rectangle, so the next frame redraws only there: meters move at the
// frame rate, and the whole tree drawn for each level cost far more than
// the level. GUI thread only. Free of <windows.h>.

#include <algorithm>
#include <array>
#include <cstdint>

#include "NuvSkinTypes.h"

struct NuvSkinChangeState
{
    struct Area
    {
        uint64_t change = 0;
        NuvSkinRect rect;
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

// A change that shows only inside rect (in its window item's coordinates).
inline void NuvSkinChangedIn(const NuvSkinRect& rect)
{
    NuvSkinChangeState& state = NuvSkinChangeStateOfProcess();
    ++state.count;
    state.areas[state.count % state.areas.size()] = {state.count, rect};
}

inline uint64_t NuvSkinChangeCount()
{
    return NuvSkinChangeStateOfProcess().count;
}

// The rectangle holding every change after the change numbered since; false
// when one of them has no known extent or is no longer kept. An empty
// rectangle (width or height 0) when every one was empty.
inline bool NuvSkinChangedArea(uint64_t since, NuvSkinRect& area)
{
    const NuvSkinChangeState& state = NuvSkinChangeStateOfProcess();
    if (state.lastWhole > since || state.count - since > state.areas.size())
        return false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (uint64_t change = since + 1; change <= state.count; ++change)
    {
        const NuvSkinChangeState::Area& entry = state.areas[change % state.areas.size()];
        if (entry.change != change)
            return false;
        const NuvSkinRect& r = entry.rect;
        if (r.width <= 0 || r.height <= 0)
            continue;
        const int64_t l = r.x, t = r.y, rr = int64_t(r.x) + r.width, b = int64_t(r.y) + r.height;
        left = any ? std::min(left, l) : l;
        top = any ? std::min(top, t) : t;
        right = any ? std::max(right, rr) : rr;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    area = any ? NuvSkinRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)} : NuvSkinRect{};
    return true;
}
