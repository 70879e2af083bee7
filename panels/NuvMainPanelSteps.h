#pragma once
// The steps every main panel's Create, Destroy, destructor, WindowProc,
// OnButtonClicked, OnSetValues and device events take alike, each called
// with the panel's own parts and ids. What is a panel's own (its button
// table, its locks, its speaker and content rules) stays in its file.
//
// How a panel calls it:
//   Create          -> source = NuvCreatePanelWindow(*this, ..., m_standby); region, buttons, groups;
//                      NuvBindPanelMeters(...); NuvCreatePanelDrawer(drawer, source, instance, *this, placed);
//                      NuvReadSkinFlag(*source, L"ContentSpeakerDefaults", m_contentSpeakerDefaults);
//                      menus, presets; NuvAddPanelTrayIcon(*this, m_window, m_audioSystem, noAdd, hasPower)
//   Destroy         -> NuvRemovePanelTrayIcon(*this) while the window exists, the presets saved, the
//                      drawer's face out of the hive; NuvDestroyPanelWindow(*this, drawer, ...)
//   the destructor  -> Destroy(); SetAudioSystem(nullptr); NuvUnbindPanel(...)
//   SetAudioSystem  -> NuvSwapPanelAudioSystem(m_audioSystem, audioSystem, drawer face, this)
//   WindowProc      -> if (NuvPanelMessagesBeforeBase(*this, parts, message, wParam, lParam, result))
//                          return result;
//                      its own message cases; the base;
//                      NuvPanelMessagesAfterBase(*this, message, wParam, lParam, onMeterTimer)
//   OnButtonClicked -> its own buttons, then NuvPanelCommonButton(*this, buttons, id)
//   OnSetValues     -> NuvTakePresetChoice(*this, value, sender); NuvShowPowerState(m_power, *this, value)
//   OnAudioSystemEvent -> NuvPanelDeviceEvent(m_window, event, value, rebuild, currentChanged)
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelDevices.h"
#include "NuvPanelHelpAbout.h"
#include "NuvPanelMessages.h"
#include "NuvPanelPresets.h"
#include "NuvPanelSelection.h"
#include "NuvPanelValues.h"
#include "NuvPanelWindows.h"
#include "NuvProcessingSwitch.h"
// NuvReadSkinFlag, for the panels' own switches.
#include "NuvSkinPropertyReader.h"
#include "NuvSkinnableWindow.h"

class INuvSkinnableButtonHandler;
class INuvSkinningSource;
class INuvUTSControlHandler;
class NuvAurTrayIcon;
class NuvEventHandlerList;
class NuvPanelStandby;
class NuvSkinnableButton;
class NuvSkinnableMeter;

// ---- Create, Destroy and the destructor.

// Create's first steps: the window, on the taskbar (WS_EX_APPWINDOW), and
// the standby record attached to it, so a watchdog report that came before
// the window is applied here, on the GUI thread, before the shell shows the
// window. The skin source, or null when the window or the source failed.
INuvSkinningSource* NuvCreatePanelWindow(NuvSkinnableWindow& panel, HINSTANCE instance, HWND parent, DWORD style,
                                         DWORD exStyle, UINT iconId, NuvPanelStandby& standby);

// The skin's "Left Meter" and "Right Meter" bound; an opaque low-frame-rate
// window with either starts the meter timer (kNuvMeterTimerId, 66 ms), since
// no frames come to refresh them. Whether the left one is bound.
bool NuvBindPanelMeters(NuvSkinnableWindow& panel, INuvSkinningSource& source, NuvSkinnableMeter& left,
                        NuvSkinnableMeter& right, NuvEventHandlerList& handlers);

// The drawer the skin's "Advanced Window" describes, created as the panel's
// layered popup at the panel's frame interval; created runs once it exists.
// False only when the skin describes it and its window fails.
template <class Drawer>
bool NuvCreatePanelDrawer(Drawer& drawer, INuvSkinningSource* source, HINSTANCE instance, NuvSkinnableWindow& panel,
                          const std::function<void()>& created)
{
    if (!drawer.Initialize(source, L"Advanced Window"))
        return true;
    drawer.SetFrameInterval(panel.GetFrameInterval());
    const bool result = drawer.Create(instance, panel.GetWindow(), WS_POPUP, WS_EX_LAYERED, 0);
    if (result)
        created();
    return result;
}

// With the shell's "TrayIcon" flag: the icon over the window, its state read
// from the audio system's hive face; noAdd keeps it out of the tray for now,
// processToggle offers the processing switch (the panel has a Power button).
void NuvAddPanelTrayIcon(NuvAurTrayIcon& tray, HWND window, INuvAudioSystem* audio, bool noAdd, bool processToggle);
// With the shell's "TrayIcon" flag: the icon goes.
void NuvRemovePanelTrayIcon(NuvAurTrayIcon& tray);

