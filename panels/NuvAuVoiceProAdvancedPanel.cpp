/*
 * Describes the Voice Pro advanced panel to its base class through a set of tables and adds the
 * rules for which controls go with which technology. Control values arrive in OnValue, which
 * passes them on to the technology switch, the noise monitoring state or the 3D mode. A click on
 * the monitoring button runs the other way: it produces a control value and updates the panel at
 * once. Both directions meet in SetAmbientNoiseMonitoring. Control ids double as positions in the
 * name table, so the order of that table matters.
 */
#include "NuvAuVoiceProAdvancedPanel.h"

#include "NuvUTSControlHive.h"

namespace
{
// Ids 0 to 2 name no control: the tab and the two settings buttons.
const char* const kVoiceProAdvancedNames[] = {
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
    "RDHP-Basquo Speaker Size",
    "RDHP-Basquo Level",
    "RDHP-Definition Level",
    "RDHP-Speechlift Level",
    "ZYRAHD-Nuv 3D Mode",
    "AURVOICE-Plus Enable",
    "AURVOICE-Basquo Level",
    "AURVOICE-Basquo Speaker Size",
    "AURVOICE-Definition Level",
    "AURVOICE-VXL Level",
    "AURVOICE-Environment Sensitivity Level",
};

constexpr const char* kPlusEnable = "AURVOICE-Plus Enable";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
constexpr const char* kThreeDMode = "ZYRAHD-Nuv 3D Mode";
// Compared with the text value of the technology control, and also used as the preset when the
// hive is asked for it.
constexpr const char* kVoiceTechnology = "AURGLOB-AURVOICE";

// Label names as the skin spells them; they are looked up by text, so a changed letter here would
// no longer name the same label.
constexpr const wchar_t* kCenterLabel = L"ZYRAHD Nuv Center Level Label";
constexpr const wchar_t* kSpaceLabel = L"ZYRAHD Nuv Space Level Label";
constexpr const wchar_t* kSensitivityLabel = L"Ambient Sensitivity Label";
constexpr const wchar_t* kVoiceRivovLabel = L"AURVOICE RIVOV Level Label";

enum VoiceProGroup : int32_t
{
    // The numbers are positions in tables.groups and also the first column of each slider row.
    // Reordering either list without the other would attach sliders to the wrong group.
    kGroupZyrahd = 0,
    kGroupAmhd = 1,
    kGroupRdhp = 2,
    kGroupVxl = 3,
};

// One flag for the whole process, shared by all instances of this panel through SliderGuard.
bool g_voiceProSliderGuard = false;

NuvAdvancedPanelTables VoiceProTables()
{
    NuvAdvancedPanelTables tables;
    tables.className = L"NuvSkinAuVoiceProAdvancedWindow";
    // Copied whole, with the three empty entries in front, so that a name's position stays equal
    // to its control id.
    tables.names.assign(std::begin(kVoiceProAdvancedNames), std::end(kVoiceProAdvancedNames));
    tables.groups = {{L"Advanced ZYRAHD Controls", true},
                     {L"Advanced AMHD Controls", true},
                     {L"Advanced RDHP Controls", true},
                     {L"Advanced VXL Controls", true}};
    // The last column is the control id and so picks the name the slider stands for: 9 leads to
    // "ZYRAHD-Definition Level" and 4 to "AMHD-Basquo Level". A name inserted in the middle of the
    // table would shift every literal id after it.
    tables.sliders = {
        {kGroupZyrahd, L"ZYRAHD Definition Level Slider", 9},
        {kGroupZyrahd, L"ZYRAHD RIVOV Level Slider", kVoiceProAdvancedZyrahdRivov},
        {kGroupZyrahd, L"ZYRAHD Basquo Level Slider", 8},
        {kGroupZyrahd, L"ZYRAHD Basquo Size Slider", kVoiceProAdvancedZyrahdSize},
        {kGroupZyrahd, L"ZYRAHD Nuv Space Level Slider", kVoiceProAdvancedZyrahdSpace},
        {kGroupZyrahd, L"ZYRAHD Nuv Center Level Slider", kVoiceProAdvancedZyrahdCenter},
        {kGroupAmhd, L"AMHD Basquo Level Slider", 4},
        {kGroupAmhd, L"AMHD Basquo Size Slider", kVoiceProAdvancedAmhdSize},
        {kGroupAmhd, L"AMHD Definition Level Slider", 5},
        {kGroupAmhd, L"AMHD Speechlift Level Slider", 6},
        {kGroupRdhp, L"RDHP Basquo Level Slider", 14},
        {kGroupRdhp, L"RDHP Basquo Size Slider", kVoiceProAdvancedRdhpSize},
        {kGroupRdhp, L"RDHP Definition Level Slider", 15},
        {kGroupRdhp, L"RDHP Speechlift Level Slider", 16},
        {kGroupVxl, L"AURVOICE Definition Level Slider", kVoiceProAdvancedVoiceDefinition},
        {kGroupVxl, L"Clarity Level Slider", kVoiceProAdvancedClarity},
        {kGroupVxl, L"AURVOICE Basquo Level Slider", kVoiceProAdvancedVoiceBass},
        {kGroupVxl, L"AURVOICE Basquo Size Slider", kVoiceProAdvancedVoiceSize},
        {kGroupVxl, L"Ambient Sensitivity Slider", kVoiceProAdvancedSensitivity},
    };
    // All three buttons start in the off state; the monitoring button changes once a value or a
    // click arrives.
    tables.buttons = {{L"Default Settings Button", kVoiceProAdvancedDefaults, SkinStateOff},
                      {L"User Settings Button", kVoiceProAdvancedUser, SkinStateOff},
                      {L"Ambient Noise Monitoring Button", kVoiceProAdvancedMonitoring, SkinStateOff}};
    // The size sliders of AMHD, ZYRAHD and the voice technology are listed together, while the
    // RDHP one has a field of its own and must not be added here.
    tables.eightSizeIds = {kVoiceProAdvancedAmhdSize, kVoiceProAdvancedZyrahdSize, kVoiceProAdvancedVoiceSize};
    tables.rdhpSizeId = kVoiceProAdvancedRdhpSize;
    // The Voice Pro skins' own spelling of the property.
    tables.lowFrameRateProperty = L"LowFAVPADVanced";
    tables.lowFrameRateInterval = 0;
    tables.acceptsTabClose = true;
    tables.jumpInOpenClose = false;
    return tables;
}
} // namespace

