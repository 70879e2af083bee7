/*
 * Advances ramps and moving points by elapsed time. A ramp walks its position toward 0 or 1 and
 * turns it into a value through a curve. A relocation moves its point by speed times elapsed time;
 * a new target given mid-motion copies the old motion into a child object, whose share fades as a
 * ramp runs from 1 to 0. Set the speed before the target, since SetSpeed keeps signs as given and
 * SetTarget turns them toward the target.
 */
#include "NuvSkinAnimation.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float kPi = 3.1415927f;

float CopySign(float magnitude, int32_t difference)
{
    // A difference of 0 counts as positive.
    return difference < 0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}
} // namespace

// Position and target both start at 0, so Step does nothing until one of the restarts sets them
// apart.
NuvSkinRampAnimation::NuvSkinRampAnimation(int32_t mode, int32_t duration, float from, float to)
    : m_mode(mode), m_duration(duration), m_from(from), m_to(to), m_value(from)
{
}

void NuvSkinRampAnimation::Step(int32_t elapsed)
{
    if (m_position == m_targetPosition)
        return;
    const float remaining = std::fabs(m_targetPosition - m_position);
    // A ramp without duration is at its end at once.
    const float d = m_duration > 0 ? std::fabs(static_cast<float>(elapsed) / static_cast<float>(m_duration))
                                   : remaining + 1;
    // With a duration of 200, 50 ms give 0.25; from 0.9 toward 1 that passes the remaining 0.1, so
    // the position lands exactly on 1, as the equality test above needs.
    if (d > remaining)
        m_position = m_targetPosition;
    else
        m_position += m_targetPosition > m_position ? d : -d;
    Evaluate();
}

void NuvSkinRampAnimation::Evaluate()
{
    const float t = m_position;
    const float delta = m_to - m_from;
    switch (m_mode)
    {
    case SkinRampCosine:
        // Slow at both ends: a quarter of the way gives about 0.15 of delta, half gives 0.5.
        m_value = m_from + (1.0f - (std::cos(kPi * t) + 1.0f) * 0.5f) * delta;
        break;
    case SkinRampEaseIn:
        // Slow start: halfway gives about 0.29 of delta.
        m_value = m_from + (1.0f - std::cos(t * 0.5f * kPi)) * delta;
        break;
    case SkinRampEaseOut:
        // Slow finish: halfway gives about 0.71 of delta.
        m_value = m_from + std::sin(t * 0.5f * kPi) * delta;
        break;
    default:
        m_value = delta * t + m_from;
        break;
    }
}

void NuvSkinRampAnimation::RestartForward()
{
    m_targetPosition = 0;
    m_value = m_from;
    m_position = 0;
    m_targetPosition = 1;
}

void NuvSkinRampAnimation::RestartBackward()
{
    m_targetPosition = 1;
    m_value = m_to;
    m_position = 1;
    m_targetPosition = 0;
}

NuvSkinRelocateAnimation::~NuvSkinRelocateAnimation() = default;

void NuvSkinRelocateAnimation::DropPreviousMotion()
{
    m_previous.reset();
    m_blendRamp.reset();
}

void NuvSkinRelocateAnimation::SetSpeedRamp(NuvSkinRampAnimation* ramp)
{
    m_speedRamp = ramp;
    if (m_speedRamp)
        m_speedRamp->RestartForward();
}

void NuvSkinRelocateAnimation::SetSpeed(float x, float y)
{
    m_speedX = m_effectiveSpeedX = x;
    m_speedY = m_effectiveSpeedY = y;
}

