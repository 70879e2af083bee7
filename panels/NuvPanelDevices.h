#pragma once
// The audio devices as a main panel follows them: the current device record
// (changed by the back end's event 4 only), the "Devices" popup of the
// system menu with its commands 2100 + list index (also beyond 2149, so
// every listed device can be chosen), the check mark on the current one,
// the unchanged-set check, the re-selection after a removal (1129) and the
// USB test of the current endpoint.
//
// How a panel calls it: one NuvPanelDevices member, built with the rule its
// edition has for an empty list.
//   BuildDevicesMenu      -> devices.Build(window, audio, [this] { OnCurrentDeviceChecked(); })
//   WM_SYSCOMMAND 2100+   -> devices.SelectCommand(audio, command)
//   WM_COMMAND 2100+      -> the same (Wine sends it for a pick in the popup)
//   NUVPM_DEVICESCHANGED  -> devices.ReselectIfGone(audio), then BuildDevicesMenu
//   event 4               -> if (devices.TakeCurrent(audio, index, table)) { OnCurrentDeviceChecked(); ... }
//   OnCurrentDeviceChecked-> if (!devices.CheckCurrent()) return; then devices.CurrentEndpointIsUsb()
//   Destroy / destructor  -> devices.Remove(window)
// GUI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "NuvAudioSystem.h"

class NuvTuningTable;

// The table's device becomes the GUID text of id; a kernel device path (no
// GUID) selects the table's default device (the null GUID).
void NuvSelectTableDevice(NuvTuningTable& table, const VARIANT& id);
// The same with the audio system's current device (property 3); nothing when
// the back end has none.
void NuvSelectTableDevice(NuvTuningTable& table, INuvAudioSystem& audio);

class NuvPanelDevices
{
public:
    // What a rebuild does with a list that stays empty.
    enum class EmptyList
    {
        // Rebuilt and reported again (NUVPM_DEVICESTANDBY 1): a panel that
        // starts without a usable device stands by as one that lost its last.
        ReportAgain,
        // Compared like any other set: an empty first list posts nothing.
        Compare,
    };

    explicit NuvPanelDevices(EmptyList emptyList = EmptyList::ReportAgain);
    ~NuvPanelDevices();
    NuvPanelDevices(const NuvPanelDevices&) = delete;
    NuvPanelDevices& operator=(const NuvPanelDevices&) = delete;

    // The usable devices with a name, as commands. An unchanged set changes
    // nothing and posts nothing. Otherwise the popup is rebuilt (the entries
    // each inserted at the top, so they stand in reverse order) before the
    // system menu's last item, onListed runs when the set is not empty, and
    // NUVPM_DEVICESTANDBY is posted (1 for no device). Without an audio
    // system no device is listed; without a window nothing is built. With
    // EmptyList::Compare an empty set equals an empty stored one, also
    // without an audio system.
    void Build(HWND window, INuvAudioSystem* audio, const std::function<void()>& onListed);
    // Takes the popup out of the window's system menu and destroys it.
    void Remove(HWND window);
    // The device stored for the command becomes current (property 3 with
    // its id); false for a command without a device or without a back end.
    bool SelectCommand(INuvAudioSystem* audio, int32_t command) const;
    // 1129: when the current device is no longer listed, the first listed
    // one becomes current (the back end answers with event 4).
    void ReselectIfGone(INuvAudioSystem* audio) const;
    // Event 4: the listed entry at index becomes the current record, and the
    // table (when given) selects its device. False, nothing changed, for an
    // index outside the list, and for the entry already current unless
    // evenIfSame.
    bool TakeCurrent(INuvAudioSystem* audio, int32_t index, NuvTuningTable* table, bool evenIfSame = false);
    // The check marks follow the current device. False, with nothing
    // marked, while there is no popup or no current device.
    bool CheckCurrent() const;
    // Whether the current device's endpoint (among the render endpoints of
    // all states) names a USB device ("USB\" in its device identifier);
    // none when no listed endpoint is the current device.
    std::optional<bool> CurrentEndpointIsUsb() const;

    const NuvAudioDeviceEntry& Current() const { return m_current; }
    // The current record's id text; empty without one.
    std::wstring CurrentIdText() const;
    HMENU Menu() const { return m_menu; }
    const std::map<int32_t, NuvAudioDeviceEntry>& Commands() const { return m_commands; }

private:
    EmptyList m_emptyList;
    NuvAudioDeviceEntry m_current;
    HMENU m_menu = nullptr;
    std::map<int32_t, NuvAudioDeviceEntry> m_commands;
};
