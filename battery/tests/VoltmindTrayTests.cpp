// The tray icon through a recording shell: what is added, changed and
// deleted, a refused add, and the taskbar being created again.
#include <gtest/gtest.h>

#include "VoltmindMessages.h"
#include "VoltmindTestSupport.h"
#include "resource.h"

using namespace voltmind_test;

namespace
{
// Follows the tray icon through the shell calls it causes. Each test builds the dialog over
// m_shell, changes something by a click, a hotkey or the TaskbarCreated message, whose number
// RegisterWindowMessageW gives for its name, and then checks the order and content of the recorded
// calls. The answers in m_shell must be set before the step they are meant for. The shell outlives
// the dialog, so calls made during destruction can still be read.
UINT TaskbarCreated()
{
    return ::RegisterWindowMessageW(L"TaskbarCreated");
}

class Tray : public VoltmindTest
{
};
} // namespace

TEST_F(Tray, AddedOnceThenOnlyModified)
{
    ASSERT_TRUE(Build());
    ASSERT_GE(m_shell.calls.size(), 1u);
    // A reference into the vector: the next recorded call may move the elements, so it is used
    // only before the clicks below.
    const RecordingShell::Call& add = m_shell.calls[0];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.record.cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V3_SIZE));
    // The two handles in the structure are 4 bytes wider each on 64 bits, and each brings 4 bytes
    // of padding: 952 + 8 + 8 = 968.
    EXPECT_EQ(add.record.cbSize, sizeof(void*) == 8 ? 968u : 952u);
    EXPECT_EQ(add.record.hWnd, Dialog().m_hWnd) << "notifications go to the main dialog";
    EXPECT_EQ(add.record.uID, 128u);
    EXPECT_EQ(add.record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.record.uCallbackMessage, 0x80AAu);
    EXPECT_STREQ(add.record.szTip, L"");
    EXPECT_FALSE(Dialog().GetTray().IsHidden());

    ASSERT_EQ(m_shell.calls.size(), 2u) << "then the mode's icon";
    EXPECT_EQ(m_shell.calls[1].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(m_shell.calls[1].record.uFlags, static_cast<UINT>(NIF_ICON));
    EXPECT_TRUE(IconMatchesResource(m_shell.calls[1].icon, IDI_TRAY_FULL));

    Click(IDC_SMART_BUTTON);
    Click(IDC_FULL_BUTTON);
    Post(VOLTM_HOTKEY, 0x81, 0x39);
    // The two calls from building plus one for each of the three changes, so indexes 2 to 4 are
    // Smart, Full and Smart in turn.
    ASSERT_EQ(m_shell.calls.size(), 5u);
    EXPECT_TRUE(IconMatchesResource(m_shell.calls[2].icon, IDI_TRAY_SMART));
    EXPECT_TRUE(IconMatchesResource(m_shell.calls[3].icon, IDI_TRAY_FULL));
    EXPECT_TRUE(IconMatchesResource(m_shell.calls[4].icon, IDI_TRAY_SMART));
    EXPECT_EQ(m_shell.Count(NIM_ADD), 1);
    EXPECT_EQ(m_shell.Count(NIM_DELETE), 0) << "the icon changes without being removed";
}

TEST_F(Tray, ALeftClickReachesTheDialogAsTheTrayMessage)
{
    ASSERT_TRUE(Build());
    // Window, message and id are taken from the tray's own record, so the posted click takes the
    // route the shell would use.
    const NOTIFYICONDATAW& record = Dialog().GetTray().GetRecord();
    ::PostMessageW(record.hWnd, record.uCallbackMessage, record.uID, WM_LBUTTONDOWN);
    Pump(50);
    EXPECT_TRUE(Dialog().IsWindowVisible());
    EXPECT_EQ(Dialog().SendMessage(VOLTM_TRAYNOTIFY, kVoltmindTrayIconId, WM_RBUTTONDOWN), 1)
        << "no menu: other notifications are only answered";
    EXPECT_TRUE(Dialog().IsWindowVisible());
}

