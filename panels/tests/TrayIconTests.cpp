// The tray icon over a recording shell: tips, icons, add and modify, and
// the right-click menu.
#include <windows.h>

#include <gtest/gtest.h>

#include "FakeAudioSystem.h"
#include "NuvAurTrayIcon.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "UiRecorders.h"

namespace
{
// Replaces the three actions by counters, so clicks and commands can be tested without a panel
// behind the tray, and opens the two icon handles for comparison.
class TestTray : public NuvAurTrayIcon
{
public:
    void ToggleProcessing() override { ++toggles; }
    void Quit() override { ++quits; }
    void RestorePanel() override { ++restores; }
    HICON EnabledIcon() const { return m_enabledIcon.Get(); }
    HICON DisabledIcon() const { return m_disabledIcon.Get(); }
    int toggles = 0;
    int quits = 0;
    int restores = 0;
};

class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The string handler is one object for the whole process. The reset here and in TearDown
        // keeps these texts apart from those of other tests.
        ResetPanelProcessState();
        NuvStringHandler& strings = NuvStringHandler::Instance();
        strings.SetString(L"Application Title", L"Aurel Sound");
        strings.SetString(L"Tray Hover Enabled", L"(on)");
        strings.SetString(L"Tray Hover Disabled", L"(off)");
        strings.SetString(L"Tray Disable Process", L"Disable");
        strings.SetString(L"Tray Enable Process", L"Enable");
        strings.SetString(L"Tray Restore Panel", L"Restore");
        strings.SetString(L"Tray Exit", L"Quit");
        // A real window is needed as the target of menu commands and for the visibility test.
        // Created without WS_VISIBLE, it stays hidden until a test shows it.
        m_window = ::CreateWindowExW(0, L"STATIC", L"Aurel Sound", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
        // The recorder must be in place before Init, which may add the icon at once; otherwise the
        // call would go past the recorder.
        m_tray.SetTrayShell(&m_shell);
    }
    void TearDown() override
    {
        // The icon is removed while the window it names still exists.
        m_tray.Remove();
        ::DestroyWindow(m_window);
        ResetPanelProcessState();
    }

    HWND m_window = nullptr;
    RecordingTrayShell m_shell;
    FakeAudioSystem m_audio;
    // Declared last and so destroyed first, while the shell and the back end it points to are
    // still alive.
    TestTray m_tray;
};

TEST_F(TrayIconTest, TipAndIconFollowTheHive)
{
    const struct
    {
        bool toggle;
        // With -1 the value is never set in the back end, and the tray then shows the same icon
        // and tip as for 0.
        int globalEnable; // -1: no controller knows it
        const wchar_t* tip;
        bool offIcon;
    } cases[] = {
        {true, 1, L"Aurel Sound (on)", false},   {true, 0, L"Aurel Sound (off)", true},
        {true, -1, L"Aurel Sound (off)", true},  {false, 1, L"Aurel Sound", false},
        {false, 0, L"Aurel Sound", true},        {false, -1, L"Aurel Sound", true},
    };
    for (const auto& c : cases)
    {
        FakeAudioSystem audio;
        if (c.globalEnable >= 0)
            audio.SetValue("AURGLOB-Global Enable", c.globalEnable);
        ScopedHiveController controller(&audio);
        RecordingTrayShell shell;
        TestTray tray;
        tray.SetTrayShell(&shell);
        // With false as the third argument Init adds the icon at once, hence the one NIM_ADD.
        // Other tests pass true and see no call from Init. The last argument decides whether the
        // tip carries the on or off suffix.
        tray.Init(m_window, &audio, false, c.toggle);
        ASSERT_EQ(shell.Calls().size(), 1u);
        const NOTIFYICONDATAW& record = shell.Calls()[0].record;
        EXPECT_EQ(shell.Calls()[0].message, DWORD(NIM_ADD));
        EXPECT_STREQ(record.szTip, c.tip);
        EXPECT_EQ(record.hIcon, c.offIcon ? tray.DisabledIcon() : tray.EnabledIcon());
        // Guards the comparison above, which would also hold if both icons had failed to load.
        EXPECT_NE(record.hIcon, nullptr);
        tray.Remove();
    }
}

