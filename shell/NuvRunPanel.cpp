#include "NuvRunPanel.h"

#include <commctrl.h>

#include "NuvAPOAudioSystem.h"
#include "NuvAPODiagnosticReport.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAurelMainWindow.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionSelection.h"
#include "NuvGdiplus.h"
#include "NuvKernelAudioSystem.h"
#include "NuvMainWindowMessages.h"
#include "NuvSettingsManager.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvStartPhases.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"

namespace
{
constexpr DWORD kExclusionTimeoutMs = 5000;
constexpr DWORD kExclusionPollMs = 50;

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
    NuvShellState::Instance().m_moduleInstance = instance;

    // Destroyed last: its mutex marks this logon's waiting instance for as
    // long as the process lives.
    NuvPanelAgent agent(hooks.agentAudio ? hooks.agentAudio : NuvAgentAudioFactory(&MakeApoAgentAudio));
    StartObjects start(agent, hooks);

    ReadCommandLine(start, commandLine);
    if (const std::optional<int> exitCode = OpenSkin(start))
        return *exitCode;
    if (const std::optional<int> exitCode = WaitAsAgent(start))
        return *exitCode;
    DumpSkinStringsWhenAsked(start);
    // Not before: a skin that would not open still has the agent wait and
    // the dump run.
    if (!start.layoutOpened)
        return -1;
    Localise(start);

    if (const std::optional<int> exitCode = MakeBackEnd(start, relaunches))
        return *exitCode;
    SelectEdition(start);
    LoadApplicationControls(start);
    ReadShellSkinFlags(start);
    ExcludeOtherEdition(start);
    if (const std::optional<int> exitCode = TakeSingleInstance(start))
        return *exitCode;

    start.tuning = std::make_unique<NuvTuningTable>();
    start.settings = std::make_unique<NuvSettingsManager>();
    if (const std::optional<int> exitCode = RunWindowlessModes(start))
        return *exitCode;
    if (const std::optional<int> exitCode = EndWithoutPanel(start))
        return *exitCode;

    LoadSettingsAndPresets(start);
    RestoreKernelDevice(start);
    if (const std::optional<int> exitCode = ApplyAndExit(start))
        return *exitCode;

    MirrorRightToLeft(start);
    SetFrameRate(start);
    StartWatchdog(start);
    ApplyDefaultSetting(start);
    OfferDeviceSelection(start);
    return ShowAndRun(start, instance);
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
