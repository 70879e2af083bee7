// The native side of IKsDeviceIo: the sanitizer and fuzzing build has no
// kernel-streaming devices, so its layer lists none and answers no request.
// Tests and fuzz targets put their own driver in through
// SetKsDeviceIoForTesting, as under Wine.

#include "KsDeviceIo.h"

namespace
{
class NoKsDeviceIo final : public IKsDeviceIo
{
public:
    bool EnumerateRenderInterfaces(bool, std::vector<KsInterfaceInfo>&) override { return false; }
    HANDLE Open(const std::wstring&) override { return INVALID_HANDLE_VALUE; }
    void Close(HANDLE) override {}
    bool Control(HANDLE, DWORD, const void*, DWORD, void*, DWORD, DWORD*) override { return false; }
};

NoKsDeviceIo g_noIo;
IKsDeviceIo* g_io = &g_noIo;
} // namespace

IKsDeviceIo& KsDeviceIo()
{
    return *g_io;
}

void SetKsDeviceIoForTesting(IKsDeviceIo* io)
{
    g_io = io ? io : &g_noIo;
}
