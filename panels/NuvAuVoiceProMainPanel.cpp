#include "NuvAuVoiceProMainPanel.h"

#include <algorithm>

#include "INuvSkinningDrawer.h"
#include "NuvMainPanelSteps.h"
#include "NuvPanelHelpAbout.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMessages.h"
#include "NuvPanelMeters.h"
#include "NuvPanelSelection.h"
#include "NuvPanelValues.h"
#include "NuvPanelWindows.h"
#include "NuvStandbySteps.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningProperty.h"
#include "NuvStringHandler.h"
#include "NuvTechStringsWrapper.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kContentType = "AURGLOB-Content Type";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
constexpr const char* kInternal = "AURGLOB-Internal";
constexpr const char* kExternal = "AURGLOB-External";
constexpr const char* kHeadphone = "AURGLOB-Headphone";
constexpr const char* kMusic = "AURGLOB-Music";
constexpr const char* kMovie = "AURGLOB-Movie";
constexpr const char* kGame = "AURGLOB-Game";
constexpr const char* kVoice = "AURGLOB-Voice";
constexpr const char* kZyraHd = "AURGLOB-ZYRAHD";
constexpr const char* kAurVoice = "AURGLOB-AURVOICE";
// Whether the voice-capture APO's presence may switch the content to Voice.
constexpr const char* kVxlOverride = "GPAPO-VXL+ Override";

constexpr const char* kConfigurationPreset = "Configuration";
constexpr const char* kConfigDesktopSystem = "CONFIG-Desktop System";
constexpr const char* kConfigKorvia = "CONFIG-Korvia";
constexpr const char* kConfigUnlockSpeakers = "CONFIG-Unlock Speakers";

// The integer of a configuration value; false when the preset lacks it.
bool FindInt(const NuvUTSControlSettings& settings, const char* name, int32_t& value)
{
    if (const NuvUTSControlValue* found = settings.Find(name))
    {
        value = found->m_intValue;
        return true;
    }
    return false;
}
} // namespace

// ---- Construction.

const NuvAuVoiceProMainPanel::ButtonRow NuvAuVoiceProMainPanel::kVoiceProButtonTable[] = {
    {&NuvAuVoiceProMainPanel::m_power, L"Power Button", kVoiceProPower},
    {&NuvAuVoiceProMainPanel::m_headphones, L"Headphones Button", kVoiceProHeadphones},
    {&NuvAuVoiceProMainPanel::m_external, L"External Speakers Button", kVoiceProExternal},
    {&NuvAuVoiceProMainPanel::m_internal, L"Internal Speakers Button", kVoiceProInternal},
    {&NuvAuVoiceProMainPanel::m_music, L"Music Button", kVoiceProMusic},
    {&NuvAuVoiceProMainPanel::m_movie, L"Movie Button", kVoiceProMovie},
    {&NuvAuVoiceProMainPanel::m_game, L"Game Button", kVoiceProGame},
    {&NuvAuVoiceProMainPanel::m_voice, L"Voice Button", kVoiceProVoice},
    {&NuvAuVoiceProMainPanel::m_multimedia, L"Multimedia Button", kVoiceProMultimedia},
    {&NuvAuVoiceProMainPanel::m_close, L"Close Button", kVoiceProClose},
    {&NuvAuVoiceProMainPanel::m_minimize, L"Minimize Button", kVoiceProMinimize},
    {&NuvAuVoiceProMainPanel::m_help, L"Help Button", kVoiceProHelp},
    {&NuvAuVoiceProMainPanel::m_options, L"Options Button", kVoiceProOptions},
    {&NuvAuVoiceProMainPanel::m_presets, L"Presets Button", kVoiceProPresets},
    {&NuvAuVoiceProMainPanel::m_advancedButton, L"Advanced Button", kVoiceProAdvanced},
};

