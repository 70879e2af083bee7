// shellrig: NuvPanel's whole start with the rig's test panel in every
// edition's slot, each with its edition's window class. The panels log as
// testpanel does, into the file NUV_TEST_PANEL_LOG names.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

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
    return [windowClass, &log]() -> std::unique_ptr<NuvSkinnableWindow> {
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
        hooks.panels.voice = TestPanelOf(L"NuvSkinVoiceWindow", log);
        hooks.panels.zyraHd = TestPanelOf(L"NuvSkinZYRAHDWindow", log);
        hooks.panels.voicePro = TestPanelOf(L"NuvSkinAuVoiceProWindow", log);
        const auto sound = TestPanelOf(L"NuvSkinAuSoundWindow", log);
        hooks.panels.sound = [sound](const std::vector<NuvAudioDeviceEntry>&) { return sound(); };
        exitCode = RunNuvPanel(instance, commandLine, hooks);
    }
    log.Write(L"exit " + std::to_wstring(exitCode));
    return exitCode;
}
