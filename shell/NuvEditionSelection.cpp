/*
 * Turns the shell's edition name into a configured program: it finds the edition's row in one
 * table, points the preferences and the registry root at that edition, and builds and initializes
 * its panel. The other functions serve the same start: they correct the technology in the control
 * hive, relaunch the program with a count passed through the environment, and compose the version
 * texts. Most of them read or write the shared NuvShellState, whose edition name, back-end flag
 * and module instance must be set before they are called. Function-level statics hold replacements
 * for the real device list, first-run check, launcher and data folder.
 */
#include "NuvEditionSelection.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "CVerInfo.h"
#include "NuvAPOAudioSystem.h"
#include "NuvAuSoundVariants.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointStore.h"
#include "NuvFirstRun.h"
#include "NuvModulePath.h"
#include "NuvPanelMessages.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningProperty.h"
#include "NuvStartOptions.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "NuvVoiceMainPanel.h"

namespace
{
// The device lister goes unused; it is taken so that these makers have the same signature as
// MakeSoundPanel and fit the same table column.
template <class Panel>
std::unique_ptr<NuvSkinnableWindow> MakePanel(const NuvEditionPanelFactories::DeviceLister&)
{
    return std::make_unique<Panel>();
}

// The panel class follows the endpoints that carry the APO, whichever back
// end the start drives.
std::unique_ptr<NuvSkinnableWindow> MakeSoundPanel(const NuvEditionPanelFactories::DeviceLister& devices)
{
    // The endpoints are listed only now, when the panel is made, not when the table or the
    // factories are built.
    return CreateAuSoundPanel(devices());
}

// One row an edition: what it configures, its panel class and maker.
const NuvEditionInfo kEditions[] = {
    {kEditionVoice, L"Nuv Aurel Voice APO.ini", L"Nuv Aurel Voice.ini", L"\\Nuv Labs\\Nuv Aurel Voice",
     L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice", L"Software\\Nuv Labs\\Nuv Aurel Voice", kNuvVoiceWindowClass,
     {L"AURGLOB-AURVOICE"}, L"AURGLOB-AURVOICE", &MakePanel<NuvVoiceMainPanel>},
    {kEditionZyraHd, L"Nuv Zyra HD APO.ini", L"Nuv Zyra HD.ini", L"\\Nuv Labs\\Nuv Zyra HD",
     L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound", L"Software\\Nuv Labs\\Nuv Zyra HD", kNuvZyraHdWindowClass,
     {L"AURGLOB-ZYRAHD"}, L"AURGLOB-ZYRAHD", &MakePanel<NuvCustomZYRAHDPanel>},
    {kEditionSound, L"Nuv Aurel Sound APO.ini", L"Nuv Aurel Sound.ini", L"\\Nuv Labs\\Nuv Aurel Sound",
     L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound", L"Software\\Nuv Labs\\Nuv Aurel Sound", kNuvSoundWindowClass,
     {L"AURGLOB-AMHD", L"AURGLOB-ZYRAHD", L"AURGLOB-RDHP"}, L"AURGLOB-ZYRAHD", &MakeSoundPanel},
    {kEditionVoicePro, L"Nuv Aurel Voice Pro APO.ini", L"Nuv Aurel Voice Pro.ini", L"\\Nuv Labs\\Nuv Aurel Voice Pro",
     L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice Pro", L"Software\\Nuv Labs\\Nuv Aurel Voice Pro",
     kNuvVoiceProWindowClass, {L"AURGLOB-ZYRAHD", L"AURGLOB-AURVOICE"}, L"AURGLOB-AURVOICE",
     &MakePanel<NuvAuVoiceProMainPanel>},
};

constexpr const wchar_t* kApoLibraryName = L"kvxapo64.dll";

// Made at first use, so it does not depend on the order in which static objects are built. An
// empty function means the real device list.
NuvSoundDeviceLister& SoundDeviceLister()
{
    static NuvSoundDeviceLister lister;
    return lister;
}

std::function<bool()>& FirstRunCheck()
{
    static std::function<bool()> check;
    return check;
}

NuvShellLauncher& ShellLauncher()
{
    static NuvShellLauncher launcher;
    return launcher;
}

std::wstring& ApoDataFolderOverride()
{
    static std::wstring folder;
    return folder;
}

// Each wide character cut to its low byte, not converted: the edition
// tables' technology names are plain ASCII control texts, compared and sent
// as the hive holds them.
std::string TruncateToNarrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Configures what every edition shares for the shell's edition; null when
// its name is no edition's.
const NuvEditionInfo* BeginSelection(INuvSkinningSource* layout)
{
    NuvShellState& state = NuvShellState::Instance();
    const NuvEditionInfo* edition = FindEditionInfo(state.GetEditionName());
    if (!edition)
        return nullptr;
    // One flag picks both the ini name and the registry root, so the two always belong to the same
    // back end.
    const bool kernel = state.m_kernelController;
    NuvAurelPreferences::Instance().Configure(kernel ? edition->iniKernel : edition->iniApo, edition->subFolder,
                                              state.m_moduleInstance);
    EditionRegistryKey = kernel ? edition->rootKernel : edition->rootApo;
    // Without a "Help" property the help file keeps its earlier value; a property whose name is
    // refused makes it empty.
    INuvSkinningProperty* help = nullptr;
    if (layout && layout->FindProperty(L"Help", help) && help)
        state.m_helpFile = ResolveHelpFile(help->GetValue()->text);
    return edition;
}

std::vector<NuvAudioDeviceEntry> ListApoEndpoints()
{
    std::vector<NuvAudioDeviceEntry> devices;
    if (SoundDeviceLister())
        SoundDeviceLister()(devices);
    else
    {
        NuvAPOAudioSystem lister;
        lister.GetDevices(devices, false);
    }
    return devices;
}

// The file version of a module as "a.b.c.d" (zeros without one).
std::wstring FileVersionOf(HINSTANCE module)
{
    const std::wstring path = nuv::GetModulePath(module);
    DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
    if (!path.empty())
    {
        CVerInfo info;
        info.Load(path);
        if (!info.GetFixedVersion(productMs, productLs, fileMs, fileLs))
            fileMs = fileLs = 0;
    }
    wchar_t text[64];
    std::swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(fileMs), LOWORD(fileMs), HIWORD(fileLs), LOWORD(fileLs));
    return text;
}

