#include "NuvRunPanel.h"

#include <commctrl.h>

#include "NuvAPOAudioSystem.h"
#include "NuvAPODiagnosticReport.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAurelMainWindow.h"
#include "NuvAurelPreferences.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvDeviceSelectIds.h"
#include "NuvEditionSelection.h"
#include "NuvEndpointInitialization.h"
#include "NuvGdiplus.h"
#include "NuvKernelAudioSystem.h"
#include "NuvMainWindowMessages.h"
#include "NuvModelIdentification.h"
#include "NuvModulePath.h"
#include "NuvPanelPersistence.h"
#include "NuvPanelResources.h"
#include "NuvPresetControls.h"
#include "NuvSettingsManager.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningProperty.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStartActions.h"
#include "NuvStartOptions.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowlessModes.h"

namespace
{
constexpr const wchar_t* kGlobalStringsEntry = L"Nuv_Global_Strings.xml";
constexpr DWORD kPanelWindowStyle = 0x800A0000; // WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
constexpr int32_t kFrameIntervalMs = 50;
constexpr DWORD kExclusionTimeoutMs = 5000;
constexpr DWORD kExclusionPollMs = 50;
// The relaunch of a start that saw an APO endpoint but could not select it:
// a short pause before each, and no more than this many in a row.
constexpr int kMaxRelaunches = 3;
constexpr DWORD kRelaunchPauseMs = 1000;

NuvWindowProcessLookup& WindowProcessOf()
{
    static NuvWindowProcessLookup lookup = [](HWND window) {
        DWORD processId = 0;
        (void)::GetWindowThreadProcessId(window, &processId);
        return processId;
    };
    return lookup;
}

// Held by a running panel of either edition; one of another account counts
// too (access denied).
bool AppMutexExists(const wchar_t* name)
{
    if (!name)
        return false;
    nuv::ScopedHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, name));
    return mutex || ::GetLastError() == ERROR_ACCESS_DENIED;
}

INuvSkinningProperty* FindSkinProperty(INuvSkinningSource& source, const wchar_t* name)
{
    INuvSkinningProperty* property = nullptr;
    return source.FindProperty(name, property) ? property : nullptr;
}

// A flag the skin sets; absent, it keeps what it held.
void ReadSkinFlag(INuvSkinningSource& source, const wchar_t* name, bool& flag)
{
    if (INuvSkinningProperty* property = FindSkinProperty(source, name))
        flag = property->GetValue()->boolValue;
}

bool SkinFlag(INuvSkinningSource& source, const wchar_t* name)
{
    bool flag = false;
    ReadSkinFlag(source, name, flag);
    return flag;
}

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

// What the start owns after the skin, released in the shut-down's order
// whichever step ends the start: the panel leaves the hive and goes before
// the back end it may still hold, the back end leaves the hive before it is
// deleted, and the app mutex is closed after both.
struct StartObjects
{
    std::unique_ptr<INuvAudioSystem> backEnd;
    INuvUTSProcessController* controller = nullptr;
    std::unique_ptr<NuvSkinnableWindow> panel;
    NuvAurelMainWindow* mainWindow = nullptr;
    bool panelRegistered = false;
    nuv::ScopedHandle appMutex;
    std::unique_ptr<NuvTuningTable> tuning;
    std::unique_ptr<NuvSettingsManager> settings;
    // Set once the window is about to exist with the kernel back end.
    bool saveDevice = false;

    ~StartObjects()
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
};
} // namespace

std::unique_ptr<INuvAudioSystem> MakeApoBackEnd()
{
    auto backEnd = std::make_unique<NuvAPOAudioSystem>();
    if (!backEnd->SelectInitialDevice())
        return nullptr;
    return backEnd;
}

std::unique_ptr<INuvAudioSystem> MakeKernelBackEnd(const GUID& deviceType)
{
    if (::IsEqualGUID(deviceType, GUID_NULL))
        return nullptr;
    auto backEnd = std::make_unique<NuvKernelAudioSystem>();
    if (!backEnd->Open(deviceType))
        return nullptr;
    return backEnd;
}

NuvWindowlessPanel WindowlessPanelOf(NuvSkinnableWindow* panel)
{
    NuvWindowlessPanel windowless;
    windowless.mainWindow = dynamic_cast<NuvAurelMainWindow*>(panel);
    windowless.actions = dynamic_cast<INuvMainPanelActions*>(panel);
    windowless.isSoundPanel = dynamic_cast<NuvAuSoundMainPanel*>(panel) != nullptr;
    return windowless;
}

void SetWindowProcessLookupForTesting(NuvWindowProcessLookup lookup)
{
    static const NuvWindowProcessLookup original = WindowProcessOf();
    WindowProcessOf() = lookup ? std::move(lookup) : original;
}

