// NuvPanel: the skinned control panel of the audio enhancement.
#include <windows.h>

#include "NuvEditionSelection.h"
#include "NuvRunPanel.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    NuvPanelProcessScope process;
    NuvPanelHooks hooks;
    hooks.panels = MakeEditionPanelFactories();
    return RunNuvPanel(instance, commandLine, hooks);
}