// Replaces the version text instead of adding to it, so building it again does not make it grow.
// BuildAPOVersionText therefore calls this first and appends afterwards.
void BuildPanelVersionText()
{
    NuvShellState& state = NuvShellState::Instance();
    state.m_versionText = std::wstring(NuvStringHandler::Instance().GetString(L"About Panel Version")) + L": " +
                          FileVersionOf(state.m_moduleInstance);
}
} // namespace

// The match is exact, case included. The row returned lives in the static table, so callers may
// keep the pointer.
const NuvEditionInfo* FindEditionInfo(const std::wstring& name)
{
    for (const NuvEditionInfo& edition : kEditions)
    {
        if (name == edition.name)
            return &edition;
    }
    return nullptr;
}

NuvEditionPanelFactories MakeEditionPanelFactories()
{
    NuvEditionPanelFactories factories;
    for (const NuvEditionInfo& edition : kEditions)
        factories.byEdition[edition.name] = edition.makePanel;
    return factories;
}

const NuvEditionInfo* SelectEditionPanel(INuvSkinningSource* layout, const NuvEditionPanelFactories& factories,
                                         std::unique_ptr<NuvSkinnableWindow>& panel)
{
    // Comes before the panel is made, so that the panel's construction and Initialize find the
    // preferences and registry root already set. They stay set even if no panel results; an
    // unknown edition returns before anything changes, the caller's panel included.
    const NuvEditionInfo* edition = BeginSelection(layout);
    if (!edition)
        return nullptr;
    const NuvEditionPanelFactories::Factory* factory = factories.Find(edition->name);
    // The maker gets the listing function, not a list, so an edition that ignores it costs no
    // device enumeration.
    panel = factory ? (*factory)(&ListApoEndpoints) : nullptr;
    if (!panel)
        return nullptr;
    (void)panel->Initialize(layout, L"Application Window");
    return edition;
}

bool IsZyraHdFirstRun()
{
    // Asked first, so that for other editions the first-run check is not made at all.
    if (NuvShellState::Instance().GetEditionName() != kEditionZyraHd)
        return false;
    return FirstRunCheck() ? FirstRunCheck()() : IsFirstRunSinceInstall();
}

// Keeps the stored technology when the edition allows it and otherwise writes the edition's own.
// For the sound edition "AURGLOB-RDHP" stays, while "AURGLOB-AURVOICE" is replaced by
// "AURGLOB-ZYRAHD".
void EnforceEditionTechnology(const NuvEditionInfo& edition)
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    NuvUTSControlValue technology("AURGLOB-Technology Type", std::string());
    (void)hive.GetControl(technology);
    // A value that is not text counts as empty; no row allows that, so the edition's technology
    // gets written.
    const std::string now = technology.IsText() ? technology.m_textValue : std::string();
    for (const std::wstring& allowed : edition.allowedTechnologies)
    {
        if (now == TruncateToNarrow(allowed))
            return;
    }
    NuvUTSControlSettings batch;
    batch.push_back(NuvUTSControlValue("AURGLOB-Technology Type", TruncateToNarrow(edition.technology)));
    (void)hive.SetControlValues(batch, nullptr);
}

