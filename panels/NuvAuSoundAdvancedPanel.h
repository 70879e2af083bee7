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

class NuvAuSoundAdvancedPanel : public NuvAdvancedPanelBase, public INuvAuSoundAdvancedPanel
{
public:
    NuvAuSoundAdvancedPanel();
    ~NuvAuSoundAdvancedPanel() override;

    // The owner's calls.
    bool Initialize(INuvSkinningSource* source, const wchar_t* itemName) override;
    void SetFrameInterval(int32_t milliseconds) override;
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
    bool HasWindow() override;
    void SetPosition(const NuvSkinPoint& point) override;
    void Invalidate() override;
    void Show(bool show, DWORD animationFlags) override;
    void SetRightToLeft() override;
    void OnHide() override;
    void OnShow() override;
    void Destroy() override;
    void GetControlNames(NuvStringList& names, bool clear) override;
    void SelectSettingsButton(int32_t which) override;
    void ToggleDrawer() override;
    void CloseDrawer() override;
    INuvUTSControlHandler* GetHandlerFace() override { return NuvAdvancedPanelBase::GetHandlerFace(); }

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
