#include "NuvWindowlessModes.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "NuvAPOAudioSystem.h"
#include "NuvApoTreeKey.h"
#include "NuvAurelMainWindow.h"
#include "NuvEndpointInitialization.h"
#include "NuvMainWindowMessages.h"
#include "NuvPAPOParameterStore.h"
#include "NuvScopedWin.h"
#include "NuvSettingsManager.h"
#include "NuvStartActions.h"
#include "NuvTuningTable.h"
#include "NuvUTSControl.h"

namespace
{
constexpr const char* kSpeakerMode = "GPAPO-Speaker Mode";
constexpr const char* kContentType = "GPAPO-Content Type";
constexpr const char* kProcessEnable = "GPAPO-Process Enable";

// The installer starts these modes elevated, as the user who installs: a
// settings copy in that user's folder could be one any program of the user
// wrote, held open so that the copy fails, or laid over a junction, and it
// would land in keys no user may write. The archive's own entry is taken.
void LoadTuning(const NuvWindowlessStart& start)
{
    if (!start.settings || !start.tuning)
        return;
    (void)LoadArchiveEntry(start.layout, start.settingsEntry, *start.settings);
    start.tuning->SetSettings(*start.settings);
    start.tuning->Load();
}

// The panel applies all its settings through backEnd, then lets go of it.
void ApplyPanelSettingsThrough(const NuvWindowlessPanel& panel, INuvAudioSystem* backEnd, NuvTuningTable* tuning)
{
    panel.mainWindow->SetAudioSystem(backEnd);
    if (tuning)
        panel.mainWindow->SetTuningTable(tuning);
    panel.actions->ApplySettings(true);
    panel.mainWindow->SetAudioSystem(nullptr);
    if (tuning)
        panel.mainWindow->SetTuningTable(nullptr);
}

bool SelectDevice(INuvAudioSystem& backEnd, const std::wstring& id)
{
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = ::SysAllocString(id.c_str());
    const bool selected = value.bstrVal && backEnd.SetProperty(NuvAudioProperty::CurrentDevice, value);
    (void)::VariantClear(&value);
    return selected;
}

// Hands the hold's result to the start's caller as the mode ends, whichever
// way it ends.
class TellKeysResult
{
public:
    TellKeysResult(const NuvWindowlessStart& start, const NuvApoTreeHold& hold) : m_out(start.keysResult), m_hold(hold)
    {
    }
    ~TellKeysResult()
    {
        if (m_out)
            *m_out = m_hold.Result();
    }
    TellKeysResult(const TellKeysResult&) = delete;
    TellKeysResult& operator=(const TellKeysResult&) = delete;

private:
    HRESULT* m_out;
    const NuvApoTreeHold& m_hold;
};

void WriteUtf8Line(FILE* file, const std::wstring& name, const char* suffix, const std::wstring& text)
{
    if (!text.empty())
        (void)std::fprintf(file, "%s%s\t%s\n", WideToUtf8(name).c_str(), suffix, WideToUtf8(text).c_str());
}
} // namespace

NuvCodecOptionResult ApplyCodecOptionToEndpoint(const std::wstring& keyPath)
{
    // Held before the key is even looked for: a user's key found at the
    // name is taken, or given up, before anything in it is read.
    const NuvApoTreeHold hold;
    {
        nuv::ScopedRegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_FILE_NOT_FOUND)
            return NuvCodecOptionResult::NoApoValues;
    }
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, keyPath);
    if (!store.ControlMap())
        return FAILED(hold.Result()) ? NuvCodecOptionResult::Refused : NuvCodecOptionResult::NoApoValues;
    NuvUTSControlValue speaker(kSpeakerMode, "");
    NuvUTSControlValue content(kContentType, "");
    (void)store.GetControl(kSpeakerMode, speaker);
    (void)store.GetControl(kContentType, content);
    const bool headphone = speaker.m_textValue == "GPAPO-Headphone";
    const bool game = content.m_textValue == "GPAPO-Game";
    bool written = true;
    if (headphone && !game)
    {
        content.SetText("GPAPO-Game");
        written = store.SetControl(kContentType, content);
    }
    const bool off = headphone || (content.m_textValue == "GPAPO-Game" && speaker.m_textValue == "GPAPO-External Stereo");
    written = store.SetControl(kProcessEnable, NuvUTSControlValue(kProcessEnable, off ? 0 : 1)) && written;
    return written && SUCCEEDED(hold.Result()) ? NuvCodecOptionResult::Written : NuvCodecOptionResult::Refused;
}

