// The Voice main panel's window over the Voice sample skin, its real drawer
// and a scripted back end in the real hive: creation, the window procedure,
// the clicks, the presets and the user preset, the devices and standby.
// Every case creates the window (display).
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "FakeAudioSystem.h"
#include "MainPanelFixture.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvPanelSelection.h"
#include "NuvPanelShellCalls.h"
#include "NuvScopedWin.h"
#include "NuvSettingsManager.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "NuvVoiceMainPanel.h"
#include "NuvWindowMessageFilter.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
// These names serve two sides of the cases: as keys of the scripted back end (what the device
// holds and what was written to it) and as keys in the hive's batches (what was sent and by whom).
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
// This control holds text such as "Basquo-150Hz", not a number. It is also one of the drawer's
// controls, so a loop that fills those with integers has to leave it out.
constexpr const char* kSpeakerSize = "AURVOICE-Basquo Speaker Size";

// The drawer's seven controls, in id order.
const char* const kDrawerControls[] = {"AURVOICE-Plus Enable",
                                       "AURVOICE-Basquo Speaker Size",
                                       "AURVOICE-Basquo Level",
                                       "AURVOICE-Definition Level",
                                       "AURVOICE-VXL Level",
                                       "AURVOICE-Environment Sensitivity Level",
                                       "AURVOICE-Extra VXL Processing Level"};

// The preset lists of the Voice cases: each with a definition level of its
// own, a PEAKRA gain, a speaker size, and a Global Enable the panel's
// control names must keep out. Internal_Voice_Soft is the 40 Hz one;
// External_Voice_Default gets a "_User" twin from the table, Headphone_Voice_Soft none.
struct VoicePreset
{
    // The name decides where a preset is listed: a speaker word, then "Voice".
    // Internal_Music_Default and Foo_Voice_X each break one part of that, so they must not turn up
    // in a Voice list.
    const char* name;
    // Different for every preset, so a value written to the back end tells which preset it came
    // from. Values that cases send themselves, such as 33 and 34, must stay different from these.
    int definition;
    const char* size;
};
// Only External has a "_Default" here. The Internal and Headphone lists therefore have no default
// to fall back to, which the cases on selections and resets rely on.
const VoicePreset kVoiceFixturePresets[] = {
    {"Internal_Voice_Soft", 10, "Basquo-40Hz"},     {"External_Voice_Default", 20, "Basquo-150Hz"},
    {"Internal_Music_Default", 30, "Basquo-100Hz"}, {"Foo_Voice_X", 40, "Basquo-100Hz"},
    {"Internal_Voice_User", 50, "Basquo-250Hz"},    {"Headphone_Voice_Soft", 60, "Basquo-300Hz"},
};

// Builds the preset file as text. Names and sizes go into the XML unescaped, so fixture entries
// must not contain markup characters. The gain of -30 and the Global Enable of 0 are the same for
// every preset; the 0 makes a leak visible, because the back end otherwise holds 1.
std::string VoicePresetFile()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist>\r\n";
    for (const VoicePreset& preset : kVoiceFixturePresets)
        xml += "\t<preset>\r\n\t\t<name>" + std::string(preset.name) + "</name>\r\n\t\t<controls>\r\n" +
               "\t\t\t<control name=\"AURVOICE-Definition Level\">" + std::to_string(preset.definition) +
               "</control>\r\n\t\t\t<control name=\"AURVOICE-Basquo Speaker Size\">" + preset.size +
               "</control>\r\n\t\t\t<control name=\"PEAKRA-Input Gain\">-30</control>\r\n" +
               "\t\t\t<control name=\"AURGLOB-Global Enable\">0</control>\r\n\t\t</controls>\r\n\t</preset>\r\n";
    return xml + "</presetlist>\r\n";
}

// Searches by name because the order within a list is not what most cases are about. Gives the
// first match, or -1, the same number the lists use for "no index", so check it before adding it
// to a command id.
int32_t IndexOfPreset(const NuvPresetList& list, const std::string& name)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetPresetId(i) == name)
            return i;
    return -1;
}

// Reads the preference store itself, not the panel, and so proves that a value was saved. A result
// of -1 can mean that nothing was stored or that -1 was.
int StoredInt(const wchar_t* name)
{
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(name, stored, -1);
    return stored;
}

