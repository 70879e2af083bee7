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
// answers them. A selection is answered from what is there now: the named
// device alone is looked up in the sender's call (one device, not the whole
// list), at most once per spacing for an id, and later selections of that id
// within the spacing are answered from that look-up. So a device that has
// just arrived is answered 1 at the first try, one that has left is answered
// 0, and a flood of one id costs one look-up per spacing. A switch lists the
// devices again before it is made and refuses a device that has left. After
// a switch the window spaces the next: the selections that come meanwhile
// wait, the latest winning, for a timer of the window, which Windows makes
// only when no posted message and no input waits, so a click and a quit
// always come first. A WM_TIMER is an ordinary posted message, so the turn
// keeps the time it was set and a timer message that comes before it does
// nothing.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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

// What the look-ups of the ids chosen from outside found, each answer kept
// for a spacing. GUI thread only.
class NuvRecentDeviceLookups
{
public:
    // Whether id was found there, when it was looked up less than a
    // spacing before now.
    std::optional<bool> Find(const std::wstring& id, ULONGLONG now) const;
    // Keeps what a look-up of id found at now. Only a few ids are kept: a
    // sender of ever new ids costs a look-up each, as a first try does.
    void Keep(const std::wstring& id, bool there, ULONGLONG now);

private:
    struct Found
    {
        std::wstring id;
        bool there = false;
        ULONGLONG at = 0;
    };
    static constexpr size_t kKept = 8;
    std::vector<Found> m_found;
};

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
    // After a switch: the window's next turn is a spacing from now, and
    // later selections wait for it (IsSpacing, Replace).
    void Space(HWND window);
    bool IsSpacing() const { return m_turnComing; }
    // A timer message of the turn's id: whether the turn has really come
    // (one is coming and its spacing has passed); another program's early
    // one does nothing.
    bool IsTurnDue() const;
    // Nothing waited at the turn: no turn is coming, and the next selection
    // is carried out at once.
    void Rest(HWND window);
    // What the look-ups of the ids chosen from outside found.
    NuvRecentDeviceLookups& Lookups() { return m_lookups; }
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
    bool m_turnComing = false;  // the window's timer is set, after a switch
    ULONGLONG m_turnSet = 0;    // when it was set
    NuvRecentDeviceLookups m_lookups;
};

class INuvAudioSystemWindowOwner
{
public:
    virtual ~INuvAudioSystemWindowOwner() = default;
    // Lists the devices again and makes the one of that id current: 1 when
    // it is, 0 when it is no longer there (nothing changes).
    virtual LRESULT SelectListedDevice(const VARIANT& id) = 0;
    // Whether the device of that id is the current one already.
    virtual bool IsCurrentDevice(const VARIANT& id) = 0;
    // Whether a device of that id is there now and could be made current:
    // that one device looked up, the rest not listed.
    virtual bool IsDeviceThere(const VARIANT& id) = 0;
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
// window, answered from what is there now (a look-up of that device, kept
// for a spacing): the current device stays as it is; a device that is there
// is made current at once, or waits for the end of the batch in progress, the
// queued wake-up or the window's next turn. 1 when the device is there and
// current, made current or waiting to be, else 0.
LRESULT NuvSelectDeviceFromOutside(HWND window, INuvAudioSystemWindowOwner& owner, const std::wstring& id);
