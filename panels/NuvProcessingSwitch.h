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
// Each endpoint keeps its own enable, and the user wants of each its own:
// whenever another endpoint becomes current (every path ends in the back
// end's event 4) or the current one's values are written from outside
// (event 5), the owner reads it again. While a reason holds, the current
// endpoint, whichever it is, is told 0, whoever wrote it. An endpoint that
// becomes current, held or not, wants what it holds: that is where the user
// left it, or another program's word. A write to the current endpoint while
// a reason holds is no wish: the hold overrides it.
//
// Besides what an endpoint is found to hold, only an ask changes the wanted
// enable. Asks reach the owner through the
// control hive, the one door every sender's batch passes: the Power button
// (the tray's toggle presses it), a preset or the shell's start values
// carrying the control. The owner holds the control in the hive, so an ask
// made while a reason holds reaches the device as the held 0 and is kept
// for when the last reason ends. The DAV rule asks directly (Ask), at a
// speaker or content change only. What the back end reports of the device
// passes the hive as a report, and what the owner sends past the holders:
// neither is an ask. Only what the device took counts: an ask the device
// refuses is no wish, and a send it refuses leaves the record, the told
// mark and the wish as they were, to be sent again when the endpoint's
// values come back (an outside write) or it is made current again.
//
// The current endpoint's wanted enable is kept in "STANDBY_ENABLE_STATE",
// with the endpoint it is kept for, when standby begins and, while a
// watchdog drives standby, whenever it changes, so a start that follows a
// session's end, a crash or a standby restores it on that endpoint. Without
// a watchdog the stored value is only a guess: the device keeps its own.
// Whenever a hold begins while none holds, the device's value is taken as
// the wanted one (another program may have changed it), unless it is the
// last session's switch-off that a trusted start has yet to undo, or a
// hold's 0 on record (below).
//
// The 0 a hold tells an endpoint is no one's wish, and the endpoint may be
// left at it: another was made current, the panel closed with its way-out
// hold, or the session ended in standby (a session's end runs no teardown).
// Every endpoint a hold holds at 0 though it wants 1 is kept in
// "STANDBY_HELD_ENDPOINTS" at once; this start and the next give each its 1
// back whenever it is current with nothing holding. An endpoint at 0 that
// wants 0 is where the user left it, and says so itself: it is never on
// record, so a record never outlives the hold that made it, nor stands over
// what another program wrote since. A missing or garbled record holds none.
//
// Where an endpoint's switch is kept:
//
//   kept in             what it says        read                  written, and gone
//   the endpoint's APO  its wish, or a      as it becomes         told by the owner (the hold's
//   value               hold's 0            current, at an        0, or the wish) and by other
//                                           outside write to it   programs; never cleared
//                                           (event 5), as a hold
//                                           begins, at Save
//   "STANDBY_ENABLE_    the wish of the     at construction;      at a standby's start and at the
//   STATE" with         endpoint current    a trusted start       way out (Save), and at every
//   "STANDBY_ENABLE_    as it was kept      gives it back to      change of the wish while a
//   ENDPOINT"                               that endpoint only    watchdog drives standby; never
//                                                                 cleared: only a trusted start
//                                                                 reads it
//   "STANDBY_HELD_      the endpoints a     at construction;      an entry as an endpoint takes a
//   ENDPOINTS"          hold holds at 0     as an endpoint        hold's 0 while it wants 1; gone
//                       against a wish      becomes current, as   when the endpoint takes its
//                       of 1                a hold begins         wish, when its wish becomes 0 in
//                                                                 the hold, and when it is found
//                                                                 holding 1: written since, it is
//                                                                 taken at what it holds; an
//                                                                 entry goes from the stored value
//                                                                 as it goes
//
// GUI thread only.

#include <cstdint>
#include <map>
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
    // drives standby, and the last session kept it on its way out, for the
    // endpoint it kept it for (a record without one: whichever is current).
    void TrustSaved();
    // The start is over (the window exists) without a watchdog to trust:
    // an endpoint the last session's hold left at 0 gets its enable back.
    void Settle();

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
    void OnEndpointWritten() { Look(false); }

    // What the user wants, and what the device must hold now.
    bool Wanted() const { return m_wanted; }
    bool DeviceEnable() const { return m_wanted && m_holds == 0; }

    // "STANDBY_ENABLE_STATE" = the wanted enable, the device's value taken
    // first when nothing holds (it may have been changed from outside).
    void Save();

    // The record of endpoints a hold left at 0, as "STANDBY_HELD_ENDPOINTS"
    // keeps it: "ID=ENABLE" entries (ENABLE 0 or 1, what the endpoint gets
    // back) joined by ";". A text that is not such a list holds none. This
    // version writes only entries of 1; an entry of 0 (an earlier version's)
    // is read as none.
    static std::map<std::wstring, bool> ParseHeldEndpoints(const std::wstring& text);
    static std::wstring FormatHeldEndpoints(const std::map<std::wstring, bool>& held);

private:
    // The hive's holder: an ask for the control, rewritten to what the
    // device must hold; it is the wish only once the device has taken it
    // (OnAnswered).
    void OnAsked(NuvUTSControlValue& value);
    void OnAnswered(const NuvUTSControlValue& asked, const NuvUTSControlValue& written, bool taken);
    // What every ask does: it is the wanted enable, and it ends the pair
    // rule's hold.
    void TakeAsk(bool enable);
    void Learn();
    // Reads what the current endpoint holds: kept as the wanted enable when
    // nothing holds or the endpoint has just become current, and told the
    // hold's 0 while one holds; an endpoint a hold left at 0 wants its 1
    // back.
    void Look(bool arriving);
    // Whether the current endpoint is on record as held at 0 against its
    // wish, after what it was just found holding: anything but 0 takes it
    // off the record when that value is its word (taken).
    bool LeftHeld(std::optional<bool> holds, bool taken);
    // A trusted start's stored enable goes to the endpoint it was kept for,
    // once one is current; another endpoint keeps its own.
    void Restore();
    // An ask, or what the device was found to hold: kept, and written when changed.
    void Remember(bool wanted);
    void Write();
    void WriteHeld();
    // Sends the device's value when it differs from what the current
    // endpoint holds; whatever it is when that is not known.
    void Update();
    // The current endpoint is told: the hold's 0 while a reason holds, else
    // the wanted enable; no trusted start's restore is pending any more.
    void Told();
    void Send();
    // The current endpoint holds no enable that can be read: the windows
    // show Power as a start does, off.
    void ShowUnreadable();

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
    // The endpoints a hold holds at 0 though they want 1, and nothing has
    // written since; kept in "STANDBY_HELD_ENDPOINTS".
    std::set<std::wstring> m_leftHeld;
    // What the last session stored: the enable, and the endpoint it was
    // kept for (none: a record from before endpoints were kept apart, or
    // none was current, so it is whichever is current at a trusted start).
    bool m_savedEnable = true;
    std::optional<std::wstring> m_savedFor;
    // A trusted start has yet to give the stored enable to its endpoint.
    bool m_restorePending = false;
    // The shell has enabled the watchdog or the window exists: until then a
    // held endpoint is not given its enable back, which a first poll of
    // the watchdog would take away again.
    bool m_settled = false;
    bool m_sendPending = false;
};