// The tables are built before any member of this class exists, which is why they come from a free
// function and not from a method.
NuvAuVoiceProAdvancedPanel::NuvAuVoiceProAdvancedPanel() : NuvAdvancedPanelBase(VoiceProTables()) {}

NuvAuVoiceProAdvancedPanel::~NuvAuVoiceProAdvancedPanel() = default;

bool& NuvAuVoiceProAdvancedPanel::SliderGuard()
{
    // Returned by reference so that the caller can both test and change the shared flag.
    return g_voiceProSliderGuard;
}

void NuvAuVoiceProAdvancedPanel::SetLabelsDisabled(std::initializer_list<const wchar_t*> labels, bool disabled)
{
    // The flag has the sense of disabled, so true greys the labels and false brings them back.
    for (const wchar_t* label : labels)
        SetLabelDisabled(label, disabled);
}

// ---- The Voice Pro rules.

void NuvAuVoiceProAdvancedPanel::SetAmbientNoiseMonitoring(bool on)
{
    SetButtonFlag(kVoiceProAdvancedMonitoring, on ? SkinStateOn : SkinStateOff, true);
    // Both flags move together: with monitoring off the slider is hidden and also disabled, and
    // with it on both are removed. The label is only greyed, so it stays in the layout.
    SetSliderFlag(kVoiceProAdvancedSensitivity, SkinStateDisabled | SkinStateHidden, !on);
    SetLabelDisabled(kSensitivityLabel, !on);
}

