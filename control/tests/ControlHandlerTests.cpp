/*
 * Batches of control values pass down a tree of handlers: a handler's own hook sees the batch
 * first, and if it agrees the enabled children get it with the same source pointer. A batch sent
 * back into a handler still at work is dropped. Work asked for during a batch runs when the batch
 * ends, known by the address of a key; if it returns false or throws, it waits for a later batch's
 * end or a cancel. That waiting list is not tied to one handler, so a test must not leave work
 * there that refers to its locals.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ControlTestDoubles.h"

namespace
{
const NuvUTSControlSettings kBatch(1, NuvUTSControlValue("AURGLOB-Global Enable", 1));
// Its address stands for the sender; the number has no meaning.
const int kSender = 0;
} // namespace

TEST(ControlHandler, FalseHookStopsTheBatch)
{
    RecordingHandler parent, child;
    parent.RegisterHandler(&child);
    parent.m_result = false;
    // One recorded batch shows that the hook ran; its refusal ends the call before the child is
    // reached.
    EXPECT_FALSE(parent.SetControlValues(kBatch, &kSender));
    EXPECT_EQ(parent.m_batches.size(), 1u);
    EXPECT_TRUE(child.m_batches.empty());
}

TEST(ControlHandler, EnabledChildrenGetTheBatchOnceInKeyOrder)
{
    std::vector<std::string> log;
    std::vector<RecordingHandler> children;
    // Children are called in address order, and a vector stores its elements side by side, so a, b
    // and c have rising addresses. With separate locals the expected log could not be written
    // down.
    children.reserve(3);
    for (const char* tag : {"a", "b", "c"})
        children.emplace_back(&log, tag);
    RecordingHandler parent;
    // Registered in reverse, registered twice: still called once each, by address.
    for (int i = 2; i >= 0; --i)
        parent.RegisterHandler(&children[i]);
    // Must not make a second entry, or b would be logged twice.
    parent.RegisterHandler(&children[1]);

    EXPECT_TRUE(parent.SetControlValues(kBatch, &kSender));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    for (const RecordingHandler& child : children)
    {
        ASSERT_EQ(child.m_sources.size(), 1u);
        EXPECT_EQ(child.m_sources[0], &kSender);
        EXPECT_EQ(child.m_batches[0][0].m_name, "AURGLOB-Global Enable");
    }
}

TEST(ControlHandler, DisabledAndNeverRegisteredChildrenGetNothing)
{
    RecordingHandler parent, disabled, unregisteredOnly, nullChildHolder;
    parent.RegisterHandler(&disabled);
    parent.UnregisterHandler(&disabled);
    // Unregistering a handler that was not there must not leave an entry that gets batches.
    parent.UnregisterHandler(&unregisteredOnly);
    parent.RegisterHandler(nullptr);
    EXPECT_TRUE(parent.SetControlValues(kBatch, nullptr));
    EXPECT_TRUE(disabled.m_batches.empty());
    EXPECT_TRUE(unregisteredOnly.m_batches.empty());

    // Re-enabling an entry brings the child back.
    parent.RegisterHandler(&disabled);
    parent.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(disabled.m_batches.size(), 1u);
}

TEST(ControlHandler, ReentrantBatchIsDroppedAndTheHandlerRecovers)
{
    RecordingHandler handler, child;
    handler.RegisterHandler(&child);
    bool innerResult = false;
    const NuvUTSControlSettings inner(1, NuvUTSControlValue("AMHD-Enable", 0));
    handler.m_result = false;
    bool reacted = false;
    // The flag lets the hook re-enter once. Without it, a busy check that failed would recurse
    // until the stack ran out instead of failing the test.
    handler.m_reaction = [&](const NuvUTSControlSettings&) {
        if (reacted)
            return;
        reacted = true;
        innerResult = handler.SetControlValues(inner, nullptr);
        // The dropped call must not clear the state the outer call set, or a second re-entry would
        // get through.
        EXPECT_TRUE(handler.IsBusy());
    };
    // The hook refuses the outer batch, yet the inner call reports true: a
    // refused re-entry is not the hook's answer.
    EXPECT_FALSE(handler.SetControlValues(kBatch, nullptr));
    EXPECT_TRUE(innerResult);
    // One batch, not two: the inner one did not reach the hook.
    EXPECT_EQ(handler.m_batches.size(), 1u);
    EXPECT_TRUE(child.m_batches.empty());
    EXPECT_FALSE(handler.IsBusy());

    handler.m_result = true;
    // The reaction is still attached, but reacted is true, so it returns at once and the batch
    // goes on to the child.
    EXPECT_TRUE(handler.SetControlValues(inner, nullptr));
    EXPECT_EQ(handler.m_batches.size(), 2u);
    EXPECT_EQ(child.m_batches.size(), 1u);
}

TEST(ControlHandler, ChildAnsweringBackDoesNotEcho)
{
    RecordingHandler parent, child;
    parent.RegisterHandler(&child);
    // While the child runs, the parent is still inside its own call, so the answer is dropped.
    // Otherwise the two would pass the batch back and forth without end.
    child.m_reaction = [&](const NuvUTSControlSettings& batch) { parent.SetControlValues(batch, &child); };
    parent.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(parent.m_batches.size(), 1u);
    EXPECT_EQ(child.m_batches.size(), 1u);
}

TEST(ControlHandler, ChildOfTwoParentsHandlesEachArrival)
{
    RecordingHandler first, second, shared;
    first.RegisterHandler(&shared);
    second.RegisterHandler(&shared);
    first.RegisterHandler(&second);
    // The shared handler is reached directly from first and again through second. The two arrivals
    // follow one another and do not nest, so its busy state drops neither.
    first.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(shared.m_batches.size(), 2u);
}

TEST(ControlHandler, ThrowingHookLeavesTheHandlerUsable)
{
    RecordingHandler handler;
    handler.m_reaction = [](const NuvUTSControlSettings&) { throw std::runtime_error("hook"); };
    // The exception reaches the caller, and the busy state has to be cleared on the way; if it
    // stayed set, later batches would be dropped while reporting true.
    EXPECT_THROW(handler.SetControlValues(kBatch, nullptr), std::runtime_error);
    EXPECT_FALSE(handler.IsBusy());
    handler.m_reaction = nullptr;
    EXPECT_TRUE(handler.SetControlValues(kBatch, nullptr));
    // The batch whose hook threw counts too: it was recorded before the reaction ran.
    EXPECT_EQ(handler.m_batches.size(), 2u);
}

TEST(ControlHandler, CopyKeepsTheChildren)
{
    RecordingHandler original, child;
    original.RegisterHandler(&child);
    RecordingHandler copy(original);
    // The child was registered with the original, so its one batch shows that the copy took over
    // the entry and that the original did not send as well.
    copy.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(child.m_batches.size(), 1u);
}

namespace
{
// Work that reports failure, as a file write that failed does, or throws.
struct UndoneWork
{
    const char* how;
    std::function<bool()> fail;
};
} // namespace

TEST(AfterControlBatch, WorkNotDoneStaysForTheNextBatchAndCostsTheOthersNothing)
{
    const UndoneWork cases[] = {{"returns false", [] { return false; }},
                                {"throws", []() -> bool { throw std::runtime_error("write"); }}};
    for (const UndoneWork& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Keys are told apart by address, so two zeros are two keys.
        const int failingKey = 0, otherKey = 0;
        int failingRuns = 0, otherRuns = 0;
        bool failing = true;
        RecordingHandler handler;
        handler.m_reaction = [&](const NuvUTSControlSettings&) {
            // The failing work is asked for first, so the other's run shows that neither a false
            // nor an exception ends the round.
            NuvAfterControlBatch(&failingKey, [&] {
                ++failingRuns;
                return failing ? c.fail() : true;
            });
            NuvAfterControlBatch(&otherKey, [&] {
                ++otherRuns;
                return true;
            });
        };
        // The result answers for the batch: work left undone does not turn it false, and its
        // exception does not come out here.
        EXPECT_TRUE(handler.SetControlValues(kBatch, nullptr));
        EXPECT_EQ(failingRuns, 1);
        EXPECT_EQ(otherRuns, 1);

        // A batch that asks for nothing runs it again at its end, not before.
        int runsDuringTheHook = -1;
        // Takes the count from inside the hook: 1 there and 2 afterwards places the retry at the
        // end of the batch.
        handler.m_reaction = [&](const NuvUTSControlSettings&) { runsDuringTheHook = failingRuns; };
        handler.SetControlValues(kBatch, nullptr);
        EXPECT_EQ(runsDuringTheHook, 1);
        EXPECT_EQ(failingRuns, 2);
        EXPECT_EQ(otherRuns, 1) << "done work is gone";

        failing = false;
        // The first of these two batches runs the work a third time and it succeeds; the second
        // finds nothing waiting, so the count stays at 3.
        handler.SetControlValues(kBatch, nullptr);
        handler.SetControlValues(kBatch, nullptr);
        EXPECT_EQ(failingRuns, 3) << "until it is done";
        // Nothing should be waiting by now, but if an expectation above failed, the leftover work
        // would run later with references to locals that are gone.
        NuvCancelAfterControlBatch(&failingKey);
    }
}

TEST(AfterControlBatch, OutsideABatchWorkRunsAtOnceAndWhatIsNotDoneWaitsOrIsCancelled)
{
    const int key = 0;
    int runs = 0;
    bool done = false;
    const auto work = [&] {
        ++runs;
        return done;
    };
    // No batch is under way, so the work runs inside this call, returns false and stays waiting
    // under its key.
    NuvAfterControlBatch(&key, work);
    EXPECT_EQ(runs, 1);
    RecordingHandler handler;
    handler.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(runs, 2) << "the next batch's end tries again";

    // Asked again outside a batch, it runs once, for itself and the one waiting.
    done = true;
    // A key has one waiting entry. The new request takes over the old one, so the count goes from
    // 2 to 3 and not to 4.
    NuvAfterControlBatch(&key, work);
    EXPECT_EQ(runs, 3);
    handler.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(runs, 3);

    done = false;
    // The fourth run fails and would wait again; the cancel removes it before the batch can retry
    // it.
    NuvAfterControlBatch(&key, work);
    NuvCancelAfterControlBatch(&key);
    handler.SetControlValues(kBatch, nullptr);
    EXPECT_EQ(runs, 4) << "cancelled work waits no more";
}

TEST(AfterControlBatch, WorkCancelledDuringItsRoundRunsNoMore)
{
    // The owner goes away from inside the round that runs its work (another
    // owner's work destroys it, or its own does): after its work failed there,
    // before the work's turn, or while it runs. Its work must not outlive it.
    struct Case
    {
        const char* when;
        bool ownerFirst;
        bool otherCancels; // else the owner's work cancels itself
        // Expected total over the two batches below.
        int ownerRuns;
    };
    // In the first row the owner's work runs, fails and is then cancelled by the other: 1. In the
    // second the other goes first and cancels it: 0. In the third it cancels itself and still
    // returns false, and that false must not put it back: 1.
    const Case cases[] = {{"after it failed", true, true, 1},
                          {"before its turn", false, true, 0},
                          {"during its run", true, false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.when);
        const int ownerKey = 0, otherKey = 0;
        int ownerRuns = 0;
        const auto ownerWork = [&] {
            ++ownerRuns;
            if (!c.otherCancels)
                NuvCancelAfterControlBatch(&ownerKey);
            return false;
        };
        const auto otherWork = [&] {
            if (c.otherCancels)
                NuvCancelAfterControlBatch(&ownerKey);
            return true;
        };
        RecordingHandler handler;
        // Work runs in the order it was asked for, which is how ownerFirst decides whose turn
        // comes first.
        handler.m_reaction = [&](const NuvUTSControlSettings&) {
            if (c.ownerFirst)
                NuvAfterControlBatch(&ownerKey, ownerWork);
            NuvAfterControlBatch(&otherKey, otherWork);
            if (!c.ownerFirst)
                NuvAfterControlBatch(&ownerKey, ownerWork);
        };
        handler.SetControlValues(kBatch, nullptr);
        handler.m_reaction = nullptr;
        // Nothing new is asked for here, so an owner run would mean that cancelled work survived;
        // the first row would then count 2.
        handler.SetControlValues(kBatch, nullptr);
        EXPECT_EQ(ownerRuns, c.ownerRuns);
        NuvCancelAfterControlBatch(&ownerKey);
    }
}