NuvAuVoiceProMainPanel::NuvAuVoiceProMainPanel()
    : NuvSkinnableWindow(kNuvVoiceProWindowClass),
      // No session notification in this edition; "TaskbarCreated" brings
      // the tray icon back, a hidden panel's one way back.
      m_messages(*this, *this, *this, m_standby,
                 NuvMainWindowMessages::kShowWindow | NuvMainWindowMessages::kEndSession |
                     NuvMainWindowMessages::kTrayNotify | NuvMainWindowMessages::kTaskbarCreated),
      m_presetBook(NuvSelectionNames{{13, L"SEL_MUSIC_INT"},
                                     {15, L"SEL_MUSIC_EXT"},
                                     {14, L"SEL_MUSIC_HP"},
                                     {25, L"SEL_VOICE_INT"},
                                     {27, L"SEL_VOICE_EXT"},
                                     {26, L"SEL_VOICE_HP"}}),
      m_contentSpeakerDefaults(KorviaConfigurationFlag)
{
    m_eventHandlers.SetTargetQueue(static_cast<NuvEventQueue*>(this));
}

NuvAuVoiceProMainPanel::~NuvAuVoiceProMainPanel()
{
    Destroy();
    SetAudioSystem(nullptr);
    NuvUnbindPanel(m_eventHandlers, m_boundButtons, this, m_devices, m_window);
    // Before the lock and the panel go: a reading on the watcher thread
    // runs under the lock and reaches the panel through its user value.
    m_captureWatcher.Stop();
}

// ---- The contract.

void NuvAuVoiceProMainPanel::SetAudioSystem(INuvAudioSystem* audioSystem)
{
    NuvSwapPanelAudioSystem(m_audioSystem, audioSystem, m_advanced.GetHandlerFace(), this);
}

void NuvAuVoiceProMainPanel::EnableWatchdog(bool startHidden)
{
    NuvEnableWatchdog(m_standby, startHidden, *this, *this);
}

void NuvAuVoiceProMainPanel::OnWatchdogStateChanged(bool noneRunning)
{
    m_standby.OnWatchdogStateChanged(noneRunning);
}

void NuvAuVoiceProMainPanel::SetWatchdogWarningText(const std::wstring& text)
{
    m_standby.SetWarningText(0, text);
}

// ---- Create and Destroy.

void NuvAuVoiceProMainPanel::BindButtons(INuvSkinningSource* source)
{
    std::vector<NuvPanelButtonRow> rows;
    for (const ButtonRow& row : kVoiceProButtonTable)
        rows.push_back({&(this->*row.button), row.item, row.id});
    NuvBindPanelButtons(*this, *source, rows, this, m_boundButtons, m_eventHandlers,
                        [this](NuvSkinnableButton& button)
                        {
                            auto& locator = m_locators[&button];
                            locator = std::make_unique<NuvButtonLocator>();
                            // Without the source: no label moves with a
                            // button (the internal-speaker lock hides that
                            // label itself).
                            locator->Build(&button);
                        });
}

void NuvAuVoiceProMainPanel::LayoutSpeakerButtons()
{
    struct OffsetRow
    {
        NuvSkinnableButton* button;
        const wchar_t* property;
        int32_t state;
    };
    const OffsetRow rows[] = {
        {&m_headphones, L"Headphone No Int Offset", 2},
        {&m_headphones, L"Headphone No Ext Offset", 3},
        {&m_external, L"Ext No Int Offset", 2},
        {&m_internal, L"Int No Ext Offset", 3},
    };
    for (const OffsetRow& row : rows)
    {
        INuvSkinningProperty* property = nullptr;
        NuvButtonLocator* locator = FindLocator(row.button);
        if (!locator || !m_source || !m_source->FindProperty(row.property, property) || !property)
            continue;
        if (NuvButtonLocator::State* state = locator->Find(row.state))
        {
            state->button.y += property->GetValue()->intValue;
            state->hidden = false;
            locator->Activate();
        }
    }
    // Without the offsets too: a device without internal (external)
    // speakers never shows their button.
    const std::pair<NuvSkinnableButton*, int32_t> hides[] = {{&m_internal, 2}, {&m_external, 3}};
    for (const auto& [button, state] : hides)
        if (NuvButtonLocator* locator = FindLocator(button))
        {
            if (NuvButtonLocator::State* entry = locator->Find(state))
                entry->hidden = true;
            locator->Activate();
        }
}

bool NuvAuVoiceProMainPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    INuvSkinningSource* source = NuvCreatePanelWindow(*this, instance, parent, style, exStyle, iconId, m_standby);
    if (!source)
        return false;

    NuvApplySkinRegion(m_window, m_windowItem);
    BindButtons(source);
    // Only bound buttons join the groups. Music, Movie and Game join none:
    // content Movie or Game puts both indicators out.
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headphones})
        if (FindLocator(button))
            m_speakerGroup.Add(button);
    source->FindItem(L"Internal Speakers Button Label", m_internalLabel);
    for (NuvSkinnableButton* button : {&m_voice, &m_multimedia})
        if (FindLocator(button))
            m_contentGroup.Add(button);
    LayoutSpeakerButtons();

    NuvBindPanelMeters(*this, *source, m_leftMeter, m_rightMeter, m_eventHandlers);
    const bool result = NuvCreatePanelDrawer(m_advanced, source, instance, *this, [this] { PlaceAdvancedWindow(); });
    NuvReadSkinFlag(*source, L"ContentSpeakerDefaults", m_contentSpeakerDefaults);

    BuildSystemMenu();
    PostCurrentPreset();
    m_eventHandlers.AttachAll();

    // A failed drawer leaves the panel without tray icon and message filter,
    // as the other panels; the watcher runs all the same (the destructor
    // stops it).
    if (result)
    {
        NuvAddPanelTrayIcon(*this, m_window, m_audioSystem, m_standby.IsInStandby() && m_standby.IsStartedHidden(),
                            true);
        m_messages.OnCreate(m_window);
    }
    StartCaptureWatcher();
    return result;
}

void NuvAuVoiceProMainPanel::Destroy()
{
    // Later readings of the watcher find no window and are dropped.
    m_captureWindow.store(nullptr);
    // WM_CLOSE destroys the panel and the destructor comes by again: the
    // second pass must not read back the first one's switch-off and store it
    // as the state to restore.
    if (m_window)
    {
        m_messages.OnDestroy();
        NuvStandbyOnDestroy(m_standby, m_window);
        NuvRemovePanelTrayIcon(*this);
    }
    SavePresetSelections();
    NuvUTSControlHive::Instance().UnregisterHandler(m_advanced.GetHandlerFace());
    if (m_window)
        NuvDestroyPanelWindow(*this, m_advanced, m_devices, m_standby, m_eventHandlers);
}

// ---- Window slots that carry the advanced window along.

void NuvAuVoiceProMainPanel::SetPosition(const NuvSkinPoint& point)
{
    NuvSkinnableWindow::SetPosition(point);
    PlaceAdvancedWindow();
}

void NuvAuVoiceProMainPanel::SetRightToLeft()
{
    NuvSkinnableWindow::SetRightToLeft();
    m_advanced.SetRightToLeft();
}

void NuvAuVoiceProMainPanel::OnHide()
{
    NuvSkinnableWindow::OnHide();
    m_advanced.OnHide();
}

void NuvAuVoiceProMainPanel::OnShow()
{
    NuvSkinnableWindow::OnShow();
    m_advanced.OnShow();
}

void NuvAuVoiceProMainPanel::OnShowWindow(WPARAM wParam, LPARAM lParam)
{
    NuvSkinnableWindow::OnShowWindow(wParam, lParam);
    if (m_advanced.HasWindow())
        m_advanced.Show(wParam != 0 && wParam != 6, 0);
}

void NuvAuVoiceProMainPanel::PlaceAdvancedWindow()
{
    if (!m_advanced.HasWindow())
        return;
    m_advanced.SetPosition(NuvAdvancedWindowPoint(*this, m_source));
    if (!IsOpaque())
        m_advanced.Invalidate();
}

bool NuvAuVoiceProMainPanel::HandleEvent(NuvSkinEvent* event)
{
    return NuvPanelHandleEvent(*this, event, [this] { RefreshMeters(); });
}

// ---- The window procedure.

LRESULT NuvAuVoiceProMainPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // "NuvOASShowWindow" is answered there alone; WM_ENDSESSION and the
    // tray's messages are handled and then go on to the base.
    if (NuvPanelMessagesBeforeBase(*this,
                                   {m_messages, m_presetBook, m_devices, m_audioSystem, kVoiceProSysCommandHelp,
                                    kVoiceProSysCommandAbout, true},
                                   message, wParam, lParam, result))
        return result;
    switch (message)
    {
    case NUVPM_LOCKINTERNALSPEAKERS:
        OnLockInternalSpeakers(wParam != 0);
        break;
    case NUVPM_LOCKEXTERNALSPEAKERS:
        OnLockExternalSpeakers(wParam != 0);
        break;
    case NUVPM_CAPTUREAPOCHANGED:
        ApplyCaptureContent(wParam != 0);
        break;
    default:
        break;
    }
    result = NuvSkinnableWindow::WindowProc(message, wParam, lParam);
    NuvPanelMessagesAfterBase(*this, message, wParam, lParam,
                              [this]
                              {
                                  // Drawn straight to the window, also while it is hidden or minimised.
                                  RefreshMeters();
                                  NuvDrawMeters(m_window, static_cast<INuvEventHandler*>(this),
                                                {&m_leftMeter, &m_rightMeter}, false);
                              });
    return result;
}

// ---- Buttons.

bool NuvAuVoiceProMainPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    const int32_t id = button->GetControlId();
    if (NuvStandbyRefuses(m_standby, id, {kVoiceProOptions, kVoiceProClose, kVoiceProMinimize, kVoiceProHelp}))
    {
        ShowStandbyWarning();
        return false;
    }

    switch (id)
    {
    case kVoiceProHeadphones:
    case kVoiceProExternal:
    case kVoiceProInternal:
    {
        m_speakerGroup.Select(id);
        // On a USB endpoint the one speaker is the device itself: its button
        // is External, its stored type stays Internal.
        const char* speaker = id == kVoiceProHeadphones ? kHeadphone
                              : id == kVoiceProExternal && !m_usbDevice ? kExternal
                                                                          : kInternal;
        NuvSendControlValue(NuvUTSControlValue(kSpeakerType, speaker), HiveFace());
        PostCurrentPreset();
        break;
    }
    case kVoiceProAdvanced:
        m_advanced.ToggleDrawer();
        break;
    default:
        // Close minimises as the Minimize button would, also on a skin
        // without one and in standby. Music, Movie, Game, Voice and
        // Multimedia only show the content: the user does not choose it in
        // this edition.
        NuvPanelCommonButton(*this,
                             {m_power, m_options, kVoiceProPower, kVoiceProOptions, kVoiceProPresets, kVoiceProClose,
                              kVoiceProMinimize, kVoiceProHelp, SC_MINIMIZE},
                             id);
        break;
    }
    return true;
}

NuvSkinnableButton* NuvAuVoiceProMainPanel::FindBoundButton(int32_t id)
{
    for (const ButtonRow& row : kVoiceProButtonTable)
        if (row.id == id && FindLocator(&(this->*row.button)))
            return &(this->*row.button);
    return nullptr;
}

NuvButtonLocator* NuvAuVoiceProMainPanel::FindLocator(NuvSkinnableButton* button)
{
    const auto found = m_locators.find(button);
    return found == m_locators.end() ? nullptr : found->second.get();
}

// ---- What the hive says.

bool NuvAuVoiceProMainPanel::IsAdvancedSender(const void* sender)
{
    return sender == m_advanced.GetHandlerFace();
}

