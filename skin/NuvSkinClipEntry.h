#pragma once
// Clip entries as the layout writes them, and how one is read. Free of
// <windows.h>; NuvSkinningClipping turns a list of them into a GDI region.

#include <cstdint>
#include <string>

struct NuvSkinClipEntry
{
    std::wstring rounded;            // "Rounded": corner size ("%d"); 0 or empty for square corners
    std::wstring operation = L"Add"; // "Operation": how it combines with the entries before it
    std::wstring area;               // the Clipping text: "left,top,width,height"
};

enum SkinClipCombine : int32_t
{
    SkinClipUnion,
    SkinClipDifference // the new entry minus what came before
};

// "Subtract" and "Diff" (exact, case-sensitive) cut; every other text adds.
SkinClipCombine ClipCombineMode(const std::wstring& operation);

// One entry read: numbers the texts do not supply stay 0.
struct SkinClipShape
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t corner = 0; // ellipse width and height of the corners; 0 for a rectangle
    SkinClipCombine combine = SkinClipUnion;
};
SkinClipShape ReadClipEntry(const NuvSkinClipEntry& entry);