// The first "#32770" of that title owned by another process than this one.
HWND FindOtherProcessBox(const std::wstring& title)
{
    // The callback of EnumWindows is a plain function pointer, so its lambda can't capture
    // anything. The title goes in and the window comes out through this struct, whose address
    // travels in the LPARAM.
    struct Search
    {
        std::wstring title;
        HWND found = nullptr;
    } search{title};
    ::EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL
        {
            auto* s = reinterpret_cast<Search*>(lParam);
            // Room for 15 characters and the terminator. "#32770" fits, and a longer class name is
            // cut off but still can't equal it.
            wchar_t className[16] = {};
            wchar_t text[256] = {};
            DWORD process = 0;
            ::GetClassNameW(window, className, 16);
            ::GetWindowTextW(window, text, 256);
            ::GetWindowThreadProcessId(window, &process);
            // The process check is what tells the helper's box from this panel's own About box,
            // since both have the same class and the same caption.
            if (std::wstring(className) == L"#32770" && s->title == text && process != ::GetCurrentProcessId())
            {
                s->found = window;
                // FALSE ends the enumeration at the first match. EnumWindows then returns zero as
                // well, so its return value says nothing about failure and the result is read from
                // the struct.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Adds the Voice skin, the preset table and shorthand for lists and buttons to the shared panel
// fixture. Cases that loop over several panels call DestroyPanel at the end of a round, so that
// the next MakePanel starts afresh.
class VoicePanelTest : public MainPanelTest<NuvVoiceMainPanel>
{
protected:
    // kSkin is a static constant, so it can be handed to the base class before this class's own
    // members exist.
    VoicePanelTest() : MainPanelTest(kSkin, L"AurelVoice.xml") {}
    // Gives the fake back end a speaker size as text before a case starts. A case that needs
    // another state sets it on m_audio before it makes the panel.
    void Script(FakeAudioSystem& audio) override { audio.SetValue(kSpeakerSize, "Basquo-150Hz"); }

    // With the preset lists of the cases, created, its first posts handled.
    NuvVoiceMainPanel& MakeCreatedPanel(const wchar_t* entry = nullptr)
    {
        // The table goes to the panel as a raw pointer, so the fixture owns it and keeps it for as
        // long as the panel runs. Replace it only while no panel from an earlier round is using
        // it.
        m_table = std::make_unique<SoundFixtureTable>(VoicePresetFile());
        NuvVoiceMainPanel& panel = MakePanel(entry);
        panel.SetTuningTable(&m_table->Table());
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns a reference. After a failure the case goes on with a panel that
        // has no window.
        EXPECT_TRUE(CreatePanel());
        // Handles what creation posted, so that messages found later belong to the case. A case
        // that wants to look at those first posts has to create the panel itself.
        PumpFor(50);
        return panel;
    }

    // What the drawer sends, as the drawer.
    void SendAsDrawer(const NuvUTSControlValue& value)
    {
        NuvUTSControlSettings batch;
        batch.push_back(value);
        // The sender is what marks the change as the drawer's. The same values sent with the
        // panel's face or with null would not stand for a change by the user in the drawer.
        NuvUTSControlHive::Instance().SetControlValues(batch, m_panel->Advanced().GetHandlerFace());
    }

    // The keys in use are 25 for Internal, 26 for Headphone and 27 for External: 24 plus the
    // speaker's number, so Headphone, speaker 2, is 26. A key without a list makes at() throw,
    // which fails the case instead of adding an empty list.
    const NuvPresetList& List(int32_t key) const { return m_panel->PresetLists().at(key); }

    // An id without a bound button counts as not hidden. A case that expects false therefore
    // learns nothing about whether the button exists.
    bool IsHidden(int32_t id)
    {
        NuvSkinnableButton* button = m_panel->FindBoundButton(id);
        return button && (button->GetState() & SkinStateHidden) != 0;
    }

    static constexpr const wchar_t* kSkin = NUV_SKINS_DIR L"/AurelVoice.zip";
    std::unique_ptr<SoundFixtureTable> m_table;
};

// ---- Create.

TEST_F(VoicePanelTest, SampleSkinBindsTheTableOwnsTheDrawerAtTheSpawnPointAndAddsTheIcon)
{
    // The shell state is shared by the whole process and is read when the window is created, so it
    // has to be set before CreatePanel.
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // The ids are spelled out as numbers instead of the named constants, so this table pins the
    // numbers as well as the skin items they are bound to.
    const std::pair<int32_t, const wchar_t*> rows[] = {
        {1001, L"Power Button"}, {1002, L"Headset Button"}, {1003, L"External Speakers Button"},
        {1004, L"Internal Speakers Button"}, {1007, L"Close Button"}, {1008, L"Minimize Button"},
        {1009, L"Help Button"}, {1005, L"Options Button"}, {1006, L"Presets Button"}};
    for (const auto& [id, name] : rows)
    {
        NuvSkinnableButton* button = panel.FindBoundButton(id);
        ASSERT_NE(button, nullptr) << id;
        INuvSkinningItem* item = nullptr;
        ASSERT_TRUE(button->GetItem(item) && item);
        EXPECT_STREQ(item->GetName(), name);
    }
    INuvSkinningItem* meter = nullptr;
    EXPECT_TRUE(panel.LeftMeter().GetItem(meter) && meter);

    ASSERT_TRUE(panel.Advanced().HasWindow());
    // The drawer is an owned window, not a child: it lies in screen coordinates and may reach
    // beyond the panel, while Windows keeps it above its owner.
    EXPECT_EQ(::GetWindow(panel.Advanced().GetWindow(), GW_OWNER), panel.GetWindow());
    // Moving the panel has to move the drawer along. The skin's spawn point is 24 to the right and
    // 206 down, so a panel at (100, 80) puts the drawer at (124, 286).
    panel.SetPosition(NuvSkinPoint{100, 80});
    NuvSkinPoint drawer;
    panel.Advanced().GetPosition(drawer);
    EXPECT_EQ(drawer.x, 100 + 24);
    EXPECT_EQ(drawer.y, 80 + 206);

    EXPECT_EQ(m_trayShell.IconCount(), 1);
    // Power follows Global Enable. The USB flag starts set and no listed
    // endpoint is the device: the stored Internal shows as External.
    EXPECT_TRUE(panel.IsUsbDevice());
    EXPECT_EQ(panel.SpeakerGroup().GetSelected(), kVoiceExternal);
    EXPECT_TRUE(panel.FindBoundButton(1001)->GetState() & SkinStateOn);
}

TEST_F(VoicePanelTest, LowFrameRateLeavesTheMetersUnboundAndAClickInvalidates)
{
    NuvVoiceMainPanel& panel = MakePanel(L"AurelVoice_LowFps.xml");
    ASSERT_TRUE(CreatePanel());
    INuvSkinningItem* meter = nullptr;
    EXPECT_FALSE(panel.LeftMeter().GetItem(meter) && meter);
    EXPECT_FALSE(panel.RightMeter().GetItem(meter) && meter);
    panel.Show(true, 0);
    // Lets the first painting finish. Whatever is still invalid is then validated by hand, so the
    // check below starts from a window with nothing left to paint.
    PumpFor(100);
    ::ValidateRect(panel.GetWindow(), nullptr);
    ASSERT_FALSE(::GetUpdateRect(panel.GetWindow(), nullptr, FALSE));
    // The Power button reports its state change to the window.
    NuvUTSControlSettings off;
    // The state change comes through the hive with no sender, not from a mouse click. The button
    // follows the value and has to ask the window for a repaint.
    off.emplace_back(kGlobalEnable, 0);
    NuvUTSControlHive::Instance().SetControlValues(off, nullptr);
    // Read at once, without pumping: a handled WM_PAINT would validate the window and hide the
    // very thing this looks for.
    EXPECT_TRUE(::GetUpdateRect(panel.GetWindow(), nullptr, FALSE));
}

TEST_F(VoicePanelTest, HiddenInStandbyTheIconIsAddedAllTheSame)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakePanel();
    // Must come before the report. A panel whose watchdog isn't enabled ignores state changes, as
    // WatchdogReportsBeforeAndAfterTheWindow shows.
    panel.EnableWatchdog(true);
    // Reported on this thread and before there is a window, so the standby is entered at once. A
    // report from another thread has to wait for the window.
    panel.OnWatchdogStateChanged(true);
    EXPECT_TRUE(panel.Standby().IsInStandby());
    EXPECT_TRUE(NuvShellState::Instance().IsStartHidden());
    ASSERT_TRUE(CreatePanel());
    // The recorded calls show that an add really took place; the icon count below shows only the
    // state at the end.
    bool added = false;
    for (const auto& call : m_trayShell.Calls())
        added = added || call.message == NIM_ADD;
    EXPECT_TRUE(added);
    EXPECT_EQ(m_trayShell.IconCount(), 1);
}

// ---- The window procedure.

TEST_F(VoicePanelTest, ShowWindowMessageRestoresWithAnyWordInStandbyAndNeverQuits)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    for (const WPARAM word : {WPARAM(0), WPARAM(1), WPARAM(2)})
    {
        SCOPED_TRACE(word);
        panel.Show(false, 0);
        // Hiding may take effect late on the desktop, so this waits up to ten seconds. Without it,
        // the visible window of the round before could satisfy the check that follows the message.
        ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(panel.GetWindow()); }, 10000));
        EXPECT_EQ(::SendMessageW(panel.GetWindow(), NuvShowWindowMessage(), word, 0), 0);
        EXPECT_TRUE(::IsWindowVisible(panel.GetWindow()));
        MSG quit;
        // Peeks without removing. A quit message in the thread's queue would mean that one of the
        // words was taken as a request to end.
        EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
        EXPECT_TRUE(panel.HasWindow());
    }
    // Showing the window and leaving standby are separate: three restores have left the hold in
    // place.
    EXPECT_TRUE(panel.Standby().IsInStandby());
}

TEST_F(VoicePanelTest, MinimizeAndCloseGoToTheTrayAndCloseOnlyTheOwnBox)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    // The caption is read from the window because it is needed twice: to find the other program's
    // box and to recognise the panel's own About box.
    wchar_t title[256] = {};
    ::GetWindowTextW(panel.GetWindow(), title, 256);
    ASSERT_STREQ(title, L"Aurel Voice");

    // Another program holds a box of the same title.
    std::wstring line = L"\"" NUV_TESTPANEL_EXE L"\" --skin \"" + std::wstring(kSkin) + L"\" --box held";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer, not a
    // literal. The two handles are wrapped only after success, so the wrappers don't receive unset
    // values.
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    nuv::ScopedHandle childProcess(process.hProcess);
    nuv::ScopedHandle childThread(process.hThread);
    HWND childBox = nullptr;
    // An EXPECT, so that a box which doesn't appear in time doesn't leave the case here, ahead of
    // the code that ends the helper process. The lambda also stores the window it found.
    EXPECT_TRUE(PumpUntil([&] { return (childBox = FindOtherProcessBox(title)) != nullptr; }, 20000));

    for (const WPARAM command : {WPARAM(SC_MINIMIZE), WPARAM(SC_CLOSE)})
    {
        SCOPED_TRACE(command);
        panel.Show(true, 0);
        // The drawer has to be visible first, or the later check that it is hidden would hold
        // without the command having done anything.
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.Advanced().GetWindow()) != FALSE; }));
        // The command comes while the About box runs its loop.
        bool aboutShown = false;
        DialogRecorder recorder(0);
        // The answer runs while the box is up. It posts the command instead of sending it, so that
        // the box's own message loop delivers it to the panel. SendMessageW for About returns
        // after the box has gone, which is why aboutShown can be read directly.
        recorder.Answer(
            [&](const DialogRecorder::Dialog& dialog)
            {
                aboutShown = dialog.caption == title;
                ::PostMessageW(panel.GetWindow(), WM_SYSCOMMAND, command, 0);
                return 0;
            });
        ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, kNuvVoiceSysCommandAbout, 0);
        EXPECT_TRUE(aboutShown);
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(panel.GetWindow()); }, 10000));
        // With the tray on, even SC_MINIMIZE must hide the window. An iconic window would mean
        // that the default action had run.
        EXPECT_FALSE(::IsIconic(panel.GetWindow()));
        EXPECT_FALSE(::IsWindowVisible(panel.Advanced().GetWindow()));
        EXPECT_TRUE(panel.HasWindow());
        // The box in the helper process has the same caption and must survive both rounds. Closing
        // boxes by title alone would take it down too.
        EXPECT_TRUE(::IsWindow(childBox));
    }
    ::TerminateProcess(childProcess.Get(), 0);
    ::WaitForSingleObject(childProcess.Get(), 10000);

    // Without the tray: the default actions.
    NuvShellState::Instance().m_trayIcon = false;
    // The same two commands again, now in an order that matters: minimizing leaves a window to
    // look at, while closing destroys it.
    panel.Show(true, 0);
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(PumpUntil([&] { return ::IsIconic(panel.GetWindow()) != FALSE; }));
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !panel.HasWindow(); }));
}

