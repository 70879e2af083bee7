/*
 * Runs the Sound edition's main window and keeps its buttons, its drawer, the presets and the
 * audio device in step through the control hive. A click becomes a speaker and content pair,
 * SetSelection puts the pair through the speaker rules and sends it, and the batches the hive fans
 * out light the buttons in OnSetValues. A change of device reloads the configuration from the
 * tuning table, and the technology and the preset are then chosen anew from it. m_currentSpeaker
 * and m_currentContent hold the pair SetSelection stored last. Locks travel as posted window
 * messages, so they take effect after the call that asked for them.
 */
#include "NuvAuSoundMainPanel.h"

#include <windowsx.h>
#include <wtsapi32.h>

#include <algorithm>
#include <wtsapi32.h>

#include "INuvSkinningDrawer.h"
#include "NuvApoRootValues.h"
#include "NuvAurelAboutBox.h"
#include "NuvListPanelEndpoints.h"
#include "NuvMainPanelSteps.h"
#include "NuvPanelHelpAbout.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMeters.h"
#include "NuvPanelShellCalls.h"
#include "NuvStandbySteps.h"
#include "NuvUTSApplicationControls.h"
#include "NuvAurelPreferences.h"
#include "NuvGuidText.h"
#include "NuvPanelMessages.h"
#include "NuvPanelWindows.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningClipping.h"
#include "NuvSkinningProperty.h"
#include "NuvSoundSpeakerRules.h"
#include "NuvStringHandler.h"
#include "NuvTechStringsWrapper.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowMessageFilter.h"

namespace
{
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kContentType = "AURGLOB-Content Type";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
constexpr const char* kExternal = "AURGLOB-External";
constexpr const char* kHeadphone = "AURGLOB-Headphone";
constexpr const char* kOverrideSpeakerType = "CUSTOAS-Override Speaker Type";

// The device's machine configuration, a preset of the tuning table.
constexpr const char* kConfigurationPreset = "Configuration";
// The APO's root switch that says the jack drives the speaker choice.
constexpr DWORD kUnlockSpeakersIndex = 3;

// The hive's value of that name; none when the hive does not know it.
std::optional<NuvUTSControlValue> HiveValue(const char* name)
{
    NuvUTSControlValue value;
    value.m_name = name;
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return std::nullopt;
    return value;
}

// Keeps two cases apart: none when the hive does not know the control, an empty string when it
// knows it with no text.
std::optional<std::string> HiveText(const char* name)
{
    const std::optional<NuvUTSControlValue> value = HiveValue(name);
    if (!value)
        return std::nullopt;
    return value->m_textValue;
}

// Any value other than Enable and Disable leaves the button's state as it is.
void ApplyButtonEnable(NuvSkinnableButton& button, NuvButtonEnable enable)
{
    if (enable == NuvButtonEnable::Enable)
        button.ClearStateFlag(SkinStateDisabled, true);
    else if (enable == NuvButtonEnable::Disable)
        button.SetStateFlag(SkinStateDisabled, true);
}

// Keys for which SoundSelectionName gives null are left out of the map, so the map may hold fewer
// entries than there are preset keys.
NuvSelectionNames SoundSelectionNames()
{
    NuvSelectionNames names;
    for (int32_t key = 0; key < kNuvPresetKeyCount; ++key)
        if (const wchar_t* name = SoundSelectionName(key))
            names.emplace(key, name);
    return names;
}
} // namespace

void ResetSoundPanelProcessState()
{
    ResetPanelLayoutProcessState();
    ResetPresetBookProcessState();
}

// ---- Construction.

const NuvAuSoundMainPanel::ButtonRow NuvAuSoundMainPanel::kSoundPanelButtonTable[] = {
    {&NuvAuSoundMainPanel::m_power, L"Power Button", kSoundPower},
    {&NuvAuSoundMainPanel::m_headphones, L"Headphones Button", kSoundHeadphones},
    {&NuvAuSoundMainPanel::m_external, L"External Speakers Button", kSoundExternal},
    {&NuvAuSoundMainPanel::m_internal, L"Internal Speakers Button", kSoundInternal},
    {&NuvAuSoundMainPanel::m_music, L"Music Button", kSoundMusic},
    {&NuvAuSoundMainPanel::m_movie, L"Movie Button", kSoundMovie},
    {&NuvAuSoundMainPanel::m_game, L"Game Button", kSoundGame},
    {&NuvAuSoundMainPanel::m_game, L"Normal Button", kSoundGame},
    {&NuvAuSoundMainPanel::m_normal, L"Normal Button", kSoundGame},
    {&NuvAuSoundMainPanel::m_3d, L"3D Button", kSound3D},
    {&NuvAuSoundMainPanel::m_3d, L"3D Cinema Button", kSound3D},
    {&NuvAuSoundMainPanel::m_close, L"Close Button", kSoundClose},
    {&NuvAuSoundMainPanel::m_minimize, L"Minimize Button", kSoundMinimize},
    {&NuvAuSoundMainPanel::m_help, L"Help Button", kSoundHelp},
    {&NuvAuSoundMainPanel::m_options, L"Options Button", kSoundOptions},
    {&NuvAuSoundMainPanel::m_presets, L"Presets Button", kSoundPresets},
    {&NuvAuSoundMainPanel::m_advancedButton, L"Advanced Button", kSoundAdvanced},
};

// The drawer is made here, before there is a window, and the methods below use m_advanced without
// a null test, so the factory has to deliver one.
NuvAuSoundMainPanel::NuvAuSoundMainPanel(const wchar_t* className)
    : NuvSkinnableWindow(className),
      m_messages(*this, *this, *this, m_standby, NuvMainWindowMessages::kAll),
      m_advanced(MakeAuSoundAdvancedPanel()),
      m_presetBook(SoundSelectionNames()),
      m_contentSpeakerDefaults(KorviaConfigurationFlag)
{
    m_eventHandlers.SetTargetQueue(static_cast<NuvEventQueue*>(this));
}