bool NuvAuVoiceProMainPanel::OnSetValues(const NuvUTSControlSettings& batch, const void* sender)
{
    for (const NuvUTSControlValue& value : batch)
    {
        if (NuvTakePresetChoice(*this, value, sender))
            continue;
        if (value.m_name == kGlobalEnable)
            NuvShowPowerState(m_power, *this, value);
        else if (value.m_name == kSpeakerType)
        {
            const std::string& speaker = value.m_textValue;
            m_speakerGroup.Select(speaker == kInternal   ? (m_usbDevice ? kVoiceProExternal : kVoiceProInternal)
                                  : speaker == kExternal ? kVoiceProExternal
                                  : speaker == kHeadphone ? kVoiceProHeadphones
                                                          : -1);
        }
        else if (value.m_name == kContentType)
        {
            // Movie and Game are no members of the group: both indicators go out.
            const std::string& content = value.m_textValue;
            m_contentGroup.Select(content == kMusic   ? kVoiceProMultimedia
                                  : content == kMovie ? kVoiceProMovie
                                  : content == kGame  ? kVoiceProGame
                                  : content == kVoice ? kVoiceProVoice
                                                      : -1);
        }
        else if (value.m_name == kTechnologyType)
        {
            const std::string& technology = value.m_textValue;
            m_contentGroup.Select(technology == kZyraHd     ? kVoiceProMultimedia
                                  : technology == kAurVoice ? kVoiceProVoice
                                                            : -1);
        }
        if (IsAdvancedSender(sender))
            OnAdvancedValueChanged(batch.size() == 1 ? &batch.front() : nullptr);
    }
    return true;
}

// ---- Speaker, content and technology.

int32_t NuvAuVoiceProMainPanel::GetSpeakerIndex()
{
    NuvUTSControlValue value(kSpeakerType, 3);
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return 3;
    // The USB endpoint's Internal is its External button.
    if (m_usbDevice && value.m_textValue == kInternal)
        return 3;
    return SpeakerIndexOf(value);
}

int32_t NuvAuVoiceProMainPanel::GetContentIndex()
{
    NuvUTSControlValue value(kContentType, 0);
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return 0;
    return ContentIndexOf(value);
}

int32_t NuvAuVoiceProMainPanel::GetPresetKey()
{
    return PresetKey(GetSpeakerIndex(), GetContentIndex());
}

void NuvAuVoiceProMainPanel::SelectTechnology()
{
    if (!m_audioSystem)
        return;
    NuvSendControlValue(NuvUTSControlValue(kTechnologyType, GetContentIndex() == 2 ? kZyraHd : kAurVoice), HiveFace());
}

void NuvAuVoiceProMainPanel::ApplySettings(bool refreshAll)
{
    if (refreshAll)
        RefreshAll();
    SelectTechnology();
    NuvApplyCurrentPreset(*this, m_presetBook);
}

// ---- The speaker locks.

void NuvAuVoiceProMainPanel::OnLockInternalSpeakers(bool lock)
{
    INuvSkinningDrawer* label = nullptr;
    if (m_internalLabel)
        m_internalLabel->GetDrawer(label);
    if (lock)
    {
        NuvUTSControlValue speaker(kSpeakerType, 0);
        if (NuvUTSControlHive::Instance().GetControl(speaker) && speaker.m_textValue == kInternal)
            NuvSendControlValue(NuvUTSControlValue(kSpeakerType, m_usbDevice ? kInternal : kExternal), nullptr);
    }
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headphones})
        if (NuvButtonLocator* locator = FindLocator(button))
            locator->Apply(lock ? 2 : 0);
    if (label)
    {
        if (lock)
            label->Hide();
        else
            label->Show();
    }
    RefreshToolTips(nullptr);
}

void NuvAuVoiceProMainPanel::OnLockExternalSpeakers(bool lock)
{
    if (lock)
    {
        NuvUTSControlValue speaker(kSpeakerType, 0);
        if (NuvUTSControlHive::Instance().GetControl(speaker) && speaker.m_textValue == kExternal)
            NuvSendControlValue(NuvUTSControlValue(kSpeakerType, kHeadphone), nullptr);
    }
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headphones})
        if (NuvButtonLocator* locator = FindLocator(button))
            locator->Apply(lock ? 3 : 0);
    RefreshToolTips(nullptr);
}

// ---- The audio system's events and the devices.

void NuvAuVoiceProMainPanel::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value)
{
    if (NuvPanelDeviceEvent(
            m_window, event, value, [this] { BuildDevicesMenu(); },
            [this](int32_t index) { OnCurrentDeviceChanged(index); }))
        return;
    if (event != NuvAudioSystemEvent::DeviceSettingsChanged)
        return;
    m_standby.Switch().OnEndpointWritten();
    // No jack handling in this edition: the settings are applied again.
    m_messages.PostReapplySettings(m_window);
}

