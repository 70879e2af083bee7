/*
 * Exercises the event queue through handlers that write what they receive into a shared log, so
 * one comparison shows both who was told and in which order. Events go out at once through
 * DispatchEvent, or wait as copies until a pass made by PostEvent or ProcessEvents. Much of the
 * code changes the handler list, posts or throws from inside a handler, where the queue has to
 * keep its place. AddHandler announces the newcomer to the handlers, so many tests clear the log
 * before the part they measure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "NuvEventQueue.h"

namespace
{
using Log = std::vector<std::string>;

class Handler final : public INuvEventHandler
{
public:
    Handler(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    bool HandleEvent(NuvSkinEvent* event) override
    {
        // The entry is written before m_onEvent runs, so events sent from inside the callback are
        // logged after the one that caused them.
        m_log.push_back(m_name + ":" + std::to_string(event->type) + ":" + std::to_string(event->param));
        if (m_onEvent)
            m_onEvent(*event);
        return m_result;
    }

    Log& m_log;
    std::string m_name;
    bool m_result = true;
    std::function<void(const NuvSkinEvent&)> m_onEvent;
};

NuvSkinEvent Event(int32_t type, int32_t param = 0)
{
    NuvSkinEvent event;
    event.type = type;
    event.param = param;
    return event;
}
} // namespace

TEST(EventQueue, AddingTwiceRegistersAndAnnouncesOnce)
{
    Log log;
    Handler a(log, "a"), b(log, "b");
    NuvEventQueue queue;
    void* addedData = nullptr;
    // The announcement carries the newcomer's address in data: a hears of itself first and of b
    // afterwards.
    a.m_onEvent = [&](const NuvSkinEvent& e) { addedData = e.data; };
    EXPECT_TRUE(queue.AddHandler(&a));
    EXPECT_EQ(addedData, &a);
    EXPECT_TRUE(queue.AddHandler(&b));
    EXPECT_EQ(addedData, &b);
    // A repeated add succeeds without a second registration or a third announcement to a, so the
    // count stays 2.
    EXPECT_TRUE(queue.AddHandler(&a));
    EXPECT_EQ(queue.GetHandlerCount(), 2u);
    EXPECT_EQ(log, (Log{"a:0:0", "a:0:0", "b:0:0"}));
}

TEST(EventQueue, RemovingTellsOnlyTheRemovedHandler)
{
    Log log;
    Handler a(log, "a"), b(log, "b");
    NuvEventQueue queue;
    queue.AddHandler(&a);
    queue.AddHandler(&b);
    log.clear();
    void* removedData = nullptr;
    b.m_onEvent = [&](const NuvSkinEvent& e) { removedData = e.data; };
    EXPECT_TRUE(queue.RemoveHandler(&b));
    EXPECT_EQ(removedData, &b);
    EXPECT_EQ(log, (Log{"b:1:0"}));
    log.clear();
    EXPECT_FALSE(queue.RemoveHandler(&b));
    EXPECT_TRUE(log.empty());
    NuvSkinEvent move = Event(SkinEventMouseMove);
    queue.DispatchEvent(&move);
    EXPECT_EQ(log, (Log{"a:8:0"}));
}

TEST(EventQueue, DeliversInRegistrationOrderWhateverHandlersAnswer)
{
    Log log;
    Handler a(log, "a"), b(log, "b"), c(log, "c");
    // The false from a neither stops the delivery to b nor makes DispatchEvent fail.
    a.m_result = false;
    b.m_result = true;
    NuvEventQueue queue;
    for (Handler* h : {&c, &a, &b})
        queue.AddHandler(h);
    log.clear();
    NuvSkinEvent down = Event(SkinEventLeftDown, MakeSkinEventPoint(3, 4));
    EXPECT_TRUE(queue.DispatchEvent(&down));
    const std::string param = std::to_string(MakeSkinEventPoint(3, 4));
    EXPECT_EQ(log, (Log{"c:4:" + param, "a:4:" + param, "b:4:" + param}));
}

TEST(EventQueue, AHandlerAddedDuringDeliveryGetsTheEventLast)
{
    Log log;
    Handler a(log, "a"), b(log, "b"), late(log, "late");
    NuvEventQueue queue;
    queue.AddHandler(&a);
    queue.AddHandler(&b);
    // The announcement of late reaches a as well; the type check keeps that nested call from
    // adding it again.
    a.m_onEvent = [&](const NuvSkinEvent& e) {
        if (e.type == SkinEventPaint)
            queue.AddHandler(&late);
    };
    log.clear();
    NuvSkinEvent paint = Event(SkinEventPaint, 50);
    queue.DispatchEvent(&paint);
    // The announcement of the newcomer runs inside a's turn.
    EXPECT_EQ(log, (Log{"a:2:50", "a:0:0", "b:0:0", "late:0:0", "b:2:50", "late:2:50"}));
}

TEST(EventQueue, RemovingDuringDeliveryMakesNobodyMissTheEvent)
{
    // Removing a handler at or before the current place moves the later ones down by one. When h1
    // removes itself, h2 moves from place 2 to place 1, so simply stepping on to place 2 would
    // pass over it.
    const struct
    {
        const char* what;
        int remover;  // index of the handler that removes
        int removed;  // index of the handler it removes
        Log expected; // the paint's deliveries
    } cases[] = {
        {"itself", 1, 1, {"h0", "h1", "h2", "h3"}},
        {"an earlier one", 2, 0, {"h0", "h1", "h2", "h3"}},
        {"the first, itself", 0, 0, {"h0", "h1", "h2", "h3"}},
        {"a later one", 1, 2, {"h0", "h1", "h3"}},
    };
    for (const auto& c : cases)
    {
        Log log, paints;
        std::vector<std::unique_ptr<Handler>> handlers;
        // Declared after the handlers, so it is destroyed before the handlers it points to.
        NuvEventQueue queue;
        for (int i = 0; i < 4; ++i)
        {
            handlers.push_back(std::make_unique<Handler>(log, "h" + std::to_string(i)));
            queue.AddHandler(handlers.back().get());
        }
        for (auto& h : handlers)
        {
            // A copy of this pointer is captured, since the lambda outlives this pass of the loop.
            Handler* self = h.get();
            self->m_onEvent = [&, self](const NuvSkinEvent& e) {
                if (e.type != SkinEventPaint)
                    return;
                paints.push_back(self->m_name);
                if (self == handlers[c.remover].get())
                    queue.RemoveHandler(handlers[c.removed].get());
            };
        }
        NuvSkinEvent paint = Event(SkinEventPaint);
        queue.DispatchEvent(&paint);
        EXPECT_EQ(paints, c.expected) << c.what;
        EXPECT_EQ(queue.GetHandlerCount(), 3u) << c.what;
    }
}

TEST(EventQueue, RemovalInsideANestedDeliveryKeepsTheOuterOneInStep)
{
    Log log, outer;
    Handler a(log, "a"), b(log, "b"), c(log, "c");
    NuvEventQueue queue;
    for (Handler* h : {&a, &b, &c})
        queue.AddHandler(h);
    for (Handler* h : {&a, &b, &c})
        h->m_onEvent = [&, h](const NuvSkinEvent& e) {
            if (e.type == SkinEventLeftUp)
                outer.push_back(h->m_name);
            // While b handles the outer event, c removes a during the inner one. The outer
            // delivery stands at place 1 and has to step back to 0, or it would miss c, which
            // moves from place 2 to 1.
            if (h == &b && e.type == SkinEventLeftUp)
            {
                NuvSkinEvent inner = Event(SkinEventControlChanged);
                queue.DispatchEvent(&inner);
            }
            if (h == &c && e.type == SkinEventControlChanged)
                queue.RemoveHandler(&a);
        };
    NuvSkinEvent up = Event(SkinEventLeftUp);
    queue.DispatchEvent(&up);
    EXPECT_EQ(outer, (Log{"a", "b", "c"}));
}

TEST(EventQueue, PostsNowOrForTheNextPass)
{
    Log log;
    Handler a(log, "a");
    NuvEventQueue queue;
    queue.AddHandler(&a);
    log.clear();
    NuvSkinEvent later = Event(SkinEventMouseMove, 1);
    EXPECT_TRUE(queue.PostEvent(&later, false));
    later.param = 99; // the queue holds its own copy
    EXPECT_TRUE(log.empty());
    NuvSkinEvent now = Event(SkinEventMouseMove, 2);
    // The pass started here delivers the waiting event first, so 1 comes before 2.
    EXPECT_TRUE(queue.PostEvent(&now, true));
    EXPECT_EQ(log, (Log{"a:8:1", "a:8:2"}));
    log.clear();
    EXPECT_TRUE(queue.ProcessEvents());
    EXPECT_TRUE(log.empty());
}

TEST(EventQueue, EventsPostedDuringAPassAreDeliveredInItOnce)
{
    Log log;
    Handler a(log, "a"), b(log, "b");
    NuvEventQueue queue;
    queue.AddHandler(&a);
    queue.AddHandler(&b);
    a.m_onEvent = [&](const NuvSkinEvent& e) {
        if (e.type == SkinEventLeftDown)
        {
            // The follow-up waits until b too has had the first event, hence both 4s come before
            // both 5s.
            NuvSkinEvent follow = Event(SkinEventLeftUp);
            queue.PostEvent(&follow, true); // a nested pass returns at once
        }
    };
    log.clear();
    NuvSkinEvent down = Event(SkinEventLeftDown);
    queue.PostEvent(&down, true);
    EXPECT_EQ(log, (Log{"a:4:0", "b:4:0", "a:5:0", "b:5:0"}));
}

TEST(EventQueue, AThrowingHandlerDoesNotStopLaterDeliveries)
{
    Log log;
    Handler a(log, "a"), b(log, "b");
    NuvEventQueue queue;
    queue.AddHandler(&a);
    queue.AddHandler(&b);
    a.m_onEvent = [](const NuvSkinEvent& e) {
        if (e.type == SkinEventLeftDown)
            throw std::runtime_error("a panel fails");
    };
    log.clear();
    NuvSkinEvent down = Event(SkinEventLeftDown);
    NuvSkinEvent move = Event(SkinEventMouseMove, 7);
    EXPECT_TRUE(queue.PostEvent(&down, false));
    EXPECT_TRUE(queue.PostEvent(&move, false));
    // The exception leaves the pass at a, so b never gets this event.
    EXPECT_THROW(queue.ProcessEvents(), std::runtime_error);
    EXPECT_EQ(log, (Log{"a:4:0"}));

    // The event after the failing one is still queued, the failing one is
    // gone, and the queue delivers again.
    log.clear();
    NuvSkinEvent up = Event(SkinEventLeftUp);
    // This post only delivers if the throw has ended the earlier pass, since posting inside a
    // running pass returns without delivering.
    EXPECT_TRUE(queue.PostEvent(&up, true));
    EXPECT_EQ(log, (Log{"a:8:7", "b:8:7", "a:5:0", "b:5:0"}));
}

TEST(EventQueue, PacksMousePointsAsUnsigned16BitHalves)
{
    // 300 is 0x012C in the low half and 65535 is 0xFFFF in the high half, so the packed value is
    // negative; sign extension on the way back would turn y into -1.
    const int32_t param = MakeSkinEventPoint(300, 65535);
    EXPECT_EQ(SkinEventPointX(param), 300);
    EXPECT_EQ(SkinEventPointY(param), 65535);
    EXPECT_EQ(static_cast<uint32_t>(param), 0xFFFF012Cu);
}

TEST(EventQueue, OneCaptureRecordForTheProcess)
{
    NuvCapture& capture = NuvCapture::Instance();
    EXPECT_EQ(&capture, &NuvCapture::Instance());
    EXPECT_EQ(capture.captured, nullptr);
    capture.captured = reinterpret_cast<NuvSkinnableObject*>(&capture);
    // The record is shared by the whole process, so it is left null for the tests that follow.
    capture.Reset();
    EXPECT_EQ(capture.captured, nullptr);
}
