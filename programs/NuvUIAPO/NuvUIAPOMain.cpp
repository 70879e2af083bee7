// NuvUIAPO: the installer launcher, a program without windows.
#include "NuvLauncher.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, PWSTR commandLine, int showCommand)
{
    return LauncherMain(instance, previousInstance, commandLine, showCommand);
}
