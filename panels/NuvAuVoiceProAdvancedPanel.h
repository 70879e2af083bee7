#pragma once
// The Voice Pro edition's drawer: the sliders of one technology at a time
// (ZYRAHD, AMHD, RDHP or the voice technology AURVOICE, as
// "AURGLOB-Technology Type" says), the default-settings and user-settings
// buttons and, with AURVOICE, the ambient-noise monitoring switch and its
// sensitivity slider.
//
// The Voice Pro main panel holds it as a member and makes the owner's calls
// of every drawer on it (Initialize, SetFrameInterval, Create, SetPosition,
// Show, Destroy ...: the window base's), enters GetHandlerFace() in the hive,
// and calls GetControlNames, ToggleDrawer and SelectSettingsButton.

#include <initializer_list>
#include <string>

#include "NuvAdvancedPanelBase.h"

// The control ids of the Voice Pro drawer (indexes into its name table).
enum NuvVoiceProAdvancedId : int32_t
{
    kVoiceProAdvancedTab = 0,
    kVoiceProAdvancedDefaults = 1,
    kVoiceProAdvancedUser = 2,
    kVoiceProAdvancedAmhdSize = 3,
    kVoiceProAdvancedZyrahdSize = 7,
    kVoiceProAdvancedZyrahdRivov = 10,
    kVoiceProAdvancedZyrahdSpace = 11,
    kVoiceProAdvancedZyrahdCenter = 12,
    kVoiceProAdvancedRdhpSize = 13,
    kVoiceProAdvancedThreeDMode = 17,
    kVoiceProAdvancedMonitoring = 18,
    kVoiceProAdvancedVoiceBass = 19,
    kVoiceProAdvancedVoiceSize = 20,
    kVoiceProAdvancedVoiceDefinition = 21,
    kVoiceProAdvancedClarity = 22,
    kVoiceProAdvancedSensitivity = 23,
};

class NuvAuVoiceProAdvancedPanel : public NuvAdvancedPanelBase
{
public:
    NuvAuVoiceProAdvancedPanel();
    ~NuvAuVoiceProAdvancedPanel() override;

    // On: the monitoring button lit, the sensitivity slider shown and
    // enabled, its label in its normal colour. Off: the reverse.
    virtual void SetAmbientNoiseMonitoring(bool on);
    // Shows the group of that technology ("AURGLOB-ZYRAHD", "AURGLOB-AMHD",
    // "AURGLOB-RDHP", "AURGLOB-AURVOICE"); true when the technology is the
    // current one or its group exists.
    virtual bool SelectTechnology(const std::string& technology);

    const std::string& CurrentTechnology() const { return m_currentTechnology; }

protected:
    void OnValue(const NuvUTSControlValue& value) override;
    void OnFeatureButtonClicked(NuvSkinnableButton* button, NuvUTSControlValue& value) override;
    bool& SliderGuard() override;

private:
    void SetLabelsDisabled(std::initializer_list<const wchar_t*> labels, bool disabled);
};

// The twenty-one controls of the Voice Pro advanced window, ids 3 to 23 in
// id order (ids 0 to 2 are its tab and settings buttons and name no control).
void NuvAuVoiceProAdvancedControlNames(NuvStringList& names);

// Clears the Voice Pro drawer's slider guard; for tests.
void ResetVoiceProAdvancedProcessState();
