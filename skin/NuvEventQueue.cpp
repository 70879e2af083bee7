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

// Clears the busy flag however delivery leaves, so a throwing handler cannot
// leave the queue believing it is still delivering and never deliver again.
class ProcessingScope
{
public:
    explicit ProcessingScope(bool& processing) : m_processing(processing) { m_processing = true; }
    ~ProcessingScope() { m_processing = false; }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    bool& m_processing;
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
    ProcessingScope scope(m_processing);
    while (!m_queue.empty())
    {
        // Taken off before it is delivered: a handler that throws loses its
        // own event only, and the next pass starts with the one after it.
        // A copy, as handlers may post meanwhile.
        NuvSkinEvent event = m_queue.front();
        m_queue.pop_front();
        DispatchEvent(&event);
    }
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
