#pragma once
// The controls of a panel that must hear its window's skin events: filled
// after binding, registered with the window's queue in one call once the
// window exists, and removed again in the panel's Destroy, before the
// window's own, so that every control is told while the window still exists.
// GUI thread only.

#include <vector>

#include "NuvEventQueue.h"

class NuvEventHandlerList
{
public:
    NuvEventHandlerList() = default;
    // DetachAll.
    virtual ~NuvEventHandlerList();
    NuvEventHandlerList(const NuvEventHandlerList&) = delete;
    NuvEventHandlerList& operator=(const NuvEventHandlerList&) = delete;

    // Not owned; kept in this order.
    void Add(INuvEventHandler* handler);
    // Not owned; without one, AttachAll and DetachAll do nothing.
    void SetTargetQueue(NuvEventQueue* queue) { m_targetQueue = queue; }
    NuvEventQueue* GetTargetQueue() const { return m_targetQueue; }
    const std::vector<INuvEventHandler*>& GetHandlers() const { return m_handlers; }

    // Registers every listed handler with the queue, in list order.
    void AttachAll();
    // Removes every listed handler from the queue, in list order (each is
    // told SkinEventRemoved), then empties the list; a second call finds
    // nothing to do.
    void DetachAll();

private:
    std::vector<INuvEventHandler*> m_handlers;
    NuvEventQueue* m_targetQueue = nullptr;
};
