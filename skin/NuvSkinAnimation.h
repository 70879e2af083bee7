#pragma once
// Animations stepped by elapsed milliseconds: the advanced panels slide their
// drawer with a relocate animation on every paint. Nothing here reads a clock
// or owns a timer. Free of <windows.h>.

#include <cstdint>
#include <memory>

#include "NuvSkinTypes.h"

class INuvSkinAnimation
{
public:
    virtual ~INuvSkinAnimation() = default;
    virtual void Step(int32_t elapsed) = 0;
};

enum SkinRampMode : int32_t
{
    SkinRampLinear = 0, // any value but the three below counts as linear
    SkinRampCosine = 1,
    SkinRampEaseIn = 2,
    SkinRampEaseOut = 3
};

// A value that runs from `from` (position 0) to `to` (position 1) along a
// curve; duration is the time for the whole way.
class NuvSkinRampAnimation : public INuvSkinAnimation
{
public:
    NuvSkinRampAnimation(int32_t mode, int32_t duration, float from, float to);

    // Moves the position toward its target by elapsed / duration; nothing
    // once it is there.
    void Step(int32_t elapsed) override;
    void Evaluate();
    // From the beginning toward the end, and from the end back to the beginning.
    void RestartForward();
    void RestartBackward();

    float GetValue() const { return m_value; }
    float GetPosition() const { return m_position; }

private:
    int32_t m_mode;
    int32_t m_duration;
    float m_from;
    float m_to;
    float m_targetPosition = 0;
    float m_value;
    float m_position = 0;
};

// Moves a point toward a target at a constant speed (optionally scaled by a
// ramp). A new target while moving cross-fades for 200 ms from the old motion
// to the new one, so the drawer never jumps.
class NuvSkinRelocateAnimation : public INuvSkinAnimation
{
public:
    NuvSkinRelocateAnimation() = default;
    ~NuvSkinRelocateAnimation() override;
    NuvSkinRelocateAnimation(const NuvSkinRelocateAnimation&) = delete;
    NuvSkinRelocateAnimation& operator=(const NuvSkinRelocateAnimation&) = delete;

    // A step of 10000 ms arrives at once; the panels use it to jump.
    void Step(int32_t elapsed) override;
    // Not owned; restarted forward now and at every new target.
    virtual void SetSpeedRamp(NuvSkinRampAnimation* ramp);
    // Pixels per millisecond on each axis (the panels pass 0.3 and 0.3).
    virtual void SetSpeed(float x, float y);
    virtual void SetTarget(const NuvSkinPoint& target);
    // The point to show, blended with the old motion while it fades out.
    virtual NuvSkinPoint& GetPoint(NuvSkinPoint& out) const;

    bool IsMoving() const { return !(m_current == m_target); }
    // Whether an old motion is still fading out.
    bool IsBlending() const { return m_previous != nullptr; }

private:
    static constexpr int32_t kBlendDuration = 200;
    static constexpr int32_t kMaxBlendLevel = 5;

    void DropPreviousMotion();

    NuvSkinPoint m_legStart;
    NuvSkinPoint m_current;
    NuvSkinPoint m_target;
    float m_speedX = 0, m_speedY = 0;
    float m_effectiveSpeedX = 0, m_effectiveSpeedY = 0;
    int32_t m_level = 1;
    NuvSkinRampAnimation* m_speedRamp = nullptr;
    std::unique_ptr<NuvSkinRampAnimation> m_blendRamp;
    std::unique_ptr<NuvSkinRelocateAnimation> m_previous;
};
