#pragma once
// A skinned slider: a value from 0 to 100 set by pressing or dragging along
// the item, shown as a level (the meter's images) and by the item's child
// "Pin", which the slider moves. Horizontal sliders (wider than high) run
// from the left edge (0) to the right edge (100); vertical ones from the
// bottom edge (0) to the top edge (100), the way the level fills.

#include <map>

#include "NuvSkinnableMeter.h"
#include "NuvSkinningPlacement.h"

class INuvSkinningPlacement;

class NuvSkinnableSlider : public NuvSkinnableMeter, public NuvHitTest, public INuvSkinningPlacementNotify
{
public:
    NuvSkinnableSlider() = default;
    // Stops listening to the item and frees the capture when it holds it.
    ~NuvSkinnableSlider() override;

    // Paint draws the level and the item's children (the pin among them). A
    // press inside takes the capture when nobody holds it and sets the value
    // under the point; moves while captured drag it; the release frees it.
    // Each value set this way goes to the handlers and then the owner. A
    // slider without extent along its axis ignores presses.
    bool HandleEvent(NuvSkinEvent* event) override;
    // Finds the pin, follows the item's placement, sets the range 0 to 100
    // and the value 0, and applies the current state again.
    void AttachItem(INuvSkinningItem* item) override;
    bool GetItem(INuvSkinningItem*& item) override;
    bool SetState(int32_t state, bool update) override;

    // Limited to 0..100; sets the level and moves the pin. Neither the
    // handlers nor the owner are told.
    virtual void SetPercent(int32_t value);
    // The number of values a press or drag can give, evenly spread over 0 to
    // 100: 11 gives 0, 10, ... 100. Limited to 2..100; 100 at construction.
    virtual void SetStepCount(int32_t count);
    virtual void AddHandler(INuvSkinnableSliderHandler* handler);
    virtual void RemoveHandler(INuvSkinnableSliderHandler* handler);

    // The value for a point's x (horizontal) or y (vertical), snapped to the
    // nearest step; when it differs from the current value it is set and,
    // with notify, reported to the handlers. True when the value changed.
    bool ValueFromPosition(int32_t coordinate, bool notify);

    // The item's placement changed: the hit rectangle and the slider's
    // rectangle follow it.
    void OnPlacementChanged(const NuvSkinRect& rect) override;

    int32_t GetStepCount() const { return m_stepCount; }
    bool IsHorizontal() const { return m_horizontal; }
    // How far the pin can move: the slider's length minus the pin's.
    int32_t GetTravel() const { return m_travel; }
    bool HasPin() const { return m_pinItem != nullptr; }

private:
    void PlacePin(int32_t value);
    void StopListening();
    // The slider's length along its axis (travel plus the pin's length).
    int32_t GetSpan() const;

    INuvSkinningItem* m_sliderItem = nullptr;
    INuvSkinningItem* m_pinItem = nullptr;
    std::map<INuvSkinnableSliderHandler*, bool> m_handlers;
    INuvSkinningPlacement* m_sliderPlacement = nullptr;
    NuvSkinRect m_sliderRect;
    INuvSkinningPlacement* m_pinPlacement = nullptr;
    NuvSkinRect m_pinRect;
    int32_t m_travel = 0;
    bool m_horizontal = false;
    int32_t m_stepCount = 100;
};
