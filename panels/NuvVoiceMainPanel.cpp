#include "NuvVoiceMainPanel.h"

#include <algorithm>

#include "NuvAurelAboutBox.h"
#include "NuvAurelPreferences.h"
#include "NuvGuidText.h"
#include "NuvListPanelEndpoints.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelMessages.h"
#include "NuvPanelSelection.h"
#include "NuvPanelShellCalls.h"
#include "NuvPanelWindows.h"
#include "NuvShellState.h"
#include "NuvSkinningClipping.h"
#include "NuvSkinningProperty.h"
#include "NuvStringHandler.h"
#include "NuvTechStringsWrapper.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowMessageFilter.h"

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
constexpr int32_t kFirstVoiceKey = 24;
constexpr int32_t kLastVoiceKey = 29;
// "BQ-Speaker Size" in the bass technology's catalogue.
constexpr int32_t kBasquoSizeControl = 4;

// The WM_POPUPSYSTEMMENU message, which mingw names nowhere.
constexpr UINT kPopupSystemMenu = 0x313;

constexpr const wchar_t* kAboutNotice = L"Copyright (C) Nuv Labs.";
constexpr const wchar_t* kAboutAddress = L"www.example.com";

// A position update after WM_DISPLAYCHANGE or WM_EXITSIZEMOVE moves the
// window, which may bring another such message: that one is skipped.
bool g_placingWindow = false;
// Creating the user preset copies the drawer's controls into it through a
// nested OnAdvancedValueChanged; no deeper.
bool g_creatingUserPreset = false;

NuvUserPreferences* Preferences()
{
    return NuvAurelPreferences::Instance().GetUserPreferences();
}

// The speaker index a hive value stands for: by its text where the text is
// one of the grid's, else the value's integer.
int32_t SpeakerIndexOf(const NuvUTSControlValue& value)
{
    if (value.IsText())
    {
        const int32_t index = SpeakerIndexFromText(value.m_textValue);
        if (index >= 0)
            return index;
    }
    return value.m_intValue;
}
} // namespace

void ResetVoicePanelProcessState()
{
    g_placingWindow = false;
    g_creatingUserPreset = false;
}

// ---- Construction.

const NuvVoiceMainPanel::ButtonRow NuvVoiceMainPanel::kButtonTable[] = {
    {&NuvVoiceMainPanel::m_power, L"Power Button", kVoicePower},
    {&NuvVoiceMainPanel::m_headset, L"Headset Button", kVoiceHeadset},
    {&NuvVoiceMainPanel::m_external, L"External Speakers Button", kVoiceExternal},
    {&NuvVoiceMainPanel::m_internal, L"Internal Speakers Button", kVoiceInternal},
    {&NuvVoiceMainPanel::m_close, L"Close Button", kVoiceClose},
    {&NuvVoiceMainPanel::m_minimize, L"Minimize Button", kVoiceMinimize},
    {&NuvVoiceMainPanel::m_help, L"Help Button", kVoiceHelp},
    {&NuvVoiceMainPanel::m_options, L"Options Button", kVoiceOptions},
    {&NuvVoiceMainPanel::m_presets, L"Presets Button", kVoicePresets},
};

NuvVoiceMainPanel::NuvVoiceMainPanel() : NuvSkinnableWindow(L"NuvSkinVoiceWindow")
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
    m_eventHandlers.DetachAll();
    for (NuvSkinnableButton* button : m_boundButtons)
        button->RemoveHandler(this);
    RemoveDevicesMenu();
}

const wchar_t* NuvVoiceMainPanel::VoiceSelectionName(int32_t key)
{
    switch (key)
    {
    case kFirstVoiceKey + 1:
        return L"SEL_VOICE_INT";
    case kFirstVoiceKey + 2:
        return L"SEL_VOICE_HP";
    case kFirstVoiceKey + 3:
        return L"SEL_VOICE_EXT";
    default:
        return nullptr;
    }
}

// ---- The contract.

void NuvVoiceMainPanel::SetAudioSystem(INuvAudioSystem* audioSystem)
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (m_audioSystem)
    {
        hive.UnregisterHandler(m_advanced.GetHandlerFace());
        m_audioSystem->Unadvise(this);
    }
    m_audioSystem = audioSystem;
    if (m_audioSystem)
    {
        hive.RegisterHandler(m_advanced.GetHandlerFace());
        m_audioSystem->Advise(this);
    }
}

