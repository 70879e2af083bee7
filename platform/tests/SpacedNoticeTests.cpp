// The spaced notice: a change that comes while the hold is let go is still
// answered, and another program's flood of the notice's message costs a
// bounded number of answers, not one each.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "NuvOwnedWindow.h"
#include "NuvScopedWin.h"
#include "NuvSpacedNotice.h"

namespace
{
constexpr wchar_t kClass[] = L"NuvSpacedNoticeTests";
constexpr UINT kNoticeMessage = WM_APP + 7;
constexpr UINT_PTR kTimer = 5;
constexpr UINT kSpacingMs = 30;
constexpr DWORD kBoundMs = 5000;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)nuv::TrackWindowOwner(window, message, lParam);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class SpacedNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = nuv::CreateOwnedWindow(kClass, &Procedure, this);
        ASSERT_TRUE(m_window);
    }

    HWND Window() const { return m_window.Get(); }

    // The notice's message taken off the queue, as the window would take it.
    bool TakeQueuedNotice()
    {
        MSG message;
        return ::PeekMessageW(&message, Window(), kNoticeMessage, kNoticeMessage, PM_REMOVE) != FALSE;
    }

    // The window procedure's part, as the back end and the panel write it:
    // each answer is one read of what the notice is about. Runs until a turn
    // of the timer finds nothing changed and lets go (true), or the bound.
    bool AnswerUntilFree(nuv::SpacedNotice& notice, int& answers)
    {
        const ULONGLONG end = ::GetTickCount64() + kBoundMs;
        while (::GetTickCount64() < end)
        {
            MSG message;
            if (!::PeekMessageW(&message, Window(), 0, 0, PM_REMOVE))
            {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
                continue;
            }
            if (message.message == kNoticeMessage)
                answers += notice.Taken(Window()) ? 1 : 0;
            else if (message.message == WM_TIMER && message.wParam == notice.Timer())
            {
                if (!notice.Due(Window()))
                    return true;
                ++answers;
            }
            else
                ::DispatchMessageW(&message);
        }
        return false;
    }

    // The notice's own timer message, once Windows made it.
    bool TakeOwnTimer(const nuv::SpacedNotice& notice)
    {
        const ULONGLONG end = ::GetTickCount64() + kBoundMs;
        while (::GetTickCount64() < end)
        {
            MSG message;
            if (::PeekMessageW(&message, Window(), WM_TIMER, WM_TIMER, PM_REMOVE) && message.wParam == notice.Timer())
                return true;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return false;
    }

    nuv::ScopedOwnedWindow m_window;
};

TEST_F(SpacedNoticeTest, AChangeBetweenTheLookAndTheReleaseIsAnswered)
{
    nuv::SpacedNotice notice(kTimer, kSpacingMs);
    ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
    ASSERT_TRUE(TakeQueuedNotice());
    ASSERT_TRUE(notice.Taken(Window()));
    ASSERT_TRUE(TakeOwnTimer(notice));

    // The timer's turn finds nothing changed since the read; the source, on
    // its own thread, fires after that look and before the hold is let go,
    // so its Notify finds the notice held and posts nothing.
    bool fired = false;
    notice.SetBeforeReleaseForTesting([&] {
        std::thread source([&] { fired = notice.Notify(Window(), kNoticeMessage); });
        source.join();
    });
    const bool answeredAtOnce = notice.Due(Window());
    notice.SetBeforeReleaseForTesting({});
    ASSERT_TRUE(fired);
    const bool posted = TakeQueuedNotice();
    EXPECT_TRUE(answeredAtOnce || posted) << "the change is never answered";

    // Not held for good either: once a turn finds nothing new, the next
    // change posts at once.
    int answers = 0;
    if (posted)
        answers += notice.Taken(Window()) ? 1 : 0;
    ASSERT_TRUE(AnswerUntilFree(notice, answers));
    ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
    EXPECT_TRUE(TakeQueuedNotice());
}

