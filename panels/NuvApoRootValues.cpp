#include "NuvApoRootValues.h"

#include "NuvEndpointInitialization.h"
#include "NuvEndpointStore.h"
#include "NuvScopedWin.h"
#include "NuvWriteApoValue.h"

std::wstring NuvApoRootValueName(DWORD index)
{
    return L"{57575026-BA8B-4E5D-A621-8C4BE1AAA21D}," + std::to_wstring(index);
}

bool ReadApoRootValue(DWORD index, DWORD& out)
{
    if (index >= kNuvApoRootValueCount)
        return false;
    return NuvReadRegistryDword(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, NuvApoRootValueName(index), out);
}

LSTATUS WriteApoRootValue(DWORD index, DWORD value)
{
    if (index >= kNuvApoRootValueCount)
        return ERROR_INVALID_PARAMETER;
    // The root is the installer's to make: a panel run as the user only
    // writes into one that is there, and never through a link at its path.
    nuv::ScopedRegKey key;
    const LSTATUS opened = NuvOpenApoKey(kNuvApoSettingsRoot, KEY_SET_VALUE | KEY_QUERY_VALUE, false, key.Receive());
    if (opened != ERROR_SUCCESS)
        return opened;
    return NuvWriteApoValue(key.Get(), kNuvApoSettingsRoot, NuvApoRootValueName(index), REG_DWORD, &value,
                            sizeof value);
}