bool NuvAuVoiceProAdvancedPanel::SelectTechnology(const std::string& technology)
{
    static constexpr std::initializer_list<const wchar_t*> kZyrahdLabels = {
        kCenterLabel,
        kSpaceLabel,
        L"ZYRAHD Basquo Level Label",
        L"ZYRAHD RIVOV Level Label",
        L"ZYRAHD Basquo Size Label",
        L"ZYRAHD Definition Level Label"};
    static constexpr std::initializer_list<const wchar_t*> kAmbientLabels = {
        L"Ambient Noise Label", L"Ambient Noise Monitoring Label", L"Ambient Noise Monitoring Off Label",
        L"Ambient Noise Monitoring On Label"};

    // An empty name is refused before anything changes, so the technology shown so far stays.
    if (technology.empty())
        return false;
    // A repeated name must not run the code below: it would show the sensitivity slider again
    // after monitoring had been switched off.
    if (technology == m_currentTechnology)
        return true;
    m_currentTechnology = technology;

    // Hiding everything first means that at most one group is visible afterwards, and none for a
    // technology that no branch knows.
    HideAllGroups();
    bool found = false;
    if (technology == "AURGLOB-ZYRAHD")
    {
        found = ShowGroup(kGroupZyrahd);
        SetLabelsDisabled(kZyrahdLabels, false);
        // The voice technology's labels lie outside the group switch, so they are greyed here one
        // by one; the voice branch enables them again, except for the RIVOV label.
        SetLabelsDisabled({L"Clarity Level Label", kSensitivityLabel, L"AURVOICE Basquo Level Label",
                           L"AURVOICE Basquo Size Label", L"AURVOICE Definition Level Label", kVoiceRivovLabel},
                          true);
        // Together with the disabling below, the button ends up hidden and disabled. The voice
        // branch clears both flags in one call, so a flag added here needs its counterpart there.
        SetButtonFlag(kVoiceProAdvancedMonitoring, SkinStateHidden, true);
        SetSliderFlag(kVoiceProAdvancedSensitivity, SkinStateHidden, true);
        SetSliderFlag(kVoiceProAdvancedClarity, SkinStateHidden, true);
        SetButtonFlag(kVoiceProAdvancedMonitoring, SkinStateDisabled, true);
        SetLabelsDisabled(kAmbientLabels, true);
        SetLabelsDisabled({L"SPEECH", kVoiceRivovLabel}, true);
    }
    else if (technology == kVoiceTechnology)
    {
        found = ShowGroup(kGroupVxl);
        SetLabelsDisabled(kZyrahdLabels, true);
        SetLabelsDisabled({L"Clarity Level Label", kSensitivityLabel}, false);
        // Undoes what the ZYRAHD branch did to the button. Its on or off state is not touched, so
        // it still shows the last known monitoring state.
        SetButtonFlag(kVoiceProAdvancedMonitoring, SkinStateDisabled | SkinStateHidden, false);
        // Shown whatever the monitoring state: the next "AURVOICE-Plus
        // Enable" or monitoring click sets the sensitivity slider from it.
        for (int32_t id : {kVoiceProAdvancedSensitivity, kVoiceProAdvancedClarity, kVoiceProAdvancedVoiceDefinition,
                           kVoiceProAdvancedVoiceBass, kVoiceProAdvancedVoiceSize})
            SetSliderFlag(id, SkinStateHidden, false);
        SetLabelsDisabled({L"AURVOICE Basquo Level Label", L"AURVOICE Basquo Size Label",
                           L"AURVOICE Definition Level Label"},
                          false);
        SetLabelsDisabled(kAmbientLabels, false);
        SetLabelDisabled(L"SPEECH", false);
        // The voice technology has no RIVOV: its label stays grey.
        SetLabelDisabled(kVoiceRivovLabel, true);
    }
    else if (technology == "AURGLOB-AMHD" || technology == "AURGLOB-RDHP")
    {
        // The two technologies share a branch and differ in the group shown and in the centre and
        // space labels, which are greyed for RDHP and enabled for AMHD.
        const bool amhd = technology == "AURGLOB-AMHD";
        found = ShowGroup(amhd ? kGroupAmhd : kGroupRdhp);
        SetLabelsDisabled({kCenterLabel, kSpaceLabel}, !amhd);
    }
    else
    {
        // The groups were hidden above even though the name is unknown, so the tool tips are
        // refreshed on this way out too.
        RefreshToolTips(nullptr);
        return false;
    }
    RefreshToolTips(nullptr);
    return found;
}

void NuvAuVoiceProAdvancedPanel::OnValue(const NuvUTSControlValue& value)
{
    // Values with a name that none of the three branches knows are ignored.
    if (value.m_name == kPlusEnable)
    {
        SetButtonFlag(kVoiceProAdvancedMonitoring, value.m_intValue != 0 ? SkinStateOn : SkinStateOff, true);
        // Preset: a hive that does not know the technology counts as the
        // voice technology.
        NuvUTSControlValue technology(kTechnologyType, kVoiceTechnology);
        NuvUTSControlHive::Instance().GetControl(technology);
        // Other technologies keep the sensitivity slider hidden. Calling this for them with
        // monitoring on would remove the hidden flag and show a slider that does not belong to the
        // visible group.
        if (technology.m_textValue == kVoiceTechnology)
            SetAmbientNoiseMonitoring(value.m_intValue == 1);
    }
    else if (value.m_name == kTechnologyType)
    {
        SelectTechnology(value.m_textValue);
    }
    else if (value.m_name == kThreeDMode)
    {
        // Hands over the centre and RIVOV slider ids, the two controls that the mode concerns.
        ApplyThreeDMode(value.m_textValue, kVoiceProAdvancedZyrahdCenter, kVoiceProAdvancedZyrahdRivov);
    }
}

void NuvAuVoiceProAdvancedPanel::OnFeatureButtonClicked(NuvSkinnableButton* button, NuvUTSControlValue& value)
{
    // Other feature buttons leave through here with the value unchanged.
    if (button->GetControlId() != kVoiceProAdvancedMonitoring)
        return;
    // The state is still the one from before the click, so the new one is its opposite. A lit
    // button gives on = true, a value of 0 and monitoring off; a dark one gives 1 and monitoring
    // on.
    const bool on = (button->GetState() & SkinStateOn) != 0;
    // Filled in for the caller; nothing is written to the hive here.
    value = NuvUTSControlValue(kPlusEnable, on ? 0 : 1);
    SetAmbientNoiseMonitoring(!on);
}

void ResetVoiceProAdvancedProcessState()
{
    // The flag outlives the panels, so a value left over from one would otherwise carry over to
    // the next.
    g_voiceProSliderGuard = false;
}

void NuvAuVoiceProAdvancedControlNames(NuvStringList& names)
{
    // Appends without clearing the list first. The three empty entries are skipped, which leaves
    // 21 of the 24 names, so a position in the result is not a control id.
    for (const char* name : kVoiceProAdvancedNames)
        if (*name)
            names.emplace_back(name);
}
