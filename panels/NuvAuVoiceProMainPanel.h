#pragma once
// The main window of the Voice Pro edition. Power and three speaker buttons
// choose; the Voice and Multimedia buttons only show what the content and
// technology controls say (the user does not choose the content here: the
// capture watcher does). The speaker buttons move to other places when the
// device has no internal or no external speakers, the technology follows the
// content (Zyra HD for music, the voice technology otherwise), and the panel
// keeps one preset selection per speaker and content pair.
//
// Beside the Sound panel, not derived from it: what both do alike comes from
// the shared routines of panels/, called with this panel's tables.
//
// The capture watcher polls the voice-capture APO's named mutex on a thread
// of its own. Its first reading, inside Create, is applied at once; every
// later one is posted to the window as NUVPM_CAPTUREAPOCHANGED, so the hive
// and the panels are only ever touched on the GUI thread.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NuvAuVoiceProAdvancedPanel.h"
#include "NuvAudioSystem.h"
#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvEventHandlerList.h"
#include "NuvFindMutex.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelDevices.h"
#include "NuvPanelLayout.h"
#include "NuvPanelPresets.h"
#include "NuvPanelStandby.h"
#include "NuvScopedWin.h"
#include "NuvSkinToggleGroup.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableWindow.h"

class NuvTuningTable;

// The control ids of the Voice Pro panel's buttons.
enum NuvVoiceProButtonId : int32_t
{
    kVoiceProPower = 1001,
    kVoiceProHeadphones = 1002,
    kVoiceProExternal = 1003,
    kVoiceProInternal = 1004,
    kVoiceProMusic = 1005,
    kVoiceProMovie = 1006,
    kVoiceProGame = 1007,
    kVoiceProVoice = 1008,
    kVoiceProMultimedia = 1009,
    kVoiceProOptions = 1010,
    kVoiceProPresets = 1011,
    kVoiceProClose = 1012,
    kVoiceProMinimize = 1013,
    kVoiceProHelp = 1014,
    kVoiceProAdvanced = 1016,
};

// WM_SYSCOMMAND of the Voice Pro system menu (the Sound panel's are one lower).
constexpr UINT kVoiceProSysCommandHelp = 1014;
constexpr UINT kVoiceProSysCommandAbout = 1015;
// The capture watcher's later readings: wParam 1 present, 0 absent.
constexpr UINT NUVPM_CAPTUREAPOCHANGED = 1132;

