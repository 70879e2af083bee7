#pragma once
// The hidden window of an audio back end. Both back ends answer the session's
// end and device arrivals alike and take a device selection from another
// process (WM_COPYDATA kNuvSelectDeviceCopyDataId) alike; the rest of their
// window's messages are their own.
//
// A selection from outside can arrive in the middle of a batch of control
// values: the GUI thread dispatches sent messages whenever it waits on
// another program (the tray icon's update waits on Explorer). The panels
// answer the new device by sending its settings through the control hive,
// which drops batches while it is busy, so such a selection waits for the
// batch to end and is then carried out from the window's queue.
//
// Another program can also send selections in a loop, as fast as the panel
// answers them. A selection is answered from the devices the back end knows
// (its last listing, which its own listings and the device notices keep
// fresh), so the sender's call lists nothing: the current device changes
// nothing, an id that is not listed is answered 0, and a listed one is made
// current at once when the panel is at rest. After a switch the window spaces
// the next: the selections that come meanwhile wait, the latest winning, for
// a timer of the window, which Windows makes only when no posted message and
// no input waits, so a click and a quit always come first. An id that is not
// listed asks for one listing at that timer, so a device that has just
// arrived is found by the sender's next try, and a flood of unknown ids costs
// one listing per spacing.

#include <windows.h>

#include <optional>
#include <string>

#include "NuvAudioSystem.h"
#include "NuvOwnedWindow.h"

// Posted by a back end to its own hidden window when a selection it held
// back may be carried out; its parameters are 0 and never read. Above the
// back ends' own private messages (1045 to 1048).
constexpr UINT kNuvMsgSelectDeferredDevice = 1049;

// The window's timer that gives the selections from outside their turn, and
// the spacing of those turns: that of the settings notices. The id is the
// copied data's own, apart from the back ends' own timers (small numbers).
constexpr UINT_PTR kNuvOutsideChoiceTimer = 949;
constexpr UINT kNuvOutsideChoiceSpacingMs = 250;

// The selection from outside a back end holds back while a batch is being
// handled, or until the panels answered the one before. GUI thread only, as
// the window it belongs to.
class NuvDeferredDeviceSelection
{
public:
    NuvDeferredDeviceSelection() = default;
    ~NuvDeferredDeviceSelection();
    NuvDeferredDeviceSelection(const NuvDeferredDeviceSelection&) = delete;
    NuvDeferredDeviceSelection& operator=(const NuvDeferredDeviceSelection&) = delete;

    // Holds the id (its own copy: the sender's data goes once the message is
    // answered) until the batch in progress ends, then posts
    // kNuvMsgSelectDeferredDevice to window. The latest selection wins.
    void Hold(HWND window, const std::wstring& id);
    // The window's next turn is a spacing from now. After a switch
    // (switched), later selections wait for it (IsSpacing, Replace); after a
    // listing only, they are carried out at once.
    void Space(HWND window, bool switched);
    bool IsSpacing() const { return m_switched; }
    // Nothing waited at the turn: no turn is coming, and the next selection
    // is carried out at once.
    void Rest(HWND window);
    // An id that is not listed came: the next turn lists the devices again.
    void WantListing(HWND window);
    // Whether a listing is wanted, no longer wanted.
    bool TakeListingWanted();
    // A wake-up is queued: a selection now waits for it.
    bool IsWaking() const { return m_waking; }
    // The held id becomes this one (the latest wins), for the queued wake-up
    // or the timer.
    void Replace(const std::wstring& id) { m_id = id; }
    // The window took a wake-up (its own or another program's).
    void WakeTaken() { m_waking = false; }
    // The held id, no longer held; false when none is.
    bool Take(std::wstring& id);
    // Forgets the held selection: a later one has been carried out, or is
    // what is current already.
    void Drop();

private:
    std::optional<std::wstring> m_id;
    bool m_waking = false;
    bool m_turnComing = false;  // the window's timer is set
    bool m_switched = false;    // ... after a switch
    bool m_listingWanted = false;
};

class INuvAudioSystemWindowOwner
{
public:
    virtual ~INuvAudioSystemWindowOwner() = default;
    // The back end whose devices the window's turn lists again.
    virtual INuvAudioSystem& WindowAudioSystem() = 0;
    // Makes the listed device of that id current: 1 when it is, else 0.
    virtual LRESULT SelectListedDevice(const VARIANT& id) = 0;
    // Whether the device of that id is the current one already.
    virtual bool IsCurrentDevice(const VARIANT& id) = 0;
    // Whether the last listing holds a device of that id; lists nothing.
    virtual bool IsListedDevice(const VARIANT& id) = 0;
    // Where a selection from outside waits for the end of a batch.
    virtual NuvDeferredDeviceSelection& DeferredSelection() = 0;
    // A message of the back end's own: true when handled, with its result.
    virtual bool OnBackEndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
};

// The back end's hidden window of that class, owner attached (platform's
// owned window); empty on failure.
[[nodiscard]] nuv::ScopedOwnedWindow NuvCreateAudioSystemWindow(const wchar_t* className,
                                                                INuvAudioSystemWindowOwner* owner);

// Another process's selection of a device by its id text, at the owner's
// window, answered from the owner's last listing: the current device stays
// as it is; a listed device is made current at once, or waits for the end of
// the batch in progress, the queued wake-up or the window's next turn; an id
// that is not listed asks for a listing at that turn. 1 when the device is
// current, or is listed and is made current or waits to be, else 0.
LRESULT NuvSelectDeviceFromOutside(HWND window, INuvAudioSystemWindowOwner& owner, const std::wstring& id);