NuvAuSoundMainPanel::~NuvAuSoundMainPanel()
{
    // Called from a destructor, this runs this class's Destroy even if a derived class overrides
    // it. It comes first so that the preset selections are saved while the audio system is still
    // set.
    Destroy();
    SetAudioSystem(nullptr);
    NuvUnbindPanel(m_eventHandlers, m_boundButtons, this, m_devices, m_window);
}

// ---- The contract.

void NuvAuSoundMainPanel::SetAudioSystem(INuvAudioSystem* audioSystem)
{
    NuvSwapPanelAudioSystem(m_audioSystem, audioSystem, m_advanced->GetHandlerFace(), this);
}

// Can come before Create: the callback holds the panel and reads m_window when it runs, not when
// it is set. The names handed over are the drawer's own, with a function that appends those of
// nine technologies.
void NuvAuSoundMainPanel::SetTuningTable(NuvTuningTable* table)
{
    // What a save read late reaches the device and the drawer as a re-apply
    // asked from outside does.
    m_presetBook.OnLateRead([this] { m_messages.PostReapplySettings(m_window); });
    m_presetBook.SetTuningTable(table, m_source, AdvancedControlNames(), m_audioSystem,
                             &NuvAppendControlNames<NuvTechStringsWrapper_PEAKRA, NuvTechStringsWrapper_ZYRAHD,
                                                    NuvTechStringsWrapper_AMHD, NuvTechStringsWrapper_RDHP,
                                                    NuvTechStringsWrapper_LVW, NuvTechStringsWrapper_RC3D,
                                                    NuvTechStringsWrapper_PEQ51, NuvTechStringsWrapper_HPF,
                                                    NuvTechStringsWrapper_HL>);
}

NuvStringList NuvAuSoundMainPanel::AdvancedControlNames()
{
    NuvStringList names;
    m_advanced->GetControlNames(names, true);
    return names;
}

void NuvAuSoundMainPanel::EnableWatchdog(bool startHidden)
{
    NuvEnableWatchdog(m_standby, startHidden, *this, *this);
}

void NuvAuSoundMainPanel::OnWatchdogStateChanged(bool noneRunning)
{
    m_standby.OnWatchdogStateChanged(noneRunning);
}

void NuvAuSoundMainPanel::SetWatchdogWarningText(const std::wstring& text)
{
    m_standby.SetWarningText(0, text);
}

// ---- Create and Destroy.

void NuvAuSoundMainPanel::BindButtons(INuvSkinningSource* source)
{
    // A button may have two rows because skins name its item differently, as m_3d has "3D Button"
    // and "3D Cinema Button".
    std::vector<NuvPanelButtonRow> rows;
    for (const ButtonRow& row : kSoundPanelButtonTable)
        rows.push_back({&(this->*row.button), row.item, row.id});
    NuvBindPanelButtons(*this, *source, rows, this, m_boundButtons, m_eventHandlers,
                        [this, source](NuvSkinnableButton& button)
                        {
                            auto& locator = m_locators[&button];
                            // A button that is bound a second time keeps its locator and has it
                            // built again, so a pointer from FindLocator stays valid.
                            if (!locator)
                                locator = std::make_unique<NuvButtonLocator>();
                            locator->Build(&button, source);
                        });
}

// False has two meanings. Without a window nothing is bound; when only the drawer failed, the
// window is there with its buttons, menu and events, but without tray icon and session watch.
bool NuvAuSoundMainPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    INuvSkinningSource* source = NuvCreatePanelWindow(*this, instance, parent, style, exStyle, iconId, m_standby);
    m_taskbarMessage = NuvTaskbarCreatedMessage();
    if (!source)
        return false;

    NuvApplySkinRegion(m_window, m_windowItem);
    // Fills m_locators, which the groups, LayoutButtonStates and the tray icon below take as the
    // test for a bound button, so it has to come before them.
    BindButtons(source);

    // Only bound buttons join the groups: a skin with "Game Button" alone
    // lights Game; with "Normal Button" the group keeps Normal, which shares
    // Game's id and item.
    for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headphones})
        if (FindLocator(button))
            m_speakerGroup.Add(button);
    // Kept for OnLockMessage, which hides the label along with the internal speakers; a skin
    // without it is accepted.
    source->FindItem(L"Internal Speakers Button Label", m_internalLabel);
    for (NuvSkinnableButton* button : {&m_music, &m_movie, &m_game, &m_normal, &m_3d})
        if (FindLocator(button))
            m_contentGroup.Add(button);

    LayoutButtonStates(source);

    m_leftMeterBound = NuvBindPanelMeters(*this, *source, m_leftMeter, m_rightMeter, m_eventHandlers);
    // The result is held back rather than returned at once, so that a failed drawer still leaves a
    // complete main window.
    const bool result = NuvCreatePanelDrawer(*m_advanced, source, instance, *this, [this] { PlaceAdvancedWindow(); });
    NuvReadSkinFlag(*source, L"ContentSpeakerDefaults", m_contentSpeakerDefaults);

    BuildSystemMenu();
    // Restores the preset selections, so it has to come before the current preset is posted.
    RefreshAll();
    PostCurrentPreset();
    m_eventHandlers.AttachAll();
    if (!result)
        return false;

    // The last argument tells whether the skin has a power button; without one ToggleProcessing
    // does nothing.
    NuvAddPanelTrayIcon(*this, m_window, m_audioSystem, m_standby.IsInStandby() && m_standby.IsStartedHidden(),
                        FindLocator(&m_power) != nullptr);
    // "NuvOASShowWindow" and "TaskbarCreated" admitted, the session watched.
    m_messages.OnCreate(m_window);
    return true;
}

