/*
 * Creates the policy-configuration object through a replaceable factory and calls its
 * default-endpoint setter, returning the first failure or the setter's result.
 */
#include "NuvPolicyConfig.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace
{
HRESULT CreateWithCom(REFCLSID classId, REFIID interfaceId, void** out)
{
    return ::CoCreateInstance(classId, nullptr, CLSCTX_ALL, interfaceId, out);
}

// Shared by the whole process and read without a lock.
NuvPolicyConfigFactory g_factory = &CreateWithCom;
} // namespace

void SetPolicyConfigFactoryForTesting(NuvPolicyConfigFactory factory)
{
    g_factory = factory ? factory : &CreateWithCom;
}

HRESULT NuvSetDefaultEndpoint(REFCLSID classId, NuvPolicyConfigInterface form, LPCWSTR deviceId, ERole role)
{
    if (!deviceId)
        return E_INVALIDARG;
    // The form fixes IID and vtable layout together; a mismatch would call another slot.
    if (form == NuvPolicyConfigInterface::Vista)
    {
        ComPtr<INuvPolicyConfigVista> config;
        const HRESULT created = g_factory(classId, kNuvPolicyConfigVistaIid, &config);
        if (FAILED(created))
            return created;
        // Covers a factory that reports success but hands out no object.
        return config ? config->SetDefaultEndpoint(deviceId, role) : E_POINTER;
    }
    ComPtr<INuvPolicyConfig> config;
    const HRESULT created = g_factory(classId, kNuvPolicyConfigIid, &config);
    if (FAILED(created))
        return created;
    return config ? config->SetDefaultEndpoint(deviceId, role) : E_POINTER;
}