void NuvVoiceMainPanel::SetTuningTable(NuvTuningTable* table)
{
    m_userPresetsEnabled = false;
    INuvSkinningProperty* property = nullptr;
    if (m_source && m_source->FindProperty(L"UserPresets", property) && property)
        m_userPresetsEnabled = property->GetValue()->text == L"true";

    if (table)
        m_presetLists.clear();
    m_tuningTable = table;
    if (!table)
        return;

    NuvStringList filter;
    m_advanced.GetControlNames(filter, true);
    table->SetControlFilter(filter);
    table->Load();
    if (m_audioSystem)
    {
        VARIANT id;
        ::VariantInit(&id);
        if (m_audioSystem->GetProperty(NuvAudioProperty::CurrentDevice, id))
        {
            // A kernel device path is no GUID: the table's default device serves it.
            NuvGuidText device;
            if (id.vt == VT_BSTR && id.bstrVal)
                device.SetText(id.bstrVal);
            table->SelectDevice(device);
        }
        ::VariantClear(&id);
    }
    if (m_presetControlNames.empty())
    {
        NuvTechStringsWrapper_PEAKRA().GetControlNames(m_presetControlNames);
        NuvTechStringsWrapper_AurVoice().GetControlNames(m_presetControlNames);
    }

    // The lists of every pair, of which this panel keeps the Voice ones.
    NuvBuildPresetLists(*table, m_source, m_userPresetsEnabled, m_presetLists);
    for (auto it = m_presetLists.begin(); it != m_presetLists.end();)
        it = it->first >= kFirstVoiceKey && it->first <= kLastVoiceKey ? std::next(it) : m_presetLists.erase(it);
}

void NuvVoiceMainPanel::EnableWatchdog(bool startHidden)
{
    m_standby.Enable(startHidden);
    if (!startHidden)
    {
        Show(true, 0);
        if (NuvShellState::Instance().m_trayIcon)
            Add();
    }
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

void NuvVoiceMainPanel::BindButtons(INuvSkinningSource* source)
{
    for (const ButtonRow& row : kButtonTable)
    {
        INuvSkinningItem* item = nullptr;
        if (!source->FindItem(row.item, item) || !item)
            continue;
        NuvSkinnableButton& button = this->*row.button;
        if (IsLowFrameRate())
            button.SetOwner(static_cast<INuvEventHandler*>(this));
        button.AttachItem(item);
        button.SetControlId(row.id);
        button.AddHandler(this);
        button.SetStateFlag(SkinStateOff, true);
        m_boundButtons.push_back(&button);
        m_eventHandlers.Add(&button);
    }
}

NuvSkinnableButton* NuvVoiceMainPanel::FindBoundButton(int32_t id)
{
    for (NuvSkinnableButton* button : m_boundButtons)
        if (button->GetControlId() == id)
            return button;
    return nullptr;
}

bool NuvVoiceMainPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    if (!NuvSkinnableWindow::Create(instance, parent, style, exStyle | WS_EX_APPWINDOW, iconId))
        return false;
    // A watchdog report that came before the window is applied here, on the
    // GUI thread, before the shell shows the window.
    m_standby.AttachWindow(m_window);

    INuvSkinningSource* source = nullptr;
    if (!GetSource(source) || !source)
        return false;

    INuvSkinningClipping* clipping = nullptr;
    if (m_windowItem && m_windowItem->GetClipping(clipping) && clipping)
    {
        HRGN region = nullptr;
        if (clipping->GetRegion(&region, 0, 0, true) && region)
            ::SetWindowRgn(m_window, region, FALSE);
    }

    BindButtons(source);
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headset})
        if (std::find(m_boundButtons.begin(), m_boundButtons.end(), button) != m_boundButtons.end())
            m_speakerGroup.Add(button);

    // The meters follow the frame timer (HandleEvent); a low-frame-rate skin
    // draws no frames to follow.
    if (!IsLowFrameRate())
        for (auto [meter, name] : {std::pair{&m_leftMeter, L"Left Meter"}, std::pair{&m_rightMeter, L"Right Meter"}})
        {
            INuvSkinningItem* item = nullptr;
            if (source->FindItem(name, item) && item)
            {
                meter->AttachItem(item);
                m_eventHandlers.Add(meter);
            }
        }

    bool result = true;
    if (m_advanced.Initialize(source, L"Advanced Window"))
    {
        m_advanced.SetFrameInterval(GetFrameInterval());
        result = m_advanced.Create(instance, m_window, WS_POPUP, WS_EX_LAYERED, 0);
        if (result)
        {
            PlaceAdvancedWindow();
            m_advanced.SetBasquoInterpreter(this);
        }
    }

    BuildSystemMenu();
    RefreshAll();
    PostCurrentPreset();
    m_eventHandlers.AttachAll();
    if (!result)
        return false;

    if (NuvShellState::Instance().m_trayIcon)
        Init(m_window, dynamic_cast<INuvUTSControlHandler*>(m_audioSystem), false, FindBoundButton(kVoicePower));
    NuvAdmitWindowMessage(m_window, NuvShowWindowMessage());
    return true;
}