TEST_F(VoicePanelTest, SystemMenuHelpAndAbout)
{
    NuvShellState::Instance().m_helpFile = L"C:\\Nuv\\Panel.chm";
    NuvShellState::Instance().m_versionText = L"Panel version: 1.2.3.4";
    NuvShellState::Instance().m_productVersionText = L"Product version: 5.6";
    NuvVoiceMainPanel& panel = MakePanel();
    // A throwaway window with the same kind of system menu tells how many entries the platform
    // puts in by itself, so the positions below don't depend on a fixed number.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    const int wineCount = ::GetMenuItemCount(::GetSystemMenu(plain, FALSE));
    const UINT wineLast = ::GetMenuItemID(::GetSystemMenu(plain, FALSE), wineCount - 1);
    ::DestroyWindow(plain);
    ASSERT_TRUE(CreatePanel());

    HMENU menu = ::GetSystemMenu(panel.GetWindow(), FALSE);
    // Four entries are added in front of the last standard one. With 7 standard entries the menu
    // has 11: Help is at 6, About at 7, the separator at 8, Devices at 9 and the old last entry at
    // 10.
    ASSERT_EQ(::GetMenuItemCount(menu), wineCount + 4);
    auto text = [](HMENU m, int position)
    {
        wchar_t buffer[128] = {};
        ::GetMenuStringW(m, UINT(position), buffer, 128, MF_BYPOSITION);
        return std::wstring(buffer);
    };
    const int help = wineCount - 1;
    EXPECT_EQ(::GetMenuItemID(menu, help), 1009u);
    EXPECT_EQ(text(menu, help), L"Help\tF1");
    EXPECT_EQ(::GetMenuItemID(menu, help + 1), 1010u);
    EXPECT_EQ(text(menu, help + 1), L"About");
    EXPECT_TRUE(::GetMenuState(menu, UINT(help + 2), MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(::GetSubMenu(menu, help + 3), panel.GetDevicesMenu());
    EXPECT_EQ(text(menu, help + 3), L"Devices");
    EXPECT_EQ(::GetMenuItemID(menu, help + 4), wineLast);

    // Help by the system menu, by F1 and by the button: the topic's main pane.
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, kNuvVoiceSysCommandHelp, 0);
    ::SendMessageW(panel.GetWindow(), WM_HELP, 0, 0);
    panel.OnButtonClicked(panel.FindBoundButton(kVoiceHelp));
    // One path for each of the three ways to ask for help, so none of them opened it twice. The
    // text is HTML Help's form: the file, the topic inside it, and after ">" the window to show it
    // in.
    ASSERT_EQ(m_helpPaths.size(), 3u);
    for (const std::wstring& path : m_helpPaths)
        EXPECT_EQ(path, L"C:\\Nuv\\Panel.chm::/html/aurelvoice.htm>Main");

    // About: the panel's title, the skin's text and both versions, the link;
    // the drawer stays enabled meanwhile.
    bool drawerEnabled = false;
    DialogRecorder recorder(0);
    recorder.Answer(
        [&](const DialogRecorder::Dialog& dialog)
        {
            // Read while the box is open, as the state can't be seen afterwards. The link's
            // command is posted before WM_CLOSE, and posted messages arrive in that order, so the
            // link is followed before the box ends.
            drawerEnabled = ::IsWindowEnabled(panel.Advanced().GetWindow()) != FALSE;
            ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
            ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
            return 0;
        });
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, kNuvVoiceSysCommandAbout, 0);
    ASSERT_EQ(recorder.Dialogs().size(), 1u);
    const auto& dialog = recorder.Dialogs().front();
    EXPECT_EQ(dialog.caption, L"Aurel Voice");
    // The texts are collected by control id, so the check doesn't depend on the order of the child
    // windows. Where children share an id, the last one's text stays.
    std::map<int, std::wstring> texts;
    for (const auto& child : dialog.children)
        texts[child.id] = child.text;
    // The mixed line ends are part of the expected text: the comparison is exact, and tidying them
    // here would make it fail.
    EXPECT_EQ(texts[-1], L"Audio enhancement for notebooks.\nCopyright (C) Nuv Labs. All rights reserved.\n\r\n\r"
                         L"Product version: 5.6\n\rPanel version: 1.2.3.4");
    EXPECT_EQ(texts[1000], L"www.example.com");
    EXPECT_EQ(m_opened, std::vector<std::wstring>{L"https://www.example.com/"});
    EXPECT_TRUE(drawerEnabled);
}

TEST_F(VoicePanelTest, MetersTakeTheSecondPairOnEveryFrame)
{
    NuvVoiceMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    panel.Show(true, 0);
    // The low byte is the left channel and the high byte the right, scaled to 0 to 100. 0x80FF
    // gives 255, so 100, on the left and 128, so 50, on the right. 0x0101 gives 1 of 255, which is
    // cut to 0.
    const struct
    {
        uint64_t levels;
        int32_t left;
        int32_t right;
    } rows[] = {{0x0000, 0, 0}, {0x80FF, 100, 50}, {0x0101, 0, 0}, {0xFFFF, 100, 100}};
    // Successive rows expect different values, so the wait can't be met by what the row before
    // left behind. The first pair, 0x4040, would show as 25, which no row expects.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.levels);
        // The first pair never reaches these meters.
        m_audio.SetMeterLevels(0x4040, row.levels);
        EXPECT_TRUE(PumpUntil([&] {
            return panel.LeftMeter().GetValue() == row.left && panel.RightMeter().GetValue() == row.right;
        }));
        // Repeats the condition of the wait on purpose: when the wait runs out, these lines report
        // the values the meters really had.
        EXPECT_EQ(panel.LeftMeter().GetValue(), row.left);
        EXPECT_EQ(panel.RightMeter().GetValue(), row.right);
    }
}

TEST_F(VoicePanelTest, EndSessionSavesTheSelectionsAndTheSoundPanelsMessagesDoNothing)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    ::SendMessageW(panel.GetWindow(), WM_ENDSESSION, 1, 0);
    EXPECT_EQ(panel.GetQuitReason(), 0);
    // No preset was picked in this case, so the stored index is simply the default that was
    // current. It shows that the end of the session writes selections by itself.
    EXPECT_EQ(StoredInt(L"SEL_VOICE_EXT"), List(27).GetDefaultIndex());

    // Work left over from creation and from the end of the session is finished before the records
    // are cleared. What is recorded afterwards can then be put down to the messages sent below.
    PumpFor(50);
    m_audio.ClearRecords();
    m_listener.m_batches.clear();
    m_trayShell.Clear();
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKGAMECONTENT, 1, 0);
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, 1 /* WTS_CONSOLE_CONNECT */, 0);
    // A handler could post its work instead of doing it at once, so the queue gets time to run
    // before the records are taken as empty.
    PumpFor(100);
    EXPECT_TRUE(m_audio.Writes().empty());
    EXPECT_TRUE(m_listener.m_batches.empty());
    EXPECT_TRUE(m_trayShell.Calls().empty());
    // The lock messages of the other panel hide speaker buttons there. Here the three must stay
    // visible.
    for (int32_t id : {kVoiceHeadset, kVoiceExternal, kVoiceInternal})
        EXPECT_FALSE(IsHidden(id)) << id;

    // A new taskbar gets the icon again, and only the icon: no settings are
    // sent as the Sound panel sends them.
    ::SendMessageW(panel.GetWindow(), NuvTaskbarCreatedMessage(), 0, 0);
    PumpFor(100);
    ASSERT_EQ(m_trayShell.Calls().size(), 1u);
    EXPECT_EQ(m_trayShell.Calls()[0].message, DWORD(NIM_ADD));
    EXPECT_TRUE(m_audio.Writes().empty());
    EXPECT_TRUE(m_listener.m_batches.empty());
}

