#include "NuvTrustedKey.h"

#include <sddl.h>

#include <algorithm>
#include <vector>

#include "NuvScopedWin.h"

namespace
{
constexpr const wchar_t* kTrustedOwners[] = {
    L"S-1-5-18",     // SYSTEM
    L"S-1-5-32-544", // Administrators
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", // TrustedInstaller
};

bool ReadKeyOwner(HKEY key, std::wstring& ownerSid)
{
    DWORD size = 0;
    if (::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER ||
        size == 0)
        return false;
    std::vector<BYTE> descriptor(size);
    if (::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return false;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    nuv::ScopedLocalMemory text;
    if (!::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(text.Receive())))
        return false;
    ownerSid = static_cast<const wchar_t*>(text.Get());
    return true;
}

NuvKeyOwnerReader g_readOwner = &ReadKeyOwner;

void Trace(const std::wstring& text)
{
    const std::wstring line = L"NuvTrustedKey: " + text + L"\n";
    ::OutputDebugStringW(line.c_str());
}

// ---- Keys opened without following a link.

constexpr wchar_t kLinkValueName[] = L"SymbolicLinkValue";
// What a link taken over for deletion gets: only the elevated may touch it.
constexpr wchar_t kAdministratorsOnlyDacl[] = L"D:P(A;;KA;;;SY)(A;;KA;;;BA)";

NuvElevationReader g_readElevation = nullptr;
NuvKeyCreator g_createKey = &::RegCreateKeyExW;

bool TokenIsElevated()
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

// A link keeps its target in this value, as REG_LINK; a handle opened with
// REG_OPTION_OPEN_LINK reads it from the link itself.
bool IsLink(HKEY key)
{
    DWORD type = REG_NONE;
    return ::RegQueryValueExW(key, kLinkValueName, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

LSTATUS SetKeySecurityText(HKEY key, const std::wstring& sddl, SECURITY_INFORMATION what)
{
    nuv::ScopedLocalMemory descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr))
        return static_cast<LSTATUS>(::GetLastError());
    return ::RegSetKeySecurity(key, what, descriptor.Get());
}

// Enables the right to take any key's ownership for its lifetime: a key's
// maker may have closed its DACL to everyone, administrators included.
class TakeOwnershipPrivilege
{
public:
    TakeOwnershipPrivilege()
    {
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, m_token.Receive()))
            return;
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!::LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &wanted.Privileges[0].Luid))
            return;
        DWORD size = sizeof m_previous;
        m_adjusted = ::AdjustTokenPrivileges(m_token.Get(), FALSE, &wanted, sizeof m_previous, &m_previous, &size) &&
                     ::GetLastError() == ERROR_SUCCESS;
    }
    ~TakeOwnershipPrivilege()
    {
        if (m_adjusted)
            (void)::AdjustTokenPrivileges(m_token.Get(), FALSE, &m_previous, 0, nullptr, nullptr);
    }
    TakeOwnershipPrivilege(const TakeOwnershipPrivilege&) = delete;
    TakeOwnershipPrivilege& operator=(const TakeOwnershipPrivilege&) = delete;

private:
    nuv::ScopedHandle m_token;
    TOKEN_PRIVILEGES m_previous{};
    bool m_adjusted = false;
};

// parent\name (never a link's target) owned by Administrators, then given
// dacl, which the new owner may always set. Without dacl the rights stay.
LSTATUS Reclaim(HKEY parent, const std::wstring& name, const wchar_t* dacl)
{
    {
        const TakeOwnershipPrivilege privilege;
        nuv::ScopedRegKey key;
        LSTATUS status = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, WRITE_OWNER, key.Receive());
        if (status == ERROR_SUCCESS)
            status = SetKeySecurityText(key.Get(), L"O:BA", OWNER_SECURITY_INFORMATION);
        if (status != ERROR_SUCCESS)
            return status;
    }
    if (!dacl)
        return ERROR_SUCCESS;
    nuv::ScopedRegKey key;
    LSTATUS status =
        ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, WRITE_DAC | READ_CONTROL, key.Receive());
    if (status == ERROR_SUCCESS)
        status = NuvSetKeyDacl(key.Get(), dacl);
    return status;
}

