#pragma once
// The start of the control panel, from the command line to the message loop:
// which line and skin apply, the agent wait, the back end, the edition's
// panel, the other edition and a running instance, the windowless modes,
// then the window. It owns the skin sources, the back end, the panel, the
// tuning table and the settings store; everything process-wide lives in
// NuvPanelProcessScope around it.

#include <windows.h>

#include <functional>
#include <memory>

#include "NuvAudioSystem.h"
// The driver's device types (kAurelSoundDeviceType, kAurelVoiceDeviceType).
#include "NuvDeviceTypeTable.h"
#include "NuvEditionPanels.h"
#include "NuvPanelAgent.h"
#include "NuvWindowlessModes.h"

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
};

// NuvAPOAudioSystem when it selects an initial device, else null.
std::unique_ptr<INuvAudioSystem> MakeApoBackEnd();
// NuvKernelAudioSystem when the driver serves a device of that type, else
// null (always for the null GUID).
std::unique_ptr<INuvAudioSystem> MakeKernelBackEnd(const GUID& deviceType);

// The exit code of the start: 0 the report was written or another instance
// runs (or no back end and the start was handed to a new one), 1 the agent
// gave way or the logon ended, -1 no usable skin or panel or a windowless
// mode, else the panel's message loop's result.
int RunNuvPanel(HINSTANCE instance, const wchar_t* commandLine, const NuvPanelHooks& hooks);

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

// The process-wide ground of the program, built in this order and torn down
// in reverse: GDI+ (version 1, shut down after COM), COM, the common
// controls, then the shell's own objects (state, hive, string table,
// preferences, application controls), whose watchers stop first.
class NuvPanelProcessScope
{
public:
    NuvPanelProcessScope();
    ~NuvPanelProcessScope();
    NuvPanelProcessScope(const NuvPanelProcessScope&) = delete;
    NuvPanelProcessScope& operator=(const NuvPanelProcessScope&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
