#pragma once
// Scratch APO settings trees for the tests. HKEY_LOCAL_MACHINE is this test
// process's own (ApoHklmEnvironment), so a tree is just a base key
// with the technology subkeys below it.

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "NuvPAPOUTSRegPath.h"
#include "NuvScopedWin.h"

namespace apotest
{
inline const std::vector<int> kEveryTechnologyKey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// HKLM\Software\Nuv Tests\<name> with the subkeys of every technology key
// row except those listed in missing. An existing tree is replaced.
inline std::wstring MakeTree(const std::wstring& name, const std::vector<int>& missing = {})
{
    const std::wstring base = L"Software\\Nuv Tests\\" + name;
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str());
    for (int row = -1; row < kApoTechnologyKeyCount; ++row)
    {
        bool skip = false;
        for (int m : missing)
            skip = skip || m == row;
        if (skip)
            continue;
        const std::wstring path = row < 0 ? base : base + L"\\" + kNuvApoTechnologyKeys[row].folder;
        nuv::ScopedRegKey key;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                          nullptr);
    }
    return base;
}

inline std::wstring KeyPath(const std::wstring& base, int row)
{
    return row < 0 ? base : base + L"\\" + kNuvApoTechnologyKeys[row].folder;
}

inline bool Write(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), type, data, size) == ERROR_SUCCESS;
}

inline bool WriteDword(const std::wstring& path, const std::wstring& name, DWORD value)
{
    return Write(path, name, REG_DWORD, &value, sizeof value);
}

inline bool WriteBlob(const std::wstring& path, const std::wstring& name, const std::vector<uint8_t>& blob)
{
    return Write(path, name, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
}

// The raw value: its type (REG_NONE when missing) and bytes.
struct Stored
{
    DWORD type = REG_NONE;
    std::vector<uint8_t> bytes;

    bool IsDword(DWORD expected) const
    {
        return type == REG_DWORD && bytes.size() == 4 && *reinterpret_cast<const DWORD*>(bytes.data()) == expected;
    }
};

inline Stored Read(const std::wstring& path, const std::wstring& name)
{
    Stored stored;
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_ANY, &stored.type, nullptr, &size) !=
        ERROR_SUCCESS)
        return Stored{};
    stored.bytes.resize(size);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_ANY, &stored.type,
                       stored.bytes.data(), &size) != ERROR_SUCCESS)
        return Stored{};
    stored.bytes.resize(size);
    return stored;
}

inline bool KeyExists(const std::wstring& path)
{
    nuv::ScopedRegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

// Little-endian 32-bit fields, the way the APO lays out its records.
inline std::vector<uint8_t> Fields(std::initializer_list<int32_t> fields)
{
    std::vector<uint8_t> blob;
    for (int32_t field : fields)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(static_cast<uint32_t>(field) >> (8 * i)));
    }
    return blob;
}

inline std::vector<uint8_t> Floats(std::initializer_list<float> fields)
{
    std::vector<uint8_t> blob;
    for (float field : fields)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&field);
        blob.insert(blob.end(), bytes, bytes + 4);
    }
    return blob;
}
} // namespace apotest
