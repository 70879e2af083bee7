/*
 * Runs a skinned window whose content slides like a drawer between a closed and an open place, and
 * keeps its sliders and buttons in step with the control hive. The tables given to the constructor
 * say which controls exist; Create binds them to skin items and leaves out sliders and buttons the
 * skin lacks. Opening and closing set a target, and paint events then step the motion and move the
 * window item and its region after it. User input goes to the hive as a batch sent under the
 * panel's own handler face, and OnSetValues drops batches that return with that face. Lookups by
 * id see bound controls only, so they give useful results after Create.
 */
#include "NuvAdvancedPanelBase.h"

#include <algorithm>

#include "INuvSkinningDrawer.h"
#include "NuvPanelLayout.h"
#include "NuvShellState.h"
#include "NuvSkinningClipping.h"
#include "NuvSkinningProperty.h"
#include "NuvTechStringsWrapper.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kDefaultSettings = "NUVCUSTOM-Default Settings";
constexpr const char* kUserSettings = "NUVCUSTOM-User Settings";
// A step this long ends any motion of the drawer at once.
constexpr int32_t kJumpMilliseconds = 10000;
// Create appends these marks to the tab's skin text: a triangle pointing down while the drawer is
// closed, one pointing up while it is open.
constexpr wchar_t kClosedMark = L'\x25BC';
constexpr wchar_t kOpenMark = L'\x25B2';
// The speaker-size names of the bass technology's enumeration.
constexpr int32_t kSpeakerSizeEnum = 4;
} // namespace

// The base is initialised before m_tables, so className is read before the tables are moved away.
// One slider and one button are made per table row, and Create and FindButton rely on both vectors
// keeping the row order.
NuvAdvancedPanelBase::NuvAdvancedPanelBase(NuvAdvancedPanelTables tables)
    : NuvSkinnableWindow(tables.className), m_tables(std::move(tables))
{
    m_drawer.SetSpeed(0.3f, 0.3f);
    for (size_t i = 0; i < m_tables.sliders.size(); ++i)
        m_sliders.push_back(std::make_unique<NuvAurSoundUTSSlider>());
    for (size_t i = 0; i < m_tables.buttons.size(); ++i)
        m_buttons.push_back(std::make_unique<NuvSkinnableButton>());
    m_controls.SetTargetQueue(static_cast<NuvEventQueue*>(this));

    // The order of these names matters: SpeakerSizeToPosition and OnSliderChanged turn a name's
    // index into a slider position and back.
    NuvStringList sizes;
    NuvTechStringsWrapper_Basquo().GetEnumValueNames(kSpeakerSizeEnum, sizes);
    m_speakerSizeNames.assign(sizes.begin(), sizes.end());
}

// The controls are members and are destroyed after this body, so this object is taken off them as
// handler first. Rows that Create skipped are included, so RemoveHandler also runs on controls it
// was not added to.
NuvAdvancedPanelBase::~NuvAdvancedPanelBase()
{
    m_controls.DetachAll();
    m_tabButton.RemoveHandler(this);
    for (auto& button : m_buttons)
        button->RemoveHandler(this);
    for (auto& slider : m_sliders)
        slider->RemoveHandler(this);
}

// ---- Create and Destroy.

void NuvAdvancedPanelBase::BindControl(NuvSkinnableObject& control, INuvSkinningItem* item, int32_t id)
{
    // Without a frame timer a control that changes must ask for a paint.
    if (IsLowFrameRate())
        control.SetOwner(static_cast<INuvEventHandler*>(this));
    control.AttachItem(item);
    control.SetControlId(id);
}

// Leaves the window's region as it is when the window item has no clipping or no region can be
// built.
void NuvAdvancedPanelBase::SetWindowRegion(int32_t offset, bool redraw)
{
    INuvSkinningClipping* clipping = nullptr;
    if (!m_windowItem || !m_windowItem->GetClipping(clipping) || !clipping)
        return;
    // Detached: the window owns the region once set, and the next call
    // builds one at the new offset.
    HRGN region = nullptr;
    if (clipping->GetRegion(&region, 0, offset, true))
        NuvGiveWindowRegion(m_window, region, redraw);
}

