#pragma once
// The process-wide table of localised strings by key.
//
// The start-up fills it from the skin's global strings and then its layout:
// every item gives its name as the key and its current text, in the language
// chosen at start-up, as the value, so a layout item overrides a global
// string of the same name. Menus, messages, the tray, the About box and the
// preset names read it; a key the skin lacks gives the empty text, which
// callers use unchanged. It also carries the right-to-left flag of the
// chosen language and applies it to windows and menus that are not skinned.
//
// GUI thread only; no lock. Kept free of <windows.h> (the handles are
// declared the way <windows.h> declares them) so the preset-name rules that
// read it build natively too.

#include <map>
#include <string>

struct HWND__;
struct HMENU__;
class INuvSkinningItem;
class INuvSkinningSource;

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

    // Adds every item of the source with its subtree: an item with no text
    // adds nothing, its children nonetheless; an empty text adds no key.
    void LoadStrings(INuvSkinningSource* source);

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

    // Set by the start-up for Hebrew and Arabic.
    void SetRightToLeft(bool rightToLeft) { m_rightToLeft = rightToLeft; }
    bool IsRightToLeft() const { return m_rightToLeft; }

    // With the flag set, mirrors the window (WS_EX_LAYOUTRTL) and, with
    // children, every child window; without it, changes nothing.
    void SetWindowDirection(HWND__* window, bool withChildren) const;
    // Sets (flag set) or clears (flag clear) right-to-left order and
    // justification on the menu's first item only. True when the item was
    // written back.
    bool SetMenuDirection(HMENU__* menu) const;

    const std::map<std::wstring, std::wstring>& GetStrings() const { return m_strings; }

    // The table is never emptied in the program; tests start from a clean one.
    void ClearForTesting()
    {
        m_strings.clear();
        m_rightToLeft = false;
    }

private:
    void AddItem(INuvSkinningItem* item);

    // Ordered by code unit, the way keys compare.
    std::map<std::wstring, std::wstring> m_strings;
    bool m_rightToLeft = false;
};
