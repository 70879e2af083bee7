#include "NuvVoiceAdvancedPanel.h"

#include "INuvSkinningDrawer.h"
#include "NuvSkinPropertyReader.h"

namespace
{
// Ids 0 and 1 name no control: the tab and the default-settings button.
const char* const kVoiceAdvancedNames[] = {
    "",
    "",
    "AURVOICE-Plus Enable",
    "AURVOICE-Basquo Speaker Size",
    "AURVOICE-Basquo Level",
    "AURVOICE-Definition Level",
    "AURVOICE-VXL Level",
    "AURVOICE-Environment Sensitivity Level",
    "AURVOICE-Extra VXL Processing Level",
};

constexpr const char* kDefaultSettings = "NUVCUSTOM-Default Settings";
constexpr const wchar_t* kSensitivityOverlay = L"Ambient Sensitivity Overlay";
// One frame a minute: a low-frame-rate drawer draws when invalidated.
constexpr int32_t kLowFrameRateInterval = 60000;

// The three positions of the size slider, from the highest size down, and
// where the slider rests on each.
constexpr int32_t kSizeRest[] = {3, 50, 97};

bool g_voiceSliderGuard = false;

NuvAdvancedPanelTables VoiceTables()
{
    NuvAdvancedPanelTables tables;
    tables.className = L"NuvSkinVoiceAdvancedWindow";
    tables.names.assign(std::begin(kVoiceAdvancedNames), std::end(kVoiceAdvancedNames));
    // Plain sliders, found anywhere in the skin.
    tables.sliders = {
        {-1, L"Definition Level Slider", kVoiceAdvancedDefinition},
        {-1, L"Clarity Level Slider", kVoiceAdvancedClarity},
        {-1, L"Basquo Level Slider", kVoiceAdvancedBasquoLevel},
        {-1, L"Basquo Size Slider", kVoiceAdvancedBasquoSize},
        {-1, L"Ambient Sensitivity Slider", kVoiceAdvancedSensitivity},
        {-1, L"Extra VXL Level Slider", kVoiceAdvancedExtraClarity},
    };
    tables.buttons = {{L"Default Settings Button", kVoiceAdvancedDefaults, SkinStateOff},
                      {L"Ambient Noise On/Off Button", kVoiceAdvancedAmbientNoise, SkinStateOn}};
    tables.lowFrameRateProperty = L"LowFPSAdvanced";
    tables.lowFrameRateInterval = kLowFrameRateInterval;
    tables.acceptsTabClose = false;
    // The tab click jumps a low-frame-rate drawer to its end.
    tables.jumpInOpenClose = false;
    return tables;
}

// The size slider's position for a point p of the slider: 0 below 33, 1 up
// to 65, 2 from 66.
int32_t SizePositionOf(int32_t p)
{
    return p < 33 ? 0 : (p < 66 ? 1 : 2);
}
} // namespace

NuvVoiceAdvancedPanel::NuvVoiceAdvancedPanel() : NuvAdvancedPanelBase(VoiceTables()) {}

NuvVoiceAdvancedPanel::~NuvVoiceAdvancedPanel() = default;

bool NuvVoiceAdvancedPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    // The Voice drawer has no required group: the base fails only without a window.
    if (!NuvAdvancedPanelBase::Create(instance, parent, style, exStyle, iconId))
        return false;
    if (m_source)
        NuvReadSkinFlag(*m_source, L"KernelController", m_kernelController);
    return true;
}

void NuvVoiceAdvancedPanel::SetKernelController()
{
    m_kernelController = true;
}

void NuvVoiceAdvancedPanel::OpenDrawer()
{
    NuvAdvancedPanelBase::OpenDrawer();
}

void NuvVoiceAdvancedPanel::CloseDrawer()
{
    NuvAdvancedPanelBase::CloseDrawer();
}

void NuvVoiceAdvancedPanel::GetControlNames(NuvStringList& names, bool clear)
{
    NuvAdvancedPanelBase::GetControlNames(names, clear);
}

void NuvVoiceAdvancedPanel::SetBasquoInterpreter(INuvInterpretedBasquoHandler* interpreter)
{
    m_interpreter = interpreter;
}

void NuvVoiceAdvancedPanel::AdjustRegion(int32_t dy)
{
    NuvAdvancedPanelBase::AdjustRegion(dy);
}

bool& NuvVoiceAdvancedPanel::SliderGuard()
{
    return g_voiceSliderGuard;
}

void NuvVoiceAdvancedPanel::SetFlag(NuvSkinnableObject* control, int32_t flag, bool set)
{
    if (!control)
        return;
    if (set)
        control->SetStateFlag(flag, true);
    else
        control->ClearStateFlag(flag, true);
}

