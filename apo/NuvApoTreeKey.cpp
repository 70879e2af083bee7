#include "NuvApoTreeKey.h"

#include "NuvGuidText.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

const wchar_t kNuvApoSettingsRoot[] = L"Software\\Nuv Labs\\APO";
const wchar_t kNuvApoRootDacl[] =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)(A;;DCLC;;;IU)";
const wchar_t kNuvApoEndpointKeyDacl[] =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)(A;CI;DCLC;;;IU)";
const wchar_t kNuvApoOtherKeyDacl[] = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)";

namespace
{
// The part of path below the root, when path is the root or lies below it.
bool BelowRoot(const std::wstring& path, std::wstring& relative)
{
    const std::wstring root = kNuvApoSettingsRoot;
    if (path.size() < root.size() ||
        ::CompareStringOrdinal(path.c_str(), static_cast<int>(root.size()), root.c_str(),
                               static_cast<int>(root.size()), TRUE) != CSTR_EQUAL)
        return false;
    if (path.size() == root.size())
    {
        relative.clear();
        return true;
    }
    if (path[root.size()] != L'\\')
        return false;
    relative = path.substr(root.size() + 1);
    return true;
}

// What a lasting endpoint key, or a key below one, takes over from a volatile
// one in its place: the APO's control values, which every user's panel
// writes there anyway. The rest (a stamp, the root's install values and
// product code, anything else its maker laid) is written again from what an
// administrator made.
bool IsApoControlValue(const std::wstring& name, DWORD type)
{
    return (type == REG_DWORD || type == REG_BINARY) && IsApoControlValueName(name);
}

// The rules for the keys of relative, a path below the root. Users may make
// keys there, volatile ones too: what the APO and every user's panel read
// must outlast a boot.
NuvUnlinkedKeyRules RulesBelowRoot(const std::wstring& relative, bool create)
{
    const std::wstring first = relative.substr(0, relative.find(L'\\'));
    if (IsApoEndpointKeyName(first))
        return {create, kNuvApoEndpointKeyDacl, true, true, &IsApoControlValue};
    // Only administrators write the other keys: a volatile one gives way to
    // an empty key.
    return {create, kNuvApoOtherKeyDacl, false, true, nullptr};
}
} // namespace

bool IsApoEndpointKeyName(const std::wstring& name)
{
    // A name read from the registry may hold a NUL, which ends the C string.
    if (name.find(L'\0') != std::wstring::npos)
        return false;
    NuvGuidText guid;
    guid.SetText(name.c_str());
    return !guid.GetText().empty();
}

bool IsApoControlValueName(const std::wstring& name)
{
    if (name.find(L'\0') != std::wstring::npos)
        return false;
    const NuvPropertyKeyText key(name.c_str());
    if (key.GetText().size() != name.size())
        return false;
    if (IsEqualGUID(key.GetFormatId(), kNuvApoGlobalTechnology))
        return true;
    for (const NuvApoTechnologyKey& row : kNuvApoTechnologyKeys)
    {
        if (IsEqualGUID(key.GetFormatId(), row.technology))
            return true;
    }
    return false;
}

LSTATUS NuvOpenApoKey(const std::wstring& path, REGSAM access, bool create, HKEY* key)
{
    *key = nullptr;
    std::wstring relative;
    if (!BelowRoot(path, relative))
        return NuvOpenUnlinkedKey(HKEY_LOCAL_MACHINE, path, access, {create, nullptr, false}, key);
    // The root's own rights are set by the endpoint set-up, elevated.
    nuv::ScopedRegKey root;
    const LSTATUS status = NuvOpenUnlinkedKey(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot,
                                              relative.empty() ? access : KEY_QUERY_VALUE, {create, nullptr, false},
                                              root.Receive());
    if (status != ERROR_SUCCESS || relative.empty())
    {
        *key = root.Release();
        return status;
    }
    return NuvOpenUnlinkedKey(root.Get(), relative, access, RulesBelowRoot(relative, create), key);
}

LSTATUS NuvOpenApoKey(HKEY parent, const std::wstring& parentPath, const std::wstring& subkey, REGSAM access,
                      bool create, HKEY* key)
{
    *key = nullptr;
    std::wstring relative;
    if (!BelowRoot(parentPath + L"\\" + subkey, relative))
        return NuvOpenUnlinkedKey(parent, subkey, access, {create, nullptr, false}, key);
    return NuvOpenUnlinkedKey(parent, subkey, access, RulesBelowRoot(relative, create), key);
}