// Deletes the link parent\name itself: RegDeleteKey opens what it deletes
// following the link, and would delete the target.
LSTATUS DeleteLink(HKEY parent, const std::wstring& name)
{
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    static const auto deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    if (!deleteKey)
        return ERROR_PROC_NOT_FOUND;
    nuv::ScopedRegKey link;
    LSTATUS status = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, DELETE, link.Receive());
    if (status == ERROR_ACCESS_DENIED && Reclaim(parent, name, kAdministratorsOnlyDacl) == ERROR_SUCCESS)
        status = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, DELETE, link.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    return deleteKey(link.Get()) >= 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

struct Walk
{
    const std::wstring& path; // for the traces
    const NuvUnlinkedKeyRules& rules;
    bool elevated;
};

LSTATUS MakeKey(const Walk& walk, HKEY parent, const std::wstring& name, REGSAM access, nuv::ScopedRegKey& key)
{
    // The walk holds each key with query rights, which every reader has;
    // making a subkey needs KEY_CREATE_SUB_KEY on the handle it is made under.
    nuv::ScopedRegKey creator;
    LSTATUS status = ::RegOpenKeyExW(parent, L"", 0, KEY_CREATE_SUB_KEY, creator.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    nuv::ScopedLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    if (walk.rules.newKeyDacl)
    {
        // Given at creation, so the key never has other rights, not even for
        // a moment; a standard user's token can name no owner but itself.
        const std::wstring sddl = (walk.elevated ? L"O:BA" : L"") + std::wstring(walk.rules.newKeyDacl);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()),
                nullptr))
            return static_cast<LSTATUS>(::GetLastError());
        attributes.lpSecurityDescriptor = descriptor.Get();
        access |= WRITE_DAC | READ_CONTROL;
    }
    DWORD disposition = 0;
    status = g_createKey(creator.Get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                         access, walk.rules.newKeyDacl ? &attributes : nullptr, key.Receive(), &disposition);
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition == REG_OPENED_EXISTING_KEY && IsLink(key.Get()))
    {
        // Laid since the walk looked: given up rather than chased.
        key.Reset();
        Trace(L"\"" + walk.path + L"\": a registry link appeared at \"" + name + L"\"; nothing is written there");
        return ERROR_ACCESS_DENIED;
    }
    // Wine keeps no descriptor given at creation.
    if (disposition == REG_CREATED_NEW_KEY && walk.rules.newKeyDacl)
        (void)NuvSetKeyDacl(key.Get(), walk.rules.newKeyDacl);
    return ERROR_SUCCESS;
}

LSTATUS OpenOne(const Walk& walk, HKEY parent, const std::wstring& name, REGSAM access, nuv::ScopedRegKey& key)
{
    const bool reclaim = walk.elevated && walk.rules.reclaim;
    LSTATUS status = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access, key.Receive());
    // A key its maker closed to everyone else is taken back first.
    if (status == ERROR_ACCESS_DENIED && reclaim && Reclaim(parent, name, walk.rules.newKeyDacl) == ERROR_SUCCESS)
        status = ::RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access, key.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    if (IsLink(key.Get()))
    {
        key.Reset();
        if (!walk.elevated)
        {
            Trace(L"\"" + walk.path + L"\": \"" + name + L"\" is a registry link; nothing is written through it");
            return ERROR_ACCESS_DENIED;
        }
        status = DeleteLink(parent, name);
        if (status != ERROR_SUCCESS)
        {
            Trace(L"\"" + walk.path + L"\": the registry link \"" + name + L"\" cannot be removed");
            return status;
        }
        Trace(L"\"" + walk.path + L"\": the registry link \"" + name + L"\" is replaced by a key");
        return MakeKey(walk, parent, name, access, key);
    }
    if (!reclaim)
        return ERROR_SUCCESS;
    std::wstring owner;
    if (g_readOwner(key.Get(), owner) && NuvIsTrustedKeyOwner(owner))
        return ERROR_SUCCESS;
    status = Reclaim(parent, name, walk.rules.newKeyDacl);
    if (status != ERROR_SUCCESS)
    {
        key.Reset();
        Trace(L"\"" + walk.path + L"\": \"" + name + L"\", owned by " + owner + L", cannot be taken back");
        return status;
    }
    Trace(L"\"" + walk.path + L"\": \"" + name + L"\", owned by " + owner + L", is Administrators' again");
    return ERROR_SUCCESS;
}
} // namespace

