#pragma once
// The device types the panel knows: the product GUID of a driver device's
// component id, with the name its controller bears. Names are unique, so the
// controller enumerator keys its controllers by them.

#include <windows.h>

#include <span>

struct NuvDeviceTypeEntry
{
    const GUID& deviceType;
    const wchar_t* name;
};

// The Sound edition's device type, also the kernel audio system's default.
extern const GUID kAurelSoundDeviceType;
// The Voice edition's device type.
extern const GUID kAurelVoiceDeviceType;

// The nine rows in their fixed order; constant data, valid for the whole
// process.
std::span<const NuvDeviceTypeEntry> BuildDeviceTypeTable();