// Prepares the layouts that OnLockMessage switches between: 1 for locked game content, 2 for
// locked internal speakers, 3 for locked external ones, 0 being the normal one. With "Headphone No
// Int Offset" at "0x4C", layout 2 adds 76 to the x of the headphones button and of its label.
void NuvAuSoundMainPanel::LayoutButtonStates(INuvSkinningSource* source)
{
    struct OffsetRow
    {
        NuvSkinnableButton* button;
        const wchar_t* property;
        int32_t state;
    };
    const OffsetRow rows[] = {
        {&m_music, L"Music No Game Offset", 1},      {&m_movie, L"Movie No Game Offset", 1},
        {&m_headphones, L"Headphone No Int Offset", 2}, {&m_headphones, L"Headphone No Ext Offset", 3},
        {&m_external, L"Ext No Int Offset", 2},      {&m_internal, L"Int No Ext Offset", 3},
    };
    for (const OffsetRow& row : rows)
    {
        INuvSkinningProperty* property = nullptr;
        NuvButtonLocator* locator = FindLocator(row.button);
        // The offsets are optional: a button that is not bound, or a skin without the property,
        // leaves the layout as the locator built it.
        if (!locator || !source->FindProperty(row.property, property) || !property)
            continue;
        NuvButtonLocator::State* state = locator->Find(row.state);
        if (!state)
            continue;
        const NuvSkinningValue* value = property->GetValue();
        // 'x' marks a horizontal offset ("0x4C"); the number itself is read
        // hexadecimal either way, as the stored skins write it.
        if (value->text.find(L'x') != std::wstring::npos)
        {
            state->button.x += value->intValue;
            state->label.x += value->intValue;
        }
        else
        {
            // Without an 'x' the offset is vertical: the text "10" adds 16 to the y of button and
            // label.
            state->button.y += value->intValue;
            state->label.y += value->intValue;
        }
        state->hidden = false;
        locator->Activate();
    }
    // The locked choice disappears from its own layout: Game from 1, Internal from 2, External
    // from 3. None of these pairs has an offset row above, so neither loop undoes the other.
    const std::pair<NuvSkinnableButton*, int32_t> hides[] = {{&m_game, 1}, {&m_internal, 2}, {&m_external, 3}};
    for (const auto& [button, layout] : hides)
        if (NuvButtonLocator* locator = FindLocator(button))
            if (NuvButtonLocator::State* state = locator->Find(layout))
            {
                state->hidden = true;
                locator->Activate();
            }
}

void NuvAuSoundMainPanel::Destroy()
{
    // WM_CLOSE destroys the panel and the destructor comes by again: what
    // switches processing off, saves the standby state and removes the icon
    // runs only while the window exists, so the second pass cannot read
    // back the first one's switch-off and store it as the state to restore.
    if (m_window)
    {
        m_messages.OnDestroy();
        NuvStandbyOnDestroy(m_standby, m_window);
        NuvRemovePanelTrayIcon(*this);
    }
    // Outside the window test, so the selections are saved on both passes, and also for a panel
    // whose window was never made.
    SavePresetSelections();
    // The drawer leaves the hive before its window goes, so that no batch reaches it half
    // destroyed.
    if (INuvUTSControlHandler* advancedFace = m_advanced->GetHandlerFace())
        NuvUTSControlHive::Instance().UnregisterHandler(advancedFace);
    // Last, because the steps above still work with m_window.
    if (m_window)
        NuvDestroyPanelWindow(*this, *m_advanced, m_devices, m_standby, m_eventHandlers);
}

// ---- Window slots that carry the advanced window along.

void NuvAuSoundMainPanel::SetPosition(const NuvSkinPoint& point)
{
    // The base moves first, since the drawer's point is worked out from where this window stands.
    NuvSkinnableWindow::SetPosition(point);
    PlaceAdvancedWindow();
}

void NuvAuSoundMainPanel::SetRightToLeft()
{
    NuvSkinnableWindow::SetRightToLeft();
    m_advanced->SetRightToLeft();
}

void NuvAuSoundMainPanel::OnHide()
{
    // The drawer is a popup of its own, so hiding and showing have to be passed on to it.
    NuvSkinnableWindow::OnHide();
    m_advanced->OnHide();
}

void NuvAuSoundMainPanel::OnShow()
{
    NuvSkinnableWindow::OnShow();
    m_advanced->OnShow();
}

void NuvAuSoundMainPanel::OnShowWindow(WPARAM wParam, LPARAM lParam)
{
    NuvSkinnableWindow::OnShowWindow(wParam, lParam);
    // The drawer is hidden for 0 and for 6 and shown for every other value.
    m_advanced->Show(wParam != 0 && wParam != 6, 0);
}

void NuvAuSoundMainPanel::PlaceAdvancedWindow()
{
    m_advanced->SetPosition(NuvAdvancedWindowPoint(*this, m_source));
    if (!IsOpaque())
        m_advanced->Invalidate();
}

bool NuvAuSoundMainPanel::HandleEvent(NuvSkinEvent* event)
{
    return NuvPanelHandleEvent(*this, event, [this] { RefreshMeters(); });
}

// ---- The window procedure.

