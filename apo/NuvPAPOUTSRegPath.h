#pragma once
// The registry side of the APO's parameters: the keys of one base path and
// the typed reads and writes of single values.
//
// For a base path B below HKEY_LOCAL_MACHINE (an endpoint settings key, or the
// root of the APO settings tree when provisioning) the global values live in
// B itself and each technology's values in B\<folder>. A value is named by the
// text of a property key {technology GUID, pid}. The APO reads exactly these
// names, types and layouts.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NuvApoBlob.h"
#include "NuvGuidText.h"
#include "NuvScopedWin.h"

// {66E88EA2-A239-4E1F-82FF-2F45359AEC94}: the global technology, whose values
// lie in the base key itself.
constexpr GUID kNuvApoGlobalTechnology = {0x66E88EA2, 0xA239, 0x4E1F, {0x82, 0xFF, 0x2F, 0x45, 0x35, 0x9A, 0xEC, 0x94}};

struct NuvApoTechnologyKey
{
    const wchar_t* folder;
    GUID technology;
};

// The technology subkeys, in the order they are opened.
enum NuvApoTechnologyKeyRow : int
{
    kApoKeyAmbivoHd = 0,
    kApoKeyZyraHd,
    kApoKeyRdii,
    kApoKeyRdHeadphone,
    kApoKeySpheron,
    kApoKeyRdhpAndSpheron,
    kApoKeyGraphicEq,
    kApoKeyLevelWise,
    kApoKeyPeakRa,
    kApoKeyVxlPlus,
    kApoKeyHpf,
    kApoKeyPeq51,
    kApoKeyRc3d,
    kApoKeyHl,
    kApoTechnologyKeyCount
};
extern const NuvApoTechnologyKey kNuvApoTechnologyKeys[kApoTechnologyKeyCount];

// One open registry key, closed with the object.
class NuvPAPOUTSRegistry
{
public:
    NuvPAPOUTSRegistry() = default;
    explicit NuvPAPOUTSRegistry(HKEY key) : m_key(key) {}
    NuvPAPOUTSRegistry(NuvPAPOUTSRegistry&&) = default;
    NuvPAPOUTSRegistry& operator=(NuvPAPOUTSRegistry&&) = default;
    virtual ~NuvPAPOUTSRegistry() = default;

    HKEY Get() const { return m_key.Get(); }

    // The value's bytes whatever its registry type; true when there are any.
    bool GetBinary(const NuvPropertyKeyText& name, NuvApoBlob& out) const;
    // The same with the registry's answer (ERROR_KEY_DELETED for a key gone
    // since it was opened); an empty value answers ERROR_FILE_NOT_FOUND.
    LSTATUS ReadBinary(const NuvPropertyKeyText& name, NuvApoBlob& out) const;

private:
    nuv::ScopedRegKey m_key;
};

// The base key and technology subkeys of one base path that could be opened.
//
// The keys can be deleted and made again while they are open (a driver
// update re-makes an endpoint's keys): a request that finds its key deleted
// opens the keys of the base path again, through the settings tree's door,
// and is made once more on the new keys; it fails only when they are not
// there. Keys opened while the base key was missing are looked for again by
// each request, so however the gap fell the store finds the key made again.
class NuvPAPOUTSRegPath
{
public:
    NuvPAPOUTSRegPath() = default;
    NuvPAPOUTSRegPath(const NuvPAPOUTSRegPath&) = delete;
    NuvPAPOUTSRegPath& operator=(const NuvPAPOUTSRegPath&) = delete;
    virtual ~NuvPAPOUTSRegPath() = default;

    // Drops the keys of the last path and opens those of basePath for reading
    // and writing values. Keys that do not exist are left out, never created.
    void Open(const std::wstring& basePath);

    // Each answers false when the key of key's technology is not open.
    [[nodiscard]] bool SetDword(const NuvPropertyKeyText& key, DWORD value);
    // An empty blob is not written.
    [[nodiscard]] bool SetBinary(const NuvPropertyKeyText& key, const NuvApoBlob& data);
    // True only for a REG_DWORD value of four bytes.
    bool GetDword(const NuvPropertyKeyText& key, DWORD& out) const;
    bool GetBinary(const NuvPropertyKeyText& key, NuvApoBlob& out) const;

    bool HasKey(const GUID& technology) const;
    // The full path below HKEY_LOCAL_MACHINE of the technology's key, or null.
    const std::wstring* KeyPath(const GUID& technology) const;

private:
    struct Entry
    {
        std::wstring path;
        NuvPAPOUTSRegistry key;
    };
    const Entry* Find(const GUID& technology) const;
    // The request on the technology's key; on a key found deleted, or one
    // missing where the base key's subkeys changed since they were opened
    // (the base key was being made again then), once more on the keys
    // opened again. ERROR_FILE_NOT_FOUND when it is not open.
    template <class Request> LSTATUS OnKey(const GUID& technology, Request request) const;
    void OpenKeys() const;

    std::wstring m_basePath;
    mutable DWORD m_subkeyCount = 0;
    // Opened again by a read that finds its key deleted: the keys change,
    // not the path they are of.
    mutable std::map<NuvGuidText, Entry> m_entries;
};