TEST_F(TrayIconTest, LongTitleIsCutToTheTipField)
{
    // The tip field holds 128 characters with its terminator, so 127 of the 160 remain and the
    // suffix falls away entirely.
    NuvStringHandler::Instance().SetString(L"Application Title", std::wstring(160, L'T'));
    EXPECT_EQ(m_tray.BuildTipText(false), std::wstring(127, L'T'));
    ScopedHiveController controller(&m_audio);
    m_tray.Init(m_window, &m_audio, false, true);
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    EXPECT_EQ(std::wstring(m_shell.Calls()[0].record.szTip), std::wstring(127, L'T'));
}

TEST_F(TrayIconTest, AddNeedsAWindowAndASource)
{
    // Each Init lacks one of the two things needed. The explicit Add then follows the second one,
    // where the window is there but the source is not, and is refused as well.
    m_tray.Init(nullptr, &m_audio, false, true);
    m_tray.Init(m_window, nullptr, false, true);
    m_tray.Add();
    EXPECT_TRUE(m_shell.Calls().empty());
}

TEST_F(TrayIconTest, UpdateWithoutQueryAsksNobody)
{
    m_audio.SetValue("AURGLOB-Global Enable", 1);
    ScopedHiveController controller(&m_audio);
    m_tray.Init(m_window, &m_audio, true, true);
    EXPECT_TRUE(m_shell.Calls().empty());
    m_audio.ClearRecords();
    // The second argument forbids the query. The back end holds 1, yet the tray shows the off icon
    // and tip, because it may not ask and has never been told.
    m_tray.Update(false, false);
    EXPECT_EQ(m_audio.GetControlCount(), 0);
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    // The update modifies and does not add, even though Init has put no icon up yet.
    EXPECT_EQ(m_shell.Calls()[0].message, DWORD(NIM_MODIFY));
    EXPECT_EQ(m_shell.Calls()[0].record.hIcon, m_tray.DisabledIcon());
    EXPECT_STREQ(m_shell.Calls()[0].record.szTip, L"Aurel Sound (off)");
}

