#include "NuvStartPhases.h"

#include "NuvAurelMainWindow.h"
#include "NuvAurelPreferences.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvDeviceSelectIds.h"
#include "NuvEditionSelection.h"
#include "NuvEndpointInitialization.h"
#include "NuvMainWindowMessages.h"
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

// What the codec option, provisioning and apply-and-exit take of the start.
// What the panel is decides how far it takes part, not the edition's name:
// Zyra HD's panel is a Sound panel too.
NuvWindowlessStart WindowlessStartOf(StartObjects& start)
{
    NuvWindowlessStart windowless;
    windowless.layout = &start.layout;
    windowless.settingsEntry = start.options.Get(kStartOptionSettingsFile);
    windowless.settings = start.settings.get();
    windowless.tuning = start.tuning.get();
    windowless.backEnd = start.backEnd.get();
    windowless.controller = start.controller;
    if (start.edition)
        windowless.panel = WindowlessPanelOf(start.panel.get());
    windowless.makeTemporaryBackEnd =
        start.hooks.temporaryApo ? start.hooks.temporaryApo : NuvApoBackEndFactory(&MakeApoBackEnd);
    windowless.pause = start.hooks.pause;
    return windowless;
}
} // namespace

StartObjects::StartObjects(NuvPanelAgent& agent, const NuvPanelHooks& hooks) : agent(agent), hooks(hooks) {}

StartObjects::~StartObjects()
{
    // The watchdog reports into the panel: it goes first.
    NuvShellWatchers::Instance().watchdog.Stop();
    if (saveDevice)
        SaveDefaultDevice(backEnd.get());
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (panelRegistered && mainWindow)
        hive.UnregisterHandler(NuvPanelHiveFace(mainWindow));
    panel.reset();
    if (controller)
        hive.RemoveController(controller);
    backEnd.reset();
    settings.reset();
    tuning.reset();
    appMutex.Reset();
    // The capture watch is the last thing the start stops.
    StopShellCaptureWatch();
}

void ReadCommandLine(StartObjects& start, const wchar_t* commandLine)
{
    NuvShellState& state = NuvShellState::Instance();
    std::wstring line = commandLine ? commandLine : L"";
    (void)ReadStartOptions(line, start.options);
    state.m_language = start.options.Get(kStartOptionLanguage);
    (void)GetUILanguageTag();
}

std::optional<int> OpenSkin(StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    const std::wstring archivePath = start.options.Get(kStartOptionArchivePath);
    if (nuv::PathExists(archivePath))
    {
        try
        {
            start.layoutOpened =
                start.layout.OpenFile(archivePath.c_str(), start.options.Get(kStartOptionLayoutEntry).c_str());
            (void)start.globals.OpenFile(archivePath.c_str(), kGlobalStringsEntry);
            if (INuvSkinningProperty* application = NuvFindSkinProperty(start.layout, L"Application"))
                state.SetEditionName(application->GetValue()->text);
            NuvReadSkinFlag(start.layout, L"KernelController", state.m_kernelController);
        }
        catch (...)
        {
            ::OutputDebugStringW(L"GDI+ cannot build font cache. Terminating...\n");
            return -1;
        }
    }
    else
    {
        (void)ShowShellMessage(L"The specified resource file is invalid.\n", state.m_applicationTitle, MB_OK);
    }
    start.kernel = state.m_kernelController;
    return std::nullopt;
}

std::optional<int> WaitAsAgent(StartObjects& start)
{
    if (start.kernel || !NuvShellState::Instance().IsAgent())
        return std::nullopt;
    NuvAgentWaitOptions wait;
    wait.agentMutexName = start.hooks.agentMutexName;
    wait.appMutexName = start.hooks.appMutexName;
    wait.pause = start.hooks.pause;
    int exitCode = 0;
    if (!RunAgentWait(start.agent, wait, exitCode))
        return exitCode;
    return std::nullopt;
}

void DumpSkinStringsWhenAsked(StartObjects& start)
{
    const std::wstring dumpPath = start.options.Get(kStartOptionDumpFile);
    if (dumpPath.empty())
        return;
    DumpSkinStrings(&start.layout, dumpPath, false);
    DumpSkinStrings(&start.globals, dumpPath, true);
}

void Localise(StartObjects& start)
{
    const std::wstring& language = NuvShellState::Instance().m_language;
    if (!language.empty())
    {
        SetItemsLanguage(start.layout, language);
        SetItemsLanguage(start.globals, language);
    }
    NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.LoadStrings(&start.globals);
    strings.LoadStrings(&start.layout);
}

