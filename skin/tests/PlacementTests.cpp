/*
 * Checks how text expressions and parent rectangles become positions and sizes, and how listeners
 * learn of a change. An expression is worked out from the item's own size and a reference size;
 * the placement then adds the parent's corner, and PlaceOnScreen the item's own. Size therefore
 * has to be known before position. Listeners form a set: each is held once and may remove itself
 * or others while being told.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "NuvSkinningPlacement.h"

TEST(Placement, EvaluatesExpressions)
{
    const struct
    {
        const wchar_t* text;
        // A percentage is taken of reference minus own: 50% with 300 and 100 gives (300 - 100) / 2
        // = 100, and 33% of -7 is -2.31, cut to -2.
        int32_t own, reference, expected;
    } cases[] = {
        {L"50%", 100, 300, 100},  // of the free space, not of the reference
        {L"-10%", 0, 200, -20},
        {L"33%", 0, 100, 33},
        {L"33%", 7, 0, -2},       // free space -7: truncated toward zero
        {L"0%", 10, 50, 0},
        {L"100%", 10, 50, 40},
        {L"center", 0, 5, 2},
        {L"Center", 0, 5, 0},     // keywords are lower-case only
        {L"top", 10, 50, 0},
        {L"left", 10, 50, 0},
        {L"bottom", 10, 50, 40},
        {L"right", 10, 50, 40},
        {L"120px", 0, 0, 120},
        {L"px", 0, 0, 0},
        {L"120", 0, 0, 120},
        {L"-4", 0, 0, -4},
        {L"", 10, 50, 0},
        {L"%", 0, 100, 0},        // a single character is never a percentage
        {L"99999999%", -2147483647, 2147483647, 2147483647}, // saturates instead of overflowing
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(EvaluateSkinExpression(cases[i].text, cases[i].own, cases[i].reference), cases[i].expected)
            << i;
}

TEST(Placement, DimensionsTakeOnlyNumbersAndPixels)
{
    NuvSkinningPlacement placement;
    const struct
    {
        const wchar_t* text;
        int32_t expected;
    } cases[] = {{L"120", 120}, {L"120px", 120}, {L"50%", 0}, {L"center", 0}};
    for (const auto& c : cases)
    {
        // The position stays 0 and there is no parent, so only the size text varies; percentages
        // and keywords give a size of 0.
        placement.SetFromExpressions({L"0", L"0"}, {c.text, c.text}, nullptr);
        EXPECT_EQ(placement.GetWidth(), c.expected);
        EXPECT_EQ(placement.GetHeight(), c.expected);
    }
}

TEST(Placement, PlacesRelativeToTheParent)
{
    NuvSkinningPlacement parent;
    parent.SetRect({20, 30, 300, 100});
    NuvSkinningPlacement child;
    // x is 20 + (300 - 100) / 2 = 120; y is 30 + (100 - 10) = 120.
    ASSERT_TRUE(child.SetFromExpressions({L"50%", L"bottom"}, {L"100", L"10px"}, &parent));
    EXPECT_EQ(child.GetRect(), (NuvSkinRect{120, 120, 100, 10}));

    // Only y moves, to the parent's 30 plus 6; x keeps its 120.
    ASSERT_TRUE(child.SetPosition(5, 6, &parent, SkinPlaceVerticalOnly));
    EXPECT_EQ(child.GetRect(), (NuvSkinRect{120, 36, 100, 10}));
    ASSERT_TRUE(child.SetPositionFromPoint({7, 8}, &parent, SkinPlaceHorizontalOnly));
    EXPECT_EQ(child.GetRect(), (NuvSkinRect{27, 36, 100, 10}));
    ASSERT_TRUE(child.SetPosition(1, 2, nullptr, SkinPlaceBoth));
    EXPECT_EQ(child.GetRect(), (NuvSkinRect{1, 2, 100, 10}));
}

TEST(Placement, IsEmptyWhenEitherSideIsZero)
{
    NuvSkinningPlacement placement;
    EXPECT_TRUE(placement.IsEmpty());
    placement.SetRect({0, 0, 0, 40});
    EXPECT_TRUE(placement.IsEmpty());
    placement.SetRect({0, 0, 65536, 65536}); // the product does not wrap to 0
    EXPECT_FALSE(placement.IsEmpty());
}

TEST(Placement, CentresOnTheScreenAndShiftsByTheItemsCorner)
{
    // (1280 - 400) / 2 = 440 and (1024 - 300) / 2 = 362; a corner of (10, -20) then shifts these
    // to 450 and 342.
    EXPECT_EQ(PlaceOnScreen({0, 0, 400, 300}, {L"center", L"center"}, 1280, 1024), (NuvSkinPoint{440, 362}));
    EXPECT_EQ(PlaceOnScreen({10, -20, 400, 300}, {L"center", L"center"}, 1280, 1024), (NuvSkinPoint{450, 342}));
}

namespace
{
class Listener : public INuvSkinningPlacementNotify
{
public:
    void OnPlacementChanged(const NuvSkinRect& rect) override
    {
        // Recorded before the callback, which may remove this listener.
        m_rects.push_back(rect);
        if (m_onChange)
            m_onChange();
    }

    std::vector<NuvSkinRect> m_rects;
    std::function<void()> m_onChange;
};
} // namespace

TEST(Placement, TellsEachActiveListenerOncePerChange)
{
    NuvSkinningPlacement placement;
    Listener listener;
    placement.AddListener(&listener);
    placement.AddListener(&listener);
    placement.AddListener(nullptr);
    placement.SetRect({1, 2, 3, 4});
    EXPECT_EQ(listener.m_rects, (std::vector<NuvSkinRect>{{1, 2, 3, 4}}));
    placement.RemoveListener(&listener);
    placement.SetRect({5, 6, 7, 8});
    EXPECT_EQ(listener.m_rects.size(), 1u);
}

TEST(Placement, AListenerRemovedWhileBeingToldIsNotToldAgain)
{
    NuvSkinningPlacement placement;
    Listener pair[2]; // notified in address order
    pair[0].m_onChange = [&] {
        // Removal happens while the placement is going through its listeners, so it must tell the
        // second one only if it is still registered.
        placement.RemoveListener(&pair[0]);
        placement.RemoveListener(&pair[1]);
    };
    placement.AddListener(&pair[1]);
    // pair[0] is added last yet told first, because its address is lower.
    placement.AddListener(&pair[0]);
    placement.SetRect({1, 1, 1, 1});
    placement.SetRect({2, 2, 2, 2});
    EXPECT_EQ(pair[0].m_rects.size(), 1u);
    EXPECT_TRUE(pair[1].m_rects.empty()); // removed before its turn
}