LRESULT NuvAuSoundMainPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // "NuvOASShowWindow" is answered there alone; the rest of the shared
    // messages are handled and then go on to the base. With the tray icon
    // Minimize stays a minimise: only Close hides the panel.
    if (NuvPanelMessagesBeforeBase(*this,
                                   {m_messages, m_presetBook, m_devices, m_audioSystem, kNuvSysCommandHelp,
                                    kNuvSysCommandAbout, false},
                                   message, wParam, lParam, result))
        return result;
    // The lock messages are posted by LoadConfiguration and OnCurrentDeviceChecked: a wParam other
    // than 0 locks, 0 unlocks. Once handled they still go on to the base.
    switch (message)
    {
    case NUVPM_LOCKINTERNALSPEAKERS:
    case NUVPM_LOCKEXTERNALSPEAKERS:
    case NUVPM_LOCKGAMECONTENT:
        OnLockMessage(message, wParam != 0);
        break;
    default:
        break;
    }
    result = NuvSkinnableWindow::WindowProc(message, wParam, lParam);
    NuvPanelMessagesAfterBase(*this, message, wParam, lParam,
                              [this]
                              {
                                  // A hidden or minimised window draws nothing.
                                  RefreshMeters();
                                  NuvDrawMeters(m_window, static_cast<INuvEventHandler*>(this),
                                                {&m_leftMeter, &m_rightMeter}, true);
                              });
    return result;
}

// ---- Buttons.

bool NuvAuSoundMainPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (!button)
        return false;
    const int32_t id = button->GetControlId();
    // Starts from the stored pair and lets the hive replace what it knows. The click then changes
    // one half, and the other keeps the value in force.
    NuvPanelSelection selection{m_currentSpeaker, m_currentContent};
    GetSelection(selection);

    // Tested before the switch, so a refused click lights no button and changes no selection.
    if (NuvStandbyRefuses(m_standby, id, {kSoundOptions, kSoundClose, kSoundMinimize, kSoundHelp}))
    {
        ShowStandbyWarning();
        return false;
    }

    switch (id)
    {
    case kSoundHeadphones:
    case kSoundExternal:
    case kSoundInternal:
        m_speakerGroup.Select(id);
        selection.first = id == kSoundHeadphones ? kHeadphone
                          : id == kSoundExternal ? kExternal
                                                 : NuvInternalSpeakerText(m_configuration);
        // Remembered before OnSpeakerChanged, which may rewrite selection.first: the override has
        // to hold what the user clicked, not what the rules made of it.
        RememberSpeakerOverride(selection.first);
        // The rules run before SetSelection as well, so that it compares their result with the
        // current speaker. A click they turn back into the current speaker then sends nothing.
        OnSpeakerChanged(selection);
        // False when the pair is the one already stored, so a second click on the same button does
        // not load the preset again.
        if (SetSelection(selection))
        {
            // The preset key is read back from the hive, so this has to follow SetSelection.
            PostCurrentPreset();
            SelectTechnology();
        }
        break;
    case kSoundMusic:
    case kSoundMovie:
    case kSoundGame:
    case kSound3D:
        // m_normal carries Game's id, so a click on it comes here as kSoundGame too and sends
        // "AURGLOB-Game".
        m_contentGroup.Select(id);
        selection.second = id == kSoundMusic ? "AURGLOB-Music"
                           : id == kSoundMovie ? "AURGLOB-Movie"
                           : id == kSoundGame  ? "AURGLOB-Game"
                                               : "AURGLOB-3D";
        OnContentChanged(selection);
        if (SetSelection(selection))
        {
            PostCurrentPreset();
            SelectTechnology();
        }
        break;
    case kSoundAdvanced:
        m_advanced->ToggleDrawer();
        break;
    default:
        // Close asks for the system menu's close: with the tray icon it hides.
        NuvPanelCommonButton(*this,
                             {m_power, m_options, kSoundPower, kSoundOptions, kSoundPresets, kSoundClose,
                              kSoundMinimize, kSoundHelp, SC_CLOSE},
                             id);
        break;
    }
    return true;
}

// Gives the first bound button with that id, in table order. For kSoundGame that is m_game even
// when the skin has "Normal Button" alone, since m_game has a row for that item too; m_normal
// itself is passed over. Null when nothing with the id is bound.
NuvSkinnableButton* NuvAuSoundMainPanel::FindBoundButton(int32_t id)
{
    for (const ButtonRow& row : kSoundPanelButtonTable)
        if (row.id == id && row.button != &NuvAuSoundMainPanel::m_normal && FindLocator(&(this->*row.button)))
            return &(this->*row.button);
    return nullptr;
}

// Null means that the skin gave this button no item; the rest of the class uses that as its test
// for a bound button.
NuvButtonLocator* NuvAuSoundMainPanel::FindLocator(NuvSkinnableButton* button)
{
    const auto found = m_locators.find(button);
    return found == m_locators.end() ? nullptr : found->second.get();
}

// ---- Menus.

void NuvAuSoundMainPanel::BuildSystemMenu()
{
    NuvBuildPanelSystemMenu(m_window, kNuvSysCommandHelp, kNuvSysCommandAbout, [this] { BuildDevicesMenu(); });
}

void NuvAuSoundMainPanel::BuildDevicesMenu()
{
    m_devices.Build(m_window, m_audioSystem, [this] { OnCurrentDeviceChecked(); });
}

void NuvAuSoundMainPanel::ShowPresetsMenu()
{
    m_presetBook.ShowMenu(m_window, GetPresetKey(), m_presets);
}

// ---- Reading and changing the selection.

int32_t NuvAuSoundMainPanel::GetSpeakerType(std::string& speaker)
{
    // Works from the configuration, the USB flag and the jack rule, so the answer can differ from
    // the plain speaker type that GetSelection reads from the hive.
    NuvEffectiveSpeaker effective = NuvEffectiveSpeakerOf(m_configuration, m_usbDevice, ReadJackRule(true));
    speaker = std::move(effective.text);
    return effective.index;
}

int32_t NuvAuSoundMainPanel::GetSpeakerIndex()
{
    std::string speaker;
    return GetSpeakerType(speaker);
}

