#pragma once
// The two interfaces every control value travels through: handlers receive
// batches and pass them on to their children; process controllers own values
// and answer for them one at a time.

#include <functional>
#include <map>
#include <string>

#include "NuvUTSControl.h"

class INuvUTSControlHandler
{
public:
    virtual ~INuvUTSControlHandler() = default;
    // source names the object on whose behalf the batch is sent (or is null);
    // it is only ever compared for identity.
    virtual bool SetControlValues(const NuvUTSControlSettings& batch, const void* source) = 0;
    virtual void RegisterHandler(INuvUTSControlHandler* child) = 0;
    virtual void UnregisterHandler(INuvUTSControlHandler* child) = 0;
};

// The base of every handler. A batch that reaches a handler while it is still
// handling one (from its own hook, or from a child answering back) is dropped
// for that handler; that is what stops the panels and the hive from echoing
// batches at each other forever.
class NuvBasicUTSControlHandler : public INuvUTSControlHandler
{
public:
    NuvBasicUTSControlHandler() = default;
    NuvBasicUTSControlHandler(const NuvBasicUTSControlHandler&) = default;
    NuvBasicUTSControlHandler& operator=(const NuvBasicUTSControlHandler&) = default;
    ~NuvBasicUTSControlHandler() override = default;

    bool SetControlValues(const NuvUTSControlSettings& batch, const void* source) override;
    // Children are not owned; an entry stays until the parent dies and only
    // its enabled flag changes, so a child must be unregistered before it dies.
    void RegisterHandler(INuvUTSControlHandler* child) override;
    void UnregisterHandler(INuvUTSControlHandler* child) override;

    // The handler's own reaction; true lets the batch travel on to the children.
    virtual bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) = 0;

    bool IsBusy() const { return m_busy; }

protected:
    // Keyed by identity: children are called in the order of their addresses.
    std::map<INuvUTSControlHandler*, bool> m_children;
    bool m_busy = false;
};

class INuvUTSProcessController
{
public:
    virtual ~INuvUTSProcessController() = default;
    virtual void GetName(std::wstring& name) = 0;
    virtual bool SetControl(const NuvUTSControlValue& value) = 0;
    // The caller fills the name; true when this controller owns it, with kind,
    // integer and text filled in.
    virtual bool GetControl(NuvUTSControlValue& value) = 0;
    // Appends this controller's names to the list, which is not cleared first:
    // callers build one list from several sources.
    virtual bool GetControlNames(NuvStringList& names) = 0;
};

// Work that belongs to the end of the batch being handled, such as rewriting
// a file that several values of one batch change: it runs when the outermost
// SetControlValues in progress (of any handler: the hive's, or a caller's own
// on a panel) returns, or at once when no batch is being handled. A second
// request under the same key before then is the same work and is dropped.
// Work returns whether it is done; work that is not (or that throws) stays
// and runs again when the next batch ends, until it is done or cancelled.
// Its owner reports the failure: nothing here knows what it was.
// GUI thread only.
void NuvAfterControlBatch(const void* key, std::function<bool()> work);
// Drops the pending work of the key (its owner is going away), also from
// inside a batch's end: work of the key that has not run there yet does not,
// and work of the key that fails there is not kept.
void NuvCancelAfterControlBatch(const void* key);
// Whether a batch is being handled now (by any handler, at any depth): a
// batch sent meanwhile meets a busy handler, the hive or a panel, and does
// not travel as it would.
bool NuvControlBatchInProgress();