int CodecOptionMode(const NuvWindowlessStart& start)
{
    const NuvApoTreeHold hold;
    const TellKeysResult tell(start, hold);
    LoadTuning(start);
    // Not the skin it is for: nothing to do.
    if (!start.panel.IsSoundPanel())
        return InstallerStartExitCode(true);
    auto* backEnd = dynamic_cast<NuvAPOAudioSystem*>(start.backEnd);
    if (!backEnd || !backEnd->SelectInitialDevice())
        return InstallerStartExitCode(false);
    std::vector<NuvAudioDeviceEntry> devices;
    backEnd->GetDevices(devices, true);
    bool written = false;
    bool refused = false;
    for (const NuvAudioDeviceEntry& device : devices)
    {
        if (!device.m_carriesApo || device.m_id.vt != VT_BSTR || !device.m_id.bstrVal)
            continue;
        const std::wstring id = device.m_id.bstrVal;
        const NuvCodecOptionResult result = ApplyCodecOptionToEndpoint(std::wstring(kNuvApoSettingsRoot) + L"\\" + id);
        written = written || result == NuvCodecOptionResult::Written;
        if (result == NuvCodecOptionResult::Refused)
        {
            ::OutputDebugStringW((L"codec option: endpoint " + id + L" refused\n").c_str());
            refused = true;
        }
        if (SelectDevice(*backEnd, id))
            ApplyPanelSettingsThrough(start.panel, backEnd, start.tuning);
    }
    return InstallerStartExitCode(written && !refused && SUCCEEDED(hold.Result()));
}

int ProvisioningMode(const NuvWindowlessStart& start, const std::wstring& defaultPreset)
{
    const NuvApoTreeHold hold;
    const TellKeysResult tell(start, hold);
    // Elevated, before anything reads or writes them: a user who made one of
    // these keys first would own it, and the panels would ignore it.
    CreateAdministeredApoKeys();
    LoadTuning(start);
    const bool treesWritten =
        start.tuning && InstallTuningToRegistry(*start.tuning, kNuvSoundPresetBase, defaultPreset);
    if (!treesWritten)
        ::OutputDebugStringW((L"provisioning: no preset tree written (default " + defaultPreset + L")\n").c_str());
    // The records go into the root before the endpoints are set up from it:
    // copied after, the next provisioning would carry them into every
    // endpoint key, and the first run would not leave the final tree.
    CopyInstallInfo();
    const bool endpointsProvisioned = InitializeAPOEndpoints(true, true);
    if (!endpointsProvisioned)
        ::OutputDebugStringW(L"provisioning: endpoints not provisioned\n");
    if (start.panel.mainWindow && start.tuning)
        ApplyDefaultPresetToDevices(defaultPreset, *start.tuning, start.makeTemporaryBackEnd, start.controller,
                                    start.pause);
    if (FAILED(hold.Result()))
        ::OutputDebugStringW(L"provisioning: a key of the tree was refused\n");
    return InstallerStartExitCode(treesWritten && endpointsProvisioned && SUCCEEDED(hold.Result()));
}

void ResetDeviceThroughPanel(const std::wstring& endpointId, const NuvWindowlessPanel& panel,
                             const NuvTemporaryBackEndFactory& makeBackEnd,
                             INuvUTSProcessController* startController)
{
    std::unique_ptr<INuvAudioSystem> backEnd = makeBackEnd ? makeBackEnd() : nullptr;
    if (!backEnd)
        return;
    const NuvTemporaryController swap(startController, backEnd.get());
    if (SelectDevice(*backEnd, endpointId) && panel.IsSoundPanel())
        ApplyPanelSettingsThrough(panel, backEnd.get(), nullptr);
}

void DumpSkinStrings(INuvSkinningSource* source, const std::wstring& path, bool append)
{
    FILE* raw = path.empty() ? nullptr : ::_wfopen(path.c_str(), append ? L"at" : L"wt");
    if (!raw)
        return;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(raw, &std::fclose);
    if (!append)
        (void)std::fputs("\xEF\xBB\xBF", raw);
    INuvSkinningItemCollection* items = nullptr;
    if (!source || !source->GetItems(items) || !items)
        return;
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (!items->GetItem(i, item) || !item)
            continue;
        const std::wstring name = item->GetName() ? item->GetName() : L"";
        WriteUtf8Line(raw, name, "", item->GetText() ? item->GetText() : L"");
        WriteUtf8Line(raw, name, " (Tip)", item->GetToolTip() ? item->GetToolTip() : L"");
    }
}
