#pragma once
// Kernel-streaming property requests to the maker's driver, and discovery of
// the render devices and of the driver's own device.
//
// The request images are the driver's wire format, fixed to the byte. All of
// these are stateless; every call builds its request afresh and reaches the
// driver only through KsDeviceIo(). A failed request is only a false result:
// no retry, nothing logged.

#include "NuvKernelTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// tech is a kernel technology id 0-12; any other id sends nothing and fails.
[[nodiscard]] bool KernelPropertySet(HANDLE device, int32_t tech, uint32_t id, int32_t value);
// value is written only when the driver answered.
[[nodiscard]] bool KernelPropertyGet(HANDLE device, int32_t tech, uint32_t id, int32_t& value);
// Property ids 4, 7, 16 and 21 only: for any other id nothing is sent.
[[nodiscard]] bool KernelPropertyWithWord(bool set, HANDLE device, int32_t tech, uint32_t id, uint16_t word,
                                          int32_t& value);
// Property id 13 carries only the first argument.
[[nodiscard]] bool KernelPropertyWithIndex(bool set, HANDLE device, int32_t tech, uint32_t id, uint32_t first,
                                           uint32_t second, int32_t& value);

// Appends the render devices on the listed buses that have an audio render
// pin, and their display names when names is given. True when paths is not
// empty afterwards; a failed enumeration leaves both lists untouched.
bool FindKernelRenderDevices(std::vector<std::wstring>& paths, std::vector<std::wstring>* names);

using KernelPathReceiver = void (*)(void* context, const std::wstring& path);
// The first render interface, on any bus, with an audio render pin whose
// component id names the device type. Its path goes to receiver; the caller
// owns the returned handle (close it through KsDeviceIo()). INVALID_HANDLE_VALUE
// when none matches.
HANDLE OpenKernelDevice(const GUID& type, KernelPathReceiver receiver, void* context);

// True at once, with no request, when wanted is null.
bool ReadKernelComponentId(HANDLE device, const GUID* wanted);
// A pin with data flow in, sink or both communication, and a PCM audio range.
bool HasAudioPin(HANDLE device);
