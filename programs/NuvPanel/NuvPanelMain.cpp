// NuvPanel: the skinned control panel of the audio enhancement.
#include <windows.h>

#include "NuvEditionPanels.h"
#include "NuvRunPanel.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    NuvPanelProcessScope process;
    NuvPanelHooks hooks;
    hooks.panels = MakeEditionPanelFactories();
    // The kernel back end joins here once the driver's audio system exists;
    // until then a kernel skin runs without one.
    return RunNuvPanel(instance, commandLine, hooks);
}
