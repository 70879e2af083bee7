/*
 * Ties a panel's controls to the skin items named for them and places windows and buttons by the
 * rectangles the skin gives. The binding functions attach an item to each control and collect the
 * control's address in the caller's lists, so the controls must outlive those lists' use. The
 * window functions set the clipping region, work out the advanced window's place and react to
 * moves, with one process-wide flag against re-entry. NuvButtonLocator works in steps: Build
 * records the rectangles, the layout edits them through Find and calls Activate, and only then
 * does Apply move or hide anything.
 */
#include "NuvPanelLayout.h"

#include <algorithm>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvEventHandlerList.h"
#include "NuvScopedWin.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningClipping.h"
#include "NuvSkinningPlacement.h"

namespace
{
// A position update after WM_DISPLAYCHANGE or WM_EXITSIZEMOVE moves the
// window, which may bring another such message: that one is skipped.
bool g_placingWindow = false;
} // namespace

void ResetPanelLayoutProcessState()
{
    g_placingWindow = false;
}

void NuvBindPanelButtons(NuvSkinnableWindow& window, INuvSkinningSource& source,
                         const std::vector<NuvPanelButtonRow>& rows, INuvSkinnableButtonHandler* handler,
                         std::vector<NuvSkinnableButton*>& bound, NuvEventHandlerList& handlers,
                         const std::function<void(NuvSkinnableButton&)>& onBound)
{
    for (const NuvPanelButtonRow& row : rows)
    {
        INuvSkinningItem* item = nullptr;
        // A row without a button or skin item is skipped whole, so what an earlier row bound to
        // the same button stays in force.
        if (!row.button || !source.FindItem(row.item, item) || !item)
            continue;
        NuvSkinnableButton& button = *row.button;
        if (window.IsLowFrameRate())
            button.SetOwner(static_cast<INuvEventHandler*>(&window));
        button.AttachItem(item);
        button.SetControlId(row.id);
        button.AddHandler(handler);
        button.SetStateFlag(SkinStateOff, true);
        // A button a later row binds again is listed once: one press, one click.
        if (std::find(bound.begin(), bound.end(), &button) == bound.end())
        {
            bound.push_back(&button);
            handlers.Add(&button);
        }
        // Comes after the item is attached, so a NuvButtonLocator built here can read it. It runs
        // again for a button bound twice, and a locator rebuilt then takes the later item.
        if (onBound)
            onBound(button);
    }
}

bool NuvBindPanelMeter(INuvSkinningSource& source, const wchar_t* name, NuvSkinnableMeter& meter,
                       NuvEventHandlerList& handlers)
{
    INuvSkinningItem* item = nullptr;
    if (!source.FindItem(name, item) || !item)
        return false;
    meter.AttachItem(item);
    // There is no check for an earlier binding as there is for buttons, so bind each meter once.
    handlers.Add(&meter);
    return true;
}

void NuvApplySkinRegion(HWND window, INuvSkinningItem* windowItem)
{
    INuvSkinningClipping* clipping = nullptr;
    if (!window || !windowItem || !windowItem->GetClipping(clipping) || !clipping)
        return;
    HRGN region = nullptr;
    // The region is handed on here and must not be used or deleted afterwards, whatever the
    // result.
    if (clipping->GetRegion(&region, 0, 0, true) && region)
        NuvGiveWindowRegion(window, region);
}

bool NuvGiveWindowRegion(HWND window, HRGN region, bool redraw)
{
    // Deletes the region on the early return, so a caller that gets false no longer has a valid
    // handle.
    nuv::ScopedRegion owned(region);
    // The system owns the region only once SetWindowRgn succeeds.
    if (!owned || !::SetWindowRgn(window, owned.Get(), redraw ? TRUE : FALSE))
        return false;
    // Without this the destructor would delete a region that now belongs to the system.
    owned.Release();
    return true;
}

NuvSkinPoint NuvAdvancedWindowPoint(NuvSkinnableWindow& window, INuvSkinningSource* skin)
{
    NuvSkinPoint position;
    window.GetPosition(position);
    INuvSkinningItem* spawn = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (skin && skin->FindItem(L"Advanced Spawn Point", spawn) && spawn && spawn->GetPlacement(placement) &&
        placement)
    {
        // A window at (100, 50) and a spawn item at (300, 20) give (400, 70).
        const NuvSkinRect rect = placement->GetRect();
        position.x += rect.x;
        position.y += rect.y;
    }
    return position;
}