// When the hive has no content type the text is empty and the index is 2, so PresetKey and
// TechnologyBySelection still get an index to work with.
int32_t NuvAuSoundMainPanel::GetContentType(std::string& content)
{
    NuvUTSControlValue value;
    value.m_name = kContentType;
    content.clear();
    if (!NuvUTSControlHive::Instance().GetControl(value))
        return 2;
    content = value.m_textValue;
    return ContentIndexOf(value);
}

int32_t NuvAuSoundMainPanel::GetContentIndex()
{
    std::string content;
    return GetContentType(content);
}

int32_t NuvAuSoundMainPanel::GetPresetKey()
{
    return PresetKey(GetSpeakerIndex(), GetContentIndex());
}

// Replaces only the halves the hive knows, so callers fill the pair with their fallback first,
// usually the stored one.
void NuvAuSoundMainPanel::GetSelection(NuvPanelSelection& selection)
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    NuvUTSControlValue speaker;
    speaker.m_name = kSpeakerType;
    if (hive.GetControl(speaker))
        selection.first = speaker.m_textValue;
    NuvUTSControlValue content;
    content.m_name = kContentType;
    if (hive.GetControl(content))
        selection.second = content.m_textValue;
}

// Both values travel in one batch even when one of them changed, so that listeners take the pair
// together.
void NuvAuSoundMainPanel::SendSelection(const NuvPanelSelection& selection, const void* sender)
{
    NuvUTSControlSettings batch;
    batch.emplace_back(kContentType, selection.second);
    batch.emplace_back(kSpeakerType, selection.first);
    NuvUTSControlHive::Instance().SetControlValues(batch, sender);
}

// Both comparisons are made before the hooks run, on the pair as asked. The hooks may rewrite it,
// and the rewritten pair is the one stored and sent. True therefore means that the asked pair
// differed from the stored one, even if a hook put the old value back.
bool NuvAuSoundMainPanel::SetSelection(const NuvPanelSelection& selection)
{
    const bool speakerChanged = selection.first != m_currentSpeaker;
    const bool contentChanged = selection.second != m_currentContent;
    NuvPanelSelection stored = selection;
    if (speakerChanged)
        OnSpeakerChanged(stored);
    if (contentChanged)
        OnContentChanged(stored);
    // Stored before the send, so that an OnSetValues call made during it already finds the new
    // pair.
    m_currentSpeaker = stored.first;
    m_currentContent = stored.second;
    if (speakerChanged || contentChanged)
        SendSelection(stored, nullptr);
    return speakerChanged || contentChanged;
}

// Changes the speaker in place when a rule asks for it; the content half is not handed to the
// rules.
bool NuvAuSoundMainPanel::OnSpeakerChanged(NuvPanelSelection& selection)
{
    return NuvApplySpeakerChangeRules(m_configuration, m_usbDevice, ReadJackRule(false), selection.first);
}

// Sound has no rule that follows from a change of content, so the pair stays as it is.
bool NuvAuSoundMainPanel::OnContentChanged(NuvPanelSelection&)
{
    return false;
}

void NuvAuSoundMainPanel::ShowSpeaker(const NuvPanelSelection& selection)
{
    int32_t id = -1;
    // On a USB device the internal speaker type lights External, in line with the
    // internal-speakers lock that OnCurrentDeviceChecked posts for such a device.
    if (NuvIsInternalSpeaker(selection.first))
        id = m_usbDevice ? kSoundExternal : kSoundInternal;
    else if (selection.first == kExternal)
        id = kSoundExternal;
    else if (selection.first == kHeadphone)
        id = kSoundHeadphones;
    m_speakerGroup.Select(id);
    // Some unlock modes depend on the speaker type in the hive, so the enabled buttons are worked
    // out again whenever the shown speaker changes.
    ApplySpeakerUnlock();
}

void NuvAuSoundMainPanel::ShowContent(const NuvPanelSelection& selection)
{
    const std::string& content = selection.second;
    const int32_t id = content == "AURGLOB-Music"   ? kSoundMusic
                       : content == "AURGLOB-Movie" ? kSoundMovie
                       : content == "AURGLOB-Game"  ? kSoundGame
                       : content == "AURGLOB-3D"    ? kSound3D
                                                    : -1;
    m_contentGroup.Select(id);
}

// Reads speaker and content back through the hive, so a new selection has to be sent before this
// is called. The drawer picks up the value in its OnValue and swaps its slider group. Without an
// audio system nothing is sent.
void NuvAuSoundMainPanel::SelectTechnology()
{
    if (!m_audioSystem)
        return;
    SendValue(NuvUTSControlValue(kTechnologyType, TechnologyBySelection(GetSpeakerIndex(), GetContentIndex())),
              HiveFace());
}

void NuvAuSoundMainPanel::SetItemDisabled(const wchar_t* itemName, bool disabled)
{
    m_disabledColours.SetDisabled(m_source, itemName, disabled);
}

// ---- Presets.

bool NuvAuSoundMainPanel::SelectPreset(int32_t key, int32_t index)
{
    return NuvSelectPresetLit(m_presetBook, *m_advanced, key, index);
}

void NuvAuSoundMainPanel::PostCurrentPreset()
{
    m_presetBook.PostCurrent(m_window, GetPresetKey());
}

void NuvAuSoundMainPanel::SavePresetSelections()
{
    m_presetBook.SaveSelections();
}

void NuvAuSoundMainPanel::OnUserSettingsSelected()
{
    NuvTakeUserPreset(*this, m_presetBook);
}

void NuvAuSoundMainPanel::OnDefaultSettingsSelected()
{
    NuvTakeDefaultPresets(*this, m_presetBook, m_contentSpeakerDefaults);
}