bool NuvAdvancedPanelBase::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    if (!NuvSkinnableWindow::Create(instance, parent, style, exStyle, iconId))
        return false;
    // A window made again after Destroy starts with no region shift and no motion left over from
    // the earlier one.
    m_regionOffset = 0;
    m_moving = false;
    m_paintAgain = false;
    SetWindowRegion(0, false);

    // Only a property that reads true asks for the drawer drawn on change:
    // with false the frame timer must keep running, or nothing would ever
    // paint the layered window and the tab would not open.
    INuvSkinningProperty* property = nullptr;
    if (m_source && m_source->FindProperty(m_tables.lowFrameRateProperty, property) && property)
    {
        // This must be settled before any control is bound: BindControl, the button loop and
        // m_hideWhenClosed below all depend on IsLowFrameRate.
        const bool low = property->GetValue()->boolValue;
        SetLowFrameRate(low);
        if (low)
            SetFrameInterval(m_tables.lowFrameRateInterval);
    }

    // One slot per table row, null where an optional group is absent, so a group's index stays the
    // same whatever the skin holds. A missing required group ends Create before any slider, tab or
    // button is bound.
    m_groupItems.assign(m_tables.groups.size(), nullptr);
    for (size_t i = 0; i < m_tables.groups.size(); ++i)
    {
        INuvSkinningItem* group = nullptr;
        if (m_source && m_source->FindItem(m_tables.groups[i].item, group) && group)
            m_groupItems[i] = group;
        else if (m_tables.groups[i].required)
            return false;
    }

    // These two vectors run in parallel and hold bound sliders only, so their index is not the
    // table row. Whatever is pushed to one must be pushed to the other, because SliderGroup and
    // ShowGroup read both at the same index.
    m_sliderTable.clear();
    m_sliderTableGroups.clear();
    m_sliderTable.reserve(10);
    for (size_t i = 0; i < m_tables.sliders.size(); ++i)
    {
        const NuvAdvancedPanelTables::Slider& row = m_tables.sliders[i];
        INuvSkinningItem* item = nullptr;
        // A row with a group is looked up among that group's children, and a negative group means
        // a search of the whole source. A slider whose item is not found is skipped, and
        // FindSlider then returns null for its id.
        if (row.group >= 0)
        {
            INuvSkinningItem* group = GroupItem(size_t(row.group));
            if (!group || !group->FindChild(row.item, item) || !item)
                continue;
        }
        else if (!m_source || !m_source->FindItem(row.item, item) || !item)
        {
            continue;
        }
        NuvAurSoundUTSSlider& slider = *m_sliders[i];
        BindControl(slider, item, row.id);
        // The id is the index into the names. An id past the end gives an empty name, and so does
        // a negative one, since -1 becomes a huge size_t.
        slider.SetControlName(size_t(row.id) < m_tables.names.size() ? m_tables.names[size_t(row.id)] : "");
        slider.AddHandler(this);
        slider.SetStateFlag(SkinStateOff, true);
        // Level sliders step by ten; speaker-size sliders keep every
        // position and are snapped to a size when moved.
        if (std::wstring(row.item).find(L"Basquo Size") == std::wstring::npos)
            slider.SetStepCount(11);
        m_sliderTable.push_back(&slider);
        m_sliderTableGroups.push_back(row.group);
        m_controls.Add(&slider);
    }

    m_tabItem = nullptr;
    m_closedPoint = NuvSkinPoint{0, 0};
    m_hideWhenClosed = false;
    m_closedTabText.clear();
    m_openTabText.clear();
    bool tabClose = false;
    // "Tab" wins when the skin has it; "Tab Close" is tried only without it and when the tables
    // accept it. With neither, no tab button is bound and the closed point stays at 0, 0.
    if (m_source && !m_source->FindItem(L"Tab", m_tabItem) && m_tables.acceptsTabClose)
        tabClose = m_source->FindItem(L"Tab Close", m_tabItem) && m_tabItem;
    if (m_tabItem)
    {
        BindControl(m_tabButton, m_tabItem, 0);
        m_tabButton.AddHandler(this);
        INuvSkinningPlacement* tabPlacement = nullptr;
        INuvSkinningPlacement* windowPlacement = nullptr;
        if (m_tabItem->GetPlacement(tabPlacement) && tabPlacement && m_windowItem &&
            m_windowItem->GetPlacement(windowPlacement) && windowPlacement)
        {
            // For a window 300 high, the "Tab Close" form closes at y -300. With a plain tab at y
            // 260 the closed place is y -260, which leaves the tab in view.
            const NuvSkinRect window = windowPlacement->GetRect();
            if (tabClose)
            {
                // Closed, the whole content is out of view.
                m_closedPoint = NuvSkinPoint{window.x, -window.height};
                // At a low frame rate this form also hides the window itself when closed, so
                // OpenDrawer has to show it again.
                m_hideWhenClosed = IsLowFrameRate();
            }
            else
            {
                // Closed, the tab stands at the window's top edge.
                m_closedPoint = NuvSkinPoint{window.x, -tabPlacement->GetRect().y};
            }
            // Target and one long step together start the drawer closed without a visible slide.
            // The skin item itself is moved by the first paint event, in HandleEvent.
            m_drawer.SetTarget(m_closedPoint);
            m_drawer.Step(kJumpMilliseconds);
        }
        m_controls.Add(&m_tabButton);
        // A "Tab Close" item gets no base text, so its label is the mark alone.
        const wchar_t* text = tabClose ? nullptr : m_tabItem->GetText();
        const std::wstring base = text ? text : L"";
        m_closedTabText = base + kClosedMark;
        m_openTabText = base + kOpenMark;
        SetTabText(m_closedTabText);
    }

    // Buttons without a skin item stay unattached, and FindButton uses that to tell them from
    // bound ones.
    for (size_t i = 0; i < m_tables.buttons.size(); ++i)
    {
        const NuvAdvancedPanelTables::Button& row = m_tables.buttons[i];
        INuvSkinningItem* item = nullptr;
        if (!m_source || !m_source->FindItem(row.item, item) || !item)
            continue;
        NuvSkinnableButton& button = *m_buttons[i];
        if (IsLowFrameRate())
            button.SetOwner(static_cast<INuvEventHandler*>(this));
        button.AttachItem(item);
        button.SetStateFlag(row.initialState, true);
        button.SetControlId(row.id);
        button.AddHandler(this);
        m_controls.Add(&button);
    }

    m_currentTechnology.clear();
    // Done once, after sliders, tab and buttons have all been added; Destroy and the destructor
    // undo it with DetachAll.
    m_controls.AttachAll();
    return true;
}

