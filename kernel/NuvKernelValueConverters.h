#pragma once
// The kernel controls whose driver value is not their control value, and the
// three controls that take more than one request.

#include "NuvKernelTypes.h"

#include <cstdint>

#include "NuvStringControlDriverMap.h"

// "AURGLOB-Global Enable" drives the driver's bypass switch: 1 is 0 and back.
bool ConvertInverted(bool toDriver, int32_t& control, int32_t& driver);
// "AURGLOB-Content Type" to the driver's source mode; Custom and 3D have none.
bool ConvertContentType(bool toDriver, int32_t& control, int32_t& driver);
// "LVW-Reference Level": a percentage of the full reference on the control
// side, whole decibels on the driver's.
bool ConvertReferenceLevel(bool toDriver, int32_t& control, int32_t& driver);

// "AURGLOB-Speaker Type": the driver's speaker mask and the stereo speaker
// geometry of node 4. Both requests are always sent; true when both succeed.
[[nodiscard]] bool KernelSpeakerType(HANDLE device, bool set, int32_t& control);
// "AURGLOB-Technology Type": the driver's current technology, which is one
// value for ZYRAHD and AMHD, told apart by the AMHD input mode. A control
// value the driver has no technology for (Custom, AMHD4, RC3D) sends nothing.
[[nodiscard]] bool KernelTechnologyType(HANDLE device, bool set, int32_t& control);
// A GEQ band gain: its band number depends on how many bands the driver has
// (10 or 5); a band the driver lacks fails without a band request.
[[nodiscard]] bool KernelGeqBand(HANDLE device, bool set, const KernelControlEntry& entry, int32_t& driver);