bool IsRightToLeftLanguage(const std::wstring& tag)
{
    const std::wstring primary = tag.substr(0, tag.find(L'-'));
    return primary == L"he" || primary == L"ar";
}

void CloseOtherEditionWindow(const wchar_t* windowClass, const wchar_t* appMutexName)
{
    HWND other = ::FindWindowW(windowClass, nullptr);
    if (!other)
        return;
    const DWORD processId = WindowProcessOf()(other);
    // Our own process never ends while we wait on it.
    const bool own = processId == ::GetCurrentProcessId();
    nuv::ScopedHandle process(processId != 0 && !own ? ::OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
    DWORD_PTR result = 0;
    (void)::SendMessageTimeoutW(other, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kExclusionTimeoutMs, &result);
    if (process)
    {
        (void)::WaitForSingleObject(process.Get(), kExclusionTimeoutMs);
        return;
    }
    if (own)
        return;
    // No process to wait on (it runs for another account, or the window's
    // owner could not be told): what outlives the window is its process's
    // hold on the app mutex, which would end this start at the single
    // instance without a panel. Both are polled, within the same bound.
    const ULONGLONG end = ::GetTickCount64() + kExclusionTimeoutMs;
    while ((::IsWindow(other) || AppMutexExists(appMutexName)) && ::GetTickCount64() < end)
        ::Sleep(kExclusionPollMs);
}

int RunNuvPanel(HINSTANCE instance, const wchar_t* commandLine, const NuvPanelHooks& hooks)
{
    // The report, before anything else is created.
    if (RunDiagnosticSwitch(commandLine))
        return 0;

    // Taken first, so that it never reaches a program this one starts later.
    const int relaunches = TakeRelaunchCount();
    NuvShellState& state = NuvShellState::Instance();
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    NuvStringHandler& strings = NuvStringHandler::Instance();
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    state.m_moduleInstance = instance;

    // Destroyed last: its mutex marks this logon's waiting instance for as
    // long as the process lives.
    NuvPanelAgent agent(hooks.agentAudio ? hooks.agentAudio : NuvAgentAudioFactory(&MakeApoAgentAudio));
    NuvSkinningXMLSource layout;
    NuvSkinningXMLSource globals;
    StartOptionMap options;
    StartObjects objects;

    std::wstring line = commandLine ? commandLine : L"";
    (void)ReadStartOptions(line, options);
    state.m_language = options.Get(kStartOptionLanguage);
    const std::wstring archivePath = options.Get(kStartOptionArchivePath);
    const std::wstring layoutEntry = options.Get(kStartOptionLayoutEntry);
    GetUILanguageTag();

    // The skin.
    bool layoutOpened = false;
    if (nuv::PathExists(archivePath))
    {
        try
        {
            layoutOpened = layout.OpenFile(archivePath.c_str(), layoutEntry.c_str());
            (void)globals.OpenFile(archivePath.c_str(), kGlobalStringsEntry);
            if (INuvSkinningProperty* application = FindSkinProperty(layout, L"Application"))
                state.SetEditionName(application->GetValue()->text);
            ReadSkinFlag(layout, L"KernelController", state.m_kernelController);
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
    const bool kernel = state.m_kernelController;

    // The agent waits for an endpoint that carries the APO.
    if (!kernel && state.IsAgent())
    {
        NuvAgentWaitOptions wait;
        wait.agentMutexName = hooks.agentMutexName;
        wait.appMutexName = hooks.appMutexName;
        wait.pause = hooks.pause;
        int exitCode = 0;
        if (!RunAgentWait(agent, wait, exitCode))
            return exitCode;
    }

    // The translator's dump: the layout's own texts, before a language is
    // chosen, then the global strings appended.
    const std::wstring dumpPath = options.Get(kStartOptionDumpFile);
    if (!dumpPath.empty())
    {
        DumpSkinStrings(&layout, dumpPath, false);
        DumpSkinStrings(&globals, dumpPath, true);
    }

    if (!layoutOpened)
        return -1;

    // Localisation.
    GetUILanguageTag();
    if (!state.m_language.empty())
    {
        SetItemsLanguage(layout, state.m_language);
        SetItemsLanguage(globals, state.m_language);
    }
    strings.LoadStrings(&globals);
    strings.LoadStrings(&layout);

    if (options.Get(kStartOptionProvisioning).empty() && !kernel)
        (void)InitializeAPOEndpoints(false, false);

    // The back end.
    if (!kernel)
    {
        objects.backEnd = hooks.apo ? hooks.apo() : MakeApoBackEnd();
        BuildAPOVersionText();
    }
    else
    {
        const std::wstring edition = state.GetEditionName();
        const GUID* deviceType = edition == kEditionVoice   ? &kAurelVoiceDeviceType
                                 : edition == kEditionSound ? &kAurelSoundDeviceType
                                                            : nullptr;
        if (deviceType)
            objects.backEnd = hooks.kernel ? hooks.kernel(*deviceType) : MakeKernelBackEnd(*deviceType);
        BuildKernelVersionText();
    }
    if (objects.backEnd)
    {
        objects.controller = dynamic_cast<INuvUTSProcessController*>(objects.backEnd.get());
        if (objects.controller)
            hive.AddController(objects.controller);
        if (kernel)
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
    if (!objects.backEnd && state.IsAgent() && !kernel && relaunches < kMaxRelaunches)
    {
        agent.ReleaseMutex();
        if (hooks.pause)
            hooks.pause(kRelaunchPauseMs);
        else
            ::Sleep(kRelaunchPauseMs);
        RelaunchSelfMinimizedCounted(relaunches + 1);
        return 0;
    }

    // The edition.
    state.m_applicationTitle = strings.GetString(L"Application Title");
    const NuvEditionInfo* edition = SelectEditionPanel(&layout, hooks.panels, objects.panel);
    objects.mainWindow = dynamic_cast<NuvAurelMainWindow*>(objects.panel.get());
    if (edition)
    {
        if (objects.mainWindow)
        {
            hive.RegisterHandler(NuvPanelHiveFace(objects.mainWindow));
            objects.panelRegistered = true;
        }
        EnforceEditionTechnology(*edition);
    }
    else
    {
        (void)ShowShellMessage(L"Unable to load an appropriate resource.  Please check the path/installation.",
                               state.m_applicationTitle, MB_ICONERROR);
    }

    // The application controls live in the per-user folder, which only a
    // selected edition configures.
    if (preferences.GetUserPreferences())
    {
        std::wstring folder;
        if (preferences.GetFolder(folder))
            (void)NuvUTSApplicationControls::Instance().Load(folder + L"\\" +
                                                             options.Get(kStartOptionAppControls));
    }

    NuvShellWatchers::Instance().watchdogList.clear();
    if (objects.panel)
    {
        ReadSkinFlag(layout, L"MinimizeOnClose", state.m_minimizeOnClose);
        ReadSkinFlag(layout, L"TrayIcon", state.m_trayIcon);
        state.m_runAtLogon = state.m_trayIcon && SkinFlag(layout, L"RunOnStatup");
        ReadSkinFlag(layout, L"DisablePanel", state.m_disablePanel);
        ReadSkinFlag(layout, L"ASAVExclusion", state.m_exclusion);
        NuvShellWatchers::Instance().watchdogList = ReadWatchdogList(&layout);
        if (INuvSkinningProperty* setting = FindSkinProperty(layout, L"DefaultSetting"))
            state.m_defaultSetting = setting->GetValue()->text;
    }

    // The other edition gives way.
    if (state.m_exclusion)
    {
        const std::wstring name = state.GetEditionName();
        if (name == kEditionSound)
            CloseOtherEditionWindow(L"NuvSkinVoiceWindow", hooks.appMutexName);
        else if (name == kEditionVoice)
            CloseOtherEditionWindow(L"NuvSkinAuSoundWindow", hooks.appMutexName);
    }

    // One panel per logon: a start that finds one asks it to show itself,
    // unless it is hidden or windowless (an installer's call must not pop
    // the panel up).
    objects.appMutex.Reset(::CreateMutexW(nullptr, TRUE, hooks.appMutexName));
    if (!objects.appMutex || ::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        const bool windowless = !options.Get(kStartOptionApplyEndpoint).empty() ||
                                !options.Get(kStartOptionProvisioning).empty() ||
                                !options.Get(kStartOptionCodecOption).empty();
        if (!state.IsStartHidden() && !windowless)
            (void)(hooks.showRunning ? hooks.showRunning() : BroadcastShowWindow());
        return 0;
    }

    objects.tuning = std::make_unique<NuvTuningTable>();
    objects.settings = std::make_unique<NuvSettingsManager>();

    // The windowless modes, each ending the start with -1. What the panel is
    // decides how far it takes part, not the edition's name: Zyra HD's panel
    // is a Sound panel too.
    NuvWindowlessStart windowless;
    windowless.layout = &layout;
    windowless.settingsEntry = options.Get(kStartOptionSettingsFile);
    windowless.settings = objects.settings.get();
    windowless.tuning = objects.tuning.get();
    windowless.backEnd = objects.backEnd.get();
    windowless.controller = objects.controller;
    if (edition)
        windowless.panel = WindowlessPanelOf(objects.panel.get());
    windowless.makeTemporaryBackEnd = hooks.temporaryApo ? hooks.temporaryApo : NuvApoBackEndFactory(&MakeApoBackEnd);
    windowless.pause = hooks.pause;
    if (options.Get(kStartOptionCodecOption) == kCodecOptionSeries)
        return CodecOptionMode(windowless);
    // With the APO back end: at install time no endpoint may carry the APO
    // yet, and the trees and records are written all the same.
    if (!options.Get(kStartOptionProvisioning).empty() && !kernel)
        return ProvisioningMode(windowless, options.Get(kStartOptionProvisioning));

    if (!objects.panel || state.m_disablePanel)
    {
        if (!state.m_disablePanel)
            (void)ShowShellMessage(L"The resource/skin for the application is invalid.", state.m_applicationTitle,
                                   MB_OK);
        return -1;
    }

    // Settings and presets.
    (void)ExtractArchiveEntry(&layout, options.Get(kStartOptionSettingsFile), *objects.settings);
    objects.tuning->SetSettings(*objects.settings);
    (void)LoadUserTuning(*objects.tuning, options.Get(kStartOptionUserPattern));
    if (objects.mainWindow)
    {
        objects.mainWindow->SetAudioSystem(objects.backEnd.get());
        objects.mainWindow->SetTuningTable(objects.tuning.get());
    }

    if (kernel && objects.backEnd)
        (void)LoadDefaultDevice(objects.backEnd.get());
    if (kernel && objects.backEnd && objects.backEnd->TakeDeviceTestFailed(false))
        (void)ShowShellMessage(strings.GetString(L"Kern_DeviceTestFail"), state.m_applicationTitle, MB_ICONWARNING);

    // Apply-and-exit: with the APO back end the settings go to that endpoint
    // through the panel first.
    if (!options.Get(kStartOptionApplyEndpoint).empty())
    {
        if (!kernel)
            ResetDeviceThroughPanel(options.Get(kStartOptionApplyEndpoint), windowless.panel,
                                    windowless.makeTemporaryBackEnd, objects.controller);
        if (objects.mainWindow)
        {
            objects.mainWindow->SetAudioSystem(nullptr);
            objects.mainWindow->SetTuningTable(nullptr);
        }
        return -1;
    }

    if (IsRightToLeftLanguage(state.m_language))
    {
        strings.SetRightToLeft(true);
        objects.panel->SetRightToLeft();
        SetItemsRightToLeft(layout);
    }
    objects.panel->SetFrameInterval(SkinFlag(layout, L"LowFPS") ? 0 : kFrameIntervalMs);

    // The watchdog's first poll runs here, before the window: the panel
    // takes a standby report directly until its window exists.
    NuvShellWatchers& watchers = NuvShellWatchers::Instance();
    if (objects.mainWindow && !watchers.watchdogList.empty())
    {
        objects.mainWindow->EnableWatchdog(state.IsStartHidden());
        (void)watchers.watchdog.Start(watchers.watchdogList, &OnWatchdogCallback, objects.mainWindow);
        objects.mainWindow->SetWatchdogWarningText(strings.GetString(L"Watchdog Warning"));
    }

    if (state.m_defaultSettingEnabled && !state.m_defaultSetting.empty())
    {
        // Preset names are UTF-8 throughout.
        const std::string name = WideToUtf8(state.m_defaultSetting);
        NuvUTSControlSettings types;
        if (ApplyPresetToControls(name, types, false))
            (void)hive.SetControlValues(types, nullptr);
        (void)objects.tuning->ApplyPreset(name, NuvStringList());
    }

    // The kernel back end lets the user choose the device to play through
    // (the dialog shows itself only when there is a choice and the user has
    // not turned it off).
    if (kernel && objects.backEnd)
    {
        NuvDeviceSelectDlg dialog(objects.backEnd.get());
        (void)dialog.Run(nullptr, IDD_NUV_DEVICE_SELECT);
    }

    // The window and the message loop.
    objects.saveDevice = kernel;
    if (!objects.panel->Create(instance, nullptr, kPanelWindowStyle, 0, IDI_NUV_APPLICATION))
        return -1;
    UpdateRunAtLogon(state.m_runAtLogon, archivePath);
    RestoreWindowPosition(*objects.panel);
    objects.panel->Show(!state.IsStartHidden(), 0);
    const int exitCode = objects.panel->Run();
    SaveWindowPosition(*objects.panel);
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
        // Watchers go before COM and the objects they report into.
        NuvShellWatchers::Instance().watchdog.Stop();
        StopShellCaptureWatch();
    }
};

NuvPanelProcessScope::NuvPanelProcessScope() : m_parts(std::make_unique<Parts>()) {}

NuvPanelProcessScope::~NuvPanelProcessScope() = default;
