#pragma once
// The main window of the Voice edition: Power, three speaker buttons
// (Headset, External, Internal), a presets popup, two level meters drawn on
// every frame, the Voice drawer below it, a system menu with Help, About and
// the devices, and the tray icon. There is no content choice: every preset
// list, selection and user preset belongs to the content Voice (keys 24 to
// 29), and the technology is always AURVOICE.
//
// The panel is also the drawer's speaker-size interpreter: it moves the
// three size positions to the current size and its neighbours whenever it
// refreshes from the back end, and after every preset it applies, since the
// back end does not echo the panel's own writes.
//
// A USB endpoint turns the internal-speaker choice off: the stored
// "AURGLOB-Internal" then stands for the external speakers. GUI thread only,
// but for OnWatchdogStateChanged.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvBasquoInterpreter.h"
#include "NuvEventHandlerList.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelDevices.h"
#include "NuvPanelPresets.h"
#include "NuvPanelStandby.h"
#include "NuvSkinToggleGroup.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableWindow.h"
#include "NuvVoiceAdvancedPanel.h"

class NuvTuningTable;

// The control ids of the Voice panel's buttons.
enum NuvVoiceButtonId : int32_t
{
    kVoicePower = 1001,
    kVoiceHeadset = 1002,
    kVoiceExternal = 1003,
    kVoiceInternal = 1004,
    kVoiceOptions = 1005,
    kVoicePresets = 1006,
    kVoiceClose = 1007,
    kVoiceMinimize = 1008,
    kVoiceHelp = 1009,
};

// WM_SYSCOMMAND of the Voice panel's system menu.
constexpr UINT kNuvVoiceSysCommandHelp = 1009;
constexpr UINT kNuvVoiceSysCommandAbout = 1010;

class NuvVoiceMainPanel : public NuvSkinnableWindow,
                          public INuvSkinnableButtonHandler,
                          public INuvAudioSystemNotify,
                          public NuvBasquoInterpreter,
                          public NuvAurelMainWindow,
                          public NuvAurTrayIcon,
                          public INuvMainPanelActions
{
public:
    NuvVoiceMainPanel();
    ~NuvVoiceMainPanel() override;

    // INuvAurelMainWindow / NuvAurelMainWindow
    void SetAudioSystem(INuvAudioSystem* audioSystem) override;
    void SetTuningTable(NuvTuningTable* table) override;
    void EnableWatchdog(bool startHidden) override;
    void OnWatchdogStateChanged(bool noneRunning) override;
    void SetWatchdogWarningText(const std::wstring& text) override;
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
    // The icon goes and the loop ends with 0; the quit reason stays.
    void Quit() override;
    void RestorePanel() override;

    // The panel's own operations.
    virtual void OnDefaultSettingsSelected();
    virtual void RefreshAll();
    void SavePresetSelections() override;
    void ApplySettings(bool refreshAll) override;
    virtual void ShowHelp();
    virtual void ShowPresetsMenu();
    // The watchdog's or the device's standby begins (on) or ends.
    virtual void SetStandby(NuvProcessingHold reason, bool on);
    // What Power shows of "AURGLOB-Global Enable": in standby the enable
    // kept for its end.
    NuvUTSControlValue ShownEnable(const NuvUTSControlValue& value) const;
    virtual void PlaceAdvancedWindow();
    virtual void SelectTechnology();
    virtual int32_t GetPresetKey();
    virtual void PostCurrentPreset();
    virtual bool SelectPreset(int32_t key, int32_t index);
    // The advanced window changed something: the current preset is left, or
    // the speaker's user preset takes every drawer control. value is unused
    // by the panel's own caller (null), kept for the single-control form.
    virtual bool OnAdvancedValueChanged(const NuvUTSControlValue* value);
    virtual void BuildDevicesMenu();
    virtual void OnCurrentDeviceChecked();

    void BuildSystemMenu();
    void ShowAbout();
    void SaveStandbyState();
    int32_t GetSpeakerIndex();

    // "External_Voice_User" for 3; false for an index outside 0 to 5, out
    // then "_Voice_User".
    static bool MakeVoiceUserPresetName(int32_t speaker, std::string& out);

    // For the shell and the tests.
    INuvUTSControlHandler* HiveFace() { return NuvPanelHiveFace(this); }
    NuvVoiceAdvancedPanel& Advanced() { return m_advanced; }
    NuvPanelStandby& Standby() { return m_standby; }
    const NuvPresetLists& PresetLists() const { return m_presetBook.Lists(); }
    const NuvStringList& PresetControlNames() const { return m_presetBook.ControlNames(); }
    bool AreUserPresetsEnabled() const { return m_presetBook.AreUserPresetsEnabled(); }
    bool IsUsbDevice() const { return m_usbDevice; }
    const NuvAudioDeviceEntry& CurrentDevice() const { return m_devices.Current(); }
    HMENU GetDevicesMenu() const { return m_devices.Menu(); }
    const std::map<int32_t, NuvAudioDeviceEntry>& DeviceCommands() const { return m_devices.Commands(); }
    // The bound button of a control id, or null.
    NuvSkinnableButton* FindBoundButton(int32_t id);
    const std::vector<NuvSkinnableButton*>& BoundButtons() const { return m_boundButtons; }
    NuvSkinToggleGroup& SpeakerGroup() { return m_speakerGroup; }
    NuvSkinnableMeter& LeftMeter() { return m_leftMeter; }
    NuvSkinnableMeter& RightMeter() { return m_rightMeter; }

private:
    bool IsAdvancedSender(const void* sender);
    // Step 1 of RefreshAll: the size positions from the hive's size, then
    // the back end's values of the drawer, Power and speaker.
    void RefreshFromBackEnd();
    void OnInternalSpeakersLock(bool lock);
    void OnCurrentDeviceChanged(int32_t index);
    void PostToWindow(UINT message, WPARAM wParam);

    NuvPanelStandby m_standby;
    NuvMainWindowMessages m_messages;

    NuvSkinnableButton m_power;
    NuvSkinnableButton m_headset;
    NuvSkinnableButton m_external;
    NuvSkinnableButton m_internal;
    NuvSkinnableButton m_close;
    NuvSkinnableButton m_minimize;
    NuvSkinnableButton m_help;
    NuvSkinnableButton m_options;
    NuvSkinnableButton m_presets;
    NuvSkinToggleGroup m_speakerGroup;
    NuvSkinnableMeter m_leftMeter;
    NuvSkinnableMeter m_rightMeter;
    std::vector<NuvSkinnableButton*> m_boundButtons;
    NuvEventHandlerList m_eventHandlers;
    NuvVoiceAdvancedPanel m_advanced;

    INuvAudioSystem* m_audioSystem = nullptr;
    // The Voice content's lists (keys 24 to 29).
    NuvPanelPresetBook m_presetBook;
    // An empty list is compared as any other: a first build without a
    // usable device posts nothing.
    NuvPanelDevices m_devices{NuvPanelDevices::EmptyList::Compare};
    bool m_usbDevice = true;
};

