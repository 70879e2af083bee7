#pragma once
// What a skinned window shows changes only through its items: state images,
// texts, colours, placements, visibility, meter levels. Every such change is
// counted here, process-wide, so a window can leave a frame timer's tick
// undrawn (and unpushed) when nothing it could show has changed since its
// last frame. A change in one window's tree makes every window draw once:
// counting per tree would save little and miss items moved between trees.
// GUI thread only. Free of <windows.h>.

#include <cstdint>

inline uint64_t& NuvSkinChangeCounter()
{
    static uint64_t count = 0;
    return count;
}

// Called by whatever changes what an item shows.
inline void NuvSkinChanged()
{
    ++NuvSkinChangeCounter();
}

inline uint64_t NuvSkinChangeCount()
{
    return NuvSkinChangeCounter();
}
