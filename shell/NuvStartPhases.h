#pragma once
// The phases of the panel's start, in the order RunNuvPanel takes them. Each
// takes what it reads as parameters and returns what it makes, so a phase
// cannot be called before what it reads exists. A phase that can end the
// start returns the exit code it ends with (an empty result goes on); one
// that also makes something returns both in a StartMade.
//
// What stays shared state: the process-wide objects the start writes and
// other code (the panels, the watchers, the selectors, the boxes) reads too.
// Phases meet only these, besides their parameters:
// - NuvShellState: the module instance (window creation, the relaunch, the
//   version resource); the agent and start-hidden flags of the command line
//   (the agent, the watchdog thread); the language (the panels' texts); the
//   edition name (the selectors, the capture watcher); "KernelController"
//   (the selectors' preferences file and registry root); the application
//   title (every box); "MinimizeOnClose" and "TrayIcon" (the panels); the
//   help file and the version texts (the About box).
// - NuvUTSControlHive: the back end is its process controller from
//   MakeBackEnd on and the panel its handler from SelectEdition on; the
//   edition's technology and the default setting go through it.
// - NuvStringHandler (the string table Localise loads), NuvAurelPreferences
//   (configured by the edition's selector), NuvUTSApplicationControls, and
//   NuvShellWatchers (the watchdog, stopped by the start's teardown).

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"
#include "NuvWatchRules.h"

class NuvAurelMainWindow;
class NuvSettingsManager;
class NuvSkinnableWindow;
class NuvTuningTable;
class INuvUTSProcessController;
struct NuvEditionInfo;

// What a phase that can end the start made, and the exit code when the
// start ends there. What it made is kept either way: the teardown releases
// it in its order.
template <typename T> struct StartMade
{
    T made;
    std::optional<int> exitCode;
};

// Both sources opened over the archive.
struct StartSkin
{
    NuvSkinningXMLSource layout;
    NuvSkinningXMLSource globals;
    bool layoutOpened = false;
    // The skin's "KernelController" as the skin was opened: the back end's
    // kind.
    bool kernel = false;
};

// The back end, the hive's process controller while it lives: it leaves the
// hive before it is deleted. Holds none when none could be made.
class StartBackEnd
{
public:
    explicit StartBackEnd(std::unique_ptr<INuvAudioSystem> backEnd);
    ~StartBackEnd();
    StartBackEnd(const StartBackEnd&) = delete;
    StartBackEnd& operator=(const StartBackEnd&) = delete;

    INuvAudioSystem* Get() const { return m_backEnd.get(); }
    INuvUTSProcessController* Controller() const { return m_controller; }

private:
    std::unique_ptr<INuvAudioSystem> m_backEnd;
    INuvUTSProcessController* m_controller = nullptr;
};

// The edition's panel, the hive's handler from its selection on: it leaves
// the hive before it is deleted.
struct StartPanel
{
    StartPanel() = default;
    ~StartPanel();
    StartPanel(const StartPanel&) = delete;
    StartPanel& operator=(const StartPanel&) = delete;

    std::unique_ptr<NuvSkinnableWindow> window;
    NuvAurelMainWindow* mainWindow = nullptr;
    const NuvEditionInfo* edition = nullptr; // null when no selector knew the skin
    bool registered = false;
    // Zyra HD's first run since install: the skin's "DefaultSetting" applies.
    bool defaultSettingEnabled = false;
};

// The switches of a panel's skin that only the start reads; without a panel
// they keep these values.
struct StartSkinFlags
{
    bool disablePanel = false;   // "DisablePanel": the start ends, without a box
    bool exclusion = true;       // "ASAVExclusion": the other edition's panel closes
    bool runAtLogon = false;     // "RunOnStatup", with the tray icon
    std::wstring defaultSetting; // "DefaultSetting"
    std::vector<NuvWatchEntry> watchdogList;
};

// Owns what the start made and releases it in the shut-down's order, whichever
// phase ends the start: the watchdog stops first, as it reports into the
// panel; the saved device is written while the back end still lives; the
// panel leaves the hive and goes before the back end it may still hold; the
// back end leaves the hive before it is deleted; the settings store and the
// tuning table, which the panel points at, after the panel; the app mutex
// after both, so a new instance never finds it free while this one still
// drives the endpoints; then the capture watch, the last thing the start
// stops. The options and the skin sources, which the panel's items come
// from, go after all of them. Each Keep takes a thing once and hands back
// the thing kept.
class StartOwner
{
public:
    StartOwner();
    ~StartOwner();
    StartOwner(const StartOwner&) = delete;
    StartOwner& operator=(const StartOwner&) = delete;

    StartOptionMap& Keep(StartOptionMap options);
    StartSkin& Keep(std::unique_ptr<StartSkin> skin);
    StartBackEnd& Keep(std::unique_ptr<StartBackEnd> backEnd);
    StartPanel& Keep(std::unique_ptr<StartPanel> panel);
    void Keep(nuv::ScopedHandle appMutex);
    NuvTuningTable& Keep(std::unique_ptr<NuvTuningTable> tuning);
    NuvSettingsManager& Keep(std::unique_ptr<NuvSettingsManager> settings);
    // The back end's device written on the way out.
    void SaveDeviceOnExit() { m_saveDevice = true; }

private:
    // Declared in the reverse of the order the destructor leaves them to.
    std::unique_ptr<StartSkin> m_skin;
    std::unique_ptr<StartOptionMap> m_options;
    std::unique_ptr<StartBackEnd> m_backEnd;
    std::unique_ptr<StartPanel> m_panel;
    nuv::ScopedHandle m_appMutex;
    std::unique_ptr<NuvTuningTable> m_tuning;
    std::unique_ptr<NuvSettingsManager> m_settings;
    bool m_saveDevice = false;
};