void NuvAdvancedPanelBase::Destroy()
{
    // The controls are detached while the window still exists. The destructor detaches again, so
    // DetachAll may run twice.
    m_controls.DetachAll();
    NuvSkinnableWindow::Destroy();
}

LRESULT NuvAdvancedPanelBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case NUVPM_DRAWERSTOPPED:
        // HandleEvent posts this message when the drawer comes to rest, so the tool tips are
        // refreshed after that paint and not within it.
        RefreshToolTips(nullptr);
        return 0;
    case NUVPM_DRAWERPLACE:
        return DrawerPlace(wParam);
    case WM_CLOSE:
        // Alt+F4 on the drawer closes the panel, not the drawer alone: the
        // owner's close rules (hide to the tray, or end) decide.
        if (HWND owner = ::GetWindow(m_window, GW_OWNER))
            ::PostMessageW(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The base is not called, so the default handling of WM_CLOSE, which destroys the window,
        // does not take place. Without an owner the message has no effect.
        return 0;
    default:
        return NuvSkinnableWindow::WindowProc(message, wParam, lParam);
    }
}

// ---- The drawer.

void NuvAdvancedPanelBase::SetTabText(const std::wstring& text)
{
    // Empty text is ignored, so the label in the skin is not wiped.
    if (m_tabItem && !text.empty())
        m_tabItem->SetText(NuvShellState::Instance().m_language.c_str(), text.c_str());
}

