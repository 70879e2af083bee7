/*
 * Fetches a registry string in two reads, one for its size and one for its data, and hands it over
 * only once type, size, terminator and length have passed. Each failed check returns before text
 * is assigned, so the caller's string survives. A separate helper sends one line to the debugger.
 */
#include "NuvRegistryText.h"

#include <vector>

bool ReadRegistryText(HKEY key, const wchar_t* name, size_t maxChars, NuvRegistryExpansion expansion,
                      std::wstring& text)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Sizes here are in bytes: "ab" with its terminator takes 6, three wchar_t.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0)
        return false;
    std::vector<wchar_t> data(size / sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    // The value may have changed between the two reads.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size / sizeof(wchar_t) != data.size() || data.back() != L'\0')
        return false;
    std::wstring stored(data.data());
    if (expansion == NuvRegistryExpansion::Expand && type == REG_EXPAND_SZ)
    {
        const DWORD needed = ::ExpandEnvironmentStringsW(stored.c_str(), nullptr, 0);
        if (needed == 0)
            return false;
        std::wstring expanded(needed, L'\0');
        const DWORD written = ::ExpandEnvironmentStringsW(stored.c_str(), expanded.data(), needed);
        if (written == 0 || written > needed)
            return false;
        // The count includes the terminator, so 6 written leaves 5 characters.
        expanded.resize(written - 1);
        stored = std::move(expanded);
    }
    if (stored.size() > maxChars)
        return false;
    text = std::move(stored);
    return true;
}

void TraceTuning(const std::wstring& text)
{
    const std::wstring line = L"NuvTuningTable: " + text + L"\n";
    ::OutputDebugStringW(line.c_str());
}
