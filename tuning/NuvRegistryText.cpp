/*
 * Fetches a registry string in two steps, text first and type second, because only REG_EXPAND_SZ
 * data has its environment references replaced.
 */
#include "NuvRegistryText.h"

#include "NuvEndpointStore.h"
#include "NuvScopedWin.h"

bool ReadExpandedRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, size_t maxChars,
                                std::wstring& out)
{
    std::wstring stored;
    if (!NuvReadRegistryString(root, path, name, maxChars, stored))
        return false;
    nuv::ScopedRegKey key;
    DWORD type = REG_NONE;
    // An empty path opens root itself, which the device preset lookup relies on.
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS ||
        ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    if (type == REG_EXPAND_SZ)
    {
        const DWORD needed = ::ExpandEnvironmentStringsW(stored.c_str(), nullptr, 0);
        if (needed == 0)
            return false;
        std::wstring expanded(needed, L'\0');
        const DWORD written = ::ExpandEnvironmentStringsW(stored.c_str(), expanded.data(), needed);
        // A count above the buffer size means the expansion grew between the two calls.
        if (written == 0 || written > needed)
            return false;
        // The count includes the terminator: ten expanded characters give written 11, cut to 10.
        expanded.resize(written - 1);
        if (expanded.size() > maxChars)
            return false;
        stored = std::move(expanded);
    }
    out = std::move(stored);
    return true;
}

void TraceTuning(const std::wstring& text)
{
    // Factory preset messages carry this prefix too.
    const std::wstring line = L"NuvTuningTable: " + text + L"\n";
    ::OutputDebugStringW(line.c_str());
}