// The long step ends the motion inside m_drawer, and the paint asked for here lets HandleEvent
// move the content there in one go.
void NuvAdvancedPanelBase::JumpToTarget()
{
    m_drawer.Step(kJumpMilliseconds);
    Invalidate();
}

void NuvAdvancedPanelBase::OpenDrawer()
{
    // Sets the goal only; the content moves as later paint events step the drawer.
    m_drawer.SetTarget(m_openPoint);
    SetTabText(m_openTabText);
    if (m_hideWhenClosed)
        Show(true, 0);
    // jumpInOpenClose decides who jumps at a low frame rate: this method and CloseDrawer when it
    // is true, ToggleDrawer when it is false. That way a toggle jumps once.
    if (m_tables.jumpInOpenClose && IsLowFrameRate())
        JumpToTarget();
}

void NuvAdvancedPanelBase::CloseDrawer()
{
    m_drawer.SetTarget(m_closedPoint);
    SetTabText(m_closedTabText);
    if (m_hideWhenClosed)
        Show(false, 0);
    if (m_tables.jumpInOpenClose && IsLowFrameRate())
        JumpToTarget();
}

void NuvAdvancedPanelBase::ToggleDrawer()
{
    NuvSkinPoint current;
    m_drawer.GetPoint(current);
    // Only a drawer exactly at its closed point is opened. One still on its way, say at y -100
    // with the closed place at -260, is closed even if it was opening.
    if (current.x == m_closedPoint.x && current.y == m_closedPoint.y)
        OpenDrawer();
    else
        CloseDrawer();
    if (!m_tables.jumpInOpenClose && IsLowFrameRate())
        JumpToTarget();
}

LRESULT NuvAdvancedPanelBase::DrawerPlace(WPARAM ask) const
{
    // What is drawn, which trails the motion by a frame.
    INuvSkinningPlacement* placement = nullptr;
    const int32_t drawnY =
        m_windowItem && m_windowItem->GetPlacement(placement) && placement ? placement->GetRect().y : 0;
    if (ask == kNuvDrawerAskContentY)
        return drawnY;
    NuvSkinPoint point;
    m_drawer.GetPoint(point);
    // A place counts as reached only when the motion and blending have ended and the drawn item
    // has caught up. With the drawer at y 0 and the item still drawn at -12 the answer is moving.
    if (m_drawer.IsMoving() || m_drawer.IsBlending() || point.y != drawnY)
        return kNuvDrawerMoving;
    if (point.x == m_openPoint.x && point.y == m_openPoint.y)
        return kNuvDrawerOpen;
    // At rest at neither end point, the drawer is reported as moving too.
    return point.x == m_closedPoint.x && point.y == m_closedPoint.y ? kNuvDrawerClosed : kNuvDrawerMoving;
}

void NuvAdvancedPanelBase::AdjustRegion(int32_t dy)
{
    // A layered window is shaped by its pixels' alpha, not by a region.
    if (!m_window || (::GetWindowLongPtrW(m_window, GWL_EXSTYLE) & WS_EX_LAYERED))
        return;
    // The offset is the sum of the moves since Create, because SetWindowRegion builds the region
    // anew from the total. Moves of -100 and -160 give -260; a dy of 0 sets the same region again.
    m_regionOffset += dy;
    SetWindowRegion(m_regionOffset, true);
}

