#pragma once
// The one road from the kernel back end to a kernel-streaming driver.
//
// Everything that decides (bus words, the pin walk, the component id, which
// name a device shows, the request images) stays above this seam; below it
// are only the SetupAPI listing, CreateFileW, CloseHandle and DeviceIoControl.
// Tests replace it with a simulated driver, since Wine lists no
// kernel-streaming device at all.

#include "NuvKernelTypes.h"

#include <optional>
#include <string>
#include <vector>

// The registry name buffers are 260 characters, NUL included.
inline constexpr size_t kKsNameBufferChars = 260;

struct KsInterfaceInfo
{
    std::wstring path;
    // Each name is the whole zero-filled 260-character buffer of its read, or
    // none when that read failed (a value too long for the buffer included).
    std::optional<std::wstring> friendlyName;
    std::optional<std::wstring> description;
};

class IKsDeviceIo
{
public:
    virtual ~IKsDeviceIo() = default;

    // The present KSCATEGORY_RENDER interfaces in enumeration order, appended
    // to out; names are read only when asked for. False when the device
    // information set cannot be had.
    virtual bool EnumerateRenderInterfaces(bool withNames, std::vector<KsInterfaceInfo>& out) = 0;
    // INVALID_HANDLE_VALUE on failure.
    virtual HANDLE Open(const std::wstring& path) = 0;
    virtual void Close(HANDLE handle) = 0;
    // A synchronous DeviceIoControl.
    virtual bool Control(HANDLE handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                         DWORD* returned) = 0;
};

// Process-wide; the real layer unless a test replaced it.
IKsDeviceIo& KsDeviceIo();
// Null puts the real layer back.
void SetKsDeviceIoForTesting(IKsDeviceIo* io);
