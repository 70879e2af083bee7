#include "NuvPAPOUTSRegPath.h"

#include <cstring>

#include "NuvApoTreeKey.h"
#include "NuvWriteApoValue.h"

const NuvApoTechnologyKey kNuvApoTechnologyKeys[kApoTechnologyKeyCount] = {
    {L"Ambivo HD", {0x548FF929, 0x057B, 0x46F1, {0x8F, 0xB8, 0x50, 0x19, 0xBF, 0x2E, 0xD1, 0x46}}},
    {L"Zyra HD", {0x7542A688, 0x914F, 0x465D, {0xA1, 0x1A, 0x4D, 0x6A, 0x10, 0x90, 0x13, 0xA2}}},
    {L"RDII", {0x4D312C5C, 0xB7B8, 0x4818, {0xB1, 0xC3, 0xB5, 0x72, 0x15, 0x28, 0x36, 0x3A}}},
    {L"RD Headphone", {0xC52A5863, 0x6FA5, 0x4B40, {0xAE, 0xC6, 0x43, 0x6A, 0xE9, 0xE5, 0xC2, 0x28}}},
    {L"Spheron", {0x83744D4A, 0x08BF, 0x4C5F, {0x9B, 0x7E, 0x1F, 0xF2, 0xA9, 0xF2, 0xCF, 0xEB}}},
    {L"RDHP and Spheron", {0x8713EEBC, 0x12EE, 0x4CCC, {0x93, 0x57, 0xFB, 0x19, 0x5F, 0xEA, 0x81, 0x61}}},
    {L"GraphicEQ", {0x70D31C5B, 0x9EAF, 0x4D05, {0x9B, 0x31, 0x70, 0xE8, 0xD6, 0xB0, 0xB0, 0xAE}}},
    {L"LevelWise", {0x3B02C998, 0x2868, 0x4A21, {0x91, 0x39, 0x73, 0xD5, 0x70, 0xDA, 0xF4, 0xB1}}},
    {L"PeakRa", {0xDFE89419, 0xD77E, 0x4A7A, {0x88, 0x6C, 0x1E, 0x5C, 0xF9, 0x15, 0x7F, 0x0A}}},
    {L"VXL Plus", {0x447C6BF5, 0x9D8A, 0x42A4, {0x81, 0x07, 0x56, 0xAF, 0x50, 0x90, 0x0C, 0x5B}}},
    {L"HPF", {0x2F9C3347, 0x6BAB, 0x4DB6, {0x92, 0x49, 0x6C, 0x3A, 0x5C, 0xEE, 0xC5, 0x50}}},
    {L"PEQ51", {0x00283C14, 0x830D, 0x48FE, {0xB5, 0xB8, 0x83, 0x44, 0x8A, 0xCC, 0x8A, 0x73}}},
    {L"RC3D", {0x73A8656B, 0x1355, 0x4C13, {0xB5, 0x1B, 0x6E, 0x13, 0xF9, 0x66, 0x0C, 0x62}}},
    {L"HL", {0xA6A123D7, 0xCAFD, 0x4F1D, {0x9E, 0x8D, 0x6E, 0xF6, 0x71, 0xCB, 0x7A, 0x6A}}},
};

namespace
{
// Values only: the APO settings tree's keys are made by the endpoint set-up,
// never here.
constexpr REGSAM kValueRights = KEY_QUERY_VALUE | KEY_SET_VALUE;

// The number of subkeys, or the registry's refusal (ERROR_KEY_DELETED).
LSTATUS CountSubkeys(HKEY key, DWORD& count)
{
    count = 0;
    return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
}
} // namespace

bool NuvPAPOUTSRegistry::GetBinary(const NuvPropertyKeyText& name, NuvApoBlob& out) const
{
    return ReadBinary(name, out) == ERROR_SUCCESS;
}

