/*
 * Finds the registry key that holds an endpoint's settings when the APO runs as a plug-in of
 * Qyntra's. The vendor's CLSID is read per family and compared with the endpoint's effects; a
 * match picks the LFX or GFX tree, and the endpoint's plug-in name completes the path.
 * FindHostPluginKey does this from an endpoint GUID by enumerating endpoints, while
 * DetectHostedApo does it for an endpoint already at hand and keeps only a yes or no.
 */
#include "NuvHostedApo.h"

#include <wrl/client.h>

#include <vector>

#include "NuvEndpointInfo.h"
#include "NuvEndpointStore.h"
#include "NuvScopedWin.h"

using Microsoft::WRL::ComPtr;

namespace
{
constexpr wchar_t kHostClsidLfxKey[] = L"Software\\Qyntra\\APO\\LFX";
constexpr wchar_t kHostClsidGfxKey[] = L"Software\\Qyntra\\APO\\GFX";
constexpr wchar_t kHostClsidName[] = L"ApoClsIdQyntra";
constexpr wchar_t kPluginLfxRoot[] = L"SOFTWARE\\Qyntra\\APO\\LFX\\";
constexpr wchar_t kPluginGfxRoot[] = L"SOFTWARE\\Qyntra\\APO\\GFX\\";
constexpr wchar_t kPluginSubkey[] = L"\\plugins\\Nuv";
constexpr wchar_t kPluginNameName[] = L"{D04E05A6-594B-4fb6-A80D-01AF5EED7D1D},9";
// The longest CLSID text and plug-in name Qyntra's installer writes.
constexpr size_t kMaxHostTextChars = 254;
} // namespace

bool ReadHostApoClsid(bool lfx, NuvGuidText& out)
{
    // Cleared first because FindHostPluginKey reuses one variable for both families, and the LFX
    // CLSID must not survive a failed GFX read.
    out = NuvGuidText();
    std::wstring text;
    if (NuvReadRegistryString(HKEY_LOCAL_MACHINE, lfx ? kHostClsidLfxKey : kHostClsidGfxKey, kHostClsidName,
                              kMaxHostTextChars, text))
        out.SetText(text.c_str());
    return out.IsSet();
}

bool ReadHostPluginName(IMMDevice* device, const std::wstring& endpointGuidText, std::wstring& out)
{
    ComPtr<IPropertyStore> store;
    if (device && SUCCEEDED(device->OpenPropertyStore(STGM_READ, &store)))
    {
        nuv::ScopedPropVariant value;
        // The one text serves twice: parsed here into a property key with pid 9, and below,
        // unchanged, as the value name in FxProperties.
        if (NuvReadProperty(store.Get(), NuvPropertyKeyText(kPluginNameName).GetKey(), value) && value.Text())
        {
            out = value.Text();
            return true;
        }
    }
    std::wstring name;
    if (!NuvReadRegistryString(HKEY_LOCAL_MACHINE, NuvEndpointFxPropertiesPath(endpointGuidText), kPluginNameName,
                               kMaxHostTextChars, name) ||
        name.empty())
        return false;
    out = std::move(name);
    return true;
}

bool OpenHostPluginKey(bool lfx, const std::wstring& pluginName, std::wstring& out)
{
    // For the LFX family and a plug-in named "X" this is "SOFTWARE\Qyntra\APO\LFX\X\plugins\Nuv".
    out = std::wstring(lfx ? kPluginLfxRoot : kPluginGfxRoot) + pluginName + kPluginSubkey;
    if (NuvRegistryKeyExists(HKEY_LOCAL_MACHINE, out))
        return true;
    out.clear();
    return false;
}

// vendorClsid must be set: two unset values compare equal, so an unset one would match an endpoint
// without that effect.
bool MatchHostedEndpoint(const NuvGuidText& endpointGuid, const NuvGuidText& vendorClsid, std::wstring& out)
{
    std::vector<NuvEndpointInfo> endpoints;
    (void)EnumerateRenderEndpoints(endpoints, false, NuvGuidText());
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        if (!(endpoint.m_endpointGuid == endpointGuid))
            continue;
        bool lfx;
        // The effect that matches picks the family, not the key the CLSID was read from: Qyntra's
        // LFX CLSID found as the endpoint's GFX effect leads to the GFX tree.
        if (endpoint.m_gfxClsid == vendorClsid)
            lfx = false;
        else if (endpoint.m_lfxClsid == vendorClsid)
            lfx = true;
        else
            continue;
        std::wstring name;
        if (!ReadHostPluginName(endpoint.m_device.Get(), endpointGuid.GetText(), name))
            return false;
        return OpenHostPluginKey(lfx, name, out);
    }
    return false;
}

bool FindHostPluginKey(const NuvGuidText& endpointGuid, std::wstring& out)
{
    NuvGuidText vendor;
    if (ReadHostApoClsid(true, vendor) && MatchHostedEndpoint(endpointGuid, vendor, out))
        return true;
    // Reached also when the LFX CLSID was found but led to no key. The endpoints are then
    // enumerated a second time.
    if (ReadHostApoClsid(false, vendor))
        return MatchHostedEndpoint(endpointGuid, vendor, out);
    return false;
}

void NuvEndpointInfo::DetectHostedApo()
{
    m_hostedState = 0;
    std::wstring name;
    if (!ReadHostPluginName(m_device.Get(), m_endpointGuid.GetText(), name))
        return;
    NuvGuidText lfxVendor;
    NuvGuidText gfxVendor;
    // The results can be ignored because a failed read leaves the CLSID unset, and IsSet is tested
    // before each comparison. Without that test an unset CLSID would equal a missing effect.
    ReadHostApoClsid(true, lfxVendor);
    ReadHostApoClsid(false, gfxVendor);

    std::wstring scratch;
    bool found = false;
    if (lfxVendor.IsSet() && lfxVendor == m_lfxClsid)
        found = OpenHostPluginKey(true, name, scratch);
    // When both families match, the GFX key alone decides, as it does in the
    // settings look-up (MatchHostedEndpoint tries GFX first).
    if (gfxVendor.IsSet() && gfxVendor == m_gfxClsid)
        found = OpenHostPluginKey(false, name, scratch);
    if (found)
        m_hostedState = 1;
}