bool NuvIsTrustedKeyOwner(const std::wstring& ownerSid)
{
    for (const wchar_t* trusted : kTrustedOwners)
    {
        if (::CompareStringOrdinal(ownerSid.c_str(), -1, trusted, -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

void SetKeyOwnerReaderForTesting(NuvKeyOwnerReader reader)
{
    g_readOwner = reader ? reader : &ReadKeyOwner;
}

LSTATUS NuvOpenTrustedKey(HKEY root, const std::wstring& path, REGSAM access, HKEY* key)
{
    *key = nullptr;
    nuv::ScopedRegKey opened;
    // A user may make the key a link to one an administrator owns and the
    // user may write (the APO root takes every user's values): the link
    // itself, owned by its maker, is what is checked and read.
    const LSTATUS status =
        ::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, access | READ_CONTROL, opened.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    std::wstring owner;
    if (!g_readOwner(opened.Get(), owner))
    {
        Trace(L"the owner of \"" + path + L"\" cannot be read; the key is not used");
        return ERROR_ACCESS_DENIED;
    }
    if (!NuvIsTrustedKeyOwner(owner))
    {
        Trace(L"\"" + path + L"\" is owned by " + owner + L", not by an administrator; the key is not used");
        return ERROR_ACCESS_DENIED;
    }
    *key = opened.Release();
    return ERROR_SUCCESS;
}

LSTATUS NuvSetKeyDacl(HKEY key, const wchar_t* dacl)
{
    std::wstring before;
    const bool known = ReadKeyOwner(key, before);
    const LSTATUS status = SetKeySecurityText(key, dacl, DACL_SECURITY_INFORMATION);
    if (status != ERROR_SUCCESS || !known)
        return status;
    // Wine gives a key whose DACL alone is set the token's primary group as
    // owner; Windows never touches the owner. Put back what it was, with the
    // DACL in the same call: Wine drops its protection when the owner alone
    // is set.
    nuv::ScopedRegKey again;
    std::wstring after;
    if (::RegOpenKeyExW(key, L"", REG_OPTION_OPEN_LINK, READ_CONTROL | WRITE_OWNER | WRITE_DAC, again.Receive()) ==
            ERROR_SUCCESS &&
        ReadKeyOwner(again.Get(), after) && after != before)
        (void)SetKeySecurityText(again.Get(), L"O:" + before + dacl,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    return status;
}

bool NuvIsElevatedProcess()
{
    if (g_readElevation)
        return g_readElevation();
    static const bool elevated = TokenIsElevated();
    return elevated;
}

void SetElevationReaderForTesting(NuvElevationReader reader)
{
    g_readElevation = reader;
}

void SetKeyCreatorForTesting(NuvKeyCreator creator)
{
    g_createKey = creator ? creator : &::RegCreateKeyExW;
}

LSTATUS NuvOpenUnlinkedKey(HKEY base, const std::wstring& path, REGSAM access, const NuvUnlinkedKeyRules& rules,
                           HKEY* key)
{
    *key = nullptr;
    std::vector<std::wstring> names;
    for (size_t start = 0; start <= path.size();)
    {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (names.empty())
        return ::RegOpenKeyExW(base, L"", 0, access | KEY_QUERY_VALUE, key);

    const Walk walk{path, rules, NuvIsElevatedProcess()};
    // Every key is read for being a link; the owners only where they count.
    const REGSAM walking = KEY_QUERY_VALUE | (walk.elevated && rules.reclaim ? READ_CONTROL : 0);
    nuv::ScopedRegKey current;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const HKEY parent = current ? current.Get() : base;
        const REGSAM wanted = walking | (i + 1 == names.size() ? access : 0);
        nuv::ScopedRegKey next;
        LSTATUS status = OpenOne(walk, parent, names[i], wanted, next);
        if (status == ERROR_FILE_NOT_FOUND && rules.create)
            status = MakeKey(walk, parent, names[i], wanted, next);
        if (status != ERROR_SUCCESS)
            return status;
        current = std::move(next);
    }
    *key = current.Release();
    return ERROR_SUCCESS;
}
