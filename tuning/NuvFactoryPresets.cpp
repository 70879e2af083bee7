#include "NuvFactoryPresets.h"

#include <windows.h>

#include <vector>

#include "NuvApoTreeKey.h"
#include "NuvEndpointStore.h"
#include "NuvLegacyPresets.h"
#include "NuvModelIdentification.h"
#include "NuvPresetNames.h"
#include "NuvRegistryText.h"
#include "NuvScopedWin.h"
#include "NuvShellValues.h"
#include "NuvTrustedKey.h"
#include "NuvTuningRules.h"
#include "NuvWriteApoValue.h"

namespace
{
// Written whatever the edition: support tools look for the status there.
constexpr const wchar_t* kStatusKeyPath = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";
constexpr const wchar_t* kPresetLoaded = L"PresetLoaded";
constexpr const wchar_t* kPresetPath = L"PresetPath";
constexpr const wchar_t* kVendorModel = L"VENDOR_MODEL";
// A model text longer than Windows' longest path can name no file anyway.
constexpr size_t kMaxRegistryTextChars = 32767;
// Longer paths are treated as files that cannot be loaded.
constexpr size_t kMaxPathChars = 259;

bool ModuleFolder(std::wstring& folder)
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return false;
        if (length < path.size())
        {
            const std::wstring full(path.data(), length);
            const size_t slash = full.rfind(L'\\');
            if (slash == std::wstring::npos)
                return false;
            folder = full.substr(0, slash);
            return true;
        }
        if (path.size() >= 32768)
            return false;
        path.resize(path.size() * 2);
    }
}

NuvProgramFolderSource g_programFolder = &ModuleFolder;
NuvModelIdentifier g_identifyModel = &IdentifyModel;

// The status key lies in the APO settings tree, whose values all go through
// the APO writer.
void WriteDword(const nuv::ScopedRegKey& key, const wchar_t* name, DWORD value)
{
    if (key)
        (void)NuvWriteApoValue(key.Get(), kStatusKeyPath, name, REG_DWORD, &value, sizeof value);
}

void WriteText(const nuv::ScopedRegKey& key, const wchar_t* name, const std::wstring& text)
{
    if (key)
        (void)NuvWriteApoValue(key.Get(), kStatusKeyPath, name, REG_SZ, text.c_str(),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The model text of the edition key, or empty. The text becomes part of a
// path in the program's folder, so one that could lead out of it (or is no
// valid file name) counts as no model.
std::wstring ReadVendorModel()
{
    // Only from a key an administrator made: below the APO root a user may
    // make the edition key first, and name a file of its choosing.
    nuv::ScopedRegKey edition;
    if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, EditionRegistryKey, KEY_QUERY_VALUE, edition.Receive()) != ERROR_SUCCESS)
        return {};
    std::wstring model;
    if (!NuvReadRegistryString(edition.Get(), std::wstring(), kVendorModel, kMaxRegistryTextChars, model))
        return {};
    if (!model.empty() && !IsPlainFileNamePart(model))
    {
        TraceTuning(L"VENDOR_MODEL \"" + model + L"\" is no plain file name; no factory presets");
        return {};
    }
    return model;
}

