#pragma once
// Where the kernel back end gets Core Audio's device enumerator: the
// MMDeviceEnumerator class unless a test put its own in place (Wine's
// endpoints never carry the driver's device path).

#include <windows.h>
#include <mmdeviceapi.h>

using NuvDeviceEnumeratorFactory = HRESULT (*)(IMMDeviceEnumerator** out);

// CoCreateInstance(MMDeviceEnumerator, CLSCTX_ALL) or the test's factory.
HRESULT NuvCreateDeviceEnumerator(IMMDeviceEnumerator** out);
// Null puts CoCreateInstance back.
void SetDeviceEnumeratorFactoryForTesting(NuvDeviceEnumeratorFactory factory);
