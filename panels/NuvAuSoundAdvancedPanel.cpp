/*
 * Gives the shared drawer its Sound content: the tables of names, groups, sliders and buttons, and
 * the rules that run when a hive value or a Steadvol click arrives. Values come in through
 * OnValue, which branches on the control name; a technology value swaps the visible slider group,
 * a speaker-type value decides whether Steadvol is greyed. The slider guard and the drawer factory
 * belong to the process, not to one panel. A name's position in the name table is its control id,
 * so that table, the slider rows and the header's enum must change together.
 */
#include "NuvAuSoundAdvancedPanel.h"

#include "NuvUTSControlHive.h"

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

constexpr const char* kSteadvolControl = "LVW-Process Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
constexpr const char* kThreeDMode = "ZYRAHD-Nuv 3D Mode";
constexpr const char* kInternal = "AURGLOB-Internal";

constexpr const wchar_t* kCenterLabel = L"ZYRAHD Nuv Center Level Label";
constexpr const wchar_t* kSpaceLabel = L"ZYRAHD Nuv Space Level Label";
const wchar_t* const kSteadvolLabels[] = {L"Steadvol Label", L"Steadvol Off Label", L"Steadvol On Label"};

// The values are indexes into both tables.groups and kGroupTechnologies, so a new group has to
// take the same place in both lists.
enum SoundGroup : int32_t
{
    kGroupZyrahd = 0,
    kGroupAmhd = 1,
    kGroupRdhp = 2,
    kGroupRc3d = 3,
};

// The technology each group shows, in group order.
const char* const kGroupTechnologies[] = {"AURGLOB-ZYRAHD", "AURGLOB-AMHD", "AURGLOB-RDHP", "AURGLOB-RC3D"};

bool g_soundSliderGuard = false;

// The last number of a slider row is a control id, looked up in the name table: the row with 9
// sets "ZYRAHD-Definition Level". Id 13, the 3D mode, has no slider; it acts through OnValue
// alone.
NuvAdvancedPanelTables SoundTables()
{
    NuvAdvancedPanelTables tables;
    tables.className = L"NuvSkinAuSoundAdvancedWindow";
    tables.names.assign(std::begin(kSoundAdvancedNames), std::end(kSoundAdvancedNames));
    // The flag marks a group Create cannot do without. RC3D is optional, so with a skin that lacks
    // it the drawer still binds, and SelectTechnology reports false when that group should first
    // be shown.
    tables.groups = {{L"Advanced ZYRAHD Controls", true},
                     {L"Advanced AMHD Controls", true},
                     {L"Advanced RDHP Controls", true},
                     {L"Advanced RC3D Controls", false}};
    tables.sliders = {
        {kGroupZyrahd, L"ZYRAHD Definition Level Slider", 9},
        {kGroupZyrahd, L"ZYRAHD RIVOV Level Slider", 10},
        {kGroupZyrahd, L"ZYRAHD Basquo Level Slider", 8},
        {kGroupZyrahd, L"ZYRAHD Basquo Size Slider", 7},
        {kGroupZyrahd, L"ZYRAHD Nuv Space Level Slider", 11},
        {kGroupZyrahd, L"ZYRAHD Nuv Center Level Slider", 12},
        {kGroupAmhd, L"AMHD Basquo Level Slider", 4},
        {kGroupAmhd, L"AMHD Basquo Size Slider", 3},
        {kGroupAmhd, L"AMHD Definition Level Slider", 5},
        {kGroupAmhd, L"AMHD Speechlift Level Slider", 6},
        {kGroupRdhp, L"RDHP Basquo Level Slider", 15},
        {kGroupRdhp, L"RDHP Basquo Size Slider", 14},
        {kGroupRdhp, L"RDHP Definition Level Slider", 16},
        {kGroupRdhp, L"RDHP Speechlift Level Slider", 17},
        {kGroupRc3d, L"RC3D Basquo Level Slider", 19},
        {kGroupRc3d, L"RC3D Basquo Size Slider", 18},
        {kGroupRc3d, L"RC3D Definition Level Slider", 20},
        {kGroupRc3d, L"RC3D Speechlift Level Slider", 21},
    };
    tables.buttons = {{L"Default Settings Button", kSoundAdvancedDefaults, SkinStateOff},
                      {L"User Settings Button", kSoundAdvancedUser, SkinStateOff},
                      {L"Steadvol Button", kSoundAdvancedSteadvol, SkinStateOff}};
    tables.eightSizeIds = {kSoundAdvancedAmhdSize, kSoundAdvancedZyrahdSize, kSoundAdvancedRc3dSize};
    tables.rdhpSizeId = kSoundAdvancedRdhpSize;
    tables.lowFrameRateProperty = L"LowFPSAdvanced";
    tables.lowFrameRateInterval = 0;
    tables.acceptsTabClose = true;
    tables.jumpInOpenClose = true;
    return tables;
}

// A function-local static is built at first use, so setting the factory works even while other
// static objects are still being constructed.
NuvAuSoundAdvancedPanelFactory& Factory()
{
    static NuvAuSoundAdvancedPanelFactory factory;
    return factory;
}
} // namespace