void NuvAuSoundMainPanel::RefreshAll()
{
    // Without an audio system there is nothing to refresh, and only the preset selections are
    // restored.
    if (m_audioSystem)
    {
        NuvStringList names;
        m_advanced->GetControlNames(names, true);
        names.emplace_back(kGlobalEnable);
        names.emplace_back(kSpeakerType);
        names.emplace_back(kContentType);
        names.emplace_back(kTechnologyType);
        // Has to come before GetSelection, so that the buttons show the refreshed values. They
        // alone follow: the stored pair stays, and the next SetSelection still compares with it.
        m_audioSystem->RefreshControls(names);
        NuvPanelSelection selection{m_currentSpeaker, m_currentContent};
        GetSelection(selection);
        ShowSpeaker(selection);
        ShowContent(selection);
    }
    m_presetBook.RestoreSelections();
}

// The order matters: the configuration feeds the speaker rules, these give the speaker index, and
// the index decides both the technology and the preset key.
void NuvAuSoundMainPanel::ApplySettings(bool refreshAll)
{
    LoadConfiguration();
    if (refreshAll)
        RefreshAll();
    SelectTechnology();
    NuvApplyCurrentPreset(*this, m_presetBook);
}

bool NuvAuSoundMainPanel::OnAdvancedValueChanged(const NuvUTSControlValue* value)
{
    return NuvTakeAdvancedChange(*this, m_presetBook, *m_advanced, m_audioSystem, value, AdvancedControlNames(),
                                 m_source);
}

// The hive hands on the sender as a bare address, so the comparison needs the drawer's handler
// face, not the address of another of its bases. The null test keeps a batch without a sender from
// passing as the drawer's.
bool NuvAuSoundMainPanel::IsAdvancedSender(const void* sender)
{
    INuvUTSControlHandler* face = m_advanced->GetHandlerFace();
    return face && sender == face;
}

bool NuvAuSoundMainPanel::OnSetValues(const NuvUTSControlSettings& batch, const void* sender)
{
    bool speakerSeen = false;
    bool contentSeen = false;
    NuvPanelSelection selection{m_currentSpeaker, m_currentContent};
    for (const NuvUTSControlValue& value : batch)
    {
        // A preset choice is used up here and skips the tests below.
        if (NuvTakePresetChoice(*this, value, sender))
            continue;
        if (value.m_name == kGlobalEnable)
            NuvShowPowerState(m_power, *this, value);
        else if (value.m_name == kSpeakerType)
        {
            // The hive fills in the other half first; the text from the batch then decides this
            // one.
            GetSelection(selection);
            selection.first = value.m_textValue;
            speakerSeen = true;
        }
        else if (value.m_name == kContentType)
        {
            GetSelection(selection);
            selection.second = value.m_textValue;
            contentSeen = true;
        }
        // The drawer sends a user change as a batch of one, which is passed on by address. Null
        // stands for a batch with no single value to name.
        if (IsAdvancedSender(sender))
            OnAdvancedValueChanged(batch.size() == 1 ? &batch.front() : nullptr);
    }
    // Done after the loop, so that a batch with several speaker types lights a button once, for
    // the last of them.
    if (speakerSeen)
        ShowSpeaker(selection);
    if (contentSeen)
        ShowContent(selection);
    return true;
}

// ---- Standby and the tray.

void NuvAuSoundMainPanel::SaveStandbyState()
{
    NuvSaveStandbyState(m_standby, m_window);
}

void NuvAuSoundMainPanel::ToggleProcessing()
{
    // Goes through the click handler, so standby can refuse it as it would a click on the button.
    if (FindLocator(&m_power))
        OnButtonClicked(&m_power);
}

void NuvAuSoundMainPanel::Quit()
{
    NuvQuitMainPanel(*this, *this);
}

void NuvAuSoundMainPanel::RestorePanel()
{
    NuvRestoreMainPanel(m_window);
}

// A reload is more than a read: LoadConfiguration may also write the unlock switch, change the
// drawer and post lock messages.
const NuvSoundConfiguration& NuvAuSoundMainPanel::GetConfiguration(bool reload)
{
    if (reload)
        LoadConfiguration();
    return m_configuration;
}

// ---- Configuration and the speaker rules.

NuvJackRuleReads NuvAuSoundMainPanel::ReadJackRule(bool effectiveSpeaker)
{
    NuvJackRuleSources sources;
    sources.hiveValue = HiveValue;
    // The override is looked up among the application controls, not in the hive, because
    // RememberSpeakerOverride stores it there.
    sources.overrideSpeaker = []() -> std::optional<NuvUTSControlValue> {
        NuvUTSControlValue override;
        override.m_name = kOverrideSpeakerType;
        if (!NuvUTSApplicationControls::Instance().GetControl(override))
            return std::nullopt;
        return override;
    };
    return NuvReadJackRule(m_configuration, effectiveSpeaker, sources);
}

