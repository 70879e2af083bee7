#pragma once
// What Windows grants an elevated process that opens a key for backup and
// restore, for SetKeyOpenerForTesting: every right asked, whatever the key's
// DACL grants or denies, while the backup and restore privileges are enabled.
// Wine ignores the option and the privileges and checks the DACL alone, so a
// key another user shut to Administrators stays shut to the tests. A key the
// test process owns stands for one: this opener refuses every open of it, as
// Windows would refuse an elevated process that is not its owner, except one
// for backup and restore with the privileges enabled, for which it first gives
// Administrators full control (it may, as the owner Wine lets rewrite the
// DACL) and then opens the key as asked. Every other key is opened as it is.
//
//   nuv::testing::ScopedSeam opener(&SetKeyOpenerForTesting, &nuv::testing::OpenAsWindowsForBackupAndRestore);

#include <windows.h>
#include <sddl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

namespace nuv::testing
{
// How many opens for backup and restore were made with the privileges enabled,
// and how many without them.
inline int g_backupRestoreOpens = 0;
inline int g_backupRestoreOpensWithoutPrivileges = 0;

// Whether the process token has each privilege enabled right now.
inline bool PrivilegesEnabled(std::initializer_list<const wchar_t*> names)
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (!::GetTokenInformation(token.Get(), TokenPrivileges, buffer.data(), size, &size))
        return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (const wchar_t* name : names)
    {
        LUID luid{};
        if (!::LookupPrivilegeValueW(nullptr, name, &luid))
            return false;
        bool enabled = false;
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
        {
            const LUID_AND_ATTRIBUTES& held = privileges->Privileges[i];
            enabled = enabled || (held.Luid.LowPart == luid.LowPart && held.Luid.HighPart == luid.HighPart &&
                                  (held.Attributes & SE_PRIVILEGE_ENABLED) != 0);
        }
        if (!enabled)
            return false;
    }
    return true;
}

// The SID text of the test process's own user, which stands in for the user
// who made a key.
inline std::wstring ProcessUserSid()
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return {};
    BYTE buffer[256] = {};
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size))
        return {};
    nuv::ScopedLocalMemory sid;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid,
                                  reinterpret_cast<LPWSTR*>(sid.Receive())))
        return {};
    return static_cast<const wchar_t*>(sid.Get());
}

// The SID text of the owner of root\path (a link itself, with openLink);
// empty when it cannot be read.
inline std::wstring OwnerSidOf(HKEY parent, const std::wstring& name, bool openLink)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(parent, name.c_str(), openLink ? REG_OPTION_OPEN_LINK : 0, READ_CONTROL, key.Receive()) !=
        ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    ::RegGetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    nuv::ScopedLocalMemory text;
    if (::RegGetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner ||
        !::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(text.Receive())))
        return {};
    return static_cast<const wchar_t*>(text.Get());
}

// A key the test process owns stands for a key another user made and shut to
// Administrators: any open of it is refused, as Windows refuses it (Wine would
// let its owner read and rewrite the DACL), except one for backup and restore
// with the privileges enabled, which gets every right asked. Names are taken
// as C strings.
inline LSTATUS OpenAsWindowsForBackupAndRestore(HKEY parent, const std::wstring& name, DWORD options, REGSAM access,
                                                HKEY* key)
{
    *key = nullptr;
    const bool openLink = (options & REG_OPTION_OPEN_LINK) != 0;
    if (!OwnerSidOf(parent, name, openLink).empty() && OwnerSidOf(parent, name, openLink) == ProcessUserSid())
    {
        if (!(options & REG_OPTION_BACKUP_RESTORE))
            return ERROR_ACCESS_DENIED;
        if (!PrivilegesEnabled({L"SeTakeOwnershipPrivilege", L"SeBackupPrivilege", L"SeRestorePrivilege"}))
        {
            ++g_backupRestoreOpensWithoutPrivileges;
            return ERROR_ACCESS_DENIED;
        }
        ++g_backupRestoreOpens;
        nuv::ScopedRegKey owned;
        nuv::ScopedLocalMemory open;
        if (::RegOpenKeyExW(parent, name.c_str(), options & REG_OPTION_OPEN_LINK, READ_CONTROL | WRITE_DAC,
                            owned.Receive()) == ERROR_SUCCESS &&
            ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:P(A;;KA;;;BA)", SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(open.Receive()),
                nullptr))
            (void)::RegSetKeySecurity(owned.Get(), DACL_SECURITY_INFORMATION, open.Get());
    }
    return ::RegOpenKeyExW(parent, name.c_str(), options, access, key);
}

// Gives root\path (which must let the test process set owner and DACL) the
// test process's user as owner and dacl (SDDL "D:..."), in one call, as a
// user who made the key and shut it to everyone else would leave it.
inline bool ShutKeyToAdministrators(HKEY root, const std::wstring& path, const std::wstring& dacl)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, WRITE_OWNER | WRITE_DAC | READ_CONTROL,
                        key.Receive()) != ERROR_SUCCESS)
        return false;
    nuv::ScopedLocalMemory descriptor;
    const std::wstring sddl = L"O:" + ProcessUserSid() + dacl;
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
               sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()),
               nullptr) &&
           ::RegSetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor.Get()) ==
               ERROR_SUCCESS;
}
} // namespace nuv::testing
