#include "NuvRunPanel.h"

#include <commctrl.h>

#include "NuvAPODiagnosticReport.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionSelection.h"
#include "NuvGdiplus.h"
#include "NuvInstallerStart.h"
#include "NuvPanelPersistence.h"
#include "NuvPresetFileIO.h"
#include "NuvSettingsManager.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvStartOptions.h"
#include "NuvStartPhases.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"

void TellUnkeptChanges()
{
    const std::vector<std::string> files = TakeUnkeptPresetFiles();
    if (files.empty())
        return;
    std::wstring text = kUnkeptChangesMessage;
    for (const std::string& file : files)
        text += L"\n" + Utf8ToWide(file);
    (void)ShowShellMessage(text, NuvShellState::Instance().m_applicationTitle, MB_OK | MB_ICONWARNING);
}

namespace
{
bool IsArchiveFile(const std::wstring& path)
{
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

int RunNuvPanel(HINSTANCE instance, const wchar_t* commandLine, const NuvPanelHooks& hooks)
{
    // The report, before anything else is created.
    if (RunDiagnosticSwitch(commandLine))
        return 0;

    // Taken first, so that it never reaches a program this one starts later.
    const int relaunches = TakeRelaunchCount();
    NuvShellState::Instance().m_moduleInstance = instance;

    // Destroyed last: its mutex marks this logon's waiting instance for as
    // long as the process lives.
    NuvPanelAgent agent(hooks.agentAudio ? hooks.agentAudio : NuvAgentAudioFactory(&MakeApoAgentAudio));
    // Everything the phases make is kept here, whichever phase ends the start.
    StartOwner owner;

    StartOptionMap& options = owner.Keep(ReadCommandLine(commandLine));
    StartMade<std::unique_ptr<StartSkin>> opened = OpenSkin(options);
    StartSkin& skin = owner.Keep(std::move(opened.made));
    if (opened.exitCode)
        return *opened.exitCode;
    // The installer's starts run elevated over the user's profile: they go
    // their own way from here (NuvInstallerStart.h).
    if (IsInstallerStart(options))
        return RunInstallerStart(skin, options, hooks);
    // A damaged archive says so as a missing one does (OpenSkin): a
    // double-click on a broken skin must not end without a word. Without any
    // archive the path is the program's folder, which ends without one.
    if (!skin.layoutOpened && IsArchiveFile(options.Get(kStartOptionArchivePath)))
        (void)ShowShellMessage(kInvalidResourceFileMessage, NuvShellState::Instance().m_applicationTitle, MB_OK);
    if (const std::optional<int> exitCode = WaitAsAgent(skin, agent, hooks))
        return *exitCode;
    DumpSkinStringsWhenAsked(skin, options);
    // Not before: a skin that would not open still has the agent wait and
    // the dump run.
    if (!skin.layoutOpened)
        return -1;
    Localise(skin);

    StartBackEnd& backEnd = owner.Keep(MakeBackEnd(skin, true, hooks));
    // One back end per process from here on.
    agent.ReleaseAudio();
    if (const std::optional<int> exitCode = RelaunchWhenNoBackEnd(skin, backEnd, agent, hooks, relaunches))
        return *exitCode;
    StartPanel& panel = owner.Keep(SelectEdition(skin, backEnd, hooks));
    LoadApplicationControls(panel, options);
    const StartSkinFlags flags = ReadShellSkinFlags(skin, panel);
    // Before the app mutex is taken: the other edition's panel lets go of it
    // as it closes.
    ExcludeOtherEdition(flags, hooks);
    StartMade<nuv::ScopedHandle> appMutex = TakeSingleInstance(skin, options, hooks);
    owner.Keep(std::move(appMutex.made));
    if (appMutex.exitCode)
        return *appMutex.exitCode;

    NuvTuningTable& tuning = owner.Keep(std::make_unique<NuvTuningTable>());
    NuvSettingsManager& settings = owner.Keep(std::make_unique<NuvSettingsManager>());
    NuvSkinnableWindow* const shown = PanelToShow(panel, flags);
    if (!shown)
        return -1;
    NuvSkinnableWindow& window = *shown;

    LoadSettingsAndPresets(skin, options, backEnd, panel, tuning, settings);
    RestoreKernelDevice(skin, backEnd);

    MirrorRightToLeft(window, skin);
    SetFrameRate(window, skin);
    StartWatchdog(panel, flags);
    ApplyDefaultSetting(panel, flags, tuning);
    OfferDeviceSelection(skin, backEnd);
    // The window is about to exist: with the kernel back end the device it
    // plays through is saved on the way out, also when the window fails.
    if (skin.kernel)
        owner.SaveDeviceOnExit();
    if (!CreatePanelWindow(window, instance))
        return -1;
    RelaunchForHeldCaptureChange();
    WriteRunAtLogonShortcut(flags, options);
    RestoreWindowPosition(window);
    const int exitCode = ShowAndRun(window);
    SaveWindowPosition(window);
    return exitCode;
}

struct NuvPanelProcessScope::Parts
{
    // GDI+ outlives COM.
    nuv::ScopedGdiplus gdiplus;
    nuv::ScopedCom com;
    Parts()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        (void)::InitCommonControlsEx(&controls);
        // The shell's objects, built now so that none is first made halfway
        // through the start.
        (void)NuvShellState::Instance();
        (void)NuvShellWatchers::Instance();
        (void)NuvUTSControlHive::Instance();
        (void)NuvStringHandler::Instance();
        (void)NuvAurelPreferences::Instance();
        (void)NuvUTSApplicationControls::Instance();
    }
    ~Parts()
    {
        // The panel's own controls get one more try on the way out when
        // their file could not be written during the run.
        (void)NuvUTSApplicationControls::Instance().SaveIfUnsaved();
        // The panel showed those changes all session: the user hears of
        // the ones that are gone now.
        TellUnkeptChanges();
        // Watchers go before COM and the objects they report into.
        NuvShellWatchers::Instance().watchdog.Stop();
        StopShellCaptureWatch();
    }
};

NuvPanelProcessScope::NuvPanelProcessScope() : m_parts(std::make_unique<Parts>()) {}

NuvPanelProcessScope::~NuvPanelProcessScope() = default;
