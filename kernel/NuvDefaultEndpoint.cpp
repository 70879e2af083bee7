#include "NuvDefaultEndpoint.h"

#include <objbase.h>

#include "NuvPolicyConfig.h"

namespace
{
bool ReadWithGetVersionEx(DWORD& major, DWORD& minor)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!::GetVersionExW(&info))
        return false;
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
    return true;
}

NuvWindowsVersionReader g_reader = &ReadWithGetVersionEx;
int g_versionClass = -1;

struct CoTaskText
{
    ~CoTaskText() { ::CoTaskMemFree(text); }
    LPWSTR text = nullptr;
};
} // namespace

int NuvWindowsVersionClassOf(bool readable, DWORD major, DWORD minor)
{
    if (!readable || major <= 5)
        return 0;
    if (major == 6 && minor == 0)
        return 1;
    return 2;
}

int GetWindowsVersionClass()
{
    if (g_versionClass < 0)
    {
        DWORD major = 0, minor = 0;
        const bool readable = g_reader(major, minor);
        g_versionClass = NuvWindowsVersionClassOf(readable, major, minor);
    }
    return g_versionClass;
}

void SetWindowsVersionClassForTesting(int versionClass)
{
    g_versionClass = versionClass;
}

void SetWindowsVersionReaderForTesting(NuvWindowsVersionReader reader)
{
    g_reader = reader ? reader : &ReadWithGetVersionEx;
    g_versionClass = -1;
}

bool SetDefaultAudioEndpoint(IMMDevice* endpoint, NuvPolicyVariant variant)
{
    if (!endpoint)
        return false;
    // The caller's reference is ours now. Not ComPtr::Attach: mingw-w64's
    // takes a reference of its own, unlike the one it copies.
    struct Released
    {
        ~Released() { device->Release(); }
        IMMDevice* device;
    } held{endpoint};
    // The id first: without one there is nothing to hand the setter, and the
    // object need not be made at all.
    CoTaskText id;
    if (FAILED(endpoint->GetId(&id.text)) || !id.text)
        return false;
    const CLSID& classId = GetWindowsVersionClass() == 2 ? kNuvPolicyConfigClass : kNuvPolicyConfigClassVista;
    const NuvPolicyConfigInterface form =
        variant == NuvPolicyVariant::Vista ? NuvPolicyConfigInterface::Vista : NuvPolicyConfigInterface::Later;
    return SUCCEEDED(NuvSetDefaultEndpoint(classId, form, id.text, eConsole));
}