TEST_F(VoicePanelTest, EndOfAMoveOnTheOpaqueEntryPutsTheDrawerAtTheSpawnPoint)
{
    NuvVoiceMainPanel& panel = MakePanel(L"AurelVoice_Opaque.xml");
    ASSERT_TRUE(CreatePanel());
    // A precondition: the case is about the opaque entry, and it would prove nothing if the skin
    // were loaded as another kind of window.
    ASSERT_TRUE(panel.IsOpaque());
    panel.Show(true, 0);
    ::SetWindowPos(panel.GetWindow(), nullptr, 210, 140, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(panel.GetWindow(), WM_EXITSIZEMOVE, 0, 0);
    // The window was moved through Windows, not through SetPosition. Only the end of the move
    // tells the panel, which must then take over (210, 140) as its own position.
    NuvSkinPoint main;
    panel.GetPosition(main);
    EXPECT_EQ(main.x, 210);
    EXPECT_EQ(main.y, 140);
    // Taken from the drawer's window, not from the panel's records: 210 + 24 = 234 and 140 + 206 =
    // 346 on the screen.
    RECT drawer{};
    ::GetWindowRect(panel.Advanced().GetWindow(), &drawer);
    EXPECT_EQ(drawer.left, 210 + 24);
    EXPECT_EQ(drawer.top, 140 + 206);
}

TEST_F(VoicePanelTest, DragFromAFreeSpotCarriesTheDrawer)
{
    NuvVoiceMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    panel.SetPosition(NuvSkinPoint{200, 200});
    panel.Show(true, 0);
    ::SetForegroundWindow(panel.GetWindow());
    // The press must find the panel standing where it was put, which the X
    // server shows in its own time.
    RECT window{};
    (void)PumpUntil(
        [&] {
            ::GetWindowRect(panel.GetWindow(), &window);
            // Both position and visibility are needed, or the press could land beside the panel.
            // The result of the wait is dropped because the checks after the drag decide the case.
            return window.left == 200 && window.top == 200 && ::IsWindowVisible(panel.GetWindow());
        },
        5000);
    // A free spot: left of the Power button, under the title bar.
    const POINT spot{window.left + 10, window.top + 100};
    // Absolute mouse input runs from 0 to 65535 across the screen, hence the size less one: the
    // last pixel maps to 65535. On a screen 1024 wide, x = 210 becomes 210 * 65535 / 1023 = 13452.
    const int width = ::GetSystemMetrics(SM_CXSCREEN) - 1;
    const int height = ::GetSystemMetrics(SM_CYSCREEN) - 1;
    auto input = [width, height](int x, int y, DWORD flags)
    {
        INPUT event{};
        event.type = INPUT_MOUSE;
        event.mi.dx = x * 65535 / width;
        event.mi.dy = y * 65535 / height;
        // Press and release carry the move and absolute flags too, so they take place at the given
        // point and not wherever the pointer happens to be.
        event.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        ::SendInput(1, &event, sizeof event);
    };
    const int x = spot.x;
    const int y = spot.y;
    // From another thread: the press starts the move loop, which this
    // thread runs until the release.
    std::atomic<bool> released{false};
    std::thread mouse(
        [&]
        {
            // Moves there first and pauses, so the pointer already rests on the spot when the
            // button goes down. The pauses give the move loop time to start and to take in the
            // steps one by one.
            input(x, y, 0);
            ::Sleep(100);
            input(x, y, MOUSEEVENTF_LEFTDOWN);
            ::Sleep(200);
            // Five steps of 10 across and 6 down end at (50, 30), the same point at which the
            // button is released, so the release adds no further movement.
            for (int step = 1; step <= 5; ++step)
            {
                input(x + step * 10, y + step * 6, 0);
                ::Sleep(60);
            }
            input(x + 50, y + 30, MOUSEEVENTF_LEFTUP);
            released = true;
        });
    // Until the release has gone in and the window and its drawer stand
    // where the drag left them.
    RECT moved{};
    RECT drawer{};
    // Refreshes both rectangles whenever it is called. After the wait they hold the last state
    // seen, and the checks at the end read them.
    const auto carried = [&] {
        ::GetWindowRect(panel.GetWindow(), &moved);
        ::GetWindowRect(panel.Advanced().GetWindow(), &drawer);
        return released && moved.left != window.left && drawer.left == moved.left + 24 && drawer.top == moved.top + 206;
    };
    (void)PumpUntil(carried, 10000);
    // The thread uses locals of this case by reference and must be joined before they go;
    // destroying a joinable std::thread would end the program. The second wait then allows for
    // input that was sent but not yet handled.
    mouse.join();
    (void)PumpUntil(carried, 2000);
    // Asks only that the window moved, not by how much, because the move loop may swallow part of
    // the way. The drawer's offset, by contrast, must be exact.
    EXPECT_NE(moved.left, window.left);
    EXPECT_EQ(drawer.left, moved.left + 24);
    EXPECT_EQ(drawer.top, moved.top + 206);
}

// ---- The controls.

TEST_F(VoicePanelTest, PowerSwitchesProcessingAsThePanelInStandbyToo)
{
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    NuvSkinnableButton* power = panel.FindBoundButton(kVoicePower);
    ASSERT_NE(power, nullptr);
    // The panel starts with processing on, so the first click sends 0 and the second 1. The order
    // of the two values is that of the clicks.
    for (const int32_t expected : {0, 1})
    {
        m_listener.m_batches.clear();
        ASSERT_TRUE(panel.OnButtonClicked(power));
        const auto sent = m_listener.With(kGlobalEnable);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].values.Find(kGlobalEnable)->m_intValue, expected);
        // The sender is the panel's own face. Through it, listeners on the hive can tell a click
        // on the panel from a change in the drawer.
        EXPECT_EQ(sent[0].sender, panel.HiveFace());
        EXPECT_EQ((power->GetState() & SkinStateOn) != 0, expected == 1);
    }
    // No click is refused in standby.
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    m_listener.m_batches.clear();
    ASSERT_TRUE(panel.OnButtonClicked(power));
    ASSERT_EQ(m_listener.With(kGlobalEnable).size(), 1u);
    EXPECT_EQ(m_listener.With(kGlobalEnable)[0].sender, panel.HiveFace());
}

TEST_F(VoicePanelTest, SpeakerClicksSendTheirTextAndTheKeysPreset)
{
    const struct
    {
        int32_t id;
        bool usb;
        const char* sent;
        // The button that ends up selected, which isn't the clicked one in the last row: Internal
        // on a USB device lights External.
        int32_t lit;
        int32_t key;
    } rows[] = {
        {kVoiceHeadset, false, "AURGLOB-Headphone", kVoiceHeadset, 26},
        {kVoiceExternal, false, "AURGLOB-External", kVoiceExternal, 27},
        {kVoiceInternal, false, "AURGLOB-Internal", kVoiceInternal, 25},
        {kVoiceHeadset, true, "AURGLOB-Headphone", kVoiceHeadset, 26},
        // A USB device is known to the back end as Internal; its presets are
        // the External ones.
        {kVoiceExternal, true, "AURGLOB-Internal", kVoiceExternal, 27},
        {kVoiceInternal, true, "AURGLOB-Internal", kVoiceExternal, 27},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.id << (row.usb ? " USB" : ""));
        // The endpoints must be in place before the panel is created, because creation looks up
        // the device and sets the USB flag from its instance text.
        ScopedFakeEndpoints endpoints(
            {{kPanelDeviceA, 1, row.usb ? L"USB\\VID_FFFF&PID_0001\\1" : L"{1}.ROOT\\MEDIA\\0001"}});
        NuvVoiceMainPanel& panel = MakeCreatedPanel();
        ASSERT_EQ(panel.IsUsbDevice(), row.usb);
        m_listener.m_batches.clear();
        ASSERT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(row.id)));
        const auto sent = m_listener.With(kSpeakerType);
        // The click can be followed by further batches with a speaker type. The first one is the
        // click's own, and the checks below look at that one.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].values.Find(kSpeakerType)->m_textValue, row.sent);
        EXPECT_EQ(sent[0].sender, panel.HiveFace());
        EXPECT_EQ(panel.SpeakerGroup().GetSelected(), row.lit);
        EXPECT_EQ(panel.GetPresetKey(), row.key);
        const auto found = panel.PresetLists().find(row.key);
        MSG command;
        // Whether a preset follows depends on the list, not on the row. With a current entry, its
        // command id of 2000 plus the index is posted; a list with nothing current must post
        // nothing.
        if (found != panel.PresetLists().end() && found->second.GetCurrentIndex() != -1)
        {
            ASSERT_TRUE(TakePosted(WM_COMMAND, command));
            EXPECT_EQ(command.wParam, WPARAM(2000 + found->second.GetCurrentIndex()));
        }
        else
            EXPECT_FALSE(TakePosted(WM_COMMAND, command));
        DestroyPanel();
    }
}