TEST_F(SpacedNoticeTest, AnotherProgramsFloodCostsTwoAnswers)
{
    constexpr int kFlood = 2000;
    const struct
    {
        const char* name;
        // The source's own notice is queued ahead of the flood.
        bool ownNoticeFirst;
    } cases[] = {{"the notice free", false}, {"the source's notice queued first", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nuv::SpacedNotice notice(kTimer, kSpacingMs);
        if (c.ownNoticeFirst)
        {
            ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
        }
        std::thread sender([&] {
            for (int i = 0; i < kFlood; ++i)
                ASSERT_TRUE(::PostMessageW(Window(), kNoticeMessage, 5, 0));
        });
        sender.join();
        // The flood's first message is answered at once, the rest only
        // marks a change for the timer, which answers once after the last.
        int answers = 0;
        ASSERT_TRUE(AnswerUntilFree(notice, answers));
        EXPECT_EQ(answers, 2);

        // And the notice is free again: the source's next change is answered
        // at once, from its own post.
        ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
        ASSERT_TRUE(TakeQueuedNotice());
        EXPECT_TRUE(notice.Taken(Window()));
        ASSERT_TRUE(AnswerUntilFree(notice, answers));
    }
}

TEST_F(SpacedNoticeTest, ATimerPostedBeforeTheSpacingHasPassedChangesNothing)
{
    // Long enough that the forged timers below all come well before it ends.
    constexpr UINT kLongSpacingMs = 400;
    const struct
    {
        const char* name;
        bool changedMeanwhile; // the source fired after the answer
    } cases[] = {{"nothing changed since the answer", false}, {"a change waits for the spacing", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nuv::SpacedNotice notice(kTimer, kLongSpacingMs);
        ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
        ASSERT_TRUE(TakeQueuedNotice());
        ASSERT_TRUE(notice.Taken(Window()));
        const ULONGLONG answered = nuv::SpacingClockMs();
        if (c.changedMeanwhile)
        {
            ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
        }
        // Another program's timer messages of the notice's id: none answers,
        // and none lets the notice go.
        for (int i = 0; i < 50; ++i)
        {
            ASSERT_TRUE(::PostMessageW(Window(), WM_TIMER, kTimer, 0));
            MSG message;
            ASSERT_TRUE(::PeekMessageW(&message, Window(), WM_TIMER, WM_TIMER, PM_REMOVE));
            if (nuv::SpacingClockMs() - answered + 20 >= kLongSpacingMs)
                break; // a very slow machine: the rest would not be early
            EXPECT_FALSE(notice.Due(Window())) << "forged timer " << i << " answered";
        }
        // Still held: the source's next change posts nothing and waits for
        // the spacing.
        ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
        EXPECT_FALSE(TakeQueuedNotice()) << "a forged timer let the notice go";
        int answers = 0;
        ASSERT_TRUE(AnswerUntilFree(notice, answers));
        EXPECT_EQ(answers, 1);
        EXPECT_GE(nuv::SpacingClockMs() - answered + 20, kLongSpacingMs);
    }
}

TEST_F(SpacedNoticeTest, ChangesDuringAnotherProgramsFloodAreStillRead)
{
    // A flood taken while the timer spaces the answers: the source's changes
    // meanwhile are read at the timer's turn, not lost with the flood.
    nuv::SpacedNotice notice(kTimer, kSpacingMs);
    ASSERT_TRUE(::PostMessageW(Window(), kNoticeMessage, 0, 0));
    ASSERT_TRUE(TakeQueuedNotice());
    ASSERT_TRUE(notice.Taken(Window()));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(::PostMessageW(Window(), kNoticeMessage, 0, 0));
    ASSERT_TRUE(notice.Notify(Window(), kNoticeMessage));
    int answers = 0;
    ASSERT_TRUE(AnswerUntilFree(notice, answers));
    EXPECT_EQ(answers, 1);
}
} // namespace
