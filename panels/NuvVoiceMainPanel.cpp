#include "NuvVoiceMainPanel.h"

#include <algorithm>

#include "NuvMainPanelSteps.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelHelpAbout.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMessages.h"
#include "NuvPanelMeters.h"
#include "NuvPanelSelection.h"
#include "NuvPanelValues.h"
#include "NuvPanelWindows.h"
#include "NuvShellState.h"
#include "NuvStandbySteps.h"
#include "NuvTechStringsWrapper.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
constexpr const char* kDefaultSettings = "NUVCUSTOM-Default Settings";
constexpr const char* kSpeakerSize = "AURVOICE-Basquo Speaker Size";
constexpr const char* kInternal = "AURGLOB-Internal";
constexpr const char* kExternal = "AURGLOB-External";
constexpr const char* kHeadphone = "AURGLOB-Headphone";

// The content index of Voice: every key of this panel is speaker + 6 x 4.
constexpr int32_t kVoiceContent = 4;
// "BQ-Speaker Size" in the bass technology's catalogue.
constexpr int32_t kBasquoSizeControl = 4;
} // namespace

// ---- Construction.

NuvVoiceMainPanel::NuvVoiceMainPanel()
    : NuvSkinnableWindow(kNuvVoiceWindowClass),
      m_messages(*this, *this, *this, m_standby,
                 NuvMainWindowMessages::kShowWindow | NuvMainWindowMessages::kShowWindowRestoreOnly |
                     NuvMainWindowMessages::kEndSession | NuvMainWindowMessages::kEndSessionSavesOnly |
                     NuvMainWindowMessages::kTrayNotify | NuvMainWindowMessages::kTaskbarCreated),
      m_presetBook({{25, L"SEL_VOICE_INT"}, {26, L"SEL_VOICE_HP"}, {27, L"SEL_VOICE_EXT"}}, kVoiceContent)
{
    m_eventHandlers.SetTargetQueue(static_cast<NuvEventQueue*>(this));
    NuvTechStringsWrapper_Basquo().GetEnumValueNames(kBasquoSizeControl, SizeNameList());
    // No neighbours: the first refresh from the back end replaces them.
    SetSizeNames({{0, "Basquo-300Hz"}, {1, "Basquo-150Hz"}, {2, "Basquo-60Hz"}});
}

NuvVoiceMainPanel::~NuvVoiceMainPanel()
{
    Destroy();
    SetAudioSystem(nullptr);
    NuvUnbindPanel(m_eventHandlers, m_boundButtons, this, m_devices, m_window);
}

// ---- The contract.

void NuvVoiceMainPanel::SetAudioSystem(INuvAudioSystem* audioSystem)
{
    NuvSwapPanelAudioSystem(m_audioSystem, audioSystem, m_advanced.GetHandlerFace(), this);
}

void NuvVoiceMainPanel::SetTuningTable(NuvTuningTable* table)
{
    // What a save read late reaches the device and the drawer as a re-apply
    // asked from outside does.
    m_presetBook.OnLateRead([this] { m_messages.PostReapplySettings(m_window); });
    NuvStringList drawerControls;
    m_advanced.GetControlNames(drawerControls, true);
    m_presetBook.SetTuningTable(table, m_source, drawerControls, m_audioSystem,
                             &NuvAppendControlNames<NuvTechStringsWrapper_PEAKRA, NuvTechStringsWrapper_AurVoice>);
}

void NuvVoiceMainPanel::EnableWatchdog(bool startHidden)
{
    NuvEnableWatchdog(m_standby, startHidden, *this, *this);
}

void NuvVoiceMainPanel::OnWatchdogStateChanged(bool noneRunning)
{
    m_standby.OnWatchdogStateChanged(noneRunning);
}

void NuvVoiceMainPanel::SetWatchdogWarningText(const std::wstring& text)
{
    // Kept for the record: no button of this panel is refused in standby.
    m_standby.SetWarningText(0, text);
}

