#pragma once
// The Voice edition's drawer: six plain sliders of the voice technology
// (definition, clarity, bass level, bass speaker size, ambient sensitivity,
// extra clarity), the default-settings button and the ambient-noise switch.
// The speaker-size slider has three positions whose size names come from
// the owner's interpreter. With the kernel-driver back end only the clarity
// slider follows the hive.
//
// The Voice main panel holds it as a member: it initialises, creates,
// places, shows and destroys it as every edition's owner does, and hands it
// its interpreter right after Create, before the window takes input.

#include "NuvAdvancedPanelBase.h"
#include "NuvBasquoInterpreter.h"

// The control ids of the Voice drawer (indexes into its name table).
enum NuvVoiceAdvancedId : int32_t
{
    kVoiceAdvancedTab = 0,
    kVoiceAdvancedDefaults = 1,
    kVoiceAdvancedAmbientNoise = 2,
    kVoiceAdvancedBasquoSize = 3,
    kVoiceAdvancedBasquoLevel = 4,
    kVoiceAdvancedDefinition = 5,
    kVoiceAdvancedClarity = 6,
    kVoiceAdvancedSensitivity = 7,
    kVoiceAdvancedExtraClarity = 8,
};

class NuvVoiceAdvancedPanel : public NuvAdvancedPanelBase
{
public:
    NuvVoiceAdvancedPanel();
    ~NuvVoiceAdvancedPanel() override;

    // Binds the six sliders anywhere in the skin, the tab "Tab", and the two
    // buttons; takes "KernelController" and "LowFPSAdvanced" (one frame a
    // minute) from the skin. True whenever the window was made.
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;

    // For the kernel-driver back end, which knows only the clarity level.
    virtual void SetKernelController();
    void OpenDrawer() override;
    void CloseDrawer() override;
    // The seven controls of ids 2 to 8, in id order.
    void GetControlNames(NuvStringList& names, bool clear) override;
    // The owner's interpreter (not owned); the size slider reads and sends
    // its size names through it.
    virtual void SetBasquoInterpreter(INuvInterpretedBasquoHandler* interpreter);
    // On: the sensitivity slider usable and the extra-clarity slider in the
    // clarity slider's place; off: the plain clarity slider, the overlay over
    // the sensitivity slider.
    virtual void SetAmbientNoiseMonitoring(bool on);
    void AdjustRegion(int32_t dy) override;

    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override;
    bool OnSliderChanged(NuvSkinnableSlider* slider, int32_t position) override;
    bool OnButtonClicked(NuvSkinnableButton* button) override;

    bool IsKernelController() const { return m_kernelController; }
    INuvInterpretedBasquoHandler* BasquoInterpreter() const { return m_interpreter; }

protected:
    bool& SliderGuard() override;

private:
    // The Voice drawer has no technology groups and no user-settings button:
    // the Sound and Voice Pro drawers' refresh and settings-button calls are
    // not part of it.
    using NuvAdvancedPanelBase::RefreshFromHive;
    using NuvAdvancedPanelBase::SelectSettingsButton;
    // Only the tab opens and closes it.
    using NuvAdvancedPanelBase::ToggleDrawer;

    void SetSliderPercent(int32_t id, int32_t percent);
    void SetFlag(NuvSkinnableObject* control, int32_t flag, bool set);

    bool m_kernelController = false;
    INuvInterpretedBasquoHandler* m_interpreter = nullptr;
};

// Clears the Voice drawer's slider guard; for tests.
void ResetVoiceAdvancedProcessState();