std::optional<int> MakeBackEnd(StartObjects& start, int relaunches)
{
    NuvShellState& state = NuvShellState::Instance();
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    const NuvPanelHooks& hooks = start.hooks;
    if (!start.kernel)
    {
        // Provisioning writes the endpoints' keys itself, later.
        if (start.options.Get(kStartOptionProvisioning).empty())
            (void)InitializeAPOEndpoints(false, false);
        start.backEnd = hooks.apo ? hooks.apo() : MakeApoBackEnd();
        BuildAPOVersionText();
    }
    else
    {
        const std::wstring edition = state.GetEditionName();
        const GUID* deviceType = edition == kEditionVoice   ? &kAurelVoiceDeviceType
                                 : edition == kEditionSound ? &kAurelSoundDeviceType
                                                            : nullptr;
        if (deviceType)
            start.backEnd = hooks.kernel ? hooks.kernel(*deviceType) : MakeKernelBackEnd(*deviceType);
        BuildKernelVersionText();
    }
    if (start.backEnd)
    {
        start.controller = dynamic_cast<INuvUTSProcessController*>(start.backEnd.get());
        if (start.controller)
            hive.AddController(start.controller);
        if (start.kernel)
        {
            NuvUTSControlSettings automatic;
            automatic.push_back(NuvUTSControlValue("GKERN-Enable Auto Technology", 0));
            (void)hive.SetControlValues(automatic, nullptr);
        }
    }
    // No APO endpoint after all: a new instance waits for one. Only the APO
    // start relaunches; a kernel start without a device would relaunch for
    // ever, so it runs without a back end. So does an APO start whose agent
    // keeps seeing an endpoint the back end cannot select, once the chain of
    // relaunches is long enough. The new instance must find the agent mutex
    // free, or it would give way to this one, which is ending.
    if (start.backEnd || !state.IsAgent() || start.kernel || relaunches >= kMaxRelaunches)
        return std::nullopt;
    start.agent.ReleaseMutex();
    if (hooks.pause)
        hooks.pause(kRelaunchPauseMs);
    else
        ::Sleep(kRelaunchPauseMs);
    RelaunchSelfMinimizedCounted(relaunches + 1);
    return 0;
}

void SelectEdition(StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    state.m_applicationTitle = NuvStringHandler::Instance().GetString(L"Application Title");
    start.edition = SelectEditionPanel(&start.layout, start.hooks.panels, start.panel);
    start.mainWindow = dynamic_cast<NuvAurelMainWindow*>(start.panel.get());
    if (!start.edition)
    {
        (void)ShowShellMessage(L"Unable to load an appropriate resource.  Please check the path/installation.",
                               state.m_applicationTitle, MB_ICONERROR);
        return;
    }
    if (start.mainWindow)
    {
        NuvUTSControlHive::Instance().RegisterHandler(NuvPanelHiveFace(start.mainWindow));
        start.panelRegistered = true;
    }
    EnforceEditionTechnology(*start.edition);
}

void LoadApplicationControls(const StartObjects& start)
{
    // They live in the per-user folder, which only a selected edition
    // configures.
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    if (!preferences.GetUserPreferences())
        return;
    std::wstring folder;
    if (preferences.GetFolder(folder))
        (void)NuvUTSApplicationControls::Instance().Load(folder + L"\\" + start.options.Get(kStartOptionAppControls));
}

void ReadShellSkinFlags(StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    NuvShellWatchers& watchers = NuvShellWatchers::Instance();
    watchers.watchdogList.clear();
    if (!start.panel)
        return;
    NuvSkinningXMLSource& layout = start.layout;
    NuvReadSkinFlag(layout, L"MinimizeOnClose", state.m_minimizeOnClose);
    NuvReadSkinFlag(layout, L"TrayIcon", state.m_trayIcon);
    state.m_runAtLogon = state.m_trayIcon && NuvSkinFlag(layout, L"RunOnStatup");
    NuvReadSkinFlag(layout, L"DisablePanel", state.m_disablePanel);
    NuvReadSkinFlag(layout, L"ASAVExclusion", state.m_exclusion);
    watchers.watchdogList = ReadWatchdogList(&layout);
    if (INuvSkinningProperty* setting = NuvFindSkinProperty(layout, L"DefaultSetting"))
        state.m_defaultSetting = setting->GetValue()->text;
}

void ExcludeOtherEdition(const StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    if (!state.m_exclusion)
        return;
    const std::wstring name = state.GetEditionName();
    if (name == kEditionSound)
        CloseOtherEditionWindow(L"NuvSkinVoiceWindow", start.hooks.appMutexName);
    else if (name == kEditionVoice)
        CloseOtherEditionWindow(L"NuvSkinAuSoundWindow", start.hooks.appMutexName);
}

