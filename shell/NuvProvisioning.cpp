#include "NuvProvisioning.h"

#include <array>
#include <vector>

#include "NuvApoTreeKey.h"
#include "NuvEndpointInitialization.h"
#include "NuvEndpointStore.h"
#include "NuvGuidText.h"
#include "NuvPAPOParameterStore.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvPresetControls.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvWriteApoValue.h"

namespace
{
constexpr DWORD kDevicesPauseMs = 1000;

// The technology folders of a preset tree, in the order they are written.
constexpr std::array<NuvApoTechnologyKeyRow, 10> kPresetFolders = {
    kApoKeyRdhpAndSpheron, kApoKeyPeakRa, kApoKeyAmbivoHd, kApoKeyZyraHd, kApoKeyVxlPlus,
    kApoKeyLevelWise,      kApoKeyPeq51,  kApoKeyHpf,      kApoKeyHl,     kApoKeyRc3d,
};

std::wstring FolderPath(const std::wstring& base, NuvApoTechnologyKeyRow row)
{
    return base + L"\\" + kNuvApoTechnologyKeys[row].folder;
}

// Copies what destination lacks of source; the destination is opened with
// query rights, or every value would look missing. The source is one an
// administrator made: a template folder a user made, or one a user laid in a
// preset tree, gives nothing.
void CopyFolderValues(const std::wstring& destinationPath, bool createDestination, const std::wstring& sourcePath)
{
    nuv::ScopedRegKey destination;
    if (NuvOpenApoKey(destinationPath, KEY_QUERY_VALUE | KEY_SET_VALUE, createDestination, destination.Receive()) !=
        ERROR_SUCCESS)
        return;
    nuv::ScopedRegKey source;
    if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, sourcePath, KEY_READ, source.Receive()) == ERROR_SUCCESS)
        CopyRegistryValues(destination.Get(), destinationPath, source.Get(), false);
}

void StoreControls(const std::wstring& path, const NuvUTSControlSettings& controls)
{
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, path);
    for (const NuvUTSControlValue& control : controls)
        (void)store.SetControl(control.m_name, control); // a control the map does not know is skipped
}

// One preset's tree; false when its key cannot be made.
bool WritePresetTree(const NuvTuningTable& table, const std::string& name, const std::wstring& keyPath)
{
    nuv::ScopedRegKey key;
    if (NuvOpenApoKey(keyPath, KEY_CREATE_SUB_KEY, true, key.Receive()) != ERROR_SUCCESS)
        return false;
    for (const NuvApoTechnologyKeyRow row : kPresetFolders)
        CopyFolderValues(FolderPath(keyPath, row), true, FolderPath(kNuvApoSettingsRoot, row));
    NuvUTSControlSettings controls;
    if (table.GetPreset(name, controls))
        StoreControls(keyPath, controls);
    return true;
}

// The root takes the default preset's speaker, content and technology, then
// the values of its folders the root's folders lack.
void CompleteRootFromDefault(const std::string& defaultName, const std::wstring& defaultKey)
{
    NuvUTSControlSettings controls;
    if (ApplyPresetToControls(defaultName, controls, true))
        StoreControls(kNuvApoSettingsRoot, controls);
    for (const NuvApoTechnologyKeyRow row : kPresetFolders)
        CopyFolderValues(FolderPath(kNuvApoSettingsRoot, row), false, FolderPath(defaultKey, row));
}

struct InstallRecord
{
    const wchar_t* value;
    bool text;
    const wchar_t* from;
    const wchar_t* to;
};

constexpr const wchar_t* kApoRoot = L"Software\\Nuv Labs\\APO";
constexpr const wchar_t* kInstRoot = L"Software\\Nuv Labs\\APO Inst";
constexpr const wchar_t* kInstSound = L"Software\\Nuv Labs\\APO Inst\\Nuv Aurel Sound";
constexpr const wchar_t* kInstVoice = L"Software\\Nuv Labs\\APO Inst\\Nuv Aurel Voice";
constexpr const wchar_t* kApoSound = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";
constexpr const wchar_t* kApoVoice = L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice";

// Voice ends with its own records (rows 10-12) over those copied from Sound.
constexpr InstallRecord kInstallRecords[] = {
    {L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},0", false, kInstRoot, kApoRoot},
    {L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},1", false, kInstRoot, kApoRoot},
    {L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},2", false, kInstRoot, kApoRoot},
    {L"ControlPanelPath", true, kInstSound, kApoSound},
    {L"ControlPanelArg", true, kInstSound, kApoSound},
    {L"ControlPanelArg_AV", true, kInstSound, kApoSound},
    {L"ControlPanelPath", true, kApoSound, kApoVoice},
    {L"ControlPanelArg", true, kApoSound, kApoVoice},
    {L"ControlPanelArg_AV", true, kApoSound, kApoVoice},
    {L"VENDOR_MODEL", true, kApoSound, kApoVoice},
    {L"ControlPanelPath", true, kInstVoice, kApoVoice},
    {L"ControlPanelArg", true, kInstVoice, kApoVoice},
    {L"ControlPanelArg_AV", true, kInstVoice, kApoVoice},
};

