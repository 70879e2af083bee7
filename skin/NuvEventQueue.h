#pragma once
// Skin events and the event queue every skinned window is.
//
// The window turns Windows messages into NuvSkinEvent records and hands them
// to every registered handler (the window itself, its controls, the panel) in
// registration order; controls tell their owner of changes the same way.
// GUI thread only; no locks. Free of <windows.h>.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

enum SkinEventType : int32_t
{
    SkinEventHandlerAdded = 0,   // data: the handler registered; sent to every handler
    SkinEventRemoved = 1,        // data: the handler removed (only it is told), or null: the window is destroyed
    SkinEventPaint = 2,          // param: frame interval in ms (0 from Invalidate); data: HDC* of the frame
    SkinEventControlChanged = 3, // sender: the control; sent to its owner only
    SkinEventLeftDown = 4,       // mouse events: param holds the point in window coordinates
    SkinEventLeftUp = 5,
    SkinEventRightDown = 6,
    SkinEventRightUp = 7,
    SkinEventMouseMove = 8
};

struct NuvSkinEvent
{
    void* sender = nullptr; // the control, the window's handler face for Invalidate; null for Windows messages
    int32_t type = 0;       // SkinEventType
    int32_t param = 0;
    void* data = nullptr;
};

// The point of a mouse event: x in the low 16 bits, y in the high 16 bits,
// each unsigned, as the window packs it from the message's lParam.
inline int32_t MakeSkinEventPoint(int32_t x, int32_t y)
{
    return static_cast<int32_t>((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}
inline int32_t SkinEventPointX(int32_t param) { return uint16_t(uint32_t(param) & 0xFFFF); }
inline int32_t SkinEventPointY(int32_t param) { return uint16_t(uint32_t(param) >> 16); }

class INuvEventHandler
{
public:
    // The result is the handler's own business: delivery never stops on it.
    virtual bool HandleEvent(NuvSkinEvent* event) = 0;

protected:
    // Handlers are never deleted through this face; the queue does not own them.
    ~INuvEventHandler() = default;
};

class NuvEventQueue
{
public:
    NuvEventQueue() = default;
    // Frees the queued copies; handlers are not told.
    virtual ~NuvEventQueue() = default;
    NuvEventQueue(const NuvEventQueue&) = delete;
    NuvEventQueue& operator=(const NuvEventQueue&) = delete;

    // Hands the event to every handler in registration order. A handler
    // registered meanwhile gets it too, last; a handler removed meanwhile
    // makes nobody else miss it. A window overrides this to frame paints.
    virtual bool DispatchEvent(NuvSkinEvent* event);
    // Queues a copy; with processNow, delivers the queue at once.
    virtual bool PostEvent(NuvSkinEvent* event, bool processNow);
    // Delivers every queued event in arrival order, those posted meanwhile
    // included. Called while it runs, it returns at once: the running pass
    // delivers what was posted, and nothing is delivered twice. When a
    // handler throws, the exception goes to the caller; the events after
    // that one stay queued for the next pass.
    virtual bool ProcessEvents();
    // Registers a handler once and tells every handler, the new one included.
    virtual bool AddHandler(INuvEventHandler* handler);
    // Tells the handler it is removed, then drops it; false when it was not registered.
    virtual bool RemoveHandler(INuvEventHandler* handler);

    size_t GetHandlerCount() const { return m_handlers.size(); }

private:
    std::vector<INuvEventHandler*> m_handlers;
    // The position of every delivery in progress (nested deliveries stack up),
    // moved back when a handler at or before it is removed.
    std::vector<ptrdiff_t*> m_deliveries;
    std::deque<NuvSkinEvent> m_queue;
    bool m_processing = false;
};

class NuvSkinnableObject;

// Which skinned control holds the mouse between a left-button press on it
// and the release. One record for the whole process: a press on one window's
// button must not let another window's control take the mouse.
class NuvCapture
{
public:
    virtual ~NuvCapture() = default;

    // The process's record, created before the program's entry.
    static NuvCapture& Instance();
    // Clears the record; for tests that simulate presses.
    void Reset() { captured = nullptr; }

    NuvSkinnableObject* captured = nullptr;
};