// The options of the given or stored command line, and the language. From
// here on a capture-APO change is held until the panel's window exists.
StartOptionMap ReadCommandLine(const wchar_t* commandLine);
// The box of a skin archive that is not there; a panel start tells one
// that will not open the same way.
inline constexpr const wchar_t* kInvalidResourceFileMessage = L"The specified resource file is invalid.\n";
// Both sources opened over the archive, the edition's name and the back
// end's kind read; a missing archive is told and the start goes on.
StartMade<std::unique_ptr<StartSkin>> OpenSkin(const StartOptionMap& options);
// With the APO back end, the agent's wait for an endpoint that carries it.
// When the capture APO came or went since the start began so that the
// edition must change, the start hands the agent mutex on, starts the
// program again and ends with 0. A change after the wait is held until the
// panel's window exists.
std::optional<int> WaitAsAgent(const StartSkin& skin, NuvPanelAgent& agent, const NuvPanelHooks& hooks);
// The translator's dump ("x="): the layout's own texts, before a language is
// chosen, then the global strings appended.
void DumpSkinStringsWhenAsked(StartSkin& skin, const StartOptionMap& options);
// The items in the shell's language, and the string table loaded.
void Localise(StartSkin& skin);
// The back end made, with the version texts, and made the hive's controller;
// with the APO back end the endpoints' keys are set up first when asked.
std::unique_ptr<StartBackEnd> MakeBackEnd(const StartSkin& skin, bool initializeEndpoints, const NuvPanelHooks& hooks);
// A start in agent mode that found no back end hands over to a new instance
// and ends.
std::optional<int> RelaunchWhenNoBackEnd(const StartSkin& skin, const StartBackEnd& backEnd, NuvPanelAgent& agent,
                                         const NuvPanelHooks& hooks, int relaunches);
// The edition's panel, active in the hive with its technology enforced
// through the back end, the hive's controller by now.
std::unique_ptr<StartPanel> SelectEdition(StartSkin& skin, const StartBackEnd& backEnd, const NuvPanelHooks& hooks);
// The application controls from the per-user folder the selected edition
// configured.
void LoadApplicationControls(const StartPanel& panel, const StartOptionMap& options);
// The shell's switches and the watchdog list from the skin of a panel.
StartSkinFlags ReadShellSkinFlags(StartSkin& skin, const StartPanel& panel);
// A running panel of the other edition closed.
void ExcludeOtherEdition(const StartSkinFlags& flags, const NuvPanelHooks& hooks);
// The app mutex taken, or the running panel asked to show itself (not by a
// hidden or windowless start), and the start ends.
StartMade<nuv::ScopedHandle> TakeSingleInstance(const StartSkin& skin, const StartOptionMap& options,
                                                const NuvPanelHooks& hooks);
// The panel the start goes on with; null when it has none or its skin turns
// it off, and the start ends (told only when the skin did not turn it off).
NuvSkinnableWindow* PanelToShow(const StartPanel& panel, const StartSkinFlags& flags);
// The skin's settings, the user presets, and both given to the panel.
void LoadSettingsAndPresets(StartSkin& skin, const StartOptionMap& options, const StartBackEnd& backEnd,
                            const StartPanel& panel, NuvTuningTable& tuning, NuvSettingsManager& settings);
// With the kernel back end, the saved device and a failed playback test.
void RestoreKernelDevice(const StartSkin& skin, const StartBackEnd& backEnd);
// The panel, the string table and the layout mirrored for "he" and "ar".
void MirrorRightToLeft(NuvSkinnableWindow& window, StartSkin& skin);
// No frame timer for a skin that asks for a low frame rate.
void SetFrameRate(NuvSkinnableWindow& window, StartSkin& skin);
// The watchdog started over the skin's list, before the window.
void StartWatchdog(const StartPanel& panel, const StartSkinFlags& flags);
// The skin's "DefaultSetting" on Zyra HD's first run after install.
void ApplyDefaultSetting(const StartPanel& panel, const StartSkinFlags& flags, NuvTuningTable& tuning);
// With the kernel back end, the device selection dialog.
void OfferDeviceSelection(const StartSkin& skin, const StartBackEnd& backEnd);
// The panel's window made; false without one.
bool CreatePanelWindow(NuvSkinnableWindow& window, HINSTANCE instance);
// The window exists: a capture-APO change held since the agent's wait starts
// the program again, whose new instance closes this window.
void RelaunchForHeldCaptureChange();
// The run-at-logon shortcut made or removed as the skin asks.
void WriteRunAtLogonShortcut(const StartSkinFlags& flags, const StartOptionMap& options);
// The window shown and the message loop run; its result.
int ShowAndRun(NuvSkinnableWindow& window);