void NuvAuSoundMainPanel::LoadConfiguration()
{
    // Reset before anything can fail, so that a device without a table or a configuration preset
    // runs on defaults and not on the previous device's rules.
    m_configuration = NuvSoundConfiguration();
    NuvUTSControlSettings preset;
    if (!TuningTable() || !TuningTable()->GetPreset(kConfigurationPreset, preset))
        return;

    m_configuration = NuvReadSoundConfiguration(preset);
    // When the preset names no unlock mode, the stored switch and the speaker buttons stay as they
    // are.
    if (m_configuration.unlockModeGiven)
    {
        WriteUnlockSpeakersFlag();
        ApplySpeakerUnlock();
    }
    // Tests whether the preset has the entry, not what it says: a given "not allowed" still
    // reaches the drawer, and a missing entry leaves the drawer's setting alone.
    if (m_configuration.steadvolInternalAllowed)
        m_advanced->SetSteadvolInternalAllowed(*m_configuration.steadvolInternalAllowed);

    TuningTable()->PublishPropertyPageOptions();
    // What follows works on meters and posts to the window; everything above is also done for a
    // panel without one.
    if (!m_window)
        return;

    HideMeters(m_configuration.disableMeters);
    const NuvConfigurationLocks locks = NuvLocksOfConfiguration(m_configuration);
    ::PostMessageW(m_window, NUVPM_LOCKGAMECONTENT, locks.gameContent ? 1 : 0, 0);
    // The game lock is posted with 1 or 0, but the speaker locks are posted only to lock. A 0 here
    // would lift the internal-speakers lock that OnCurrentDeviceChecked has just posted for a USB
    // device.
    if (locks.internalSpeakers)
        ::PostMessageW(m_window, NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
    if (locks.externalSpeakers)
        ::PostMessageW(m_window, NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
}

void NuvAuSoundMainPanel::WriteUnlockSpeakersFlag()
{
    // Without a current device the configuration belongs to no endpoint, so the switch is left
    // alone.
    if (CurrentDevice().m_id.vt == VT_EMPTY)
        return;
    // The switch lies in the APO's own tree; through the one writer, so the
    // back end's watcher knows the write as ours. A missing value, or one of
    // another type, counts as different; a key that does not open is the
    // writer's failure, and nothing is reported.
    const DWORD wanted = NuvUnlockSpeakersFlag(m_configuration.unlockMode);
    DWORD stored = 0;
    // The same value ends it here, so loading the configuration again does not write again.
    if (ReadApoRootValue(kUnlockSpeakersIndex, stored) && stored == wanted)
        return;
    (void)WriteApoRootValue(kUnlockSpeakersIndex, wanted);
}

// The speaker type is fetched only for the modes that use it; the others get none. A result of
// neither Enable nor Disable leaves that button alone.
void NuvAuSoundMainPanel::ApplySpeakerUnlock()
{
    const NuvSpeakerUnlockMode mode = m_configuration.unlockMode;
    const NuvSpeakerButtonEnables enables = NuvSpeakerUnlockEnables(
        mode, NuvSpeakerUnlockUsesHiveSpeaker(mode) ? HiveText(kSpeakerType) : std::nullopt);
    ApplyButtonEnable(m_internal, enables.internal);
    ApplyButtonEnable(m_headphones, enables.headphones);
    ApplyButtonEnable(m_external, enables.external);
}

// The configuration and the speaker type in the hive decide whether a click is worth keeping.
// False means that nothing was stored or that the set failed; the click goes on either way.
bool NuvAuSoundMainPanel::RememberSpeakerOverride(const std::string& speaker)
{
    if (!NuvRemembersSpeakerOverride(m_configuration, [] { return HiveText(kSpeakerType); }))
        return false;
    NuvUTSApplicationControls& controls = NuvUTSApplicationControls::Instance();
    const NuvUTSControlValue override(kOverrideSpeakerType, speaker);
    controls.AddControl(override);
    return controls.SetControl(override);
}

bool NuvAuSoundMainPanel::ResolveJackSpeaker(NuvUTSControlValue& speaker)
{
    // Works on the plain reading of the jack rule, as OnSpeakerChanged does; the effective reading
    // is the one GetSpeakerType uses.
    return NuvResolveJackSpeaker(m_configuration, ReadJackRule(false), speaker);
}

// First moves the current choice off what is being locked, then switches the buttons to the layout
// in which that choice is hidden.
void NuvAuSoundMainPanel::OnLockMessage(UINT message, bool lock)
{
    const NuvSoundLock which = message == NUVPM_LOCKGAMECONTENT      ? NuvSoundLock::GameContent
                               : message == NUVPM_LOCKINTERNALSPEAKERS ? NuvSoundLock::InternalSpeakers
                                                                       : NuvSoundLock::ExternalSpeakers;
    const char* const choice = which == NuvSoundLock::GameContent ? kContentType : kSpeakerType;
    // Only a lock moves the choice; unlocking shows the button again but does not bring the former
    // choice back.
    if (const std::optional<std::string> current = lock ? HiveText(choice) : std::nullopt)
        if (const std::optional<std::string> moved = NuvChoiceMovedByLock(which, m_usbDevice, *current))
            SendValue(NuvUTSControlValue(choice, *moved), nullptr);
    if (which == NuvSoundLock::GameContent)
    {
        // Layout 1 is the one in which LayoutButtonStates hides Game and shifts Music and Movie
        // into place.
        for (NuvSkinnableButton* button : {&m_3d, &m_game, &m_music, &m_movie})
            if (NuvButtonLocator* locator = FindLocator(button))
                locator->Apply(lock ? 1 : 0);
    }
    else
    {
        // One layout number serves both speaker locks, so the message handled last decides.
        // Locking the internal speakers gives 2; a later unlock of either kind gives 0.
        const int32_t state = !lock ? 0 : which == NuvSoundLock::InternalSpeakers ? 2 : 3;
        for (NuvSkinnableButton* button : {&m_external, &m_internal, &m_headphones})
            if (NuvButtonLocator* locator = FindLocator(button))
                locator->Apply(state);
        if (which == NuvSoundLock::InternalSpeakers && m_internalLabel)
        {
            INuvSkinningDrawer* drawer = nullptr;
            if (m_internalLabel->GetDrawer(drawer) && drawer)
            {
                if (lock)
                    drawer->Hide();
                else
                    drawer->Show();
            }
        }
    }
    // The layout switch may have moved or hidden buttons, so their tool tips are refreshed as
    // well.
    RefreshToolTips(nullptr);
}

// ---- The audio system's events and the devices.

void NuvAuSoundMainPanel::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value)
{
    // The helper gets the first look and takes device events through the two callbacks;
    // DeviceSettingsChanged is tested only for an event it did not take.
    if (!NuvPanelDeviceEvent(
            m_window, event, value, [this] { BuildDevicesMenu(); },
            [this](int32_t index) { OnCurrentDeviceChanged(index); }) &&
        event == NuvAudioSystemEvent::DeviceSettingsChanged)
        OnSettingsChangedOutside();
}

void NuvAuSoundMainPanel::OnCurrentDeviceChanged(int32_t index)
{
    // When the device cannot be taken, nothing below runs and the panel keeps its present
    // settings.
    if (!m_devices.TakeCurrent(m_audioSystem, index, TuningTable()))
        return;
    OnEndpointChanged();
    // Sets m_usbDevice, which the speaker rules use, so it has to come before the settings are
    // applied.
    OnCurrentDeviceChecked();
    // Without a window the configuration, technology and preset are still applied, but the refresh
    // of controls and buttons is left out.
    ApplySettings(m_window != nullptr);
}

void NuvAuSoundMainPanel::OnEndpointChanged()
{
    m_standby.Switch().OnEndpointChanged(m_devices.CurrentIdText());
}

void NuvAuSoundMainPanel::OnSettingsChangedOutside()
{
    m_standby.Switch().OnEndpointWritten();
    NuvUTSControlValue jack(kNuvJackPluggedControl, -1);
    NuvUTSControlHive::Instance().GetControl(jack);
    // With 0 stored and 1 in the hive the jack has changed and the rule is asked. The next event
    // that still finds 1 skips the rule, so a speaker chosen in the meantime is not overruled.
    const bool jackChanged = jack.m_intValue != m_lastJackState;
    m_lastJackState = jack.m_intValue;

    NuvPanelSelection selection{m_currentSpeaker, m_currentContent};
    GetSelection(selection);
    // The rule's speaker (only ever the jack-driven mode's) goes through
    // SetSelection like any other, so the speaker hooks (the DAV panel's
    // content preference among them) only ever see a real speaker type; where
    // the rule gives none the hive's pair stays.
    if (jackChanged)
    {
        // Starts from the hive's speaker, so the rule sees the type it may replace.
        NuvUTSControlValue rule(kSpeakerType, selection.first);
        if (ResolveJackSpeaker(rule) && !rule.m_textValue.empty())
            selection.first = rule.m_textValue;
    }
    SetSelection(selection);
    // Asked for even when SetSelection found the pair unchanged, because other settings of the
    // device may have been written.
    m_messages.PostReapplySettings(m_window);
}

void NuvAuSoundMainPanel::OnCurrentDeviceChecked()
{
    if (!m_devices.CheckCurrent())
        return;
    // When it is not known whether the endpoint is USB, the former flag and the locks stay.
    if (const std::optional<bool> usb = m_devices.CurrentEndpointIsUsb())
    {
        // The lock is posted with 0 as well, which lifts the one left by a USB device used before.
        m_usbDevice = *usb;
        if (m_window)
        {
            ::PostMessageW(m_window, NUVPM_LOCKINTERNALSPEAKERS, m_usbDevice ? 1 : 0, 0);
            ::PostMessageW(m_window, NUVPM_LOCKGAMECONTENT, 0, 0);
        }
    }
    // Comes after the posts above on purpose: messages posted to a window are taken in order, so
    // the locks LoadConfiguration posts from the configuration are handled later and have the last
    // word.
    ApplySettings(m_window != nullptr);
}

// ---- Standby.

void NuvAuSoundMainPanel::SetStandby(NuvProcessingHold reason, bool on)
{
    NuvSetStandby(m_standby, reason, on, *this, *this);
}

void NuvAuSoundMainPanel::ShowStandbyWarning()
{
    ::ShowStandbyWarning(m_standby, m_window);
}

// ---- Meters.

void NuvAuSoundMainPanel::RefreshMeters()
{
    NuvRefreshMeters(m_audioSystem, m_leftMeter, m_rightMeter);
}

// Works in three parts: the meters' own state flag, the skin items around them, and the timer that
// drives their drawing.
void NuvAuSoundMainPanel::HideMeters(bool hide)
{
    for (NuvSkinnableMeter* meter : {&m_leftMeter, &m_rightMeter})
    {
        if (hide)
            meter->SetStateFlag(SkinStateHidden, true);
        else
            meter->ClearStateFlag(SkinStateHidden, true);
    }
    if (m_source)
        for (const wchar_t* name : {L"Left Meter Label", L"Right Meter Label", L"Meter Background"})
        {
            INuvSkinningItem* item = nullptr;
            INuvSkinningDrawer* drawer = nullptr;
            // The labels and the background are optional in a skin; a missing one is passed over
            // and the others are still switched.
            if (!m_source->FindItem(name, item) || !item || !item->GetDrawer(drawer) || !drawer)
                continue;
            if (hide)
                drawer->Hide();
            else
                drawer->Show();
        }
    // The timer is touched only for an opaque low-frame-rate window with a bound left meter. 66
    // milliseconds give about 15 ticks a second. Setting the same id again replaces the running
    // timer, so repeated loads of the configuration do not add more.
    if (m_window && IsLowFrameRate() && IsOpaque() && m_leftMeterBound)
    {
        if (hide)
            ::KillTimer(m_window, kNuvMeterTimerId);
        else
            ::SetTimer(m_window, kNuvMeterTimerId, 66, nullptr);
    }
}

// ---- Help and About.

void NuvAuSoundMainPanel::ShowHelp()
{
    ::ShowHelp(m_source);
}

void NuvAuSoundMainPanel::ShowAbout()
{
    // The Sound panel keeps its advanced window (and any other window of the
    // thread) disabled while the box runs.
    NuvShowAboutBox(m_instance, m_window, m_source, true);
}
