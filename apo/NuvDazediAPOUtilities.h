#pragma once
// Every place the Dazedi APO keeps one endpoint's data.
//
// Set up for one endpoint and one APO CLSID, the object names the APO's data
// folder, the endpoint settings key (the codec vendor's plug-in key when the
// APO runs hosted there), the key of one technology below it and the names of
// the endpoint's meter block and its mutex. It holds no handle; Init is the
// only call that touches the registry.

#include <windows.h>

#include <string>

#include "NuvGuidText.h"

// {176F4E15-8F7C-4833-ADED-81FAE8CCD186}: the Dazedi APO.
constexpr GUID kNuvDazediApoClsid = {0x176F4E15, 0x8F7C, 0x4833, {0xAD, 0xED, 0x81, 0xFA, 0xE8, 0xCC, 0xD1, 0x86}};

class NuvDazediAPOUtilities
{
public:
    NuvDazediAPOUtilities() = default;
    virtual ~NuvDazediAPOUtilities() = default;

    // Keeps both values and looks up whether the endpoint's APO runs hosted
    // (enumerates the active endpoints, so once per endpoint). Each call starts
    // from an unhosted endpoint. Returns whether apoClsid is set.
    bool Init(const NuvGuidText& endpointGuid, const NuvGuidText& apoClsid);

    // "<Windows>\System32\NuvLabs\<APO CLSID>\", closing backslash included.
    // False, out untouched, without an APO CLSID.
    bool GetDataFolder(std::wstring& out) const;
    // The hosted plug-in key, else "Software\Nuv Labs\APO\<endpoint GUID>"
    // (below HKEY_LOCAL_MACHINE). False, out untouched, without either.
    bool GetRegistryPath(std::wstring& out) const;
    // The subkey name of technology id ("GPAPO-Current Tech" numbering). out is
    // emptied first; false for an id without a folder.
    static bool GetTechnologyName(int technologyId, std::wstring& out);
    // GetRegistryPath, "\" and the technology's folder. False, out untouched,
    // without an endpoint GUID or a folder.
    bool GetTechnologyRegistryPath(int technologyId, std::wstring& out) const;
    // The names the APO creates the endpoint's meter block and mutex under.
    // False, both untouched, without an endpoint GUID.
    bool GetMeterBlockNames(std::wstring& blockName, std::wstring& mutexName) const;

    const NuvGuidText& EndpointGuid() const { return m_endpointGuid; }
    const NuvGuidText& ApoClsid() const { return m_apoClsid; }

private:
    void ResolveHostedKey();

    NuvGuidText m_endpointGuid;
    NuvGuidText m_apoClsid;
    std::wstring m_hostedKey;
};
