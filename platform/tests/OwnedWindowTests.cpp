// The owned hidden window: which messages find their owner.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "NuvOwnedWindow.h"

namespace
{
constexpr wchar_t kClass[] = L"NuvOwnedWindowTests";

struct Owner
{
    // Each message the window got, and whether its owner was found.
    std::vector<std::pair<UINT, bool>> seen;
};

Owner* g_lastOwnerOfNcDestroy = nullptr;
bool g_ownerFoundAfterNcDestroy = false;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Owner* owner = nuv::TrackWindowOwnerAs<Owner>(window, message, lParam);
    if (owner)
        owner->seen.emplace_back(message, true);
    if (message == WM_NCDESTROY)
    {
        g_lastOwnerOfNcDestroy = owner;
        g_ownerFoundAfterNcDestroy = ::GetWindowLongPtrW(window, GWLP_USERDATA) != 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool Saw(const Owner& owner, UINT message)
{
    for (const auto& entry : owner.seen)
    {
        if (entry.first == message)
            return true;
    }
    return false;
}

TEST(OwnedWindow, TheOwnerIsFoundFromCreationToTheLastMessage)
{
    Owner owner;
    g_lastOwnerOfNcDestroy = nullptr;
    HWND window = nuv::CreateOwnedWindow(kClass, &Procedure, &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Saw(owner, WM_NCCREATE));
    EXPECT_TRUE(Saw(owner, WM_CREATE));
    // Never a message-only window: session and device broadcasts reach
    // top-level windows only.
    EXPECT_EQ(::GetAncestor(window, GA_PARENT), ::GetDesktopWindow());
    EXPECT_EQ(::FindWindowW(kClass, nullptr), window);
    ASSERT_TRUE(::DestroyWindow(window));
    EXPECT_EQ(g_lastOwnerOfNcDestroy, &owner);
    EXPECT_FALSE(g_ownerFoundAfterNcDestroy);
}

TEST(OwnedWindow, ADetachedWindowGoesWithoutItsOwner)
{
    // The class is registered already: a second object of it still gets a window.
    Owner first, second;
    HWND a = nuv::CreateOwnedWindow(kClass, &Procedure, &first);
    HWND b = nuv::CreateOwnedWindow(kClass, &Procedure, &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    nuv::DetachWindowOwner(a);
    first.seen.clear();
    ::SendMessageW(a, WM_USER, 0, 0);
    EXPECT_TRUE(first.seen.empty());
    ::SendMessageW(b, WM_USER, 0, 0);
    EXPECT_TRUE(Saw(second, WM_USER));

    second.seen.clear();
    nuv::DestroyOwnedWindow(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(Saw(second, WM_DESTROY));
    EXPECT_FALSE(Saw(second, WM_NCDESTROY));
    nuv::DestroyOwnedWindow(a);
    HWND none = nullptr;
    nuv::DestroyOwnedWindow(none);
}
} // namespace
