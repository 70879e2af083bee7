// shellrig: NuvPanel's whole start with the rig's test panel in every
// edition's slot, each with its edition's window class. The panels log as
// testpanel does, into the file NUV_TEST_PANEL_LOG names.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "NuvEditionSelection.h"
#include "NuvPanelMessages.h"
#include "NuvRunPanel.h"
#include "NuvTestMainPanel.h"
#include "PanelLogFile.h"

namespace
{
std::wstring LogPath()
{
    const wchar_t* path = ::_wgetenv(L"NUV_TEST_PANEL_LOG");
    return path ? path : L"";
}

NuvEditionPanelFactories::Factory TestPanelOf(const wchar_t* windowClass, PanelLogFile& log)
{
    return [windowClass, &log](const NuvEditionPanelFactories::DeviceLister& devices) -> std::unique_ptr<NuvSkinnableWindow> {
        // The Sound edition's own maker lists the endpoints that carry the APO.
        if (std::wstring(windowClass) == kNuvSoundWindowClass)
            (void)devices();
        auto panel = std::make_unique<NuvTestMainPanel>(windowClass);
        panel->SetLog([&log](const std::wstring& line) { log.Write(line); });
        return panel;
    };
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    PanelLogFile log(LogPath());
    int exitCode = 0;
    {
        NuvPanelProcessScope process;
        NuvPanelHooks hooks;
        // Every edition's slot, each a test panel of its edition's class.
        for (const auto& slot : MakeEditionPanelFactories().byEdition)
            hooks.panels.byEdition[slot.first] = TestPanelOf(FindEditionInfo(slot.first)->windowClass, log);
        exitCode = RunNuvPanel(instance, commandLine, hooks);
    }
    log.Write(L"exit " + std::to_wstring(exitCode));
    return exitCode;
}
