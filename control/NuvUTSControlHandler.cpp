#include "NuvUTSControlHandler.h"

namespace
{
// Clears the busy flag however the hook leaves, so a throwing hook cannot
// leave the handler deaf for the rest of the process.
struct BusyScope
{
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool& m_busy;
};
} // namespace

bool NuvBasicUTSControlHandler::SetControlValues(const NuvUTSControlSettings& batch, const void* source)
{
    if (m_busy)
        return true;
    BusyScope scope(m_busy);
    const bool result = OnSetValues(batch, source);
    if (result)
    {
        for (const auto& [child, enabled] : m_children)
        {
            if (enabled && child)
                child->SetControlValues(batch, source);
        }
    }
    return result;
}

void NuvBasicUTSControlHandler::RegisterHandler(INuvUTSControlHandler* child)
{
    m_children[child] = true;
}

void NuvBasicUTSControlHandler::UnregisterHandler(INuvUTSControlHandler* child)
{
    m_children[child] = false;
}
