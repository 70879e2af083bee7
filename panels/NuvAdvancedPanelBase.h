#pragma once
// The drawer under every main panel: a second skinned popup, owned by the
// main window, whose content slides down from a tab. It binds the edition's
// sliders and buttons from the skin, sends every user change as a one-value
// batch through the control hive and moves its controls to every batch the
// hive fans out (its own excepted).
//
// What the editions share lives here; each edition's panel gives its tables
// (control names, groups, sliders, buttons, speaker-size ids, the skin's
// low-frame-rate property) and its rules through the per-value hook and the
// feature-button hook. GUI thread only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NuvEventHandlerList.h"
#include "NuvLabelColours.h"
#include "NuvPanelMessages.h"
#include "NuvSkinAnimation.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableSlider.h"
#include "NuvSkinnableWindow.h"
#include "NuvUTSControlHandler.h"

// A slider that knows the control it sets.
class NuvAurSoundUTSSlider : public NuvSkinnableSlider
{
public:
    NuvAurSoundUTSSlider() = default;
    ~NuvAurSoundUTSSlider() override = default;

    void SetControlName(const std::string& name) { m_controlName = name; }
    const std::string& GetControlName() const { return m_controlName; }

private:
    std::string m_controlName;
};
// The Voice Pro drawer's sliders are the same thing.
using NuvAurVoiceProUTSSlider = NuvAurSoundUTSSlider;

// What an edition's drawer is made of.
struct NuvAdvancedPanelTables
{
    struct Group
    {
        const wchar_t* item;
        bool required;
    };
    struct Slider
    {
        int32_t group; // index into groups; -1: anywhere in the skin
        const wchar_t* item;
        int32_t id;
    };
    struct Button
    {
        const wchar_t* item;
        int32_t id;
        int32_t initialState; // SkinStateOn or SkinStateOff
    };

    const wchar_t* className = L"";
    // Control names by control id; empty entries name no control.
    std::vector<const char*> names;
    std::vector<Group> groups;
    std::vector<Slider> sliders;
    // Bound after the tab, in this order, found anywhere in the skin.
    std::vector<Button> buttons;
    // Sliders whose values are speaker-size names: eight sizes, and the
    // RDHP one with three (-1 when the panel has none).
    std::vector<int32_t> eightSizeIds;
    int32_t rdhpSizeId = -1;
    // The skin's global property that asks for a drawer drawn only on
    // change, and the frame interval it then takes (0: no frame timer).
    const wchar_t* lowFrameRateProperty = L"LowFPSAdvanced";
    int32_t lowFrameRateInterval = 0;
    // Whether "Tab Close" may stand in for "Tab".
    bool acceptsTabClose = true;
    // Where a low-frame-rate drawer jumps to its end: in OpenDrawer and
    // CloseDrawer, or in ToggleDrawer only.
    bool jumpInOpenClose = true;
};

