// The main dialog over the stand-in library: start-up against the INI, the
// mode buttons and the hotkey, the flyout behaviour, resume and session end.
#include <gtest/gtest.h>

#include "SystemController.h"
#include "VoltmindMessages.h"
#include "VoltmindTestSupport.h"
#include "resource.h"

using namespace voltmind_test;
using nuv::kit::test::TraceRecorder;

namespace
{
class MainDialog : public VoltmindTest
{
protected:
    // The window state of a mode: the button of the mode in force shows the
    // active ring and is disabled, the other one is enabled (after a change
    // it shows the active ring while pressed); the picture and the tray icon
    // follow.
    void ExpectModeShown(bool smart, bool changed = true)
    {
        // The two picks mirror each other: for smart == true the active button is IDC_SMART_BUTTON
        // and the other is IDC_FULL_BUTTON. The button of the mode in force must be the disabled
        // one, so the only click left open is the one that changes the mode.
        CDButton& active = Dialog().GetButton(smart ? IDC_SMART_BUTTON : IDC_FULL_BUTTON);
        CDButton& other = Dialog().GetButton(smart ? IDC_FULL_BUTTON : IDC_SMART_BUTTON);
        EXPECT_FALSE(active.IsWindowEnabled());
        EXPECT_TRUE(other.IsWindowEnabled());
        // All four state images of the active button carry the ring, so it shows whichever state
        // is drawn.
        for (int state = 0; state < 4; ++state)
            EXPECT_TRUE(ImageMatchesResource(active.GetImage(state), IDP_MODE_BUTTON_ACTIVE)) << state;
        // Only entry 2, the pressed image, depends on changed: a freshly built dialog still has
        // the plain image there, and the first update of the mode puts the ring in. The cast is
        // needed because the choice is made at run time, and a braced list refuses to narrow such
        // an int to UINT.
        const UINT others[4] = {IDP_MODE_BUTTON, IDP_MODE_BUTTON, static_cast<UINT>(changed ? IDP_MODE_BUTTON_ACTIVE : IDP_MODE_BUTTON),
                                IDP_MODE_BUTTON};
        for (int state = 0; state < 4; ++state)
            EXPECT_TRUE(ImageMatchesResource(other.GetImage(state), others[state])) << state;
        EXPECT_EQ(active.GetState(), CDButton::StateDisabled);
        EXPECT_TRUE(ImageMatchesResource(Dialog().GetModePicture().GetImage(),
                                         smart ? IDP_SMART_PICTURE : IDP_FULL_PICTURE));
        EXPECT_TRUE(IconMatchesResource(Dialog().GetTray().GetRecord().hIcon, smart ? IDI_TRAY_SMART : IDI_TRAY_FULL));
        EXPECT_EQ(Dialog().IsSmartMode(), smart);
    }

    // Gives L"(none)" when there is no popup, so a comparison with an expected text fails with a
    // readable message instead of using a null pointer.
    std::wstring StatusText()
    {
        CVoltStatusDlg* popup = Dialog().GetStatusPopup();
        return popup ? ItemText(popup->m_hWnd, IDC_STATUS_TEXT) : L"(none)";
    }
};
} // namespace

TEST_F(MainDialog, StartsHiddenWithoutTaskbarButton)
{
    ASSERT_TRUE(Build());
    EXPECT_FALSE(Dialog().IsWindowVisible()) << "the template is visible, the dialog is not";
    EXPECT_FALSE(Dialog().IsShown());
    EXPECT_EQ(WindowText(Dialog().m_hWnd), L"Voltmind");
    // A tool window gets no taskbar button, while WS_EX_APPWINDOW would force one as soon as the
    // window is visible. Both have to be checked to keep the flyout off the taskbar.
    EXPECT_TRUE(Dialog().GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(Dialog().GetExStyle() & WS_EX_APPWINDOW);
    EXPECT_TRUE(Dialog().GetExStyle() & WS_EX_TOPMOST);
    RECT rect{};
    Dialog().GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 230);
    EXPECT_TRUE(CHook::IsInstalled());
    // changed is false because no mode change has run since the dialog was built, so the other
    // button must still have its plain image in every state.
    ExpectModeShown(false, false);
    EXPECT_EQ(ItemText(Dialog().m_hWnd, IDC_TITLE), L"Select your AC option");
    EXPECT_EQ(ItemText(Dialog().m_hWnd, IDC_SMART_LABEL), L"Smart Mode");
    EXPECT_EQ(ItemText(Dialog().m_hWnd, IDC_FULL_LABEL), L"Full Mode");
    EXPECT_EQ(ItemText(Dialog().m_hWnd, IDC_SMART_BUTTON), L"") << "the buttons show their images only";
}

