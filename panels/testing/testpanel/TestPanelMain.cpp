// testpanel --skin ARCHIVE [--class NAME] [--tray] [--hidden] [--log FILE]
//           [--box TEXT] [--exit N]
// A main panel of the test rig over a scripted audio back end with
// processing on: the window panelctl and the end-to-end scripts drive.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "FakeAudioSystem.h"
#include "NuvGdiplus.h"
#include "NuvPanelResources.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvTestMainPanel.h"
#include "NuvUTSControlHive.h"
#include "PanelLogFile.h"
#include "PanelTestSupport.h"
#include "SkinToolShared.h"

namespace
{
struct Options
{
    std::wstring skin;
    std::wstring className = L"NuvSkinTestPanelWindow";
    bool tray = false;
    bool hidden = false;
    std::wstring log;
    std::wstring box;
    // Kept apart from exitCode so that --exit 0 differs from no --exit at all.
    bool hasExit = false;
    int exitCode = 0;
};

// Later repeats of an option overwrite earlier ones, and a value is taken as it stands: "--skin
// --tray" sets skin to "--tray". On false, options may already be partly filled.
bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        // With "testpanel --skin", argc is 2 and i is 1, so 2 < 2 fails; the option then matches
        // no branch and ends in the final else as a usage error.
        const bool hasValue = i + 1 < argc;
        if (arg == L"--skin" && hasValue)
            options.skin = argv[++i];
        else if (arg == L"--class" && hasValue)
            options.className = argv[++i];
        else if (arg == L"--tray")
            options.tray = true;
        else if (arg == L"--hidden")
            options.hidden = true;
        else if (arg == L"--log" && hasValue)
            options.log = argv[++i];
        else if (arg == L"--box" && hasValue)
            options.box = argv[++i];
        else if (arg == L"--exit" && hasValue)
        {
            options.hasExit = true;
            // _wtoi gives 0 for text that is not a number, so "--exit abc" acts like "--exit 0".
            options.exitCode = _wtoi(argv[++i]);
        }
        else
            return false;
    }
    // --exit needs no skin because wmain then skips Run.
    return options.hasExit || !options.skin.empty();
}

int Run(const Options& options, PanelLogFile& log)
{
    // Declared first so that COM and GDI+ are shut down last, after the skin sources and the panel
    // below are destroyed.
    nuv::ScopedCom com;
    nuv::ScopedGdiplus gdiplus;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    NuvSkinningXMLSource layout;
    NuvSkinningXMLSource globals;
    const std::wstring entry = skintool::DefaultLayoutEntry(options.skin);
    if (!layout.OpenFile(options.skin.c_str(), entry.c_str()))
    {
        std::fprintf(stderr, "testpanel: %s\n", skintool::LayoutOpenError(options.skin, entry).c_str());
        return 1;
    }
    // The global strings are optional: if the entry cannot be opened, the run goes on with the
    // layout's own strings.
    if (globals.OpenFile(options.skin.c_str(), L"Nuv_Global_Strings.xml"))
        NuvStringHandler::Instance().LoadStrings(&globals);
    NuvStringHandler::Instance().LoadStrings(&layout);

    NuvShellState& state = NuvShellState::Instance();
    state.m_trayIcon = options.tray;
    state.SetStartHidden(options.hidden);

    FakeAudioSystem audio;
    audio.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers")});
    audio.SetCurrent(0);
    audio.SetValue("AURGLOB-Global Enable", 1);
    ScopedHiveController controller(&audio);

    int exitCode = 1;
    // Declared outside the block because the panel is gone by the time the reason is logged.
    int quitReason = 0;
    {
        NuvTestMainPanel panel(options.className.c_str());
        panel.SetLog([&log](const std::wstring& line) { log.Write(line); });
        NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
        // Both ways out of this block unregister the face before the panel is destroyed, so the
        // hive is not left with a pointer to a dead handler. A new early return must do the same.
        hive.RegisterHandler(panel.HiveFace());
        panel.SetAudioSystem(&audio);
        // Create is not tried when Initialize fails. This exit logs no quit reason, but wmain
        // still writes "exit 1".
        if (!panel.Initialize(&layout, L"Application Window") ||
            !panel.Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION))
        {
            std::fwprintf(stderr, L"testpanel: cannot create the window\n");
            hive.UnregisterHandler(panel.HiveFace());
            return 1;
        }
        if (!options.box.empty())
        {
            // The box borrows the panel's window title, cut to 511 characters, and blocks here
            // until dismissed, before Show and Run are reached.
            wchar_t title[512] = {};
            ::GetWindowTextW(panel.GetWindow(), title, 512);
            ::MessageBoxW(nullptr, options.box.c_str(), title, MB_OK);
        }
        panel.Show(!state.IsStartHidden(), 0);
        exitCode = panel.Run();
        quitReason = panel.GetQuitReason();
        hive.UnregisterHandler(panel.HiveFace());
    }
    log.Write(L"quit reason " + std::to_wstring(quitReason));
    return exitCode;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: testpanel --skin ARCHIVE [--class NAME] [--tray] [--hidden] [--log FILE] "
                             "[--box TEXT] [--exit N]\n");
        return 2;
    }
    PanelLogFile log(options.log);
    // With --exit 7 no window is made: the log gets "exit 7" and the process returns 7.
    const int exitCode = options.hasExit ? options.exitCode : Run(options, log);
    log.Write(L"exit " + std::to_wstring(exitCode));
    return exitCode;
}
