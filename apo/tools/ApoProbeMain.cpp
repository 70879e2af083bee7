// apoprobe: prints what the panel knows of every render endpoint.
// "apoprobe init" instead initialises the APO settings tree as the panel does
// at start-up (InitializeAPOEndpoints without overwrite or force).
//
// For each endpoint in every state, in the order of the system's collection:
// the fields of its NuvEndpointInfo record, and from NuvDazediAPOUtilities
// (set up with the Dazedi APO CLSID) its settings key and meter-object names.
// Neither the filter nor SelectedApoClsid is set, so every endpoint whose GUID
// can be read is listed, whatever its effects.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInfo.h"
#include "NuvEndpointInitialization.h"
#include "NuvScopedWin.h"
#include "NuvUTSControl.h"

namespace
{
void Line(const char* label, const std::wstring& value)
{
    std::printf("  %-19s %s\n", label, WideToUtf8(value).c_str());
}

void Line(const char* label, uint32_t value)
{
    std::printf("  %-19s %lu\n", label, static_cast<unsigned long>(value));
}

std::wstring GuidOrUnset(const NuvGuidText& guid)
{
    return guid.IsSet() ? guid.GetText() : std::wstring(L"(unset)");
}

void Print(const NuvEndpointInfo& endpoint)
{
    std::printf("%s\n", WideToUtf8(endpoint.m_endpointGuid.GetText()).c_str());
    Line("state", endpoint.m_state);
    Line("lfx", GuidOrUnset(endpoint.m_lfxClsid));
    Line("gfx", GuidOrUnset(endpoint.m_gfxClsid));
    Line("apoFlag", endpoint.m_apoFlag);
    Line("hostedState", static_cast<uint32_t>(endpoint.m_hostedState));
    Line("adapterName", endpoint.m_adapterName);
    Line("description", endpoint.m_description);
    Line("interfaceName", endpoint.m_interfaceName);
    Line("secondInterfaceName", endpoint.m_secondInterfaceName);
    Line("apoDataPath", endpoint.m_apoDataPath);

    NuvDazediAPOUtilities utilities;
    (void)utilities.Init(endpoint.m_endpointGuid, NuvGuidText(kNuvDazediApoClsid));
    std::wstring path, block, mutex;
    if (utilities.GetRegistryPath(path))
        Line("settingsKey", path);
    if (utilities.GetMeterBlockNames(block, mutex))
    {
        Line("meterBlock", block);
        Line("meterMutex", mutex);
    }
}
int Initialize()
{
    if (!InitializeAPOEndpoints(false, false))
    {
        std::fprintf(stderr, "apoprobe: the endpoint settings keys were not initialised (error %lu)\n",
                     static_cast<unsigned long>(::GetLastError()));
        return 1;
    }
    std::printf("endpoint settings keys initialised, program version 0x%08lX\n",
                static_cast<unsigned long>(GetProgramVersion()));
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 2 || (argc == 2 && std::wstring(argv[1]) != L"init"))
    {
        std::fprintf(stderr, "usage: apoprobe [init]\n");
        return 2;
    }
    nuv::ScopedCom com(COINIT_APARTMENTTHREADED);
    if (argc == 2)
        return Initialize();
    std::vector<NuvEndpointInfo> endpoints;
    const HRESULT hr = EnumerateRenderEndpoints(endpoints, true, NuvGuidText());
    for (const NuvEndpointInfo& endpoint : endpoints)
        Print(endpoint);
    std::printf("%zu render endpoints\n", endpoints.size());
    if (FAILED(hr))
    {
        std::fprintf(stderr, "apoprobe: the enumeration failed (0x%08lX)\n", static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}
