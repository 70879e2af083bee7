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
    NuvApoTreeHold* const hold = NuvApoTreeHold::Current();
    if (IsApoEndpointKeyName(first))
        return {create, kNuvApoEndpointKeyDacl, true, true, &IsApoControlValue, hold};
    // Only administrators write the other keys: a volatile one gives way to
    // an empty key. A lasting one a user made is left to its maker (taking it
    // would make the maker's values pass for an administrator's); its readers
    // take it only from an administrator's ownership.
    return {create, kNuvApoOtherKeyDacl, false, true, nullptr, hold};
}

// Only the elevated while the tree is held. No entry is inheritable: every
// key the start makes is given its DACL as it is made.
constexpr wchar_t kShutDacl[] = L"D:P(A;;KA;;;SY)(A;;KA;;;BA)";

NuvApoTreeHold* g_currentHold = nullptr;

void TraceHold(const std::wstring& text)
{
    ::OutputDebugStringW((L"NuvApoTreeHold: " + text + L"\n").c_str());
}
} // namespace

NuvApoTreeHold::NuvApoTreeHold()
{
    if (g_currentHold)
    {
        m_outer = g_currentHold;
        return;
    }
    if (!NuvIsElevatedProcess())
        return;
    // Made when missing (a link in its place is replaced), then shut before
    // anything below it is looked at.
    LSTATUS status =
        NuvOpenApoKey(kNuvApoSettingsRoot, KEY_QUERY_VALUE | WRITE_DAC | READ_CONTROL, true, m_root.Receive());
    if (status == ERROR_SUCCESS)
        status = NuvTakeKey(m_root.Get(), kShutDacl);
    if (status != ERROR_SUCCESS)
    {
        m_root.Reset();
        Refuse(kNuvApoSettingsRoot, status);
    }
    m_holds = true;
    g_currentHold = this;
}

NuvApoTreeHold::~NuvApoTreeHold()
{
    if (!m_holds)
        return;
    g_currentHold = nullptr;
    // The keys first, the root last: until then no user makes a key anew.
    for (const Kept& kept : m_kept)
        (void)NuvSetKeyDacl(kept.key.Get(), kept.dacl);
    if (m_root && NuvSetKeyDacl(m_root.Get(), kNuvApoRootDacl) != ERROR_SUCCESS)
        TraceHold(L"the root's rights cannot be given back");
}

HRESULT NuvApoTreeHold::Result() const
{
    return m_outer ? m_outer->Result() : m_result;
}

NuvApoTreeHold* NuvApoTreeHold::Current()
{
    return g_currentHold;
}

const wchar_t* NuvApoTreeHold::ShutDacl() const
{
    return kShutDacl;
}

void NuvApoTreeHold::Keep(HKEY key, const wchar_t* finalDacl)
{
    if (!finalDacl)
        return;
    // A handle of its own, which outlives the walk's; one per name, of the
    // key last kept there (a volatile key's lasting successor has its name).
    const std::wstring name = NuvKeyFullName(key);
    Kept kept{nuv::ScopedRegKey(), finalDacl};
    if (::RegOpenKeyExW(key, L"", REG_OPTION_OPEN_LINK, WRITE_DAC | READ_CONTROL, kept.key.Receive()) !=
        ERROR_SUCCESS)
    {
        TraceHold(L"\"" + name + L"\" cannot be given its rights back");
        return;
    }
    if (!name.empty())
    {
        const auto [at, added] = m_keptNames.emplace(name, m_kept.size());
        if (!added)
        {
            m_kept[at->second] = std::move(kept);
            return;
        }
    }
    m_kept.push_back(std::move(kept));
}

bool NuvApoTreeHold::IsGivenUp(const std::wstring& rootSubkey) const
{
    if (m_outer)
        return m_outer->IsGivenUp(rootSubkey);
    for (const std::wstring& given : m_givenUp)
    {
        if (::CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), rootSubkey.c_str(),
                                   static_cast<int>(rootSubkey.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

void NuvApoTreeHold::GiveUp(const std::wstring& rootSubkey)
{
    if (m_outer)
        m_outer->GiveUp(rootSubkey);
    else if (!IsGivenUp(rootSubkey))
        m_givenUp.push_back(rootSubkey);
}

void NuvApoTreeHold::Refuse(const std::wstring& path, LSTATUS status)
{
    TraceHold(L"\"" + path + L"\" refused (" + std::to_wstring(status) + L")");
    if (m_outer)
        m_outer->Refuse(path, status);
    else if (SUCCEEDED(m_result))
        m_result = HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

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

namespace
{
// A walk below the root under a hold. A key of the tree refused once (one a
// user keeps making, keeps filling or shuts) is given up with everything
// below its direct subkey of the root for the rest of the hold: every later
// walk through it would only wait for the user again.
LSTATUS OpenBelowRoot(HKEY parent, const std::wstring& subkey, const std::wstring& relative, REGSAM access,
                      bool create, HKEY* key)
{
    NuvApoTreeHold* const hold = NuvApoTreeHold::Current();
    const std::wstring first = relative.substr(0, relative.find(L'\\'));
    if (hold && hold->IsGivenUp(first))
        return ERROR_ACCESS_DENIED;
    const LSTATUS status = NuvOpenUnlinkedKey(parent, subkey, access, RulesBelowRoot(relative, create), key);
    if (hold && status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        hold->GiveUp(first);
    return status;
}
} // namespace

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
    return OpenBelowRoot(root.Get(), relative, relative, access, create, key);
}

LSTATUS NuvOpenApoKey(HKEY parent, const std::wstring& parentPath, const std::wstring& subkey, REGSAM access,
                      bool create, HKEY* key)
{
    *key = nullptr;
    std::wstring relative;
    if (!BelowRoot(parentPath + L"\\" + subkey, relative))
        return NuvOpenUnlinkedKey(parent, subkey, access, {create, nullptr, false}, key);
    return OpenBelowRoot(parent, subkey, relative, access, create, key);
}
