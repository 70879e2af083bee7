#pragma once
// One driver device's control translation and identity: which controls the
// kernel back end offers on it, and how each reaches the driver.
//
// The kernel controller owns one per device and fills the identity fields;
// the translation (NuvKernelControlMap.h) fills the control map and reads it.

#include "NuvKernelTypes.h"

#include <cstdint>
#include <map>
#include <string>

#include "NuvUTSControl.h"

// Converts between the control value and the 32-bit driver value: with
// toDriver it reads control and writes driver, otherwise the reverse. False
// when the value has no counterpart on the other side.
using KernelValueConverter = bool (*)(bool toDriver, int32_t& control, int32_t& driver);

struct KernelControlEntry
{
    // The control's index in its own technology's control-name table.
    int32_t controlIndex = 0;
    // Selects the driver's property set; some AMHD controls live in set 2.
    int32_t kernelTechnologyId = 0;
    int32_t propertyId = 0;
    // -1 for no argument; else the channel of a PEAKRA equaliser request or
    // the 16-bit word of a word request.
    int32_t argument = -1;
    KernelValueConverter converter = nullptr;
};

// Ordered byte-wise by control name.
using KernelControlMap = std::map<std::string, KernelControlEntry>;

class NuvStringControlDriverMap
{
public:
    NuvStringControlDriverMap() = default;
    NuvStringControlDriverMap(const NuvStringControlDriverMap&) = delete;
    NuvStringControlDriverMap& operator=(const NuvStringControlDriverMap&) = delete;
    // Does not close the device: its owner closes the handle first.
    virtual ~NuvStringControlDriverMap() = default;

    // Empties the control map and runs every add step the technology filter
    // accepts; an empty filter accepts them all.
    void BuildControlMap(const NuvStringList& filter);

    KernelControlMap m_controlMap;
    std::wstring m_name;
    std::wstring m_devicePath;
    GUID m_deviceType{};
    HANDLE m_device = INVALID_HANDLE_VALUE;
    // Set once the driver has accepted its method 0.
    bool m_ready = false;
};
