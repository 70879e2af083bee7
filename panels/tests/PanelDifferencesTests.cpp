// The main panels side by side: one table whose rows each build a panel of
// every edition over the same rig (the edition's sample skin and the same
// variant entry, a scripted back end with two devices, the real hive, the
// tray, help, link, dialog and menu recorders) and expect that edition's
// column. A row's observation is a short text, so a column is a list of
// texts a reader can hold against the editions' descriptions.
//
// Adding an edition: a PanelColumn in Columns() (its name, sample skin and a
// factory; PanelAdapter<P> serves a panel class with the accessors listed
// there) and its text in every row's expected map. A row without a text for
// a column fails, so no row is silently left out. Every case creates
// windows (display).
#include <windows.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "FakeAudioSystem.h"
#include "FakeTuningTable.h"
#include "INuvSkinningItem.h"
#include "NuvSkinningPlacement.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAuSoundVariants.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvPanelShellCalls.h"
#include "NuvShellState.h"
#include "NuvSkinningProperty.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "NuvVoiceMainPanel.h"
#include "NuvWindowMessageFilter.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "PanelTestSupport.h"
#include "PanelUnderTest.h"
#include "SkinLayouts.h"
#include "SoundFixtures.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
constexpr const wchar_t* kDeviceA = L"{00000000-0000-0000-0000-0000000000A1}";
constexpr const wchar_t* kDeviceB = L"{00000000-0000-0000-0000-0000000000B2}";
constexpr const wchar_t* kWarning = L"No watched program runs.";

struct PanelColumn
{
    std::string name;
    // The sample archive in the skins folder and its layout's base name.
    std::wstring archive;
    std::wstring base;
    // The system command of its About item.
    UINT aboutCommand;
    std::function<std::unique_ptr<PanelUnderTest>()> make;
    // The edition's install-time variant, for the rows that ask for it; an
    // edition without one runs its own panel there.
    std::function<std::unique_ptr<PanelUnderTest>()> makeVariant = {};
};

std::vector<PanelColumn> Columns()
{
    return {
        {"Sound", L"AurelSound.zip", L"AurelSound", kNuvSysCommandAbout,
         [] { return std::make_unique<PanelAdapter<NuvAuSoundMainPanel>>(); },
         [] { return std::make_unique<PanelAdapter<NuvAuSoundMainDAVPanel>>(); }},
        {"Voice Pro", L"AurelVoicePro.zip", L"AurelVoicePro", kVoiceProSysCommandAbout,
         [] { return std::make_unique<PanelAdapter<NuvAuVoiceProMainPanel>>(); }},
        {"Voice", L"AurelVoice.zip", L"AurelVoice", kNuvVoiceSysCommandAbout,
         [] { return std::make_unique<PanelAdapter<NuvVoiceMainPanel>>(); }},
    };
}

// One panel of one column over the rig. The row's setup runs first, then
// Start builds and creates the panel as the shell does.
class Rig
{
public:
    // Before Start: the back end's speaker and content (empty: unknown), the
    // layout entry's suffix ("_Plain"), a tuning table.
    std::string speaker = "AURGLOB-Internal";
    std::string content = "AURGLOB-Music";
    std::wstring entry;
    // An archive of the row's own in place of the sample one.
    std::wstring archivePath;
    NuvTuningTable* table = nullptr;
    // A mutex the rig holds from the setup to its end.
    HANDLE heldMutex = nullptr;
    // The column's variant panel in place of its own.
    bool variant = false;
    // A watchdog enabled with this start-hidden flag, whose first poll
    // (before the window, as the shell runs it) finds no watched program.
    std::optional<bool> watchdogStartHidden;
    // Runs after the watchdog's first poll, right before Create (where the
    // shell applies the skin's default setting).
    std::function<void(Rig&)> beforeCreate;
    // The back end's two devices listed as not usable.
    bool noUsableDevice = false;
    // No back end given to the panel, as a kernel start without a device
    // runs: no state source, so no tray icon.
    bool noBackEnd = false;
    // Menus left to the row's input, not ended by the rig.
    bool menusByInput = false;

    explicit Rig(const PanelColumn& column) : m_column(column) {}

    ~Rig()
    {
        // Posts that would open modal loops once pumped go unhandled.
        if (m_panel)
        {
            HWND window = m_panel->Window().GetWindow();
            MSG message;
            while (window && ::PeekMessageW(&message, window, kNuvWmPopupSystemMenu, kNuvWmPopupSystemMenu, PM_REMOVE))
            {
            }
            NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
            m_panel.reset();
        }
        PumpFor(20);
        MSG message;
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
        NuvUTSControlHive::Instance().UnregisterHandler(&m_listener);
        m_controller.reset();
        if (heldMutex)
            ::CloseHandle(heldMutex);
        SetHelpShowerForTesting(nullptr);
        SetLinkOpenerForTesting(nullptr);
        ResetPanelProcessState();
    }

