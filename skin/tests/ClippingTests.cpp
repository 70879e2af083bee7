/*
 * Checks how clip entries, given as text, become a GDI region: first the reading of one entry into
 * edges, corner and combine mode, then the combining of several entries in list order, then who
 * holds the result. Entry and Build make a fresh region per case, and Box and Inside ask GDI about
 * its bounds and single points. Both questions are needed, since a bounding box cannot show a hole
 * or a gap. The last two tests contrast detached regions with the one a clipping object keeps
 * until its entries are set again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "NuvSkinningClipping.h"

namespace
{
NuvSkinClipEntry Entry(const wchar_t* area, const wchar_t* operation = L"Add", const wchar_t* rounded = L"")
{
    return {rounded, operation, area};
}

// Builds a detached region of the entries; the test owns it.
nuv::ScopedRegion Build(const std::vector<NuvSkinClipEntry>& entries, int x = 0, int y = 0)
{
    // This object ends with the function, so the region is asked for detached (the last argument)
    // and passes to the ScopedRegion.
    NuvSkinningClipping clipping;
    clipping.SetEntries(entries);
    HRGN region = nullptr;
    EXPECT_TRUE(clipping.GetRegion(&region, x, y, true));
    return nuv::ScopedRegion(region);
}

RECT Box(const nuv::ScopedRegion& region, int* kind = nullptr)
{
    RECT box{};
    const int got = ::GetRgnBox(region.Get(), &box);
    if (kind)
        *kind = got;
    return box;
}

bool Inside(const nuv::ScopedRegion& region, int x, int y) { return ::PtInRegion(region.Get(), x, y) != FALSE; }

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

TEST(Clipping, ReadsEntriesLikeTheLayoutWritesThem)
{
    // Width and height become edges: 5 + 100 = 105 and 6 + 50 = 56.
    const SkinClipShape shape = ReadClipEntry(Entry(L"5,6,100,50", L"Diff", L"8"));
    EXPECT_EQ(shape.left, 5);
    EXPECT_EQ(shape.top, 6);
    EXPECT_EQ(shape.right, 105);
    EXPECT_EQ(shape.bottom, 56);
    EXPECT_EQ(shape.corner, 8);
    EXPECT_EQ(shape.combine, SkinClipDifference);
    // Missing width and height count as 0, so the right edge equals the left one; a corner that is
    // no number gives 0.
    const SkinClipShape partial = ReadClipEntry(Entry(L"5,6", L"Or", L"round"));
    EXPECT_EQ(partial.right, 5);
    EXPECT_EQ(partial.bottom, 6);
    EXPECT_EQ(partial.corner, 0);
    EXPECT_EQ(partial.combine, SkinClipUnion);
    EXPECT_EQ(ClipCombineMode(L"Subtract"), SkinClipDifference);
    EXPECT_EQ(ClipCombineMode(L"subtract"), SkinClipUnion); // operation names are case-sensitive
}

TEST(Clipping, RoundsCorners)
{
    const auto region = Build({Entry(L"0,0,100,50", L"Add", L"8")});
    const RECT box = Box(region);
    // GDI makes a rounded region one pixel short of its right and bottom
    // edges, unlike a rectangle region; skins are drawn against that.
    EXPECT_TRUE(SameRect(box, RECT{0, 0, 99, 49}));
    EXPECT_TRUE(Inside(region, 50, 25));
    EXPECT_TRUE(Inside(region, 50, 0));
    EXPECT_TRUE(Inside(region, 0, 25));
    EXPECT_FALSE(Inside(region, 0, 0));
    // With a bounding box of 99 by 49, the pixel at (98, 48) is the last one inside the box, and
    // the rounding cuts it off.
    EXPECT_FALSE(Inside(region, 98, 48));
    EXPECT_FALSE(Inside(region, 0, 48));
    EXPECT_FALSE(Inside(region, 98, 0));
    const auto square = Build({Entry(L"0,0,100,50")});
    EXPECT_TRUE(Inside(square, 0, 0));
    EXPECT_TRUE(Inside(square, 99, 49));
    EXPECT_FALSE(Inside(square, 100, 50));
}

TEST(Clipping, AddingIsAUnionInEitherOrder)
{
    const auto ab = Build({Entry(L"0,0,10,10"), Entry(L"20,0,10,10")});
    const auto ba = Build({Entry(L"20,0,10,10"), Entry(L"0,0,10,10")});
    EXPECT_TRUE(::EqualRgn(ab.Get(), ba.Get()));
    EXPECT_TRUE(SameRect(Box(ab), RECT{0, 0, 30, 10}));
    EXPECT_TRUE(Inside(ab, 5, 5));
    EXPECT_TRUE(Inside(ab, 25, 5));
    EXPECT_FALSE(Inside(ab, 15, 5));
}

TEST(Clipping, SubtractTakesTheNewAreaMinusWhatCameBefore)
{
    int kind = 0;
    // A first "Subtract" has nothing to take from the new area: it adds.
    const auto first = Build({Entry(L"0,0,10,10", L"Subtract")});
    EXPECT_TRUE(SameRect(Box(first), RECT{0, 0, 10, 10}));

    // The small square minus the large one leaves nothing, so GDI reports NULLREGION.
    const auto bigThenSmall = Build({Entry(L"0,0,100,100"), Entry(L"10,10,10,10", L"Subtract")});
    Box(bigThenSmall, &kind);
    EXPECT_EQ(kind, NULLREGION);

    // In the other order the result is the large square with a hole from 10 to 20.
    const auto holeFirst = Build({Entry(L"10,10,10,10"), Entry(L"0,0,100,100", L"Diff")});
    EXPECT_TRUE(SameRect(Box(holeFirst), RECT{0, 0, 100, 100}));
    EXPECT_TRUE(Inside(holeFirst, 5, 5));
    EXPECT_FALSE(Inside(holeFirst, 15, 15));

    const auto lowerCase = Build({Entry(L"0,0,100,100"), Entry(L"10,10,10,10", L"subtract")});
    EXPECT_TRUE(Inside(lowerCase, 15, 15));
    EXPECT_TRUE(SameRect(Box(lowerCase), RECT{0, 0, 100, 100}));
}

TEST(Clipping, DetachedRegionsAreBuiltAnewWithTheirOffset)
{
    NuvSkinningClipping clipping;
    clipping.SetEntries({Entry(L"0,0,100,50")});
    HRGN first = nullptr, second = nullptr;
    ASSERT_TRUE(clipping.GetRegion(&first, 0, 0, true));
    ASSERT_TRUE(clipping.GetRegion(&second, 0, 40, true));
    nuv::ScopedRegion ownedFirst(first), ownedSecond(second);
    ASSERT_NE(first, second);
    EXPECT_TRUE(SameRect(Box(ownedFirst), RECT{0, 0, 100, 50}));
    EXPECT_TRUE(SameRect(Box(ownedSecond), RECT{0, 40, 100, 90}));
}

TEST(Clipping, AKeptRegionIsHandedOutAsBuilt)
{
    NuvSkinningClipping clipping;
    EXPECT_FALSE(clipping.HasEntries());
    clipping.SetEntries({Entry(L"0,0,100,50")});
    EXPECT_TRUE(clipping.HasEntries());
    HRGN first = nullptr, second = nullptr;
    ASSERT_TRUE(clipping.GetRegion(&first, 0, 0, false));
    // The offset of 40 has no effect here: the region built by the first call at offset 0 is
    // returned again.
    ASSERT_TRUE(clipping.GetRegion(&second, 0, 40, false));
    EXPECT_EQ(first, second);
    RECT box{};
    ::GetRgnBox(second, &box);
    EXPECT_TRUE(SameRect(box, RECT{0, 0, 100, 50}));

    // New entries drop the kept region.
    clipping.SetEntries({Entry(L"0,0,10,10")});
    HRGN third = nullptr;
    // The rebuilt region takes the offset of this call: 0 + 5 to 10 + 5.
    ASSERT_TRUE(clipping.GetRegion(&third, 5, 5, false));
    ::GetRgnBox(third, &box);
    EXPECT_TRUE(SameRect(box, RECT{5, 5, 15, 15}));
}
