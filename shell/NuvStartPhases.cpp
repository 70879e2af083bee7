#include "NuvStartPhases.h"

#include "NuvAurelMainWindow.h"
#include "NuvAurelPreferences.h"
#include "NuvCommandLineText.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvDeviceSelectIds.h"
#include "NuvEditionSelection.h"
#include "NuvEndpointInitialization.h"
#include "NuvInstallerStart.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelMessages.h"
#include "NuvModulePath.h"
#include "NuvPanelPersistence.h"
#include "NuvPanelResources.h"
#include "NuvPresetControls.h"
#include "NuvSettingsManager.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinPropertyReader.h"
#include "NuvStartActions.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowlessModes.h"

namespace
{
constexpr const wchar_t* kGlobalStringsEntry = L"Nuv_Global_Strings.xml";
constexpr DWORD kPanelWindowStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(kPanelWindowStyle == 0x800A0000, "the panel's window style");
constexpr int32_t kFrameIntervalMs = 50;
// The relaunch of a start that saw an APO endpoint but could not select it:
// a short pause before each, and no more than this many in a row.
constexpr int kMaxRelaunches = 3;
constexpr DWORD kRelaunchPauseMs = 1000;

void SetItemsLanguage(INuvSkinningSource& source, const std::wstring& language)
{
    INuvSkinningItemCollection* items = nullptr;
    (void)source.GetItems(items);
    if (items)
        items->SetLanguage(language.c_str());
}

void SetItemsRightToLeft(INuvSkinningSource& source)
{
    INuvSkinningItemCollection* items = nullptr;
    (void)source.GetItems(items);
    if (!items)
        return;
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (items->GetItem(i, item) && item)
            item->SetRightToLeft(true);
    }
}

} // namespace

StartBackEnd::StartBackEnd(std::unique_ptr<INuvAudioSystem> backEnd) : m_backEnd(std::move(backEnd))
{
    m_controller = dynamic_cast<INuvUTSProcessController*>(m_backEnd.get());
    if (m_controller)
        NuvUTSControlHive::Instance().AddController(m_controller);
}

StartBackEnd::~StartBackEnd()
{
    if (m_controller)
        NuvUTSControlHive::Instance().RemoveController(m_controller);
}

StartPanel::~StartPanel()
{
    if (registered && mainWindow)
        NuvUTSControlHive::Instance().UnregisterHandler(NuvPanelHiveFace(mainWindow));
}

StartOwner::StartOwner() = default;

StartOwner::~StartOwner()
{
    // The watchdog reports into the panel: it goes first.
    NuvShellWatchers::Instance().watchdog.Stop();
    if (m_saveDevice)
        SaveDefaultDevice(m_backEnd ? m_backEnd->Get() : nullptr);
    m_panel.reset();
    m_backEnd.reset();
    m_settings.reset();
    m_tuning.reset();
    m_appMutex.Reset();
    // The capture watch is the last thing the start stops.
    StopShellCaptureWatch();
}

namespace
{
// One slot of the owner filled, and the thing now in it handed back.
template <typename T> T& Fill(std::unique_ptr<T>& slot, std::unique_ptr<T> made)
{
    slot = std::move(made);
    return *slot;
}
} // namespace

StartOptionMap& StartOwner::Keep(StartOptionMap options)
{
    return Fill(m_options, std::make_unique<StartOptionMap>(std::move(options)));
}

StartSkin& StartOwner::Keep(std::unique_ptr<StartSkin> skin) { return Fill(m_skin, std::move(skin)); }

StartBackEnd& StartOwner::Keep(std::unique_ptr<StartBackEnd> backEnd) { return Fill(m_backEnd, std::move(backEnd)); }

StartPanel& StartOwner::Keep(std::unique_ptr<StartPanel> panel) { return Fill(m_panel, std::move(panel)); }

void StartOwner::Keep(nuv::ScopedHandle appMutex) { m_appMutex = std::move(appMutex); }

