// apofixture seed: writes the standard audio scene into the Wine prefix.
//
// Run by scripts/wine-audio-fixture.sh after it has pinned the endpoint GUIDs
// and restarted the wineserver. Enumerating once makes Wine write its
// MMDevices tree; the scene's values then go under the pinned endpoints' keys,
// and winealsa.drv's DefaultOutput names endpoint A.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "NuvApoScene.h"
#include "NuvEndpointInfo.h"
#include "NuvScopedWin.h"

namespace
{
constexpr wchar_t kWineAlsaKey[] = L"Software\\Wine\\Drivers\\winealsa.drv";

int Seed()
{
    nuv::ScopedCom com(COINIT_MULTITHREADED);
    std::vector<NuvEndpointInfo> endpoints;
    const HRESULT hr = EnumerateRenderEndpoints(endpoints, true, NuvGuidText());
    if (FAILED(hr))
    {
        std::fwprintf(stderr, L"apofixture: enumerating the render endpoints failed (0x%08lX)\n",
                      static_cast<unsigned long>(hr));
        return 1;
    }
    int status = 0;
    for (const NuvSceneEndpoint& endpoint : kNuvSceneEndpoints)
    {
        const NuvGuidText guid(endpoint.guid);
        bool found = false;
        for (const NuvEndpointInfo& info : endpoints)
            found = found || (info.m_endpointGuid == guid && info.m_state == NuvEndpointInfo::kStateActive);
        if (!found)
        {
            std::fwprintf(stderr, L"apofixture: endpoint %ls (%ls, pcm %ls) is not active: are the GUIDs pinned?\n",
                          endpoint.letter, endpoint.guid, endpoint.pcm);
            status = 1;
        }
    }
    if (status != 0)
        return status;

    if (const LSTATUS written = NuvWriteStandardScene(); written != ERROR_SUCCESS)
    {
        std::fwprintf(stderr, L"apofixture: writing the scene failed (%ld)\n", static_cast<long>(written));
        return 1;
    }
    nuv::ScopedRegKey alsa;
    const std::wstring defaultOutput = NuvSceneDeviceId(kNuvSceneGuidA);
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kWineAlsaKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, alsa.Receive(),
                          nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExW(alsa.Get(), L"DefaultOutput", 0, REG_SZ, reinterpret_cast<const BYTE*>(defaultOutput.c_str()),
                         static_cast<DWORD>((defaultOutput.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    {
        std::fwprintf(stderr, L"apofixture: setting DefaultOutput failed\n");
        return 1;
    }
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"seed") == 0)
        return Seed();
    std::fwprintf(stderr, L"usage: apofixture seed\n");
    return 2;
}
