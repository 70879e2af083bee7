#include "NuvKernelActivation.h"

namespace
{
// Stands in until the real activation (playback test, default endpoint,
// waveOut and mixer steps) is built into this slot: a later Windows, every
// selection done, and no waveOut device of the driver.
class PendingKernelActivation final : public INuvKernelActivation
{
public:
    int GetWindowsVersionClass() override { return 2; }
    int ApplyDeviceSelection(NuvUTSControllerKernel&) override { return kDone; }
    int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel&) override { return kDone; }
    uint32_t GetDriverWaveOutId(NuvUTSControllerKernel*) override { return 0xFFFFFFFF; }
};

PendingKernelActivation g_pending;
INuvKernelActivation* g_activation = &g_pending;
} // namespace

INuvKernelActivation& KernelActivation()
{
    return *g_activation;
}

void SetKernelActivationForTesting(INuvKernelActivation* activation)
{
    g_activation = activation ? activation : &g_pending;
}