// ---- Create and Destroy.

NuvSkinnableButton* NuvVoiceMainPanel::FindBoundButton(int32_t id)
{
    for (NuvSkinnableButton* button : m_boundButtons)
        if (button->GetControlId() == id)
            return button;
    return nullptr;
}

bool NuvVoiceMainPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    INuvSkinningSource* source = NuvCreatePanelWindow(*this, instance, parent, style, exStyle, iconId, m_standby);
    if (!source)
        return false;
    NuvApplySkinRegion(m_window, m_windowItem);
    NuvBindPanelButtons(*this, *source,
                        {{&m_power, L"Power Button", kVoicePower},
                         {&m_headset, L"Headset Button", kVoiceHeadset},
                         {&m_external, L"External Speakers Button", kVoiceExternal},
                         {&m_internal, L"Internal Speakers Button", kVoiceInternal},
                         {&m_close, L"Close Button", kVoiceClose},
                         {&m_minimize, L"Minimize Button", kVoiceMinimize},
                         {&m_help, L"Help Button", kVoiceHelp},
                         {&m_options, L"Options Button", kVoiceOptions},
                         {&m_presets, L"Presets Button", kVoicePresets}},
                        this, m_boundButtons, m_eventHandlers);
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headset})
        if (std::find(m_boundButtons.begin(), m_boundButtons.end(), button) != m_boundButtons.end())
            m_speakerGroup.Add(button);
    // The meters follow the frame timer (HandleEvent); a low-frame-rate skin
    // draws no frames to follow, and no meter timer stands in.
    if (!IsLowFrameRate())
    {
        NuvBindPanelMeter(*source, L"Left Meter", m_leftMeter, m_eventHandlers);
        NuvBindPanelMeter(*source, L"Right Meter", m_rightMeter, m_eventHandlers);
    }

    const bool result = NuvCreatePanelDrawer(m_advanced, source, instance, *this,
                                             [this]
                                             {
                                                 PlaceAdvancedWindow();
                                                 m_advanced.SetBasquoInterpreter(this);
                                             });

    BuildSystemMenu();
    RefreshAll();
    PostCurrentPreset();
    m_eventHandlers.AttachAll();
    if (!result)
        return false;

    // The icon is added at once, also in standby.
    NuvAddPanelTrayIcon(*this, m_window, m_audioSystem, false, FindBoundButton(kVoicePower) != nullptr);
    m_messages.OnCreate(m_window);
    return true;
}

void NuvVoiceMainPanel::Destroy()
{
    // WM_CLOSE destroys the panel and the destructor comes by again: the
    // icon and the drawer go while the window exists.
    if (m_window)
        NuvRemovePanelTrayIcon(*this);
    SavePresetSelections();
    NuvUTSControlHive::Instance().UnregisterHandler(m_advanced.GetHandlerFace());
    if (!m_window)
        return;
    if (m_advanced.HasWindow())
        m_advanced.Destroy();
    m_messages.OnDestroy();
    NuvDestroyPanelWindowOnly(*this, m_devices, m_standby, m_eventHandlers);
}

// ---- Window slots that carry the drawer along.

void NuvVoiceMainPanel::SetPosition(const NuvSkinPoint& point)
{
    NuvSkinnableWindow::SetPosition(point);
    PlaceAdvancedWindow();
}

void NuvVoiceMainPanel::SetRightToLeft()
{
    NuvSkinnableWindow::SetRightToLeft();
    m_advanced.SetRightToLeft();
}

void NuvVoiceMainPanel::OnHide()
{
    NuvSkinnableWindow::OnHide();
    m_advanced.OnHide();
}

void NuvVoiceMainPanel::OnShow()
{
    NuvSkinnableWindow::OnShow();
    m_advanced.OnShow();
}

