/*
 * Turns one clip entry's texts into edges, a corner size and a combine mode.
 */
#include "NuvSkinClipEntry.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "NuvSkinText.h"

SkinClipCombine ClipCombineMode(const std::wstring& operation)
{
    return operation == L"Subtract" || operation == L"Diff" ? SkinClipDifference : SkinClipUnion;
}

SkinClipShape ReadClipEntry(const NuvSkinClipEntry& entry)
{
    int left = 0, top = 0, width = 0, height = 0;
    // Reading stops at the first part that is no number: "10,20" leaves width and height 0.
    std::swscanf(entry.area.c_str(), L"%d,%d,%d,%d", &left, &top, &width, &height);
    // Summed in 64 bits, then clamped, so a left of 2147483647 with width 10 keeps right at
    // 2147483647.
    auto saturatedSum = [](int a, int b) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    SkinClipShape shape;
    shape.left = left;
    shape.top = top;
    shape.right = saturatedSum(left, width);
    shape.bottom = saturatedSum(top, height);
    shape.corner = SkinLeadingInt(entry.rounded.c_str());
    shape.combine = ClipCombineMode(entry.operation);
    return shape;
}
