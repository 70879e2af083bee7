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

// Whether the options name one of the installer's starts (provisioning only
// with the APO back end, as the kernel back end has no trees to provision).
bool IsInstallerStart(const StartSkin& skin, const StartOptionMap& options);

// The start, from the opened skin to its end; the exit code (-1, or 0 for
// "r=" while a panel runs).
int RunInstallerStart(StartSkin& skin, const StartOptionMap& options, const NuvPanelHooks& hooks);