TEST_F(VoicePanelTest, OptionsPointKeepsItsSignLeftOfThePrimaryMonitor)
{
    NuvVoiceMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // A negative x is the point of this case. The position is set both in the panel and on the
    // window, so that the two agree when the button asks for its place.
    panel.SetPosition(NuvSkinPoint{-300, 100});
    ::SetWindowPos(panel.GetWindow(), nullptr, -300, 100, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    NuvSkinnableButton* options = panel.FindBoundButton(kVoiceOptions);
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(panel.OnButtonClicked(options));
    MSG popup;
    ASSERT_TRUE(TakePosted(0x313, popup));
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(options->GetItem(item) && item->GetPlacement(placement));
    RECT window{};
    ::GetWindowRect(panel.GetWindow(), &window);
    // GET_X_LPARAM reads the low word as a signed number. Read unsigned, a word that holds -300
    // would come out as 65236, far to the right of the panel.
    EXPECT_EQ(GET_X_LPARAM(popup.lParam), window.left + placement->GetRect().x);
    EXPECT_EQ(GET_Y_LPARAM(popup.lParam), window.top + placement->GetRect().y);
}

TEST_F(VoicePanelTest, CloseHidesMinimizesOrEndsByTheShellFlags)
{
    enum Outcome
    {
        kHidden,
        kIconic,
        kEnded
    };
    // The tray flag matters only when closing is to minimize: it then chooses between hiding and
    // an icon on the taskbar. Without minimizeOnClose both rows end the panel.
    const struct
    {
        bool minimizeOnClose;
        bool tray;
        Outcome outcome;
    } rows[] = {{true, true, kHidden}, {true, false, kIconic}, {false, true, kEnded}, {false, false, kEnded}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.minimizeOnClose << row.tray);
        NuvShellState::Instance().m_minimizeOnClose = row.minimizeOnClose;
        NuvShellState::Instance().m_trayIcon = row.tray;
        NuvVoiceMainPanel& panel = MakePanel();
        ASSERT_TRUE(CreatePanel());
        panel.Show(true, 0);
        ASSERT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceClose)));
        switch (row.outcome)
        {
        case kHidden:
            EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(panel.GetWindow()); }, 10000));
            EXPECT_FALSE(::IsIconic(panel.GetWindow()));
            EXPECT_TRUE(panel.HasWindow());
            break;
        case kIconic:
            EXPECT_TRUE(PumpUntil([&] { return ::IsIconic(panel.GetWindow()) != FALSE; }));
            EXPECT_TRUE(panel.HasWindow());
            break;
        case kEnded:
            // The window doesn't have to be gone when the click returns, so the end is awaited by
            // pumping messages.
            EXPECT_TRUE(PumpUntil([&] { return !panel.HasWindow(); }));
            break;
        }
        DestroyPanel();
    }
}

// ---- Presets.

TEST_F(VoicePanelTest, TuningTableListsTheVoicePresetsByKey)
{
    // The two entries differ in whether user presets are enabled, and the lists must follow: the
    // plain one shows neither the twin made by the table nor a "_User" preset from the file.
    for (const wchar_t* entry : {L"AurelVoice.xml", L"AurelVoice_Plain.xml"})
    {
        SCOPED_TRACE(entry);
        const bool user = std::wstring(entry) == L"AurelVoice.xml";
        NuvVoiceMainPanel& panel = MakeCreatedPanel(entry);
        EXPECT_EQ(panel.AreUserPresetsEnabled(), user);
        std::map<int32_t, std::vector<std::string>> listed;
        for (const auto& [key, list] : panel.PresetLists())
            for (int32_t i = 0; i < list.GetCount(); ++i)
                listed[key].push_back(list.GetPresetId(i));
        // Internal_Voice_User stands in the file itself, yet it counts as a user preset and is
        // listed only where those are enabled.
        std::vector<std::string> internal = {"Internal_Voice_Soft"};
        if (user)
            internal.push_back("Internal_Voice_User");
        EXPECT_EQ(listed[25], internal);
        EXPECT_EQ(listed[26], std::vector<std::string>{"Headphone_Voice_Soft"});
        // External is checked by name and default index, not as a whole list, because the twin
        // comes from the table and is present only in the first round.
        const NuvPresetList& external = List(27);
        EXPECT_EQ(external.GetPresetId(external.GetDefaultIndex()), "External_Voice_Default");
        EXPECT_EQ(IndexOfPreset(external, "External_Voice_User") != -1, user);
        // Music and a name without a speaker word are no Voice presets.
        for (const auto& [key, names] : listed)
        {
            EXPECT_GE(key, 24);
            EXPECT_LE(key, 29);
        }
        // The panel's preset controls: PEAKRA's, then AURVOICE's.
        const NuvStringList& names = panel.PresetControlNames();
        EXPECT_NE(std::find(names.begin(), names.end(), "PEAKRA-Input Gain"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "AURVOICE-Definition Level"), names.end());
        // The fixture's presets do hold a Global Enable. Its absence from the names is what keeps
        // a preset from switching processing off.
        EXPECT_EQ(std::find(names.begin(), names.end(), kGlobalEnable), names.end());
        DestroyPanel();
    }
}

TEST_F(VoicePanelTest, StoredSelectionsFallBackToTheDefault)
{
    const struct
    {
        // An index into the External list. 1 is the twin; 99 and -5 lie outside the list and must
        // be replaced by the default rather than used.
        int stored; // -2: none stored
        const char* current;
    } rows[] = {{1, "External_Voice_User"},
                {99, "External_Voice_Default"},
                {-5, "External_Voice_Default"},
                {-2, "External_Voice_Default"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored);
        NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
        // The store holds -1 for "none", so the row's -2 is turned into -1 here. Writing it also
        // clears what the round before had left.
        preferences->SetInt(L"SEL_VOICE_EXT", row.stored == -2 ? -1 : row.stored);
        NuvVoiceMainPanel& panel = MakePanel();
        m_table = std::make_unique<SoundFixtureTable>(VoicePresetFile());
        panel.SetTuningTable(&m_table->Table());
        // The lists are filled as soon as the table is set, without a window. This makes sure that
        // the stored 1 of the first row really means the user preset before the refresh is
        // checked.
        ASSERT_EQ(IndexOfPreset(List(27), "External_Voice_User"), 1);
        panel.RefreshAll();
        EXPECT_EQ(List(27).GetPresetId(List(27).GetCurrentIndex()), row.current);
        // Soft and the user preset, no default: nothing current.
        EXPECT_EQ(List(25).GetCurrentIndex(), -1);
        DestroyPanel();
    }
}