NuvTuningTable& StartOwner::Keep(std::unique_ptr<NuvTuningTable> tuning) { return Fill(m_tuning, std::move(tuning)); }

NuvSettingsManager& StartOwner::Keep(std::unique_ptr<NuvSettingsManager> settings)
{
    return Fill(m_settings, std::move(settings));
}

StartOptionMap ReadCommandLine(const wchar_t* commandLine)
{
    // Before the capture watch starts: whatever the skin, a change from here
    // on waits for the panel's window (RelaunchForHeldCaptureChange).
    NuvShellState::Instance().HoldCaptureRelaunch();
    StartOptionMap options;
    std::wstring line = commandLine ? commandLine : L"";
    // An installer's start shows no box from the first token on: the
    // installer runs it with nobody to answer.
    SetShellMessagesToDebugOutput(NamesInstallerStart(line, kCodecOptionSeries));
    (void)ReadStartOptions(line, options);
    SetShellMessagesToDebugOutput(IsInstallerStart(options));
    NuvShellState::Instance().m_language = options.Get(kStartOptionLanguage);
    (void)GetUILanguageTag();
    return options;
}

StartMade<std::unique_ptr<StartSkin>> OpenSkin(const StartOptionMap& options)
{
    NuvShellState& state = NuvShellState::Instance();
    StartMade<std::unique_ptr<StartSkin>> opened{std::make_unique<StartSkin>(), std::nullopt};
    StartSkin& skin = *opened.made;
    const std::wstring archivePath = options.Get(kStartOptionArchivePath);
    if (nuv::PathExists(archivePath))
    {
        try
        {
            skin.layoutOpened = skin.layout.OpenFile(archivePath.c_str(), options.Get(kStartOptionLayoutEntry).c_str());
            (void)skin.globals.OpenFile(archivePath.c_str(), kGlobalStringsEntry);
            if (INuvSkinningProperty* application = NuvFindSkinProperty(skin.layout, L"Application"))
                state.SetEditionName(application->GetValue()->text);
            NuvReadSkinFlag(skin.layout, L"KernelController", state.m_kernelController);
        }
        catch (...)
        {
            ::OutputDebugStringW(L"GDI+ cannot build font cache. Terminating...\n");
            opened.exitCode = -1;
            return opened;
        }
    }
    else
    {
        (void)ShowShellMessage(kInvalidResourceFileMessage, state.m_applicationTitle, MB_OK);
    }
    skin.kernel = state.m_kernelController;
    return opened;
}

std::optional<int> WaitAsAgent(const StartSkin& skin, NuvPanelAgent& agent, const NuvPanelHooks& hooks)
{
    if (skin.kernel || !NuvShellState::Instance().IsAgent())
        return std::nullopt;
    NuvAgentWaitOptions wait;
    wait.agentMutexName = hooks.agentMutexName;
    wait.appMutexName = hooks.appMutexName;
    wait.pause = hooks.pause;
    // The start holds a capture-APO change (ReadCommandLine): a relaunch
    // during the wait would meet the agent mutex held and give way, and this
    // start would come up as the wrong edition. One held by the wait's end
    // goes now, with the agent mutex handed on, and this start ends.
    int exitCode = 0;
    const bool goesOn = RunAgentWait(agent, wait, exitCode);
    if (!goesOn)
        return exitCode;
    // A start that found another agent waiting leaves the capture APO to the
    // panel it asks to show.
    if (!NuvShellState::Instance().IsAgent())
        return std::nullopt;
    if (TakeHeldCaptureRelaunch(false))
    {
        agent.ReleaseMutex();
        RelaunchSelfMinimized();
        return 0;
    }
    return std::nullopt;
}

void DumpSkinStringsWhenAsked(StartSkin& skin, const StartOptionMap& options)
{
    const std::wstring dumpPath = options.Get(kStartOptionDumpFile);
    if (dumpPath.empty())
        return;
    DumpSkinStrings(&skin.layout, dumpPath, false);
    DumpSkinStrings(&skin.globals, dumpPath, true);
}