// Destroy's last steps, the window still there: the drawer's window, the
// meter timer, the devices' notification, the standby record's window and
// the event handlers go, then the window itself.
void NuvDestroyPanelWindowOnly(NuvSkinnableWindow& panel, NuvPanelDevices& devices, NuvPanelStandby& standby,
                               NuvEventHandlerList& handlers);
template <class Drawer>
void NuvDestroyPanelWindow(NuvSkinnableWindow& panel, Drawer& drawer, NuvPanelDevices& devices,
                           NuvPanelStandby& standby, NuvEventHandlerList& handlers)
{
    if (drawer.HasWindow())
        drawer.Destroy();
    NuvDestroyPanelWindowOnly(panel, devices, standby, handlers);
}

// The destructor's steps after Destroy and SetAudioSystem(nullptr): the
// event handlers detached, the handler taken off every bound button, the
// devices' notification gone (a panel destroyed before its window has none).
void NuvUnbindPanel(NuvEventHandlerList& handlers, const std::vector<NuvSkinnableButton*>& bound,
                    INuvSkinnableButtonHandler* handler, NuvPanelDevices& devices, HWND window);

// The panel's audio system replaced: the drawer's face leaves the hive and
// the listener the old system; both join the new one. A null face is skipped.
void NuvSwapPanelAudioSystem(INuvAudioSystem*& current, INuvAudioSystem* next, INuvUTSControlHandler* drawerFace,
                             INuvAudioSystemNotify* listener);

// ---- Events and the window procedure.

// The panel's events: a paint event refreshes the meters first
// (refreshMeters) unless the skin is "LowFPS", a control's change
// invalidates the window; then the window's own handling.
bool NuvPanelHandleEvent(NuvSkinnableWindow& panel, NuvSkinEvent* event, const std::function<void()>& refreshMeters);

// ---- The window procedure.

// What the shared message cases of a window procedure use of the panel.
struct NuvPanelMessageParts
{
    NuvMainWindowMessages& messages;
    const NuvPanelPresetBook& presets;
    const NuvPanelDevices& devices;
    INuvAudioSystem* audio;
    // The system menu's Help and About commands.
    UINT helpCommand;
    UINT aboutCommand;
    // With the tray icon SC_MINIMIZE hides the panel as SC_CLOSE does; else
    // it only closes the panel's own dialog and the window is minimised.
    bool minimizeHides;
};

// The message cases before the base: the shared messages (NuvMainWindowMessages),
// WM_HELP, WM_COMMAND (a preset command, else the tray menu's, else a device
// of the devices popup), WM_SYSCOMMAND (Help, About, the tray's hiding, else a
// device of the devices popup: every listed device has its command, also at
// index 50 and beyond, above the 2100-2149 range, or a menu item would be a
// device the user cannot choose),
// the standby messages (the watchdog's hold follows its last report, not
// the message's wParam; a device listed again after none was makes the
// current device one that is listed) and NUVPM_DEVICESCHANGED. True when the procedure
// returns result without its base.
template <class Panel>
bool NuvPanelMessagesBeforeBase(Panel& panel, const NuvPanelMessageParts& parts, UINT message, WPARAM wParam,
                                LPARAM lParam, LRESULT& result)
{
    if (parts.messages.Handle(message, wParam, lParam, result))
        return true;
    switch (message)
    {
    case WM_HELP:
        panel.ShowHelp();
        break;
    case WM_COMMAND:
        // Wine delivers a pick in a popup of the system menu (the devices)
        // as WM_COMMAND where Windows sends WM_SYSCOMMAND: a menu's command
        // that is neither a preset's nor the tray's is a device's.
        if (!NuvHandlePresetCommand(panel, parts.presets, panel.GetWindow(), wParam, lParam) &&
            !panel.OnMenuCommand(LOWORD(wParam)) && HIWORD(wParam) == 0 && lParam == 0)
            (void)parts.devices.SelectCommand(parts.audio, LOWORD(wParam));
        break;
    case WM_SYSCOMMAND:
        if (wParam == parts.helpCommand)
            panel.ShowHelp();
        else if (wParam == parts.aboutCommand)
            panel.ShowAbout();
        else if (const NuvTrayCommand tray = NuvTraySystemCommand(panel, panel, wParam, parts.minimizeHides);
                 tray == NuvTrayCommand::Hidden)
        {
            result = 0;
            return true;
        }
        else if (tray == NuvTrayCommand::NotTaken)
            parts.devices.SelectCommand(parts.audio, static_cast<int32_t>(wParam));
        break;
    case NUVPM_WATCHDOGSTANDBY:
        if (const std::optional<bool> noneRunning = panel.Standby().LastWatchdogReport())
            panel.SetStandby(NuvProcessingHold::Watchdog, *noneRunning);
        break;
    case NUVPM_DEVICESTANDBY:
        // The back end still serves the device that went last: one that came
        // while none was listed is made current first (event 4), so the
        // hold's end tells it rather than the one gone.
        if (wParam == 0 && panel.Standby().Switch().IsHeld(NuvProcessingHold::NoDevice))
            parts.devices.ReselectIfGone(parts.audio);
        panel.SetStandby(NuvProcessingHold::NoDevice, wParam != 0);
        break;
    case NUVPM_DEVICESCHANGED:
        parts.devices.ReselectIfGone(parts.audio);
        panel.BuildDevicesMenu();
        break;
    default:
        break;
    }
    return false;
}

