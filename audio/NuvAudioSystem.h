#pragma once
// The contract between the panels and the one audio back end of the process.
//
// Both back ends (the APO one over Windows render endpoints and the kernel
// driver one) implement INuvAudioSystem; the application shell, the panels and
// the device selection dialog only ever see this interface. Changes a back end
// notices reach the panels as numbered events through INuvAudioSystemNotify.
// Everything here is called on the GUI thread, the thread that created the
// back end.

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvScopedVariant.h" // NuvVariant, which callers hold the VARIANTs below in
#include "NuvUTSControl.h"

enum class NuvAudioProperty : int32_t
{
    MasterVolume = 0,        // VT_UI4 percent, 0 to 100
    Mute = 1,                // get only: VT_I4, 1 muted
    DefaultDevice = 2,       // VT_BSTR device id (set also by VT_UI4 list index)
    CurrentDevice = 3,       // VT_BSTR device id (set also by VT_UI4 list index)
    CurrentDeviceHasApo = 4, // get only
    MeterLevels = 5,         // get only: VT_UI8, bits 0-7 first channel, 8-15 second
    MeterLevels2 = 6,        // get only: the second meter group, same packing
};

enum class NuvAudioSystemEvent : int32_t
{
    DeviceRemoved = 0,         // value 0
    DeviceActivated = 1,       // value 0
    VolumeChanged = 2,         // value: master volume in percent
    MuteChanged = 3,           // value: 1 muted; always right after VolumeChanged
    CurrentDeviceChanged = 4,  // value: index of the current device in the list
    DeviceSettingsChanged = 5, // value 0: the current endpoint's settings key was written
};

// The WM_COPYDATA identifier under which another process selects a device by
// its id text (NUL-terminated UTF-16) at a back end's hidden window.
constexpr ULONG_PTR kNuvSelectDeviceCopyDataId = 949;

// One listed device. Copies are deep: each entry owns its VARIANT.
struct NuvAudioDeviceEntry
{
    NuvAudioDeviceEntry();
    NuvAudioDeviceEntry(const NuvAudioDeviceEntry& other);
    NuvAudioDeviceEntry(NuvAudioDeviceEntry&& other) noexcept;
    NuvAudioDeviceEntry& operator=(const NuvAudioDeviceEntry& other);
    NuvAudioDeviceEntry& operator=(NuvAudioDeviceEntry&& other) noexcept;
    ~NuvAudioDeviceEntry();

    // Makes m_id the VT_BSTR id text.
    void SetId(const std::wstring& id);

    // VT_BSTR: the endpoint GUID as upper-case braced text (APO back end) or
    // the device interface path (kernel back end).
    VARIANT m_id;
    std::wstring m_name;
    bool m_usable = false;     // the device can be processed
    bool m_carriesApo = false; // the device carries the APO
};

// Two device ids are the same device when both are VT_NULL, or when both have
// the same type and compare equal by VarCmp (the user's locale, no flags:
// case-sensitive for texts).
bool NuvDeviceIdsEqual(const VARIANT& a, const VARIANT& b);

// The device-id rule every back end and panel selects by: the entry at index
// matches value when their ids are equal (NuvDeviceIdsEqual), or when value is
// a VT_UI4 equal to index.
bool NuvDeviceEntryMatches(const NuvAudioDeviceEntry& entry, uint32_t index, const VARIANT& value);
// The first entry of list that matches value, or -1.
int NuvFindDeviceEntry(const std::vector<NuvAudioDeviceEntry>& list, const VARIANT& value);

// Makes value the VT_BSTR text, clearing what it held (a BSTR the caller
// held is freed, not leaked); false, value untouched, when out of memory.
bool NuvSetVariantText(VARIANT& value, const std::wstring& text);

// The device id of a selection message: the copied data is another process's
// and is trusted for nothing, so the UTF-16 text must end with a NUL within
// cbData bytes. False when it does not.
bool NuvReadCopiedDeviceId(const void* data, DWORD size, std::wstring& id);

class INuvAudioSystemNotify
{
public:
    virtual ~INuvAudioSystemNotify() = default;
    virtual void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) = 0;
};

class INuvAudioSystem
{
public:
    static constexpr uint32_t kNoWaveOutDevice = 0xFFFFFFFF;

    virtual ~INuvAudioSystem() = default;

    virtual bool SetProperty(NuvAudioProperty property, const VARIANT& value) = 0;
    virtual bool GetProperty(NuvAudioProperty property, VARIANT& value) = 0;
    // Reads the named controls from the current device and hands them to the
    // control hive as one batch with the back end as its source; names the
    // device does not know are left out.
    virtual void RefreshControls(const NuvStringList& names) = 0;
    // The devices in the back end's own order: the positions are the indices
    // of SetProperty and of CurrentDeviceChanged. Callers pass an empty list.
    virtual void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive) = 0;
    // The waveOut number of the current device; only the kernel back end has one.
    virtual uint32_t GetWaveOutDeviceId() { return kNoWaveOutDevice; }
    // Registers the listener (not owned) and, when a device is current, sends
    // CurrentDeviceChanged to every listener.
    virtual void Advise(INuvAudioSystemNotify* listener) = 0;
    virtual void Unadvise(INuvAudioSystemNotify* listener) = 0;
    // Whether the playback test of the last selected device failed; clear
    // resets that state.
    virtual bool TakeDeviceTestFailed(bool clear) = 0;
};
