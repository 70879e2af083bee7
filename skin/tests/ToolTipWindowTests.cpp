/*
 * Runs the tooltip wrapper against a real tooltip control and checks the outcome by asking the
 * control, through messages and extended styles, as well as the wrapper. The fixture supplies an
 * owner window, which has to exist before Create. Tools are then added, changed or deleted by the
 * id that AddTool returns.
 */
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "NuvToolTipWindow.h"

namespace
{
class ToolTipWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        // A fatal failure here keeps the test body from running without an owner.
        ASSERT_NE(m_owner, nullptr);
    }
    void TearDown() override
    {
        // The control goes first, because destroying an owner window also destroys the windows it
        // owns.
        m_toolTip.Destroy();
        ::DestroyWindow(m_owner);
    }
    LRESULT ToolCount() { return ::SendMessageW(m_toolTip.GetWindow(), TTM_GETTOOLCOUNT, 0, 0); }

    HWND m_owner = nullptr;
    NuvToolTipWindow m_toolTip;
};

TEST_F(ToolTipWindow, AnEmptyTextAddsNoToolAndUsesNoId)
{
    ASSERT_NE(m_toolTip.Create(m_owner, ::GetModuleHandleW(nullptr)), nullptr);
    const RECT rect{0, 0, 10, 10};
    EXPECT_EQ(m_toolTip.AddTool(rect, L""), -1);
    EXPECT_EQ(m_toolTip.AddTool(rect, nullptr), -1);
    // The two refused calls must not advance the counter, so the first real tool still gets id 0.
    EXPECT_EQ(m_toolTip.GetNextToolId(), 0u);
    EXPECT_EQ(ToolCount(), 0);
    EXPECT_EQ(m_toolTip.AddTool(rect, L"tip"), 0);
    EXPECT_EQ(ToolCount(), 1);
}

TEST_F(ToolTipWindow, IdsContinueAcrossDestroyAndCreate)
{
    const RECT rect{0, 0, 10, 10};
    ASSERT_NE(m_toolTip.Create(m_owner, nullptr), nullptr);
    EXPECT_EQ(m_toolTip.AddTool(rect, L"a"), 0);
    EXPECT_EQ(m_toolTip.AddTool(rect, L"b"), 1);
    m_toolTip.Destroy();
    EXPECT_EQ(m_toolTip.GetWindow(), nullptr);
    ASSERT_NE(m_toolTip.Create(m_owner, nullptr), nullptr);
    // Ids 0 and 1 were used by the destroyed control; the counter lives in the wrapper and carries
    // on at 2.
    EXPECT_EQ(m_toolTip.AddTool(rect, L"c"), 2);
    EXPECT_EQ(ToolCount(), 1); // the new control holds only its own tool
    m_toolTip.DeleteTool(2);
    EXPECT_EQ(ToolCount(), 0);
}

TEST_F(ToolTipWindow, RightToLeftBeforeCreateLaysTheControlOutRightToLeft)
{
    ASSERT_NE(m_toolTip.Create(m_owner, nullptr), nullptr);
    EXPECT_FALSE(::GetWindowLongW(m_toolTip.GetWindow(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    m_toolTip.Destroy();

    // Called while no control exists; the setting takes effect in the next Create.
    m_toolTip.SetRightToLeft();
    ASSERT_NE(m_toolTip.Create(m_owner, nullptr), nullptr);
    EXPECT_TRUE(::GetWindowLongW(m_toolTip.GetWindow(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(::GetWindowLongW(m_toolTip.GetWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(ToolTipWindow, UpdatedTextIsWhatTheControlShows)
{
    ASSERT_NE(m_toolTip.Create(m_owner, nullptr), nullptr);
    const int32_t id = m_toolTip.AddTool(RECT{0, 0, 10, 10}, L"before");
    m_toolTip.UpdateToolText(static_cast<uint32_t>(id), L"after");
    wchar_t text[32] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    // The control finds a tool by the pair of window and id, so both must match what AddTool
    // registered.
    info.hwnd = m_owner;
    info.uId = static_cast<UINT_PTR>(id);
    // The control copies the text into this buffer; the 32 sent with the message is its size in
    // characters.
    info.lpszText = text;
    ::SendMessageW(m_toolTip.GetWindow(), TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"after");
}
} // namespace
