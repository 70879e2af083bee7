#pragma once
// The presets of every audio device (render endpoint) the panel works with.
//
// Each device keeps four stores: its factory presets, the skin's base
// settings, the user's own presets and the effective presets built from the
// other three, which are all the panels ever see. Every "_Default" preset gets
// a "_User" twin carrying the user's changes; a user's change of one control
// is written to the device's user preset file at once. A device seen for the
// first time starts as a copy of the default device (the null GUID), so a
// panel can always select its current endpoint and find presets there.
//
// GUI thread only; no lock. User files are read and written synchronously.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NuvGuidText.h"
#include "NuvSettingsManager.h"

enum class NuvTuningStoreKey : int32_t
{
    Effective = 0, // what the panels list and apply
    Factory = 1,   // the default device's factory file, or the device's own file
    Base = 2,      // the skin's base settings
    User = 3,      // the user's presets, kept in the device's user preset file
};

// One device's stores; a store is made empty the first time its key is used.
class NuvDevicePresetSet
{
public:
    NuvSettingsManager& Store(NuvTuningStoreKey key) { return m_stores[key]; }
    // Null when the store was never made.
    const NuvSettingsManager* FindStore(NuvTuningStoreKey key) const;

private:
    std::map<NuvTuningStoreKey, NuvSettingsManager> m_stores;
};

// What the table needs of one render endpoint that carries the APO.
struct NuvTuningEndpoint
{
    NuvGuidText endpointGuid;
    // The endpoint's second interface name ("Unavailable" when the property
    // is not a text), matched against the device preset key's value names.
    std::wstring secondInterfaceName;
};

// Appends the render endpoints that carry the APO, in any state.
using NuvTuningEndpointLister = void (*)(std::vector<NuvTuningEndpoint>& endpoints);
// Test seam; null restores the program's own enumeration.
void SetTuningEndpointListerForTesting(NuvTuningEndpointLister lister);

class NuvTuningTable
{
public:
    NuvTuningTable() = default;
    // Writes the user files a batch still owes, also those whose earlier
    // write failed; what cannot be written waits beside its file for the
    // next load.
    virtual ~NuvTuningTable();
    NuvTuningTable(const NuvTuningTable&) = delete;
    NuvTuningTable& operator=(const NuvTuningTable&) = delete;

    // A copy of the skin's base settings, used from the next Load on.
    virtual void SetSettings(const NuvSettingsManager& settings);
    // The controls that user presets may carry; empty lets every control
    // through. Read at every use.
    virtual void SetControlFilter(const NuvStringList& names);
    // The user preset files: a path with one "%s" where a device's GUID text
    // goes (nothing for the default device).
    virtual void SetUserFileName(const std::wstring& pattern);
    // Discards every device with all unsaved state and rebuilds them from the
    // preset files and the registry; the default device is current after it.
    // The device preset key ("Devices") counts only when SYSTEM,
    // Administrators or TrustedInstaller owns it. Lists the render endpoints,
    // so COM must be started on the thread.
    virtual void Load();
    // Makes the device current, creating it from the default device when it
    // is new. False only before the first Load.
    virtual bool SelectDevice(const NuvGuidText& device);
    // The current device's effective preset names in order; empty without one.
    virtual void GetPresetNames(NuvStringList& names) const;
    virtual bool GetPreset(const std::string& name, NuvUTSControlSettings& values) const;
    // Sends the effective preset (or its wanted controls) through the control
    // hive, with the current device's Effective store as the source, then
    // publishes the property-page option. True when the preset exists.
    virtual bool ApplyPreset(const std::string& name, const NuvStringList& wanted);
    // Records one user change in the current device's user preset (made when
    // missing) and rewrites its user file, then changes the effective preset;
    // false when the effective preset does not exist (the file is written all
    // the same). A control outside the filter is ignored with true.
    // Within a batch of control values (NuvAfterControlBatch) the file is
    // rewritten once, when the batch ends: an advanced change stores a whole
    // panel's controls, and the disk sees one atomic write for them. A write
    // that fails keeps the change pending: it is tried again when the next
    // batch ends, and at the next Load and when the table is destroyed,
    // where a write that fails once more leaves the change beside the file.
    virtual bool SetPresetControl(const std::string& name, const NuvUTSControlValue& value);
    // Writes the current device's "CONFIG-Property Page Options" into its
    // existing endpoint settings key; false for the default device, a missing
    // key or a failed write.
    virtual bool PublishPropertyPageOptions();

    // Called when a save of the current device's user file read what its
    // load could not (a file or a side file held by another program then):
    // the effective presets hold it now, and the panel applies them again.
    void SetLateReadHandler(std::function<void()> handler);

    // By the GUID's bytes; null when the device has no entry.
    const NuvDevicePresetSet* FindDevice(const NuvGuidText& device) const;
    size_t GetDeviceCount() const { return m_devices.size(); }
    // False before the first Load.
    bool GetCurrentDevice(NuvGuidText& device) const;

private:
    using DeviceMap = std::map<NuvGuidText, NuvDevicePresetSet>;
    using Device = DeviceMap::value_type;

    Device* DefaultDevice();
    bool PassesControlFilter(const std::string& name) const;
    void LoadDevicePresetFiles();
    void BuildEffectiveStores();
    void LoadUserPresets(Device& device);
    // Rewrites the user files of the devices changed since their last
    // write; true when none is left pending.
    bool SavePendingUserFiles();
    // The last try for every pending file before its device goes: saved,
    // or kept beside the file (NuvXMLPresetFile::SaveOrKeepBeside).
    void KeepPendingUserFiles();
    // What a save of the device's user file read late, into its effective
    // presets and, for the current device, to the late-read handler.
    void ShowLateRead(Device& device);
    // True when written, or when the device has no entry to write.
    bool SaveUserFile(const NuvGuidText& device);

    DeviceMap m_devices;
    Device* m_current = nullptr;
    NuvStringList m_controlFilter;
    NuvSettingsManager m_baseSettings;
    std::string m_userFilePattern;
    std::vector<NuvGuidText> m_pendingUserFiles;
    std::function<void()> m_lateReadHandler;
};