// The message cases after the base: WM_DISPLAYCHANGE and WM_EXITSIZEMOVE follow the
// move (NuvFollowMovedWindow), WM_LBUTTONDOWN drags from a free spot, and
// WM_TIMER of the meter timer calls onMeterTimer, when given.
void NuvPanelMessagesAfterBase(NuvSkinnableWindow& panel, UINT message, WPARAM wParam, LPARAM lParam,
                               const std::function<void()>& onMeterTimer = {});

// ---- Buttons and the hive's batches.

// "AURGLOB-Global Enable" flipped from the Power button's state.
void NuvSendPowerToggle(NuvSkinnableButton& power, const void* sender);
// The Close button: WM_SYSCOMMAND command with the shell's minimise-on-close,
// else WM_CLOSE posted.
void NuvCloseButton(HWND window, WPARAM command);

// The buttons every main panel has, by the panel's control ids.
struct NuvPanelButtons
{
    NuvSkinnableButton& power;
    NuvSkinnableButton& options;
    int32_t powerId;
    int32_t optionsId;
    int32_t presetsId;
    int32_t closeId;
    int32_t minimizeId;
    int32_t helpId;
    // What Close sends as WM_SYSCOMMAND with the shell's minimise-on-close
    // (else it posts WM_CLOSE).
    WPARAM closeCommand;
};

// Power sends "AURGLOB-Global Enable" flipped as the panel's hive face,
// Options opens the system menu at the button, Presets the presets popup,
// Close and Minimize as above, Help shows help. False for another id,
// nothing done.
template <class Panel>
bool NuvPanelCommonButton(Panel& panel, const NuvPanelButtons& buttons, int32_t id)
{
    const HWND window = panel.GetWindow();
    if (id == buttons.powerId)
        NuvSendPowerToggle(buttons.power, panel.HiveFace());
    else if (id == buttons.optionsId)
        NuvPostSystemMenuAt(window, buttons.options);
    else if (id == buttons.presetsId)
        panel.ShowPresetsMenu();
    else if (id == buttons.closeId)
        NuvCloseButton(window, buttons.closeCommand);
    else if (id == buttons.minimizeId)
        ::SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (id == buttons.helpId)
        panel.ShowHelp();
    else
        return false;
    return true;
}

// "AURGLOB-Global Enable" from the hive: Power on or off, and the tray
// icon's state with the shell's "TrayIcon" flag.
void NuvShowPowerState(NuvSkinnableButton& power, NuvAurTrayIcon& tray, const NuvUTSControlValue& value);

// "NUVCUSTOM-Default Settings" and "NUVCUSTOM-User Settings" from a sender
// other than the panel: its default or user preset. True for those two
// names (the batch's next value follows), whoever sent them.
template <class Panel>
bool NuvTakePresetChoice(Panel& panel, const NuvUTSControlValue& value, const void* sender)
{
    const bool defaults = value.m_name == "NUVCUSTOM-Default Settings";
    if (!defaults && value.m_name != "NUVCUSTOM-User Settings")
        return false;
    if (sender == panel.HiveFace())
        return true;
    if (defaults)
        panel.OnDefaultSettingsSelected();
    else
        panel.OnUserSettingsSelected();
    return true;
}

// ---- The audio system's events.

// DeviceRemoved posts NUVPM_DEVICESCHANGED (the list is read again on the GUI
// thread; nothing without a window, as a null window is the thread's own
// queue), DeviceActivated calls rebuild, CurrentDeviceChanged calls
// currentChanged with the value. False for another event, nothing done.
bool NuvPanelDeviceEvent(HWND window, NuvAudioSystemEvent event, int32_t value, const std::function<void()>& rebuild,
                         const std::function<void(int32_t)>& currentChanged);

// ---- The advanced window's changes.

// A change in the drawer (value: the one changed value, null for several)
// goes to the book with the pair's user preset name; the drawer's user
// button lights when the user preset took it. False without an audio system.
template <class Panel, class Drawer>
bool NuvTakeAdvancedChange(Panel& panel, NuvPanelPresetBook& book, Drawer& drawer, INuvAudioSystem* audio,
                           const NuvUTSControlValue* value, const NuvStringList& advancedControls,
                           INuvSkinningSource* skin)
{
    if (!audio)
        return false;
    std::string userName;
    MakeUserPresetName(panel.GetSpeakerIndex(), panel.GetContentIndex(), userName);
    bool userStored = false;
    const bool result =
        book.OnAdvancedValueChanged(panel.GetPresetKey(), value, advancedControls, userName, skin, &userStored);
    if (userStored)
        drawer.SelectSettingsButton(static_cast<int32_t>(NuvPresetKind::User));
    return result;
}
