/*
 * Turns the events handed to a button into clicks, hover and painting for one attached item. A
 * press inside claims the process-wide capture, and the release that ends it decides whether
 * handlers are called. The hit rectangle is copied from the item's placement and refreshed through
 * its listener. The item is held by plain pointer, so it must outlive its attachment.
 */
#include "NuvSkinnableButton.h"

#include <windows.h>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"

namespace
{
NuvSkinPoint EventPoint(const NuvSkinEvent& event)
{
    return {SkinEventPointX(event.param), SkinEventPointY(event.param)};
}
} // namespace

NuvSkinnableButton::~NuvSkinnableButton()
{
    StopListening();
    ReleaseCaptureIfHeld();
}

void NuvSkinnableButton::StopListening()
{
    INuvSkinningPlacement* placement = nullptr;
    if (m_item && m_item->GetPlacement(placement) && placement)
        placement->RemoveListener(this);
}

void NuvSkinnableButton::AttachItem(INuvSkinningItem* item)
{
    // Must precede the change of m_item, because StopListening finds the old placement through it.
    StopListening();
    m_item = item;
    INuvSkinningPlacement* placement = nullptr;
    if (m_item && m_item->GetPlacement(placement) && placement)
    {
        SetFromRect(placement->GetRect());
        placement->AddListener(this);
    }
    SetStateFlag(SkinStateRefresh, true);
}

bool NuvSkinnableButton::GetItem(INuvSkinningItem*& item)
{
    item = m_item;
    return m_item != nullptr;
}

bool NuvSkinnableButton::SetState(int32_t state, bool update)
{
    if (!StoreState(state))
        return false;
    // The owner hears only of a requested update for which ApplyStateImage returned true.
    if (update && ApplyStateImage(m_item, m_state))
        NotifyOwner();
    return true;
}

void NuvSkinnableButton::AddHandler(INuvSkinnableButtonHandler* handler)
{
    // A handler removed earlier becomes active again in its existing entry.
    m_handlers[handler] = true;
}

void NuvSkinnableButton::RemoveHandler(INuvSkinnableButtonHandler* handler)
{
    m_handlers[handler] = false;
}

void NuvSkinnableButton::OnPlacementChanged(const NuvSkinRect& rect)
{
    // The placement itself holds the rectangle; a panel that only tells the
    // button may pass what it set.
    INuvSkinningPlacement* placement = nullptr;
    if (m_item && m_item->GetPlacement(placement) && placement)
        SetFromRect(placement->GetRect());
    else
        SetFromRect(rect);
}

bool NuvSkinnableButton::HandleEvent(NuvSkinEvent* event)
{
    if (!event)
        return false;
    NuvCapture& capture = NuvCapture::Instance();
    const bool disabled = (m_state & SkinStateDisabled) != 0;

    // A release always frees this button's capture, even when it was hidden
    // or disabled since the press: the record is process-wide, and a stale
    // one would keep every control of every window from taking the mouse.
    if (event->type == SkinEventLeftUp && capture.captured == this)
    {
        // Cleared before the handlers run, so whatever they start finds the capture free.
        capture.captured = nullptr;
        if ((m_state & SkinStateHidden) || disabled)
            return false;
        if (Contains(EventPoint(*event)))
            for (auto& [handler, active] : m_handlers)
                if (active && handler)
                    handler->OnButtonClicked(this);
        return true;
    }
    if (m_state & SkinStateHidden)
        return false;

    switch (event->type)
    {
    case SkinEventPaint: {
        INuvSkinningDrawer* drawer = nullptr;
        const HDC* dc = static_cast<const HDC*>(event->data);
        // The event data points to the device context handle; a missing pointer or handle leaves
        // the item undrawn.
        if (!m_item || !dc || !*dc || !m_item->GetDrawer(drawer) || !drawer)
            return false;
        drawer->Draw(*dc, true, nullptr);
        return true;
    }
    case SkinEventLeftDown:
        // Any current holder blocks the press, this button included.
        if (disabled || !Contains(EventPoint(*event)) || capture.captured)
            return false;
        capture.captured = this;
        return true;
    case SkinEventMouseMove:
        if (disabled)
            return false;
        // Hover follows the rectangle even while another control holds the capture.
        if (Contains(EventPoint(*event)))
            SetStateFlag(SkinStateHover, true);
        else
            ClearStateFlag(SkinStateHover, true);
        return true;
    // A release without this button's capture also ends here, so it never clicks.
    default:
        return false;
    }
}