void NuvFollowMovedWindow(NuvSkinnableWindow& window)
{
    // Runs before the checks, so a window that is not opaque, or a call that arrives during a
    // placement, is still redrawn.
    window.Invalidate();
    HWND handle = window.GetWindow();
    if (!handle || !window.IsOpaque() || g_placingWindow)
        return;
    // Held only while SetPosition runs, so it stops messages handled inside that call. Being one
    // flag for the process, it also holds back other windows in that time.
    g_placingWindow = true;
    RECT rect{};
    ::GetWindowRect(handle, &rect);
    window.SetPosition(NuvSkinPoint{rect.left, rect.top});
    g_placingWindow = false;
}

void NuvDragFromFreeSpot(HWND window, LPARAM lParam)
{
    // A captured control keeps its press. Otherwise the mouse capture is released first, so that
    // the system can take over the mouse for its own caption drag.
    if (!window || NuvCapture::Instance().captured)
        return;
    ::ReleaseCapture();
    ::PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
}

// ---- The button locator.

bool NuvButtonLocator::Build(NuvSkinnableButton* button, INuvSkinningSource* source)
{
    // Everything is reset before the first test, so a Build that fails leaves no states and an
    // inactive locator, on which Apply does nothing.
    m_states.clear();
    m_button = button;
    m_item = nullptr;
    m_placement = nullptr;
    m_label = nullptr;
    m_labelPlacement = nullptr;
    m_inactive = true;
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (!button || !button->GetItem(item) || !item || !item->GetPlacement(placement) || !placement)
        return false;
    m_item = item;
    m_placement = placement;
    State state;
    state.button = placement->GetRect();
    if (source)
    {
        // An item named Power Button is paired with Power Button Label. The label is optional, and
        // one without a placement can still be shown and hidden but is not moved.
        const std::wstring labelName = std::wstring(item->GetName()) + L" Label";
        INuvSkinningItem* label = nullptr;
        if (source->FindItem(labelName.c_str(), label) && label)
        {
            m_label = label;
            INuvSkinningPlacement* labelPlacement = nullptr;
            if (label->GetPlacement(labelPlacement) && labelPlacement)
            {
                m_labelPlacement = labelPlacement;
                state.label = labelPlacement->GetRect();
            }
        }
    }
    // Each state gets its own copy, so offsetting or hiding the button in state 2 leaves states 0,
    // 1 and 3 as the skin has them.
    for (int32_t layout = 0; layout <= 3; ++layout)
        m_states[layout] = state;
    return true;
}

NuvButtonLocator::State* NuvButtonLocator::Find(int32_t state)
{
    // Null for a state outside 0 to 3 or before a successful Build. The pointer leads into the map
    // and is invalid after the next Build.
    const auto found = m_states.find(state);
    return found == m_states.end() ? nullptr : &found->second;
}

void NuvButtonLocator::Apply(int32_t state)
{
    // Until the layout calls Activate the button stays wherever the skin put it, even if entries
    // were edited.
    if (m_inactive || !m_placement)
        return;
    const State* entry = Find(state);
    if (!entry)
        return;
    INuvSkinningDrawer* labelDrawer = nullptr;
    if (m_label)
        m_label->GetDrawer(labelDrawer);
    // Hiding leaves the rectangles alone; the next visible state sets them again.
    if (entry->hidden)
    {
        m_button->SetStateFlag(SkinStateHidden, true);
        if (labelDrawer)
            labelDrawer->Hide();
        return;
    }
    // Cleared for each visible state because the state applied before may have hidden the button.
    m_button->ClearStateFlag(SkinStateHidden, true);
    m_placement->SetRect(entry->button);
    // The placement belongs to the item, so the button is told of the new rectangle separately.
    m_button->OnPlacementChanged(entry->button);
    if (m_label)
    {
        if (m_labelPlacement)
            m_labelPlacement->SetRect(entry->label);
        if (labelDrawer)
            labelDrawer->Show();
    }
}