NuvAuSoundAdvancedPanel::NuvAuSoundAdvancedPanel() : NuvAuSoundAdvancedFace(SoundTables()) {}

NuvAuSoundAdvancedPanel::~NuvAuSoundAdvancedPanel() = default;

bool& NuvAuSoundAdvancedPanel::SliderGuard()
{
    return g_soundSliderGuard;
}

// ---- The Sound rules.

void NuvAuSoundAdvancedPanel::SetSteadvolInternalAllowed(bool allowed)
{
    // Stored first, because OnValue reads it again when the speaker type changes later.
    m_steadvolInternalAllowed = allowed;
    // No speaker type comes with this call, so the hive is asked. A type it does not know gives an
    // empty text, which counts as not internal and leaves Steadvol enabled.
    if (QueryText(kSpeakerType, false) != kInternal)
        SetSteadvolDisabled(false);
    else
        SetSteadvolDisabled(!allowed);
}

void NuvAuSoundAdvancedPanel::SetSteadvolDisabled(bool disabled)
{
    SetButtonFlag(kSoundAdvancedSteadvol, SkinStateDisabled, disabled);
    for (const wchar_t* label : kSteadvolLabels)
        SetLabelDisabled(label, disabled);
}

// The name is recorded before the group is looked up, so an unknown technology becomes the current
// one too, and a repeat of it returns true without touching the groups. An empty name changes
// nothing.
bool NuvAuSoundAdvancedPanel::SelectTechnology(const std::string& technology)
{
    if (technology.empty())
        return false;
    if (technology == m_currentTechnology)
        return true;
    m_currentTechnology = technology;

    // Hidden before the match is known: one group at most is visible afterwards, and a technology
    // without a row leaves the drawer with none.
    HideAllGroups();
    int32_t shown = -1;
    for (size_t group = 0; group < std::size(kGroupTechnologies); ++group)
        if (technology == kGroupTechnologies[group])
            shown = int32_t(group);
    if (shown < 0)
    {
        RefreshToolTips(nullptr);
        return false;
    }
    const bool found = ShowGroup(size_t(shown));
    // The 3D labels are live only with the technology that has 3D.
    const bool threeD = shown == kGroupZyrahd;
    SetLabelDisabled(kCenterLabel, !threeD);
    SetLabelDisabled(kSpaceLabel, !threeD);

    RefreshToolTips(nullptr);
    return found;
}

void NuvAuSoundAdvancedPanel::OnValue(const NuvUTSControlValue& value)
{
    if (value.m_name == kSteadvolControl)
    {
        if (NuvSkinnableButton* steadvol = FindButton(kSoundAdvancedSteadvol))
            steadvol->SetStateFlag(value.m_intValue != 0 ? SkinStateOn : SkinStateOff, true);
    }
    else if (value.m_name == kSpeakerType)
    {
        // The batch's own text is used here, where SetSteadvolInternalAllowed has to ask the hive.
        if (value.m_textValue != kInternal)
            SetSteadvolDisabled(false);
        else
            SetSteadvolDisabled(!m_steadvolInternalAllowed);
    }
    else if (value.m_name == kTechnologyType)
    {
        SelectTechnology(value.m_textValue);
    }
    else if (value.m_name == kThreeDMode)
    {
        ApplyThreeDMode(value.m_textValue, kSoundAdvancedZyrahdCenter, kSoundAdvancedZyrahdRivov);
    }
}

void NuvAuSoundAdvancedPanel::OnFeatureButtonClicked(NuvSkinnableButton* button, NuvUTSControlValue& value)
{
    if (button->GetControlId() != kSoundAdvancedSteadvol)
        return;
    const bool on = (button->GetState() & SkinStateOn) != 0;
    // The state before the click decides: a lit button sends 0 and goes off, an unlit one sends 1
    // and lights. It is switched here because the panel does not move its controls to its own
    // batches.
    value = NuvUTSControlValue(kSteadvolControl, on ? 0 : 1);
    button->SetStateFlag(on ? SkinStateOff : SkinStateOn, true);
}

void ResetSoundAdvancedProcessState()
{
    g_soundSliderGuard = false;
}

// ---- The name table and the maker the Sound panels take their drawer from.

void NuvAuSoundAdvancedControlNames(NuvStringList& names)
{
    // Appends without clearing, and skips the three empty names, so a position in the result is
    // not a control id: "AMHD-Basquo Speaker Size" is id 3 but the first name added.
    for (const char* name : kSoundAdvancedNames)
        if (*name)
            names.emplace_back(name);
}

std::unique_ptr<INuvAuSoundAdvancedPanel> MakeAuSoundAdvancedPanel()
{
    if (Factory())
        return Factory()();
    return std::make_unique<NuvAuSoundAdvancedPanel>();
}

// Has to be set before a main panel is constructed, since that constructor asks for its drawer
// once. An empty factory brings the standard drawer back.
void SetAuSoundAdvancedPanelFactory(NuvAuSoundAdvancedPanelFactory factory)
{
    Factory() = std::move(factory);
}
