#include "NuvEventQueue.h"

#include <algorithm>

namespace
{
NuvCapture g_capture; // constructed before the program's entry

// Registers a delivery's position for the time it runs.
class DeliveryScope
{
public:
    DeliveryScope(std::vector<ptrdiff_t*>& deliveries, ptrdiff_t* position) : m_deliveries(deliveries)
    {
        m_deliveries.push_back(position);
    }
    ~DeliveryScope() { m_deliveries.pop_back(); }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    std::vector<ptrdiff_t*>& m_deliveries;
};
} // namespace

NuvCapture& NuvCapture::Instance()
{
    return g_capture;
}

bool NuvEventQueue::DispatchEvent(NuvSkinEvent* event)
{
    if (!event)
        return false;
    ptrdiff_t position = 0;
    DeliveryScope scope(m_deliveries, &position);
    // The length is read again before each step: a handler may register or
    // remove handlers while it is called.
    for (; position < static_cast<ptrdiff_t>(m_handlers.size()); ++position)
        m_handlers[static_cast<size_t>(position)]->HandleEvent(event);
    return true;
}

bool NuvEventQueue::PostEvent(NuvSkinEvent* event, bool processNow)
{
    if (!event)
        return false;
    m_queue.push_back(*event);
    if (processNow)
        ProcessEvents();
    return true;
}

bool NuvEventQueue::ProcessEvents()
{
    if (m_processing)
        return true;
    m_processing = true;
    for (size_t i = 0; i < m_queue.size(); ++i)
    {
        // A copy: handlers may post while it is delivered, which may move the queue's storage.
        NuvSkinEvent event = m_queue[i];
        DispatchEvent(&event);
    }
    m_queue.clear();
    m_processing = false;
    return true;
}

bool NuvEventQueue::AddHandler(INuvEventHandler* handler)
{
    if (!handler)
        return false;
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end())
        return true;
    m_handlers.push_back(handler);
    NuvSkinEvent added;
    added.type = SkinEventHandlerAdded;
    added.data = handler;
    DispatchEvent(&added);
    return true;
}

bool NuvEventQueue::RemoveHandler(INuvEventHandler* handler)
{
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
        return false;
    NuvSkinEvent removed;
    removed.type = SkinEventRemoved;
    removed.data = handler;
    handler->HandleEvent(&removed);

    // The handler may have changed the list while it was told.
    const auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it == m_handlers.end())
        return true;
    const ptrdiff_t at = it - m_handlers.begin();
    m_handlers.erase(it);
    // A delivery standing at or after the removed handler steps back one
    // place, so the handler that moved up into the gap is not skipped.
    for (ptrdiff_t* position : m_deliveries)
        if (at <= *position)
            --*position;
    return true;
}
