#pragma once
// The Sound edition's drawer: the sliders of one render technology at a
// time (ZYRAHD, AMHD, RDHP or RC3D, as "AURGLOB-Technology Type" says), the
// Steadvol switch, and the default-settings and user-settings buttons.

#include "INuvAuSoundAdvancedPanel.h"
#include "NuvAdvancedPanelBase.h"

// The control ids of the Sound drawer (indexes into its name table).
enum NuvSoundAdvancedId : int32_t
{
    kSoundAdvancedTab = 0,
    kSoundAdvancedDefaults = 1,
    kSoundAdvancedUser = 2,
    kSoundAdvancedAmhdSize = 3,
    kSoundAdvancedZyrahdSize = 7,
    kSoundAdvancedZyrahdRivov = 10,
    kSoundAdvancedZyrahdCenter = 12,
    kSoundAdvancedRdhpSize = 14,
    kSoundAdvancedRc3dSize = 18,
    kSoundAdvancedSteadvol = 22,
};

// The interface's calls carry the names of the drawer base's own (the
// window's calls and the drawer's operations), and a member of one base
// never overrides a sibling base's: here each call goes to the base.
class NuvAuSoundAdvancedFace : public NuvAdvancedPanelBase, public INuvAuSoundAdvancedPanel
{
public:
    using NuvAdvancedPanelBase::NuvAdvancedPanelBase;

    bool Initialize(INuvSkinningSource* source, const wchar_t* itemName) override
    {
        return NuvAdvancedPanelBase::Initialize(source, itemName);
    }
    void SetFrameInterval(int32_t milliseconds) override { NuvAdvancedPanelBase::SetFrameInterval(milliseconds); }
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override
    {
        return NuvAdvancedPanelBase::Create(instance, parent, style, exStyle, iconId);
    }
    bool HasWindow() override { return NuvAdvancedPanelBase::HasWindow(); }
    void SetPosition(const NuvSkinPoint& point) override { NuvAdvancedPanelBase::SetPosition(point); }
    void Invalidate() override { NuvAdvancedPanelBase::Invalidate(); }
    void Show(bool show, DWORD animationFlags) override { NuvAdvancedPanelBase::Show(show, animationFlags); }
    void SetRightToLeft() override { NuvAdvancedPanelBase::SetRightToLeft(); }
    void OnHide() override { NuvAdvancedPanelBase::OnHide(); }
    void OnShow() override { NuvAdvancedPanelBase::OnShow(); }
    void Destroy() override { NuvAdvancedPanelBase::Destroy(); }
    void GetControlNames(NuvStringList& names, bool clear) override
    {
        NuvAdvancedPanelBase::GetControlNames(names, clear);
    }
    void SelectSettingsButton(int32_t which) override { NuvAdvancedPanelBase::SelectSettingsButton(which); }
    void ToggleDrawer() override { NuvAdvancedPanelBase::ToggleDrawer(); }
    void CloseDrawer() override { NuvAdvancedPanelBase::CloseDrawer(); }
    INuvUTSControlHandler* GetHandlerFace() override { return NuvAdvancedPanelBase::GetHandlerFace(); }
};

class NuvAuSoundAdvancedPanel : public NuvAuSoundAdvancedFace
{
public:
    NuvAuSoundAdvancedPanel();
    ~NuvAuSoundAdvancedPanel() override;

    // Called when the owner applies its configuration: whether Steadvol may
    // be used on internal speakers.
    void SetSteadvolInternalAllowed(bool allowed) override;
    virtual void SetSteadvolDisabled(bool disabled);
    // Shows the group of that technology ("AURGLOB-ZYRAHD" ...); true when
    // the technology is the current one or its group exists.
    virtual bool SelectTechnology(const std::string& technology);

    const std::string& CurrentTechnology() const { return m_currentTechnology; }
    bool IsSteadvolInternalAllowed() const { return m_steadvolInternalAllowed; }

protected:
    void OnValue(const NuvUTSControlValue& value) override;
    void OnFeatureButtonClicked(NuvSkinnableButton* button, NuvUTSControlValue& value) override;
    bool& SliderGuard() override;

private:
    bool m_steadvolInternalAllowed = false;
};

// Clears the Sound drawer's slider guard; for tests.
void ResetSoundAdvancedProcessState();
