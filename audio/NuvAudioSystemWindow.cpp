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
    if (owner.IsCurrentDevice(id.v))
    {
        // Nothing to switch, not even the device list to read: a program
        // that sends the current device in a loop costs this comparison.
        // A selection still held is older than this one.
        deferred.Drop();
        return 1;
    }
    std::vector<NuvAudioDeviceEntry> listed;
    owner.WindowAudioSystem().GetDevices(listed, false);
    if (NuvFindDeviceEntry(listed, id.v) < 0)
        return 0;
    if (NuvControlBatchInProgress())
    {
        // The new device's event would reach panels whose settings batches
        // the busy hive drops: the device would keep its old settings and
        // the panels show the old device's.
        deferred.Hold(window, text);
        return 1;
    }
    if (deferred.IsWaking())
    {
        // The panels have not yet had a turn since the last switch: this
        // one goes with the queued wake-up, and a later one replaces it.
        deferred.Replace(text);
        return 1;
    }
    // This choice is later than one still held.
    deferred.Drop();
    const LRESULT selected = owner.SelectListedDevice(id.v);
    deferred.Settle(window);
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

void NuvDeferredDeviceSelection::Settle(HWND window)
{
    m_waking = window && ::PostMessageW(window, kNuvMsgSelectDeferredDevice, 0, 0);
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
