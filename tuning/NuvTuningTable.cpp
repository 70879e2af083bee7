#include "NuvTuningTable.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "NuvApoTreeKey.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInfo.h"
#include "NuvFactoryPresets.h"
#include "NuvPresetFileIO.h"
#include "NuvPresetNames.h"
#include "NuvRegistryText.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"
#include "NuvTuningRules.h"
#include "NuvUTSControlHandler.h"
#include "NuvWriteApoValue.h"

namespace
{
// Value names: the part of the endpoint's name to look for. Data: the path of
// that endpoint's own factory preset file.
constexpr const wchar_t* kDevicePresetKeyPath = L"SOFTWARE\\Nuv Labs\\APO\\Devices";
constexpr const wchar_t* kEndpointSettingsRoot = L"Software\\Nuv Labs\\APO\\";
// The APO reads the property-page option under this name, spelled so.
constexpr const wchar_t* kPropertyPageOptionsValue = L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},10";
constexpr size_t kMaxPathChars = 259;

// The endpoints that carry the APO: with no filter of its own the enumeration
// follows SelectedApoClsid, which other parts of the panel set and clear, so
// it is set for this listing and put back after it.
void ListApoEndpoints(std::vector<NuvTuningEndpoint>& endpoints)
{
    const NuvGuidText previous = SelectedApoClsid;
    SelectedApoClsid = NuvGuidText(kNuvDazediApoClsid);
    std::vector<NuvEndpointInfo> listed;
    // Endpoints read before a failure are used all the same.
    const HRESULT result = EnumerateRenderEndpoints(listed, true, NuvGuidText());
    SelectedApoClsid = previous;
    if (FAILED(result))
        TraceTuning(L"the render endpoints could not all be listed");
    for (const NuvEndpointInfo& info : listed)
        endpoints.push_back({info.m_endpointGuid, info.m_secondInterfaceName});
}

NuvTuningEndpointLister g_listEndpoints = &ListApoEndpoints;

// Value names in the key's order, up to the first that cannot be read (one
// longer than 259 characters included).
std::vector<std::wstring> ReadValueNames(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[kMaxPathChars + 1] = {};
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

bool IsDefaultDevice(const NuvGuidText& device)
{
    return !device.IsSet();
}
} // namespace

void SetTuningEndpointListerForTesting(NuvTuningEndpointLister lister)
{
    g_listEndpoints = lister ? lister : &ListApoEndpoints;
}

const NuvSettingsManager* NuvDevicePresetSet::FindStore(NuvTuningStoreKey key) const
{
    const auto found = m_stores.find(key);
    return found == m_stores.end() ? nullptr : &found->second;
}

void NuvTuningTable::SetSettings(const NuvSettingsManager& settings)
{
    m_baseSettings = settings;
}

void NuvTuningTable::SetControlFilter(const NuvStringList& names)
{
    m_controlFilter = names;
}

void NuvTuningTable::SetUserFileName(const std::wstring& pattern)
{
    m_userFilePattern = WideToUtf8(pattern);
}

NuvTuningTable::~NuvTuningTable()
{
    NuvCancelAfterControlBatch(this);
    // The panel that asked to be told may be gone already.
    m_lateReadHandler = nullptr;
    // The last chance for what a failed write kept; a throw out of a
    // destructor would end the program instead.
    try
    {
        KeepPendingUserFiles();
    }
    catch (...)
    {
    }
}

void NuvTuningTable::Load()
{
    // Changes made earlier in the batch that asks for the load are the
    // user's: they go to the files before the devices are discarded, and
    // what cannot be written even now waits beside its file, where the
    // stores read anew find it.
    NuvCancelAfterControlBatch(this);
    KeepPendingUserFiles();
    m_current = nullptr;
    m_devices.clear();
    // Every user file's side files from one look at their folder.
    const NuvSidePresetFileLook look;

    NuvDevicePresetSet& defaults = m_devices[NuvGuidText(GUID_NULL)];
    LoadFactoryPresets(defaults.Store(NuvTuningStoreKey::Factory));
    defaults.Store(NuvTuningStoreKey::Base) = m_baseSettings;

    LoadDevicePresetFiles();
    BuildEffectiveStores();
    SelectDevice(NuvGuidText(GUID_NULL));
}