TEST_F(MainDialog, StartUpReconcilesTheIniWithTheLibrary)
{
    const struct
    {
        // A missing key and an empty value are different cases. No key reads as -1, which is no
        // mode, so the file is corrected quietly. An empty value reads as 0, which is Full, so it
        // conflicts with a library in Smart and raises the popup.
        std::optional<std::string> status; // nullopt: no Status key
        const char* mode;
        const wchar_t* popup; // null: none
        // A marker only: -2 is never compared with a status. It selects the comparison of the
        // whole file text instead.
        int iniAfter;         // -2: untouched
    } cases[] = {
        // "01" reads as 1: a write of "1" would show in the file.
        {"01", "smart", nullptr, -2},
        {"00", "full", nullptr, -2},
        {"1", "full", L"Full Mode", 0},
        {"0", "smart", L"Smart Mode", 1},
        {"7", "full", nullptr, 0},
        {"7", "smart", nullptr, 1},
        {std::nullopt, "smart", nullptr, 1},
        {"", "smart", L"Smart Mode", 1},  // reads as 0
        {"abc", "smart", L"Smart Mode", 1},
        {"", "full", nullptr, -2},
    };
    for (const auto& c : cases)
    {
        const std::string label = (c.status ? "\"" + *c.status + "\"" : std::string("no key")) + " " + c.mode;
        WriteIni(c.status);
        // Taken after WriteIni and before Build, so a difference can only come from start-up
        // itself.
        const std::string before = IniText();
        m_sim.SetState(c.mode);
        ASSERT_TRUE(Build()) << label;
        if (c.popup)
        {
            ASSERT_NE(Dialog().GetStatusPopup(), nullptr) << label;
            EXPECT_TRUE(PopupVisible(Dialog().GetStatusPopup())) << label;
            EXPECT_EQ(StatusText(), c.popup) << label;
            EXPECT_EQ(WindowText(Dialog().GetStatusPopup()->m_hWnd), L"BatteryStatus") << label;
        }
        else
        {
            EXPECT_EQ(Dialog().GetStatusPopup(), nullptr) << label;
        }
        if (c.iniAfter == -2)
            EXPECT_EQ(IniText(), before) << label << ": no write";
        else
            EXPECT_EQ(IniStatus(), c.iniAfter) << label;
        EXPECT_EQ(m_sim.Mode(), c.mode) << label << ": the INI never changes the library's mode";
        // The dialog has to go before the next case writes its INI and builds another one. The
        // short pump lets messages left over from closing run out first.
        m_dialog.reset();
        Pump(10);
    }
}

TEST_F(MainDialog, FirstStartCreatesTheIniWithTheLibrarysMode)
{
    for (const char* mode : {"full", "smart"})
    {
        ::DeleteFileW(IniPath().c_str());
        m_sim.SetState(mode);
        // Created anew for each mode, so each count of 1 covers a single start and not the sum of
        // both.
        TraceRecorder traces;
        ASSERT_TRUE(Build());
        EXPECT_EQ(traces.Count(L"CVoltmindDlg::OnInitDialog: must create file."), 1u) << mode;
        EXPECT_EQ(traces.Count(L"CVoltmindDlg::CreateIniFile: create ok"), 1u) << mode;
        EXPECT_EQ(IniStatus(), std::string(mode) == "smart" ? 1 : 0) << mode;
        EXPECT_EQ(Dialog().GetStatusPopup(), nullptr) << mode << ": no popup on a first start";
        m_dialog.reset();
    }
}

TEST_F(MainDialog, ALostIniIsNeverCreatedAgainWhileRunning)
{
    ASSERT_TRUE(Build());
    // The file is removed only after Build, because start-up would create it. The messages that
    // follow cover the occasions for saving the mode: session end, suspend, resume and a mode
    // change by hotkey.
    ASSERT_TRUE(::DeleteFileW(IniPath().c_str()));
    Dialog().SendMessage(WM_QUERYENDSESSION, 0, 0);
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    EXPECT_FALSE(FileExists(IniPath()));
    EXPECT_TRUE(Dialog().IsSmartMode()) << "the mode still changes";
}

