#pragma once
// How the application shell drives a main panel: it hands the panel its
// audio back end and tuning table, switches the watchdog standby on and
// tells it when the watched companion programs come and go. Every main panel
// is also a control-value handler the hive fans batches out to.

#include <string>

#include "NuvAudioSystem.h"
#include "NuvUTSControlHandler.h"

class NuvTuningTable;

class INuvAurelMainWindow
{
public:
    virtual ~INuvAurelMainWindow() = default;
    // Null unbinds.
    virtual void SetAudioSystem(INuvAudioSystem* audioSystem) = 0;
    // Null allowed; the panel rebuilds its preset lists from it.
    virtual void SetTuningTable(NuvTuningTable* table) = 0;
};

class NuvAurelMainWindow : public INuvAurelMainWindow, public NuvBasicUTSControlHandler
{
public:
    NuvAurelMainWindow() = default;
    ~NuvAurelMainWindow() override = default;

    virtual void EnableWatchdog(bool startHidden) { (void)startHidden; }
    // The only operation called on the watchdog thread.
    virtual void OnWatchdogStateChanged(bool noneRunning) { (void)noneRunning; }
    virtual void SetWatchdogWarningText(const std::wstring& text) { (void)text; }
    // 0 none, 2 the session ends or the user quit from the tray.
    virtual int GetQuitReason() { return m_quitReason; }
    virtual void SetQuitReason(int reason) { m_quitReason = reason; }

protected:
    int m_quitReason = 0;
};

// The panel's face as a sender of batches and as a child of the hive: the
// same pointer everywhere, so identity comparisons agree.
template <class Panel> INuvUTSControlHandler* NuvPanelHiveFace(Panel* panel)
{
    return static_cast<INuvUTSControlHandler*>(static_cast<NuvAurelMainWindow*>(panel));
}
