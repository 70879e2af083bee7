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
// Another program can also send selections in a loop. A selection of the
// device already current changes nothing and costs nothing; a selection
// carried out at once is followed by a wake-up in the window's queue, and
// the selections that come before it is taken (faster than the panels
// answer the last one) wait for it and are carried out as one, the latest
// winning, as those of a batch are.

#include <windows.h>

#include <optional>
#include <string>

#include "NuvAudioSystem.h"
#include "NuvOwnedWindow.h"

// Posted by a back end to its own hidden window when a selection it held
// back may be carried out; its parameters are 0 and never read. Above the
// back ends' own private messages (1045 to 1048).
constexpr UINT kNuvMsgSelectDeferredDevice = 1049;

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
    // A selection was carried out at once: until the wake-up posted now is
    // taken, later ones wait (IsWaking, Replace). Without the post they are
    // carried out at once.
    void Settle(HWND window);
    // A wake-up is queued: a selection now waits for it.
    bool IsWaking() const { return m_waking; }
    // The held id becomes this one (the latest wins), for the queued wake-up.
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
};

class INuvAudioSystemWindowOwner
{
public:
    virtual ~INuvAudioSystemWindowOwner() = default;
    // The back end whose devices a selection from outside is looked up in.
    virtual INuvAudioSystem& WindowAudioSystem() = 0;
    // Makes the listed device of that id current: 1 when it is, else 0.
    virtual LRESULT SelectListedDevice(const VARIANT& id) = 0;
    // Whether the device of that id is the current one already.
    virtual bool IsCurrentDevice(const VARIANT& id) = 0;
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
// window: the current device stays as it is; otherwise, with the device list
// read afresh (the sender names a device by what it sees now), the listed
// device of that id is made current, or held back until the batch in
// progress ends or the last selection's wake-up is taken. 1 when the device
// is current, or is listed and is made current or waits to be, else 0.
LRESULT NuvSelectDeviceFromOutside(HWND window, INuvAudioSystemWindowOwner& owner, const std::wstring& id);
