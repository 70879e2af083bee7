/*
 * Checks a window framework with MFC-style classes against real windows of the current thread: its
 * message loop, modeless dialogs, subclassed controls and plain window wrappers. Most tests build
 * dialogs from the kit's test template, send or post messages to them, pump the queue where a
 * message was posted, then compare logs, counters, handles or styles. The objects are locals, so
 * the end of a scope is itself part of what is tested. Where a test needs an application, it
 * declares a TestApp and sets m_pMainWnd by hand, because ownership and key routing depend on that
 * pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitFramework.h"
#include "KitTestIds.h"
#include "KitTestSupport.h"

using nuv::kit::test::PumpFor;
using nuv::kit::test::PumpUntil;

namespace
{
using Log = std::vector<std::string>;

// The current application for as long as it exists. InitInstance is steered through the two
// fields: its result decides whether AfxWinMain enters the loop, and a quit code of zero or more
// makes that loop end by itself.
class TestApp : public CWinApp
{
public:
    BOOL m_initResult = TRUE;
    int m_quitCode = -1; // posted by InitInstance when not negative
    BOOL InitInstance() override
    {
        // Posted before the loop starts, so the loop finds WM_QUIT waiting and ends. Without it,
        // AfxWinMain would go on waiting for messages after a TRUE result.
        if (m_quitCode >= 0)
            ::PostQuitMessage(m_quitCode);
        return m_initResult;
    }
};

// Records pre-translation and dispatch of key presses.
template <typename Base>
class Recording : public Base
{
public:
    // The log is borrowed, not owned, and may be shared by several windows, so it has to outlive
    // them. The tests declare it first for that reason.
    Recording(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    BOOL m_consume = FALSE;
    BOOL PreTranslateMessage(MSG* message) override
    {
        // A key is not passed to the base class here, so m_consume alone decides whether the
        // message counts as handled. Other messages keep the normal pre-translation.
        if (message->message != WM_KEYDOWN)
            return Base::PreTranslateMessage(message);
        m_log->push_back(m_name);
        return m_consume;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logs the key and still hands it on. An entry ending in "dispatched" shows that
        // pre-translation let the message through to the window procedure.
        if (message == WM_KEYDOWN)
            m_log->push_back(m_name + " dispatched");
        return Base::WindowProc(message, wParam, lParam);
    }

private:
    Log* m_log;
    std::string m_name;
};

class CountingDialog : public CDialog
{
public:
    int m_clicks = 0;
    int m_cancels = 0;
    int m_oks = 0;
    void OnOK() override
    {
        // Counted before the base class acts, so the test sees the call as well as the default
        // effect, which is to hide the dialog.
        ++m_oks;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        ++m_cancels;
        CDialog::OnCancel();
    }

protected:
    BOOL OnClicked(UINT id) override
    {
        if (id == IDC_KIT_BUTTON)
        {
            ++m_clicks;
            return TRUE;
        }
        return CDialog::OnClicked(id);
    }
};

// Keeps itself hidden until asked, as the battery utility's main dialog does.
class HiddenUntilShownDialog : public CDialog
{
public:
    bool m_shown = false;

protected:
    // Windows sends WM_WINDOWPOSCHANGING before it applies a change and lets the receiver edit the
    // WINDOWPOS behind lParam. Clearing SWP_SHOWWINDOW there cancels the showing itself, so
    // m_shown has to be set before a ShowWindow call that is meant to succeed.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_WINDOWPOSCHANGING && !m_shown)
        {
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
            ShowWindow(SW_HIDE);
            *result = 0;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
};
} // namespace

// Pre-translation starts at the window the key is meant for and climbs through its parent to the
// main window. Dispatch comes last and happens when none of them returned TRUE.
TEST(MessageLoop, KeyReachesButtonThenPopupThenMainWindow)
{
    Log log;
    TestApp app;
    Recording<CDialog> main(&log, "main");
    Recording<CDialog> popup(&log, "popup");
    Recording<CButton> button(&log, "button");
    app.m_pMainWnd = &main;
    ASSERT_TRUE(main.Create(IDD_KIT_TEST));
    ASSERT_TRUE(popup.Create(IDD_KIT_TEST));
    ASSERT_TRUE(button.SubclassDlgItem(IDC_KIT_BUTTON, &popup));

    ASSERT_TRUE(::PostMessageW(button.m_hWnd, WM_KEYDOWN, 'A', 0));
    PumpFor(50);
    EXPECT_EQ(log, (Log{"button", "popup", "main", "button dispatched"}));

    log.clear();
    popup.m_consume = TRUE;
    ASSERT_TRUE(::PostMessageW(button.m_hWnd, WM_KEYDOWN, 'A', 0));
    PumpFor(50);
    EXPECT_EQ(log, (Log{"button", "popup"})) << "a consumed message is neither passed on nor dispatched";
}

TEST(MessageLoop, UnownedWindowStillGivesTheMainWindowAChance)
{
    Log log;
    TestApp app;
    Recording<CDialog> main(&log, "main");
    Recording<CDialog> other(&log, "other");
    ASSERT_TRUE(other.Create(IDD_KIT_TEST)); // before there is a main window: owned by nobody
    // Set too late to give the first dialog an owner, since that is settled in Create. The main
    // window is therefore reached as the application's main window, not by climbing.
    app.m_pMainWnd = &main;
    ASSERT_TRUE(main.Create(IDD_KIT_TEST));
    ASSERT_TRUE(::PostMessageW(other.m_hWnd, WM_KEYDOWN, 'A', 0));
    PumpFor(50);
    EXPECT_EQ(log, (Log{"other", "main", "other dispatched"}));
}

TEST(MessageLoop, InitInstanceFalseEndsWithZeroAndNoLoop)
{
    TestApp app;
    app.m_initResult = FALSE;
    // A probe: a running loop would take this message off the queue. Finding it after AfxWinMain
    // returns shows that no loop ran, and PM_REMOVE keeps it from reaching later tests.
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 5, 0, 0));
    EXPECT_EQ(AfxWinMain(), 0);
    MSG message{};
    EXPECT_TRUE(::PeekMessageW(&message, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE)) << "no loop ran";
}

TEST(MessageLoop, QuitCodeIsTheExitCode)
{
    // InitInstance posts 7 and returns TRUE, the loop reads WM_QUIT with 7 as its wParam, and
    // AfxWinMain returns that value.
    TestApp app;
    app.m_quitCode = 7;
    EXPECT_EQ(AfxWinMain(), 7);
}

TEST(MessageLoop, CurrentApplicationFollowsItsLifetime)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
    }
    // The pointer must be cleared again, because dialogs created in later tests take their default
    // owner from the current application.
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(ModelessDialog, EndingHidesWithoutDestroying)
{
    enum Way
    {
        Escape,
        Ok,
        Close
    };
    for (Way way : {Escape, Ok, Close})
    {
        CountingDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
        dialog.ShowWindow(SW_SHOWNA);
        ASSERT_TRUE(dialog.IsWindowVisible());
        switch (way)
        {
        case Escape: // through the loop's IsDialogMessage
            ::PostMessageW(dialog.GetDlgItem(IDC_KIT_BUTTON), WM_KEYDOWN, VK_ESCAPE, 0);
            break;
        case Ok: dialog.SendMessage(WM_COMMAND, IDOK, 0); break;
        case Close: dialog.SendMessage(WM_CLOSE); break;
        }
        // Escape is only posted, so the dialog hides once the pump has handled the key. The two
        // sent messages have done their work before this line, and the wait then ends at once.
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }, 2000)) << way;
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd)) << way;
        // Ending a modeless dialog leaves both the window and its handle map entry in place, so
        // the same object can be shown again.
        EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog) << way;
        EXPECT_EQ(dialog.m_oks, way == Ok ? 1 : 0) << way;
        EXPECT_EQ(dialog.m_cancels, way == Ok ? 0 : 1) << way;
    }
}

TEST(ModelessDialog, NullParentMeansOwnedByTheMainWindow)
{
    CDialog before;
    ASSERT_TRUE(before.Create(IDD_KIT_TEST));
    EXPECT_EQ(::GetWindow(before.m_hWnd, GW_OWNER), nullptr) << "no application, no owner";

    // Locals are destroyed in reverse order: child, popup, main, then the application. Each owned
    // window is gone before its owner, which would otherwise take it down as well.
    TestApp app;
    CDialog main;
    app.m_pMainWnd = &main;
    ASSERT_TRUE(main.Create(IDD_KIT_TEST));
    EXPECT_EQ(::GetWindow(main.m_hWnd, GW_OWNER), nullptr) << "the main window does not own itself";
    CDialog popup;
    ASSERT_TRUE(popup.Create(IDD_KIT_TEST));
    EXPECT_EQ(::GetWindow(popup.m_hWnd, GW_OWNER), main.m_hWnd);
    CDialog child;
    ASSERT_TRUE(child.Create(IDD_KIT_TEST, &popup));
    EXPECT_EQ(::GetWindow(child.m_hWnd, GW_OWNER), popup.m_hWnd);
}

TEST(ModelessDialog, VisibleTemplateStaysHiddenWhileShowingIsStripped)
{
    CDialog plain;
    ASSERT_TRUE(plain.Create(IDD_KIT_VISIBLE));
    EXPECT_TRUE(plain.IsWindowVisible()) << "the template is visible";

    HiddenUntilShownDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_VISIBLE));
    PumpFor(20);
    EXPECT_FALSE(dialog.IsWindowVisible());
    dialog.m_shown = true;
    dialog.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST(ModelessDialog, MissingTemplateCreatesNothing)
{
    CDialog dialog;
    EXPECT_FALSE(dialog.Create(12345));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(Subclassing, ClickOnASubclassedButtonReachesTheDialogOnce)
{
    CountingDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
    CButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_KIT_BUTTON, &dialog));
    EXPECT_EQ(CWnd::FromHandlePermanent(button.m_hWnd), &button);
    // BM_CLICK makes the button send its parent a click notification. The count would be 2 if the
    // subclassed button and the dialog both passed it to OnClicked.
    button.SendMessage(BM_CLICK);
    PumpFor(20);
    EXPECT_EQ(dialog.m_clicks, 1);
}

TEST(Subclassing, MissingItemAndSecondAttachAreRefused)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
    CButton missing;
    EXPECT_FALSE(missing.SubclassDlgItem(4242, &dialog));
    EXPECT_EQ(missing.m_hWnd, nullptr);

    CButton first, second;
    ASSERT_TRUE(first.SubclassDlgItem(IDC_KIT_BUTTON, &dialog));
    // The item already belongs to another object. The refusal must leave the second object empty
    // and the first one's map entry untouched.
    EXPECT_FALSE(second.SubclassDlgItem(IDC_KIT_BUTTON, &dialog));
    EXPECT_EQ(second.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(first.m_hWnd), &first);
    EXPECT_FALSE(first.SubclassDlgItem(IDC_KIT_TEXT, &dialog)) << "one window per object";
}

TEST(Subclassing, UnsubclassedItemRunsItsOwnProcedureAgain)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
    HWND item = dialog.GetDlgItem(IDC_KIT_BUTTON);
    // Kept to prove that the wrapper's destructor puts back this very procedure. A leftover one
    // would go on running for a window that no longer has an object.
    const LONG_PTR original = ::GetWindowLongPtrW(item, GWLP_WNDPROC);
    {
        CButton button;
        ASSERT_TRUE(button.SubclassDlgItem(IDC_KIT_BUTTON, &dialog));
        EXPECT_NE(::GetWindowLongPtrW(item, GWLP_WNDPROC), original);
    }
    EXPECT_TRUE(::IsWindow(item)) << "a subclassed item outlives its wrapper";
    EXPECT_EQ(::GetWindowLongPtrW(item, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(item), nullptr);
}

TEST(Subclassing, DestroyedWindowMapsToNoObject)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
    CButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_KIT_BUTTON, &dialog));
    // Both handles are copied first because destroying the dialog also destroys its button and
    // sets each object's m_hWnd to null. Windows may reuse handle values, so a stale map entry
    // could lead to the wrong object.
    HWND dialogWindow = dialog.m_hWnd;
    HWND buttonWindow = button.m_hWnd;
    ASSERT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(CWnd::FromHandlePermanent(dialogWindow), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(buttonWindow), nullptr);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(button.m_hWnd, nullptr);
}

// The counterpart of a subclassed item: a window made by Create goes away with its object.
TEST(Subclassing, ObjectDestroysTheWindowItCreated)
{
    HWND window = nullptr;
    {
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
        window = dialog.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(window));
}

TEST(KitWindow, HiddenPopupOfTheKitsClassReceivesMessages)
{
    class Receiver : public CWnd
    {
    public:
        int m_appMessages = 0;
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
        {
            if (message == WM_APP + 1)
            {
                // Returning TRUE ends the handling, and the value stored in result is what
                // SendMessage gives back, here 42.
                ++m_appMessages;
                *result = 42;
                return TRUE;
            }
            return CWnd::OnWndMsg(message, wParam, lParam, result);
        }
    } receiver;
    ASSERT_TRUE(receiver.CreateEx(0, L"", WS_POPUP, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(receiver.IsWindowVisible());
    wchar_t className[64] = {};
    ::GetClassNameW(receiver.m_hWnd, className, 64);
    EXPECT_STREQ(className, L"NuvKitWindow");
    EXPECT_EQ(receiver.SendMessage(WM_APP + 1), 42);
    EXPECT_EQ(receiver.m_appMessages, 1);
    EXPECT_EQ(receiver.SendMessage(WM_APP + 2), 0) << "the default is DefWindowProc";
}

TEST(KitWindow, WrapperCallsReachTheWindow)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_KIT_TEST));
    dialog.SetWindowText(L"BatteryStatus");
    EXPECT_EQ(dialog.GetWindowText(256), L"BatteryStatus");
    // The limit counts characters without the terminator: 7 yields all of "Battery". The Win32
    // call of the same name counts the terminator and would stop at six.
    EXPECT_EQ(dialog.GetWindowText(7), L"Battery");
    EXPECT_EQ(::FindWindowW(nullptr, L"BatteryStatus"), dialog.m_hWnd);

    // The first argument holds the bits to clear, the second the bits to set.
    EXPECT_TRUE(dialog.ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW));
    EXPECT_TRUE(dialog.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(dialog.GetExStyle() & WS_EX_APPWINDOW);

    // Puts the window off centre with a known size, so that CenterWindow has to move it and must
    // keep it 200 wide.
    dialog.SetWindowPos(nullptr, 10, 20, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    dialog.CenterWindow(::GetDesktopWindow());
    RECT rect{};
    dialog.GetWindowRect(&rect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(dialog.m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_EQ(rect.right - rect.left, 200);
    // Centring is measured against the work area, which leaves out the taskbar, not the whole
    // monitor. One pixel of slack covers the halving of odd sizes.
    EXPECT_NEAR((rect.left + rect.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2, 1);
}
