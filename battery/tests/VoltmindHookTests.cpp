// The low-level keyboard hook: what it forwards when Windows calls it, that
// it always passes the event on, and one real key event through SendInput.
#include <gtest/gtest.h>

#include <vector>

#include "Hook.h"
#include "KitFramework.h"
#include "KitTestSupport.h"
#include "VoltmindMessages.h"

using nuv::kit::test::PumpFor;
using nuv::kit::test::PumpUntil;

namespace
{
// Takes the place of the main dialog as the hook's target window. It catches VOLTM_HOTKEY ahead of
// the normal dispatch and keeps the flags (wParam) and the scan code (lParam) in order of arrival.
// Every other message goes on to CWnd, which the window needs to be created and destroyed.
class Receiver : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> hotkeys;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == VOLTM_HOTKEY)
        {
            hotkeys.emplace_back(wParam, lParam);
            *result = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

struct NextCall
{
    int code;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<NextCall> g_next;

// Stands in for CallNextHookEx. The return value 77 is arbitrary but recognisable: getting it back
// from the hook procedure shows that the next hook's result is handed on unchanged.
LRESULT WINAPI RecordNext(HHOOK, int code, WPARAM wParam, LPARAM lParam)
{
    g_next.push_back({code, wParam, lParam});
    return 77;
}

// A hook installed before the program's: Windows calls it after the
// program's, so it sees a key only when the program passed it on.
std::vector<DWORD> g_sentinelScanCodes;
HHOOK g_sentinel = nullptr;
LRESULT CALLBACK Sentinel(int code, WPARAM wParam, LPARAM lParam)
{
    // Only HC_ACTION comes with a key event to read. Any other code is just passed along, as the
    // rules for hooks demand.
    if (code == HC_ACTION)
        g_sentinelScanCodes.push_back(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->scanCode);
    return ::CallNextHookEx(g_sentinel, code, wParam, lParam);
}

class Hook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_next.clear();
        ASSERT_TRUE(m_receiver.CreateEx(0, L"", WS_POPUP, 0, 0, 0, 0, nullptr));
    }
    // The replacement is static and outlives the CHook object, so without this the next test would
    // still call RecordNext and no event would reach the real chain.
    void TearDown() override { CHook::SetNextHookFunction(nullptr); }
    Receiver m_receiver;
};
} // namespace

TEST_F(Hook, ForwardsOnlyTheModeKeysAndAlwaysPassesTheEventOn)
{
    CHook hook;
    ASSERT_TRUE(hook.Install(m_receiver.m_hWnd));
    CHook::SetNextHookFunction(RecordNext);
    const struct
    {
        int code;
        DWORD flags;
        DWORD scanCode;
        bool posted;
    } cases[] = {
        {HC_ACTION, 0x01, 0x39, true},  {HC_ACTION, 0x81, 0x39, true}, {HC_ACTION, 0x81, 0x34, true},
        {HC_ACTION, 0x00, 0x39, false}, // the Space bar
        {HC_ACTION, 0x80, 0x39, false}, {HC_ACTION, 0x81, 0x1E, false},
        {-1, 0x81, 0x39, false},        // not an event: passed on untouched
    };
    for (const auto& c : cases)
    {
        m_receiver.hotkeys.clear();
        g_next.clear();
        KBDLLHOOKSTRUCT event{};
        event.vkCode = VK_SPACE;
        event.scanCode = c.scanCode;
        event.flags = c.flags;
        // The message has to agree with the flags: 0x81 has the release bit 0x80 and gives
        // WM_KEYUP, 0x01 lacks it and gives WM_KEYDOWN.
        const WPARAM kind = (c.flags & 0x80) ? WM_KEYUP : WM_KEYDOWN;
        // Called directly, so no real hook event is needed and g_next is filled when the call
        // returns. The hotkey is posted and arrives only while messages are pumped.
        EXPECT_EQ(LowLevelKeyboardProc(c.code, kind, reinterpret_cast<LPARAM>(&event)), 77) << "never swallowed";
        // The cases that forward nothing need the wait as well: without it an empty list would
        // prove nothing.
        PumpFor(20);
        ASSERT_EQ(g_next.size(), 1u);
        EXPECT_EQ(g_next[0].code, c.code);
        EXPECT_EQ(g_next[0].wParam, kind);
        // The same pointer must be passed on, not a copy of the event.
        EXPECT_EQ(g_next[0].lParam, reinterpret_cast<LPARAM>(&event));
        if (c.posted)
        {
            ASSERT_EQ(m_receiver.hotkeys.size(), 1u) << std::hex << c.flags << " " << c.scanCode;
            EXPECT_EQ(m_receiver.hotkeys[0].first, c.flags);
            EXPECT_EQ(m_receiver.hotkeys[0].second, static_cast<LPARAM>(c.scanCode));
        }
        else
        {
            EXPECT_TRUE(m_receiver.hotkeys.empty()) << std::hex << c.code << " " << c.flags << " " << c.scanCode;
        }
    }
}

TEST_F(Hook, ARealKeyEventReachesTheReceiverAndTheNextHook)
{
    g_sentinelScanCodes.clear();
    // Thread id 0 is required for a low-level hook. Windows calls it through the message loop of
    // the installing thread, so both hooks run only while this test pumps.
    g_sentinel = ::SetWindowsHookExW(WH_KEYBOARD_LL, Sentinel, ::GetModuleHandleW(nullptr), 0);
    ASSERT_NE(g_sentinel, nullptr);
    {
        CHook hook;
        ASSERT_TRUE(hook.Install(m_receiver.m_hWnd));
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = 0x39;
        // A release alone, given by scan code. Extended (0x01), injected (0x10) and released
        // (0x80) add up to the 0x91 expected below.
        input.ki.dwFlags = KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
        ASSERT_EQ(::SendInput(1, &input, sizeof(input)), 1u);
        // Ends as soon as the message is there; 3000 is only the upper limit.
        EXPECT_TRUE(PumpUntil([&] { return !m_receiver.hotkeys.empty(); }, 3000));
        ASSERT_EQ(m_receiver.hotkeys.size(), 1u);
        // An injected release: the receiver's exact 0x81 check ignores it.
        EXPECT_EQ(m_receiver.hotkeys[0].first, 0x91u);
        EXPECT_EQ(m_receiver.hotkeys[0].second, 0x39);
        EXPECT_TRUE(PumpUntil([&] { return !g_sentinelScanCodes.empty(); }, 3000));
        EXPECT_EQ(g_sentinelScanCodes, std::vector<DWORD>{0x39}) << "the key was passed on";
    }
    EXPECT_FALSE(CHook::IsInstalled()) << "the holder took its hook with it";
    ::UnhookWindowsHookEx(g_sentinel);
}

TEST_F(Hook, ReinstallingReplacesTheHook)
{
    CHook hook;
    ASSERT_TRUE(hook.Install(m_receiver.m_hWnd));
    Receiver second;
    ASSERT_TRUE(second.CreateEx(0, L"", WS_POPUP, 0, 0, 0, 0, nullptr));
    // Installed again on the same object without a removal in between. The key must then reach the
    // second window exactly once and the first one not at all.
    ASSERT_TRUE(hook.Install(second.m_hWnd));
    CHook::SetNextHookFunction(RecordNext);
    KBDLLHOOKSTRUCT event{};
    event.scanCode = 0x34;
    event.flags = 0x81;
    LowLevelKeyboardProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&event));
    PumpFor(20);
    EXPECT_TRUE(m_receiver.hotkeys.empty());
    EXPECT_EQ(second.hotkeys.size(), 1u);
}