LSTATUS NuvPAPOUTSRegistry::ReadBinary(const NuvPropertyKeyText& name, NuvApoBlob& out) const
{
    out.clear();
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(m_key.Get(), name.GetText().c_str(), nullptr, nullptr, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return status;
    if (size == 0)
        return ERROR_FILE_NOT_FOUND;
    out.resize(size);
    // The APO's installer or another panel may rewrite the value between the
    // two calls; a value that grew reads as missing, one that shrank is cut.
    status = ::RegQueryValueExW(m_key.Get(), name.GetText().c_str(), nullptr, nullptr, out.data(), &size);
    if (status != ERROR_SUCCESS)
        out.clear();
    else
        out.resize(size);
    return status != ERROR_SUCCESS ? status : out.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

void NuvPAPOUTSRegPath::Open(const std::wstring& basePath)
{
    m_basePath = basePath;
    OpenKeys();
}

void NuvPAPOUTSRegPath::OpenKeys() const
{
    const std::wstring& basePath = m_basePath;
    m_entries.clear();
    // Users may lay registry links below an endpoint key: opened key by key
    // without following one, and the technology keys below the base key
    // that was checked.
    nuv::ScopedRegKey base;
    if (NuvOpenApoKey(basePath, kValueRights, false, base.Receive()) != ERROR_SUCCESS)
        return;
    for (const NuvApoTechnologyKey& row : kNuvApoTechnologyKeys)
    {
        nuv::ScopedRegKey key;
        if (NuvOpenApoKey(base.Get(), basePath, row.folder, kValueRights, false, key.Receive()) == ERROR_SUCCESS)
            m_entries.emplace(NuvGuidText(row.technology),
                              Entry{basePath + L"\\" + row.folder, NuvPAPOUTSRegistry(key.Release())});
    }
    (void)CountSubkeys(base.Get(), m_subkeyCount);
    m_entries.emplace(NuvGuidText(kNuvApoGlobalTechnology), Entry{basePath, NuvPAPOUTSRegistry(base.Release())});
}

const NuvPAPOUTSRegPath::Entry* NuvPAPOUTSRegPath::Find(const GUID& technology) const
{
    for (const auto& [guid, entry] : m_entries)
    {
        if (std::memcmp(&guid.GetGuid(), &technology, sizeof(GUID)) == 0)
            return &entry;
    }
    return nullptr;
}

bool NuvPAPOUTSRegPath::HasKey(const GUID& technology) const
{
    return Find(technology) != nullptr;
}

const std::wstring* NuvPAPOUTSRegPath::KeyPath(const GUID& technology) const
{
    const Entry* entry = Find(technology);
    return entry ? &entry->path : nullptr;
}

template <class Request> LSTATUS NuvPAPOUTSRegPath::OnKey(const GUID& technology, Request request) const
{
    const Entry* entry = Find(technology);
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    if (entry)
        status = request(*entry);
    else if (const Entry* base = Find(kNuvApoGlobalTechnology))
    {
        DWORD count = 0;
        const LSTATUS counted = CountSubkeys(base->key.Get(), count);
        if (counted != ERROR_KEY_DELETED && (counted != ERROR_SUCCESS || count == m_subkeyCount))
            return status;
        status = ERROR_KEY_DELETED;
    }
    else
    {
        // Opened while the base key was missing (between its deletion and
        // its making again): it may be there now.
        status = ERROR_KEY_DELETED;
    }
    if (status != ERROR_KEY_DELETED)
        return status;
    // Made again or not, the keys are the base path's as they are now.
    OpenKeys();
    entry = Find(technology);
    return entry ? request(*entry) : ERROR_FILE_NOT_FOUND;
}

bool NuvPAPOUTSRegPath::SetDword(const NuvPropertyKeyText& key, DWORD value)
{
    return OnKey(key.GetFormatId(), [&](const Entry& entry) {
               return NuvWriteApoValue(entry.key.Get(), entry.path, key.GetText(), REG_DWORD, &value, sizeof value);
           }) == ERROR_SUCCESS;
}

bool NuvPAPOUTSRegPath::SetBinary(const NuvPropertyKeyText& key, const NuvApoBlob& data)
{
    if (data.empty())
        return false;
    return OnKey(key.GetFormatId(), [&](const Entry& entry) {
               return NuvWriteApoValue(entry.key.Get(), entry.path, key.GetText(), REG_BINARY, data.data(),
                                       static_cast<DWORD>(data.size()));
           }) == ERROR_SUCCESS;
}

bool NuvPAPOUTSRegPath::GetDword(const NuvPropertyKeyText& key, DWORD& out) const
{
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD size = 0;
    const LSTATUS status = OnKey(key.GetFormatId(), [&](const Entry& entry) {
        value = 0;
        size = sizeof value;
        return ::RegQueryValueExW(entry.key.Get(), key.GetText().c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(&value), &size);
    });
    // A REG_DWORD of fewer than four bytes holds no number the APO reads:
    // "FA FF" is neither 65530 nor -6 to it.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

bool NuvPAPOUTSRegPath::GetBinary(const NuvPropertyKeyText& key, NuvApoBlob& out) const
{
    const LSTATUS status =
        OnKey(key.GetFormatId(), [&](const Entry& entry) { return entry.key.ReadBinary(key, out); });
    if (status != ERROR_SUCCESS)
        out.clear();
    return status == ERROR_SUCCESS;
}
