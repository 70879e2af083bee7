#pragma once
// The main window of the Sound edition: Power, four speaker buttons, content
// buttons, a presets popup, two level meters, the advanced window beside it,
// a system menu with Help, About and the devices, and the tray icon. Every
// choice the user makes leaves as a batch through the control hive; every
// batch the hive fans out moves the buttons. The panel also keeps the model
// of the choice: speaker and content, the technology they call for, the
// preset chosen per pair (stored in the preferences) and the user preset the
// advanced window's changes go to.
//
// What every main panel does alike (the preset lists, the devices popup, the
// standby steps, help, About, the meters, the button binding) lives in the
// shared routines of NuvPanelPresets.h, NuvPanelDevices.h, NuvStandbySteps.h,
// NuvPanelHelpAbout.h, NuvPanelMeters.h and NuvPanelLayout.h; this class
// calls them with the Sound edition's tables. The speaker rules (the
// configuration, the jack, the unlock modes, the locks) decide in
// NuvSoundSpeakerRules.h over the values this class reads.
//
// The edition variants derive from it and override Create, WindowProc,
// OnContentChanged, OnSpeakerChanged, ShowContent, ShowSpeaker and
// SelectTechnology. GUI thread only.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "INuvAuSoundAdvancedPanel.h"
#include "NuvAudioSystem.h"
#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvEventHandlerList.h"
#include "NuvLabelColours.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelDevices.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMeters.h"
#include "NuvPanelMessages.h"
#include "NuvPanelValues.h"
#include "NuvPanelPresets.h"
#include "NuvPanelSelection.h"
#include "NuvPanelStandby.h"
#include "NuvSkinToggleGroup.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningColor.h"
#include "NuvSoundSpeakerRules.h"

class NuvTuningTable;

// The control ids of the Sound panel's buttons.
enum NuvSoundButtonId : int32_t
{
    kSoundPower = 1001,
    kSoundHeadphones = 1002,
    kSoundExternal = 1003,
    kSoundInternal = 1004,
    kSoundMusic = 1005,
    kSoundMovie = 1006,
    kSoundGame = 1007,
    kSound3D = 1008,
    kSoundOptions = 1009,
    kSoundPresets = 1010,
    kSoundClose = 1011,
    kSoundMinimize = 1012,
    kSoundHelp = 1013,
    kSoundAdvanced = 1015,
};

