#include "NuvEventHandlerList.h"

NuvEventHandlerList::~NuvEventHandlerList()
{
    DetachAll();
}

void NuvEventHandlerList::Add(INuvEventHandler* handler)
{
    if (handler)
        m_handlers.push_back(handler);
}

void NuvEventHandlerList::AttachAll()
{
    if (!m_targetQueue)
        return;
    for (INuvEventHandler* handler : m_handlers)
        m_targetQueue->AddHandler(handler);
}

void NuvEventHandlerList::DetachAll()
{
    if (!m_targetQueue)
        return;
    // Taken out first: a handler told of its removal may touch the list.
    std::vector<INuvEventHandler*> handlers;
    handlers.swap(m_handlers);
    for (INuvEventHandler* handler : handlers)
        m_targetQueue->RemoveHandler(handler);
}
