#include "NuvAudioSystemWindow.h"

#include <vector>

#include "NuvOwnedWindow.h"

namespace
{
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
        // Listed afresh first: the sender names a device by what it sees now.
        std::vector<NuvAudioDeviceEntry> listed;
        owner->WindowAudioSystem().GetDevices(listed, false);
        std::wstring text;
        if (!NuvReadCopiedDeviceId(data->lpData, data->cbData, text))
            return 0;
        NuvVariant id;
        if (!NuvSetVariantText(id.v, text))
            return 0;
        if (NuvFindDeviceEntry(listed, id.v) < 0)
            return 0;
        return owner->SelectListedDevice(id.v);
    }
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