void NuvAuVoiceProMainPanel::OnCurrentDeviceChanged(int32_t index)
{
    if (!m_devices.TakeCurrent(m_audioSystem, index, m_presetBook.Table()))
        return;
    m_standby.Switch().OnEndpointChanged(m_devices.CurrentIdText());
    OnCurrentDeviceChecked();
    ApplySettings(m_window != nullptr);
}

void NuvAuVoiceProMainPanel::OnCurrentDeviceChecked()
{
    if (!m_devices.CheckCurrent())
        return;
    // A device no listed endpoint matches keeps the flag as it was.
    if (const std::optional<bool> usb = m_devices.CurrentEndpointIsUsb())
    {
        m_usbDevice = *usb;
        if (m_window)
            ::PostMessageW(m_window, NUVPM_LOCKINTERNALSPEAKERS, m_usbDevice ? 1 : 0, 0);
    }

    // The device's machine configuration: these three values are all this
    // edition reads of it.
    NuvUTSControlSettings configuration;
    NuvTuningTable* table = m_presetBook.Table();
    if (table && table->GetPreset(kConfigurationPreset, configuration))
    {
        int32_t value = 0;
        if (FindInt(configuration, kConfigUnlockSpeakers, value) && value != 0)
            for (NuvSkinnableButton* button : {&m_headphones, &m_external, &m_internal})
                button->ClearStateFlag(SkinStateDisabled, true);
        if (m_window)
        {
            if (FindInt(configuration, kConfigDesktopSystem, value) && value != 0)
                ::PostMessageW(m_window, NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
            else if (FindInt(configuration, kConfigKorvia, value) && value != 0)
                ::PostMessageW(m_window, NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
        }
    }
    ApplySettings(m_window != nullptr);
}

// ---- The capture watcher.

void NuvAuVoiceProMainPanel::StartCaptureWatcher()
{
    m_captureWindow.store(m_window);
    m_captureWatchRequest.mutexName = kCaptureApoMutexName;
    m_captureWatchRequest.pollInterval = 300;
    m_captureWatchRequest.callback = &CaptureApoContentCallback;
    m_captureWatchRequest.userValue = this;
    (void)m_captureWatcher.Start(m_captureWatchRequest);
    // The first reading has been applied; a later one waits for this.
    nuv::ScopedLock lock(m_panelLock);
}

bool NuvAuVoiceProMainPanel::CaptureApoContentCallback(int present, void* userValue)
{
    auto* panel = static_cast<NuvAuVoiceProMainPanel*>(userValue);
    if (!panel)
        return true;
    nuv::ScopedLock lock(panel->m_panelLock);
    const HWND window = panel->m_captureWindow.load();
    if (!window)
        return true;
    if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId())
    {
        panel->ApplyCaptureContent(present != 0);
        return true;
    }
    // The hive has no lock and drops a batch that meets one in progress: the
    // GUI thread sends it. A post Windows refuses makes the watcher forget
    // its state, so a later reading reports the presence again.
    return NuvPostWatcherReport(window, NUVPM_CAPTUREAPOCHANGED, present != 0 ? 1 : 0);
}

void NuvAuVoiceProMainPanel::ApplyCaptureContent(bool present)
{
    NuvUTSControlValue override(kVxlOverride, 0);
    if (!NuvUTSControlHive::Instance().GetControl(override))
        override.m_intValue = 0;
    const int32_t before = GetContentIndex();
    NuvSendControlValue(NuvUTSControlValue(kContentType, override.m_intValue == 1 && present ? kVoice : kMusic), nullptr);
    // A call's start or end is a new pair: its technology and preset follow
    // at once, so the drawer shows the call's controls (or the music's) as
    // the indicator does, not from the next apply on.
    if (GetContentIndex() != before)
        ApplySettings(false);
}

// ---- Meters.


void NuvAuVoiceProMainPanel::RefreshMeters()
{
    NuvRefreshMeters(m_audioSystem, m_leftMeter, m_rightMeter);
}

// ---- The shared steps, with this panel's tables.

void NuvAuVoiceProMainPanel::SetTuningTable(NuvTuningTable* table)
{
    // What a save read late reaches the device and the drawer as a re-apply
    // asked from outside does.
    m_presetBook.OnLateRead([this] { m_messages.PostReapplySettings(m_window); });
    m_presetBook.SetTuningTable(table, m_source, AdvancedControlNames(), m_audioSystem,
                                &NuvAppendControlNames<NuvTechStringsWrapper_PEAKRA, NuvTechStringsWrapper_ZYRAHD,
                                                       NuvTechStringsWrapper_AMHD, NuvTechStringsWrapper_RDHP,
                                                       NuvTechStringsWrapper_LVW, NuvTechStringsWrapper_AurVoice>);
}

NuvStringList NuvAuVoiceProMainPanel::AdvancedControlNames()
{
    NuvStringList names;
    m_advanced.GetControlNames(names, true);
    return names;
}

bool NuvAuVoiceProMainPanel::SelectPreset(int32_t key, int32_t index)
{
    return NuvSelectPresetLit(m_presetBook, m_advanced, key, index);
}

void NuvAuVoiceProMainPanel::PostCurrentPreset()
{
    m_presetBook.PostCurrent(m_window, GetPresetKey());
}

void NuvAuVoiceProMainPanel::SavePresetSelections()
{
    m_presetBook.SaveSelections();
}

void NuvAuVoiceProMainPanel::OnUserSettingsSelected()
{
    NuvTakeUserPreset(*this, m_presetBook);
}

void NuvAuVoiceProMainPanel::OnDefaultSettingsSelected()
{
    NuvTakeDefaultPresets(*this, m_presetBook, m_contentSpeakerDefaults);
}

void NuvAuVoiceProMainPanel::RefreshAll()
{
    if (m_audioSystem)
    {
        NuvStringList names = AdvancedControlNames();
        names.emplace_back(kGlobalEnable);
        names.emplace_back(kSpeakerType);
        names.emplace_back(kContentType);
        names.emplace_back(kTechnologyType);
        m_audioSystem->RefreshControls(names);
    }
    m_presetBook.RestoreSelections();
}

bool NuvAuVoiceProMainPanel::OnAdvancedValueChanged(const NuvUTSControlValue* value)
{
    return NuvTakeAdvancedChange(*this, m_presetBook, m_advanced, m_audioSystem, value, AdvancedControlNames(),
                                 m_source);
}

void NuvAuVoiceProMainPanel::ShowPresetsMenu()
{
    m_presetBook.ShowMenu(m_window, GetPresetKey(), m_presets);
}

void NuvAuVoiceProMainPanel::BuildSystemMenu()
{
    NuvBuildPanelSystemMenu(m_window, kVoiceProSysCommandHelp, kVoiceProSysCommandAbout,
                            [this] { BuildDevicesMenu(); });
}

void NuvAuVoiceProMainPanel::BuildDevicesMenu()
{
    m_devices.Build(m_window, m_audioSystem, [this] { OnCurrentDeviceChecked(); });
}

void NuvAuVoiceProMainPanel::ShowAbout()
{
    // Unlike the Sound panel's, the drawer and the other windows stay enabled.
    NuvShowAboutBox(m_instance, m_window, m_source, false);
}

void NuvAuVoiceProMainPanel::ShowHelp()
{
    ::ShowHelp(m_source);
}

void NuvAuVoiceProMainPanel::SetStandby(NuvProcessingHold reason, bool on)
{
    NuvSetStandby(m_standby, reason, on, *this, *this);
}

void NuvAuVoiceProMainPanel::SaveStandbyState()
{
    NuvSaveStandbyState(m_standby, m_window);
}

void NuvAuVoiceProMainPanel::ShowStandbyWarning()
{
    ::ShowStandbyWarning(m_standby, m_window);
}

// ---- The tray icon's three.

void NuvAuVoiceProMainPanel::ToggleProcessing()
{
    OnButtonClicked(&m_power);
}

void NuvAuVoiceProMainPanel::Quit()
{
    NuvQuitMainPanel(*this, *this);
}

void NuvAuVoiceProMainPanel::RestorePanel()
{
    NuvRestoreMainPanel(m_window);
}