void NuvSkinRelocateAnimation::SetTarget(const NuvSkinPoint& target)
{
    DropPreviousMotion();
    // The level bounds the chain of fading motions a restless user can build.
    if (IsMoving() && m_level < kMaxBlendLevel)
    {
        m_blendRamp = std::make_unique<NuvSkinRampAnimation>(SkinRampLinear, kBlendDuration, 0.0f, 1.0f);
        // Starts at 1, so the first point shown still comes entirely from the old motion.
        m_blendRamp->RestartBackward();
        m_previous = std::make_unique<NuvSkinRelocateAnimation>();
        m_previous->m_legStart = m_legStart;
        m_previous->m_current = m_current;
        m_previous->m_target = m_target;
        m_previous->m_speedX = m_speedX;
        m_previous->m_speedY = m_speedY;
        m_previous->m_effectiveSpeedX = m_effectiveSpeedX;
        m_previous->m_effectiveSpeedY = m_effectiveSpeedY;
        m_previous->m_level = m_level + 1;
    }
    m_target = target;
    m_legStart = m_current;
    if (m_speedRamp)
        m_speedRamp->RestartForward();
    const int32_t dx = m_target.x - m_legStart.x, dy = m_target.y - m_legStart.y;
    m_speedX = CopySign(m_speedX, dx);
    m_effectiveSpeedX = CopySign(m_effectiveSpeedX, dx);
    m_speedY = CopySign(m_speedY, dy);
    m_effectiveSpeedY = CopySign(m_effectiveSpeedY, dy);
}

void NuvSkinRelocateAnimation::Step(int32_t elapsed)
{
    // The step that brings the ramp to 0 leaves the old motion in place; it is released here on
    // the next one.
    if (m_blendRamp && m_blendRamp->GetValue() == 0.0f)
        DropPreviousMotion();

    if (IsMoving())
    {
        if (m_speedRamp)
        {
            m_speedRamp->Step(elapsed);
            m_effectiveSpeedX = m_speedRamp->GetValue() * m_speedX;
            m_effectiveSpeedY = m_speedRamp->GetValue() * m_speedY;
        }
        else
        {
            m_effectiveSpeedX = m_speedX;
            m_effectiveSpeedY = m_speedY;
        }
        const int32_t remainingX = m_target.x - m_current.x, remainingY = m_target.y - m_current.y;
        // Fractions are cut off: 16 ms at 0.3 move 4 pixels. Moves beyond the target shrink to
        // what remains.
        const int32_t stepX = static_cast<int32_t>(static_cast<float>(elapsed) * m_effectiveSpeedX);
        const int32_t stepY = static_cast<int32_t>(static_cast<float>(elapsed) * m_effectiveSpeedY);
        const int32_t moveX = std::abs(stepX) < std::abs(remainingX) ? stepX : remainingX;
        const int32_t moveY = std::abs(stepY) < std::abs(remainingY) ? stepY : remainingY;
        // Close enough by this measure, the point snaps onto the target.
        const int m = static_cast<int>(std::sqrt(2.0 * std::abs(moveY) + 2.0 * std::abs(moveX)) + 0.5);
        const int r = static_cast<int>(std::sqrt(2.0 * std::abs(remainingY) + 2.0 * std::abs(remainingX)) + 0.5);
        // Along one axis, a move of 4 with 7 remaining gives m 3 and r 4 and advances; with 6
        // remaining both are 3 and the point snaps.
        if (r > m)
        {
            m_current.x += moveX;
            m_current.y += moveY;
        }
        else
        {
            m_current = m_target;
            m_legStart = m_target;
        }
    }

    // Runs even after the point has arrived, so the fade can finish.
    if (m_blendRamp && m_previous)
    {
        m_blendRamp->Step(elapsed);
        m_previous->Step(elapsed);
    }
}

NuvSkinPoint& NuvSkinRelocateAnimation::GetPoint(NuvSkinPoint& out) const
{
    NuvSkinPoint base = m_current;
    if (m_previous)
        m_previous->GetPoint(base);
    // k is the old motion's weight: at 0.75, a current x of 100 and an old x of 40 give 25 + 30 =
    // 55.
    const float k = m_blendRamp ? m_blendRamp->GetValue() : 0.0f;
    out.x = static_cast<int32_t>(static_cast<float>(m_current.x) * (1.0f - k)) +
            static_cast<int32_t>(static_cast<float>(base.x) * k);
    out.y = static_cast<int32_t>(static_cast<float>(m_current.y) * (1.0f - k)) +
            static_cast<int32_t>(static_cast<float>(base.y) * k);
    return out;
}
