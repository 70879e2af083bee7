#pragma once
// The installer's starts: provisioning ("p="), the codec option of its
// series and apply-and-exit ("r="). The installer runs them elevated, as
// the user who installs, so they take a path of their own once the command
// line and the skin are read: the skin's settings from the archive in
// memory, the registry through the one door, the endpoints through the back
// end. They make no folder and write no file in the user's profile, follow
// no link laid there, wait for no endpoint and open no window to processes
// of lower integrity. Only "r=" reads the profile (the user's settings are
// what it pushes), through links refused and with every write refused.

#include <optional>

#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"

struct StartSkin;

// Whether the options name one of the installer's starts, whatever the
// back end: the installer waits for each to end, and runs it elevated.
bool IsInstallerStart(const StartOptionMap& options);

// The start, from the opened skin to its end. The exit code: provisioning
// and the codec option as InstallerStartExitCode tells (provisioning with
// the kernel back end has nothing to provision and is done at once); "r="
// 0 when a running panel of the edition answered, which applies the
// endpoint itself, else -1 once this start applied it.
int RunInstallerStart(StartSkin& skin, const StartOptionMap& options, const NuvPanelHooks& hooks);

// Whether a panel window of that class (of that process only, unless 0)
// answers within a bounded time: a program merely holding the app mutex is
// no panel that will apply anything.
bool RunningPanelAnswers(const wchar_t* windowClass, DWORD process = 0);