void NuvVoiceAdvancedPanel::SetAmbientNoiseMonitoring(bool on)
{
    INuvSkinningItem* overlay = nullptr;
    if (!m_source || !m_source->FindItem(kSensitivityOverlay, overlay))
        overlay = nullptr;
    if (NuvSkinnableButton* button = FindButton(kVoiceAdvancedAmbientNoise))
        button->SetStateFlag(on ? SkinStateOn : SkinStateOff, true);
    NuvAurSoundUTSSlider* sensitivity = FindSlider(kVoiceAdvancedSensitivity);
    if (on)
    {
        SetFlag(sensitivity, SkinStateDisabled, false);
        SetFlag(sensitivity, SkinStateHidden, false);
    }
    else
    {
        SetFlag(sensitivity, SkinStateDisabled | SkinStateHidden, true);
    }
    INuvSkinningDrawer* drawer = nullptr;
    if (overlay && overlay->GetDrawer(drawer) && drawer)
    {
        if (on)
            drawer->Hide();
        else
            drawer->Show();
    }
    // With monitoring on the extra-clarity slider takes the clarity
    // slider's place; off, it stays hidden and the plain one shows.
    SetFlag(FindSlider(kVoiceAdvancedExtraClarity), SkinStateHidden, !on);
    SetFlag(FindSlider(kVoiceAdvancedClarity), SkinStateHidden, on);
}

void NuvVoiceAdvancedPanel::SetSliderPercent(int32_t id, int32_t percent)
{
    if (NuvAurSoundUTSSlider* slider = FindSlider(id))
        slider->SetPercent(percent);
}

bool NuvVoiceAdvancedPanel::OnSetValues(const NuvUTSControlSettings& batch, const void* sender)
{
    // The panel's own batches come back through the hive.
    if (sender == GetHandlerFace())
        return true;
    for (const NuvUTSControlValue& value : batch)
    {
        // The kernel-driver back end knows the clarity level only.
        if (m_kernelController)
        {
            if (value.m_name == kVoiceAdvancedNames[kVoiceAdvancedClarity])
                SetSliderPercent(kVoiceAdvancedClarity, value.m_intValue);
            continue;
        }
        if (value.m_name == kVoiceAdvancedNames[kVoiceAdvancedBasquoSize])
        {
            // Before the owner hands over its interpreter: the middle.
            const int32_t position = m_interpreter ? m_interpreter->IndexOfName(value.m_textValue) : 1;
            if (position >= 0 && position < int32_t(std::size(kSizeRest)))
                SetSliderPercent(kVoiceAdvancedBasquoSize, kSizeRest[position]);
        }
        else if (value.m_name == kVoiceAdvancedNames[kVoiceAdvancedAmbientNoise])
        {
            SetAmbientNoiseMonitoring(value.m_intValue == 1);
        }
        else
        {
            for (int32_t id = kVoiceAdvancedBasquoLevel; id <= kVoiceAdvancedExtraClarity; ++id)
                if (value.m_name == kVoiceAdvancedNames[id])
                    SetSliderPercent(id, value.m_intValue);
        }
    }
    if (IsLowFrameRate())
        Invalidate();
    return true;
}

bool NuvVoiceAdvancedPanel::OnSliderChanged(NuvSkinnableSlider* slider, int32_t position)
{
    bool& guard = SliderGuard();
    if (guard || !slider)
        return true;
    guard = true;
    const int32_t id = slider->GetControlId();
    NuvUTSControlValue value;
    if (id == kVoiceAdvancedBasquoSize)
    {
        const int32_t size = SizePositionOf(position);
        slider->SetPercent(kSizeRest[size]);
        // Without an interpreter, or a position it holds no name for, there
        // is no size to send: the slider snaps all the same.
        const std::string name = m_interpreter ? m_interpreter->NameOfIndex(size) : std::string();
        if (!name.empty())
            value = NuvUTSControlValue(kVoiceAdvancedNames[id], name);
    }
    else if (id >= kVoiceAdvancedBasquoLevel && id <= kVoiceAdvancedExtraClarity)
    {
        value = NuvUTSControlValue(kVoiceAdvancedNames[id], position);
    }
    if (!value.m_name.empty())
        SendValue(value);
    guard = false;
    return true;
}

bool NuvVoiceAdvancedPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    switch (button->GetControlId())
    {
    case kVoiceAdvancedTab:
        NuvAdvancedPanelBase::ToggleDrawer();
        break;
    case kVoiceAdvancedDefaults:
        SendValue(NuvUTSControlValue(kDefaultSettings, 1));
        break;
    case kVoiceAdvancedAmbientNoise:
    {
        const bool on = (button->GetState() & SkinStateOn) != 0;
        SetAmbientNoiseMonitoring(!on);
        SendValue(NuvUTSControlValue(kVoiceAdvancedNames[kVoiceAdvancedAmbientNoise], on ? 0 : 1));
        break;
    }
    default:
        break;
    }
    return true;
}

void ResetVoiceAdvancedProcessState()
{
    g_voiceSliderGuard = false;
}
