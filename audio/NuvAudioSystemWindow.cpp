#include "NuvAudioSystemWindow.h"

#include <algorithm>
#include <vector>

#include "NuvOwnedWindow.h"
#include "NuvSpacedNotice.h"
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
// out, the latest; then the next turn is a spacing away, or, when nothing
// waited, the next selection is carried out at once again.
void TakeOutsideChoiceTurn(HWND window, INuvAudioSystemWindowOwner& owner)
{
    NuvDeferredDeviceSelection& deferred = owner.DeferredSelection();
    // Another program's WM_TIMER of this id, or one before the spacing has
    // passed: the turn has not come, and nothing is carried out or freed.
    if (!deferred.IsTurnDue())
        return;
    // A modal loop inside a batch dispatched the timer: the new device's
    // event would meet a busy hive. The next turn comes after the batch.
    if (NuvControlBatchInProgress())
        return;
    bool switched = false;
    std::wstring text;
    if (deferred.Take(text))
    {
        // The switch lists again and refuses a device that has gone meanwhile.
        NuvVariant id;
        if (NuvSetVariantText(id.v, text) && !owner.IsCurrentDevice(id.v) && owner.SelectListedDevice(id.v) == 1)
            switched = true;
    }
    if (switched)
        deferred.Space(window);
    else
        deferred.Rest(window);
}

// Whether the device of that id is there now: looked up once per spacing
// for an id, later selections of it answered from that look-up.
bool IsChosenDeviceThere(INuvAudioSystemWindowOwner& owner, const std::wstring& text, const VARIANT& id)
{
    NuvRecentDeviceLookups& lookups = owner.DeferredSelection().Lookups();
    const ULONGLONG now = ::GetTickCount64();
    if (const std::optional<bool> found = lookups.Find(text, now))
        return *found;
    const bool there = owner.IsDeviceThere(id);
    lookups.Keep(text, there, now);
    return there;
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
    // The sender's call costs one device's look-up per spacing at most,
    // never a listing: a program that sends in a loop would otherwise keep
    // the thread inside sent messages, which Windows dispatches before
    // anything else.
    if (!IsChosenDeviceThere(owner, text, id.v))
        return 0;
    if (owner.IsCurrentDevice(id.v))
    {
        // Nothing to switch. A selection still held is older than this one.
        deferred.Drop();
        return 1;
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
    if (selected == 1)
        deferred.Space(window);
    return selected;
}

std::optional<bool> NuvRecentDeviceLookups::Find(const std::wstring& id, ULONGLONG now) const
{
    for (const Found& found : m_found)
    {
        if (found.id == id && now - found.at < kNuvOutsideChoiceSpacingMs)
            return found.there;
    }
    return std::nullopt;
}

void NuvRecentDeviceLookups::Keep(const std::wstring& id, bool there, ULONGLONG now)
{
    m_found.erase(std::remove_if(m_found.begin(), m_found.end(),
                                 [&](const Found& found) {
                                     return found.id == id || now - found.at >= kNuvOutsideChoiceSpacingMs;
                                 }),
                  m_found.end());
    if (m_found.size() >= kKept)
        m_found.erase(m_found.begin());
    m_found.push_back({id, there, now});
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

void NuvDeferredDeviceSelection::Space(HWND window)
{
    // Set once a switch: no selection re-arms it, so a sender faster than
    // the spacing never postpones the turn. Without the timer a later
    // selection is carried out at once, as before any switch.
    m_turnSet = nuv::SpacingClockMs();
    m_turnComing = window && ::SetTimer(window, kNuvOutsideChoiceTimer, kNuvOutsideChoiceSpacingMs, nullptr) != 0;
}

bool NuvDeferredDeviceSelection::IsTurnDue() const
{
    return m_turnComing && nuv::SpacingHasPassed(m_turnSet, kNuvOutsideChoiceSpacingMs);
}

void NuvDeferredDeviceSelection::Rest(HWND window)
{
    if (window)
        ::KillTimer(window, kNuvOutsideChoiceTimer);
    m_turnComing = false;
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
