#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "NuvKeyOwners.h"
#include "NuvRegistryRedirect.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

namespace
{
using nuv::testing::OwnerFromTestValue;

const std::wstring kSystem = L"S-1-5-18";

bool MakeKey(const std::wstring& path, const std::wstring& owner)
{
    const DWORD bytes = static_cast<DWORD>((owner.size() + 1) * sizeof(wchar_t));
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"TestOwner", REG_SZ, owner.c_str(), bytes) ==
           ERROR_SUCCESS;
}

} // namespace

TEST(TrustedKey, OnlyAccountsAStandardUserCannotNameOwnAKey)
{
    const struct
    {
        const wchar_t* owner;
        bool trusted;
    } cases[] = {
        {L"S-1-5-18", true},     // SYSTEM
        {L"S-1-5-32-544", true}, // Administrators
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true}, // TrustedInstaller
        {nuv::testing::kUserSid, false}, // a user
        {L"S-1-5-32-545", false}, // Users
        {L"S-1-5-19", false},     // LOCAL SERVICE, whose APO may create keys below the root
        {L"S-1-5-4", false},      // INTERACTIVE
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-227147846", false}, // a service, one digit short
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NuvIsTrustedKeyOwner(c.owner), c.trusted) << c.owner;
}

TEST(TrustedKey, OpensOnlyAKeyWithATrustedOwner)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_trusted");
    ASSERT_TRUE(redirect.IsActive());
    const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, &OwnerFromTestValue);
    const struct
    {
        const wchar_t* name;
        const wchar_t* owner; // null: the owner cannot be read
        LSTATUS expected;
    } cases[] = {
        {L"System", L"S-1-5-18", ERROR_SUCCESS},
        {L"Administrators", L"S-1-5-32-544", ERROR_SUCCESS},
        {L"TrustedInstaller", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", ERROR_SUCCESS},
        {L"User", nuv::testing::kUserSid, ERROR_ACCESS_DENIED},
        {L"Unreadable", nullptr, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        const std::wstring path = std::wstring(L"Software\\Trust\\") + c.name;
        if (c.owner)
            ASSERT_TRUE(MakeKey(path, c.owner));
        else
            ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"other", REG_DWORD, "\1\0\0", 4),
                      ERROR_SUCCESS);
        nuv::ScopedRegKey key;
        EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE, key.Receive()), c.expected) << c.name;
        EXPECT_EQ(static_cast<bool>(key), c.expected == ERROR_SUCCESS) << c.name;
    }
    nuv::ScopedRegKey missing;
    EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Missing", KEY_QUERY_VALUE, missing.Receive()),
              ERROR_FILE_NOT_FOUND);
}

TEST(TrustedKey, ALinkIsJudgedByItsOwnOwnerNotItsTargets)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_link");
    ASSERT_TRUE(redirect.IsActive());
    const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, &OwnerFromTestValue);
    // An administrator's key that users may write, as the APO root is.
    ASSERT_TRUE(MakeKey(L"Software\\Trust\\Root", kSystem));
    const std::wstring target = nuv::testing::CurrentUserNtPath(redirect.ScratchPath() + L"\\Software\\Trust\\Root");
    ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted", target));
    // The path leads to the administrator's key...
    nuv::ScopedRegKey followed;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted", 0, KEY_QUERY_VALUE,
                              followed.Receive()),
              ERROR_SUCCESS);
    std::wstring owner;
    ASSERT_TRUE(OwnerFromTestValue(followed.Get(), owner));
    EXPECT_EQ(owner, kSystem);
    // ...yet the link the user made is what is trusted or not.
    nuv::ScopedRegKey key;
    EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted", KEY_QUERY_VALUE, key.Receive()),
              ERROR_ACCESS_DENIED);
    // The link goes before the scratch tree, whose deletion would follow it.
    EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted"));
}

TEST(TrustedKey, ReadsTheOwnerTheRegistryReports)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_owner");
    ASSERT_TRUE(redirect.IsActive());
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Trust", L"v", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    // Wine reports Administrators as every key's owner; Windows, the creator.
    nuv::ScopedRegKey key;
    EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, L"Software\\Trust", KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
}
