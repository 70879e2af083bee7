// The owned hidden window: which messages find their owner.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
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

// Kept outside Owner because the test reads them after the window is gone.
Owner* g_lastOwnerOfNcDestroy = nullptr;
bool g_ownerFoundAfterNcDestroy = false;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs before anything else for each message. The result can be null, as after a detach, and
    // the message then goes to DefWindowProcW unrecorded.
    Owner* owner = nuv::TrackWindowOwnerAs<Owner>(window, message, lParam);
    if (owner)
        owner->seen.emplace_back(message, true);
    if (message == WM_NCDESTROY)
    {
        g_lastOwnerOfNcDestroy = owner;
        // Read after the tracking call: on this last message the call still hands out the owner,
        // but the window's user data must already be zero.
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
    nuv::ScopedOwnedWindow created = nuv::CreateOwnedWindow(kClass, &Procedure, &owner);
    // Release gives up the window without detaching it, so the DestroyWindow below still finds the
    // owner. Left to the holder, the window would be detached first and WM_NCDESTROY would record
    // null.
    HWND window = created.Release();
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
    // Two owners on one class show that the owner belongs to the window, not to the class.
    nuv::ScopedOwnedWindow a = nuv::CreateOwnedWindow(kClass, &Procedure, &first);
    nuv::ScopedOwnedWindow b = nuv::CreateOwnedWindow(kClass, &Procedure, &second);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    nuv::DetachWindowOwner(a.Get());
    // Drops the messages of the creation, so that whatever is seen from here on arrived after the
    // detach.
    first.seen.clear();
    ::SendMessageW(a.Get(), WM_USER, 0, 0);
    EXPECT_TRUE(first.seen.empty());
    ::SendMessageW(b.Get(), WM_USER, 0, 0);
    EXPECT_TRUE(Saw(second, WM_USER));

    second.seen.clear();
    // Unlike the plain DestroyWindow in the test above, Reset detaches first: the window goes, yet
    // its owner sees neither destruction message.
    b.Reset();
    EXPECT_FALSE(b);
    EXPECT_FALSE(Saw(second, WM_DESTROY));
    EXPECT_FALSE(Saw(second, WM_NCDESTROY));
    a.Reset();
    nuv::ScopedOwnedWindow none;
    none.Reset();
}

TEST(OwnedWindow, TheHolderDestroysItsWindowDetachedWhenItGoesOrTakesAnother)
{
    enum class End
    {
        Scope,      // the holder goes
        Reset,      // reset to nothing
        MovedOver,  // another window assigned over it
        MovedAway,  // moved into a holder that goes
        Released,   // ownership given up: the window stays
    };
    const struct
    {
        const char* what;
        End end;
        // Whether the window is gone once the block around held has ended.
        bool destroyed;
    } cases[] = {
        {"the holder goes", End::Scope, true},
        {"reset", End::Reset, true},
        {"another window assigned over it", End::MovedOver, true},
        {"moved into a holder that goes", End::MovedAway, true},
        {"released", End::Released, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared outside the block so that both outlive the holder and its windows.
        Owner owner, other;
        HWND window = nullptr;
        {
            nuv::ScopedOwnedWindow held = nuv::CreateOwnedWindow(kClass, &Procedure, &owner);
            ASSERT_TRUE(held);
            window = held.Get();
            owner.seen.clear();
            switch (c.end)
            {
            case End::Scope:
                break;
            case End::Reset:
                held.Reset();
                EXPECT_FALSE(held);
                EXPECT_FALSE(::IsWindow(window));
                break;
            case End::MovedOver:
                // The second window is made before the assignment destroys the first, so the two
                // handles must differ. From here held owns the window of other, which goes at the
                // end of the block.
                held = nuv::CreateOwnedWindow(kClass, &Procedure, &other);
                ASSERT_TRUE(held);
                EXPECT_NE(held.Get(), window);
                EXPECT_FALSE(::IsWindow(window));
                break;
            case End::MovedAway:
            {
                // The taker goes at the closing brace of this case, so the window is already
                // destroyed when the check after the switch runs.
                nuv::ScopedOwnedWindow taker(std::move(held));
                EXPECT_FALSE(held);
                EXPECT_EQ(taker.Get(), window);
                EXPECT_TRUE(::IsWindow(window));
                break;
            }
            case End::Released:
                EXPECT_EQ(held.Release(), window);
                break;
            }
            // In the Scope case the holder is still alive here, so only the same check after the
            // block covers its destruction.
            EXPECT_TRUE(owner.seen.empty()) << "still found by the messages of its destruction";
        }
        EXPECT_EQ(::IsWindow(window) == FALSE, c.destroyed);
        EXPECT_TRUE(owner.seen.empty());
        // A released window still points at owner, so it must be destroyed before this pass ends
        // and owner with it.
        if (!c.destroyed)
            ::DestroyWindow(window);
    }
}
} // namespace
