#include "NuvUTSControlHandler.h"

#include <utility>
#include <vector>

namespace
{
struct PendingWork
{
    const void* key;
    std::function<bool()> work;
};

// Batches nest (a handler's hook sends one to another handler); the work
// waits for the outermost.
int g_batchDepth = 0;
std::vector<PendingWork> g_pendingWork;

// A throw counts as not done: from a batch's end (a destructor, perhaps
// while a hook's exception unwinds) it has nowhere to go, and the owner's
// work must not go with it.
bool RunWork(const std::function<bool()>& work)
{
    try
    {
        return work();
    }
    catch (...)
    {
        return false;
    }
}

void RunPendingWork()
{
    // Work may send batches of its own and so ask for more work; what is not
    // done waits for the next batch, not for another round of this one.
    std::vector<PendingWork> notDone;
    while (!g_pendingWork.empty())
    {
        std::vector<PendingWork> pending = std::move(g_pendingWork);
        g_pendingWork.clear();
        for (PendingWork& entry : pending)
        {
            if (!RunWork(entry.work))
                notDone.push_back(std::move(entry));
        }
    }
    g_pendingWork = std::move(notDone);
}

// Also when a hook throws: what the batch changed before is still saved.
struct BatchScope
{
    BatchScope() { ++g_batchDepth; }
    ~BatchScope()
    {
        if (--g_batchDepth == 0)
            RunPendingWork();
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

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
    const BatchScope batchScope;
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

void NuvAfterControlBatch(const void* key, std::function<bool()> work)
{
    if (!work)
        return;
    if (g_batchDepth == 0)
    {
        // This run is the key's work: what an earlier batch left undone
        // is done with it, or waits on with it.
        NuvCancelAfterControlBatch(key);
        if (!RunWork(work))
            g_pendingWork.push_back({key, std::move(work)});
        return;
    }
    for (const PendingWork& entry : g_pendingWork)
        if (entry.key == key)
            return;
    g_pendingWork.push_back({key, std::move(work)});
}

void NuvCancelAfterControlBatch(const void* key)
{
    for (auto entry = g_pendingWork.begin(); entry != g_pendingWork.end();)
        entry = entry->key == key ? g_pendingWork.erase(entry) : entry + 1;
}
