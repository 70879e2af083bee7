#pragma once
// What one registry key held at a moment: every value (names compared
// without case, as the registry does) with its type and data, and the key's
// last-write time.
//
// The APO audio system keeps one of the current endpoint's settings key, so
// that a change notification becomes an event only when the key really shows
// something new: its own writes are recorded as they happen, and any write
// by another program changes either the data or, for unchanged data, the
// last-write time.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class NuvRegistryKeySnapshot
{
public:
    // Reads HKLM\keyPath anew. A key that cannot be opened reads as empty,
    // with no time; one whose time cannot be read keeps its values only.
    // False when the key could not be opened.
    bool Read(const std::wstring& keyPath);
    // Records one value as written, and the key's time after the write (null
    // when the writer could not read it).
    void Record(const std::wstring& name, DWORD type, const void* data, DWORD size, const FILETIME* lastWriteTime);
    void Clear();

    // Whether later shows a change: another set of values, or another time
    // where both times are known.
    bool Differs(const NuvRegistryKeySnapshot& later) const;

    size_t ValueCount() const { return m_values.size(); }
    bool HasTime() const { return m_hasTime; }

private:
    struct Value
    {
        DWORD type = REG_NONE;
        std::vector<uint8_t> data;
        bool operator==(const Value& other) const = default;
    };
    static std::wstring Fold(const std::wstring& name);

    std::map<std::wstring, Value> m_values;  // keyed by the upper-cased name
    FILETIME m_time{};
    bool m_hasTime = false;
};