TEST_F(VoicePanelTest, PresetsMenuPickAppliesThePresetWithTheVoiceControls)
{
    // Set before the panel is made, so that it starts on External and the Presets button opens the
    // list of key 27.
    m_audio.SetValue(kSpeakerType, "AURGLOB-External");
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    ASSERT_EQ(panel.GetPresetKey(), 27);
    const int32_t user = IndexOfPreset(List(27), "External_Voice_User");
    ASSERT_NE(user, -1);

    MenuRecorder menus;
    // Menu ids are 2000 plus the index within the list, so index 1 is picked as 2001. The choice
    // must be set before the click, because the menu opens inside it.
    menus.Choose(2000 + UINT(user));
    m_audio.ClearRecords();
    ASSERT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoicePresets)));
    PumpFor(100);
    ASSERT_EQ(menus.Menus().size(), 1u);
    const auto& items = menus.Menus()[0].items;
    // The default and its twin. The default is checked because it was current when the menu was
    // built, before the pick took effect.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[List(27).GetDefaultIndex()].id, 2000u + UINT(List(27).GetDefaultIndex()));
    EXPECT_TRUE(items[List(27).GetDefaultIndex()].checked);
    EXPECT_FALSE(items[user].checked);
    // The popup has to be destroyed once the pick is made, or a menu handle would stay behind
    // after every click.
    EXPECT_FALSE(::IsMenu(menus.Menus()[0].handle));

    // The user twin holds the default's values: definition 20, PEAKRA's gain,
    // and no Global Enable.
    EXPECT_EQ(List(27).GetCurrentIndex(), user);
    EXPECT_EQ(StoredInt(L"SEL_VOICE_EXT"), user);
    ASSERT_FALSE(WritesOf("AURVOICE-Definition Level").empty());
    // Takes the last write, since creation and refreshes may write the same control too. 20 is
    // External_Voice_Default's own value, which the twin has taken over.
    EXPECT_EQ(WritesOf("AURVOICE-Definition Level").back().intValue, 20);
    EXPECT_FALSE(WritesOf("PEAKRA-Input Gain").empty());
    // The refresh that follows the preset hands the back end's own value
    // back; the preset's 0 never goes out.
    for (const auto& write : WritesOf(kGlobalEnable))
        EXPECT_EQ(write.intValue, 1);
}

TEST_F(VoicePanelTest, APresetsSizeMovesThePositionsAndTheSlider)
{
    m_audio.SetValue(kSpeakerSize, "Basquo-150Hz");
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    // Created over 150 Hz: its neighbours.
    EXPECT_EQ(panel.NameOfIndex(0), "Basquo-200Hz");
    EXPECT_EQ(panel.NameOfIndex(1), "Basquo-150Hz");
    EXPECT_EQ(panel.NameOfIndex(2), "Basquo-100Hz");

    // Internal_Voice_Soft holds 40 Hz.
    const int32_t soft = IndexOfPreset(List(25), "Internal_Voice_Soft");
    ASSERT_TRUE(panel.SelectPreset(25, soft));
    // 40 Hz wasn't among the three names, so they have to be built anew. It ends up in the last
    // position, index 2, and not in the middle as 150 Hz did.
    EXPECT_EQ(panel.NameOfIndex(0), "Basquo-100Hz");
    EXPECT_EQ(panel.NameOfIndex(1), "Basquo-60Hz");
    EXPECT_EQ(panel.NameOfIndex(2), "Basquo-40Hz");
    EXPECT_EQ(panel.IndexOfName("Basquo-40Hz"), 2);
}

// ---- The user preset.

TEST_F(VoicePanelTest, DrawerChangeLeavesThePresetOrFillsTheUserPreset)
{
    // Gives the back end a value for each numeric control of the drawer. Saving a user preset
    // collects them all, and a control without a value might otherwise be missing from the file.
    for (const char* name : kDrawerControls)
        if (std::string(name) != kSpeakerSize)
            m_audio.SetValue(name, 7);

    {
        SCOPED_TRACE("no user presets");
        m_audio.SetValue(kSpeakerType, "AURGLOB-External");
        NuvVoiceMainPanel& panel = MakeCreatedPanel(L"AurelVoice_Plain.xml");
        ASSERT_NE(List(27).GetCurrentIndex(), -1);
        // 33 matches no preset of the fixture. With user presets off, the changed settings belong
        // to no entry, so the list ends with nothing current.
        SendAsDrawer(NuvUTSControlValue("AURVOICE-Definition Level", 33));
        EXPECT_EQ(List(27).GetCurrentIndex(), -1);
        EXPECT_EQ(List(27).GetUserIndex(), -1);
        EXPECT_FALSE(panel.AreUserPresetsEnabled());
        // The user file of this device must not exist, so the change has left nothing on disk
        // either.
        EXPECT_EQ(::GetFileAttributesW(m_table->UserFile(kPanelDeviceA).c_str()), INVALID_FILE_ATTRIBUTES);
        DestroyPanel();
    }
    {
        SCOPED_TRACE("with the twin");
        m_audio.SetValue(kSpeakerType, "AURGLOB-External");
        MakeCreatedPanel();
        const int32_t user = IndexOfPreset(List(27), "External_Voice_User");
        SendAsDrawer(NuvUTSControlValue("AURVOICE-Definition Level", 33));
        EXPECT_EQ(List(27).GetCurrentIndex(), user);
        EXPECT_EQ(StoredInt(L"SEL_VOICE_EXT"), user);
        NuvSettingsManager file;
        NuvUTSControlSettings values;
        // Loads the file from disk in a fresh manager, so the check doesn't depend on what the
        // panel holds in memory.
        ASSERT_TRUE(file.Load(WideToUtf8(m_table->UserFile(kPanelDeviceA))));
        ASSERT_TRUE(file.GetPreset("External_Voice_User", values));
        // One control was sent, but the preset must hold the full set. With a single value in it,
        // picking the preset later would leave the other six as they happen to be.
        for (const char* name : kDrawerControls)
            EXPECT_NE(values.Find(name), nullptr) << name;
        EXPECT_EQ(values.Find("AURVOICE-Definition Level")->m_intValue, 33);
        DestroyPanel();
    }
    {
        SCOPED_TRACE("Headphone has none");
        m_audio.SetValue(kSpeakerType, "AURGLOB-Headphone");
        MakeCreatedPanel();
        ASSERT_EQ(List(26).GetUserIndex(), -1);
        SendAsDrawer(NuvUTSControlValue("AURVOICE-Definition Level", 34));
        // The first change in the drawer creates the missing user preset and makes it current. Its
        // name comes from speaker 2 and the number 4, which stands for Voice.
        ASSERT_NE(List(26).GetUserIndex(), -1);
        std::string expected;
        ASSERT_TRUE(MakeUserPresetName(2, 4, expected));
        EXPECT_EQ(List(26).GetPresetId(List(26).GetUserIndex()), expected);
        EXPECT_EQ(expected, "Headphone_Voice_User");
        EXPECT_EQ(List(26).GetCurrentIndex(), List(26).GetUserIndex());
    }
}

TEST_F(VoicePanelTest, VoiceUserPresetNames)
{
    const char* const expected[] = {"Custom_Voice_User",           "Internal_Voice_User",
                                    "Headphone_Voice_User",        "External_Voice_User",
                                    "InternalSurround_Voice_User", "ExternalSurround_Voice_User"};
    // Runs one past the last speaker on purpose: 6 has no word and must be refused.
    for (int32_t speaker = 0; speaker <= 6; ++speaker)
    {
        // A leftover value shows that the name is overwritten even when the call fails. For
        // speaker 6 it becomes the bare "_Voice_User", so callers have to look at the result and
        // not at the text.
        std::string name = "stale";
        EXPECT_EQ(NuvVoiceMainPanel::MakeVoiceUserPresetName(speaker, name), speaker < 6) << speaker;
        EXPECT_EQ(name, speaker < 6 ? expected[speaker] : "_Voice_User") << speaker;
        // The same names as every panel's.
        std::string shared;
        MakeUserPresetName(speaker, 4, shared);
        EXPECT_EQ(name, shared) << speaker;
    }
}