// The longest text record, terminator not counted.
constexpr size_t kMaxRecordChars = 259;

void CopyInstallRecord(const InstallRecord& row)
{
    // The records land in keys every user's panel trusts; a source a user
    // made (an edition key, below the root that lets users create subkeys)
    // would pass that user's command line on under an administrator's name.
    nuv::ScopedRegKey source;
    if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, row.from, KEY_QUERY_VALUE, source.Receive()) != ERROR_SUCCESS)
        return;
    nuv::ScopedRegKey destination;
    if (NuvOpenApoKey(row.to, KEY_WRITE, true, destination.Receive()) != ERROR_SUCCESS)
        return;
    if (!row.text)
    {
        DWORD value = 0;
        if (NuvReadRegistryDword(source.Get(), std::wstring(), row.value, value))
            (void)NuvWriteApoValue(destination.Get(), row.to, row.value, REG_DWORD, &value, sizeof value);
        return;
    }
    std::wstring text;
    if (!NuvReadRegistryString(source.Get(), std::wstring(), row.value, kMaxRecordChars, text))
        return;
    // The reader took REG_SZ or REG_EXPAND_SZ; the copy keeps which.
    DWORD type = REG_SZ;
    (void)::RegGetValueW(source.Get(), nullptr, row.value, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return;
    (void)NuvWriteApoValue(destination.Get(), row.to, row.value, type, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}
} // namespace

bool InstallTuningToRegistry(NuvTuningTable& table, const std::wstring& basePath, const std::wstring& defaultName)
{
    NuvStringList names;
    table.GetPresetNames(names);
    const std::string defaultNarrow = WideToUtf8(defaultName);

    struct Tree
    {
        std::string name;
        std::wstring keyPath;
    };
    std::vector<Tree> trees;
    size_t defaultIndex = SIZE_MAX;
    for (const std::string& name : names)
    {
        std::wstring keyName;
        if (name.find("_Default") == std::string::npos || !MakePresetKeyName(name, keyName))
            continue;
        if (defaultIndex == SIZE_MAX && name == defaultNarrow)
            defaultIndex = trees.size();
        trees.push_back({name, basePath + L"\\" + keyName});
    }

    // The default tree, then the root, then the rest: the root's folders
    // then already hold every value the other trees take as templates.
    bool wroteAny = false;
    if (defaultIndex != SIZE_MAX && WritePresetTree(table, trees[defaultIndex].name, trees[defaultIndex].keyPath))
    {
        CompleteRootFromDefault(defaultNarrow, trees[defaultIndex].keyPath);
        wroteAny = true;
    }
    for (size_t i = 0; i < trees.size(); ++i)
        if (i != defaultIndex && WritePresetTree(table, trees[i].name, trees[i].keyPath))
            wroteAny = true;
    return wroteAny;
}

NuvTemporaryController::NuvTemporaryController(INuvUTSProcessController* startController, INuvAudioSystem* temporary)
    : m_start(startController), m_temporary(dynamic_cast<INuvUTSProcessController*>(temporary))
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (m_start)
        hive.RemoveController(m_start);
    if (m_temporary)
        hive.AddController(m_temporary);
}

NuvTemporaryController::~NuvTemporaryController()
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (m_temporary)
        hive.RemoveController(m_temporary);
    if (m_start)
        hive.AddController(m_start);
}

void ApplyDefaultPresetToDevices(const std::wstring& presetName, NuvTuningTable& table,
                                 const NuvTemporaryBackEndFactory& makeBackEnd,
                                 INuvUTSProcessController* startController,
                                 const std::function<void(DWORD)>& pause)
{
    std::unique_ptr<INuvAudioSystem> backEnd = makeBackEnd ? makeBackEnd() : nullptr;
    if (!backEnd)
        return;
    {
        const NuvTemporaryController swap(startController, backEnd.get());
        const std::string name = WideToUtf8(presetName);
        if (pause)
            pause(kDevicesPauseMs);
        else
            ::Sleep(kDevicesPauseMs);
        std::vector<NuvAudioDeviceEntry> devices;
        backEnd->GetDevices(devices, false);
        for (const NuvAudioDeviceEntry& device : devices)
        {
            if (!device.m_usable)
                continue;
            (void)backEnd->SetProperty(NuvAudioProperty::CurrentDevice, device.m_id);
            if (device.m_id.vt == VT_BSTR && device.m_id.bstrVal)
                (void)table.SelectDevice(NuvGuidText(device.m_id.bstrVal));
            (void)table.ApplyPreset(name, NuvStringList());
            NuvUTSControlSettings batch;
            if (ApplyPresetToControls(name, batch, true))
                (void)NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
        }
    }
}

void CopyInstallInfo()
{
    for (const InstallRecord& row : kInstallRecords)
        CopyInstallRecord(row);
}