void NuvVoiceMainPanel::OnShowWindow(WPARAM wParam, LPARAM lParam)
{
    NuvSkinnableWindow::OnShowWindow(wParam, lParam);
    if (m_advanced.HasWindow())
        m_advanced.Show(wParam != 0 && wParam != 6, 0);
}

void NuvVoiceMainPanel::PlaceAdvancedWindow()
{
    m_advanced.SetPosition(NuvAdvancedWindowPoint(*this, m_source));
    if (!IsOpaque())
        m_advanced.Invalidate();
}

bool NuvVoiceMainPanel::HandleEvent(NuvSkinEvent* event)
{
    return NuvPanelHandleEvent(*this, event, [this] { NuvRefreshMeters(m_audioSystem, m_leftMeter, m_rightMeter); });
}

// ---- The window procedure.

void NuvVoiceMainPanel::PostToWindow(UINT message, WPARAM wParam)
{
    // Never to a null window: that would land in the thread's own queue.
    if (m_window)
        ::PostMessageW(m_window, message, wParam, 0);
}

LRESULT NuvVoiceMainPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // "NuvOASShowWindow", whatever it asks and in standby too, only brings
    // the panel back; WM_ENDSESSION saves the selections, the quit reason
    // stays; the tray's notifications.
    LRESULT result = 0;
    if (NuvPanelMessagesBeforeBase(*this,
                                   {m_messages, m_presetBook, m_devices, m_audioSystem, kNuvVoiceSysCommandHelp,
                                    kNuvVoiceSysCommandAbout, true},
                                   message, wParam, lParam, result))
        return result;
    if (message == NUVPM_LOCKINTERNALSPEAKERS)
        OnInternalSpeakersLock(wParam != 0);
    result = NuvSkinnableWindow::WindowProc(message, wParam, lParam);
    // No meter timer: the meters follow the frames.
    NuvPanelMessagesAfterBase(*this, message, wParam, lParam);
    return result;
}

// ---- Buttons.

bool NuvVoiceMainPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    // No click is refused in standby. Power then shows and flips the enable
    // kept for its end (OnSetValues), the one thing a click can change.
    const int32_t id = button->GetControlId();
    switch (id)
    {
    case kVoiceHeadset:
    case kVoiceExternal:
    case kVoiceInternal:
    {
        m_speakerGroup.Select(id);
        const char* speaker = id == kVoiceHeadset ? kHeadphone : id == kVoiceExternal ? kExternal : kInternal;
        // A USB device is its own speaker: the back end knows it as Internal.
        if (m_usbDevice && id == kVoiceExternal)
            speaker = kInternal;
        NuvSendControlValue(NuvUTSControlValue(kSpeakerType, speaker), HiveFace());
        PostCurrentPreset();
        break;
    }
    case kVoiceHelp:
        // Through the window procedure, as F1 comes.
        ::SendMessageW(m_window, WM_HELP, 0, 0);
        break;
    default:
        NuvPanelCommonButton(*this,
                             {m_power, m_options, kVoicePower, kVoiceOptions, kVoicePresets, kVoiceClose,
                              kVoiceMinimize, kVoiceHelp, SC_MINIMIZE},
                             id);
        break;
    }
    return true;
}

bool NuvVoiceMainPanel::IsAdvancedSender(const void* sender)
{
    return sender && sender == m_advanced.GetHandlerFace();
}

bool NuvVoiceMainPanel::OnSetValues(const NuvUTSControlSettings& batch, const void* sender)
{
    for (const NuvUTSControlValue& value : batch)
    {
        if (value.m_name == kDefaultSettings)
        {
            // From any sender, the panel's own included.
            OnDefaultSettingsSelected();
            continue;
        }
        if (value.m_name == kGlobalEnable)
            NuvShowPowerState(m_power, *this, ShownEnable(value));
        else if (value.m_name == kSpeakerType)
        {
            const std::string& text = value.m_textValue;
            m_speakerGroup.Select(text == kInternal    ? (m_usbDevice ? kVoiceExternal : kVoiceInternal)
                                  : text == kExternal  ? kVoiceExternal
                                  : text == kHeadphone ? kVoiceHeadset
                                                       : -1);
        }
        if (IsAdvancedSender(sender))
            OnAdvancedValueChanged(nullptr);
    }
    return true;
}