TEST_F(VoicePanelTest, DefaultSettingsFromAnySenderResetEveryList)
{
    m_audio.SetValue(kSpeakerType, "AURGLOB-External");
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    const int32_t user = IndexOfPreset(List(27), "External_Voice_User");
    // The reset counts whoever sends it: the panel, the drawer or nobody. This differs from
    // changes of single controls, where the sender decides.
    const void* senders[] = {panel.HiveFace(), panel.Advanced().GetHandlerFace(), nullptr};
    const int32_t internal = List(25).GetCurrentIndex();
    for (const void* sender : senders)
    {
        SCOPED_TRACE(sender == nullptr ? "none" : sender == panel.HiveFace() ? "panel" : "drawer");
        ASSERT_TRUE(panel.SelectPreset(27, user));
        // Stores the user preset first. The default found in the store after the reset must then
        // have been written by the reset itself.
        panel.SavePresetSelections();
        ASSERT_EQ(StoredInt(L"SEL_VOICE_EXT"), user);
        NuvUTSControlSettings reset;
        reset.emplace_back("NUVCUSTOM-Default Settings", 1);
        NuvUTSControlHive::Instance().SetControlValues(reset, sender);
        EXPECT_EQ(List(27).GetCurrentIndex(), List(27).GetDefaultIndex());
        EXPECT_EQ(StoredInt(L"SEL_VOICE_EXT"), List(27).GetDefaultIndex());
        // A list without a default keeps its choice.
        EXPECT_EQ(List(25).GetCurrentIndex(), internal);
        MSG command;
        // Takes the command out of the queue, so the next sender has to bring about one of its
        // own.
        ASSERT_TRUE(TakePosted(WM_COMMAND, command));
        EXPECT_EQ(command.wParam, WPARAM(2000 + List(27).GetDefaultIndex()));
    }
}

// ---- Devices.

TEST_F(VoicePanelTest, AudioSystemEventsPostRebuildOrPassBy)
{
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    MSG posted;
    // Removes what is left in the queue without dispatching it, so the messages found below come
    // from the events fired here.
    while (::PeekMessageW(&posted, panel.GetWindow(), 0, 0, PM_REMOVE))
    {
    }
    m_audio.ClearRecords();
    m_audio.Fire(NuvAudioSystemEvent::DeviceRemoved, 0);
    EXPECT_TRUE(TakePosted(NUVPM_DEVICESCHANGED, posted));
    for (const auto event : {NuvAudioSystemEvent::VolumeChanged, NuvAudioSystemEvent::MuteChanged})
        m_audio.Fire(event, 0);
    // Looks for messages of any kind, as volume and mute changes must leave neither a post nor a
    // write behind.
    EXPECT_FALSE(::PeekMessageW(&posted, panel.GetWindow(), 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(m_audio.Writes().empty());
    m_audio.Fire(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    EXPECT_TRUE(TakePosted(NUVPM_REAPPLYSETTINGS, posted));

    // Activated: the popup follows the new list at once.
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceA, L"Speakers A"), MakeFakeDevice(kPanelDeviceB, L"Speakers B"),
                        MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000C3}", L"Speakers C")});
    m_audio.Fire(NuvAudioSystemEvent::DeviceActivated, 2);
    // Read right after the event without pumping, so the menu was rebuilt inside the event. The
    // standby message, by contrast, is posted, with 0 because there are devices.
    EXPECT_EQ(::GetMenuItemCount(panel.GetDevicesMenu()), 3);
    EXPECT_TRUE(TakePosted(NUVPM_DEVICESTANDBY, posted));
    EXPECT_EQ(posted.wParam, 0u);
}

TEST_F(VoicePanelTest, CurrentDeviceEventAppliesAlsoForTheSameEntry)
{
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    m_audio.ClearRecords();
    m_audio.Fire(NuvAudioSystemEvent::CurrentDeviceChanged, 0);
    // Firing the same index again must not be skipped as "no change". Two events with two writes
    // apiece make the four expected below.
    m_audio.Fire(NuvAudioSystemEvent::CurrentDeviceChanged, 0);
    // Each time by the device check and by the event itself.
    EXPECT_EQ(WritesOf("AURGLOB-Technology Type").size(), 4u);
    EXPECT_EQ(WritesOf("AURGLOB-Technology Type").front().text, "AURGLOB-AURVOICE");
    m_audio.ClearRecords();
    // Indexes outside the device list, above and below. They must neither write anything nor
    // replace the device in use.
    m_audio.Fire(NuvAudioSystemEvent::CurrentDeviceChanged, 5);
    m_audio.Fire(NuvAudioSystemEvent::CurrentDeviceChanged, -1);
    EXPECT_TRUE(m_audio.Writes().empty());
    EXPECT_EQ(panel.CurrentDevice().m_name, L"Speakers A");
}

TEST_F(VoicePanelTest, DevicesChangedMakesTheFirstCurrentWhenTheCurrentIsGone)
{
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    // Listed: nothing selected.
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESCHANGED, 0, 0);
    EXPECT_TRUE(m_audio.PropertySets().empty());
    // Gone: the first of the list, by its VARIANT id.
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceB, L"Speakers B")});
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESCHANGED, 0, 0);
    ASSERT_EQ(m_audio.PropertySets().size(), 1u);
    EXPECT_EQ(m_audio.PropertySets()[0].property, NuvAudioProperty::CurrentDevice);
    EXPECT_EQ(m_audio.PropertySets()[0].type, VT_BSTR);
    EXPECT_EQ(m_audio.PropertySets()[0].text, kPanelDeviceB);
    EXPECT_EQ(::GetMenuItemCount(panel.GetDevicesMenu()), 1);
    // Empty: nothing selected, the popup goes.
    m_audio.ClearRecords();
    m_audio.SetDevices({});
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESCHANGED, 0, 0);
    EXPECT_TRUE(m_audio.PropertySets().empty());
    EXPECT_EQ(panel.GetDevicesMenu(), nullptr);

    // A device command: that entry's id.
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceA, L"Speakers A"), MakeFakeDevice(kPanelDeviceB, L"Speakers B")});
    // The new list was set without an event, so the menu has to be rebuilt by hand before its
    // commands mean these devices.
    panel.BuildDevicesMenu();
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, 2101, 0);
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, 2140, 0);
    // Device commands are 2100 plus the index: 2101 is the second entry, Speakers B. 2140 would be
    // entry 40 of a list of two and selects nothing, so one request remains.
    ASSERT_EQ(m_audio.PropertySets().size(), 1u);
    EXPECT_EQ(m_audio.PropertySets()[0].type, VT_BSTR);
    EXPECT_EQ(m_audio.PropertySets()[0].text, kPanelDeviceB);
}

TEST_F(VoicePanelTest, LosingTheLastDeviceStandsByAndANewOneComesBack)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    panel.Show(true, 0);
    MSG posted;
    // Takes out the standby message left from creation, which would otherwise be handled among
    // those of this case.
    while (::PeekMessageW(&posted, panel.GetWindow(), NUVPM_DEVICESTANDBY, NUVPM_DEVICESTANDBY, PM_REMOVE))
    {
    }
    ASSERT_EQ(m_trayShell.IconCount(), 1);

    m_audio.ClearRecords();
    m_audio.SetDevices({});
    m_audio.Fire(NuvAudioSystemEvent::DeviceActivated, 0);
    // The event only posts, so the standby begins once the message is handled. The checks below
    // depend on having waited for it.
    EXPECT_TRUE(PumpUntil([&] { return panel.Standby().IsInStandby(); }));
    ASSERT_EQ(WritesOf(kGlobalEnable).size(), 1u);
    EXPECT_EQ(WritesOf(kGlobalEnable)[0].intValue, 0);
    // Without a watchdog the panel counts as started hidden.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(panel.GetWindow()); }, 10000));
    EXPECT_EQ(m_trayShell.IconCount(), 0);
    // The state from before the switch-off is stored, not the 0 just written. It is what leaving
    // standby can go back to.
    EXPECT_EQ(StoredInt(kPrefStandbyEnableState), 1);

    m_audio.ClearRecords();
    // B is an endpoint of its own, processing on: the standby's 0 went to
    // the device that went.
    m_audio.SetDeviceValue(kPanelDeviceB, kGlobalEnable, 1);
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceB, L"Speakers B")});
    m_audio.Fire(NuvAudioSystemEvent::DeviceActivated, 0);
    EXPECT_TRUE(PumpUntil([&] { return !panel.Standby().IsInStandby(); }));
    // B is made current while the standby still holds it at 0; leaving
    // standby then gives it back its own 1.
    ASSERT_FALSE(WritesOf(kGlobalEnable).empty());
    EXPECT_EQ(WritesOf(kGlobalEnable).back().intValue, 1);
    EXPECT_TRUE(::IsWindowVisible(panel.GetWindow()));
    EXPECT_EQ(m_trayShell.IconCount(), 1);
}

