#pragma once
// The hidden window of an audio back end. Both back ends answer the session's
// end and device arrivals alike and take a device selection from another
// process (WM_COPYDATA kNuvSelectDeviceCopyDataId) alike; the rest of their
// window's messages are their own.

#include <windows.h>

#include <string>

#include "NuvAudioSystem.h"
#include "NuvOwnedWindow.h"

class INuvAudioSystemWindowOwner
{
public:
    virtual ~INuvAudioSystemWindowOwner() = default;
    // The back end whose devices a selection from outside is looked up in.
    virtual INuvAudioSystem& WindowAudioSystem() = 0;
    // Makes the listed device of that id current: 1 when it is, else 0.
    virtual LRESULT SelectListedDevice(const VARIANT& id) = 0;
    // A message of the back end's own: true when handled, with its result.
    virtual bool OnBackEndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
};

// The back end's hidden window of that class, owner attached (platform's
// owned window); empty on failure.
[[nodiscard]] nuv::ScopedOwnedWindow NuvCreateAudioSystemWindow(const wchar_t* className,
                                                                INuvAudioSystemWindowOwner* owner);
