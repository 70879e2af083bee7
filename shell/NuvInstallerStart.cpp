#include "NuvInstallerStart.h"

#include <string>

#include "NuvAPOAudioSystem.h"
#include "NuvAtomicFile.h"
#include "NuvAurelMainWindow.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionSelection.h"
#include "NuvPresetFileIO.h"
#include "NuvSettingsManager.h"
#include "NuvStartActions.h"
#include "NuvStartPhases.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvWindowlessModes.h"

namespace
{
enum class InstallerStart
{
    Provisioning,
    CodecOption,
    ApplyEndpoint
};

// How long a running panel's window has to answer.
constexpr UINT kPanelAnswerTimeoutMs = 2000;

InstallerStart KindOf(const StartOptionMap& options)
{
    // The order the panel's start always took them in.
    if (options.Get(kStartOptionCodecOption) == kCodecOptionSeries)
        return InstallerStart::CodecOption;
    if (!options.Get(kStartOptionProvisioning).empty())
        return InstallerStart::Provisioning;
    return InstallerStart::ApplyEndpoint;
}

// A start whose skin did not open did no job of any kind.
int NotDoneExitCode(InstallerStart kind)
{
    return kind == InstallerStart::ApplyEndpoint ? -1 : InstallerStartExitCode(false);
}

// What the start does to the user's profile, for as long as it runs: with
// none at all, no per-user folder is found (nothing is made, read or
// written there); with "r=" the folder is found but never made, its INI is
// read once into a copy, and every file is read as a plain file of one name.
// Either way no file is written and the way out has nothing to tell.
class InstallerProfile
{
public:
    explicit InstallerProfile(bool readsTheUsersSettings)
    {
        NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
        preferences.SetReadOnly(true);
        std::wstring profileRoot;
        if (!readsTheUsersSettings)
            preferences.SetLocalAppDataLookup([](std::wstring&) { return false; });
        else
            (void)preferences.GetLocalAppData(profileRoot);
        nuv::SetUserFilesReadOnly(true, profileRoot);
        // The panel's own controls never save, so nothing is left for the
        // way out's last try.
        (void)NuvUTSApplicationControls::Instance().SuspendAutoSave(true);
        // No window of these starts takes a device choice from a program of
        // lower integrity.
        SetCopiedDataFromLowerIntegrity(false);
    }
    ~InstallerProfile()
    {
        // What the table or a store could not write was refused on purpose:
        // nobody is there to be told, and no box may hold an install up.
        for (const std::string& file : TakeUnkeptPresetFiles())
            ::OutputDebugStringW((L"installer start: left unwritten \"" + Utf8ToWide(file) + L"\"\n").c_str());
        SetCopiedDataFromLowerIntegrity(true);
        nuv::SetUserFilesReadOnly(false);
        NuvAurelPreferences::Instance().SetReadOnly(false);
    }
    InstallerProfile(const InstallerProfile&) = delete;
    InstallerProfile& operator=(const InstallerProfile&) = delete;
};

NuvApoBackEndFactory TemporaryBackEndFactory(const NuvPanelHooks& hooks)
{
    return hooks.temporaryApo ? hooks.temporaryApo : NuvApoBackEndFactory(&MakeApoBackEnd);
}

// What the panel is decides how far it takes part, not the edition's name:
// Zyra HD's panel is a Sound panel too.
NuvWindowlessPanel WindowlessPanelOfStart(const StartPanel& panel)
{
    return panel.edition ? WindowlessPanelOf(panel.window.get()) : NuvWindowlessPanel();
}

// "r=": the user's settings as the panel would apply them (the selections
// of the INI's copy, the application controls, the user presets over the
// archive's settings), pushed to that endpoint through a temporary back end.
int ApplyUsersSettings(StartSkin& skin, const StartOptionMap& options, const StartBackEnd& backEnd,
                       const StartPanel& panel, NuvTuningTable& tuning, NuvSettingsManager& settings,
                       const NuvPanelHooks& hooks)
{
    // Without a panel, or with one the skin turns off, there are no settings
    // to push (told as the panel's start tells it).
    if (!PanelToShow(panel, ReadShellSkinFlags(skin, panel)) || skin.kernel)
        return -1;
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    std::wstring folder;
    const bool hasFolder = preferences.GetUserPreferences() && preferences.GetFolder(folder);
    if (hasFolder)
        (void)NuvUTSApplicationControls::Instance().Load(folder + L"\\" + options.Get(kStartOptionAppControls));
    (void)LoadArchiveEntry(&skin.layout, options.Get(kStartOptionSettingsFile), settings);
    tuning.SetSettings(settings);
    if (hasFolder)
        tuning.SetUserFileName(folder + L"\\" + options.Get(kStartOptionUserPattern));
    tuning.Load();
    if (panel.mainWindow)
    {
        panel.mainWindow->SetAudioSystem(backEnd.Get());
        panel.mainWindow->SetTuningTable(&tuning);
    }
    ResetDeviceThroughPanel(options.Get(kStartOptionApplyEndpoint), WindowlessPanelOfStart(panel),
                            TemporaryBackEndFactory(hooks), backEnd.Controller());
    if (panel.mainWindow)
    {
        panel.mainWindow->SetAudioSystem(nullptr);
        panel.mainWindow->SetTuningTable(nullptr);
    }
    return -1;
}
} // namespace