void SetSoundDeviceListerForTesting(NuvSoundDeviceLister lister)
{
    SoundDeviceLister() = std::move(lister);
}

void SetFirstRunCheckForTesting(std::function<bool()> check)
{
    FirstRunCheck() = std::move(check);
}

std::wstring ResolveHelpFile(const std::wstring& text)
{
    // Opened by HTML Help from the program folder: a name that reaches
    // elsewhere ("..\x.chm", "C:\x.chm", "\\host\x.chm") is no help file.
    if (text.empty() || text.find_first_of(L"\\/:") != std::wstring::npos || text.find(L"..") != std::wstring::npos)
        return std::wstring();
    // "guide.chm" becomes that name in the program folder. The test above refuses any two dots in
    // a row, so "a..b.chm" gives the empty text too.
    return GetShellProgramFolder() + L"\\" + text;
}

void RelaunchSelfMinimized()
{
    const std::wstring path = nuv::GetModulePath(NuvShellState::Instance().m_moduleInstance);
    if (path.empty())
        return;
    if (ShellLauncher())
    {
        ShellLauncher()(path, SW_MINIMIZE);
        return;
    }
    (void)::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_MINIMIZE);
}

void RelaunchSelfMinimizedCounted(int count)
{
    // The new process inherits the environment as it is when it is made; this
    // one keeps none of it.
    (void)::SetEnvironmentVariableW(kRelaunchCountVariable, std::to_wstring(count).c_str());
    // Must stand between setting and clearing the variable: the child takes its copy of the
    // environment during this call.
    RelaunchSelfMinimized();
    (void)::SetEnvironmentVariableW(kRelaunchCountVariable, nullptr);
}

// The receiving side of RelaunchSelfMinimizedCounted. Reading removes the variable, so a second
// call gives 0 and programs started later do not inherit the count.
int TakeRelaunchCount()
{
    wchar_t text[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(kRelaunchCountVariable, text, 16);
    if (length == 0)
        return 0;
    (void)::SetEnvironmentVariableW(kRelaunchCountVariable, nullptr);
    // When the buffer is too small the call returns the size it needs, terminator included, and
    // the text is not usable. Up to 15 characters therefore fit; a longer value counts as 0,
    // though it has been removed as well.
    if (length >= 16)
        return 0;
    const int count = _wtoi(text);
    // Text that is no number reads as 0, and a negative count becomes 0.
    return count > 0 ? count : 0;
}

void SetShellLauncherForTesting(NuvShellLauncher launcher)
{
    ShellLauncher() = std::move(launcher);
}

void BuildAPOVersionText()
{
    // Done first, so each early return below still leaves the panel's own version in the text.
    BuildPanelVersionText();
    std::wstring folder = ApoDataFolderOverride();
    if (folder.empty())
    {
        NuvDazediAPOUtilities utilities;
        (void)utilities.Init(NuvGuidText(), NuvGuidText(kNuvDazediApoClsid));
        if (!utilities.GetDataFolder(folder))
            return;
    }
    CVerInfo library;
    // The name is appended without a separator, so the folder must end in a backslash, a folder
    // set through SetApoDataFolderForTesting included.
    library.Load(folder + kApoLibraryName);
    std::wstring text;
    DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
    // Both forms are needed, the text for display and the numbers for ApoProductVersion; if either
    // is missing, neither is updated.
    if (!library.GetVersionText(text) || !library.GetFixedVersion(productMs, productLs, fileMs, fileLs))
        return;
    NuvShellState::Instance().m_versionText += L"  APO: " + text;
    // The upper half of the product version, major in the high word and minor in the low: 2.5 is
    // 0x00020005.
    ApoProductVersion = productMs;
}

// Gives the panel's version and, separately, the product's from the edition's machine-wide key.
// Without that key the product text keeps its earlier value; with the key but no readable
// "Version", it is the label with nothing after the colon.
void BuildKernelVersionText()
{
    BuildPanelVersionText();
    NuvShellState& state = NuvShellState::Instance();
    const std::wstring key = L"Software\\Nuv Labs\\" + state.GetEditionName();
    if (!NuvRegistryKeyExists(HKEY_LOCAL_MACHINE, key))
        return;
    std::wstring version;
    if (!NuvReadRegistryString(HKEY_LOCAL_MACHINE, key, L"Version", 100, version))
        version.clear();
    state.m_productVersionText =
        std::wstring(NuvStringHandler::Instance().GetString(L"About Product Version")) + L": " + version;
}

void SetApoDataFolderForTesting(const std::wstring& folder)
{
    ApoDataFolderOverride() = folder;
}
