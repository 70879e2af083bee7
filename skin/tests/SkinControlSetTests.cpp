// Toggle groups and handler lists over controls without items.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NuvEventHandlerList.h"
#include "NuvSkinToggleGroup.h"
#include "NuvSkinnableObject.h"

namespace
{
// Counts the state changes that reach it.
class CountingControl : public NuvSkinnableObject
{
public:
    explicit CountingControl(int32_t id) { SetControlId(id); }
    bool SetState(int32_t state, bool update) override
    {
        // The base call decides whether anything changed; the count rises only on true, so
        // repeated states are not counted.
        const bool changed = NuvSkinnableObject::SetState(state, update);
        changes += changed ? 1 : 0;
        return changed;
    }
    int changes = 0;
};

TEST(SkinToggleGroup, SelectTurnsOneMemberOnAndTheOthersOff)
{
    NuvSkinToggleGroup group;
    EXPECT_EQ(group.GetSelected(), -1);

    CountingControl a(1002), b(1003), c(1004);
    // Added out of id order, so the checks do not lean on the order of adding.
    for (CountingControl* control : {&c, &a, &b})
        group.Add(control);
    group.Add(nullptr);
    EXPECT_EQ(group.GetCount(), 3u);

    group.Select(1003);
    EXPECT_EQ(group.GetSelected(), 1003);
    EXPECT_EQ(a.GetState(), SkinStateOff);
    EXPECT_EQ(b.GetState(), SkinStateOn);
    EXPECT_EQ(c.GetState(), SkinStateOff);

    // An id without a member turns all Off; members already Off are left alone.
    group.Select(2000);
    EXPECT_EQ(group.GetSelected(), 2000);
    for (CountingControl* control : {&a, &b, &c})
        EXPECT_EQ(control->GetState(), SkinStateOff);
    // The first Select took a and c from 0 to Off and b from 0 to On; the second changed only b,
    // from On to Off.
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 2);
    EXPECT_EQ(c.changes, 1);

    // The other flags stay: a disabled member is switched and stays disabled.
    a.SetStateFlag(SkinStateDisabled, true);
    group.Select(1002);
    EXPECT_EQ(a.GetState(), SkinStateOn | SkinStateDisabled);
}

TEST(SkinToggleGroup, LaterMemberWithTheSameIdReplacesTheEarlier)
{
    NuvSkinToggleGroup group;
    // game and normal share 1007, so the group lets go of game: it keeps state 0, neither On nor
    // Off, when the group selects.
    CountingControl game(1007), normal(1007), music(1003);
    group.Add(&game);
    group.Add(&music);
    group.Add(&normal);
    EXPECT_EQ(group.GetCount(), 2u);
    group.Select(1007);
    EXPECT_EQ(normal.GetState(), SkinStateOn);
    EXPECT_EQ(game.GetState(), 0);
    EXPECT_EQ(music.GetState(), SkinStateOff);
}

// Records every event, and who was told of its removal.
class RecordingHandler : public INuvEventHandler
{
public:
    bool HandleEvent(NuvSkinEvent* event) override
    {
        // Announcements of others arrive here too, so only those whose data is this handler are
        // counted.
        if (event->type == SkinEventRemoved && event->data == this)
            ++removed;
        if (event->type == SkinEventHandlerAdded && event->data == this)
            ++added;
        return false;
    }
    int added = 0;
    int removed = 0;
};

TEST(EventHandlerList, AttachesAndDetachesEveryHandlerOnce)
{
    NuvEventQueue queue;
    RecordingHandler panel, first, second;
    ASSERT_TRUE(queue.AddHandler(&panel));

    NuvEventHandlerList list;
    list.Add(&first);
    list.Add(&second);
    list.Add(nullptr);
    list.AttachAll(); // no queue yet: nothing happens
    // Without a queue the list also keeps its handlers here; with one, DetachAll empties it.
    list.DetachAll();
    EXPECT_EQ(list.GetHandlers().size(), 2u);
    EXPECT_EQ(first.added + first.removed, 0);

    list.SetTargetQueue(&queue);
    list.AttachAll();
    EXPECT_EQ(queue.GetHandlerCount(), 3u);
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(second.added, 1);

    list.DetachAll();
    // The first DetachAll emptied the list, so this one finds nothing to remove and sends no
    // second removal event.
    list.DetachAll();
    EXPECT_EQ(queue.GetHandlerCount(), 1u);
    EXPECT_TRUE(list.GetHandlers().empty());
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(panel.removed, 0);
}

TEST(EventHandlerList, DestructorDetaches)
{
    NuvEventQueue queue;
    // The queue and the control are declared outside the block, so both are still alive when the
    // list's destructor detaches and the removal event reaches the control.
    RecordingHandler control;
    {
        NuvEventHandlerList list;
        list.SetTargetQueue(&queue);
        list.Add(&control);
        list.AttachAll();
        EXPECT_EQ(queue.GetHandlerCount(), 1u);
    }
    EXPECT_EQ(queue.GetHandlerCount(), 0u);
    EXPECT_EQ(control.removed, 1);
}
} // namespace