void NuvVoiceMainPanel::Destroy()
{
    // WM_CLOSE destroys the panel and the destructor comes by again: the
    // icon and the drawer go while the window exists.
    if (m_window && NuvShellState::Instance().m_trayIcon)
        Remove();
    SavePresetSelections();
    NuvUTSControlHive::Instance().UnregisterHandler(m_advanced.GetHandlerFace());
    if (!m_window)
        return;
    if (m_advanced.HasWindow())
        m_advanced.Destroy();
    RemoveDevicesMenu();
    m_standby.DetachWindow();
    m_eventHandlers.DetachAll();
    NuvSkinnableWindow::Destroy();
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
    NuvSkinPoint position;
    GetPosition(position);
    INuvSkinningItem* spawn = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (m_source && m_source->FindItem(L"Advanced Spawn Point", spawn) && spawn && spawn->GetPlacement(placement) &&
        placement)
    {
        const NuvSkinRect rect = placement->GetRect();
        position.x += rect.x;
        position.y += rect.y;
    }
    m_advanced.SetPosition(position);
    if (!IsOpaque())
        m_advanced.Invalidate();
}

bool NuvVoiceMainPanel::HandleEvent(NuvSkinEvent* event)
{
    if (event)
    {
        if (event->type == SkinEventPaint && !IsLowFrameRate())
            RefreshMeters();
        else if (event->type == SkinEventControlChanged)
            Invalidate();
    }
    return NuvSkinnableWindow::HandleEvent(event);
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
    // Whatever it asks, and in standby too: the shell's second start and the
    // installer only ever bring this panel back.
    if (message == NuvShowWindowMessage())
    {
        RestorePanel();
        return 0;
    }

    switch (message)
    {
    case WM_ENDSESSION:
        SavePresetSelections();
        break;
    case WM_HELP:
        ShowHelp();
        break;
    case WM_COMMAND:
    {
        const UINT command = LOWORD(wParam);
        if (command >= kNuvPresetCommandFirst && command <= kNuvPresetCommandLast)
        {
            if (SelectPreset(GetPresetKey(), static_cast<int32_t>(command - kNuvPresetCommandFirst)))
                SavePresetSelections();
        }
        else
            OnMenuCommand(command);
        break;
    }
    case WM_SYSCOMMAND:
        if (wParam == kNuvVoiceSysCommandHelp)
            ShowHelp();
        else if (wParam == kNuvVoiceSysCommandAbout)
            ShowAbout();
        else if ((wParam == SC_MINIMIZE || wParam == SC_CLOSE) && NuvShellState::Instance().m_trayIcon)
        {
            Show(false, 0);
            NuvCloseOwnDialog(m_window);
            return 0;
        }
        else if (wParam >= kNuvDeviceCommandFirst && wParam <= kNuvDeviceCommandLast)
            SelectDeviceCommand(static_cast<int32_t>(wParam));
        break;
    case NUVPM_REAPPLYSETTINGS:
        ApplySettings(true);
        break;
    case NUVPM_WATCHDOGSTANDBY:
    case NUVPM_DEVICESTANDBY:
        SetStandby(wParam != 0);
        break;
    case NUVPM_LOCKINTERNALSPEAKERS:
        OnInternalSpeakersLock(wParam != 0);
        break;
    case NUVPM_DEVICESCHANGED:
        OnDevicesChanged();
        break;
    case NUVPM_TRAYNOTIFY:
        OnTrayMessage(wParam, lParam);
        break;
    default:
        break;
    }

    const LRESULT result = NuvSkinnableWindow::WindowProc(message, wParam, lParam);

    switch (message)
    {
    case WM_DISPLAYCHANGE:
    case WM_EXITSIZEMOVE:
        Invalidate();
        if (m_window && IsOpaque() && !g_placingWindow)
        {
            g_placingWindow = true;
            RECT rect{};
            ::GetWindowRect(m_window, &rect);
            SetPosition(NuvSkinPoint{rect.left, rect.top});
            g_placingWindow = false;
        }
        break;
    case WM_LBUTTONDOWN:
        // No skinned control took the mouse: the window is dragged from any
        // free spot.
        if (m_window && !NuvCapture::Instance().captured)
        {
            ::ReleaseCapture();
            ::PostMessageW(m_window, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        }
        break;
    default:
        break;
    }
    return result;
}

// ---- Buttons.

void NuvVoiceMainPanel::SendValue(const NuvUTSControlValue& value, const void* sender)
{
    NuvUTSControlSettings batch;
    batch.push_back(value);
    NuvUTSControlHive::Instance().SetControlValues(batch, sender);
}

bool NuvVoiceMainPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    // No click is refused in standby: the panel only ever leaves it by the
    // watchdog or a device, and Power then says what processing will be.
    const int32_t id = button->GetControlId();
    switch (id)
    {
    case kVoicePower:
        SendValue(NuvUTSControlValue(kGlobalEnable, (m_power.GetState() & SkinStateOn) ? 0 : 1), HiveFace());
        break;
    case kVoiceHeadset:
    case kVoiceExternal:
    case kVoiceInternal:
    {
        m_speakerGroup.Select(id);
        const char* speaker = id == kVoiceHeadset ? kHeadphone : id == kVoiceExternal ? kExternal : kInternal;
        // A USB device is its own speaker: the back end knows it as Internal.
        if (m_usbDevice && id == kVoiceExternal)
            speaker = kInternal;
        SendValue(NuvUTSControlValue(kSpeakerType, speaker), HiveFace());
        PostCurrentPreset();
        break;
    }
    case kVoiceOptions:
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        POINT corner{};
        if (m_options.GetItem(item) && item && item->GetPlacement(placement) && placement)
            corner = POINT{placement->GetRect().x, placement->GetRect().y};
        ::ClientToScreen(m_window, &corner);
        // Each half keeps its own sign: a window on a monitor left of the
        // primary one has a negative x.
        ::PostMessageW(m_window, kPopupSystemMenu, 0, MAKELPARAM(LOWORD(corner.x), LOWORD(corner.y)));
        break;
    }
    case kVoicePresets:
        ShowPresetsMenu();
        break;
    case kVoiceClose:
        if (NuvShellState::Instance().m_minimizeOnClose)
            ::SendMessageW(m_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else
            ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        break;
    case kVoiceMinimize:
        ::SendMessageW(m_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case kVoiceHelp:
        ::SendMessageW(m_window, WM_HELP, 0, 0);
        break;
    default:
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
        {
            const bool enabled = value.m_intValue == 1;
            m_power.SetStateFlag(enabled ? SkinStateOn : SkinStateOff, true);
            if (NuvShellState::Instance().m_trayIcon)
                Update(false, enabled);
        }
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

void NuvVoiceMainPanel::ToggleProcessing()
{
    if (FindBoundButton(kVoicePower))
        OnButtonClicked(&m_power);
}

void NuvVoiceMainPanel::Quit()
{
    Remove();
    ::PostQuitMessage(0);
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
        SendValue(NuvUTSControlValue(kTechnologyType, "AURGLOB-AURVOICE"), HiveFace());
}

void NuvVoiceMainPanel::OnInternalSpeakersLock(bool lock)
{
    if (lock)
    {
        NuvUTSControlValue current;
        current.m_name = kSpeakerType;
        if (NuvUTSControlHive::Instance().GetControl(current) && current.m_textValue == kInternal)
            SendValue(NuvUTSControlValue(kSpeakerType, m_usbDevice ? kInternal : kExternal), nullptr);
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

NuvPresetList* NuvVoiceMainPanel::CurrentPresetList()
{
    const auto found = m_presetLists.find(GetPresetKey());
    return found == m_presetLists.end() ? nullptr : &found->second;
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
    NuvUserPreferences* preferences = Preferences();
    for (auto& [key, list] : m_presetLists)
    {
        const wchar_t* name = VoiceSelectionName(key);
        if (!name)
            continue;
        int stored = -1;
        if (preferences)
            preferences->GetInt(name, stored, -1);
        // A stored index the list does not have falls back to the default.
        if (stored == -1 || !list.Select(stored))
            list.Select(list.GetDefaultIndex());
    }
}

void NuvVoiceMainPanel::SavePresetSelections()
{
    NuvUserPreferences* preferences = Preferences();
    if (!preferences)
        return;
    for (const auto& [key, list] : m_presetLists)
        if (const wchar_t* name = VoiceSelectionName(key); name && list.GetCurrentIndex() != -1)
            preferences->SetInt(name, list.GetCurrentIndex());
}

void NuvVoiceMainPanel::OnDefaultSettingsSelected()
{
    for (auto& [key, list] : m_presetLists)
        if (list.GetDefaultIndex() != -1)
            list.Select(list.GetDefaultIndex());
    SavePresetSelections();
    PostCurrentPreset();
}

void NuvVoiceMainPanel::PostCurrentPreset()
{
    const NuvPresetList* list = CurrentPresetList();
    if (list && list->GetCurrentIndex() != -1)
        PostToWindow(WM_COMMAND, kNuvPresetCommandFirst + UINT(list->GetCurrentIndex()));
}

bool NuvVoiceMainPanel::SelectPreset(int32_t key, int32_t index)
{
    const auto found = m_presetLists.find(key);
    if (found == m_presetLists.end() || !m_tuningTable)
        return false;
    NuvPresetList& list = found->second;
    const std::string name = list.GetPresetId(index);
    if (index < 0 || name.empty())
        return false;
    const bool result = m_tuningTable->ApplyPreset(name, m_presetControlNames);
    list.Select(index);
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
    if (m_window)
    {
        PostCurrentPreset();
        return;
    }
    // The windowless modes apply the preset at once: nothing would handle a
    // posted command.
    if (NuvPresetList* list = CurrentPresetList(); list && list->GetCurrentIndex() != -1)
        SelectPreset(GetPresetKey(), list->GetCurrentIndex());
}

bool NuvVoiceMainPanel::OnAdvancedValueChanged(const NuvUTSControlValue* value)
{
    if (!m_audioSystem || !m_tuningTable)
        return false;
    NuvPresetList* list = CurrentPresetList();
    int32_t previous = -1;
    if (list)
    {
        previous = list->GetCurrentIndex();
        list->Select(-1);
    }
    if (!m_userPresetsEnabled)
        return true;
    if (!list)
        return false;

    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    const int32_t user = list->GetUserIndex();
    if (user != -1)
    {
        list->Select(user);
        const std::string preset = list->GetPresetId(user);
        if (value && previous == user)
        {
            NuvUTSControlValue current;
            current.m_name = value->m_name;
            if (hive.GetControl(current))
                m_tuningTable->SetPresetControl(preset, current);
        }
        else
        {
            NuvStringList names;
            m_advanced.GetControlNames(names, true);
            for (const std::string& control : names)
            {
                NuvUTSControlValue current(control, 0);
                if (hive.GetControl(current))
                    m_tuningTable->SetPresetControl(preset, current);
            }
        }
        SavePresetSelections();
        return true;
    }
    if (!g_creatingUserPreset)
    {
        g_creatingUserPreset = true;
        std::string name;
        MakeVoiceUserPresetName(GetSpeakerIndex(), name);
        std::wstring display;
        GetPresetDisplayName(name, display, m_source);
        list->Add(name, display, true, false);
        OnAdvancedValueChanged(nullptr);
        g_creatingUserPreset = false;
    }
    return false;
}

void NuvVoiceMainPanel::ShowPresetsMenu()
{
    NuvPresetList* list = CurrentPresetList();
    if (!list || !m_window)
        return;
    HMENU popup = ::CreatePopupMenu();
    if (!popup)
        return;
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        const std::wstring text = list->GetDisplayName(i);
        ::AppendMenuW(popup, MF_STRING | (i == list->GetCurrentIndex() ? MF_CHECKED : 0),
                      kNuvPresetCommandFirst + UINT(i), text.c_str());
    }
    NuvStringHandler::Instance().SetMenuDirection(popup);
    POINT corner{};
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (m_presets.GetItem(item) && item && item->GetPlacement(placement) && placement)
    {
        const NuvSkinRect rect = placement->GetRect();
        corner = POINT{rect.x, rect.y + rect.height};
    }
    ::ClientToScreen(m_window, &corner);
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, corner.x, corner.y, 0, m_window, nullptr);
    ::DestroyMenu(popup);
}

// ---- The system menu, help and About.

void NuvVoiceMainPanel::BuildSystemMenu()
{
    HMENU menu = ::GetSystemMenu(m_window, FALSE);
    if (!menu)
        return;
    const NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.SetMenuDirection(menu);
    const int count = ::GetMenuItemCount(menu);
    const UINT position = count > 0 ? UINT(count - 1) : UINT(-1);
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    BuildDevicesMenu();
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, kNuvVoiceSysCommandAbout,
                  strings.GetString(L"Menu About"));
    const std::wstring help = std::wstring(strings.GetString(L"Menu Help")) + L"\tF1";
    ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, kNuvVoiceSysCommandHelp, help.c_str());
}

std::wstring NuvVoiceMainPanel::ItemText(const wchar_t* name, bool* found) const
{
    INuvSkinningItem* item = nullptr;
    const bool exists = m_source && m_source->FindItem(name, item) && item;
    if (found)
        *found = exists;
    const wchar_t* text = exists ? item->GetText() : nullptr;
    return text ? text : L"";
}

void NuvVoiceMainPanel::ShowHelp()
{
    std::wstring path = NuvShellState::Instance().m_helpFile;
    const std::wstring topic = ItemText(L"Help Topic");
    if (!topic.empty())
        path += L"::/" + topic + L">Main";
    NuvShowHelpPath(path);
}

void NuvVoiceMainPanel::OpenAboutLink(void* panel)
{
    auto* self = static_cast<NuvVoiceMainPanel*>(panel);
    if (!self || !self->m_source)
        return;
    const std::wstring target = self->ItemText(L"About Link URL");
    // Only a web address: the skin would otherwise name any program to run.
    if (!target.empty() && NuvIsWebAddress(target))
        NuvOpenLink(target);
}

void NuvVoiceMainPanel::ShowAbout()
{
    std::wstring info = kAboutNotice;
    std::wstring link = kAboutAddress;
    std::wstring title;
    if (m_source)
    {
        bool found = false;
        std::wstring text = ItemText(L"About Info", &found);
        if (found)
            info = text;
        text = ItemText(L"About Link", &found);
        if (found)
            link = text;
        if (m_window)
        {
            wchar_t buffer[1023] = {};
            ::GetWindowTextW(m_window, buffer, 1023);
            title = buffer;
        }
    }
    const NuvShellState& shell = NuvShellState::Instance();
    std::wstring body = info + L"\n\r\n\r";
    if (!shell.m_versionText2.empty())
        body += shell.m_versionText2 + L"\n\r";
    body += shell.m_versionText;
    // The drawer stays enabled while the box is up.
    NuvAurelAboutBox box(m_instance, m_window, &OpenAboutLink, this);
    box.Show(title, body, link);
}

// ---- Meters.

void NuvVoiceMainPanel::RefreshMeters()
{
    if (!m_audioSystem)
        return;
    VARIANT levels;
    ::VariantInit(&levels);
    m_audioSystem->GetProperty(NuvAudioProperty::MeterLevels2, levels);
    uint64_t word = 0;
    VARIANT number;
    ::VariantInit(&number);
    if (levels.vt != VT_EMPTY && SUCCEEDED(::VariantChangeType(&number, &levels, 0, VT_UI8)))
        word = number.ullVal;
    ::VariantClear(&number);
    ::VariantClear(&levels);
    m_leftMeter.SetValue(int32_t((word & 0xFF) * 100 / 255));
    m_rightMeter.SetValue(int32_t(((word >> 8) & 0xFF) * 100 / 255));
}

// ---- The audio system's events and the devices.

void NuvVoiceMainPanel::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value)
{
    switch (event)
    {
    case NuvAudioSystemEvent::DeviceRemoved:
        PostToWindow(NUVPM_DEVICESCHANGED, 0);
        break;
    case NuvAudioSystemEvent::DeviceActivated:
        BuildDevicesMenu();
        break;
    case NuvAudioSystemEvent::CurrentDeviceChanged:
        OnCurrentDeviceChanged(value);
        break;
    case NuvAudioSystemEvent::DeviceSettingsChanged:
        PostToWindow(NUVPM_REAPPLYSETTINGS, 0);
        break;
    default:
        break;
    }
}