bool FileExists(const std::wstring& path)
{
    nuv::ScopedFile file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// Chooses the factory file of the model; empty when there is none.
std::wstring ChooseModelFile()
{
    if (EditionRegistryKey.empty())
        return {};
    const std::wstring model = ReadVendorModel();
    if (model.empty())
        return {};
    std::wstring name = L"\\presets_" + model + L".xml";
    std::wstring folder;
    if (IsKorviaPresetFileName(name))
    {
        KorviaConfigurationFlag = true;
        std::wstring prefix;
        if (g_identifyModel(prefix) && !prefix.empty() && g_programFolder(folder))
        {
            const std::wstring customerName = L"\\presets_Korvia_" + prefix + L".xml";
            if (FileExists(folder + customerName))
                name = customerName;
        }
    }
    if (!g_programFolder(folder))
        return {};
    return folder + name;
}

// The presets that legacy presets become: internal speakers with the movie,
// game and music contents.
struct MigrationTargets
{
    std::string movie, game, music;
};

const MigrationTargets& Targets()
{
    static const MigrationTargets targets = [] {
        MigrationTargets made;
        MakePresetName(1, 1, false, true, made.movie);
        MakePresetName(1, 3, false, true, made.game);
        MakePresetName(1, 2, false, true, made.music);
        return made;
    }();
    return targets;
}

void MigrateLoadedPresets(NuvSettingsManager& store)
{
    const std::string& movie = Targets().movie;
    const std::string& game = Targets().game;
    const std::string& music = Targets().music;

    // Fixed before anything changes: the targets made here are not walked.
    NuvStringList names;
    store.GetPresetNames(names);
    for (const std::string& name : names)
    {
        NuvUTSControlSettings values;
        store.GetPreset(name, values);
        if (name == "Notebook-AMHD")
        {
            NormalizeLegacyPreset(values);
            store.DeletePreset(name);
            store.SetPreset(movie, &values, true);
            store.SetPreset(game, &values, true);
        }
        else if (name == "Notebook-ZYRAHD")
        {
            AddZyrahdControlsFromAmhd(values);
            store.DeletePreset(name);
            store.SetPreset(music, &values, true);
        }
        else if (name == "Notebook")
        {
            NormalizeLegacyPreset(values);
            store.DeletePreset(name);
            store.SetPreset(movie, &values, true);
            store.SetPreset(game, &values, true);
            AddZyrahdControlsFromAmhd(values);
            store.SetPreset(music, &values, true);
        }
        else if (ApplyPeakraVersionRule(values))
        {
            store.SetPreset(name, &values, false);
        }
    }
}
} // namespace

bool IsKorviaPresetFileName(const std::wstring& name)
{
    return UpperCased(name).find(L"PRESETS_KORVIA") != std::wstring::npos;
}

bool LoadFactoryPresets(NuvSettingsManager& store)
{
    // Opened, never created: interactive users may create keys on the APO
    // tree's root (they must, for endpoint keys), so a key made here by a
    // standard user's panel would belong to that user, who could then grant
    // themselves write access to the values every user's panel starts with.
    // The installer's provisioning makes the key; without it no status is
    // kept.
    nuv::ScopedRegKey status;
    if (NuvOpenApoKey(kStatusKeyPath, KEY_SET_VALUE, false, status.Receive()) != ERROR_SUCCESS)
        status.Reset();
    WriteDword(status, kPresetLoaded, 0);

    const std::wstring path = TuningFilePath.empty() ? ChooseModelFile() : TuningFilePath;
    if (path.empty())
        return false;
    WriteText(status, kPresetPath, path);

    const bool loaded = path.size() <= kMaxPathChars && store.Load(WideToUtf8(path));
    if (!loaded)
    {
        // A failing tuning file is forgotten, so the next load takes the
        // model's file; the store is left empty either way.
        store.Clear();
        TuningFilePath.clear();
        TraceTuning(L"cannot load the factory presets \"" + path + L"\"");
        return false;
    }
    WriteDword(status, kPresetLoaded, 1);

    NuvUTSControlSettings configuration;
    if (store.GetConfiguration(configuration))
    {
        if (const NuvUTSControlValue* korvia = configuration.Find("CONFIG-Korvia"))
            KorviaConfigurationFlag = korvia->m_intValue != 0;
    }
    MigrateLoadedPresets(store);
    return true;
}

void SetProgramFolderSourceForTesting(NuvProgramFolderSource source)
{
    g_programFolder = source ? source : &ModuleFolder;
}

void SetModelIdentifierForTesting(NuvModelIdentifier identifier)
{
    g_identifyModel = identifier ? identifier : &IdentifyModel;
}