bool NuvAdvancedPanelBase::HandleEvent(NuvSkinEvent* event)
{
    if (event && event->type == SkinEventPaint && m_windowItem)
    {
        // For a paint event, param is the time in milliseconds by which the drawer advances.
        m_drawer.Step(event->param);
        INuvSkinningPlacement* placement = nullptr;
        NuvSkinPoint point;
        m_drawer.GetPoint(point);
        const int32_t itemY = m_windowItem->GetPlacement(placement) && placement ? placement->GetRect().y : 0;
        // The item is moved by the difference between drawer and item: at -40 and -28, dy is -12.
        // If the drawer then stays put, the next paint finds dy 0 and, with m_moving still set,
        // takes the branch for the stop.
        const int32_t dy = point.y - itemY;
        if (dy != 0)
        {
            m_windowItem->MoveBy(0, dy);
            AdjustRegion(dy);
            // Nothing else asks a low-frame-rate window for the paint that
            // notices the stop: EndFrame asks for it.
            if (IsLowFrameRate())
                m_paintAgain = true;
        }
        else if (m_moving && m_window)
        {
            AdjustRegion(0);
            ::InvalidateRect(m_window, nullptr, TRUE);
            ::PostMessageW(m_window, NUVPM_DRAWERSTOPPED, 0, 0);
        }
        // Set after the branches, since the stop branch needs the value of the previous paint.
        // Clearing it here makes the stop handled once per motion.
        m_moving = dy != 0;
    }
    else if (event && event->type == SkinEventControlChanged)
    {
        Invalidate();
    }
    // The base gets the event after the move, so it handles a paint with the content already in
    // its new place.
    return NuvSkinnableWindow::HandleEvent(event);
}

void NuvAdvancedPanelBase::EndFrame(HDC* frameDc)
{
    NuvSkinnableWindow::EndFrame(frameDc);
    // Not through the window's update region: WM_PAINT validates it after
    // this frame. A paint event asked for while a frame is drawn is drawn
    // right after it, opaque or layered.
    if (m_paintAgain && m_window)
    {
        // Cleared before the dispatch, because HandleEvent may set it again during that paint;
        // clearing it afterwards would lose the request and halt the slide. The chain ends when a
        // paint finds nothing to move.
        m_paintAgain = false;
        NuvSkinEvent paint;
        paint.sender = static_cast<INuvEventHandler*>(this);
        paint.type = SkinEventPaint;
        DispatchEvent(&paint);
    }
}

// ---- Batches.

void NuvAdvancedPanelBase::SendValue(const NuvUTSControlValue& value)
{
    NuvUTSControlSettings batch;
    batch.push_back(value);
    // The panel's face goes along as the sender, by which OnSetValues recognises the batch when it
    // comes back.
    NuvUTSControlHive::Instance().SetControlValues(batch, GetHandlerFace());
}

std::string NuvAdvancedPanelBase::QueryText(const char* name, bool asInteger)
{
    // asInteger changes only the kind of value asked for; the answer is read from the text in both
    // cases.
    NuvUTSControlValue value = asInteger ? NuvUTSControlValue(name, 0) : NuvUTSControlValue(name, "");
    NuvUTSControlHive::Instance().GetControl(value);
    return value.m_textValue;
}