void NuvTuningTable::LoadDevicePresetFiles()
{
    // The root lets every user create subkeys: a "Devices" key a user made
    // would hand every other user's panel a file (a network path included)
    // of that user's choosing.
    nuv::ScopedRegKey key;
    if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, kDevicePresetKeyPath, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return;
    std::vector<NuvTuningEndpoint> endpoints;
    g_listEndpoints(endpoints);
    const std::vector<std::wstring> valueNames = ReadValueNames(key.Get());

    for (const NuvTuningEndpoint& endpoint : endpoints)
    {
        // An endpoint whose GUID did not parse would land on the default
        // device and replace the installation's own factory presets.
        if (IsDefaultDevice(endpoint.endpointGuid))
            continue;
        const int match = FindDevicePresetValue(endpoint.secondInterfaceName, valueNames);
        if (match < 0)
            continue;
        std::wstring path;
        if (!ReadExpandedRegistryString(key.Get(), std::wstring(), valueNames[static_cast<size_t>(match)],
                                        kMaxPathChars, path))
            continue;
        if (!SelectDevice(endpoint.endpointGuid))
            continue;
        if (!m_current->second.Store(NuvTuningStoreKey::Factory).Load(WideToUtf8(path)))
            TraceTuning(L"cannot load the device presets \"" + path + L"\"");
    }
}

void NuvTuningTable::BuildEffectiveStores()
{
    Device* defaults = DefaultDevice();
    if (!defaults)
        return;
    const NuvSettingsManager base = defaults->second.Store(NuvTuningStoreKey::Base);
    for (Device& device : m_devices)
    {
        NuvSettingsManager& effective = device.second.Store(NuvTuningStoreKey::Effective);
        effective = base;
        effective.ImportPresets(&device.second.Store(NuvTuningStoreKey::Factory));

        NuvStringList names;
        effective.GetPresetNames(names);
        LoadUserPresets(device);
        const NuvSettingsManager& user = device.second.Store(NuvTuningStoreKey::User);

        for (const std::string& name : names)
        {
            if (name.find("_Default") == std::string::npos)
                continue;
            int32_t speaker = kNuvNoSpeaker, content = kNuvNoContent;
            bool isDefault = false, isUser = false;
            std::string rest;
            ParsePresetName(name, speaker, content, isDefault, isUser, rest);
            std::string userName;
            MakePresetName(speaker, content, true, false, userName);

            NuvUTSControlSettings twin;
            effective.GetPreset(name, twin);
            effective.SetPreset(userName, &twin, true);

            NuvUTSControlSettings changes;
            if (!user.GetPreset(userName, changes))
                continue;
            for (const NuvUTSControlValue& value : changes)
            {
                if (PassesControlFilter(value.m_name))
                    effective.SetPresetControl(userName, value);
            }
        }
    }
}

void NuvTuningTable::LoadUserPresets(Device& device)
{
    if (m_userFilePattern.empty())
        return;
    const std::string deviceText = IsDefaultDevice(device.first) ? std::string() : WideToUtf8(device.first.GetText());
    const std::string fileName = MakeUserPresetFileName(m_userFilePattern, deviceText);
    NuvSettingsManager& user = device.second.Store(NuvTuningStoreKey::User);
    // Windows' path limit, counted in characters, not in UTF-8 bytes, for
    // the file and for what saving it writes beside it (its temporary, the
    // copies of a broken file, the changes left at exit): a path that could be read but never saved
    // would lose every change at exit. Without a file the device's changes
    // stay in memory.
    if (!PresetFilePathFits(fileName))
    {
        user.Clear();
        user.SetFileName(std::string());
        TraceTuning(L"the user preset file name is too long: \"" + Utf8ToWide(fileName) + L"\"");
        return;
    }
    user.SetFileName(fileName);
    // A missing file leaves no user presets; one that is there but does not
    // load (held open by a scanner, closed to this user, damaged) is read
    // back by the store at the next save, under the changes made since, and
    // kept aside when damaged.
    static_cast<void>(user.Load(fileName));
}

