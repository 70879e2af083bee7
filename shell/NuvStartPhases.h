#pragma once
// The phases of the panel's start, in the order RunNuvPanel takes them, each
// over what the start owns. A phase that can end the start returns the exit
// code it ends with; an empty result goes on to the next phase.

#include <windows.h>

#include <memory>
#include <optional>

#include "NuvRunPanel.h"
#include "NuvScopedWin.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStartOptions.h"

class NuvAurelMainWindow;
class NuvSettingsManager;
class NuvTuningTable;
class INuvUTSProcessController;
struct NuvEditionInfo;

// What the start owns, released in the shut-down's order whichever phase
// ends the start: the panel leaves the hive and goes before the back end it
// may still hold, the back end leaves the hive before it is deleted, and the
// app mutex is closed after both. The skin sources, which the panel's items
// come from, and the options go after all of them.
struct StartObjects
{
    StartObjects(NuvPanelAgent& agent, const NuvPanelHooks& hooks);
    ~StartObjects();
    StartObjects(const StartObjects&) = delete;
    StartObjects& operator=(const StartObjects&) = delete;

    // Both outlive the start.
    NuvPanelAgent& agent;
    const NuvPanelHooks& hooks;

    NuvSkinningXMLSource layout;
    NuvSkinningXMLSource globals;
    StartOptionMap options;
    bool layoutOpened = false;
    // The skin's "KernelController" as the skin was opened.
    bool kernel = false;
    const NuvEditionInfo* edition = nullptr; // null when no selector knew the skin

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
};

// The options of the given or stored command line, and the language.
void ReadCommandLine(StartObjects& start, const wchar_t* commandLine);
// Both sources opened over the archive, the edition's name and the back
// end's kind read; a missing archive is told and the start goes on.
std::optional<int> OpenSkin(StartObjects& start);
// With the APO back end, the agent's wait for an endpoint that carries it.
std::optional<int> WaitAsAgent(StartObjects& start);
// The translator's dump ("x="): the layout's own texts, before a language is
// chosen, then the global strings appended.
void DumpSkinStringsWhenAsked(StartObjects& start);
// The items in the shell's language, and the string table loaded.
void Localise(StartObjects& start);
// The back end made and made the hive's controller; a start in agent mode
// that finds none hands over to a new instance.
std::optional<int> MakeBackEnd(StartObjects& start, int relaunches);
// The edition's panel, active in the hive with its technology enforced.
void SelectEdition(StartObjects& start);
// The application controls from the per-user folder.
void LoadApplicationControls(const StartObjects& start);
// The shell's switches and the watchdog list from the skin of a panel.
void ReadShellSkinFlags(StartObjects& start);
// A running panel of the other edition closed.
void ExcludeOtherEdition(const StartObjects& start);
// The app mutex taken, or the running panel asked to show itself.
std::optional<int> TakeSingleInstance(StartObjects& start);
// The codec option and provisioning, which end the start.
std::optional<int> RunWindowlessModes(StartObjects& start);
// A start without a panel, or whose skin turns it off, ends here.
std::optional<int> EndWithoutPanel(const StartObjects& start);
// The skin's settings, the user presets, and both given to the panel.
void LoadSettingsAndPresets(StartObjects& start);
// With the kernel back end, the saved device and a failed playback test.
void RestoreKernelDevice(StartObjects& start);
// "r=": the settings pushed to one endpoint, and the start ends.
std::optional<int> ApplyAndExit(StartObjects& start);
// The panel, the string table and the layout mirrored for "he" and "ar".
void MirrorRightToLeft(StartObjects& start);
// No frame timer for a skin that asks for a low frame rate.
void SetFrameRate(StartObjects& start);
// The watchdog started over the skin's list, before the window.
void StartWatchdog(StartObjects& start);
// The skin's "DefaultSetting" on the first run after install.
void ApplyDefaultSetting(StartObjects& start);
// With the kernel back end, the device selection dialog.
void OfferDeviceSelection(StartObjects& start);
// The window shown and the message loop run; its result, or -1 without a
// window.
int ShowAndRun(StartObjects& start, HINSTANCE instance);