TEST_F(MainDialog, UnknownIniFolderRunsWithoutAnIni)
{
    TraceRecorder traces;
    // An empty folder gives an empty path, so the one attempt to create the file fails and is
    // traced. The dialog must still start, and the mode must still follow the button.
    ASSERT_TRUE(Build(std::wstring()));
    EXPECT_EQ(Dialog().GetIniPath(), L"");
    EXPECT_EQ(traces.Count(L"CVoltmindDlg::CreateIniFile: create error"), 1u);
    Click(IDC_SMART_BUTTON);
    Dialog().SendMessage(WM_QUERYENDSESSION, 0, 0);
    EXPECT_TRUE(Dialog().IsSmartMode());
    EXPECT_FALSE(FileExists(IniPath()));
}

TEST_F(MainDialog, ModeButtonsTellTheLibraryAndTheIni)
{
    ASSERT_TRUE(Build());
    // Drops the query that start-up sent, so the log below holds only what the click caused.
    m_sim.ClearLog();
    Click(IDC_SMART_BUTTON);
    // 0x92 sets Smart, 0x91 sets Full and 0x90 asks for the mode. The query after the change
    // matters because the dialog shows what the library reports, not what was requested.
    EXPECT_EQ(m_sim.Commands(), (std::vector<int>{0x92, 0x90})) << "the mode is asked again after the change";
    EXPECT_EQ(m_sim.Mode(), "smart");
    EXPECT_EQ(IniStatus(), 1);
    ExpectModeShown(true);
    EXPECT_EQ(Dialog().GetStatusPopup(), nullptr) << "a button shows no status popup";

    Click(IDC_FULL_BUTTON);
    // The log is not cleared between the clicks, so the list holds both pairs in order.
    EXPECT_EQ(m_sim.Commands(), (std::vector<int>{0x92, 0x90, 0x91, 0x90}));
    EXPECT_EQ(IniStatus(), 0);
    ExpectModeShown(false);
    EXPECT_FALSE(m_sim.HasViolation()) << m_sim.LogText();
}

TEST_F(MainDialog, AChangeTheLibraryDoesNotMakeLeavesTheModeAsItWas)
{
    // fail: every call returns 5 and does nothing, the query's answer byte
    // included; noanswer: every call returns 0 and does nothing; refuse: the
    // two changes return 5 and do nothing, the query answers.
    const struct
    {
        const char* fault;
        bool smartBefore;
        bool hotkey;
    } cases[] = {
        {"fail", false, false},    {"fail", true, false},     {"noanswer", false, false},
        {"noanswer", true, false}, {"refuse", false, false},  {"refuse", true, false},
        {"fail", false, true},     {"refuse", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fault) + (c.smartBefore ? " from Smart" : " from Full") +
                     (c.hotkey ? " by the hotkey" : " by the button"));
        const char* before = c.smartBefore ? "smart" : "full";
        // The library works normally during start-up and gets its fault only after Build.
        // Otherwise a failed start-up query could be mistaken for a refused change.
        m_sim.SetState(before);
        WriteIni(c.smartBefore ? "1" : "0");
        ASSERT_TRUE(Build());
        ASSERT_EQ(Dialog().IsSmartMode(), c.smartBefore);
        m_sim.SetState(before, c.fault);
        // The input always asks for the opposite mode: from Smart it is scan code 0x34 or the Full
        // button, from Full it is 0x39 or the Smart button.
        if (c.hotkey)
            Post(VOLTM_HOTKEY, 0x81, c.smartBefore ? 0x34 : 0x39);
        else
            Click(c.smartBefore ? IDC_FULL_BUTTON : IDC_SMART_BUTTON);
        EXPECT_EQ(m_sim.Mode(), before);
        // changed keeps its default of true: even a refused change runs the display update, so the
        // other button now has the ring in its pressed image.
        ExpectModeShown(c.smartBefore);
        EXPECT_EQ(IniStatus(), c.smartBefore ? 1 : 0);
        if (c.hotkey)
        {
            // The popup names the mode still in force, not the one the key asked for.
            EXPECT_EQ(StatusText(), c.smartBefore ? L"Smart Mode" : L"Full Mode");
        }
        // Called by hand to close this case's dialog. The framework calls it once more after the
        // last case, so it has to bear a second call, and m_sim and WriteIni must stay usable
        // after it.
        TearDown();
    }
}