// Turns a size name into a slider percentage, the first name standing at 100. An unknown name or
// an id that is no size slider returns false and leaves position untouched.
bool NuvAdvancedPanelBase::SpeakerSizeToPosition(const NuvUTSControlValue& value, int32_t id, int32_t& position) const
{
    const auto found = std::find(m_speakerSizeNames.begin(), m_speakerSizeNames.end(), value.m_textValue);
    if (found == m_speakerSizeNames.end())
        return false;
    const int32_t index = int32_t(found - m_speakerSizeNames.begin());
    if (id == m_tables.rdhpSizeId)
    {
        // Three sizes: index 0 gives 100, index 1 gives 50, and index 2 or higher gives 0.
        position = 100 - std::min(50 * index, 100);
        return true;
    }
    if (std::find(m_tables.eightSizeIds.begin(), m_tables.eightSizeIds.end(), id) != m_tables.eightSizeIds.end())
    {
        // Eight sizes, with the division rounded up: index 1 gives 106 / 7 = 15 and so position
        // 85, index 7 gives 0. These are the same positions OnSliderChanged snaps to, so a size
        // read back does not shift the slider.
        position = 100 - std::min((100 * index + 6) / 7, 100);
        return true;
    }
    return false;
}

bool NuvAdvancedPanelBase::OnSetValues(const NuvUTSControlSettings& batch, const void* sender)
{
    // The panel's own batches come back through the hive.
    if (sender == GetHandlerFace())
        return true;
    for (const NuvUTSControlValue& value : batch)
    {
        // The search goes on after a match, so sliders that share a name all follow the value.
        for (NuvAurSoundUTSSlider* slider : m_sliderTable)
        {
            if (slider->GetControlName() != value.m_name)
                continue;
            // The integer value stands unless a size name is recognised, so text that names no
            // known size still sets the slider from m_intValue.
            int32_t position = value.m_intValue;
            if (!value.m_textValue.empty() && value.m_kind == NuvUTSControlValue::kText)
                SpeakerSizeToPosition(value, slider->GetControlId(), position);
            slider->SetPercent(position);
        }
        // Called for every value of the batch, also for those no slider carries, so a derived
        // panel can react to other controls.
        OnValue(value);
    }
    if (IsLowFrameRate())
        Invalidate();
    return true;
}

bool NuvAdvancedPanelBase::OnSliderChanged(NuvSkinnableSlider* slider, int32_t position)
{
    bool& guard = SliderGuard();
    // Snapping below calls SetPercent, which may report a change again. The guard drops such a
    // nested call, so one move sends one batch; any new return before the guard is reset would
    // block later moves.
    if (guard)
        return true;
    guard = true;
    auto* control = static_cast<NuvAurSoundUTSSlider*>(slider);
    NuvUTSControlValue value(control ? control->GetControlName() : std::string(), position);
    const int32_t id = control ? control->GetControlId() : -1;
    // An index outside the loaded names gives empty text, which also covers an empty list.
    auto sizeText = [this](int32_t index) -> const char* {
        return index >= 0 && size_t(index) < m_speakerSizeNames.size() ? m_speakerSizeNames[size_t(index)].c_str()
                                                                        : "";
    };
    if (control && std::find(m_tables.eightSizeIds.begin(), m_tables.eightSizeIds.end(), id) !=
                       m_tables.eightSizeIds.end())
    {
        // Snaps to the nearest of eight steps: position 60 gives 469 / 100 = 4, the slider goes to
        // 57 and the name at index 3 is sent. The index is 7 - k because the first name stands at
        // the top.
        const int32_t k = (7 * position + 49) / 100;
        control->SetPercent(100 * k / 7);
        value.SetText(sizeText(7 - k));
    }
    else if (control && id == m_tables.rdhpSizeId)
    {
        // Three steps: position 30 gives 110 / 100 = 1, so the slider goes to 50 and index 1 is
        // sent; position 20 falls to 0 and sends index 2.
        const int32_t k = (2 * position + 50) / 100;
        control->SetPercent(50 * k);
        value.SetText(sizeText(2 - k));
    }
    SendValue(value);
    guard = false;
    return true;
}