void Localise(StartSkin& skin)
{
    const std::wstring& language = NuvShellState::Instance().m_language;
    if (!language.empty())
    {
        SetItemsLanguage(skin.layout, language);
        SetItemsLanguage(skin.globals, language);
    }
    NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.LoadStrings(&skin.globals);
    strings.LoadStrings(&skin.layout);
}

std::unique_ptr<StartBackEnd> MakeBackEnd(const StartSkin& skin, bool initializeEndpoints, const NuvPanelHooks& hooks)
{
    std::unique_ptr<INuvAudioSystem> made;
    if (!skin.kernel)
    {
        if (initializeEndpoints)
            (void)InitializeAPOEndpoints(false, false);
        made = hooks.apo ? hooks.apo() : MakeApoBackEnd();
        BuildAPOVersionText();
    }
    else
    {
        const std::wstring edition = NuvShellState::Instance().GetEditionName();
        const GUID* deviceType = edition == kEditionVoice   ? &kAurelVoiceDeviceType
                                 : edition == kEditionSound ? &kAurelSoundDeviceType
                                                            : nullptr;
        if (deviceType)
            made = hooks.kernel ? hooks.kernel(*deviceType) : MakeKernelBackEnd(*deviceType);
        BuildKernelVersionText();
    }
    auto backEnd = std::make_unique<StartBackEnd>(std::move(made));
    if (backEnd->Get() && skin.kernel)
    {
        NuvUTSControlSettings automatic;
        automatic.push_back(NuvUTSControlValue("GKERN-Enable Auto Technology", 0));
        (void)NuvUTSControlHive::Instance().SetControlValues(automatic, nullptr);
    }
    return backEnd;
}

std::optional<int> RelaunchWhenNoBackEnd(const StartSkin& skin, const StartBackEnd& backEnd, NuvPanelAgent& agent,
                                         const NuvPanelHooks& hooks, int relaunches)
{
    // No APO endpoint after all: a new instance waits for one. Only the APO
    // start relaunches; a kernel start without a device would relaunch for
    // ever, so it runs without a back end. So does an APO start whose agent
    // keeps seeing an endpoint the back end cannot select, once the chain of
    // relaunches is long enough. The new instance must find the agent mutex
    // free, or it would give way to this one, which is ending.
    if (backEnd.Get() || !NuvShellState::Instance().IsAgent() || skin.kernel || relaunches >= kMaxRelaunches)
        return std::nullopt;
    agent.ReleaseMutex();
    if (hooks.pause)
        hooks.pause(kRelaunchPauseMs);
    else
        ::Sleep(kRelaunchPauseMs);
    RelaunchSelfMinimizedCounted(relaunches + 1);
    return 0;
}

std::unique_ptr<StartPanel> SelectEdition(StartSkin& skin, const StartBackEnd& backEnd, const NuvPanelHooks& hooks)
{
    // Read only through the hive, whose controller it is by now: the
    // technology corrected below reaches the endpoints through it.
    (void)backEnd;
    NuvShellState& state = NuvShellState::Instance();
    state.m_applicationTitle = NuvStringHandler::Instance().GetString(L"Application Title");
    auto panel = std::make_unique<StartPanel>();
    panel->edition = SelectEditionPanel(&skin.layout, hooks.panels, panel->window);
    // Right after the selection, as every ask records this start.
    panel->defaultSettingEnabled = IsZyraHdFirstRun();
    panel->mainWindow = dynamic_cast<NuvAurelMainWindow*>(panel->window.get());
    if (!panel->edition)
    {
        (void)ShowShellMessage(L"Unable to load an appropriate resource.  Please check the path/installation.",
                               state.m_applicationTitle, MB_ICONERROR);
        return panel;
    }
    if (panel->mainWindow)
    {
        NuvUTSControlHive::Instance().RegisterHandler(NuvPanelHiveFace(panel->mainWindow));
        panel->registered = true;
    }
    EnforceEditionTechnology(*panel->edition);
    return panel;
}

