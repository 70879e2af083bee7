#include "NuvUTSControlHandler.h"

#include <utility>
#include <vector>

namespace
{
struct PendingWork
{
    const void* key;
    std::function<bool()> work;
    // Cancelled while its round was under way: it runs no more, and is not
    // kept when it fails.
    bool cancelled = false;
};

// One round of the work at a batch's end. Work may end a batch of its own
// (and so start an inner round), and may destroy an owner whose work waits
// in this round, run or not yet run: a cancellation must reach them there.
struct WorkRound
{
    std::vector<PendingWork> running;
    std::vector<PendingWork> notDone;
    WorkRound* outer = nullptr;
};

// Batches nest (a handler's hook sends one to another handler); the work
// waits for the outermost.
int g_batchDepth = 0;
std::vector<PendingWork> g_pendingWork;
WorkRound* g_round = nullptr;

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
    WorkRound round;
    round.outer = g_round;
    g_round = &round;
    while (!g_pendingWork.empty())
    {
        round.running = std::move(g_pendingWork);
        g_pendingWork.clear();
        // A cancellation meanwhile only marks the entries of this list: it
        // never erases under the walk, nor the work that is running.
        for (PendingWork& entry : round.running)
        {
            if (!entry.cancelled && !RunWork(entry.work) && !entry.cancelled)
                round.notDone.push_back(std::move(entry));
        }
        round.running.clear();
    }
    g_round = round.outer;
    g_pendingWork = std::move(round.notDone);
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

bool NuvControlBatchInProgress()
{
    return g_batchDepth > 0;
}

void NuvCancelAfterControlBatch(const void* key)
{
    const auto ofKey = [key](const PendingWork& entry) { return entry.key == key; };
    std::erase_if(g_pendingWork, ofKey);
    for (WorkRound* round = g_round; round; round = round->outer)
    {
        std::erase_if(round->notDone, ofKey);
        for (PendingWork& entry : round->running)
            if (ofKey(entry))
                entry.cancelled = true;
    }
}
