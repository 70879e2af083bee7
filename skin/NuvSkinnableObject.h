#pragma once
// The skinned controls' common ground: the state flags that pick an item's
// image, the state image names, the control object every button, slider and
// meter is, the hit rectangle of the controls that take the mouse, and the
// interfaces through which a panel hears clicks and slider moves.
//
// A panel binds each control in this order: construct; optionally SetOwner
// (the window's handler face, when the window repaints on change rather than
// by timer); AttachItem; SetControlId; AddHandler(panel);
// SetStateFlag(SkinStateOff or SkinStateOn, true); for sliders SetStepCount
// and SetPercent; then register the control with the window's queue.
//
// GUI thread only.

#include <cstdint>
#include <string>

#include "NuvEventQueue.h"
#include "NuvSkinTypes.h"

class INuvSkinningItem;

// The bits of a control's state.
enum SkinStateFlags : int32_t
{
    SkinStateOn = 0x01,
    SkinStateOff = 0x02,
    SkinStateDisabled = 0x20, // ignores the mouse; shown with the "Disabled" images
    SkinStateHover = 0x40,
    SkinStateHidden = 0x100,   // the item and its subtree are hidden; every event is ignored
    SkinStateRefresh = 0x8000  // never stored: passed with a state to apply it again
};

// The image state name of a flags value: "Disabled" or else "Hover" as the
// prefix, then "Off" or else "On" ("_Off", "_On" after a prefix); empty for 0.
// Other bits add nothing. Names are kept for the program's life, so the
// reference stays valid (until ResetSkinStateImageNames).
const std::wstring& SkinStateImageName(int32_t flags);
// Forgets the kept names; only for tests, while nobody holds one.
void ResetSkinStateImageNames();

// Selects on the item the image of the first of these names that it has:
// the flags; without Disabled and Hover; then also without Off; then also
// without On (which may be the empty name). When it has none, no image is
// selected and drawing falls back to the item's first image. True when there
// was an item, whether or not a name was found.
bool ApplyStateImage(INuvSkinningItem* item, int32_t flags);

class NuvSkinnableObject : public INuvEventHandler
{
public:
    NuvSkinnableObject() = default;
    NuvSkinnableObject(const NuvSkinnableObject&) = delete;
    NuvSkinnableObject& operator=(const NuvSkinnableObject&) = delete;

    bool HandleEvent(NuvSkinEvent* event) override;
    virtual ~NuvSkinnableObject() = default;

    virtual void AttachItem(INuvSkinningItem* item);
    // The item the control shows; null and false when it has none.
    virtual bool GetItem(INuvSkinningItem*& item);
    // Stores the state (without SkinStateRefresh) and hides or shows the
    // item's subtree for SkinStateHidden; controls with images then apply the
    // state image when update is set and tell the owner. False when the state
    // was already stored.
    virtual bool SetState(int32_t state, bool update);
    // Adds the flags; setting exactly On clears Off and the reverse. False,
    // and nothing changes, when every flag is already set.
    virtual bool SetStateFlag(int32_t flags, bool update);
    // Removes the flags; false when not every one of them is set.
    virtual bool ClearStateFlag(int32_t flags, bool update);
    virtual int32_t GetState() const { return m_state; }
    // Not owned; null to stop telling anybody.
    virtual void SetOwner(INuvEventHandler* owner) { m_owner = owner; }
    // Hands the owner a SkinEventControlChanged whose sender is this object
    // (its NuvSkinnableObject face), directly, not through a queue.
    virtual void NotifyOwner();

    // The panel's number for the control: an index into its control name
    // table or its button table, and the key of a toggle group. -1 until set.
    void SetControlId(int32_t id) { m_controlId = id; }
    int32_t GetControlId() const { return m_controlId; }
    INuvEventHandler* GetOwner() const { return m_owner; }

protected:
    // What every SetState does before a control applies its images: stores
    // the state and shows or hides the item. False when nothing changed.
    bool StoreState(int32_t state);
    // Clears the process's capture record when it names this control.
    void ReleaseCaptureIfHeld();

    int32_t m_controlId = -1;
    int32_t m_state = 0;
    INuvEventHandler* m_owner = nullptr;
};

// A hit rectangle: edges inside. The controls keep it on their item's
// placement rectangle.
class NuvHitTest
{
public:
    void GetCorners(NuvSkinPoint& first, NuvSkinPoint& second) const;
    void GetRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
    void SetCorners(const NuvSkinPoint& first, const NuvSkinPoint& second);
    // The first (top-left) corner.
    NuvSkinPoint GetOrigin(NuvSkinPoint& point) const;
    // Moves the first corner to the point, keeping width and height.
    void MoveTo(const NuvSkinPoint& point);
    bool Contains(const NuvSkinPoint& point) const;

protected:
    // To (x, y) and (x + width, y + height) of the rectangle.
    void SetFromRect(const NuvSkinRect& rect);

    int32_t m_x1 = 0;
    int32_t m_y1 = 0;
    int32_t m_x2 = 0;
    int32_t m_y2 = 0;
};

class NuvSkinnableButton;
class NuvSkinnableSlider;

// A panel's face for the clicks of its buttons. The result is the panel's
// own business; the button does not use it.
class INuvSkinnableButtonHandler
{
public:
    virtual bool OnButtonClicked(NuvSkinnableButton* button) = 0;

protected:
    ~INuvSkinnableButtonHandler() = default;
};

// A panel's face for the values its users set with a slider (0 to 100).
// Values set by the program (SetPercent) are not reported.
class INuvSkinnableSliderHandler
{
public:
    virtual bool OnSliderChanged(NuvSkinnableSlider* slider, int32_t value) = 0;

protected:
    ~INuvSkinnableSliderHandler() = default;
};
