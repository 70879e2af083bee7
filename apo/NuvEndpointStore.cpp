/*
 * Builds the registry paths of an endpoint's keys and reads single values from a property store or
 * from the registry. Each registry reader opens its key for query, checks the type and size of
 * what came back, and only then writes the caller's output. No state is kept between calls, so
 * they may come in any order.
 */
#include "NuvEndpointStore.h"

#include <vector>

#include "NuvScopedWin.h"

const wchar_t kNuvRenderEndpointsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render";

std::wstring NuvEndpointFxPropertiesPath(const std::wstring& endpointGuidText)
{
    return std::wstring(kNuvRenderEndpointsKey) + L"\\" + endpointGuidText + L"\\FxProperties";
}

std::wstring NuvEndpointPropertiesPath(const std::wstring& endpointGuidText)
{
    return std::wstring(kNuvRenderEndpointsKey) + L"\\" + endpointGuidText + L"\\Properties";
}

bool NuvReadProperty(IPropertyStore* store, const PROPERTYKEY& key, nuv::ScopedPropVariant& out)
{
    // A null store is refused before the call, so a caller need not test the pointer first.
    return store && SUCCEEDED(store->GetValue(key, out.Receive()));
}

bool NuvReadRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, size_t maxChars,
                           std::wstring& out)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    // The extra place is for the terminator: with maxChars 254 the buffer takes 510 bytes, and a
    // longer value fails the query instead of arriving cut short.
    std::vector<wchar_t> buffer(maxChars + 1);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // The registry keeps whatever bytes the writer gave: a text stored without
    // its terminator, or cut in the middle of a character, is not trusted.
    const size_t chars = size / sizeof(wchar_t);
    // The zero test must come before buffer[chars - 1], which would otherwise index outside the
    // buffer. "abc" stored whole is 8 bytes, so chars is 4 and buffer[3] must be the terminator.
    if (size % sizeof(wchar_t) != 0 || chars == 0 || buffer[chars - 1] != L'\0')
        return false;
    // Copies up to the first terminator, so text behind an embedded one is dropped.
    out.assign(buffer.data());
    return true;
}

bool NuvReadRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD& out)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

bool NuvRegistryKeyExists(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey key;
    return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS;
}