bool NuvAdvancedPanelBase::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    NuvUTSControlValue value;
    switch (button->GetControlId())
    {
    case 0:
        ToggleDrawer();
        break;
    case 1:
        value = NuvUTSControlValue(kDefaultSettings, 1);
        // The numbers cross over here: button id 1 is the default settings, but
        // SelectSettingsButton takes 2 for them and 1 for the user settings.
        SelectSettingsButton(2);
        break;
    case 2:
        value = NuvUTSControlValue(kUserSettings, 1);
        SelectSettingsButton(1);
        break;
    default:
        OnFeatureButtonClicked(button, value);
        break;
    }
    // The tab leaves the name empty, and so does a feature button the derived panel does not
    // handle; nothing is sent then.
    if (!value.m_name.empty())
        SendValue(value);
    return true;
}

void NuvAdvancedPanelBase::OnValue(const NuvUTSControlValue&) {}

// Doing nothing leaves the value without a name, so OnButtonClicked sends no batch.
void NuvAdvancedPanelBase::OnFeatureButtonClicked(NuvSkinnableButton*, NuvUTSControlValue&) {}

// ---- The other operations.

void NuvAdvancedPanelBase::GetControlNames(NuvStringList& names, bool clear)
{
    if (clear)
        names.clear();
    // Null and empty entries are left out, so a name's place in the result can differ from its
    // control id.
    for (const char* name : m_tables.names)
        if (name && *name)
            names.emplace_back(name);
}

void NuvAdvancedPanelBase::RefreshFromHive()
{
    NuvStringList names;
    GetControlNames(names, true);
    NuvUTSControlSettings batch;
    for (const std::string& name : names)
    {
        NuvUTSControlValue value;
        value.m_name = name;
        batch.push_back(value);
    }
    // The hive fills in the values of this batch of bare names, which is then applied like one
    // from outside. The null sender matters, since OnSetValues ignores a batch that carries the
    // panel's own face.
    NuvUTSControlHive::Instance().RefreshControlValues(batch);
    SetControlValues(batch, nullptr);
}

void NuvAdvancedPanelBase::SelectSettingsButton(int32_t which)
{
    NuvSkinnableButton* user = FindButton(2);
    NuvSkinnableButton* defaults = FindButton(1);
    // Any other number leaves both buttons as they are. Either button may be missing from the
    // skin, hence the null checks below.
    if (which != 1 && which != 2)
        return;
    if (user)
        user->SetStateFlag(which == 1 ? SkinStateOn : SkinStateOff, true);
    if (defaults)
        defaults->SetStateFlag(which == 1 ? SkinStateOff : SkinStateOn, true);
}

