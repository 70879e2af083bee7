#pragma once
// The device activation: after the driver was told the chosen device's path,
// make Windows play through the driver. A playback test on the driver's
// waveOut device; then the driver's render endpoint becomes the default (or,
// before Vista, its waveOut device the preferred one) and the chosen device
// is unmuted and raised. GUI thread, under both of the kernel audio system's
// locks. The default behind INuvKernelActivation.

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

class NuvUTSControllerKernel;

// The first waveOut device whose product GUID is the device-type GUID, or
// 0xFFFFFFFF; a device whose capabilities cannot be read is passed over. The
// null GUID matches nothing.
uint32_t NuvFindWaveOutByProduct(const GUID& product);
// The same for the controller's device type; 0xFFFFFFFF without a controller.
uint32_t GetDriverWaveOutId(NuvUTSControllerKernel* controller);
// 0 when the silent test buffer was played, 1 after five failed attempts, each
// followed by a one-second pause.
int RunPlaybackTest(NuvUTSControllerKernel& controller);
// Activation results 0, 1 or 2 (INuvKernelActivation).
int ApplyDeviceSelection(NuvUTSControllerKernel& controller);
int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel& controller);

// The first active render endpoint whose device interface path property names
// the device of path, or null.
Microsoft::WRL::ComPtr<IMMDevice> FindRenderEndpoint(const std::wstring& path);
// The property "{233164C8-1B2C-4C7D-BC68-B671687A2567},1" is a short prefix,
// then the device's interface path in another category; it names the device
// of path when, from its first backslash on, it matches path by the class
// group rule of NuvKernelPathsMatch.
bool EndpointMatches(IMMDevice* endpoint, const std::wstring& path);