NuvUTSControlValue NuvVoiceMainPanel::ShownEnable(const NuvUTSControlValue& value) const
{
    // In standby the device holds 0 whatever was asked: shown so, every
    // click would ask for 1 and show nothing.
    if (!m_standby.IsInStandby())
        return value;
    return NuvUTSControlValue(kGlobalEnable, m_standby.Switch().Wanted() ? 1 : 0);
}

void NuvVoiceMainPanel::ToggleProcessing()
{
    if (FindBoundButton(kVoicePower))
        OnButtonClicked(&m_power);
}

void NuvVoiceMainPanel::Quit()
{
    NuvQuitMainPanel(*this, *this, false);
}

void NuvVoiceMainPanel::RestorePanel()
{
    NuvRestoreMainPanel(m_window);
}

// ---- The speaker and the technology.

int32_t NuvVoiceMainPanel::GetSpeakerIndex()
{
    NuvUTSControlValue value(kSpeakerType, 3);
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return 3;
    if (m_usbDevice && value.m_textValue == kInternal)
        return 3;
    return SpeakerIndexOf(value);
}

int32_t NuvVoiceMainPanel::GetPresetKey()
{
    return PresetKey(GetSpeakerIndex(), kVoiceContent);
}

void NuvVoiceMainPanel::SelectTechnology()
{
    if (m_audioSystem)
        NuvSendControlValue(NuvUTSControlValue(kTechnologyType, "AURGLOB-AURVOICE"), HiveFace());
}

void NuvVoiceMainPanel::OnInternalSpeakersLock(bool lock)
{
    if (lock)
    {
        NuvUTSControlValue current;
        current.m_name = kSpeakerType;
        if (NuvUTSControlHive::Instance().GetControl(current) && current.m_textValue == kInternal)
            NuvSendControlValue(NuvUTSControlValue(kSpeakerType, m_usbDevice ? kInternal : kExternal), nullptr);
        m_internal.SetStateFlag(SkinStateHidden, true);
    }
    else
        m_internal.ClearStateFlag(SkinStateHidden, true);
}

// ---- Presets.

bool NuvVoiceMainPanel::MakeVoiceUserPresetName(int32_t speaker, std::string& out)
{
    static const char* const kSpeakers[] = {"Custom", "Internal", "Headphone", "External", "InternalSurround",
                                            "ExternalSurround"};
    out = "_Voice_User";
    if (speaker < 0 || speaker > 5)
        return false;
    out = kSpeakers[speaker] + out;
    return true;
}

void NuvVoiceMainPanel::RefreshFromBackEnd()
{
    if (!m_audioSystem)
        return;
    NuvStringList names;
    m_advanced.GetControlNames(names, true);
    names.emplace_back(kGlobalEnable);
    names.emplace_back(kSpeakerType);
    // The positions move first, so the drawer places the size the refresh
    // brings among the new three.
    NuvUTSControlValue size;
    size.m_name = kSpeakerSize;
    if (NuvUTSControlHive::Instance().GetControl(size))
        SelectNeighbours(size.m_textValue);
    m_audioSystem->RefreshControls(names);
}

void NuvVoiceMainPanel::RefreshAll()
{
    RefreshFromBackEnd();
    m_presetBook.RestoreSelections();
}

void NuvVoiceMainPanel::SavePresetSelections()
{
    m_presetBook.SaveSelections();
}

void NuvVoiceMainPanel::OnDefaultSettingsSelected()
{
    NuvTakeDefaultPresets(*this, m_presetBook, false);
}