bool IsInstallerStart(const StartOptionMap& options)
{
    return options.Get(kStartOptionCodecOption) == kCodecOptionSeries ||
           !options.Get(kStartOptionProvisioning).empty() || !options.Get(kStartOptionApplyEndpoint).empty();
}

bool RunningPanelAnswers(const wchar_t* windowClass, DWORD process)
{
    if (!windowClass)
        return false;
    for (HWND window = ::FindWindowExW(nullptr, nullptr, windowClass, nullptr); window;
         window = ::FindWindowExW(nullptr, window, windowClass, nullptr))
    {
        DWORD owner = 0;
        if (process != 0 && (::GetWindowThreadProcessId(window, &owner) == 0 || owner != process))
            continue;
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kPanelAnswerTimeoutMs,
                                  &result) != 0)
            return true;
    }
    return false;
}

int RunInstallerStart(StartSkin& skin, const StartOptionMap& options, const NuvPanelHooks& hooks)
{
    const InstallerStart kind = KindOf(options);
    // Ends after everything below is released: the table's last writes are
    // refused under it.
    const InstallerProfile profile(kind == InstallerStart::ApplyEndpoint);
    StartOwner owner;

    // The dump goes where the command line names it.
    DumpSkinStringsWhenAsked(skin, options);
    if (!skin.layoutOpened)
        return NotDoneExitCode(kind);
    // The kernel back end keeps no preset trees and no endpoint keys:
    // provisioning and the codec option have nothing to do, and an elevated
    // panel must not come up in the user's session.
    if (kind != InstallerStart::ApplyEndpoint && skin.kernel)
        return InstallerStartExitCode(true);
    Localise(skin);
    // Provisioning sets the endpoints up itself, later, overwriting.
    StartBackEnd& backEnd = owner.Keep(MakeBackEnd(skin, kind != InstallerStart::Provisioning, hooks));
    StartPanel& panel = owner.Keep(SelectEdition(skin, backEnd, hooks));
    NuvTuningTable& tuning = owner.Keep(std::make_unique<NuvTuningTable>());
    NuvSettingsManager& settings = owner.Keep(std::make_unique<NuvSettingsManager>());

    if (kind == InstallerStart::ApplyEndpoint)
    {
        // A running panel applies the user's settings itself; this start
        // leaves the endpoints to it. Whoever else holds the name (no
        // window of the edition that answers) applies nothing: this start
        // does, as when no panel runs.
        StartMade<nuv::ScopedHandle> appMutex = TakeSingleInstance(skin, options, hooks);
        owner.Keep(std::move(appMutex.made));
        if (appMutex.exitCode && panel.edition && RunningPanelAnswers(panel.edition->windowClass, hooks.panelWindowProcess))
            return *appMutex.exitCode;
        return ApplyUsersSettings(skin, options, backEnd, panel, tuning, settings, hooks);
    }

    // The machine's settings, written while any panel runs: the user's tray
    // panel, or any program of the session holding the name, must not turn
    // a repair or an upgrade into nothing that reports success. A running
    // panel hears the new values through its registry watcher.
    NuvWindowlessStart windowless;
    windowless.layout = &skin.layout;
    windowless.settingsEntry = options.Get(kStartOptionSettingsFile);
    windowless.settings = &settings;
    windowless.tuning = &tuning;
    windowless.backEnd = backEnd.Get();
    windowless.controller = backEnd.Controller();
    windowless.panel = WindowlessPanelOfStart(panel);
    windowless.makeTemporaryBackEnd = TemporaryBackEndFactory(hooks);
    windowless.pause = hooks.pause;
    if (kind == InstallerStart::CodecOption)
        return CodecOptionMode(windowless);
    return ProvisioningMode(windowless, options.Get(kStartOptionProvisioning));
}
