#include "INuvAuSoundAdvancedPanel.h"

namespace
{
// Ids 0 to 2 name no control: the tab and the two settings buttons.
const char* const kSoundAdvancedNames[] = {
    "",
    "",
    "",
    "AMHD-Basquo Speaker Size",
    "AMHD-Basquo Level",
    "AMHD-Definition Front Level",
    "AMHD-Speechlift Level",
    "ZYRAHD-Basquo Speaker Size",
    "ZYRAHD-Basquo Level",
    "ZYRAHD-Definition Level",
    "ZYRAHD-RIVOV Level",
    "ZYRAHD-Nuv 3D Space Level",
    "ZYRAHD-Nuv 3D Center Level",
    "ZYRAHD-Nuv 3D Mode",
    "RDHP-Basquo Speaker Size",
    "RDHP-Basquo Level",
    "RDHP-Definition Level",
    "RDHP-Speechlift Level",
    "RC3D-Basquo Speaker Size",
    "RC3D-Basquo Level",
    "RC3D-Definition Level",
    "RC3D-Speechlift Level",
    "LVW-Process Enable",
};

// Until the advanced window is built the main panel behaves as with a skin
// that has no "Advanced Window": Initialize fails, so nothing is created.
// The control names are real: the tuning table's filter, the refresh and
// the user presets need them.
class NuvAuSoundAdvancedInterim final : public INuvAuSoundAdvancedPanel
{
public:
    bool Initialize(INuvSkinningSource*, const wchar_t*) override { return false; }
    void SetFrameInterval(int32_t) override {}
    bool Create(HINSTANCE, HWND, DWORD, DWORD, UINT) override { return false; }
    bool HasWindow() override { return false; }
    void SetPosition(const NuvSkinPoint&) override {}
    void Invalidate() override {}
    void Show(bool, DWORD) override {}
    void SetRightToLeft() override {}
    void OnHide() override {}
    void OnShow() override {}
    void Destroy() override {}
    void GetControlNames(NuvStringList& names, bool clear) override
    {
        if (clear)
            names.clear();
        NuvAuSoundAdvancedControlNames(names);
    }
    void SelectSettingsButton(int32_t) override {}
    void ToggleDrawer() override {}
    void CloseDrawer() override {}
    void SetSteadvolInternalAllowed(bool) override {}
    INuvUTSControlHandler* GetHandlerFace() override { return nullptr; }
};

NuvAuSoundAdvancedPanelFactory& Factory()
{
    static NuvAuSoundAdvancedPanelFactory factory;
    return factory;
}
} // namespace

void NuvAuSoundAdvancedControlNames(NuvStringList& names)
{
    for (const char* name : kSoundAdvancedNames)
        if (*name)
            names.emplace_back(name);
}

std::unique_ptr<INuvAuSoundAdvancedPanel> MakeAuSoundAdvancedPanel()
{
    if (Factory())
        return Factory()();
    return std::make_unique<NuvAuSoundAdvancedInterim>();
}

void SetAuSoundAdvancedPanelFactory(NuvAuSoundAdvancedPanelFactory factory)
{
    Factory() = std::move(factory);
}