void LoadApplicationControls(const StartPanel& panel, const StartOptionMap& options)
{
    // They live in the per-user folder, which only the edition's selection
    // configures: the panel stands for it here.
    (void)panel;
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    if (!preferences.GetUserPreferences())
        return;
    std::wstring folder;
    if (preferences.GetFolder(folder))
        (void)NuvUTSApplicationControls::Instance().Load(folder + L"\\" + options.Get(kStartOptionAppControls));
}

StartSkinFlags ReadShellSkinFlags(StartSkin& skin, const StartPanel& panel)
{
    StartSkinFlags flags;
    if (!panel.window)
        return flags;
    NuvShellState& state = NuvShellState::Instance();
    NuvSkinningXMLSource& layout = skin.layout;
    NuvReadSkinFlag(layout, L"MinimizeOnClose", state.m_minimizeOnClose);
    NuvReadSkinFlag(layout, L"TrayIcon", state.m_trayIcon);
    flags.runAtLogon = state.m_trayIcon && NuvSkinFlag(layout, L"RunOnStatup");
    NuvReadSkinFlag(layout, L"DisablePanel", flags.disablePanel);
    NuvReadSkinFlag(layout, L"ASAVExclusion", flags.exclusion);
    flags.watchdogList = ReadWatchdogList(&layout);
    if (INuvSkinningProperty* setting = NuvFindSkinProperty(layout, L"DefaultSetting"))
        flags.defaultSetting = setting->GetValue()->text;
    return flags;
}

void ExcludeOtherEdition(const StartSkinFlags& flags, const NuvPanelHooks& hooks)
{
    if (!flags.exclusion)
        return;
    const std::wstring name = NuvShellState::Instance().GetEditionName();
    if (name == kEditionSound)
        CloseOtherEditionWindow(kNuvVoiceWindowClass, hooks.appMutexName);
    else if (name == kEditionVoice)
        CloseOtherEditionWindow(kNuvSoundWindowClass, hooks.appMutexName);
}

