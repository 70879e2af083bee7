// apofixture seed: writes the standard audio scene into the Wine prefix.
// apofixture plant link KEY TARGET | plant volatile KEY: lays in HKLM what a
// user could (KEY a registry link to the existing TARGET, or KEY made
// volatile), for the end-to-end scripts; reg.exe makes neither.
// apofixture kind KEY: prints "link", "volatile", "key" or "missing";
// apofixture dacl KEY: the key's DACL as SDDL; apofixture unlink KEY deletes
// the link itself (reg.exe would delete its target).
// apofixture plant nulchild KEY NAME: makes the volatile KEY\NAME<NUL>x, a
// name reg.exe can neither make nor remove; apofixture nulchildren KEY
// prints how many subkeys of KEY have a name holding a NUL.
//
// Run by scripts/wine-audio-fixture.sh after it has pinned the endpoint GUIDs
// and restarted the wineserver. Enumerating once makes Wine write its
// MMDevices tree; the scene's values then go under the pinned endpoints' keys,
// and winealsa.drv's DefaultOutput names endpoint A.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "NuvApoScene.h"
#include "NuvEndpointInfo.h"
#include "NuvKeyOwners.h"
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
int PlantLink(const wchar_t* path, const wchar_t* target)
{
    const std::wstring targetName = nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target);
    if (targetName.empty() || !nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, path, targetName))
    {
        std::fwprintf(stderr, L"apofixture: HKLM\\%ls cannot be made a link to HKLM\\%ls\n", path, target);
        return 1;
    }
    return 0;
}

int PlantVolatile(const wchar_t* path)
{
    nuv::ScopedRegKey key;
    DWORD disposition = 0;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_QUERY_VALUE, nullptr,
                          key.Receive(), &disposition) != ERROR_SUCCESS ||
        disposition != REG_CREATED_NEW_KEY)
    {
        std::fwprintf(stderr, L"apofixture: HKLM\\%ls cannot be made volatile (is it there already?)\n", path);
        return 1;
    }
    return 0;
}

int Kind(const wchar_t* path)
{
    nuv::ScopedRegKey key;
    const wchar_t* kind = L"missing";
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.Receive()) ==
        ERROR_SUCCESS)
        kind = nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, path)          ? L"link"
               : nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, path) ? L"volatile"
                                                                               : L"key";
    std::wprintf(L"%ls\n", kind);
    return 0;
}
int Dacl(const wchar_t* path)
{
    nuv::ScopedRegKey key;
    DWORD size = 0;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, REG_OPTION_OPEN_LINK, READ_CONTROL, key.Receive()) !=
            ERROR_SUCCESS ||
        ::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return 1;
    std::vector<BYTE> descriptor(size);
    nuv::ScopedLocalMemory text;
    if (::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION,
                                                                reinterpret_cast<LPWSTR*>(text.Receive()), nullptr))
        return 1;
    std::wprintf(L"%ls\n", static_cast<const wchar_t*>(text.Get()));
    return 0;
}
int PlantNulChild(const wchar_t* path, const wchar_t* name)
{
    const std::wstring child = std::wstring(name) + L'\0' + L"x";
    if (!nuv::testing::MakeKeyWithCountedName(HKEY_LOCAL_MACHINE, path, child, true))
    {
        std::fwprintf(stderr, L"apofixture: HKLM\\%ls\\%ls<NUL>x cannot be made\n", path, name);
        return 1;
    }
    return 0;
}

int NulChildren(const wchar_t* path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, REG_OPTION_OPEN_LINK, KEY_ENUMERATE_SUB_KEYS, key.Receive()) !=
        ERROR_SUCCESS)
        return 1;
    // RegEnumKeyExW gives each name's whole length, NULs and all.
    int count = 0;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        count += std::wstring(name, length).find(L'\0') != std::wstring::npos ? 1 : 0;
    }
    std::wprintf(L"%d\n", count);
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"seed") == 0)
        return Seed();
    if (argc == 5 && std::wcscmp(argv[1], L"plant") == 0 && std::wcscmp(argv[2], L"link") == 0)
        return PlantLink(argv[3], argv[4]);
    if (argc == 4 && std::wcscmp(argv[1], L"plant") == 0 && std::wcscmp(argv[2], L"volatile") == 0)
        return PlantVolatile(argv[3]);
    if (argc == 5 && std::wcscmp(argv[1], L"plant") == 0 && std::wcscmp(argv[2], L"nulchild") == 0)
        return PlantNulChild(argv[3], argv[4]);
    if (argc == 3 && std::wcscmp(argv[1], L"nulchildren") == 0)
        return NulChildren(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"kind") == 0)
        return Kind(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"dacl") == 0)
        return Dacl(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"unlink") == 0)
        return nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, argv[2]) &&
                       nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, argv[2])
                   ? 0
                   : 1;
    std::fwprintf(stderr, L"usage: apofixture seed | plant link KEY TARGET | plant volatile KEY | kind KEY | dacl KEY"
                          L" | unlink KEY | plant nulchild KEY NAME | nulchildren KEY\n");
    return 2;
}
