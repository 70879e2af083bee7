#pragma once
// The start of the control panel, from the command line to the message loop:
// which line and skin apply, then either the installer's starts on their own
// path (NuvInstallerStart.h) or the panel's: the agent wait, the back end,
// the edition's panel, the other edition and a running instance, then the
// window. Its phases are in NuvStartPhases.h; what it owns is released in
// the shut-down's order there. Everything process-wide lives in
// NuvPanelProcessScope around it.

#include <windows.h>

#include <memory>

// NuvPanelHooks, and the helpers of the start's phases.
#include "NuvStartHelpers.h"

// The exit code of the start: 0 the report was written or another instance
// runs (or no back end and the start was handed to a new one), 1 the agent
// gave way or the logon ended, -1 no usable skin or panel or one of the
// installer's starts, else the panel's message loop's result.
int RunNuvPanel(HINSTANCE instance, const wchar_t* commandLine, const NuvPanelHooks& hooks);

// One box, at the way out, for the files whose changes could be neither
// saved nor kept beside them (TakeUnkeptPresetFiles), each on its own line
// after the message; none when every change was kept.
inline constexpr const wchar_t* kUnkeptChangesMessage =
    L"Your latest changes could not be saved and are lost. These files could not be written:\n";
void TellUnkeptChanges();

// The process-wide ground of the program, built in this order and torn down
// in reverse: GDI+ (version 1, shut down after COM), COM, the common
// controls, then the shell's own objects (state, hive, string table,
// preferences, application controls), whose watchers stop first. Its end
// is the way out: the application controls' last save, then the box of
// TellUnkeptChanges.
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