TEST_F(MainDialog, HotkeyReceiverActsOnExactlyTheReleasedExtendedKeys)
{
    const struct
    {
        // Flag bits of the low-level keyboard event: 0x80 is a release, 0x01 an extended key, 0x10
        // an injected event. So 0x81 is a real release of an extended key, and 0x91 is the same
        // release but injected, which must do nothing.
        WPARAM flags;
        LPARAM scanCode;
        int command; // 0: none
    } cases[] = {
        {0x81, 0x39, 0x92}, {0x81, 0x34, 0x91}, {0x01, 0x39, 0}, {0x91, 0x39, 0}, {0x80, 0x39, 0}, {0x81, 0x1E, 0},
    };
    ASSERT_TRUE(Build());
    for (const auto& c : cases)
    {
        m_sim.ClearLog();
        // The popup of an accepted key stays up, so it is hidden before each case. Otherwise it
        // would count as shown by a key that was ignored.
        if (CVoltStatusDlg* popup = Dialog().GetStatusPopup())
            popup->ShowWindow(SW_HIDE);
        Post(VOLTM_HOTKEY, c.flags, c.scanCode);
        const std::vector<int> expected = c.command ? std::vector<int>{c.command, 0x90} : std::vector<int>{};
        EXPECT_EQ(m_sim.Commands(), expected) << std::hex << c.flags << " " << c.scanCode;
        EXPECT_EQ(PopupVisible(Dialog().GetStatusPopup()), c.command != 0) << std::hex << c.flags << " " << c.scanCode;
    }
}

TEST_F(MainDialog, HotkeyForTheModeInForceStillTellsTheLibrary)
{
    m_sim.SetState("smart");
    WriteIni("1");
    ASSERT_TRUE(Build());
    // Written behind the running dialog's back. No mode is stored as 7, so reading 1 afterwards
    // proves that the hotkey wrote the file even though the mode stayed the same.
    WriteIni("7");
    m_sim.ClearLog();
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    EXPECT_EQ(m_sim.Commands(), (std::vector<int>{0x92, 0x90}));
    EXPECT_EQ(IniStatus(), 1) << "the INI is written again";
    EXPECT_TRUE(PopupVisible(Dialog().GetStatusPopup()));
    EXPECT_EQ(StatusText(), L"Smart Mode");
}

TEST_F(MainDialog, FlyoutHidesOnDeactivationAndSwallowsThatClick)
{
    ASSERT_TRUE(Build());
    ShowFromTray();
    EXPECT_TRUE(Dialog().IsShown());
    EXPECT_TRUE(Dialog().IsWindowVisible());

    Dialog().SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(Dialog().IsWindowVisible()) << "deactivation hides the flyout";
    // A real click on the tray icon first deactivates the open flyout, which hides it, and only
    // then arrives as a click. Without the swallow that click would open the flyout again, and the
    // icon could never close it.
    ShowFromTray();
    EXPECT_FALSE(Dialog().IsWindowVisible()) << "the click that deactivated it is swallowed";
    // A mouse move over the icon ends the swallowing, so the next click counts as a new one. The
    // move alone must not show the flyout.
    Post(VOLTM_TRAYNOTIFY, kVoltmindTrayIconId, WM_MOUSEMOVE);
    EXPECT_FALSE(Dialog().IsWindowVisible());

    // Disabled by hand, so that finding them enabled below proves that showing the flyout enables
    // them.
    Dialog().GetButton(IDC_HELP_BUTTON).EnableWindow(FALSE);
    Dialog().GetButton(IDC_RESET_BUTTON).EnableWindow(FALSE);
    ShowFromTray();
    EXPECT_TRUE(Dialog().IsWindowVisible()) << "a mouse move cleared the swallow";
    EXPECT_TRUE(Dialog().GetButton(IDC_HELP_BUTTON).IsWindowEnabled());
    EXPECT_TRUE(Dialog().GetButton(IDC_RESET_BUTTON).IsWindowEnabled());

    // No deactivation came before this click, so here the click itself does the hiding.
    ShowFromTray();
    EXPECT_FALSE(Dialog().IsWindowVisible()) << "a second click hides it";
    EXPECT_TRUE(::IsWindow(Dialog().m_hWnd));
}

TEST_F(MainDialog, EscapeEnterAndCloseOnlyHide)
{
    ASSERT_TRUE(Build());
    for (UINT key : {VK_ESCAPE, VK_RETURN})
    {
        ShowFromTray();
        ASSERT_TRUE(Dialog().IsWindowVisible());
        // Posted, not sent: dialog keys are translated in the message loop, which a sent message
        // would bypass. By default Escape and Enter end a dialog, which would lose the tray icon's
        // window.
        Post(WM_KEYDOWN, key, 0);
        EXPECT_FALSE(Dialog().IsWindowVisible()) << key;
    }
    ShowFromTray();
    Click(IDC_RESET_BUTTON);
    ShowFromTray();
    // Opening the reset popup may have hidden the flyout or not, so the tray click before this can
    // leave it in either state. A second click is made only if it is hidden, and the assertion
    // below makes sure that WM_CLOSE starts from a visible flyout.
    if (!Dialog().IsWindowVisible())
        ShowFromTray();
    ASSERT_TRUE(Dialog().IsWindowVisible());
    Post(WM_CLOSE);
    EXPECT_FALSE(Dialog().IsWindowVisible());
    EXPECT_FALSE(PopupVisible(Dialog().GetResetPopup())) << "the popups close with it";
    EXPECT_TRUE(::IsWindow(Dialog().m_hWnd)) << "never destroyed";
}

