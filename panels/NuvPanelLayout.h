#pragma once
// The window steps every main panel's Create and WindowProc take alike: its
// button table bound to the skin, the window's region, the meters bound, the
// advanced window's place beside the main window, the re-placing after a
// move or a display change, and dragging the window from any free spot.
//
// How a panel calls it:
//   Create     -> NuvApplySkinRegion(m_window, m_windowItem);
//                 NuvBindPanelButtons(*this, *source, {{&m_power, L"Power Button", 1001}, ...}, this,
//                                     m_boundButtons, m_eventHandlers, [&](NuvSkinnableButton& b) { locator });
//                 NuvBindPanelMeter(*source, L"Left Meter", m_leftMeter, m_eventHandlers)
//   PlaceAdvancedWindow -> advanced.SetPosition(NuvAdvancedWindowPoint(*this, m_source))
//   WM_DISPLAYCHANGE, WM_EXITSIZEMOVE (after the base) -> NuvFollowMovedWindow(*this)
//   WM_LBUTTONDOWN (after the base) -> NuvDragFromFreeSpot(m_window, lParam)
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "NuvSkinTypes.h"

class INuvSkinnableButtonHandler;
class INuvSkinningItem;
class INuvSkinningPlacement;
class INuvSkinningSource;
class NuvEventHandlerList;
class NuvSkinnableButton;
class NuvSkinnableMeter;
class NuvSkinnableWindow;

// One row of a panel's button table; a later row that finds its item binds
// the same button again (its item and id then win).
struct NuvPanelButtonRow
{
    NuvSkinnableButton* button;
    const wchar_t* item;
    int32_t id;
};

// For each row whose item the skin has: with "LowFPS" the window becomes the
// button's owner (its control-changed events invalidate the window), the
// item is attached, the id set, handler added, the Off state set; a button
// joins bound and handlers once; onBound runs for every row bound.
void NuvBindPanelButtons(NuvSkinnableWindow& window, INuvSkinningSource& source,
                         const std::vector<NuvPanelButtonRow>& rows, INuvSkinnableButtonHandler* handler,
                         std::vector<NuvSkinnableButton*>& bound, NuvEventHandlerList& handlers,
                         const std::function<void(NuvSkinnableButton&)>& onBound = {});

// Moves a bound button, and its label where it has one, between the layout
// states of a panel whose skin drops a choice: 0 normal, 1 without the game
// content, 2 without internal speakers, 3 without external speakers. A state
// keeps the rectangles its Build found until the panel's layout offsets them
// or hides the button there, which makes the locator active.
class NuvButtonLocator
{
public:
    struct State
    {
        NuvSkinRect button;
        NuvSkinRect label;
        bool hidden = false;
    };

    virtual ~NuvButtonLocator() = default;

    // The button's item rectangle and, with a source, that of its " Label"
    // item for all four states; inactive. False without a placement.
    bool Build(NuvSkinnableButton* button, INuvSkinningSource* source = nullptr);
    // Hides the button and label, or puts them at the state's rectangles.
    void Apply(int32_t state);

    // For the layout: the state's entry (made by Build), and activation.
    State* Find(int32_t state);
    void Activate() { m_inactive = false; }
    bool IsActive() const { return !m_inactive; }

private:
    std::map<int32_t, State> m_states;
    NuvSkinnableButton* m_button = nullptr;
    INuvSkinningItem* m_item = nullptr;
    INuvSkinningPlacement* m_placement = nullptr;
    INuvSkinningItem* m_label = nullptr;
    INuvSkinningPlacement* m_labelPlacement = nullptr;
    bool m_inactive = true;
};

// The meter attached to the named item, joining handlers; false when the
// skin lacks the item.
bool NuvBindPanelMeter(INuvSkinningSource& source, const wchar_t* name, NuvSkinnableMeter& meter,
                       NuvEventHandlerList& handlers);

// The window item's clipping region (at 0, 0) as the window's region, not
// redrawn; nothing for an item without a clipping.
void NuvApplySkinRegion(HWND window, INuvSkinningItem* windowItem);
// Hands the region over to the window, redrawn when asked; a region the
// window did not take is deleted. False then, and for a null region.
bool NuvGiveWindowRegion(HWND window, HRGN region, bool redraw = false);

// The main window's position plus the top-left corner of the skin's
// "Advanced Spawn Point" (plus nothing without the item).
NuvSkinPoint NuvAdvancedWindowPoint(NuvSkinnableWindow& window, INuvSkinningSource* skin);

// After WM_DISPLAYCHANGE and WM_EXITSIZEMOVE: the window is invalidated and,
// when opaque, put at its own top-left corner again (SetPosition, so the
// advanced window follows). A move that brings another such message is not
// followed again: the guard is the process's.
void NuvFollowMovedWindow(NuvSkinnableWindow& window);

// No skinned control took the mouse: the window is dragged from the point.
void NuvDragFromFreeSpot(HWND window, LPARAM lParam);

// Clears the move guard; for tests.
void ResetPanelLayoutProcessState();