void NuvVoiceMainPanel::OnCurrentDeviceChanged(int32_t index)
{
    if (!m_audioSystem)
        return;
    std::vector<NuvAudioDeviceEntry> devices;
    m_audioSystem->GetDevices(devices, false);
    if (index < 0 || static_cast<size_t>(index) >= devices.size())
        return;
    // Also for the entry already current: the same device checked again.
    m_currentDevice = devices[size_t(index)];
    if (m_tuningTable)
    {
        NuvGuidText device;
        if (m_currentDevice.m_id.vt == VT_BSTR && m_currentDevice.m_id.bstrVal)
            device.SetText(m_currentDevice.m_id.bstrVal);
        m_tuningTable->SelectDevice(device);
    }
    OnCurrentDeviceChecked();
    ApplySettings(m_window != nullptr);
}

void NuvVoiceMainPanel::OnDevicesChanged()
{
    if (m_audioSystem)
    {
        std::vector<NuvAudioDeviceEntry> devices;
        m_audioSystem->GetDevices(devices, false);
        const bool currentListed = std::any_of(devices.begin(), devices.end(), [this](const NuvAudioDeviceEntry& entry)
                                               { return DeviceEntryEquals(entry, m_currentDevice); });
        if (!devices.empty() && !currentListed)
            m_audioSystem->SetProperty(NuvAudioProperty::CurrentDevice, devices.front().m_id);
    }
    BuildDevicesMenu();
}

