/*
 * Maps mouse positions to a percentage and the percentage back to a pin position, on top of the
 * meter's level. A press or a captured move runs through ValueFromPosition, which snaps the value,
 * calls SetPercent to move level and pin, and then tells the handlers; HandleEvent tells the owner
 * last. AttachItem has to come first, because it measures slider and pin and sets the axis that
 * the later calls rely on. The process-wide NuvCapture record decides which control a drag belongs
 * to.
 */
#include "NuvSkinnableSlider.h"

#include <windows.h>

#include "INuvSkinningItem.h"

namespace
{
// At least low, then at most high, in that order: with a pin longer than its
// slider the travel is negative and wins.
int32_t Limit(int64_t value, int32_t low, int32_t high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return static_cast<int32_t>(value);
}
} // namespace

NuvSkinnableSlider::~NuvSkinnableSlider()
{
    // The placement would otherwise go on notifying a destroyed object, and the capture record
    // would still point to it.
    StopListening();
    ReleaseCaptureIfHeld();
}

void NuvSkinnableSlider::StopListening()
{
    if (m_sliderPlacement)
        m_sliderPlacement->RemoveListener(this);
}

void NuvSkinnableSlider::AttachItem(INuvSkinningItem* item)
{
    // Must run before m_sliderPlacement is replaced, since it removes the listener from the old
    // placement.
    StopListening();
    m_sliderItem = item;
    m_pinItem = nullptr;
    m_sliderPlacement = nullptr;
    m_pinPlacement = nullptr;
    m_sliderRect = {};
    m_pinRect = {};

    if (m_sliderItem && m_sliderItem->GetPlacement(m_sliderPlacement) && m_sliderPlacement)
    {
        m_sliderRect = m_sliderPlacement->GetRect();
        m_sliderPlacement->AddListener(this);
    }
    else
    {
        m_sliderPlacement = nullptr;
    }
    INuvSkinningItem* pin = nullptr;
    if (m_sliderItem && m_sliderItem->FindChild(L"Pin", pin) && pin)
    {
        m_pinItem = pin;
        if (pin->GetPlacement(m_pinPlacement) && m_pinPlacement)
            m_pinRect = m_pinPlacement->GetRect();
        else
            m_pinPlacement = nullptr;
    }
    SetFromRect(m_sliderRect);

    m_item = m_sliderItem;
    SetValue(0);
    m_minimum = 0;
    m_maximum = 100;
    // The extent depends on the range, so it is worked out again now that the range is 0 to 100.
    // The pin is not moved here; SetPercent does that.
    SetValue(m_value);

    m_horizontal = m_sliderRect.height < m_sliderRect.width;
    // The pin's size is taken once, at attach time. A 200 pixel slider with a 20 pixel pin has a
    // travel of 180.
    m_travel = m_horizontal ? m_sliderRect.width - m_pinRect.width : m_sliderRect.height - m_pinRect.height;
    // The stored state has not changed, but the new item and pin have not had it applied yet; the
    // refresh bit gets it past StoreState.
    SetStateFlag(SkinStateRefresh, true);
}

bool NuvSkinnableSlider::GetItem(INuvSkinningItem*& item)
{
    item = m_sliderItem;
    return m_sliderItem != nullptr;
}

bool NuvSkinnableSlider::SetState(int32_t state, bool update)
{
    if (!StoreState(state))
        return false;
    if (update)
    {
        // Kept in a variable so that the pin's call always runs; joined the other way round, a
        // success here would skip the pin.
        const bool applied = ApplyStateImage(m_sliderItem, m_state);
        if (ApplyStateImage(m_pinItem, m_state) || applied)
            NotifyOwner();
    }
    return true;
}

void NuvSkinnableSlider::SetPercent(int32_t value)
{
    PlacePin(Limit(value, 0, 100));
}

void NuvSkinnableSlider::PlacePin(int32_t value)
{
    // Has to come first, because the pin's offset is taken from the extent this call updates.
    SetValue(value);
    if (!m_pinPlacement || !m_sliderPlacement)
        return;
    // The pin's centre stands on the level's edge. The level of a vertical
    // slider fills from the bottom, where the extent counts from the top, so
    // both axes place the pin the same way.
    const int32_t half = m_horizontal ? m_pinRect.width / 2 : m_pinRect.height / 2;
    // With length 200, pin 20 and travel 180, value 50 gives 100 - 10 = 90. Value 0 gives -10,
    // raised to 0, and value 100 gives 190, cut to 180.
    const int32_t offset = Limit(int64_t(m_extent) - half, 0, m_travel);
    if (m_horizontal)
        m_pinPlacement->SetPosition(offset, 0, m_sliderPlacement, SkinPlaceHorizontalOnly);
    else
        m_pinPlacement->SetPosition(0, offset, m_sliderPlacement, SkinPlaceVerticalOnly);
}

