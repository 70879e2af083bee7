#pragma once
// The process-wide table of localised strings by key.
//
// The application shell fills it at start-up from the skin's global strings
// and its layout; menus, messages, the tray and the preset names read it.
// GUI thread only; no lock. Kept free of <windows.h> so the preset-name rules
// that read it build natively too.

#include <map>
#include <string>

class NuvStringHandler
{
public:
    NuvStringHandler() = default;
    virtual ~NuvStringHandler() = default;
    NuvStringHandler(const NuvStringHandler&) = delete;
    NuvStringHandler& operator=(const NuvStringHandler&) = delete;

    // The one table of the process.
    static NuvStringHandler& Instance()
    {
        static NuvStringHandler handler;
        return handler;
    }

    // The text stored under exactly this key (case-sensitive), or an empty
    // text; never null. Valid until the table next changes.
    const wchar_t* GetString(const wchar_t* key) const
    {
        if (!key)
            return L"";
        const auto found = m_strings.find(key);
        return found == m_strings.end() ? L"" : found->second.c_str();
    }

    // Stores text under key, replacing an earlier text of that key: a layout
    // item loaded after the global strings overrides a string of its name.
    void SetString(const std::wstring& key, const std::wstring& text) { m_strings[key] = text; }

    // The table is never emptied in the program; tests start from a clean one.
    void ClearForTesting() { m_strings.clear(); }

private:
    // Ordered by code unit, the way keys compare.
    std::map<std::wstring, std::wstring> m_strings;
};