std::optional<int> TakeSingleInstance(StartObjects& start)
{
    // One panel per logon: a start that finds one asks it to show itself,
    // unless it is hidden or windowless (an installer's call must not pop
    // the panel up).
    start.appMutex.Reset(::CreateMutexW(nullptr, TRUE, start.hooks.appMutexName));
    if (start.appMutex && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return std::nullopt;
    const StartOptionMap& options = start.options;
    const bool windowless = !options.Get(kStartOptionApplyEndpoint).empty() ||
                            !options.Get(kStartOptionProvisioning).empty() ||
                            !options.Get(kStartOptionCodecOption).empty();
    if (!NuvShellState::Instance().IsStartHidden() && !windowless)
        (void)(start.hooks.showRunning ? start.hooks.showRunning() : BroadcastShowWindow());
    return 0;
}

std::optional<int> RunWindowlessModes(StartObjects& start)
{
    if (start.options.Get(kStartOptionCodecOption) == kCodecOptionSeries)
        return CodecOptionMode(WindowlessStartOf(start));
    // With the APO back end: at install time no endpoint may carry the APO
    // yet, and the trees and records are written all the same.
    const std::wstring provisioning = start.options.Get(kStartOptionProvisioning);
    if (!provisioning.empty() && !start.kernel)
        return ProvisioningMode(WindowlessStartOf(start), provisioning);
    return std::nullopt;
}

std::optional<int> EndWithoutPanel(const StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    if (start.panel && !state.m_disablePanel)
        return std::nullopt;
    if (!state.m_disablePanel)
        (void)ShowShellMessage(L"The resource/skin for the application is invalid.", state.m_applicationTitle,
                               MB_OK);
    return -1;
}

void LoadSettingsAndPresets(StartObjects& start)
{
    (void)ExtractArchiveEntry(&start.layout, start.options.Get(kStartOptionSettingsFile), *start.settings);
    start.tuning->SetSettings(*start.settings);
    (void)LoadUserTuning(*start.tuning, start.options.Get(kStartOptionUserPattern));
    if (start.mainWindow)
    {
        start.mainWindow->SetAudioSystem(start.backEnd.get());
        start.mainWindow->SetTuningTable(start.tuning.get());
    }
}

void RestoreKernelDevice(StartObjects& start)
{
    if (!start.kernel || !start.backEnd)
        return;
    (void)LoadDefaultDevice(start.backEnd.get());
    if (start.backEnd->TakeDeviceTestFailed(false))
        (void)ShowShellMessage(NuvStringHandler::Instance().GetString(L"Kern_DeviceTestFail"),
                               NuvShellState::Instance().m_applicationTitle, MB_ICONWARNING);
}

std::optional<int> ApplyAndExit(StartObjects& start)
{
    const std::wstring endpoint = start.options.Get(kStartOptionApplyEndpoint);
    if (endpoint.empty())
        return std::nullopt;
    // With the APO back end the settings go to that endpoint through the
    // panel first.
    if (!start.kernel)
    {
        const NuvWindowlessStart windowless = WindowlessStartOf(start);
        ResetDeviceThroughPanel(endpoint, windowless.panel, windowless.makeTemporaryBackEnd, start.controller);
    }
    if (start.mainWindow)
    {
        start.mainWindow->SetAudioSystem(nullptr);
        start.mainWindow->SetTuningTable(nullptr);
    }
    return -1;
}

void MirrorRightToLeft(StartObjects& start)
{
    if (!IsRightToLeftLanguage(NuvShellState::Instance().m_language))
        return;
    NuvStringHandler::Instance().SetRightToLeft(true);
    start.panel->SetRightToLeft();
    SetItemsRightToLeft(start.layout);
}

void SetFrameRate(StartObjects& start)
{
    start.panel->SetFrameInterval(NuvSkinFlag(start.layout, L"LowFPS") ? 0 : kFrameIntervalMs);
}

void StartWatchdog(StartObjects& start)
{
    // The first poll runs here, before the window: the panel takes a standby
    // report directly until its window exists.
    NuvShellWatchers& watchers = NuvShellWatchers::Instance();
    if (!start.mainWindow || watchers.watchdogList.empty())
        return;
    start.mainWindow->EnableWatchdog(NuvShellState::Instance().IsStartHidden());
    (void)watchers.watchdog.Start(watchers.watchdogList, &OnWatchdogCallback, start.mainWindow);
    start.mainWindow->SetWatchdogWarningText(NuvStringHandler::Instance().GetString(L"Watchdog Warning"));
}

void ApplyDefaultSetting(StartObjects& start)
{
    NuvShellState& state = NuvShellState::Instance();
    if (!state.m_defaultSettingEnabled || state.m_defaultSetting.empty())
        return;
    // Preset names are UTF-8 throughout.
    const std::string name = WideToUtf8(state.m_defaultSetting);
    NuvUTSControlSettings types;
    if (ApplyPresetToControls(name, types, false))
        (void)NuvUTSControlHive::Instance().SetControlValues(types, nullptr);
    (void)start.tuning->ApplyPreset(name, NuvStringList());
}

void OfferDeviceSelection(StartObjects& start)
{
    // The kernel back end lets the user choose the device to play through
    // (the dialog shows itself only when there is a choice and the user has
    // not turned it off).
    if (!start.kernel || !start.backEnd)
        return;
    NuvDeviceSelectDlg dialog(start.backEnd.get());
    (void)dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT);
}

int ShowAndRun(StartObjects& start, HINSTANCE instance)
{
    NuvShellState& state = NuvShellState::Instance();
    start.saveDevice = start.kernel;
    if (!start.panel->Create(instance, nullptr, kPanelWindowStyle, 0, IDI_NUV_APPLICATION))
        return -1;
    UpdateRunAtLogon(state.m_runAtLogon, start.options.Get(kStartOptionArchivePath));
    RestoreWindowPosition(*start.panel);
    start.panel->Show(!state.IsStartHidden(), 0);
    const int exitCode = start.panel->Run();
    SaveWindowPosition(*start.panel);
    return exitCode;
}
