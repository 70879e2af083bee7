#pragma once
// Plain geometry shared by the whole skin engine. Kept free of <windows.h> so
// placement, expressions and animations build natively as well.

#include <cstdint>

// An item's rectangle in window coordinates; x and y are the top-left corner.
struct NuvSkinRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const NuvSkinRect&, const NuvSkinRect&) = default;
};

struct NuvSkinPoint
{
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const NuvSkinPoint&, const NuvSkinPoint&) = default;
};
