#pragma once
// GUIDs and property keys kept together with their texts.
//
// Endpoint GUIDs, effect CLSIDs and property keys name registry keys, registry
// values, device ids and shared objects, so each is needed both as a value and
// as text. These two small values compute the text once and keep both in step.

#include "NuvGuidTypes.h"

#include <cstdint>
#include <string>

class NuvGuidText
{
public:
    NuvGuidText() = default;
    explicit NuvGuidText(const GUID& guid) { SetGuid(guid); }
    explicit NuvGuidText(const wchar_t* text) { SetText(text); }

    // Keeps the GUID with its "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text.
    // GUID_NULL gets its all-zero text too, yet counts as unset.
    void SetGuid(const GUID& guid);
    // Accepts exactly the 38-character braced form, in any letter case, and
    // keeps it upper-cased; anything else (a ProgID included) leaves the value
    // unset. The texts come from the registry and endpoint property stores,
    // so nothing here may resolve a name through HKCR.
    void SetText(const wchar_t* text);

    const GUID& GetGuid() const { return m_guid; }
    const std::wstring& GetText() const { return m_text; }
    bool IsSet() const;

    // Values compare by their 16 GUID bytes; the text plays no part.
    friend bool operator==(const NuvGuidText& a, const NuvGuidText& b);
    friend bool operator<(const NuvGuidText& a, const NuvGuidText& b);

private:
    GUID m_guid{};
    std::wstring m_text;
};

class NuvPropertyKeyText
{
public:
    NuvPropertyKeyText() = default;
    // Text "{FORMAT-GUID},pid" with the pid as signed decimal, so a pid of
    // 2^31 or more prints negative: that is the value name the APO reads.
    explicit NuvPropertyKeyText(const PROPERTYKEY& key);
    explicit NuvPropertyKeyText(const wchar_t* text) { SetText(text); }

    // Parses "{GUID},pid". The text is kept unchanged (mixed case included:
    // registry names compare without case). Rejected texts leave the key all
    // zero and the text empty, except that a well-formed text naming GUID_NULL
    // keeps its pid.
    void SetText(const wchar_t* text);

    const PROPERTYKEY& GetKey() const { return m_key; }
    const GUID& GetFormatId() const { return m_key.fmtid; }
    uint32_t GetPid() const { return m_key.pid; }
    const std::wstring& GetText() const { return m_text; }
    bool IsSet() const;

private:
    PROPERTYKEY m_key{};
    std::wstring m_text;
};

// The "{XXXXXXXX-...}" upper-case text of a GUID.
std::wstring NuvGuidToText(const GUID& guid);