void NuvSkinnableSlider::SetStepCount(int32_t count)
{
    // At least 2, because ValueFromPosition divides by the count minus one.
    m_stepCount = count < 2 ? 2 : count > 100 ? 100 : count;
}

void NuvSkinnableSlider::AddHandler(INuvSkinnableSliderHandler* handler)
{
    // Keyed by pointer, so a handler added twice is still told once.
    m_handlers[handler] = true;
}

void NuvSkinnableSlider::RemoveHandler(INuvSkinnableSliderHandler* handler)
{
    // The entry is switched off rather than erased, so a handler may remove itself while
    // ValueFromPosition is looping over the map.
    m_handlers[handler] = false;
}

int32_t NuvSkinnableSlider::GetSpan() const
{
    return m_travel + (m_horizontal ? m_pinRect.width : m_pinRect.height);
}

bool NuvSkinnableSlider::ValueFromPosition(int32_t coordinate, bool notify)
{
    const int64_t span = GetSpan();
    if (span <= 0)
        return false;
    // Vertical sliders count from their bottom edge, where their level starts.
    const int64_t offset =
        m_horizontal ? int64_t(coordinate) - m_sliderRect.x : int64_t(m_sliderRect.y) + span - coordinate;
    const int64_t steps = m_stepCount - 1;
    // Adding half a step makes the later truncation round to the nearest step. With span 200 and
    // 11 steps it is 10, so offset 89 gives 40 and offset 90 gives 50.
    const int64_t halfStep = static_cast<int64_t>(static_cast<double>(span) / static_cast<double>(steps) + 0.5) / 2;
    int64_t p = offset + halfStep;
    if (p < 0)
        p = 0;
    if (p > span)
        p = span;
    // The inner division must truncate first, as that does the snapping: p = 105 gives 10 * 105 /
    // 200 = 5, then 500 / 10 = 50.
    const int32_t value = static_cast<int32_t>((steps * p / span) * 100 / steps);
    // Moves within the same step end here, so handlers and owner hear only of real changes.
    if (value == m_value)
        return false;
    // Set before the handlers run, so GetValue already returns the new value when they ask.
    SetPercent(value);
    if (notify)
        for (auto& [handler, active] : m_handlers)
            if (active && handler)
                handler->OnSliderChanged(this, value);
    return true;
}

void NuvSkinnableSlider::OnPlacementChanged(const NuvSkinRect& rect)
{
    // Drawers move whole windows of sliders: presses are mapped from where
    // the slider stands now.
    m_sliderRect = m_sliderPlacement ? m_sliderPlacement->GetRect() : rect;
    // Contains tests these corners while ValueFromPosition reads m_sliderRect, so the two must
    // change together.
    SetFromRect(m_sliderRect);
}

bool NuvSkinnableSlider::HandleEvent(NuvSkinEvent* event)
{
    if (!event)
        return false;
    NuvCapture& capture = NuvCapture::Instance();
    // As for buttons: a release always frees this slider's capture.
    if (event->type == SkinEventLeftUp && capture.captured == this)
    {
        capture.captured = nullptr;
        // Checked ahead of the hidden test, so a slider hidden in the middle of a drag still lets
        // go of the mouse.
        return (m_state & SkinStateHidden) == 0;
    }
    if (m_state & SkinStateHidden)
        return false;

    const bool disabled = (m_state & SkinStateDisabled) != 0;
    const NuvSkinPoint point{SkinEventPointX(event->param), SkinEventPointY(event->param)};
    const int32_t coordinate = m_horizontal ? point.x : point.y;
    switch (event->type)
    {
    case SkinEventPaint: {
        const HDC* dc = static_cast<const HDC*>(event->data);
        if (!m_sliderItem || !dc)
            return false;
        DrawMeter(*dc);
        return true;
    }
    case SkinEventLeftDown: {
        // Without length along its axis a slider has no value to map a press to.
        if (disabled || !Contains(point) || GetSpan() <= 0)
            return false;
        // The result says whether this press took the capture; the value is set either way.
        const bool result = capture.captured == nullptr;
        if (result)
            capture.captured = this;
        if (ValueFromPosition(coordinate, true))
            NotifyOwner();
        return result;
    }
    case SkinEventMouseMove:
        if (disabled)
            return false;
        // A drag is not tested against the rectangle: beyond either end ValueFromPosition limits
        // it to 0 or 100. Hover stays as it was until the capture is released.
        if (capture.captured == this)
        {
            if (ValueFromPosition(coordinate, true))
                NotifyOwner();
        }
        else if (Contains(point))
            SetStateFlag(SkinStateHover, true);
        else
            ClearStateFlag(SkinStateHover, true);
        return true;
    default:
        return false;
    }
}