class NuvAdvancedPanelBase : public NuvSkinnableWindow,
                             public INuvSkinnableSliderHandler,
                             public INuvSkinnableButtonHandler,
                             public NuvBasicUTSControlHandler
{
public:
    ~NuvAdvancedPanelBase() override;

    // NuvSkinnableWindow. Create binds the controls; false when the window
    // could not be made or a required group is missing (the window then
    // stays, with no control bound).
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
    void Destroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleEvent(NuvSkinEvent* event) override;
    void EndFrame(HDC* frameDc) override;

    // The hive's batches.
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override;
    bool OnSliderChanged(NuvSkinnableSlider* slider, int32_t position) override;
    bool OnButtonClicked(NuvSkinnableButton* button) override;

    virtual void OpenDrawer();
    virtual void CloseDrawer();
    // Clears names when asked, then appends the table's control names in id order.
    virtual void GetControlNames(NuvStringList& names, bool clear);
    // Asks the hive for every control of the panel and applies the answers.
    virtual void RefreshFromHive();
    virtual void ToggleDrawer();
    // 1 lights the user-settings button, 2 the default-settings button;
    // anything else changes nothing.
    virtual void SelectSettingsButton(int32_t which);
    // Shapes an opaque window to its content moved by dy more.
    virtual void AdjustRegion(int32_t dy);
    // The answer to NUVPM_DRAWERPLACE.
    LRESULT DrawerPlace(WPARAM ask) const;

    // The one identity of the panel towards the hive: entered in the hive's
    // child map, the sender of its batches, and what the owner compares.
    INuvUTSControlHandler* GetHandlerFace() { return static_cast<NuvBasicUTSControlHandler*>(this); }

    // Greys a label with the skin's "DisableFontColor", or gives it back the
    // colour it had when first greyed.
    void SetLabelDisabled(const wchar_t* labelName, bool disabled);
    // The slider position of a speaker-size value; false when the value is
    // not one of the speaker-size names or the control has none.
    bool SpeakerSizeToPosition(const NuvUTSControlValue& value, int32_t id, int32_t& position) const;

    // For the owner and the tests.
    NuvSkinnableButton& TabButton() { return m_tabButton; }
    // The bound button of that control id, or null.
    NuvSkinnableButton* FindButton(int32_t id);
    // The bound slider of that control id, or null.
    NuvAurSoundUTSSlider* FindSlider(int32_t id);
    const std::vector<NuvAurSoundUTSSlider*>& SliderTable() const { return m_sliderTable; }
    INuvSkinningItem* TabItem() const { return m_tabItem; }
    const NuvSkinPoint& ClosedPoint() const { return m_closedPoint; }
    bool IsHiddenWhenClosed() const { return m_hideWhenClosed; }
    int32_t RegionOffset() const { return m_regionOffset; }
    const std::vector<std::string>& SpeakerSizeNames() const { return m_speakerSizeNames; }

protected:
    explicit NuvAdvancedPanelBase(NuvAdvancedPanelTables tables);

    // The panel's own rule for one value of a batch the hive fanned out,
    // after the sliders took it.
    virtual void OnValue(const NuvUTSControlValue& value);
    // A click on a button of the panel's own (not the tab, not the two
    // settings buttons): fills the value to send, or leaves its name empty.
    virtual void OnFeatureButtonClicked(NuvSkinnableButton* button, NuvUTSControlValue& value);
    // The process-wide flag that stops a slider's handler while its own
    // batch travels through the hive: one per panel class.
    virtual bool& SliderGuard() = 0;
    // A one-value batch to the hive, sent as this panel.
    void SendValue(const NuvUTSControlValue& value);

    // The group item of that index, null when the skin lacks it.
    INuvSkinningItem* GroupItem(size_t index) const { return index < m_groupItems.size() ? m_groupItems[index] : nullptr; }
    // The group index the bound slider was found in (-1: anywhere).
    int32_t SliderGroup(const NuvAurSoundUTSSlider* slider) const;
    // The control's text, empty when the hive does not know it.
    static std::string QueryText(const char* name, bool asInteger);

    // Sets or clears state flags of the bound slider or button of that
    // control id, each on its own, with notification; nothing when it is
    // not bound.
    void SetSliderFlag(int32_t id, int32_t flags, bool set);
    void SetButtonFlag(int32_t id, int32_t flags, bool set);
    // Every bound slider hidden, and every group the skin has.
    void HideAllGroups();
    // Shows the group of that index with its bound sliders; false when the
    // skin lacks the group.
    bool ShowGroup(size_t index);
    // The 3D-mode rule of the ZYRAHD group: "NUV3D-Extreme" greys the Center
    // slider, "NUV3D-Single Speaker" the Center and RIVOV ones, any other mode
    // gives both back, but only while the hive's technology is ZYRAHD.
    void ApplyThreeDMode(const std::string& mode, int32_t centerId, int32_t rivovId);

    const NuvAdvancedPanelTables m_tables;
    std::string m_currentTechnology;

private:
    void BindControl(NuvSkinnableObject& control, INuvSkinningItem* item, int32_t id);
    void SetTabText(const std::wstring& text);
    void JumpToTarget();
    void SetWindowRegion(int32_t offset, bool redraw);

    NuvSkinnableButton m_tabButton;
    std::vector<std::unique_ptr<NuvSkinnableButton>> m_buttons; // one per table row
    std::vector<std::unique_ptr<NuvAurSoundUTSSlider>> m_sliders; // one per table row
    std::vector<NuvAurSoundUTSSlider*> m_sliderTable;
    std::vector<int32_t> m_sliderTableGroups;
    std::vector<INuvSkinningItem*> m_groupItems;
    NuvEventHandlerList m_controls;

    NuvSkinRelocateAnimation m_drawer;
    INuvSkinningItem* m_tabItem = nullptr;
    NuvSkinPoint m_openPoint{0, 0};
    NuvSkinPoint m_closedPoint{0, 0};
    std::wstring m_closedTabText;
    std::wstring m_openTabText;
    int32_t m_regionOffset = 0;
    bool m_moving = false;
    bool m_paintAgain = false;
    bool m_hideWhenClosed = false;

    NuvLabelColours m_labelColours{NuvLabelColours::EmptyProperty::KeepColour};
    std::vector<std::string> m_speakerSizeNames;
};