    bool Start()
    {
        ResetPanelProcessState();
        const std::wstring sample = std::wstring(NUV_SKINS_DIR) + L"/" + m_column.archive;
        const std::wstring archive = archivePath.empty() ? sample : archivePath;
        if (!m_globals.OpenFile(sample.c_str(), L"Nuv_Global_Strings.xml") ||
            !m_layout.OpenFile(archive.c_str(), (m_column.base + entry + L".xml").c_str()))
            return false;
        NuvStringHandler::Instance().LoadStrings(&m_globals);
        NuvStringHandler::Instance().LoadStrings(&m_layout);
        NuvShellState& shell = NuvShellState::Instance();
        shell.m_trayIcon = SkinFlag(m_layout, L"TrayIcon");
        shell.m_minimizeOnClose = SkinFlag(m_layout, L"MinimizeOnClose");
        SetHelpShowerForTesting([this](const std::wstring& path) { m_helpPaths.push_back(path); });
        SetLinkOpenerForTesting([](const std::wstring&) {});

        m_audio.SetDevices({MakeFakeDevice(kDeviceA, L"Speakers A", !noUsableDevice),
                            MakeFakeDevice(kDeviceB, L"Speakers B", !noUsableDevice)});
        m_audio.SetCurrent(0);
        m_audio.SetValue("AURGLOB-Global Enable", 1);
        if (!speaker.empty())
            m_audio.SetValue("AURGLOB-Speaker Type", speaker);
        if (!content.empty())
            m_audio.SetValue("AURGLOB-Content Type", content);
        m_audio.SetValue("GPAPO-VXL+ Override", 1);
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
        NuvUTSControlHive::Instance().RegisterHandler(&m_listener);

        m_panel = variant && m_column.makeVariant ? m_column.makeVariant() : m_column.make();
        m_panel->Tray().SetTrayShell(&m_trayShell);
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        if (!m_panel->Window().Initialize(&m_layout, L"Application Window"))
            return false;
        if (!noBackEnd)
            m_panel->MainWindow().SetAudioSystem(&m_audio);
        if (!menusByInput)
            m_menus.emplace();
        if (table)
            m_panel->MainWindow().SetTuningTable(table);
        if (watchdogStartHidden)
        {
            m_panel->MainWindow().EnableWatchdog(*watchdogStartHidden);
            m_panel->MainWindow().OnWatchdogStateChanged(true);
        }
        m_panel->MainWindow().SetWatchdogWarningText(kWarning);
        if (beforeCreate)
            beforeCreate(*this);
        const bool created = m_panel->Window().Create(::GetModuleHandleW(nullptr), nullptr,
                                                      WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, IDI_NUV_APPLICATION);
        PumpFor(50);
        m_audio.ClearRecords();
        m_trayShell.Clear();
        return created;
    }

    PanelUnderTest& Panel() { return *m_panel; }
    const PanelColumn& Column() const { return m_column; }
    HWND Window() { return m_panel->Window().GetWindow(); }
    FakeAudioSystem& Audio() { return m_audio; }
    RecordingTrayShell& TrayShell() { return m_trayShell; }
    // The rig's menu recorder; none with menusByInput.
    MenuRecorder& Menus() { return *m_menus; }
    const std::vector<std::wstring>& HelpPaths() const { return m_helpPaths; }
    NuvSkinningXMLSource& Layout() { return m_layout; }

    // The bound button of that skin item; null when the skin has none.
    NuvSkinnableButton* Button(const wchar_t* itemName) { return BoundButtonOfItem(*m_panel, itemName); }

    // The texts the back end received for a control since Start.
    std::vector<std::string> WritesOf(const std::string& name) const
    {
        std::vector<std::string> texts;
        for (const auto& write : m_audio.Writes())
            if (write.name == name)
                texts.push_back(write.kind == NuvUTSControlValue::kText ? write.text : std::to_string(write.intValue));
        return texts;
    }

    // Takes the posted messages of one number out of the queue: their wParams.
    std::vector<WPARAM> TakePosted(UINT message)
    {
        std::vector<WPARAM> posted;
        MSG taken;
        while (::PeekMessageW(&taken, Window(), message, message, PM_REMOVE))
            posted.push_back(taken.wParam);
        return posted;
    }

private:
    const PanelColumn& m_column;
    NuvSkinningXMLSource m_layout;
    NuvSkinningXMLSource m_globals;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    RecordingHiveListener m_listener;
    RecordingTrayShell m_trayShell;
    // Menus and boxes the rows open end by themselves.
    std::optional<MenuRecorder> m_menus;
    std::vector<std::wstring> m_helpPaths;
    std::unique_ptr<PanelUnderTest> m_panel;
};

// ---- Observations.

// A system command: "help", "about" or "nothing".
std::string SysCommand(Rig& rig, WPARAM command)
{
    DialogRecorder dialogs(0);
    dialogs.Answer(
        [](const DialogRecorder::Dialog& dialog)
        {
            ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
            return 0;
        });
    ::SendMessageW(rig.Window(), WM_SYSCOMMAND, command, 0);
    PumpFor(20);
    if (!rig.HelpPaths().empty())
        return "help";
    return dialogs.Dialogs().empty() ? "nothing" : "about";
}

std::string WindowState(HWND window)
{
    if (!::IsWindow(window))
        return "destroyed";
    if (::IsIconic(window))
        return "iconic";
    return ::IsWindowVisible(window) ? "shown" : "hidden";
}

// How many times the icon was added since Start.
std::string IconsAdded(Rig& rig)
{
    size_t count = 0;
    for (const auto& call : rig.TrayShell().Calls())
        count += call.message == NIM_ADD ? 1 : 0;
    return std::to_string(count);
}

// A click through the panel's button handler: "refused" when the standby
// warning box came up, "acts" otherwise, "no button" when the skin lacks it.
std::string ClickInStandby(Rig& rig, const wchar_t* itemName)
{
    NuvSkinnableButton* button = rig.Button(itemName);
    if (!button)
        return "no button";
    rig.Panel().Standby().Switch().SetHold(NuvProcessingHold::NoDevice, true);
    DialogRecorder dialogs(IDOK);
    const bool handled = rig.Panel().ButtonHandler().OnButtonClicked(button);
    bool warned = false;
    for (const auto& dialog : dialogs.Dialogs())
        warned = warned || dialog.text.find(kWarning) != std::wstring::npos;
    if (warned != !handled)
        return "warning box and result disagree";
    return warned ? "refused" : "acts";
}

