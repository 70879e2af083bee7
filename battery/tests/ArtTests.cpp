/*
 * Checks the pictures and icons in the program's resources against the sizes and transparency the
 * windows rely on. Pictures go through Function::LoadPngResource, icons straight through
 * LoadImageW. The expectations name the resource id, so a failure in a loop shows which entry
 * caused it.
 */
#include <gtest/gtest.h>

#include "CDDialog.h"
#include "Function.h"
#include "KitTestSupport.h"
#include "NuvScopedWin.h"

namespace
{
struct ArtCase
{
    UINT id;
    UINT width;
    UINT height;
};

// Every picture the battery utility shows, at the size its layout expects.
const ArtCase kArt[] = {
    {180, 200, 230}, {149, 200, 120}, {187, 300, 180}, {193, 400, 590}, {181, 24, 24}, {195, 24, 24},
    {179, 24, 24},   {190, 24, 25},   {182, 28, 27},   {183, 28, 27},   {197, 114, 67}, {196, 114, 67},
    {188, 100, 60},  {199, 100, 60},  {184, 62, 27},   {185, 62, 27},   {186, 54, 44},  {189, 48, 48},
    {191, 48, 48},   {194, 16, 13},
};
} // namespace

TEST(Art, EveryPictureLoadsAtItsSize)
{
    // Declared before the pictures, so it is destroyed after them.
    GdiplusReference gdiplus;
    for (const auto& each : kArt)
    {
        nuv::kit::KitBitmap picture = Function::LoadPngResource(each.id);
        EXPECT_EQ(picture.Width(), each.width) << each.id;
        EXPECT_EQ(picture.Height(), each.height) << each.id;
        // An empty KitBitmap has no object to ask, so a failed load compares 0 here and is
        // reported instead of crashing the test.
        EXPECT_EQ(picture ? picture.Get()->GetPixelFormat() : 0, PixelFormat32bppARGB) << each.id;
    }
}

TEST(Art, BackgroundsAreTransparentOutsideTheCorners)
{
    GdiplusReference gdiplus;
    for (UINT id : {180u, 149u, 187u, 193u})
    {
        nuv::kit::KitBitmap panel = Function::LoadPngResource(id);
        const int w = static_cast<int>(panel.Width());
        const int h = static_cast<int>(panel.Height());
        for (const POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
            EXPECT_EQ(nuv::kit::test::PixelAt(panel.Get(), corner.x, corner.y) >> 24, 0u) << id;
        // This also catches a panel that did not load: PixelAt then gives 0, which the corner
        // checks alone would accept as transparent.
        EXPECT_EQ(nuv::kit::test::PixelAt(panel.Get(), w / 2, h / 2) >> 24, 0xFFu) << id;
    }
}

TEST(Art, IconsLoadAt48And16WithAlpha)
{
    const struct
    {
        UINT id;
        int size;
    } icons[] = {{128, 48}, {152, 16}, {198, 16}};
    for (const auto& each : icons)
    {
        nuv::ScopedIcon icon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(each.id),
                                                             IMAGE_ICON, each.size, each.size,
                                                             LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS)));
        ASSERT_TRUE(icon) << each.id;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon.Get(), &info)) << each.id;
        // GetIconInfo creates both bitmaps for the caller to delete, so they get owners before the
        // next ASSERT can leave the test.
        nuv::ScopedBitmap color(info.hbmColor);
        nuv::ScopedBitmap mask(info.hbmMask);
        BITMAP bitmap{};
        ASSERT_TRUE(::GetObjectW(color.Get(), sizeof(bitmap), &bitmap)) << each.id;
        EXPECT_EQ(bitmap.bmWidth, each.size) << each.id;
        EXPECT_EQ(bitmap.bmHeight, each.size) << each.id;
        // 32 bits per pixel leave room for an alpha channel; the alpha values themselves are not
        // read.
        EXPECT_EQ(bitmap.bmBitsPixel, 32) << each.id;
    }
}
