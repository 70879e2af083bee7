// Under Xvfb with Wine's own tray: the test panel's icon, its menu and
// double click, and a screen capture.
#include <windows.h>

#include <gtest/gtest.h>

#include "NuvPanelResources.h"
#include "PanelFixture.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
class PanelDisplayTest : public PanelFixture
{
};

TEST_F(PanelDisplayTest, TestPanelInWinesTray)
{
    NuvShellState::Instance().m_trayIcon = true;
    const int before = WineTrayIconCount();
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    EXPECT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before + 1; }));

    // A right click opens the menu (closed by the recorder).
    {
        MenuRecorder menus;
        ASSERT_TRUE(ClickWineTrayIcon(before, WM_RBUTTONDOWN));
        EXPECT_TRUE(PumpUntil([&] { return !menus.Menus().empty(); }));
        PumpFor(100);
        ASSERT_FALSE(menus.Menus().empty());
        EXPECT_EQ(menus.Menus()[0].items.size(), 4u);
    }
    // A double click shows the hidden panel.
    EXPECT_FALSE(::IsWindowVisible(panel.GetWindow()));
    ASSERT_TRUE(ClickWineTrayIcon(before, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetWindow()) != FALSE; }));

    // "TaskbarCreated" keeps one icon.
    ::SendMessageW(panel.GetWindow(), NuvTaskbarCreatedMessage(), 0, 0);
    PumpFor(200);
    EXPECT_EQ(WineTrayIconCount(), before + 1);

    panel.Quit();
    EXPECT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before; }));
}

// Both of the icon's ways back restore a minimised panel: the menu's
// restore item (offered, as a minimised window is one to bring back) and a
// double click.
TEST_F(PanelDisplayTest, AMinimisedPanelComesBackByWinesTray)
{
    NuvShellState::Instance().m_trayIcon = true;
    const int before = WineTrayIconCount();
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    ASSERT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before + 1; }));
    const HWND window = panel.GetWindow();
    const auto restored = [&] { return ::IsWindowVisible(window) && !::IsIconic(window); };
    for (const bool byMenu : {true, false})
    {
        SCOPED_TRACE(byMenu ? "the menu's restore item" : "a double click");
        panel.Show(true, 0);
        ASSERT_TRUE(PumpUntil(restored, 5000));
        ::ShowWindow(window, SW_MINIMIZE);
        ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(window) != FALSE; }, 5000));
        if (byMenu)
        {
            MenuRecorder menus;
            menus.Choose(IDM_NUV_TRAY_RESTORE);
            ASSERT_TRUE(ClickWineTrayIcon(before, WM_RBUTTONDOWN));
            ASSERT_TRUE(PumpUntil([&] { return !menus.Menus().empty(); }));
            bool offered = false;
            for (const auto& item : menus.Menus()[0].items)
                offered = offered || (item.id == IDM_NUV_TRAY_RESTORE && !item.grayed);
            EXPECT_TRUE(offered);
            EXPECT_TRUE(PumpUntil(restored, 5000));
        }
        else
        {
            ASSERT_TRUE(ClickWineTrayIcon(before, WM_LBUTTONDBLCLK));
            EXPECT_TRUE(PumpUntil(restored, 5000));
        }
        RECT rect{};
        ::GetWindowRect(window, &rect);
        EXPECT_NE(rect.left, -32000);
    }
    panel.Quit();
    EXPECT_TRUE(PumpUntil([&] { return WineTrayIconCount() == before; }));
}

TEST_F(PanelDisplayTest, CaptureShowsTheWindow)
{
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    panel.Show(true, 0);
    panel.Invalidate();
    // The X server shows the window in its own time.
    (void)PumpUntil([&] { return !CaptureWindowPixels(panel.GetWindow()).IsUniform(); }, 5000);
    const CapturedPixels pixels = CaptureWindowPixels(panel.GetWindow());
    ASSERT_GT(pixels.width, 0);
    EXPECT_FALSE(pixels.IsUniform());
    nuv::testing::ScratchFolder folder(L"panel-shot");
    EXPECT_TRUE(CaptureWindowPng(panel.GetWindow(), folder.File(L"shot.png")));
    EXPECT_NE(::GetFileAttributesW(folder.File(L"shot.png").c_str()), INVALID_FILE_ATTRIBUTES);
}
} // namespace