TEST_F(MainDialog, ActivateRequestEnablesHelpAndReset)
{
    ASSERT_TRUE(Build());
    // Each of the two buttons disables itself when clicked. The flyout is not shown in this test,
    // so only the activate request can enable them again.
    Click(IDC_HELP_BUTTON);
    Click(IDC_RESET_BUTTON);
    EXPECT_FALSE(Dialog().GetButton(IDC_HELP_BUTTON).IsWindowEnabled());
    EXPECT_FALSE(Dialog().GetButton(IDC_RESET_BUTTON).IsWindowEnabled());
    Post(VOLTM_ACTIVATE);
    EXPECT_TRUE(Dialog().GetButton(IDC_HELP_BUTTON).IsWindowEnabled());
    EXPECT_TRUE(Dialog().GetButton(IDC_RESET_BUTTON).IsWindowEnabled());
    EXPECT_FALSE(Dialog().IsShown()) << "the shown flag is not changed";
}

TEST_F(MainDialog, ResumeTakesOverAModeChangedDuringSuspend)
{
    ASSERT_TRUE(Build());
    ASSERT_FALSE(Dialog().IsSmartMode());
    // 7 again serves as a value that no mode writes, so the 0 read after the suspend must come
    // from the suspend handler.
    WriteIni("7");
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(IniStatus(), 0) << "suspend writes the INI";

    m_sim.SetState("smart");
    m_sim.ClearLog();
    // Start-up may already have modified the icon, so only the difference across the resume is
    // checked: exactly one more.
    const size_t modifies = static_cast<size_t>(m_shell.Count(NIM_MODIFY));
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    Pump();
    // Resume only asks for the mode. A 0x91 or 0x92 here would overwrite what was changed during
    // the suspend.
    EXPECT_EQ(m_sim.Commands(), std::vector<int>{0x90});
    ExpectModeShown(true);
    EXPECT_EQ(static_cast<size_t>(m_shell.Count(NIM_MODIFY)), modifies + 1);
    EXPECT_TRUE(IconMatchesResource(m_shell.calls.back().icon, IDI_TRAY_SMART));
    // The icon is changed in place, never removed and added again.
    EXPECT_EQ(m_shell.Count(NIM_DELETE), 0);
    EXPECT_TRUE(PopupVisible(Dialog().GetStatusPopup()));
    EXPECT_EQ(StatusText(), L"Smart Mode");
    EXPECT_EQ(IniStatus(), 1);

    // Nothing changed this time: nothing is shown.
    Dialog().GetStatusPopup()->DestroyWindow();
    // Counts calls of every kind, so the second resume may not add, modify or delete the icon.
    const size_t calls = m_shell.calls.size();
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    Pump();
    EXPECT_FALSE(PopupVisible(Dialog().GetStatusPopup()));
    EXPECT_EQ(m_shell.calls.size(), calls);
    EXPECT_EQ(IniStatus(), 1);
}

TEST_F(MainDialog, ResumeWithoutAnAnswerKeepsTheMode)
{
    m_sim.SetState("smart");
    ASSERT_TRUE(Build());
    ASSERT_TRUE(Dialog().IsSmartMode());
    // The library is now in Full but leaves the query unanswered. The dialog must keep Smart and
    // not take the silence for a mode.
    m_sim.SetState("full", "noanswer");
    Dialog().SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    Pump();
    // With changed set to false the images must be exactly those of start-up: an unanswered resume
    // does not even refresh them.
    ExpectModeShown(true, false);
    EXPECT_EQ(Dialog().GetStatusPopup(), nullptr);
    EXPECT_EQ(IniStatus(), 1);
}

TEST_F(MainDialog, SessionEndWritesTheMode)
{
    ASSERT_TRUE(Build());
    // Makes the write visible: without one, the INI would still read 7 after the message.
    WriteIni("7");
    EXPECT_EQ(Dialog().SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE) << "the session may end";
    EXPECT_EQ(IniStatus(), 0);
}
