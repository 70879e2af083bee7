/*
 * Drives the relocation and ramp animations by hand with fixed millisecond steps, so no clock is
 * involved and each expected position can be worked out exactly. Speeds are pixels per
 * millisecond: 0.3 over a 50 ms step moves 15 pixels. The cases go from plain motion to
 * retargeting during a move, where old and new motions are mixed, and then to ramps alone and as a
 * speed factor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NuvSkinAnimation.h"

namespace
{
NuvSkinPoint PointOf(const NuvSkinRelocateAnimation& animation)
{
    // No test expects -999, so a coordinate left at this seed fails the comparison.
    NuvSkinPoint point{-999, -999};
    return animation.GetPoint(point);
}
} // namespace

TEST(Animation, MovesAtConstantSpeedAndSnapsOntoTheTarget)
{
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(0.3f, 0.3f);
    drawer.SetTarget({0, -100});
    std::vector<int32_t> ys;
    for (int step = 0; step < 7; ++step)
    {
        // Six steps reach -90; the seventh would give -105 and is held at -100, which also ends
        // the motion.
        drawer.Step(50);
        ys.push_back(PointOf(drawer).y);
    }
    EXPECT_EQ(ys, (std::vector<int32_t>{-15, -30, -45, -60, -75, -90, -100}));
    EXPECT_FALSE(drawer.IsMoving());
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, -100}));
}

TEST(Animation, ALongStepArrivesAtOnce)
{
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(0.3f, 0.3f);
    drawer.SetTarget({0, -100});
    drawer.Step(10000);
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, -100}));
    EXPECT_FALSE(drawer.IsMoving());
    // Back the other way: the speed's sign follows the direction.
    drawer.SetTarget({0, 0});
    drawer.Step(50);
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, -85}));
}

TEST(Animation, RetargetingAtRestToTheCurrentPointDoesNothing)
{
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(0.3f, 0.3f);
    // A new animation already rests at (0, 0), so this target starts neither a move nor a blend.
    drawer.SetTarget({0, 0});
    EXPECT_FALSE(drawer.IsMoving());
    EXPECT_FALSE(drawer.IsBlending());
    drawer.Step(50);
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, 0}));
}

TEST(Animation, RetargetingWhileMovingFadesFromTheOldMotion)
{
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(0.3f, 0.3f);
    drawer.SetTarget({0, -100});
    drawer.Step(50);
    drawer.Step(50); // at (0, -30), moving up
    drawer.SetTarget({0, 0});
    EXPECT_TRUE(drawer.IsBlending());
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, -30})); // the old point first

    for (int step = 0; step < 4; ++step) // 200 ms
        drawer.Step(50);
    // Own motion: -30 back down to 0 in two steps; the old one went on to -90.
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, 0}));
    // The old motion's weight drops by 0.25 per 50 ms and is already 0 here, but the blending
    // state lasts until the next step.
    EXPECT_TRUE(drawer.IsBlending());
    drawer.Step(50);
    EXPECT_FALSE(drawer.IsBlending());
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, 0}));
}

TEST(Animation, BlendsLinearlyBetweenTheTwoMotions)
{
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(0.3f, 0.3f);
    drawer.SetTarget({0, -100});
    drawer.Step(50); // -15
    drawer.SetTarget({0, 100});
    drawer.Step(50); // own: 0; old: -30; k = 0.75
    // The cast truncates toward zero: 0 * 0.25 + -30 * 0.75 = -22.5 becomes -22.
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{0, static_cast<int32_t>(-30 * 0.75f)}));
}

TEST(Animation, RampsFollowTheirCurves)
{
    const struct
    {
        int32_t mode;
        float expected;
    } cases[] = {
        {SkinRampCosine, 0.5f},
        {SkinRampEaseIn, 1.0f - std::cos(3.1415927f / 4)}, // about 0.2929
        {SkinRampEaseOut, std::sin(3.1415927f / 4)},       // about 0.7071
        {SkinRampLinear, 0.5f},
        {42, 0.5f}, // unknown modes are linear
    };
    for (const auto& c : cases)
    {
        NuvSkinRampAnimation ramp(c.mode, 200, 0.0f, 1.0f);
        ramp.RestartForward();
        // Half of the 200 ms duration, where the two ease curves differ most clearly from the
        // linear 0.5.
        ramp.Step(100);
        EXPECT_NEAR(ramp.GetValue(), c.expected, 1e-6) << c.mode;
    }
}

TEST(Animation, ARampAtItsTargetIgnoresSteps)
{
    NuvSkinRampAnimation ramp(SkinRampLinear, 200, 2.0f, 4.0f);
    ramp.RestartBackward();
    EXPECT_FLOAT_EQ(ramp.GetValue(), 4.0f);
    // Running backward starts at 4 and heads for 2; 500 ms exceeds the 200 ms duration, so the
    // position stops at 0.
    ramp.Step(500);
    EXPECT_FLOAT_EQ(ramp.GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(ramp.GetPosition(), 0.0f);
    ramp.Step(100); // at its target
    EXPECT_FLOAT_EQ(ramp.GetValue(), 2.0f);
}

TEST(Animation, ASpeedRampScalesTheSpeed)
{
    NuvSkinRampAnimation ramp(SkinRampLinear, 100, 0.0f, 1.0f);
    NuvSkinRelocateAnimation drawer;
    drawer.SetSpeed(1.0f, 1.0f);
    // The drawer receives a pointer, so the ramp is declared first and destroyed last.
    drawer.SetSpeedRamp(&ramp);
    drawer.SetTarget({1000, 0});
    // The test never steps the ramp itself; the drawer advances it, then applies its new value:
    // 1.0 * 50 * 0.5 = 25.
    drawer.Step(50); // ramp at 0.5: 25 px
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{25, 0}));
    drawer.Step(50); // ramp at 1: 50 px
    EXPECT_EQ(PointOf(drawer), (NuvSkinPoint{75, 0}));
}
