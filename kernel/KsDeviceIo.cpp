/*
 * Reaches kernel-streaming render drivers through SetupAPI, CreateFileW and DeviceIoControl,
 * behind an interface that can be swapped at run time. A caller takes the current layer from
 * KsDeviceIo(), lists the interfaces to learn their paths, opens a path, sends requests on the
 * handle and hands it back to be closed. The layer keeps nothing between calls; the only state
 * here is the pointer to the layer in use.
 */
#include "KsDeviceIo.h"

#include <setupapi.h>

#include <vector>

#include "NuvKernelGuids.h"
#include "NuvScopedWin.h"

namespace
{
struct DevInfoTraits
{
    using Handle = HDEVINFO;
    // SetupDiGetClassDevsW fails with INVALID_HANDLE_VALUE, so that is the empty value; IsValid
    // turns null away as well.
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::SetupDiDestroyDeviceInfoList(h); }
};
using ScopedDevInfo = nuv::ScopedHandleT<DevInfoTraits>;

// A zero-filled buffer, so a value stored without its NUL still ends inside.
std::optional<std::wstring> ReadFriendlyName(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface)
{
    // This call reports failure as INVALID_HANDLE_VALUE, not as null.
    const HKEY opened = ::SetupDiOpenDeviceInterfaceRegKey(set, &iface, 0, KEY_QUERY_VALUE);
    if (opened == nullptr || opened == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE))
        return std::nullopt;
    nuv::ScopedRegKey key(opened);
    std::wstring buffer(kKsNameBufferChars, L'\0');
    // The registry counts bytes, not characters: 260 characters of two bytes make 520. A longer
    // value fails the query and yields no name.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key.Get(), L"FriendlyName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                           &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The string's size stays 260 whatever the name's length, so its text ends at the first NUL,
    // not at size().
    return buffer;
}

std::optional<std::wstring> ReadDescription(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    std::wstring buffer(kKsNameBufferChars, L'\0');
    // The description belongs to the device, not to the interface, so device must already be
    // filled in by the detail call.
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr,
                                             reinterpret_cast<BYTE*>(buffer.data()),
                                             static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), nullptr))
        return std::nullopt;
    return buffer;
}

class RealKsDeviceIo final : public IKsDeviceIo
{
public:
    bool EnumerateRenderInterfaces(bool withNames, std::vector<KsInterfaceInfo>& out) override
    {
        ScopedDevInfo set(
            ::SetupDiGetClassDevsW(&kKsCategoryRender, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
        if (!set)
            return false;
        for (DWORD index = 0;; ++index)
        {
            SP_DEVICE_INTERFACE_DATA iface{};
            iface.cbSize = sizeof(iface);
            if (!::SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &kKsCategoryRender, index, &iface))
                break;
            DWORD needed = 0;
            // The sizing call is meant to fail with ERROR_INSUFFICIENT_BUFFER and set needed. The
            // lower bound on needed makes room for the cbSize write below.
            if (::SetupDiGetDeviceInterfaceDetailW(set.Get(), &iface, nullptr, 0, &needed, nullptr) ||
                ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
                continue;
            std::vector<BYTE> storage(needed);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
            // SetupAPI wants the size of the fixed structure here, not of the whole buffer, which
            // is passed separately as needed.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            SP_DEVINFO_DATA device{};
            device.cbSize = sizeof(device);
            if (!::SetupDiGetDeviceInterfaceDetailW(set.Get(), &iface, detail, needed, nullptr, &device))
                continue;
            KsInterfaceInfo info;
            info.path = detail->DevicePath;
            if (withNames)
            {
                info.friendlyName = ReadFriendlyName(set.Get(), iface);
                info.description = ReadDescription(set.Get(), device);
            }
            out.push_back(std::move(info));
        }
        return true;
    }

    HANDLE Open(const std::wstring& path) override
    {
        // Opened without FILE_FLAG_OVERLAPPED, which is what lets Control pass a null OVERLAPPED
        // and wait for the result.
        return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    void Close(HANDLE handle) override
    {
        // Adopted for the one call: the owner of the handle is the caller.
        nuv::ScopedFile closing(handle);
    }

    bool Control(HANDLE handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override
    {
        DWORD ignored = 0;
        // With no OVERLAPPED, DeviceIoControl needs somewhere to store the byte count, so a local
        // stands in when the caller passes null.
        return ::DeviceIoControl(handle, code, const_cast<void*>(in), inSize, out, outSize,
                                 returned ? returned : &ignored, nullptr) != FALSE;
    }
};

RealKsDeviceIo g_realIo;
// Not owned: a replacement layer must outlive its use here.
IKsDeviceIo* g_io = &g_realIo;
} // namespace

IKsDeviceIo& KsDeviceIo()
{
    return *g_io;
}

void SetKsDeviceIoForTesting(IKsDeviceIo* io)
{
    g_io = io ? io : &g_realIo;
}