class NuvAuVoiceProMainPanel : public NuvSkinnableWindow,
                               public INuvSkinnableButtonHandler,
                               public INuvAudioSystemNotify,
                               public NuvAurelMainWindow,
                               public NuvAurTrayIcon,
                               public INuvMainPanelActions
{
public:
    NuvAuVoiceProMainPanel();
    ~NuvAuVoiceProMainPanel() override;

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
    void Quit() override;
    void RestorePanel() override;

    // The panel's own operations.
    virtual void OnUserSettingsSelected();
    virtual void OnDefaultSettingsSelected();
    virtual void RefreshAll();
    void SavePresetSelections() override;
    void ApplySettings(bool refreshAll) override;
    virtual void ShowPresetsMenu();
    // The watchdog's or the device's standby begins (on) or ends.
    virtual void SetStandby(NuvProcessingHold reason, bool on);
    virtual void PlaceAdvancedWindow();
    virtual int32_t GetSpeakerIndex();
    virtual int32_t GetContentIndex();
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

    void SaveStandbyState();
    void ShowStandbyWarning();
    void ShowHelp();
    void RefreshMeters();
    // The watcher's callback; userValue is the panel.
    static bool CaptureApoContentCallback(int present, void* userValue);

    // For the shell and the tests.
    INuvUTSControlHandler* HiveFace() { return NuvPanelHiveFace(this); }
    NuvAuVoiceProAdvancedPanel& Advanced() { return m_advanced; }
    NuvPanelStandby& Standby() { return m_standby; }
    const NuvPresetLists& PresetLists() const { return m_presetBook.Lists(); }
    NuvPresetLists& PresetLists() { return m_presetBook.Lists(); }
    const NuvStringList& PresetControlNames() const { return m_presetBook.ControlNames(); }
    bool AreUserPresetsEnabled() const { return m_presetBook.AreUserPresetsEnabled(); }
    bool IsUsbDevice() const { return m_usbDevice; }
    void SetUsbDevice(bool usb) { m_usbDevice = usb; }
    const NuvAudioDeviceEntry& CurrentDevice() const { return m_devices.Current(); }
    HMENU GetDevicesMenu() const { return m_devices.Menu(); }
    const std::map<int32_t, NuvAudioDeviceEntry>& DeviceCommands() const { return m_devices.Commands(); }
    // The bound button of a control id, or null.
    NuvSkinnableButton* FindBoundButton(int32_t id);
    NuvButtonLocator* FindLocator(NuvSkinnableButton* button);
    const std::vector<NuvSkinnableButton*>& BoundButtons() const { return m_boundButtons; }
    NuvSkinToggleGroup& SpeakerGroup() { return m_speakerGroup; }
    NuvSkinToggleGroup& ContentGroup() { return m_contentGroup; }
    NuvSkinnableMeter& LeftMeter() { return m_leftMeter; }
    NuvSkinnableMeter& RightMeter() { return m_rightMeter; }
    const NuvFindMutex& CaptureWatcher() const { return m_captureWatcher; }
    const NuvMutexWatchRequest& CaptureWatchRequest() const { return m_captureWatchRequest; }

protected:
    struct ButtonRow
    {
        NuvSkinnableButton NuvAuVoiceProMainPanel::*button;
        const wchar_t* item;
        int32_t id;
    };
    static const ButtonRow kVoiceProButtonTable[];

    void BindButtons(INuvSkinningSource* source);
    void LayoutSpeakerButtons();
    // The advanced window's control names, as the presets take them.
    NuvStringList AdvancedControlNames();
    bool IsAdvancedSender(const void* sender);
    void OnLockInternalSpeakers(bool lock);
    void OnLockExternalSpeakers(bool lock);
    void OnCurrentDeviceChanged(int32_t index);
    // Reads "GPAPO-VXL+ Override" and sends the content the presence asks
    // for. GUI thread.
    void ApplyCaptureContent(bool present);
    void StartCaptureWatcher();

    NuvPanelStandby m_standby;
    NuvMainWindowMessages m_messages;

    NuvSkinnableButton m_power;
    NuvSkinnableButton m_headphones;
    NuvSkinnableButton m_external;
    NuvSkinnableButton m_internal;
    NuvSkinnableButton m_music;
    NuvSkinnableButton m_movie;
    NuvSkinnableButton m_game;
    NuvSkinnableButton m_voice;
    NuvSkinnableButton m_multimedia;
    NuvSkinnableButton m_close;
    NuvSkinnableButton m_minimize;
    NuvSkinnableButton m_help;
    NuvSkinnableButton m_options;
    NuvSkinnableButton m_presets;
    NuvSkinnableButton m_advancedButton;
    NuvSkinToggleGroup m_speakerGroup;
    NuvSkinToggleGroup m_contentGroup;
    INuvSkinningItem* m_internalLabel = nullptr;
    // The speaker buttons' layout states 0, 2 and 3 (1 is built and never
    // asked for); their offsets are vertical.
    std::map<NuvSkinnableButton*, std::unique_ptr<NuvButtonLocator>> m_locators;
    NuvSkinnableMeter m_leftMeter;
    NuvSkinnableMeter m_rightMeter;
    std::vector<NuvSkinnableButton*> m_boundButtons;
    NuvEventHandlerList m_eventHandlers;
    NuvAuVoiceProAdvancedPanel m_advanced;

    INuvAudioSystem* m_audioSystem = nullptr;
    NuvPanelPresetBook m_presetBook;
    bool m_contentSpeakerDefaults = false;
    // A first list with no usable device is no change: it posts nothing, so
    // a start without a device keeps processing, the window and the icon.
    NuvPanelDevices m_devices{NuvPanelDevices::EmptyList::Compare};
    // Starts true, so an endpoint the panel never identified is taken for a
    // USB one; the kernel back end lists no endpoints and keeps it so.
    bool m_usbDevice = true;

    // The capture watcher. The lock is declared first so that it outlives
    // the watcher; the destructor stops the watcher before either goes.
    nuv::CriticalSection m_panelLock; // VoiceProPanelLock
    NuvMutexWatchRequest m_captureWatchRequest; // VoiceProCaptureApoWatchRequest
    NuvFindMutex m_captureWatcher; // VoiceProCaptureApoWatcher
    // Where the watcher's later readings go; Destroy clears it first.
    std::atomic<HWND> m_captureWindow{nullptr};
};
