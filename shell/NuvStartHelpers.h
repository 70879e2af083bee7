#pragma once
// What the panel's start takes from its caller (the hooks) and the helpers
// its phases call: the back ends as the program makes them, the windowless
// face of a panel, the other edition's window closed, the right-to-left
// languages. The phases include this header; RunNuvPanel's callers get it
// through NuvRunPanel.h.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "NuvAudioSystem.h"
// The driver's device types (kAurelSoundDeviceType, kAurelVoiceDeviceType).
#include "NuvDeviceTypeTable.h"
#include "NuvEditionPanels.h"
#include "NuvPanelAgent.h"
#include "NuvWindowlessModes.h"

class NuvSkinnableWindow;

inline constexpr const wchar_t* kAppMutexName = L"Local\\NuvAurelAppMutex";

// The kernel back end opened on that device type, or null when no device of
// it can be opened. It must also be the hive's process controller.
using NuvKernelBackEndFactory = std::function<std::unique_ptr<INuvAudioSystem>(const GUID& deviceType)>;
// The APO back end with its initial device selected, or null when none
// carries the APO.
using NuvApoBackEndFactory = std::function<std::unique_ptr<INuvAudioSystem>()>;

struct NuvPanelHooks
{
    NuvEditionPanelFactories panels;

    // Left as they are by the program; tests set their own.
    NuvKernelBackEndFactory kernel;            // MakeKernelBackEnd when empty
    NuvApoBackEndFactory apo;                  // NuvAPOAudioSystem when empty
    // The windowless modes' own back end, made after the endpoints' keys.
    NuvApoBackEndFactory temporaryApo;         // NuvAPOAudioSystem when empty
    NuvAgentAudioFactory agentAudio;           // NuvAPOAudioSystem when empty
    const wchar_t* agentMutexName = kAgentMutexName;
    const wchar_t* appMutexName = kAppMutexName;
    std::function<void(DWORD)> pause;          // Sleep when empty
    // Asks a running panel to show itself; BroadcastShowWindow when empty.
    std::function<bool()> showRunning;
    // Whose panel window "r=" leaves its work to: 0, any process's; a test
    // names its own, as the session's other programs' windows are no panel
    // of its start.
    DWORD panelWindowProcess = 0;
};

// NuvAPOAudioSystem when it selects an initial device, else null.
std::unique_ptr<INuvAudioSystem> MakeApoBackEnd();
// NuvKernelAudioSystem when the driver serves a device of that type, else
// null (always for the null GUID).
std::unique_ptr<INuvAudioSystem> MakeKernelBackEnd(const GUID& deviceType);

// Mirrored for the languages written right to left: the primary subtag (the
// part before the first "-") is "he" or "ar".
bool IsRightToLeftLanguage(const std::wstring& tag);

// Sends WM_CLOSE to the top-level window of that class, then waits for its
// process to end: at most 5000 ms each, so a hung window holds up nothing.
// When that process cannot be opened, polls instead until the window is gone
// and no process holds the app mutex of that name, within the same 5000 ms.
void CloseOtherEditionWindow(const wchar_t* windowClass, const wchar_t* appMutexName);
// The process of a window (0 when it cannot be told); tests script it. Null
// restores GetWindowThreadProcessId.
using NuvWindowProcessLookup = std::function<DWORD(HWND window)>;
void SetWindowProcessLookupForTesting(NuvWindowProcessLookup lookup);

// The panel as the windowless modes take it: its faces, and whether it is a
// Sound panel or derived from one.
NuvWindowlessPanel WindowlessPanelOf(NuvSkinnableWindow* panel);
