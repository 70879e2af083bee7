#pragma once
// What a device selection does beyond telling the driver the path: make
// Windows play through the driver (playback test, default endpoint or, before
// Vista, the preferred waveOut device, the chosen device's volume), and find
// the driver's waveOut device. The kernel audio system reaches it only
// through this slot.

#include <cstdint>

class NuvUTSControllerKernel;

class INuvKernelActivation
{
public:
    // Activation results.
    static constexpr int kDone = 0;
    static constexpr int kPlaybackTestFailed = 1;
    // The test passed, but the switch of Windows or the volume step failed.
    static constexpr int kSwitchFailed = 2;

    virtual ~INuvKernelActivation() = default;
    // 0 before Vista (or when the version cannot be read), 1 Vista, 2 later.
    virtual int GetWindowsVersionClass() = 0;
    // Vista and later.
    virtual int ApplyDeviceSelection(NuvUTSControllerKernel& controller) = 0;
    // Before Vista.
    virtual int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel& controller) = 0;
    // The waveOut number of the controller's driver device; 0xFFFFFFFF when
    // controller is null or the driver has none.
    virtual uint32_t GetDriverWaveOutId(NuvUTSControllerKernel* controller) = 0;
};

// Process-wide.
INuvKernelActivation& KernelActivation();
// Null puts the built-in one back.
void SetKernelActivationForTesting(INuvKernelActivation* activation);
