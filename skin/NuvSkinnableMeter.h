#pragma once
// A skinned level meter: the item's "On" image up to the level and its "Off"
// image beyond it. Horizontal items (wider than high) fill from the left,
// others from the bottom.

#include "NuvSkinnableObject.h"

struct HDC__; // as <windows.h> declares HDC

class NuvSkinnableMeter : public NuvSkinnableObject
{
public:
    NuvSkinnableMeter() = default;

    // Paint draws the level and then the item's children; nothing else.
    bool HandleEvent(NuvSkinEvent* event) override;
    // Stores the item and sets the value 0.
    void AttachItem(INuvSkinningItem* item) override;
    bool GetItem(INuvSkinningItem*& item) override;

    // Item, range, value, extent, control id, state and owner.
    virtual void CopyFrom(const NuvSkinnableMeter& other);
    virtual void SetRange(int32_t minimum, int32_t maximum);
    // Limited to the range. A range of one value (minimum = maximum) leaves
    // the extent 0.
    virtual void SetValue(int32_t value);

    int32_t GetValue() const { return m_value; }
    int32_t GetMinimum() const { return m_minimum; }
    int32_t GetMaximum() const { return m_maximum; }
    // Where the level splits the item: pixels from its left edge when
    // horizontal, from its top edge when vertical.
    int32_t GetExtent() const { return m_extent; }
    // Whether the level last drawn (on any DC) is the current one: a meter
    // timer has nothing to draw then.
    bool IsLevelDrawn() const { return m_drawnExtent == m_extent && m_drawnState == m_state; }

protected:
    // The level, then every child of the item; false without item or DC.
    bool DrawMeter(HDC__* dc);
    void DrawLevel(HDC__* dc);
    // Value and extent for a value, limited to the range.
    void StoreLevel(int32_t value);

    INuvSkinningItem* m_item = nullptr;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_value = 0;
    int32_t m_extent = 0;
    int32_t m_drawnExtent = -1;
    int32_t m_drawnState = -1;
};
