#pragma once
// The one owner of a main panel's processing switch, "AURGLOB-Global Enable".
//
// It keeps the enable the user wants and the reasons that hold processing
// off whatever was wanted, and tells the device what it must hold (wanted,
// and no reason holding) whenever either changes, before the window exists
// and after alike.
//
// Only an ask changes the wanted enable. Asks reach the owner through the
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
// last session's switch-off that a trusted start has yet to undo.
//
// GUI thread only.

#include <cstdint>
#include <optional>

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
    void TrustSaved() { m_known = m_trusted = true; }

    // A reason begins (on) or ends.
    void SetHold(NuvProcessingHold reason, bool on);
    bool IsHeld(NuvProcessingHold reason) const;
    bool IsHeld() const { return m_holds != 0; }

    // An ask that travels in no batch of its own (the DAV rule at a change);
    // like every ask it ends the pair rule's hold.
    void Ask(bool enable);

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
    // An ask, or what the device was found to hold: kept, and written when changed.
    void Remember(bool wanted);
    void Write();
    // Sends the device's value when it differs from what the device was last
    // told; the first time whatever it is (a start that trusts the stored
    // enable tells the device, which the last session may have left off).
    void Update();
    void Send();

    bool m_wanted = true;
    bool m_known = false;
    // A watchdog drives standby: what is stored is read at the next start.
    bool m_trusted = false;
    uint32_t m_holds = 0;
    // What the device was last told, by an ask that passed or by a send.
    std::optional<bool> m_told;
    bool m_sendPending = false;
};
