#include "NuvAudioSystemWindow.h"

#include <vector>

#include "NuvOwnedWindow.h"
#include "NuvUTSControlHandler.h"

namespace
{
// The selection held back, carried out now that the batch it met is over;
// its device is looked up again, as the list may have changed meanwhile.
LRESULT SelectDeferredDevice(HWND window, INuvAudioSystemWindowOwner& owner)
{
    std::wstring id;
    owner.DeferredSelection().WakeTaken();
    // A wake-up posted from outside finds nothing held.
    if (!owner.DeferredSelection().Take(id))
        return 0;
    // A modal loop inside a later batch may dispatch the wake-up: then it is
    // held again, for that batch's end.
    return NuvSelectDeviceFromOutside(window, owner, id);
}

// The window's turn for the selections from outside: what waited is carried
// out, the latest, and a listing that was asked for is made; then the next
// turn is a spacing away, or, when nothing waited, the next selection is
// carried out at once again.
void TakeOutsideChoiceTurn(HWND window, INuvAudioSystemWindowOwner& owner)
{
    // A modal loop inside a batch dispatched the timer: the new device's
    // event would meet a busy hive. The next turn comes after the batch.
    if (NuvControlBatchInProgress())
        return;
    NuvDeferredDeviceSelection& deferred = owner.DeferredSelection();
    bool listed = false;
    bool switched = false;
    if (deferred.TakeListingWanted())
    {
        std::vector<NuvAudioDeviceEntry> entries;
        owner.WindowAudioSystem().GetDevices(entries, false);
        listed = true;
    }
    std::wstring text;
    if (deferred.Take(text))
    {
        // Looked up again: the listing may have changed meanwhile.
        NuvVariant id;
        if (NuvSetVariantText(id.v, text) && !owner.IsCurrentDevice(id.v) && owner.IsListedDevice(id.v))
        {
            (void)owner.SelectListedDevice(id.v);
            switched = true;
        }
    }
    if (switched || listed)
        deferred.Space(window, switched);
    else
        deferred.Rest(window);
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* owner = nuv::TrackWindowOwnerAs<INuvAudioSystemWindowOwner>(window, message, lParam);
    switch (message)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_CREATE:
        return 0;
    case WM_QUERYENDSESSION:
        // Never hold up logging off.
        return TRUE;
    case WM_ENDSESSION:
        return 0;
    case WM_DEVICECHANGE:
        // Arrival, removal complete and device-specific events: seen.
        return owner && (wParam == 0x8000 || wParam == 0x8003 || wParam == 0x8004) ? TRUE : FALSE;
    case WM_COPYDATA:
    {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!owner || !data || data->dwData != kNuvSelectDeviceCopyDataId)
            break;
        std::wstring text;
        if (!NuvReadCopiedDeviceId(data->lpData, data->cbData, text))
            return 0;
        return NuvSelectDeviceFromOutside(window, *owner, text);
    }
    case kNuvMsgSelectDeferredDevice:
        if (!owner)
            break;
        return SelectDeferredDevice(window, *owner);
    case WM_TIMER:
        if (owner && wParam == kNuvOutsideChoiceTimer)
        {
            TakeOutsideChoiceTurn(window, *owner);
            return 0;
        }
        [[fallthrough]];
    default:
    {
        LRESULT result = 0;
        if (owner && owner->OnBackEndMessage(message, wParam, lParam, result))
            return result;
        break;
    }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK AudioSystemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The listeners (the panels) run inside: nothing they throw may unwind
    // into user32.
    try
    {
        return HandleMessage(window, message, wParam, lParam);
    }
    catch (...)
    {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

nuv::ScopedOwnedWindow NuvCreateAudioSystemWindow(const wchar_t* className, INuvAudioSystemWindowOwner* owner)
{
    return nuv::CreateOwnedWindow(className, &AudioSystemWindowProc, owner);
}

LRESULT NuvSelectDeviceFromOutside(HWND window, INuvAudioSystemWindowOwner& owner, const std::wstring& text)
{
    NuvVariant id;
    if (!NuvSetVariantText(id.v, text))
        return 0;
    NuvDeferredDeviceSelection& deferred = owner.DeferredSelection();
    // The sender's call costs a comparison or two, never a listing: a
    // program that sends in a loop would otherwise keep the thread inside
    // sent messages, which Windows dispatches before anything else.
    if (owner.IsCurrentDevice(id.v))
    {
        // Nothing to switch. A selection still held is older than this one.
        deferred.Drop();
        return 1;
    }
    if (!owner.IsListedDevice(id.v))
    {
        // Not among the devices known now; the window's turn lists them
        // again, and that listing answers the next try.
        deferred.WantListing(window);
        return 0;
    }
    if (NuvControlBatchInProgress())
    {
        // The new device's event would reach panels whose settings batches
        // the busy hive drops: the device would keep its old settings and
        // the panels show the old device's.
        deferred.Hold(window, text);
        return 1;
    }
    if (deferred.IsWaking() || deferred.IsSpacing())
    {
        // The panels have not yet had their turn since the last switch:
        // this one waits for it, and a later one replaces it.
        deferred.Replace(text);
        return 1;
    }
    // This choice is later than one still held.
    deferred.Drop();
    const LRESULT selected = owner.SelectListedDevice(id.v);
    deferred.Space(window, true);
    return selected;
}

NuvDeferredDeviceSelection::~NuvDeferredDeviceSelection()
{
    NuvCancelAfterControlBatch(this);
}

void NuvDeferredDeviceSelection::Hold(HWND window, const std::wstring& id)
{
    m_id = id;
    // Posted, not carried out at the batch's end: that end is inside the
    // sender's own code (a click still being handled), and the panels'
    // reactions to a new device run after the current message, as their own
    // posted messages do. A wake-up that cannot be posted waits for the next
    // batch's end.
    NuvAfterControlBatch(this, [this, window] {
        if (!::PostMessageW(window, kNuvMsgSelectDeferredDevice, 0, 0))
            return false;
        m_waking = true;
        return true;
    });
}

void NuvDeferredDeviceSelection::Space(HWND window, bool switched)
{
    // Without the timer a later selection is carried out at once, as before
    // any switch, and a wanted listing waits for the next try.
    m_turnComing = window && ::SetTimer(window, kNuvOutsideChoiceTimer, kNuvOutsideChoiceSpacingMs, nullptr) != 0;
    m_switched = switched && m_turnComing;
}

void NuvDeferredDeviceSelection::Rest(HWND window)
{
    if (window)
        ::KillTimer(window, kNuvOutsideChoiceTimer);
    m_turnComing = false;
    m_switched = false;
}

void NuvDeferredDeviceSelection::WantListing(HWND window)
{
    m_listingWanted = true;
    // A turn already coming lists; otherwise the first turn is a spacing
    // away, so a flood of unknown ids never lists more often.
    if (!m_turnComing)
        Space(window, false);
}

bool NuvDeferredDeviceSelection::TakeListingWanted()
{
    const bool wanted = m_listingWanted;
    m_listingWanted = false;
    return wanted;
}

bool NuvDeferredDeviceSelection::Take(std::wstring& id)
{
    if (!m_id)
        return false;
    id = std::move(*m_id);
    m_id.reset();
    return true;
}

void NuvDeferredDeviceSelection::Drop()
{
    m_id.reset();
    NuvCancelAfterControlBatch(this);
}