StartMade<nuv::ScopedHandle> TakeSingleInstance(const StartSkin& skin, const StartOptionMap& options,
                                                const NuvPanelHooks& hooks)
{
    // One panel per logon: a start that finds one asks it to show itself,
    // unless it is hidden or windowless (an installer's call must not pop
    // the panel up).
    StartMade<nuv::ScopedHandle> taken{nuv::ScopedHandle(::CreateMutexW(nullptr, TRUE, hooks.appMutexName)),
                                       std::nullopt};
    if (taken.made && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return taken;
    (void)skin;
    const bool windowless = !options.Get(kStartOptionApplyEndpoint).empty() ||
                            !options.Get(kStartOptionProvisioning).empty() ||
                            !options.Get(kStartOptionCodecOption).empty();
    if (!NuvShellState::Instance().IsStartHidden() && !windowless)
        (void)(hooks.showRunning ? hooks.showRunning() : BroadcastShowWindow());
    taken.exitCode = 0;
    return taken;
}

NuvSkinnableWindow* PanelToShow(const StartPanel& panel, const StartSkinFlags& flags)
{
    if (panel.window && !flags.disablePanel)
        return panel.window.get();
    if (!flags.disablePanel)
        (void)ShowShellMessage(L"The resource/skin for the application is invalid.",
                               NuvShellState::Instance().m_applicationTitle, MB_OK);
    return nullptr;
}

void LoadSettingsAndPresets(StartSkin& skin, const StartOptionMap& options, const StartBackEnd& backEnd,
                            const StartPanel& panel, NuvTuningTable& tuning, NuvSettingsManager& settings)
{
    (void)ExtractArchiveEntry(&skin.layout, options.Get(kStartOptionSettingsFile), settings);
    tuning.SetSettings(settings);
    (void)LoadUserTuning(tuning, options.Get(kStartOptionUserPattern));
    if (panel.mainWindow)
    {
        panel.mainWindow->SetAudioSystem(backEnd.Get());
        panel.mainWindow->SetTuningTable(&tuning);
    }
}

void RestoreKernelDevice(const StartSkin& skin, const StartBackEnd& backEnd)
{
    if (!skin.kernel || !backEnd.Get())
        return;
    (void)LoadDefaultDevice(backEnd.Get());
    if (backEnd.Get()->TakeDeviceTestFailed(false))
        (void)ShowShellMessage(NuvStringHandler::Instance().GetString(L"Kern_DeviceTestFail"),
                               NuvShellState::Instance().m_applicationTitle, MB_ICONWARNING);
}

void MirrorRightToLeft(NuvSkinnableWindow& window, StartSkin& skin)
{
    if (!IsRightToLeftLanguage(NuvShellState::Instance().m_language))
        return;
    NuvStringHandler::Instance().SetRightToLeft(true);
    window.SetRightToLeft();
    SetItemsRightToLeft(skin.layout);
}

void SetFrameRate(NuvSkinnableWindow& window, StartSkin& skin)
{
    window.SetFrameInterval(NuvSkinFlag(skin.layout, L"LowFPS") ? 0 : kFrameIntervalMs);
}

void StartWatchdog(const StartPanel& panel, const StartSkinFlags& flags)
{
    // The first poll runs here, before the window: the panel takes a standby
    // report directly until its window exists.
    if (!panel.mainWindow || flags.watchdogList.empty())
        return;
    panel.mainWindow->EnableWatchdog(NuvShellState::Instance().IsStartHidden());
    (void)NuvShellWatchers::Instance().watchdog.Start(flags.watchdogList, &OnWatchdogCallback, panel.mainWindow);
    panel.mainWindow->SetWatchdogWarningText(NuvStringHandler::Instance().GetString(L"Watchdog Warning"));
}

void ApplyDefaultSetting(const StartPanel& panel, const StartSkinFlags& flags, NuvTuningTable& tuning)
{
    if (!panel.defaultSettingEnabled || flags.defaultSetting.empty())
        return;
    // Preset names are UTF-8 throughout.
    const std::string name = WideToUtf8(flags.defaultSetting);
    NuvUTSControlSettings types;
    if (ApplyPresetToControls(name, types, false))
        (void)NuvUTSControlHive::Instance().SetControlValues(types, nullptr);
    (void)tuning.ApplyPreset(name, NuvStringList());
}

void OfferDeviceSelection(const StartSkin& skin, const StartBackEnd& backEnd)
{
    // The kernel back end lets the user choose the device to play through
    // (the dialog shows itself only when there is a choice and the user has
    // not turned it off).
    if (!skin.kernel || !backEnd.Get())
        return;
    NuvDeviceSelectDlg dialog(backEnd.Get());
    (void)dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT);
}

void RelaunchForHeldCaptureChange()
{
    // The new instance finds the app mutex held and closes this window as
    // the other edition's.
    if (TakeHeldCaptureRelaunch(true))
        RelaunchSelfMinimized();
}

bool CreatePanelWindow(NuvSkinnableWindow& window, HINSTANCE instance)
{
    return window.Create(instance, nullptr, kPanelWindowStyle, 0, IDI_NUV_APPLICATION);
}

void WriteRunAtLogonShortcut(const StartSkinFlags& flags, const StartOptionMap& options)
{
    UpdateRunAtLogon(flags.runAtLogon, options.Get(kStartOptionArchivePath));
}

int ShowAndRun(NuvSkinnableWindow& window)
{
    window.Show(!NuvShellState::Instance().IsStartHidden(), 0);
    return window.Run();
}