bool NuvTuningTable::SelectDevice(const NuvGuidText& device)
{
    const auto found = m_devices.find(device);
    if (found != m_devices.end())
    {
        m_current = &*found;
        return true;
    }
    Device* defaults = DefaultDevice();
    if (!defaults)
        return false;
    NuvDevicePresetSet copy = defaults->second;
    // The copy must not keep the default device's user file: its changes
    // would be written there. LoadUserPresets names the device's own.
    NuvSettingsManager& user = copy.Store(NuvTuningStoreKey::User);
    user.Clear();
    user.SetFileName(std::string());
    m_current = &*m_devices.emplace(device, std::move(copy)).first;
    LoadUserPresets(*m_current);

    NuvSettingsManager& effective = m_current->second.Store(NuvTuningStoreKey::Effective);
    const NuvSettingsManager& userPresets = m_current->second.Store(NuvTuningStoreKey::User);
    NuvStringList names;
    userPresets.GetPresetNames(names);
    for (const std::string& name : names)
    {
        NuvUTSControlSettings values;
        userPresets.GetPreset(name, values);
        for (const NuvUTSControlValue& value : values)
        {
            if (PassesControlFilter(value.m_name) && !effective.SetPresetControl(name, value))
                break;
        }
    }
    return true;
}

void NuvTuningTable::GetPresetNames(NuvStringList& names) const
{
    names.clear();
    if (!m_current)
        return;
    if (const NuvSettingsManager* effective = m_current->second.FindStore(NuvTuningStoreKey::Effective))
        effective->GetPresetNames(names);
}

bool NuvTuningTable::GetPreset(const std::string& name, NuvUTSControlSettings& values) const
{
    if (!m_current)
        return false;
    const NuvSettingsManager* effective = m_current->second.FindStore(NuvTuningStoreKey::Effective);
    return effective && effective->GetPreset(name, values);
}

bool NuvTuningTable::ApplyPreset(const std::string& name, const NuvStringList& wanted)
{
    if (!m_current)
        return false;
    const bool applied = m_current->second.Store(NuvTuningStoreKey::Effective).ApplyPreset(name, wanted);
    PublishPropertyPageOptions();
    return applied;
}

bool NuvTuningTable::SetPresetControl(const std::string& name, const NuvUTSControlValue& value)
{
    if (!m_current)
        return false;
    if (!PassesControlFilter(value.m_name))
        return true;
    NuvSettingsManager& user = m_current->second.Store(NuvTuningStoreKey::User);
    if (!user.SetPresetControl(name, value))
    {
        const NuvUTSControlSettings single{value};
        user.SetPreset(name, &single, true);
    }
    if (std::find(m_pendingUserFiles.begin(), m_pendingUserFiles.end(), m_current->first) == m_pendingUserFiles.end())
        m_pendingUserFiles.push_back(m_current->first);
    NuvAfterControlBatch(this, [this] { return SavePendingUserFiles(); });
    return m_current->second.Store(NuvTuningStoreKey::Effective).SetPresetControl(name, value);
}

bool NuvTuningTable::SavePendingUserFiles()
{
    // Each device on its own: a file that cannot be written, or whose write
    // throws, stays pending and costs the others nothing.
    for (auto device = m_pendingUserFiles.begin(); device != m_pendingUserFiles.end();)
        device = SaveUserFile(*device) ? m_pendingUserFiles.erase(device) : device + 1;
    return m_pendingUserFiles.empty();
}