TEST_F(TrayIconTest, AddThenUpdateWriteTheWindows2000Record)
{
    m_audio.SetValue("AURGLOB-Global Enable", 1);
    ScopedHiveController controller(&m_audio);
    m_tray.Init(m_window, &m_audio, false, true);
    m_tray.Update(false, true);
    ASSERT_EQ(m_shell.Calls().size(), 2u);
    EXPECT_EQ(m_shell.Calls()[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(m_shell.Calls()[1].message, DWORD(NIM_MODIFY));
    for (const auto& call : m_shell.Calls())
    {
        // The size tells the shell which layout of the record it is given; the full current size
        // would announce more fields.
        EXPECT_EQ(call.record.cbSize, DWORD(NOTIFYICONDATAW_V2_SIZE));
        EXPECT_EQ(call.record.hWnd, m_window);
        // The id and the callback message are written as plain numbers, so a change to the
        // constants behind them fails here.
        EXPECT_EQ(call.record.uID, UINT(107));
        EXPECT_EQ(call.record.uCallbackMessage, UINT(2103));
        EXPECT_EQ(call.record.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    }
    m_tray.Remove();
    EXPECT_EQ(m_shell.Calls().back().message, DWORD(NIM_DELETE));
    // The delete must name the same icon as the add for the recorder's count to fall back to 0.
    EXPECT_EQ(m_shell.IconCount(), 0);
}

TEST_F(TrayIconTest, MenuCommands)
{
    EXPECT_TRUE(m_tray.OnMenuCommand(IDM_NUV_TRAY_TOGGLE));
    EXPECT_TRUE(m_tray.OnMenuCommand(IDM_NUV_TRAY_RESTORE));
    EXPECT_TRUE(m_tray.OnMenuCommand(IDM_NUV_TRAY_EXIT));
    // An id that belongs to no tray item is reported as unhandled, and the counters below show
    // that it triggered nothing.
    EXPECT_FALSE(m_tray.OnMenuCommand(32774));
    EXPECT_EQ(m_tray.toggles, 1);
    EXPECT_EQ(m_tray.restores, 1);
    EXPECT_EQ(m_tray.quits, 1);
}

TEST_F(TrayIconTest, ClicksOtherThanRightPressAndDoubleClickDoNothing)
{
    MenuRecorder menus;
    ScopedHiveController controller(&m_audio);
    m_tray.Init(m_window, &m_audio, true, true);
    // The menu opens on the right button's press, so its release must stay silent or one click
    // would open two menus.
    for (LPARAM mouse : {LPARAM(WM_LBUTTONDOWN), LPARAM(WM_LBUTTONUP), LPARAM(WM_RBUTTONUP)})
        EXPECT_EQ(m_tray.OnTrayMessage(NuvAurTrayIcon::kIconId, mouse), 0);
    EXPECT_TRUE(menus.Menus().empty());
    EXPECT_EQ(m_tray.restores, 0);
    m_tray.OnTrayMessage(NuvAurTrayIcon::kIconId, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m_tray.restores, 1);
}

TEST_F(TrayIconTest, RightClickMenu)
{
    // The rows vary the toggle item, its label, the window's visibility and the reading direction.
    // The fourth differs from the third in visibility alone.
    const struct
    {
        bool toggle;
        int globalEnable;
        bool visible;
        bool rightToLeft;
    } cases[] = {
        {true, 1, true, false}, {true, 0, false, false}, {false, 1, true, false},
        {false, 1, false, false}, {true, 1, false, true},
    };
    for (const auto& c : cases)
    {
        FakeAudioSystem audio;
        audio.SetValue("AURGLOB-Global Enable", c.globalEnable);
        ScopedHiveController controller(&audio);
        NuvStringHandler::Instance().SetRightToLeft(c.rightToLeft);
        ::ShowWindow(m_window, c.visible ? SW_SHOWNA : SW_HIDE);
        TestTray tray;
        tray.SetTrayShell(&m_shell);
        tray.Init(m_window, &audio, true, c.toggle);
        // A new recorder for each row, so the count of one menu below covers this row's click
        // only.
        MenuRecorder menus;
        tray.OnTrayMessage(NuvAurTrayIcon::kIconId, WM_RBUTTONDOWN);
        ASSERT_EQ(menus.Menus().size(), 1u);
        const MenuRecorder::Menu& menu = menus.Menus()[0];
        std::vector<MenuRecorder::Item> expected;
        // The label names what a click would do, not the present state: with processing on it
        // reads "Disable". Without the toggle the menu has three entries instead of four.
        if (c.toggle)
            expected.push_back({IDM_NUV_TRAY_TOGGLE, c.globalEnable ? L"Disable" : L"Enable"});
        expected.push_back({IDM_NUV_TRAY_RESTORE, L"Restore"});
        // An empty text marks the separator in the expected list; the comparison below relies on
        // it.
        expected.push_back({0, L""});
        expected.push_back({IDM_NUV_TRAY_EXIT, L"Quit"});
        ASSERT_EQ(menu.items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(menu.items[i].text, expected[i].text) << i;
            EXPECT_EQ(menu.items[i].separator, expected[i].text.empty()) << i;
            if (!menu.items[i].separator)
            {
                EXPECT_EQ(menu.items[i].id, expected[i].id) << i;
                // Restore is grayed only while the window is already visible. The other commands
                // stay available in all rows.
                EXPECT_EQ(menu.items[i].grayed, expected[i].id == IDM_NUV_TRAY_RESTORE && c.visible) << i;
            }
        }
        EXPECT_EQ(menu.items[0].rightOrder, c.rightToLeft);
        // The loaded menu is freed with the popup.
        EXPECT_FALSE(::IsMenu(menu.handle));
        // The direction is kept in the process-wide string handler, so it is set back before other
        // code reads it.
        NuvStringHandler::Instance().SetRightToLeft(false);
    }
}

TEST_F(TrayIconTest, ChosenCommandReachesTheWindow)
{
    ScopedHiveController controller(&m_audio);
    m_tray.Init(m_window, &m_audio, true, true);
    MenuRecorder menus;
    // Makes the recorder pick Exit when the menu opens, in place of a user's click.
    menus.Choose(IDM_NUV_TRAY_EXIT);
    m_tray.OnTrayMessage(NuvAurTrayIcon::kIconId, WM_RBUTTONDOWN);
    // Posted while the menu closed, waiting for the window's loop.
    MSG message = {};
    // The filter takes WM_COMMAND for this window only and does not wait. A command that was sent
    // directly would never show up in the queue.
    ASSERT_TRUE(::PeekMessageW(&message, m_window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(message.wParam), IDM_NUV_TRAY_EXIT);
}
} // namespace