TEST_F(VoicePanelTest, FirstBuildWithoutAUsableDevicePostsNothing)
{
    for (const bool audio : {true, false})
    {
        SCOPED_TRACE(audio);
        // The false makes the one listed device unusable, so the panel finds a list that isn't
        // empty but offers nothing to select.
        m_audio.SetDevices({MakeFakeDevice(kPanelDeviceA, L"Off", false)});
        NuvVoiceMainPanel& panel = MakePanel();
        // The second round goes without an audio system altogether. Creation must still succeed
        // and come out the same.
        if (!audio)
            panel.SetAudioSystem(nullptr);
        ASSERT_TRUE(CreatePanel());
        MSG posted;
        // Starting without a device isn't the same as losing the last one: nothing is posted, and
        // the panel doesn't enter standby after pumping either.
        EXPECT_FALSE(TakePosted(NUVPM_DEVICESTANDBY, posted));
        EXPECT_EQ(panel.GetDevicesMenu(), nullptr);
        PumpFor(50);
        EXPECT_FALSE(panel.Standby().IsInStandby());
        DestroyPanel();
    }
}

TEST_F(VoicePanelTest, UsbEndpointHidesTheInternalSpeakers)
{
    const struct
    {
        const wchar_t* endpoint;
        const wchar_t* instance;
        bool usb;
        bool hidden;
        const char* resent; // the speaker sent again by the lock, or null
    } rows[] = {
        {kPanelDeviceA, L"USB\\VID_FFFF&PID_0001\\1", true, true, "AURGLOB-Internal"},
        {kPanelDeviceA, L"{1}.ROOT\\MEDIA\\0001", false, false, nullptr},
        // No listed endpoint: the flag as it was (true at first), nothing
        // posted for it, the settings still applied.
        {L"{00000000-0000-0000-0000-0000000000EE}", L"USB\\VID_FFFF&PID_0001\\1", true, false, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.instance);
        ScopedFakeEndpoints endpoints({{row.endpoint, 1, row.instance}});
        NuvVoiceMainPanel& panel = MakePanel();
        // Built by hand and not with MakeCreatedPanel, whose pumping would deal with the lock
        // message before it could be looked at.
        m_table = std::make_unique<SoundFixtureTable>(VoicePresetFile());
        panel.SetTuningTable(&m_table->Table());
        m_audio.ClearRecords();
        m_listener.m_batches.clear();
        ASSERT_TRUE(CreatePanel());
        MSG lock;
        const bool posted = TakePosted(NUVPM_LOCKINTERNALSPEAKERS, lock);
        // Compares the pointers, not the texts. That works because the rows hold the very
        // constant, so the first two rows are the listed device.
        EXPECT_EQ(posted, row.endpoint == kPanelDeviceA);
        if (posted)
        {
            // The message was taken from the queue and so hasn't reached the panel yet; it is
            // delivered by hand here. In the third row there is none, which leaves the flag at
            // true but the button visible.
            EXPECT_EQ(lock.wParam, WPARAM(row.usb));
            ::SendMessageW(panel.GetWindow(), lock.message, lock.wParam, 0);
        }
        EXPECT_EQ(panel.IsUsbDevice(), row.usb);
        EXPECT_EQ(IsHidden(kVoiceInternal), row.hidden);
        bool resent = false;
        // The lock's own batch has no sender and a single value. That tells it from the batches
        // the panel sends under its own face.
        for (const auto& batch : m_listener.With(kSpeakerType))
            if (batch.sender == nullptr && batch.values.size() == 1)
                resent = batch.values.Find(kSpeakerType)->m_textValue == "AURGLOB-Internal";
        EXPECT_EQ(resent, row.resent != nullptr);
        EXPECT_FALSE(WritesOf("AURGLOB-Technology Type").empty());
        DestroyPanel();
    }
    // An endpoint without "USB\" shows the button again.
    ScopedFakeEndpoints usb({{kPanelDeviceA, 1, L"USB\\VID_FFFF&PID_0001\\1"}});
    NuvVoiceMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // Here the posted lock message is left to the pump, so the button is hidden by the ordinary
    // way through the queue.
    PumpFor(50);
    ASSERT_TRUE(IsHidden(kVoiceInternal));
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 0, 0);
    EXPECT_FALSE(IsHidden(kVoiceInternal));
}

// ---- Standby.

TEST_F(VoicePanelTest, StandbyTwiceSavesOnce)
{
    NuvVoiceMainPanel& panel = MakeCreatedPanel();
    m_audio.ClearRecords();
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    ASSERT_EQ(WritesOf(kGlobalEnable).size(), 1u);
    EXPECT_EQ(WritesOf(kGlobalEnable)[0].intValue, 0);
    // The second would have saved the switched-off state.
    EXPECT_EQ(StoredInt(kPrefStandbyEnableState), 1);
    // Releasing is as repeatable as entering: the first call restores the stored 1, and the second
    // finds no hold and writes nothing. That makes two writes in the whole case, 0 and then 1.
    panel.SetStandby(NuvProcessingHold::Watchdog, false);
    panel.SetStandby(NuvProcessingHold::Watchdog, false);
    ASSERT_EQ(WritesOf(kGlobalEnable).size(), 2u);
    EXPECT_EQ(WritesOf(kGlobalEnable)[1].intValue, 1);
}

TEST_F(VoicePanelTest, WatchdogReportsBeforeAndAfterTheWindow)
{
    {
        SCOPED_TRACE("before EnableWatchdog");
        NuvVoiceMainPanel& panel = MakePanel();
        m_audio.ClearRecords();
        panel.OnWatchdogStateChanged(true);
        EXPECT_FALSE(panel.Standby().IsInStandby());
        EXPECT_TRUE(m_audio.Writes().empty());
        DestroyPanel();
    }
    {
        SCOPED_TRACE("from a thread, with a window");
        NuvVoiceMainPanel& panel = MakePanel();
        panel.EnableWatchdog(true);
        ASSERT_TRUE(CreatePanel());
        // Joined at once, so the report is over before the queue is read. With a window present,
        // the other thread does no more than post the new state, with 1 for standby.
        std::thread([&] { panel.OnWatchdogStateChanged(true); }).join();
        MSG posted;
        ASSERT_TRUE(TakePosted(NUVPM_WATCHDOGSTANDBY, posted));
        EXPECT_EQ(posted.wParam, 1u);
        DestroyPanel();
    }
    {
        SCOPED_TRACE("from a thread, before the window");
        NuvVoiceMainPanel& panel = MakePanel();
        panel.EnableWatchdog(true);
        m_audio.ClearRecords();
        // Filled in by the thread and read after the join, so the two accesses can't overlap.
        DWORD watchdogThread = 0;
        std::thread(
            [&]
            {
                watchdogThread = ::GetCurrentThreadId();
                panel.OnWatchdogStateChanged(true);
            })
            .join();
        // Without a window there is nothing to post to. The report is kept, and neither the back
        // end nor the standby state may change on the foreign thread.
        EXPECT_TRUE(m_audio.Writes().empty());
        EXPECT_FALSE(panel.Standby().IsInStandby());
        // Creation picks up the kept report on this thread: the standby begins, the panel counts
        // as started hidden, and the first write switches processing off.
        ASSERT_TRUE(CreatePanel());
        EXPECT_TRUE(panel.Standby().IsInStandby());
        EXPECT_TRUE(NuvShellState::Instance().IsStartHidden());
        const auto writes = WritesOf(kGlobalEnable);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front().intValue, 0);
        // The back end must not be called from the watchdog's thread, so the thread of each
        // recorded write is compared with it.
        for (const auto& write : m_audio.Writes())
            EXPECT_NE(write.threadId, watchdogThread) << write.name;
    }
}
} // namespace
