#pragma once
// The one owner of a main panel's processing switch, "AURGLOB-Global Enable"
// (the APO keeps it in the same value as "GPAPO-Process Enable", so a batch
// carrying either name is an ask of the same switch).
//
// It keeps the enable the user wants and the reasons that hold processing
// off whatever was wanted, and tells the current endpoint what it must hold
// (wanted, and no reason holding) whenever either changes, before the window
// exists and after alike.
//
// Each endpoint keeps its own enable, so what the owner last told one says
// nothing of another: whenever another endpoint becomes current (every path
// ends in the back end's event 4) or the current one's values are written
// from outside (event 5), the owner reads it again. While a reason holds,
// the current endpoint, whichever it is, is told 0, whoever wrote it; with
// none, what it holds stands, and is what the user wants of it.
//
// Besides what an endpoint is found to hold with no reason holding, only an
// ask changes the wanted enable. Asks reach the owner through the
// control hive, the one door every sender's batch passes: the Power button
// (the tray's toggle presses it), a preset or the shell's start values
// carrying the control. The owner holds the control in the hive, so an ask
// made while a reason holds reaches the device as the held 0 and is kept
// for when the last reason ends. The DAV rule asks directly (Ask), at a
// speaker or content change only. What the owner sends, and what the back
// end reports of the device, pass the hive as reports: neither is an ask.
//
// The wanted enable is kept in "STANDBY_ENABLE_STATE" when standby begins
// and, while a watchdog drives standby, whenever an ask changes it, so a
// start that follows a session's end, a crash or a standby restores it.
// Without a watchdog the stored value is only a guess: the device keeps its
// own. Whenever a hold begins while none holds, the device's value is taken
// as the wanted one (another program may have changed it), unless it is the
// last session's switch-off that a trusted start has yet to undo. What an
// endpoint holds while a reason holds is never taken: it is the hold's 0, or
// another program's write the hold overrides; and an endpoint a hold left at
// 0 (another was current when the hold ended) gets the wanted enable when it
// is current again with nothing holding.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct NuvUTSControlValue;

// Why processing is held off.
enum class NuvProcessingHold : uint32_t
{
    // The watchdog finds none of the skin's companion programs.
    Watchdog = 1,
    // No usable audio device is listed.
    NoDevice = 2,
    // The DAV panel's rule for its speaker and content pair, until an ask
    // decides otherwise.
    PairRule = 4,
    // The panel closes while a watchdog drives standby: the next start
    // restores the wanted enable.
    Closing = 8,
};

class NuvProcessingSwitch
{
public:
    // Reads "STANDBY_ENABLE_STATE" (default 1) and holds the control in the hive.
    NuvProcessingSwitch();
    ~NuvProcessingSwitch();
    NuvProcessingSwitch(const NuvProcessingSwitch&) = delete;
    NuvProcessingSwitch& operator=(const NuvProcessingSwitch&) = delete;

    // The stored enable is the user's from now on, not a guess: a watchdog
    // drives standby, and the last session kept it on its way out.
    void TrustSaved() { m_known = m_trusted = m_restoring = true; }

    // A reason begins (on) or ends.
    void SetHold(NuvProcessingHold reason, bool on);
    bool IsHeld(NuvProcessingHold reason) const;
    bool IsHeld() const { return m_holds != 0; }

    // An ask that travels in no batch of its own (the DAV rule at a change);
    // like every ask it ends the pair rule's hold.
    void Ask(bool enable);

    // Another endpoint (by its id text) is current. pairRuleHold, when
    // given, is whether the DAV rule holds processing off for the new
    // endpoint's own pair.
    void OnEndpointChanged(const std::wstring& endpoint, std::optional<bool> pairRuleHold = std::nullopt);
    // The current endpoint's values were written from outside.
    void OnEndpointWritten() { Look(); }

    // What the user wants, and what the device must hold now.
    bool Wanted() const { return m_wanted; }
    bool DeviceEnable() const { return m_wanted && m_holds == 0; }

    // "STANDBY_ENABLE_STATE" = the wanted enable, the device's value taken
    // first when nothing holds (it may have been changed from outside).
    void Save();

private:
    // The hive's holder: an ask for the control.
    void OnAsked(NuvUTSControlValue& value);
    // What every ask does: it is the wanted enable, and it ends the pair
    // rule's hold.
    void TakeAsk(bool enable);
    void Learn();
    // Reads what the current endpoint holds: kept as the wanted enable when
    // nothing holds, told the hold's 0 otherwise.
    void Look();
    // An ask, or what the device was found to hold: kept, and written when changed.
    void Remember(bool wanted);
    void Write();
    // Sends the device's value when it differs from what the current
    // endpoint holds; whatever it is when that is not known.
    void Update();
    // The current endpoint is told: the hold's 0 while a reason holds, else
    // the wanted enable; no trusted start's restore is pending any more.
    void Told();
    void Send();

    bool m_wanted = true;
    bool m_known = false;
    // A watchdog drives standby: what is stored is read at the next start.
    bool m_trusted = false;
    uint32_t m_holds = 0;
    // A start trusts the stored enable and has not yet told the device,
    // which may hold the last session's switch-off.
    bool m_restoring = false;
    // What the current endpoint holds: told by an ask that passed or by a
    // send, or read from it; none when not known.
    std::optional<bool> m_told;
    std::wstring m_endpoint;
    // The endpoints told the hold's 0 and not told the wanted enable since.
    std::set<std::wstring> m_leftHeld;
    bool m_sendPending = false;
};