TEST_F(Tray, RefusedAddKeepsTheIconHiddenUntilTheTaskbarReturns)
{
    m_shell.addResult = FALSE;
    ASSERT_TRUE(Build());
    EXPECT_TRUE(Dialog().GetTray().IsHidden());
    // A single call: after a refused add, the mode's icon is not sent as a modify.
    EXPECT_EQ(m_shell.calls.size(), 1u);
    Click(IDC_SMART_BUTTON);
    EXPECT_EQ(m_shell.calls.size(), 1u) << "a hidden icon changes only in the record";
    EXPECT_TRUE(IconMatchesResource(Dialog().GetTray().GetRecord().hIcon, IDI_TRAY_SMART));

    // The answer has to change before the message is sent, because the add is tried again while it
    // is handled.
    m_shell.addResult = TRUE;
    Dialog().GetTray().SendMessage(TaskbarCreated());
    ASSERT_EQ(m_shell.calls.size(), 2u);
    const RecordingShell::Call& add = m_shell.calls[1];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.record.uCallbackMessage, 0x80AAu);
    // Smart was chosen while the icon was hidden, so the new add must take the icon from the
    // record and not the one refused first.
    EXPECT_TRUE(IconMatchesResource(add.icon, IDI_TRAY_SMART)) << "the current mode's icon";
    EXPECT_FALSE(Dialog().GetTray().IsHidden());
    Click(IDC_FULL_BUTTON);
    // Once the add has succeeded, a mode change reaches the shell again, and as a modify.
    EXPECT_EQ(m_shell.calls.back().message, static_cast<DWORD>(NIM_MODIFY));
}

TEST_F(Tray, TaskbarCreatedAddsALostIconAndModifiesOneStillThere)
{
    ASSERT_TRUE(Build());
    // Explorer restarted and lost the icon: the add succeeds.
    Dialog().GetTray().SendMessage(TaskbarCreated());
    EXPECT_EQ(m_shell.calls.back().message, static_cast<DWORD>(NIM_ADD));
    EXPECT_FALSE(Dialog().GetTray().IsHidden());

    // The shell still has it: the add is refused and the icon is brought up to date.
    m_shell.addResult = FALSE;
    const size_t before = m_shell.calls.size();
    Dialog().GetTray().SendMessage(TaskbarCreated());
    // Two calls for one message: the refused add at index before, then the modify at before + 1.
    ASSERT_EQ(m_shell.calls.size(), before + 2);
    EXPECT_EQ(m_shell.calls[before].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(m_shell.calls[before + 1].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_FALSE(Dialog().GetTray().IsHidden());

    // Neither works: hidden again, until the next time.
    m_shell.modifyResult = FALSE;
    // addResult is still FALSE from the step above, so both the add and the modify are refused
    // here.
    Dialog().GetTray().SendMessage(TaskbarCreated());
    EXPECT_TRUE(Dialog().GetTray().IsHidden());
    EXPECT_EQ(m_shell.Count(NIM_DELETE), 0);
}

TEST_F(Tray, DestructionDeletesTheIcon)
{
    ASSERT_TRUE(Build());
    // Kept before the reset below, since Dialog() dereferences m_dialog, which is null afterwards.
    HWND trayWindow = Dialog().GetTray().m_hWnd;
    ASSERT_TRUE(::IsWindow(trayWindow));
    wchar_t className[64] = {};
    ::GetClassNameW(trayWindow, className, 64);
    EXPECT_STREQ(className, L"NuvKitWindow");
    EXPECT_FALSE(::IsWindowVisible(trayWindow));
    m_dialog.reset();
    ASSERT_FALSE(m_shell.calls.empty());
    EXPECT_EQ(m_shell.calls.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(m_shell.calls.back().record.uID, 128u);
    EXPECT_EQ(m_shell.Count(NIM_DELETE), 1);
    EXPECT_FALSE(::IsWindow(trayWindow));
}

TEST_F(Tray, AnIconNeverAddedIsNotDeleted)
{
    m_shell.addResult = FALSE;
    ASSERT_TRUE(Build());
    m_dialog.reset();
    // The add was refused, so the shell holds no icon, and destroying the dialog must not ask for
    // one to be removed.
    EXPECT_EQ(m_shell.Count(NIM_DELETE), 0);
}