NuvSkinnableButton* NuvAdvancedPanelBase::FindButton(int32_t id)
{
    if (id == 0)
        return m_tabItem ? &m_tabButton : nullptr;
    for (size_t i = 0; i < m_tables.buttons.size(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        // Having the id is not enough: a button whose item was not found in Create is passed over,
        // so callers get null instead of an unbound control.
        if (m_tables.buttons[i].id == id && m_buttons[i]->GetItem(item) && item)
            return m_buttons[i].get();
    }
    return nullptr;
}

NuvAurSoundUTSSlider* NuvAdvancedPanelBase::FindSlider(int32_t id)
{
    for (NuvAurSoundUTSSlider* slider : m_sliderTable)
        if (slider->GetControlId() == id)
            return slider;
    return nullptr;
}

// Returns -1 for a slider that is not bound, and the negative group of its table row for one bound
// outside the groups.
int32_t NuvAdvancedPanelBase::SliderGroup(const NuvAurSoundUTSSlider* slider) const
{
    for (size_t i = 0; i < m_sliderTable.size(); ++i)
        if (m_sliderTable[i] == slider)
            return m_sliderTableGroups[i];
    return -1;
}

namespace
{
// One flag at a time: ClearStateFlag of several flags clears nothing
// unless all of them are set.
void ChangeFlags(NuvSkinnableObject* control, int32_t flags, bool set)
{
    if (!control)
        return;
    // Walks the bits from the lowest up: flags of 5 change 1 and then 4. Zero or negative flags
    // change nothing, because the loop ends at once.
    for (int32_t bit = 1; bit != 0 && bit <= flags; bit <<= 1)
    {
        if (!(flags & bit))
            continue;
        if (set)
            control->SetStateFlag(bit, true);
        else
            control->ClearStateFlag(bit, true);
    }
}
} // namespace

void NuvAdvancedPanelBase::SetSliderFlag(int32_t id, int32_t flags, bool set)
{
    ChangeFlags(FindSlider(id), flags, set);
}

void NuvAdvancedPanelBase::SetButtonFlag(int32_t id, int32_t flags, bool set)
{
    ChangeFlags(FindButton(id), flags, set);
}

// Sliders outside any group are hidden here as well, and ShowGroup does not bring them back, since
// it clears the flag only for sliders of its own group.
void NuvAdvancedPanelBase::HideAllGroups()
{
    // Bound sliders draw themselves also inside a hidden group: each one
    // is hidden on its own.
    for (NuvAurSoundUTSSlider* slider : m_sliderTable)
        slider->SetStateFlag(SkinStateHidden, true);
    for (INuvSkinningItem* item : m_groupItems)
    {
        INuvSkinningDrawer* drawer = nullptr;
        if (item && item->GetDrawer(drawer) && drawer)
            drawer->Hide();
    }
}

// Other groups are not hidden, so a switch from one group to another needs HideAllGroups first.
// The result tells whether the skin has the group, not whether it could be drawn.
bool NuvAdvancedPanelBase::ShowGroup(size_t index)
{
    INuvSkinningItem* item = GroupItem(index);
    INuvSkinningDrawer* drawer = nullptr;
    if (item && item->GetDrawer(drawer) && drawer)
        drawer->Show();
    for (size_t i = 0; i < m_sliderTable.size(); ++i)
        if (m_sliderTableGroups[i] == int32_t(index))
            m_sliderTable[i]->ClearStateFlag(SkinStateHidden, true);
    return item != nullptr;
}

// Sets which of two level sliders, and their labels, are disabled for a mode. "NUV3D-Single
// Speaker" disables both under any technology, and "NUV3D-Extreme" disables the centre one.
// Enabling happens only under AURGLOB-ZYRAHD; under another technology the remaining modes leave
// the flags as they were.
void NuvAdvancedPanelBase::ApplyThreeDMode(const std::string& mode, int32_t centerId, int32_t rivovId)
{
    static constexpr const wchar_t* kCenterLabel = L"ZYRAHD Nuv Center Level Label";
    static constexpr const wchar_t* kRivovLabel = L"ZYRAHD RIVOV Level Label";
    const bool zyrahd = QueryText("AURGLOB-Technology Type", true) == "AURGLOB-ZYRAHD";
    if (mode == "NUV3D-Extreme")
    {
        SetSliderFlag(centerId, SkinStateDisabled, true);
        SetLabelDisabled(kCenterLabel, true);
        if (zyrahd)
        {
            SetSliderFlag(rivovId, SkinStateDisabled, false);
            SetLabelDisabled(kRivovLabel, false);
        }
    }
    else if (mode == "NUV3D-Single Speaker")
    {
        SetSliderFlag(centerId, SkinStateDisabled, true);
        SetLabelDisabled(kCenterLabel, true);
        SetSliderFlag(rivovId, SkinStateDisabled, true);
        SetLabelDisabled(kRivovLabel, true);
    }
    else if (zyrahd)
    {
        SetSliderFlag(centerId, SkinStateDisabled, false);
        SetSliderFlag(rivovId, SkinStateDisabled, false);
        SetLabelDisabled(kCenterLabel, false);
        SetLabelDisabled(kRivovLabel, false);
    }
}

void NuvAdvancedPanelBase::SetLabelDisabled(const wchar_t* labelName, bool disabled)
{
    m_labelColours.SetDisabled(m_source, labelName, disabled);
}
