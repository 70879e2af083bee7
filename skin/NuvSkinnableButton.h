#pragma once
// A skinned button: a click is a left-button press and release inside the
// item's rectangle. It shows the image of its state (On, Off, Hover,
// Disabled) and tells its handlers of clicks in the order of their identity.

#include <map>

#include "NuvSkinnableObject.h"
#include "NuvSkinningPlacement.h"

class NuvSkinnableButton : public NuvSkinnableObject, public NuvHitTest, public INuvSkinningPlacementNotify
{
public:
    NuvSkinnableButton() = default;
    // Stops listening to the item and frees the capture when it holds it.
    ~NuvSkinnableButton() override;

    // Paint draws the item with its subtree (also when its parent is hidden:
    // a bound control draws itself after the tree). A press inside takes the
    // capture when nobody holds it; the release frees it and clicks when it
    // lands inside. Moves set and clear Hover.
    bool HandleEvent(NuvSkinEvent* event) override;
    // Follows the item's placement with the hit rectangle and applies the
    // current state again.
    void AttachItem(INuvSkinningItem* item) override;
    bool GetItem(INuvSkinningItem*& item) override;
    bool SetState(int32_t state, bool update) override;

    // Entries are only ever deactivated, so a handler may remove itself while
    // it is told of a click.
    virtual void AddHandler(INuvSkinnableButtonHandler* handler);
    virtual void RemoveHandler(INuvSkinnableButtonHandler* handler);

    // The item's placement changed: the hit rectangle follows. Panels that set
    // an item's rectangle call it too.
    void OnPlacementChanged(const NuvSkinRect& rect) override;

private:
    void StopListening();

    INuvSkinningItem* m_item = nullptr;
    std::map<INuvSkinnableButtonHandler*, bool> m_handlers;
};
