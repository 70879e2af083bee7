#pragma once
// The Windows version class, which picks the policy-configuration class and
// the activation path, and the switch of the Windows default render endpoint
// (console role) through the policy-configuration object of apo/.

#include <windows.h>
#include <mmdeviceapi.h>

// 0: major version 5 or lower, or unreadable; 1: 6.0 (Vista); 2: later.
int NuvWindowsVersionClassOf(bool readable, DWORD major, DWORD minor);

// Computed on the first call with GetVersionExW and kept for the process.
int GetWindowsVersionClass();
// Fixes the class (0, 1 or 2); -1 forgets it, so the next call asks again.
void SetWindowsVersionClassForTesting(int versionClass);
// How the version is read; null puts GetVersionExW back. Forgets the class.
using NuvWindowsVersionReader = bool (*)(DWORD& major, DWORD& minor);
void SetWindowsVersionReaderForTesting(NuvWindowsVersionReader reader);

enum class NuvPolicyVariant
{
    Vista, // setter in slot 12
    Later, // setter in slot 13
};

// Makes the endpoint the default for eConsole. Takes over the caller's
// reference and releases it on every path. True when the setter was called
// and succeeded.
bool SetDefaultAudioEndpoint(IMMDevice* endpoint, NuvPolicyVariant variant);