class NuvAuSoundMainPanel : public NuvSkinnableWindow,
                            public INuvSkinnableButtonHandler,
                            public INuvAudioSystemNotify,
                            public NuvAurelMainWindow,
                            public NuvAurTrayIcon,
                            public INuvMainPanelActions
{
public:
    explicit NuvAuSoundMainPanel(const wchar_t* className = kNuvSoundWindowClass);
    ~NuvAuSoundMainPanel() override;

    // INuvAurelMainWindow / NuvAurelMainWindow
    void SetAudioSystem(INuvAudioSystem* audioSystem) override;
    void SetTuningTable(NuvTuningTable* table) override;
    void EnableWatchdog(bool startHidden) override;
    void OnWatchdogStateChanged(bool noneRunning) override;
    void SetWatchdogWarningText(const std::wstring& text) override;
    // The hive's batches: Power, speaker and content follow them; the
    // advanced window's ones go to the user preset.
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override;

    // NuvSkinnableWindow
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
    void Destroy() override;
    void SetPosition(const NuvSkinPoint& point) override;
    void SetRightToLeft() override;
    void OnShowWindow(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHide() override;
    void OnShow() override;
    bool HandleEvent(NuvSkinEvent* event) override;

    // INuvSkinnableButtonHandler
    bool OnButtonClicked(NuvSkinnableButton* button) override;
    // INuvAudioSystemNotify
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override;

    // NuvAurTrayIcon
    void ToggleProcessing() override;
    void Quit() override;
    void RestorePanel() override;

    // The panel's own operations.
    virtual void OnUserSettingsSelected();
    virtual void OnDefaultSettingsSelected();
    virtual void RefreshAll();
    void SavePresetSelections() override;
    void ApplySettings(bool refreshAll) override;
    virtual void LoadConfiguration();
    virtual void ShowPresetsMenu();
    // The watchdog's or the device's standby begins (on) or ends.
    virtual void SetStandby(NuvProcessingHold reason, bool on);
    virtual void PlaceAdvancedWindow();
    virtual int32_t GetSpeakerIndex();
    virtual int32_t GetSpeakerType(std::string& speaker);
    // What the preset "Configuration" said at the last LoadConfiguration (or
    // now, with reload), as the speaker rules and the locks take it.
    virtual const NuvSoundConfiguration& GetConfiguration(bool reload);
    virtual void GetSelection(NuvPanelSelection& selection);
    virtual void SendSelection(const NuvPanelSelection& selection, const void* sender);
    virtual bool SetSelection(const NuvPanelSelection& selection);
    virtual bool OnContentChanged(NuvPanelSelection& selection);
    virtual bool OnSpeakerChanged(NuvPanelSelection& selection);
    virtual void ShowContent(const NuvPanelSelection& selection);
    virtual void ShowSpeaker(const NuvPanelSelection& selection);
    virtual void SetItemDisabled(const wchar_t* itemName, bool disabled);
    virtual int32_t GetContentIndex();
    virtual int32_t GetContentType(std::string& content);
    virtual void HideMeters(bool hide);
    virtual void SelectTechnology();
    virtual int32_t GetPresetKey();
    virtual void PostCurrentPreset();
    virtual bool SelectPreset(int32_t key, int32_t index);
    // value: the advanced window's one changed value, or null for several.
    virtual bool OnAdvancedValueChanged(const NuvUTSControlValue* value);
    virtual void BuildSystemMenu();
    virtual void ShowAbout();
    virtual void BuildDevicesMenu();
    virtual void OnCurrentDeviceChecked();

    // The operations of the devices, standby and speaker rules.
    void SaveStandbyState();
    virtual void RefreshMeters();
    virtual void ShowHelp();
    virtual void ShowStandbyWarning();
    virtual void ApplySpeakerUnlock();
    virtual bool RememberSpeakerOverride(const std::string& speaker);
    virtual bool ResolveJackSpeaker(NuvUTSControlValue& speaker);
    // ",3" of the APO's root: 1 in the jack-driven mode, else 0; written only
    // when it differs, and only while a current device is recorded.
    virtual void WriteUnlockSpeakersFlag();
    // The integer of a speaker text (Internal 1 ... External Surround 5),
    // the value's kind becoming integer; another text leaves it as it is.
    static void SetSpeakerIndexFromText(NuvUTSControlValue& speaker) { NuvSetSpeakerIndexFromText(speaker); }
    bool IsUsbDevice() const { return m_usbDevice; }
    NuvSpeakerUnlockMode GetSpeakerUnlockMode() const { return m_configuration.unlockMode; }
    const std::string& GetDefaultJackSpeaker() const { return m_configuration.defaultJackSpeaker; }
    bool IsInternalSurroundAllowed() const { return m_configuration.internalSurroundAllowed; }
    const NuvAudioDeviceEntry& CurrentDevice() const { return m_devices.Current(); }
    NuvSkinnableMeter& LeftMeter() { return m_leftMeter; }
    NuvSkinnableMeter& RightMeter() { return m_rightMeter; }

    // The panel's hive face, as the shell registers it and as it sends.
    INuvUTSControlHandler* HiveFace() { return NuvPanelHiveFace(this); }
    NuvPanelStandby& Standby() { return m_standby; }
    INuvAuSoundAdvancedPanel& Advanced() { return *m_advanced; }
    const NuvPresetLists& PresetLists() const { return m_presetBook.Lists(); }
    NuvPresetLists& PresetLists() { return m_presetBook.Lists(); }
    const NuvStringList& PresetControlNames() const { return m_presetBook.ControlNames(); }
    bool AreUserPresetsEnabled() const { return m_presetBook.AreUserPresetsEnabled(); }
    HMENU GetDevicesMenu() const { return m_devices.Menu(); }
    const std::map<int32_t, NuvAudioDeviceEntry>& DeviceCommands() const { return m_devices.Commands(); }
    // The buttons by control id as the table bound them (Game for 1007,
    // 3D for 1008), null when unbound; Normal separately.
    NuvSkinnableButton* FindBoundButton(int32_t id);
    NuvSkinnableButton* NormalButton() { return &m_normal; }
    NuvSkinnableButton* GameButton() { return &m_game; }
    const std::vector<NuvSkinnableButton*>& BoundButtons() const { return m_boundButtons; }
    NuvButtonLocator* FindLocator(NuvSkinnableButton* button);
    NuvSkinToggleGroup& SpeakerGroup() { return m_speakerGroup; }
    NuvSkinToggleGroup& ContentGroup() { return m_contentGroup; }
    bool IsSessionRegistered() const { return m_messages.IsSessionRegistered(); }
    // Test seams for the speaker rules the next steps fill.
    void SetUsbDevice(bool usb) { m_usbDevice = usb; }
    void SetInternalSurroundAllowed(bool allowed) { m_configuration.internalSurroundAllowed = allowed; }

protected:
    struct ButtonRow
    {
        NuvSkinnableButton NuvAuSoundMainPanel::*button;
        const wchar_t* item;
        int32_t id;
    };
    static const ButtonRow kSoundPanelButtonTable[];

    void BindButtons(INuvSkinningSource* source);
    NuvTuningTable* TuningTable() const { return m_presetBook.Table(); }
    // The advanced window's control names, as the presets take them.
    NuvStringList AdvancedControlNames();
    void LayoutButtonStates(INuvSkinningSource* source);
    // A one-value batch to the hive.
    void SendValue(const NuvUTSControlValue& value, const void* sender) { NuvSendControlValue(value, sender); }
    bool IsAdvancedSender(const void* sender);
    // What the speaker rules read (NuvReadJackRule) from the hive and the
    // application controls; effectiveSpeaker: for the effective speaker.
    NuvJackRuleReads ReadJackRule(bool effectiveSpeaker);
    // The lock messages 1128, 1130 and 1131.
    void OnLockMessage(UINT message, bool lock);
    // Events 4 and 5.
    void OnCurrentDeviceChanged(int32_t index);
    void OnSettingsChangedOutside();
    // Another endpoint is current: the processing switch reads it again.
    virtual void OnEndpointChanged();

    NuvPanelStandby m_standby;
    NuvMainWindowMessages m_messages;
    UINT m_taskbarMessage = static_cast<UINT>(-1);

    NuvSkinnableButton m_power;
    NuvSkinnableButton m_headphones;
    NuvSkinnableButton m_external;
    NuvSkinnableButton m_internal;
    NuvSkinToggleGroup m_speakerGroup;
    INuvSkinningItem* m_internalLabel = nullptr;
    // All the panel takes from the preset "Configuration": the unlock mode,
    // internal surround, the default jack speaker and the rest the speaker
    // rules and the locks read.
    NuvSoundConfiguration m_configuration;
    std::string m_currentSpeaker = "AURGLOB-Disabled";
    std::string m_currentContent = "AURGLOB-Disabled";
    int32_t m_lastJackState = -1;
    NuvLabelColours m_disabledColours{NuvLabelColours::EmptyProperty::Ignore};
    NuvSkinToggleGroup m_contentGroup;
    NuvSkinnableButton m_music;
    NuvSkinnableButton m_movie;
    NuvSkinnableButton m_game;
    NuvSkinnableButton m_normal;
    NuvSkinnableButton m_3d;
    NuvSkinnableButton m_advancedButton;
    std::map<NuvSkinnableButton*, std::unique_ptr<NuvButtonLocator>> m_locators;
    NuvSkinnableButton m_close;
    NuvSkinnableButton m_minimize;
    NuvSkinnableButton m_help;
    NuvSkinnableButton m_options;
    NuvSkinnableButton m_presets;
    NuvSkinnableMeter m_leftMeter;
    NuvSkinnableMeter m_rightMeter;
    bool m_leftMeterBound = false;
    std::vector<NuvSkinnableButton*> m_boundButtons;
    NuvEventHandlerList m_eventHandlers;
    std::unique_ptr<INuvAuSoundAdvancedPanel> m_advanced;
    INuvAudioSystem* m_audioSystem = nullptr;
    NuvPanelPresetBook m_presetBook;
    bool m_contentSpeakerDefaults = false;
    NuvPanelDevices m_devices;
    bool m_usbDevice = false;
};

// Clears the panel's process-wide flags (the position re-entry guard and the
// user preset's nesting guard); for tests.
void ResetSoundPanelProcessState();