void NuvTuningTable::KeepPendingUserFiles()
{
    for (const NuvGuidText& device : std::exchange(m_pendingUserFiles, {}))
    {
        const auto entry = m_devices.find(device);
        if (entry == m_devices.end())
            continue;
        NuvSettingsManager& user = entry->second.Store(NuvTuningStoreKey::User);
        try
        {
            // A change neither saved nor kept is noted by the store for the
            // way out to tell.
            static_cast<void>(user.SaveOrKeepBeside());
            ShowLateRead(*entry);
        }
        catch (...)
        {
            TraceTuning(L"keeping the user preset file of " + device.GetText() + L" failed");
            NoteUnkeptPresetFile(user.FileName());
        }
    }
}

bool NuvTuningTable::SaveUserFile(const NuvGuidText& device)
{
    const auto entry = m_devices.find(device);
    if (entry == m_devices.end())
        return true;
    NuvSettingsManager& user = entry->second.Store(NuvTuningStoreKey::User);
    try
    {
        // A false write is traced by the store and leaves the old file.
        const bool saved = user.Save();
        ShowLateRead(*entry);
        return saved;
    }
    catch (...)
    {
        TraceTuning(L"writing the user preset file of " + device.GetText() + L" failed");
        return false;
    }
}

void NuvTuningTable::ShowLateRead(Device& device)
{
    NuvSettingsManager& user = device.second.Store(NuvTuningStoreKey::User);
    if (!user.TakeLateRead())
        return;
    // The user's presets now hold what the load could not read, under this
    // run's own changes: the effective presets take them as a load would.
    NuvSettingsManager& effective = device.second.Store(NuvTuningStoreKey::Effective);
    NuvStringList names;
    user.GetPresetNames(names);
    for (const std::string& name : names)
    {
        NuvUTSControlSettings values;
        user.GetPreset(name, values);
        for (const NuvUTSControlValue& value : values)
        {
            if (PassesControlFilter(value.m_name) && !effective.SetPresetControl(name, value))
                break;
        }
    }
    // ... and the panel and the device, as when the settings change outside.
    if (&device == m_current && m_lateReadHandler)
        m_lateReadHandler();
}

void NuvTuningTable::SetLateReadHandler(std::function<void()> handler)
{
    m_lateReadHandler = std::move(handler);
}

bool NuvTuningTable::PublishPropertyPageOptions()
{
    // The default device is no endpoint and has no settings key.
    if (!m_current || IsDefaultDevice(m_current->first))
        return false;
    DWORD option = 0;
    NuvUTSControlSettings configuration;
    if (m_current->second.Store(NuvTuningStoreKey::Effective).GetConfiguration(configuration) &&
        !configuration.empty())
    {
        if (const NuvUTSControlValue* value = configuration.Find("CONFIG-Property Page Options"))
            option = static_cast<DWORD>(value->m_intValue);
    }
    const std::wstring path = kEndpointSettingsRoot + m_current->first.GetText();
    nuv::ScopedRegKey key;
    if (NuvOpenApoKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE, false, key.Receive()) != ERROR_SUCCESS)
        return false;
    // Through the APO writer, so that the watcher of this key knows the
    // write as the panel's own.
    return NuvWriteApoValue(key.Get(), path, kPropertyPageOptionsValue, REG_DWORD, &option, sizeof option) ==
           ERROR_SUCCESS;
}

const NuvDevicePresetSet* NuvTuningTable::FindDevice(const NuvGuidText& device) const
{
    const auto found = m_devices.find(device);
    return found == m_devices.end() ? nullptr : &found->second;
}

bool NuvTuningTable::GetCurrentDevice(NuvGuidText& device) const
{
    if (!m_current)
        return false;
    device = m_current->first;
    return true;
}

NuvTuningTable::Device* NuvTuningTable::DefaultDevice()
{
    const auto found = m_devices.find(NuvGuidText(GUID_NULL));
    return found == m_devices.end() ? nullptr : &*found;
}

bool NuvTuningTable::PassesControlFilter(const std::string& name) const
{
    return m_controlFilter.empty() || m_controlFilter.Contains(name);
}