void NuvVoiceMainPanel::SelectDeviceCommand(int32_t command)
{
    if (!m_audioSystem)
        return;
    const auto found = m_deviceCommands.find(command);
    if (found != m_deviceCommands.end())
        m_audioSystem->SetProperty(NuvAudioProperty::CurrentDevice, found->second.m_id);
}

void NuvVoiceMainPanel::RemoveDevicesMenu()
{
    if (!m_devicesMenu)
        return;
    while (::GetMenuItemCount(m_devicesMenu) > 0)
        ::RemoveMenu(m_devicesMenu, 0, MF_BYPOSITION);
    if (HMENU menu = m_window ? ::GetSystemMenu(m_window, FALSE) : nullptr)
    {
        const int count = ::GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i)
            if (::GetSubMenu(menu, i) == m_devicesMenu)
            {
                ::RemoveMenu(menu, UINT(i), MF_BYPOSITION);
                break;
            }
    }
    ::DestroyMenu(m_devicesMenu);
    m_devicesMenu = nullptr;
}

void NuvVoiceMainPanel::BuildDevicesMenu()
{
    std::map<int32_t, NuvAudioDeviceEntry> commands;
    if (m_audioSystem)
    {
        std::vector<NuvAudioDeviceEntry> devices;
        m_audioSystem->GetDevices(devices, false);
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].m_usable && !devices[i].m_name.empty())
                commands.emplace(static_cast<int32_t>(kNuvDeviceCommandFirst + i), devices[i]);
    }
    // The sets are always compared: a panel that starts without any usable
    // device posts nothing, one that loses its last one stands by.
    const bool same = commands.size() == m_deviceCommands.size() &&
                      std::equal(commands.begin(), commands.end(), m_deviceCommands.begin(),
                                 [](const auto& a, const auto& b)
                                 { return a.first == b.first && DeviceEntryEquals(a.second, b.second); });
    if (same)
        return;
    RemoveDevicesMenu();
    m_deviceCommands.clear();
    if (!commands.empty() && m_window)
    {
        m_deviceCommands = commands;
        m_devicesMenu = ::CreatePopupMenu();
        for (const auto& [command, entry] : m_deviceCommands)
            ::InsertMenuW(m_devicesMenu, 0, MF_BYPOSITION | MF_STRING, UINT_PTR(command), entry.m_name.c_str());
        HMENU menu = ::GetSystemMenu(m_window, FALSE);
        const int count = ::GetMenuItemCount(menu);
        ::InsertMenuW(menu, count > 0 ? UINT(count - 1) : UINT(-1), MF_BYPOSITION | MF_POPUP | MF_STRING,
                      reinterpret_cast<UINT_PTR>(m_devicesMenu), NuvStringHandler::Instance().GetString(L"Menu Devices"));
        NuvStringHandler::Instance().SetMenuDirection(m_devicesMenu);
        OnCurrentDeviceChecked();
    }
    PostToWindow(NUVPM_DEVICESTANDBY, commands.empty() ? 1 : 0);
}

