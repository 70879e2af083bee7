#pragma once
// Process-wide values that the application shell sets for the presets and
// the tuning table reads, plus the customer flag the factory-preset loader
// sets for the edition panels. Plain variables: the shell, the tuning table
// and the panels all use them on the GUI thread.

#include <cstdint>
#include <string>

// The tuning file of the "t=" switch when that file exists; empty otherwise.
// The factory-preset loader empties it when the file cannot be loaded, so
// later loads fall back to the model's file.
extern std::wstring TuningFilePath;

// The HKLM path of the chosen edition's registry key, whose VENDOR_MODEL value
// names the product model; empty until an edition is chosen.
extern std::wstring EditionRegistryKey;

// The installed APO library's product version, major number in the high 16
// bits and minor in the low 16; 0 when unknown and with the kernel back end.
extern uint32_t ApoProductVersion;

// Set when the model names a customer's preset file, then taken from that
// file's "CONFIG-Korvia"; the main panels copy it as a default.
extern bool KorviaConfigurationFlag;

// Back to the start values, for tests.
void ResetShellValues();