void NuvVoiceMainPanel::PostCurrentPreset()
{
    m_presetBook.PostCurrent(m_window, GetPresetKey());
}

bool NuvVoiceMainPanel::SelectPreset(int32_t key, int32_t index)
{
    const bool result = m_presetBook.SelectPreset(key, index);
    // The back end does not hand the preset's values back as a change from
    // outside: the size positions follow the preset's size here, or a size
    // off the three would show at the middle and a drag send another one.
    if (result)
        RefreshFromBackEnd();
    return result;
}

void NuvVoiceMainPanel::ApplySettings(bool refreshAll)
{
    if (refreshAll)
        RefreshAll();
    SelectTechnology();
    NuvApplyCurrentPreset(*this, m_presetBook);
}

bool NuvVoiceMainPanel::OnAdvancedValueChanged(const NuvUTSControlValue* value)
{
    if (!m_audioSystem)
        return false;
    NuvStringList names;
    m_advanced.GetControlNames(names, true);
    std::string userName;
    MakeVoiceUserPresetName(GetSpeakerIndex(), userName);
    return m_presetBook.OnAdvancedValueChanged(GetPresetKey(), value, names, userName, m_source);
}

void NuvVoiceMainPanel::ShowPresetsMenu()
{
    m_presetBook.ShowMenu(m_window, GetPresetKey(), m_presets);
}

// ---- The system menu, help and About.

void NuvVoiceMainPanel::BuildSystemMenu()
{
    NuvBuildPanelSystemMenu(m_window, kNuvVoiceSysCommandHelp, kNuvVoiceSysCommandAbout,
                            [this] { BuildDevicesMenu(); });
}

void NuvVoiceMainPanel::ShowHelp()
{
    ::ShowHelp(m_source);
}

void NuvVoiceMainPanel::ShowAbout()
{
    // The drawer stays enabled while the box is up.
    NuvShowAboutBox(m_instance, m_window, m_source, false);
}

// ---- The audio system's events and the devices.

void NuvVoiceMainPanel::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value)
{
    if (NuvPanelDeviceEvent(
            m_window, event, value, [this] { BuildDevicesMenu(); },
            [this](int32_t index) { OnCurrentDeviceChanged(index); }) ||
        event != NuvAudioSystemEvent::DeviceSettingsChanged)
        return;
    m_standby.Switch().OnEndpointWritten();
    m_messages.PostReapplySettings(m_window);
}

void NuvVoiceMainPanel::OnCurrentDeviceChanged(int32_t index)
{
    // Also for the entry already current: the same device checked again.
    if (!m_devices.TakeCurrent(m_audioSystem, index, m_presetBook.Table(), true))
        return;
    m_standby.Switch().OnEndpointChanged(m_devices.CurrentIdText());
    OnCurrentDeviceChecked();
    ApplySettings(m_window != nullptr);
}

void NuvVoiceMainPanel::BuildDevicesMenu()
{
    m_devices.Build(m_window, m_audioSystem, [this] { OnCurrentDeviceChecked(); });
}

void NuvVoiceMainPanel::OnCurrentDeviceChecked()
{
    if (!m_devices.CheckCurrent())
        return;
    // A device that is no listed endpoint leaves the flag as it was.
    if (const std::optional<bool> usb = m_devices.CurrentEndpointIsUsb())
    {
        m_usbDevice = *usb;
        PostToWindow(NUVPM_LOCKINTERNALSPEAKERS, m_usbDevice ? 1 : 0);
    }
    ApplySettings(m_window != nullptr);
}

// ---- Standby.

void NuvVoiceMainPanel::SetStandby(NuvProcessingHold reason, bool on)
{
    NuvSetStandby(m_standby, reason, on, *this, *this);
}

void NuvVoiceMainPanel::SaveStandbyState()
{
    NuvSaveStandbyState(m_standby, m_window);
}