void NuvVoiceMainPanel::OnCurrentDeviceChecked()
{
    if (!m_devicesMenu || m_currentDevice.m_id.vt == VT_EMPTY)
        return;
    for (const auto& [command, entry] : m_deviceCommands)
    {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE;
        info.fState = DeviceIdsEqual(entry.m_id, m_currentDevice.m_id) ? MFS_CHECKED : MFS_UNCHECKED;
        ::SetMenuItemInfoW(m_devicesMenu, UINT(command), FALSE, &info);
    }

    NuvGuidText current;
    if (m_currentDevice.m_id.vt == VT_BSTR && m_currentDevice.m_id.bstrVal)
        current.SetText(m_currentDevice.m_id.bstrVal);
    std::vector<NuvEndpointInfo> endpoints;
    NuvListPanelEndpoints(endpoints, true, NuvGuidText());
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        if (!current.IsSet() || !(endpoint.m_endpointGuid == current))
            continue;
        m_usbDevice = endpoint.m_secondInterfaceName.find(L"USB\\") != std::wstring::npos;
        PostToWindow(NUVPM_LOCKINTERNALSPEAKERS, m_usbDevice ? 1 : 0);
        break;
    }
    ApplySettings(m_window != nullptr);
}

// ---- Standby.

void NuvVoiceMainPanel::SetStandby(bool on)
{
    const bool trayIcon = NuvShellState::Instance().m_trayIcon;
    if (on && !m_standby.IsInStandby())
    {
        SaveStandbyState();
        SendValue(NuvUTSControlValue(kGlobalEnable, 0), nullptr);
        if (m_standby.IsStartedHidden())
        {
            Show(false, 0);
            if (trayIcon)
                Remove();
        }
        m_standby.SetInStandby(true);
    }
    else if (!on && m_standby.IsInStandby())
    {
        SendValue(NuvUTSControlValue(kGlobalEnable, m_standby.GetSavedEnable() ? 1 : 0), nullptr);
        if (m_standby.IsStartedHidden())
        {
            Show(m_standby.GetSavedVisibility(), 0);
            if (trayIcon)
                Add();
        }
        m_standby.SetInStandby(false);
    }
}

void NuvVoiceMainPanel::SaveStandbyState()
{
    NuvUTSControlValue enable(kGlobalEnable, 0);
    NuvUTSControlHive::Instance().GetControl(enable);
    m_standby.SetSavedEnable(enable.m_intValue != 0);
    if (m_window)
        m_standby.SetSavedVisibility(::IsWindowVisible(m_window) == TRUE);
    if (NuvUserPreferences* preferences = Preferences())
    {
        preferences->SetInt(kPrefStandbyEnableState, m_standby.GetSavedEnable() ? 1 : 0);
        preferences->SetInt(kPrefStandbyShowState, m_standby.GetSavedVisibility() ? 1 : 0);
    }
}
