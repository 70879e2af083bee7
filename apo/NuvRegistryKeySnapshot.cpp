/*
 * Copies a registry key's values into a map and compares two such copies. Read fills the map from
 * the registry, while Record changes one entry in memory without touching the registry. Both go
 * through Fold, so the map holds one entry per name whatever its case, and Differs can compare two
 * maps directly.
 */
#include "NuvRegistryKeySnapshot.h"

#include "NuvScopedWin.h"

namespace
{
// A value may be rewritten larger between the size query and the read; a few
// fresh starts are enough for a key that is written a few times a second.
constexpr int kReadAttempts = 4;
} // namespace

std::wstring NuvRegistryKeySnapshot::Fold(const std::wstring& name)
{
    std::wstring folded = name;
    if (!folded.empty())
        ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

void NuvRegistryKeySnapshot::Clear()
{
    m_values.clear();
    m_time = {};
    m_hasTime = false;
}

bool NuvRegistryKeySnapshot::Read(const std::wstring& keyPath)
{
    Clear();
    nuv::ScopedRegKey key;
    if (keyPath.empty() ||
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        // Without this, a value deleted between two attempts would survive from the earlier one.
        m_values.clear();
        DWORD maxName = 0;
        DWORD maxData = 0;
        FILETIME time{};
        if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               &maxData, nullptr, &time) != ERROR_SUCCESS)
        {
            m_hasTime = false;
            maxName = 16383;
            maxData = 1 << 16;
        }
        else
        {
            // Taken before the values are enumerated, so a write landing during the loop leaves
            // the older time here and a later snapshot still differs.
            m_time = time;
            m_hasTime = true;
        }
        // The reported maximum leaves out the terminating null, which the enumeration needs room
        // for.
        std::vector<wchar_t> name(maxName + 1);
        std::vector<uint8_t> data(maxData ? maxData : 1);
        LSTATUS status = ERROR_SUCCESS;
        for (DWORD index = 0;; ++index)
        {
            // Both sizes are overwritten by each call: left at 4 after a 4-byte value, dataSize
            // would make an 8-byte one fail with ERROR_MORE_DATA.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = REG_NONE;
            status = ::RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                                     &dataSize);
            if (status != ERROR_SUCCESS)
                break;
            Value& value = m_values[Fold(std::wstring(name.data(), nameLength))];
            value.type = type;
            value.data.assign(data.begin(), data.begin() + dataSize);
        }
        // Another status, such as ERROR_MORE_DATA for a value that has grown, starts over with
        // fresh sizes.
        if (status == ERROR_NO_MORE_ITEMS)
            return true;
    }
    // Still changing under the reader: what was read stands, and the next
    // notification reads again.
    return true;
}

void NuvRegistryKeySnapshot::Record(const std::wstring& name, DWORD type, const void* data, DWORD size,
                                    const FILETIME* lastWriteTime)
{
    Value& value = m_values[Fold(name)];
    value.type = type;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Null data records an empty value, whatever size says.
    value.data.assign(bytes, bytes + (bytes ? size : 0));
    // Keeping the old time would make the recorded write itself look like a change in Differs.
    if (lastWriteTime)
    {
        m_time = *lastWriteTime;
        m_hasTime = true;
    }
    else
        m_hasTime = false;
}

bool NuvRegistryKeySnapshot::Differs(const NuvRegistryKeySnapshot& later) const
{
    if (m_values != later.m_values)
        return true;
    return m_hasTime && later.m_hasTime &&
           (m_time.dwLowDateTime != later.m_time.dwLowDateTime ||
            m_time.dwHighDateTime != later.m_time.dwHighDateTime);
}