// A dialog of the panel's title in this process, recording its WM_CLOSE.
class SameTitleDialog
{
public:
    explicit SameTitleDialog(HWND panel)
    {
        wchar_t title[256] = {};
        ::GetWindowTextW(panel, title, 256);
        m_window = ::CreateWindowExW(0, L"#32770", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        ::SetPropW(m_window, L"NuvClosedCount", reinterpret_cast<HANDLE>(0));
        m_previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
        ::SetPropW(m_window, L"NuvPrevious", reinterpret_cast<HANDLE>(m_previous));
    }
    ~SameTitleDialog() { ::DestroyWindow(m_window); }
    bool Closed() const { return ::GetPropW(m_window, L"NuvClosedCount") != nullptr; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto previous = reinterpret_cast<WNDPROC>(::GetPropW(window, L"NuvPrevious"));
        if (message == WM_CLOSE)
        {
            ::SetPropW(window, L"NuvClosedCount", reinterpret_cast<HANDLE>(1));
            return 0;
        }
        return ::CallWindowProcW(previous, window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
};

// The lit speaker button among the editions' speaker items.
std::string LitSpeaker(Rig& rig)
{
    const std::pair<const wchar_t*, const char*> speakers[] = {{L"Internal Speakers Button", "Internal lit"},
                                                               {L"External Speakers Button", "External lit"},
                                                               {L"Headphones Button", "Headphones lit"},
                                                               {L"Headset Button", "Headset lit"}};
    std::string lit;
    for (const auto& [item, text] : speakers)
        if (NuvSkinnableButton* button = rig.Button(item); button && (button->GetState() & SkinStateOn))
            lit += lit.empty() ? text : std::string(", ") + text;
    return lit.empty() ? "none lit" : lit;
}

// The rectangle of a skin item's placement; empty when it has none.
std::optional<NuvSkinRect> ItemRect(Rig& rig, const wchar_t* name)
{
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (!rig.Layout().FindItem(name, item) || !item || !item->GetPlacement(placement) || !placement)
        return std::nullopt;
    return placement->GetRect();
}

std::string Moved(const std::optional<NuvSkinRect>& before, const std::optional<NuvSkinRect>& after)
{
    if (!before || !after)
        return "none";
    if (before->x == after->x && before->y == after->y)
        return "not moved";
    const auto signedText = [](int32_t d) { return (d > 0 ? "+" : "") + std::to_string(d); };
    return (after->x != before->x ? "across " + signedText(after->x - before->x) : std::string()) +
           (after->x != before->x && after->y != before->y ? ", " : "") +
           (after->y != before->y ? "down " + signedText(after->y - before->y) : std::string());
}

// The hive's speaker and content without their prefix, and whether
// processing is on: "Headphone, Music, processing on".
std::string HivePair()
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    NuvUTSControlValue speaker;
    speaker.m_name = "AURGLOB-Speaker Type";
    NuvUTSControlValue content;
    content.m_name = "AURGLOB-Content Type";
    NuvUTSControlValue enable("AURGLOB-Global Enable", -1);
    const auto bare = [](NuvUTSControlValue& value)
    {
        if (!NuvUTSControlHive::Instance().GetControl(value))
            return std::string("unknown");
        const std::string prefix = "AURGLOB-";
        return value.m_textValue.rfind(prefix, 0) == 0 ? value.m_textValue.substr(prefix.size())
                                                       : "\"" + value.m_textValue + "\"";
    };
    hive.GetControl(enable);
    return bare(speaker) + ", " + bare(content) + ", processing " + (enable.m_intValue == 1 ? "on" : "off");
}

// The devices popup of the system menu: "2 devices, 2100 checked".
std::string DevicesPopup(Rig& rig)
{
    HMENU menu = ::GetSystemMenu(rig.Window(), FALSE);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        if (HMENU devices = ::GetSubMenu(menu, i))
        {
            std::string text = std::to_string(::GetMenuItemCount(devices)) + " devices";
            for (int j = 0; j < ::GetMenuItemCount(devices); ++j)
                if (::GetMenuState(devices, UINT(j), MF_BYPOSITION) & MF_CHECKED)
                    text += ", " + std::to_string(::GetMenuItemID(devices, j)) + " checked";
            return text;
        }
    return std::string("no devices popup");
}

// Shown, and seen shown: the X server shows a window in its own time.
bool ShowAndWait(Rig& rig)
{
    rig.Panel().Window().Show(true, 0);
    return PumpUntil([&] { return ::IsWindowVisible(rig.Window()) && !::IsIconic(rig.Window()); }, 5000);
}

// Minimised as the Minimize button does it, and seen minimised.
bool MinimiseAndWait(Rig& rig)
{
    if (!ShowAndWait(rig))
        return false;
    ::ShowWindow(rig.Window(), SW_MINIMIZE);
    return PumpUntil([&] { return ::IsIconic(rig.Window()) != FALSE; }, 5000);
}

// What a way back made of a minimised panel: "shown", "iconic", ...; with
// the window in front ("shown, in front") when it came back.
std::string BackFromMinimised(Rig& rig, const std::function<void()>& wayBack)
{
    if (!MinimiseAndWait(rig))
        return "not minimised";
    wayBack();
    (void)PumpUntil([&] { return !::IsIconic(rig.Window()); }, 5000);
    const std::string state = WindowState(rig.Window());
    return state == "shown" && ::GetForegroundWindow() == rig.Window() ? state + ", in front" : state;
}

// ---- The rows.

struct DifferenceRow
{
    std::string name;
    std::function<void(Rig&)> setup;
    std::function<std::string(Rig&)> observe;
    std::map<std::string, std::string> expected;
};

std::vector<DifferenceRow> Rows()
{
    std::vector<DifferenceRow> rows = {
        {"WM_SYSCOMMAND 1009", {}, [](Rig& rig) { return SysCommand(rig, 1009); },
         {{"Sound", "nothing"}, {"Voice Pro", "nothing"}, {"Voice", "help"}}},
        {"WM_SYSCOMMAND 1010", {}, [](Rig& rig) { return SysCommand(rig, 1010); },
         {{"Sound", "nothing"}, {"Voice Pro", "nothing"}, {"Voice", "about"}}},
        {"WM_SYSCOMMAND 1013", {}, [](Rig& rig) { return SysCommand(rig, 1013); }, {{"Sound", "help"}, {"Voice Pro", "nothing"}, {"Voice", "nothing"}}},
        {"WM_SYSCOMMAND 1014", {}, [](Rig& rig) { return SysCommand(rig, 1014); }, {{"Sound", "about"}, {"Voice Pro", "help"}, {"Voice", "nothing"}}},
        {"WM_SYSCOMMAND 1015", {}, [](Rig& rig) { return SysCommand(rig, 1015); }, {{"Sound", "nothing"}, {"Voice Pro", "about"}, {"Voice", "nothing"}}},
        {"Close click, MinimizeOnClose, no tray",
         [](Rig& rig) { rig.entry = L"_Plain"; },
         [](Rig& rig)
         {
             HWND window = rig.Window();
             rig.Panel().Window().Show(true, 0);
             NuvSkinnableButton* close = rig.Button(L"Close Button");
             if (!close)
                 return std::string("no button");
             rig.Panel().ButtonHandler().OnButtonClicked(close);
             PumpFor(50);
             return WindowState(window);
         },
         {{"Sound", "destroyed"}, {"Voice Pro", "iconic"}, {"Voice", "iconic"}}},
        {"SC_MINIMIZE with TrayIcon, a same-title dialog open", {},
         [](Rig& rig)
         {
             rig.Panel().Window().Show(true, 0);
             SameTitleDialog dialog(rig.Window());
             ::SendMessageW(rig.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
             PumpFor(50);
             return std::string(dialog.Closed() ? "dialog closed, " : "dialog open, ") + WindowState(rig.Window());
         },
         {{"Sound", "dialog closed, iconic"}, {"Voice Pro", "dialog closed, hidden"}, {"Voice", "dialog closed, hidden"}}},
        // The low four bits of a system command are Windows' own.
        {"SC_MINIMIZE + 2 with TrayIcon, a same-title dialog open", {},
         [](Rig& rig)
         {
             rig.Panel().Window().Show(true, 0);
             SameTitleDialog dialog(rig.Window());
             ::SendMessageW(rig.Window(), WM_SYSCOMMAND, SC_MINIMIZE + 2, 0);
             PumpFor(50);
             return std::string(dialog.Closed() ? "dialog closed, " : "dialog open, ") + WindowState(rig.Window());
         },
         {{"Sound", "dialog closed, iconic"}, {"Voice Pro", "dialog closed, hidden"}, {"Voice", "dialog closed, hidden"}}},
        {"SC_CLOSE + 2 with TrayIcon", {},
         [](Rig& rig)
         {
             rig.Panel().Window().Show(true, 0);
             ::SendMessageW(rig.Window(), WM_SYSCOMMAND, SC_CLOSE + 2, 0);
             PumpFor(50);
             return WindowState(rig.Window());
         },
         {{"Sound", "hidden"}, {"Voice Pro", "hidden"}, {"Voice", "hidden"}}},
        {"TaskbarCreated", {},
         [](Rig& rig)
         {
             ::SendMessageW(rig.Window(), NuvTaskbarCreatedMessage(), 0, 0);
             for (const auto& call : rig.TrayShell().Calls())
                 if (call.message == NIM_ADD)
                     return std::string("icon re-added");
             return std::string("nothing");
         },
         {{"Sound", "icon re-added"}, {"Voice Pro", "icon re-added"}, {"Voice", "icon re-added"}}},
        // Explorer's restart re-adds only an icon that was in the tray: one
        // a hidden start in the watchdog's standby kept out (the Voice panel
        // adds its icon at once), or standby removed, stays out until
        // standby ends.
        {"TaskbarCreated, started hidden in standby",
         [](Rig& rig) { rig.watchdogStartHidden = true; },
         [](Rig& rig)
         {
             ::SendMessageW(rig.Window(), NuvTaskbarCreatedMessage(), 0, 0);
             const std::string taskbar = IconsAdded(rig);
             rig.Panel().MainWindow().OnWatchdogStateChanged(false);
             PumpFor(50);
             return taskbar + " added, " + IconsAdded(rig) + " once standby ends";
         },
         {{"Sound", "0 added, 1 once standby ends"},
          {"Voice Pro", "0 added, 1 once standby ends"},
          {"Voice", "1 added, 2 once standby ends"}}},
        {"TaskbarCreated after standby for lack of devices removed the icon", {},
         [](Rig& rig)
         {
             ::SendMessageW(rig.Window(), NUVPM_DEVICESTANDBY, 1, 0);
             ::SendMessageW(rig.Window(), NuvTaskbarCreatedMessage(), 0, 0);
             const std::string taskbar = IconsAdded(rig);
             ::SendMessageW(rig.Window(), NUVPM_DEVICESTANDBY, 0, 0);
             return taskbar + " added, " + IconsAdded(rig) + " once standby ends";
         },
         {{"Sound", "0 added, 1 once standby ends"},
          {"Voice Pro", "0 added, 1 once standby ends"},
          {"Voice", "0 added, 1 once standby ends"}}},
        {"WTS console connect", {},
         [](Rig& rig)
         {
             ::SendMessageW(rig.Window(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0);
             return std::string(rig.WritesOf("AURGLOB-Technology Type").empty() ? "nothing" : "settings re-sent");
         },
         {{"Sound", "settings re-sent"}, {"Voice Pro", "nothing"}, {"Voice", "nothing"}}},
        {"1131(1)", {},
         [](Rig& rig)
         {
             NuvSkinnableButton* game = rig.Button(L"Game Button");
             if (!game)
                 return std::string("no button");
             ::SendMessageW(rig.Window(), NUVPM_LOCKGAMECONTENT, 1, 0);
             return std::string((game->GetState() & SkinStateHidden) ? "Game hidden" : "nothing");
         },
         {{"Sound", "Game hidden"}, {"Voice Pro", "nothing"}, {"Voice", "no button"}}},
        {"speaker Internal, no listed endpoint matches the device", {}, [](Rig& rig) { return LitSpeaker(rig); },
         {{"Sound", "Internal lit"}, {"Voice Pro", "External lit"}, {"Voice", "External lit"}}},
        {"1125 with CONFIG-Desktop System",
         [](Rig& rig)
         {
             static ConfigurationTable desktop;
             desktop.configuration = NuvUTSControlSettings{};
             desktop.configuration->emplace_back("CONFIG-Desktop System", 1);
             rig.table = &desktop;
         },
         [](Rig& rig)
         {
             rig.TakePosted(NUVPM_LOCKINTERNALSPEAKERS);
             ::SendMessageW(rig.Window(), NUVPM_REAPPLYSETTINGS, 0, 0);
             const std::vector<WPARAM> locks = rig.TakePosted(NUVPM_LOCKINTERNALSPEAKERS);
             for (const WPARAM lock : locks)
                 if (lock == 1)
                     return std::string("1128(1) posted");
             return std::string("no lock posted");
         },
         {{"Sound", "1128(1) posted"}, {"Voice Pro", "no lock posted"}, {"Voice", "no lock posted"}}},
        {"GetPresetKey, hive without a content", [](Rig& rig) { rig.content.clear(); },
         [](Rig& rig)
         {
             // Unknown also where Create's capture reading sent one.
             rig.Audio().ForgetValue("AURGLOB-Content Type");
             return "key " + std::to_string(rig.Panel().PresetKey());
         },
         {{"Sound", "key 13"}, {"Voice Pro", "key 3"}, {"Voice", "key 27"}}},
        {"click Music Button", [](Rig& rig) { rig.content = "AURGLOB-Movie"; },
         [](Rig& rig)
         {
             NuvSkinnableButton* music = rig.Button(L"Music Button");
             if (!music)
                 return std::string("no button");
             rig.Panel().ButtonHandler().OnButtonClicked(music);
             const auto contents = rig.WritesOf("AURGLOB-Content Type");
             return contents.empty() ? std::string("nothing sent") : "content " + contents.back() + " sent";
         },
         {{"Sound", "content AURGLOB-Music sent"}, {"Voice Pro", "nothing sent"}, {"Voice", "no button"}}},
        {"speaker Internal, content Movie", [](Rig& rig) { rig.content = "AURGLOB-Movie"; },
         [](Rig& rig)
         {
             // Movie again where Create's capture reading made it Music.
             rig.Audio().SetValue("AURGLOB-Content Type", "AURGLOB-Movie");
             ::SendMessageW(rig.Window(), NUVPM_REAPPLYSETTINGS, 0, 0);
             const auto technologies = rig.WritesOf("AURGLOB-Technology Type");
             return technologies.empty() ? std::string("none") : technologies.back();
         },
         {{"Sound", "AURGLOB-AMHD"}, {"Voice Pro", "AURGLOB-AURVOICE"}, {"Voice", "AURGLOB-AURVOICE"}}},
        {"1128(1) with the offsets", {},
         [](Rig& rig)
         {
             const auto button = ItemRect(rig, L"Headphones Button");
             const auto label = ItemRect(rig, L"Headphones Button Label");
             ::SendMessageW(rig.Window(), NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
             return "button " + Moved(button, ItemRect(rig, L"Headphones Button")) + "; label " +
                    Moved(label, ItemRect(rig, L"Headphones Button Label"));
         },
         {{"Sound", "button across -38; label across -38"},
          {"Voice Pro", "button down -44; label none"},
          {"Voice", "button none; label none"}}},
        {"the capture mutex held at Create, override 1",
         [](Rig& rig) { rig.heldMutex = ::CreateMutexW(nullptr, FALSE, L"Global\\com.nuvlabs.captureapomutex"); },
         [](Rig&)
         {
             PumpFor(100);
             NuvUTSControlValue content;
             content.m_name = "AURGLOB-Content Type";
             NuvUTSControlHive::Instance().GetControl(content);
             return content.m_textValue == "AURGLOB-Music" ? std::string("content untouched")
                                                          : "content " + content.m_textValue;
         },
         {{"Sound", "content untouched"}, {"Voice Pro", "content AURGLOB-Voice"}, {"Voice", "content untouched"}}},
        {"About open", {},
         [](Rig& rig)
         {
             // Another window of the thread, as the advanced window is.
             HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                            ::GetModuleHandleW(nullptr), nullptr);
             bool otherEnabled = true;
             DialogRecorder dialogs(0);
             dialogs.Answer(
                 [&](const DialogRecorder::Dialog& dialog)
                 {
                     otherEnabled = ::IsWindowEnabled(other) != FALSE;
                     ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                     return 0;
                 });
             ::SendMessageW(rig.Window(), WM_SYSCOMMAND, rig.Column().aboutCommand, 0);
             ::DestroyWindow(other);
             if (dialogs.Dialogs().empty())
                 return std::string("no About box");
             return std::string(otherEnabled ? "other windows enabled" : "other windows disabled");
         },
         {{"Sound", "other windows disabled"}, {"Voice Pro", "other windows enabled"}, {"Voice", "other windows enabled"}}},
    };

    rows.push_back({"tray menu of a skin without Power Button",
                    [](Rig& rig)
                    {
                        static nuv::testing::ScratchFolder folder(L"panel-differences");
                        const std::wstring sample = std::wstring(NUV_SKINS_DIR) + L"/" + rig.Column().archive;
                        const std::string entry(rig.Column().base.begin(), rig.Column().base.end());
                        rig.archivePath = folder.File(rig.Column().base + L"_NoPower.zip");
                        const std::wstring layout = rig.Column().base + L".xml";
                        EXPECT_TRUE(WriteEditedSkin(sample, WithoutPowerButton(ReadSkinEntry(sample, layout.c_str())),
                                                    rig.archivePath, entry + ".xml"));
                    },
                    [](Rig& rig)
                    {
                        MenuRecorder menus;
                        ::SendMessageW(rig.Window(), NUVPM_TRAYNOTIFY, NuvAurTrayIcon::kIconId, WM_RBUTTONDOWN);
                        PumpFor(20);
                        if (menus.Menus().empty())
                            return std::string("no menu");
                        for (const auto& item : menus.Menus().back().items)
                            if (item.id == IDM_NUV_TRAY_TOGGLE)
                                return std::string("toggle offered");
                        return std::string("no process toggle");
                    },
                    {{"Sound", "no process toggle"}, {"Voice Pro", "toggle offered"}, {"Voice", "no process toggle"}}});

    // An outside settings change whose jack reading is new (the first one
    // after the start) keeps the pair the user chose; the Sound edition runs
    // its DAV variant here, whose speaker hook loads a content preference.
    rows.push_back({"variant, Headphones + Music after a click, event 5 with the jack known",
                    [](Rig& rig)
                    {
                        ForgetDavContentPreferences();
                        rig.variant = true;
                        rig.speaker = "AURGLOB-Headphone";
                        rig.content = "AURGLOB-Movie";
                    },
                    [](Rig& rig)
                    {
                        NuvSkinnableButton* music = rig.Button(L"Music Button");
                        if (music)
                            rig.Panel().ButtonHandler().OnButtonClicked(music);
                        PumpFor(50);
                        const std::string before = HivePair();
                        rig.Audio().SetValue("GPAPO-Jack Plugged", 0);
                        rig.Audio().Fire(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
                        PumpFor(50);
                        const std::string after = HivePair();
                        ForgetDavContentPreferences();
                        return after == before ? "kept: " + after : before + " became " + after;
                    },
                    {{"Sound", "kept: Headphone, Music, processing on"},
                     {"Voice Pro", "kept: Headphone, Music, processing on"},
                     {"Voice", "kept: Headphone, Movie, processing on"}}});

    // Shared rows: the standby refusal and its exemptions, by button. The
    // Voice panel refuses no click in standby.
    struct StandbyClick
    {
        const wchar_t* item;
        const char* soundAndVoicePro;
        const char* voice;
    };
    const StandbyClick standby[] = {
        {L"Power Button", "refused", "acts"},       {L"Headphones Button", "refused", "no button"},
        {L"Presets Button", "refused", "acts"},     {L"Advanced Button", "refused", "no button"},
        {L"Options Button", "acts", "acts"},        {L"Close Button", "acts", "acts"},
        {L"Minimize Button", "acts", "acts"},       {L"Help Button", "acts", "acts"},
    };
    for (const auto& [item, soundAndVoicePro, voice] : standby)
    {
        const std::wstring name = item;
        rows.push_back({"standby, click " + std::string(name.begin(), name.end()), {},
                        [name](Rig& rig) { return ClickInStandby(rig, name.c_str()); },
                        {{"Sound", soundAndVoicePro}, {"Voice Pro", soundAndVoicePro}, {"Voice", voice}}});
    }

    // Shared rows: the show-window message.
    rows.push_back({"NuvOASShowWindow 1 in standby", {},
                    [](Rig& rig)
                    {
                        rig.Panel().Standby().Switch().SetHold(NuvProcessingHold::NoDevice, true);
                        ::SendMessageW(rig.Window(), NuvShowWindowMessage(), kNuvShowWindowShow, 0);
                        return WindowState(rig.Window());
                    },
                    {{"Sound", "hidden"}, {"Voice Pro", "hidden"}, {"Voice", "shown"}}});
    rows.push_back({"NuvOASShowWindow 1, in standby, lParam 1", {},
                    [](Rig& rig)
                    {
                        rig.Panel().Standby().Switch().SetHold(NuvProcessingHold::NoDevice, true);
                        ::SendMessageW(rig.Window(), NuvShowWindowMessage(), kNuvShowWindowShow, 1);
                        return WindowState(rig.Window());
                    },
                    {{"Sound", "shown"}, {"Voice Pro", "shown"}, {"Voice", "shown"}}});
    rows.push_back({"NuvOASShowWindow 2", {},
                    [](Rig& rig)
                    {
                        ::SendMessageW(rig.Window(), NuvShowWindowMessage(), kNuvShowWindowQuit, 0);
                        MSG message;
                        const bool quit = ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
                        return std::string(quit ? "quits" : "stays");
                    },
                    {{"Sound", "quits"}, {"Voice Pro", "quits"}, {"Voice", "stays"}}});

    // Shared rows: the devices.
    rows.push_back({"devices popup", {}, DevicesPopup,
                    {{"Sound", "2 devices, 2100 checked"},
                     {"Voice Pro", "2 devices, 2100 checked"},
                     {"Voice", "2 devices, 2100 checked"}}});
    rows.push_back({"1129 with the current device gone", {},
                    [](Rig& rig)
                    {
                        rig.Audio().SetDevices({MakeFakeDevice(kDeviceB, L"Speakers B")});
                        ::SendMessageW(rig.Window(), NUVPM_DEVICESCHANGED, 0, 0);
                        for (const auto& set : rig.Audio().PropertySets())
                            if (set.property == NuvAudioProperty::CurrentDevice)
                                return std::string(set.text == kDeviceB ? "B made current" : "another made current");
                        return std::string("nothing made current");
                    },
                    {{"Sound", "B made current"}, {"Voice Pro", "B made current"}, {"Voice", "B made current"}}});
    rows.push_back({"1129 with the list emptied", {},
                    [](Rig& rig)
                    {
                        rig.Audio().SetDevices({});
                        ::SendMessageW(rig.Window(), NUVPM_DEVICESCHANGED, 0, 0);
                        PumpFor(50);
                        const auto enables = rig.WritesOf("AURGLOB-Global Enable");
                        return std::string(rig.Panel().Standby().IsInStandby() ? "standby" : "no standby") +
                               (!enables.empty() && enables.back() == "0" ? ", processing off" : "");
                    },
                    {{"Sound", "standby, processing off"},
                     {"Voice Pro", "standby, processing off"},
                     {"Voice", "standby, processing off"}}});

    // Shared row: the watchdog's standby at start holds through what
    // Create posts (the devices check, the preset command) and a re-apply.
    rows.push_back({"watchdog, none running before Create",
                    [](Rig& rig) { rig.watchdogStartHidden = false; },
                    [](Rig& rig)
                    {
                        ::SendMessageW(rig.Window(), NUVPM_REAPPLYSETTINGS, 0, 0);
                        PumpFor(100);
                        NuvUTSControlValue enable("AURGLOB-Global Enable", -1);
                        NuvUTSControlHive::Instance().GetControl(enable);
                        return std::string(rig.Panel().Standby().IsInStandby() ? "standby" : "no standby") +
                               ", Global Enable " + std::to_string(enable.m_intValue);
                    },
                    {{"Sound", "standby, Global Enable 0"},
                     {"Voice Pro", "standby, Global Enable 0"},
                     {"Voice", "standby, Global Enable 0"}}});

    // Shared rows: in the watchdog's standby at start, a batch (the shell's
    // default setting) asks for an enable over a saved one. The device keeps
    // processing off through it and a re-apply (the back end's own report of
    // its 0 asks nothing); the end of standby restores the asked enable.
    for (const bool asked : {true, false})
    {
        const std::string enable = asked ? "1" : "0";
        rows.push_back({"watchdog standby before Create, a batch asks Global Enable " + enable + " over " +
                            (asked ? "0" : "1"),
                        [asked](Rig& rig)
                        {
                            rig.watchdogStartHidden = false;
                            rig.beforeCreate = [asked](Rig& rig)
                            {
                                // The user's enable before the batch, asked in standby.
                                NuvSendControlValue(NuvUTSControlValue("AURGLOB-Global Enable", asked ? 0 : 1),
                                                    rig.Panel().HiveFace());
                                static const int presetStore = 0;
                                NuvUTSControlSettings preset;
                                preset.emplace_back("AURGLOB-Speaker Type", rig.speaker);
                                preset.emplace_back("AURGLOB-Global Enable", asked ? 1 : 0);
                                NuvUTSControlHive::Instance().SetControlValues(preset, &presetStore);
                            };
                        },
                        [](Rig& rig)
                        {
                            ::SendMessageW(rig.Window(), NUVPM_REAPPLYSETTINGS, 0, 0);
                            PumpFor(50);
                            NuvUTSControlValue held("AURGLOB-Global Enable", -1);
                            NuvUTSControlHive::Instance().GetControl(held);
                            rig.Panel().MainWindow().OnWatchdogStateChanged(false);
                            PumpFor(50);
                            NuvUTSControlValue restored("AURGLOB-Global Enable", -1);
                            NuvUTSControlHive::Instance().GetControl(restored);
                            return "standby " + std::to_string(held.m_intValue) + ", then " +
                                   std::to_string(restored.m_intValue);
                        },
                        {{"Sound", "standby 0, then " + enable},
                         {"Voice Pro", "standby 0, then " + enable},
                         {"Voice", "standby 0, then " + enable}}});
    }

    // Shared row: a first devices list without a usable device.
    rows.push_back({"no usable device at Create", [](Rig& rig) { rig.noUsableDevice = true; },
                    [](Rig& rig)
                    {
                        PumpFor(50);
                        NuvUTSControlValue enable("AURGLOB-Global Enable", -1);
                        NuvUTSControlHive::Instance().GetControl(enable);
                        return std::string(rig.Panel().Standby().IsInStandby() ? "standby" : "no standby") +
                               ", Global Enable " + std::to_string(enable.m_intValue);
                    },
                    {{"Sound", "standby, Global Enable 0"},
                     {"Voice Pro", "no standby, Global Enable 1"},
                     {"Voice", "no standby, Global Enable 1"}}});
    // Shared row: a preset command made for another pair than the current.
    rows.push_back({"WM_COMMAND 2000 made for another pair",
                    [](Rig& rig)
                    {
                        static SoundFixtureTable presets(SoundFixturePresetFile(
                            {"Internal_Music_Default", "External_Music_Default", "Internal_Voice_Default",
                             "External_Voice_Default"}));
                        rig.table = &presets.Table();
                    },
                    [](Rig& rig)
                    {
                        const int32_t key = rig.Panel().PresetKey();
                        ::SendMessageW(rig.Window(), WM_COMMAND, 2000, NuvPresetCommandKeyParam(key + 1));
                        MSG again;
                        if (!::PeekMessageW(&again, rig.Window(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
                            return std::string(rig.WritesOf("AMHD-Basquo Level").empty() ? "dropped" : "applied");
                        return std::string(again.lParam == NuvPresetCommandKeyParam(key) ? "dropped, the pair's own posted"
                                                                                          : "dropped, another posted");
                    },
                    {{"Sound", "dropped, the pair's own posted"},
                     {"Voice Pro", "dropped, the pair's own posted"},
                     {"Voice", "dropped, the pair's own posted"}}});

    // Shared row: the meters on a paint.
    rows.push_back({"meters, property 6 = 0x80FF on a paint", {},
                    [](Rig& rig)
                    {
                        rig.Audio().SetMeterLevels(0, 0x80FF);
                        rig.Panel().Window().Invalidate();
                        ::UpdateWindow(rig.Window());
                        PumpFor(50);
                        return std::to_string(rig.Panel().LeftMeter().GetValue()) + "/" +
                               std::to_string(rig.Panel().RightMeter().GetValue());
                    },
                    {{"Sound", "100/50"}, {"Voice Pro", "100/50"}, {"Voice", "100/50"}}});
    return rows;
}

// The rows a user's path makes: windows shown, minimised and brought back,
// the window menu picked through the input queue. Wine's X11 driver takes
// seconds to tear each of these panels down, so they have a test of their own.
std::vector<DifferenceRow> UserPathRows()
{
    std::vector<DifferenceRow> rows = {
        // A kernel skin with no device: no state source, so no icon to come
        // back by. Minimize, and SC_CLOSE (the Close button's with
        // MinimizeOnClose), only minimise.
        {"Minimize click with TrayIcon, no icon", [](Rig& rig) { rig.noBackEnd = true; },
         [](Rig& rig)
         {
             if (!ShowAndWait(rig))
                 return std::string("not shown");
             NuvSkinnableButton* minimize = rig.Button(L"Minimize Button");
             if (!minimize)
                 return std::string("no button");
             rig.Panel().ButtonHandler().OnButtonClicked(minimize);
             (void)PumpUntil([&] { return ::IsIconic(rig.Window()) != FALSE; }, 5000);
             return IconsAdded(rig) + " added, " + WindowState(rig.Window());
         },
         {{"Sound", "0 added, iconic"}, {"Voice Pro", "0 added, iconic"}, {"Voice", "0 added, iconic"}}},
        {"SC_CLOSE with TrayIcon, no icon", [](Rig& rig) { rig.noBackEnd = true; },
         [](Rig& rig)
         {
             if (!ShowAndWait(rig))
                 return std::string("not shown");
             ::SendMessageW(rig.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
             (void)PumpUntil([&] { return ::IsIconic(rig.Window()) != FALSE; }, 5000);
             return WindowState(rig.Window());
         },
         {{"Sound", "iconic"}, {"Voice Pro", "iconic"}, {"Voice", "iconic"}}},
    };
    // Every way back restores a minimised panel. The tray's messages are
    // those its icon sends; its menu is read as it opens.
    rows.push_back({"minimised, NuvOASShowWindow 1", {},
                    [](Rig& rig)
                    {
                        return BackFromMinimised(
                            rig, [&] { ::SendMessageW(rig.Window(), NuvShowWindowMessage(), kNuvShowWindowShow, 0); });
                    },
                    {{"Sound", "shown, in front"}, {"Voice Pro", "shown, in front"}, {"Voice", "shown, in front"}}});
    rows.push_back({"minimised, the tray icon double-clicked", {},
                    [](Rig& rig)
                    {
                        return BackFromMinimised(
                            rig, [&] { ::SendMessageW(rig.Window(), NUVPM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK); });
                    },
                    {{"Sound", "shown, in front"}, {"Voice Pro", "shown, in front"}, {"Voice", "shown, in front"}}});
    rows.push_back({"minimised, the tray menu's restore item", {},
                    [](Rig& rig)
                    {
                        bool grayed = true;
                        const std::string state = BackFromMinimised(
                            rig,
                            [&]
                            {
                                rig.Menus().Choose(IDM_NUV_TRAY_RESTORE);
                                ::SendMessageW(rig.Window(), NUVPM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
                                for (const auto& menu : rig.Menus().Menus())
                                    for (const auto& item : menu.items)
                                        if (item.id == IDM_NUV_TRAY_RESTORE)
                                            grayed = item.grayed;
                            });
                        return std::string(grayed ? "grayed, " : "enabled, ") + state;
                    },
                    {{"Sound", "enabled, shown, in front"},
                     {"Voice Pro", "enabled, shown, in front"},
                     {"Voice", "enabled, shown, in front"}}});
    // As the user chooses: the window menu opened and the item clicked
    // through the input queue (Wine sends the pick as WM_COMMAND).
    rows.push_back({"Speakers B picked in the devices popup through the input queue",
                    [](Rig& rig) { rig.menusByInput = true; },
                    [](Rig& rig)
                    {
                        if (!ShowAndWait(rig))
                            return std::string("not shown");
                        if (!PickSystemMenuItemByInput(rig.Window(), kNuvDeviceCommandFirst + 1))
                            return std::string("not picked");
                        return DevicesPopup(rig) + ", current " + std::to_string(rig.Audio().GetCurrent());
                    },
                    {{"Sound", "2 devices, 2101 checked, current 1"},
                     {"Voice Pro", "2 devices, 2101 checked, current 1"},
                     {"Voice", "2 devices, 2101 checked, current 1"}}});
    return rows;
}

void ExpectEachColumn(const std::vector<DifferenceRow>& rows)
{
    for (const PanelColumn& column : Columns())
        for (const DifferenceRow& row : rows)
        {
            SCOPED_TRACE(column.name + ": " + row.name);
            const auto expected = row.expected.find(column.name);
            if (expected == row.expected.end())
            {
                ADD_FAILURE() << "the row has no expected value for " << column.name;
                continue;
            }
            Rig rig(column);
            if (row.setup)
                row.setup(rig);
            ASSERT_TRUE(rig.Start());
            EXPECT_EQ(row.observe(rig), expected->second);
        }
}

TEST(PanelDifferences, EachEditionShowsItsColumn)
{
    ExpectEachColumn(Rows());
}

TEST(PanelDifferences, EachEditionShowsItsColumnOnTheUsersPaths)
{
    ExpectEachColumn(UserPathRows());
}
} // namespace
