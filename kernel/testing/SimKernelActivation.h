#pragma once
// A recording stand-in for the device activation: scripted results, version
// class and waveOut number, and every call logged with the controller it got.
// Put in with ScopedKernelActivation; never linked into a shipped program.

#include <deque>
#include <string>
#include <vector>

#include "NuvKernelActivation.h"
#include "NuvScopedSeam.h"

class SimKernelActivation final : public INuvKernelActivation
{
public:
    struct Call
    {
        std::string operation; // "apply", "legacy" or "waveout"
        NuvUTSControllerKernel* controller = nullptr;
    };

    int versionClass = 2;
    uint32_t waveOutId = 0xFFFFFFFF;
    // Taken one per activation, oldest first; kDone once empty.
    std::deque<int> results;
    std::vector<Call> calls;

    int GetWindowsVersionClass() override { return versionClass; }
    int ApplyDeviceSelection(NuvUTSControllerKernel& controller) override { return Take("apply", &controller); }
    int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel& controller) override
    {
        return Take("legacy", &controller);
    }
    uint32_t GetDriverWaveOutId(NuvUTSControllerKernel* controller) override
    {
        calls.push_back({"waveout", controller});
        return controller ? waveOutId : 0xFFFFFFFF;
    }

private:
    int Take(const char* operation, NuvUTSControllerKernel* controller)
    {
        calls.push_back({operation, controller});
        if (results.empty())
            return kDone;
        const int result = results.front();
        results.pop_front();
        return result;
    }
};

class ScopedKernelActivation : nuv::testing::ScopedSeam<INuvKernelActivation*>
{
public:
    explicit ScopedKernelActivation(INuvKernelActivation& activation)
        : ScopedSeam(&SetKernelActivationForTesting, &activation, &KernelActivation())
    {
    }
};
