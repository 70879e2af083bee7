/*
 * Tests how registry keys are opened by who owns them, and how a path is walked without following
 * registry links. The tests that touch the registry first redirect HKEY_LOCAL_MACHINE to a scratch
 * tree and go on only if that worked. They then lay keys, links, owners and DACLs, put their own
 * elevation, owner, creating or opening function behind a ScopedSeam where the case needs one, and
 * make the call. What counts afterwards is both the status with its handle and the state of the
 * registry, read back by helpers that open a link itself. Links are deleted before the trees that
 * hold them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include <sddl.h>

#include "NuvBackupRestoreOpener.h"
#include "NuvKeyOwners.h"
#include "NuvRegistryRedirect.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

namespace
{
using nuv::testing::OwnerFromTestValue;

const std::wstring kSystem = L"S-1-5-18";

// Makes the key by setting a value, since RegSetKeyValueW creates what is missing of the path. The
// owner is plain text in TestOwner, read back by OwnerFromTestValue through the owner seam, so a
// test can name SYSTEM as the owner without changing the key's security descriptor.
bool MakeKey(const std::wstring& path, const std::wstring& owner)
{
    // A REG_SZ is measured in bytes and includes its terminating NUL: S-1-5-18 has 8 characters,
    // so (8 + 1) * 2 = 18.
    const DWORD bytes = static_cast<DWORD>((owner.size() + 1) * sizeof(wchar_t));
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"TestOwner", REG_SZ, owner.c_str(), bytes) ==
           ERROR_SUCCESS;
}

} // namespace

// The rule is asked with SID text alone, no registry involved. The service SID one digit short is
// a prefix of the TrustedInstaller one, so it would pass if the comparison stopped at the shorter
// length; the empty text stands for no owner at all and must be refused too.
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

// Each row makes a key, has its owner read from TestOwner and opens it. A refusal has to show in
// both results: ERROR_ACCESS_DENIED as the status and a handle left empty.
TEST(TrustedKey, OpensOnlyAKeyWithATrustedOwner)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_trusted");
    ASSERT_TRUE(redirect.IsActive());
    // Without a third argument the seam goes back to its empty value at the end of the test. It is
    // declared after the redirect, so it is undone first.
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
        // A row without an owner still gets its key, but with a value of another name. The refusal
        // is then about the owner and not about a missing key. The literal's three bytes and its
        // terminating NUL are the four bytes of a REG_DWORD, here 1.
        if (c.owner)
            ASSERT_TRUE(MakeKey(path, c.owner));
        else
            ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"other", REG_DWORD, "\1\0\0", 4),
                      ERROR_SUCCESS);
        nuv::ScopedRegKey key;
        EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE, key.Receive()), c.expected) << c.name;
        EXPECT_EQ(static_cast<bool>(key), c.expected == ERROR_SUCCESS) << c.name;
    }
    // A key that does not exist keeps its own error, so a caller can tell it from a key that was
    // refused.
    nuv::ScopedRegKey missing;
    EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Missing", KEY_QUERY_VALUE, missing.Receive()),
              ERROR_FILE_NOT_FOUND);
}

// Root names SYSTEM as its owner, while the test writes no owner on the link Planted. If the call
// followed the link before asking for the owner, it would read Root's S-1-5-18 and succeed;
// ERROR_ACCESS_DENIED shows that it asked the link.
TEST(TrustedKey, ALinkIsJudgedByItsOwnOwnerNotItsTargets)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_link");
    ASSERT_TRUE(redirect.IsActive());
    const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, &OwnerFromTestValue);
    // An administrator's key that users may write, as the APO root is.
    ASSERT_TRUE(MakeKey(L"Software\\Trust\\Root", kSystem));
    // A link's target is a native registry path, which the redirect of HKEY_LOCAL_MACHINE does not
    // change. Root therefore has to be named by its place in the scratch tree under the current
    // user.
    const std::wstring target = nuv::testing::CurrentUserNtPath(redirect.ScratchPath() + L"\\Software\\Trust\\Root");
    ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted", target));
    // The path leads to the administrator's key...
    nuv::ScopedRegKey followed;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Trust\\Planted", 0, KEY_QUERY_VALUE,
                              followed.Receive()),
              ERROR_SUCCESS);
    // Checks the setup: a plain open, without REG_OPTION_OPEN_LINK, does arrive at Root. Otherwise
    // a link leading nowhere could be the reason for the refusal below.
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

// No owner seam here, unlike in the two tests above: the owner comes from the key's real security
// descriptor. On Windows the result therefore depends on the account running the test, whose new
// keys must belong to an owner the rule accepts.
TEST(TrustedKey, ReadsTheOwnerTheRegistryReports)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_owner");
    ASSERT_TRUE(redirect.IsActive());
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Trust", L"v", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    // Wine reports Administrators as every key's owner; Windows, the creator.
    nuv::ScopedRegKey key;
    EXPECT_EQ(NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, L"Software\\Trust", KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
}

namespace
{
// This and Elevated are fixed answers for the elevation seam, so both branches of the walk run
// whatever rights the test process has.
bool NotElevated()
{
    return false;
}

bool Elevated()
{
    return true;
}

// REG_OPTION_OPEN_LINK makes a link at the end of the path answer for itself; links earlier in the
// path are still followed. The null buffers ask only whether the value exists. A missing key gives
// false as well, so an EXPECT_FALSE also holds where the key was never made.
bool HasValue(const std::wstring& path, const wchar_t* name)
{
    nuv::ScopedRegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.Receive()) ==
               ERROR_SUCCESS &&
           ::RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Gives the key's DACL as SDDL text, for comparison with Printed. A failure comes back as text in
// brackets, which equals no printed DACL, so the comparison fails and its message says which step
// did not work.
std::wstring DaclOf(const std::wstring& path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, READ_CONTROL, key.Receive()) !=
        ERROR_SUCCESS)
        return L"(no key)";
    // The call with no buffer is expected to fail and to leave the needed size here; the second
    // call reads the descriptor.
    DWORD size = 0;
    ::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    // At least one byte, so that data() points at something even when no size came back.
    std::vector<BYTE> descriptor(size ? size : 1);
    nuv::ScopedLocalMemory text;
    if (::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION,
                                                                reinterpret_cast<LPWSTR*>(text.Receive()), nullptr))
        return L"(unreadable)";
    // The text is copied into the returned string before ScopedLocalMemory lets go of the block.
    return static_cast<const wchar_t*>(text.Get());
}

// An SDDL DACL the way Windows prints it back.
std::wstring Printed(const wchar_t* sddl)
{
    // Going from text to a descriptor and back gives the expected DACL the spelling that DaclOf
    // returns, so the two strings can be compared as they are.
    nuv::ScopedLocalMemory descriptor, text;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr) ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.Get(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION,
                                                                reinterpret_cast<LPWSTR*>(text.Receive()), nullptr))
        return L"(bad SDDL)";
    return static_cast<const wchar_t*>(text.Get());
}

// Reads the owner from the key's security descriptor, in two calls as DaclOf does, and not from
// the TestOwner value. It therefore shows a change of owner that really reached the registry.
std::wstring OwnerOf(const std::wstring& path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, READ_CONTROL, key.Receive()) !=
        ERROR_SUCCESS)
        return L"(no key)";
    DWORD size = 0;
    ::RegGetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    // Will point into the descriptor's buffer, which has to live until the SID is converted. A
    // descriptor without an owner makes GetSecurityDescriptorOwner succeed with a null pointer,
    // hence the separate check.
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    nuv::ScopedLocalMemory text;
    if (::RegGetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner ||
        !::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(text.Receive())))
        return L"(unreadable)";
    return static_cast<const wchar_t*>(text.Get());
}
} // namespace

// Each row lays Base\L as a link to Target and opens a path that meets it. A user's start is
// refused and leaves the link alone; an elevated one puts a real key in its place. With L\Sub,
// create and elevation, for example, L becomes a real key, Sub is made below it, and Written ends
// up in Base\L\Sub and not in Target\Sub.
TEST(UnlinkedKey, ALinkAtAnyKeyOfThePathIsNeverFollowed)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_unlinked");
    ASSERT_TRUE(redirect.IsActive());
    const struct
    {
        const char* what;
        const wchar_t* path; // below the base; the link is "L"
        // A link met by an elevated start gives way to a real key even when this is false. That is
        // why L alone opens without it, while L\Sub then fails for want of Sub.
        bool create;
        bool elevated;
        LSTATUS expected;
    } cases[] = {
        {"the last key, a user's start", L"L", true, false, ERROR_ACCESS_DENIED},
        {"a key on the way, a user's start", L"L\\Sub", true, false, ERROR_ACCESS_DENIED},
        {"the last key, elevated", L"L", false, true, ERROR_SUCCESS},
        {"a key on the way, elevated", L"L\\Sub", true, true, ERROR_SUCCESS},
        // The link gives way to a real key, which has no subkey to open.
        {"a key on the way, elevated, opening only", L"L\\Sub", false, true, ERROR_FILE_NOT_FOUND},
    };
    const std::wstring base = L"Software\\Trust\\Base", target = L"Software\\Trust\\Target";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, target.c_str());
        // The target is made anew for each row, after the delete above, so that nothing one row
        // wrote through the link can be counted against the next.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, target.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, base.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        const std::wstring link = base + L"\\L";
        ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, link,
                                                   nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
        {
            // The block ends before the checks and the cleanup. A registry key deleted while a
            // handle is open goes only when the last handle is closed, and the elevation answer
            // should not outlive the call it is for.
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting,
                                                     c.elevated ? &Elevated : &NotElevated);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            // No DACL is given and the third rule is off, so only the treatment of links is under
            // test.
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), c.path, KEY_SET_VALUE, {c.create, nullptr, false},
                                         key.Receive()),
                      c.expected);
            EXPECT_EQ(static_cast<bool>(key), c.expected == ERROR_SUCCESS);
            // Writing through the handle leaves a mark on whichever key it really refers to; the
            // HasValue checks below then find where that is.
            if (key)
            {
                EXPECT_EQ(::RegSetValueExW(key.Get(), L"Written", 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>("\1\0\0"), 4),
                          ERROR_SUCCESS);
            }
        }
        // Nothing reached the target, which is there as it was; a user's link
        // stays, an elevated start's real key holds what was written.
        EXPECT_TRUE(HasValue(target, L"Kept")) << "the link's target went with it";
        EXPECT_FALSE(HasValue(target, L"Written"));
        EXPECT_FALSE(HasValue(target + L"\\Sub", L"Written"));
        EXPECT_EQ(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, link), !c.elevated);
        if (c.expected == ERROR_SUCCESS)
        {
            EXPECT_TRUE(HasValue(base + L"\\" + c.path, L"Written"));
        }
        // The row left either the link or a real key here. The tree delete runs only when no link
        // could be deleted, and takes a real key with its Sub.
        if (!nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, link))
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, link.c_str());
    }
}

// The same open runs on a key the user owns, once for a user's start and once for an elevated one,
// and succeeds both times. Only the elevated start changes the key: Administrators become the
// owner and the given DACL replaces the maker's. Kept must survive, which shows that the key was
// changed in place and not made again.
TEST(UnlinkedKey, AnElevatedStartTakesKeysBackFromOwnersItDoesNotTrust)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_reclaim");
    ASSERT_TRUE(redirect.IsActive());
    // SYSTEM and Administrators get full control and Users may read. CI hands the entries down to
    // subkeys, and P keeps the parent's entries out.
    const wchar_t* dacl = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";
    // What the key's maker gave it: itself full control, which would let it
    // rewrite the rights again (and Administrators, or Wine lets the test
    // process in nowhere).
    const std::wstring usersDacl = std::wstring(L"D:P(A;CI;KA;;;") + nuv::testing::kUserSid + L")(A;CI;KA;;;BA)";
    const std::wstring base = L"Software\\Trust", owned = base + L"\\Owned";
    for (const bool elevated : {false, true})
    {
        SCOPED_TRACE(elevated ? "elevated" : "a user's start");
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, owned.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        {
            nuv::ScopedRegKey made;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, owned.c_str(), 0, WRITE_DAC | READ_CONTROL, made.Receive()),
                      ERROR_SUCCESS);
            ASSERT_EQ(NuvSetKeyDacl(made.Get(), usersDacl.c_str()), ERROR_SUCCESS);
        }
        ASSERT_TRUE(nuv::testing::SetRegistryKeyOwner(HKEY_LOCAL_MACHINE, owned, nuv::testing::kUserSid));
        // Wine drops the protection when the owner alone is set.
        const std::wstring usersPrinted = DaclOf(owned);
        // Without the user's entry in the DACL beforehand, the elevated pass would have no rights
        // to take away and would prove little.
        ASSERT_NE(usersPrinted.find(nuv::testing::kUserSid), std::wstring::npos) << testing::PrintToString(usersPrinted);
        const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, elevated ? &Elevated : &NotElevated);
        nuv::ScopedRegKey baseKey, key;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                  ERROR_SUCCESS);
        // Nothing is to be made, since the key exists. The third rule asks for the owner to be
        // judged, and the DACL is what a key taken back receives.
        EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), L"Owned", KEY_SET_VALUE, {false, dacl, true}, key.Receive()),
                  ERROR_SUCCESS);
        EXPECT_EQ(OwnerOf(owned), elevated ? L"S-1-5-32-544" : nuv::testing::kUserSid);
        // Taken back means its maker's rights are gone too.
        EXPECT_EQ(DaclOf(owned), elevated ? Printed(dacl) : usersPrinted);
        EXPECT_TRUE(HasValue(owned, L"Kept"));
    }
}

namespace
{
// Read by LayLinkThenCreate, which has the signature of RegCreateKeyExW and so no parameter for
// it. The test has to set it before the creator seam is used.
std::wstring g_layTarget;

// Lays a link where the walk is about to make a key, as a user racing it would.
LSTATUS WINAPI LayLinkThenCreate(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                                 REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    // By now the walk has found no key of this name and is about to make it. EXPECT and not
    // ASSERT, because a fatal assertion returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(nuv::testing::MakeRegistryLink(parent, name, g_layTarget));
    // The walk's own arguments are passed on unchanged, so what happens at the link depends on the
    // options and access the walk chose.
    return ::RegCreateKeyExW(parent, name, reserved, keyClass, options, access, security, key, disposition);
}
} // namespace

// L is missing when the walk looks and a link when the walk makes it. All four rows expect the
// same, elevated or not: ERROR_ACCESS_DENIED, no handle, and the link still there. This differs
// from a link found at the first look, which an elevated start replaces.
TEST(UnlinkedKey, ALinkLaidJustBeforeAKeyIsMadeIsGivenUp)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_laid");
    ASSERT_TRUE(redirect.IsActive());
    const std::wstring base = L"Software\\Trust\\Base", target = L"Software\\Trust\\Target";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, target.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, base.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    g_layTarget = nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target);
    ASSERT_FALSE(g_layTarget.empty());
    const struct
    {
        const char* what;
        const wchar_t* path; // the link is laid at "L"
        bool elevated;
    } cases[] = {
        {"the last key, elevated", L"L", true},
        {"a key on the way, elevated", L"L\\Sub", true},
        {"the last key, a user's start", L"L", false},
        {"a key on the way, a user's start", L"L\\Sub", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring link = base + L"\\L";
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting,
                                                     c.elevated ? &Elevated : &NotElevated);
            const nuv::testing::ScopedSeam creator(&SetKeyCreatorForTesting, &LayLinkThenCreate);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), c.path, KEY_SET_VALUE, {true, nullptr, false}, key.Receive()),
                      ERROR_ACCESS_DENIED);
            EXPECT_FALSE(key);
        }
        EXPECT_TRUE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, link));
        // The native path reached through the link is still the target's, so the link was neither
        // replaced nor pointed elsewhere.
        EXPECT_EQ(nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, link), g_layTarget);
        EXPECT_TRUE(HasValue(target, L"Kept"));
        nuv::ScopedRegKey targetKey;
        // Starts at 1 so that a count never filled in cannot pass for none. Had the walk gone on
        // through the link for L\Sub, Target would now hold Sub and the count would be 1.
        DWORD subkeys = 1;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), 0, KEY_READ, targetKey.Receive()), ERROR_SUCCESS);
        ASSERT_EQ(::RegQueryInfoKeyW(targetKey.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(subkeys, 0u) << "a key was made through the link";
        // The next row needs L to be missing again. With the link left, its walk would meet a link
        // at the first look, which is another case.
        EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, link));
    }
}

// K is an ordinary key that merely holds a REG_LINK value named SymbolicLinkValue; a key becomes a
// link only through the option it is created with. A walk that went by the value would refuse the
// user's start, or delete K and the other user's setting in an elevated one. So each row expects
// success, with K's values still there.
TEST(UnlinkedKey, AKeyIsALinkOnlyWhenMadeAsOneWhateverValuesItHolds)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_linkvalue");
    ASSERT_TRUE(redirect.IsActive());
    const std::wstring base = L"Software\\Trust\\Base", target = L"Software\\Trust\\Target";
    const std::wstring real = base + L"\\K";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, target.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    const std::wstring targetName = nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target);
    const struct
    {
        const char* what;
        const wchar_t* path; // K holds the value
        // The rows with Sub need this, since only K is laid beforehand. The first row opens K as
        // it is.
        bool create;
        bool elevated;
    } cases[] = {
        {"the last key, a user's start", L"K", false, false},
        {"a key on the way, a user's start", L"K\\Sub", true, false},
        {"the last key, elevated", L"K", true, true},
        {"a key on the way, elevated", L"K\\Sub", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A real key on which a user set a link's value, beside another
        // user's setting.
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, real.c_str());
        // The target in a link's value is stored without a terminating NUL, so the size is the
        // characters times two, with no + 1 as in MakeKey.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, real.c_str(), L"SymbolicLinkValue", REG_LINK,
                                    targetName.c_str(), static_cast<DWORD>(targetName.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, real.c_str(), L"OtherUsersSetting", REG_DWORD, "\7\0\0", 4),
                  ERROR_SUCCESS);
        // Confirms the setup: the value alone did not turn the key into a link.
        ASSERT_FALSE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, real));
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting,
                                                     c.elevated ? &Elevated : &NotElevated);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), c.path, KEY_SET_VALUE, {c.create, nullptr, false},
                                         key.Receive()),
                      ERROR_SUCCESS);
            ASSERT_TRUE(key);
            EXPECT_EQ(::RegSetValueExW(key.Get(), L"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0"), 4),
                      ERROR_SUCCESS);
        }
        EXPECT_TRUE(HasValue(real, L"OtherUsersSetting")) << "the real key was deleted";
        EXPECT_TRUE(HasValue(real, L"SymbolicLinkValue"));
        // The write landed in K itself or in K\Sub, whichever the row asked for.
        EXPECT_TRUE(HasValue(base + L"\\" + c.path, L"Written"));
        EXPECT_FALSE(HasValue(target, L"Written"));
    }
}

namespace
{
// The walk's question for each value of a volatile key it replaces: true carries the value over.
// Planted is a REG_DWORD with the same data, so the name is what tells the two apart.
bool KeepOtherUsersSetting(const std::wstring& name, DWORD type)
{
    return name == L"OtherUsersSetting" && type == REG_DWORD;
}
} // namespace

// A volatile key does not outlast the loaded hive, so a setting written to it would be lost. V is
// replaced by a lasting key only when the caller makes keys, the start is elevated and the rule
// asks for it. The first three rows have all three; each of the last three lacks one, and there V
// is opened as it stands.
TEST(UnlinkedKey, AVolatileKeyGivesWayToALastingOneOnlyForAnElevatedMaker)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_volatile");
    ASSERT_TRUE(redirect.IsActive());
    const std::wstring base = L"Software\\Trust\\Base", target = L"Software\\Trust\\Target";
    const std::wstring made = base + L"\\V";
    // A child a user named with a NUL in it: a C string names another key.
    const std::wstring nulChild(L"In\0ner", 6);
    // Lasting itself: a volatile key's maker makes the missing keys above it
    // volatile too.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, base.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    const struct
    {
        const char* what;
        bool create;
        bool elevated;
        bool lasting; // the rule
        bool keep;    // the rules keep OtherUsersSetting
        bool nulChild;
        // Expected to be true exactly when create, elevated and lasting all are.
        bool lastingAfter;
    } cases[] = {
        {"elevated, making keys", true, true, true, true, false, true},
        {"elevated, making keys, keeping no value", true, true, true, false, false, true},
        {"elevated, making keys, a child's name holding a NUL", true, true, true, true, true, true},
        {"elevated, only opening", false, true, true, true, false, false},
        {"elevated, without the rule", true, true, false, true, false, false},
        {"a user's start", true, false, true, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, target.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        {
            // Both handles close with this block, before the walk has to delete the tree they
            // belong to.
            nuv::ScopedRegKey volatileKey, inner;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, made.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, volatileKey.Receive(), nullptr),
                      ERROR_SUCCESS);
            for (const wchar_t* name : {L"OtherUsersSetting", L"Planted"})
                ASSERT_EQ(::RegSetValueExW(volatileKey.Get(), name, 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>("\7\0\0"), 4),
                          ERROR_SUCCESS);
            // Below a volatile key only volatile keys can be made, so Inner has to be one too. It
            // also gives the walk a tree to delete and not just a single key.
            ASSERT_EQ(::RegCreateKeyExW(volatileKey.Get(), L"Inner", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                        nullptr, inner.Receive(), nullptr),
                      ERROR_SUCCESS);
        }
        // The six characters are I, n, NUL, n, e, r. A call taking a C string would see only In,
        // so the child is made, and later deleted, by helpers that take a counted name.
        if (c.nulChild)
        {
            ASSERT_TRUE(nuv::testing::MakeKeyWithCountedName(HKEY_LOCAL_MACHINE, made, nulChild, true));
        }
        // Deleting the volatile tree must not follow a link in it.
        ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, made + L"\\Inner\\L",
                                                   nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
        // Confirms the setup; a lasting V would make the rows that expect a replacement pass
        // without one.
        ASSERT_TRUE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, made));
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting,
                                                     c.elevated ? &Elevated : &NotElevated);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            // The fourth member is the lasting rule. The filter is set by name afterwards and is
            // null in the row that keeps no value.
            NuvUnlinkedKeyRules rules{c.create, nullptr, false, c.lasting};
            rules.keepValue = c.keep ? &KeepOtherUsersSetting : nullptr;
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), L"V", KEY_SET_VALUE, rules, key.Receive()), ERROR_SUCCESS);
            ASSERT_TRUE(key);
            // Asked of the handle here and of the path after the block. A handle left on the old
            // key would disagree with what the path now names.
            EXPECT_EQ(NuvIsLastingKey(key.Get()), c.lastingAfter);
        }
        EXPECT_EQ(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, made), !c.lastingAfter);
        // The lasting key takes over only what the rules keep; a key left as
        // it was keeps everything.
        EXPECT_EQ(HasValue(made, L"OtherUsersSetting"), !c.lastingAfter || c.keep);
        // The filter never lets Planted through, so it is found only where the volatile key was
        // left. The row that keeps no value ends with neither value, the rows without a
        // replacement with both.
        EXPECT_EQ(HasValue(made, L"Planted"), !c.lastingAfter);
        EXPECT_TRUE(HasValue(target, L"Kept")) << "the link in the volatile key was followed";
        // Still there only where V was not replaced. It has to go before the tree delete below,
        // which must not meet a link.
        if (nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, made + L"\\Inner\\L"))
        {
            EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, made + L"\\Inner\\L"));
        }
        // Called in each row, also where no such child was made or it went with V, so the helper
        // must report success for a missing one. It comes before RegDeleteTreeW, whose C strings
        // cannot name this child.
        EXPECT_TRUE(nuv::testing::DeleteKeyWithCountedName(HKEY_LOCAL_MACHINE, made, nulChild));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, made.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, made.c_str());
    }
}

namespace
{
std::wstring g_racedTarget;
// Counts the opens of L for deletion. The swap happens at the first one only, and the test expects
// exactly one, so it also notices a second attempt.
int g_races = 0;

// Swaps the link for a real key of the user's, with a value and a subkey,
// just as the walk opens it for deletion.
LSTATUS SwapLinkForARealKeyThenOpen(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key)
{
    // The order matters: the counter rises only after the name and the DELETE right have matched,
    // so an open that merely looks at L is neither counted nor answered with the swap.
    if (name == L"L" && (access & DELETE) && g_races++ == 0)
    {
        const std::wstring link = L"Software\\Trust\\Base\\L";
        EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, link));
        // Setting the value creates both L and Below as real keys, so a delete of the whole tree
        // would show in Below as well as in L.
        EXPECT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (link + L"\\Below").c_str(), L"UsersOwn", REG_DWORD,
                                    "\1\0\0", 4),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, link.c_str(), L"UsersOwn", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
    }
    // The walk's own request, now carried out on whatever stands at the name: after the swap it
    // yields a handle to the user's real key.
    return ::RegOpenKeyExW(parent, name.c_str(), options, access, key);
}
} // namespace

// The walk sees a link at L and opens it for deletion, and at that moment a real key with a value
// and a subkey takes its place. The handle must be checked again before anything is deleted. The
// open has to fail, with whatever error, and both the new key and Below must be intact.
TEST(UnlinkedKey, ALinkSwappedForARealKeyJustBeforeItsDeleteIsLeftWithItsTree)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_swapped");
    ASSERT_TRUE(redirect.IsActive());
    const std::wstring base = L"Software\\Trust\\Base", target = L"Software\\Trust\\Target";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, target.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, base.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4), ERROR_SUCCESS);
    ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, base + L"\\L",
                                               nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
    g_races = 0;
    {
        const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
        const nuv::testing::ScopedSeam opener(&SetKeyOpenerForTesting, &SwapLinkForARealKeyThenOpen);
        nuv::ScopedRegKey baseKey, key;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                  ERROR_SUCCESS);
        // The walk saw a link; what it would delete is no longer one.
        EXPECT_NE(NuvOpenUnlinkedKey(baseKey.Get(), L"L", KEY_SET_VALUE, {true, nullptr, false}, key.Receive()),
                  ERROR_SUCCESS);
        EXPECT_FALSE(key);
    }
    EXPECT_EQ(g_races, 1) << "the walk never opened the link for deletion";
    EXPECT_TRUE(HasValue(base + L"\\L", L"UsersOwn")) << "the real key put in the link's place was deleted";
    EXPECT_TRUE(HasValue(base + L"\\L\\Below", L"UsersOwn")) << "the real key's tree was deleted";
    EXPECT_TRUE(HasValue(target, L"Kept"));
}

namespace
{
// This and the counter below are filled by the reader that follows, which the walk calls through a
// plain pointer. The test clears both before each row.
ACCESS_MASK g_ownerHandleAccess = 0;
int g_ownerReads = 0;

// The access of the handle the owner is read through (Windows refuses the
// read without READ_CONTROL; Wine answers anyway), and no owner read.
bool UnreadableOwnerNotingTheHandle(HKEY key, std::wstring&)
{
    // Only grantedAccess is used. The rest brings the struct to the size handed to NtQueryObject:
    // (2 + 12) * 4 = 56 bytes.
    struct
    {
        ULONG attributes;
        ACCESS_MASK grantedAccess;
        ULONG rest[12];
    } basic{};
    using QueryObject = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    // Looked up at run time in ntdll.dll, which each Windows process has loaded. If the lookup or
    // the query fails, the noted access stays 0 and the READ_CONTROL check in the test fails
    // instead of passing unnoticed.
    const auto queryObject = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    ULONG size = 0;
    if (queryObject && queryObject(key, 0 /* ObjectBasicInformation */, &basic, sizeof basic, &size) >= 0)
        g_ownerHandleAccess = basic.grantedAccess;
    ++g_ownerReads;
    return false;
}

// The opposite case: an owner that is read and accepted, so the walk has no reason to touch the
// key's DACL.
bool OwnedByAdministrators(HKEY, std::wstring& owner)
{
    owner = L"S-1-5-32-544";
    return true;
}
} // namespace

// With the third rule on and an elevated start, a failed owner read must count like an owner that
// is not accepted: the key gets the given DACL. When the reader answers Administrators, the user's
// DACL stays. The key opens and keeps its value in both rows.
TEST(UnlinkedKey, AnOwnerThatCannotBeReadIsNoOwnerToTrust)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_unreadable");
    ASSERT_TRUE(redirect.IsActive());
    const wchar_t* dacl = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";
    // Full control for Administrators and for Everyone, which differs from the DACL above, so the
    // text read back tells whether the key was taken back.
    const wchar_t* usersDacl = L"D:P(A;CI;KA;;;BA)(A;CI;KA;;;WD)";
    const std::wstring base = L"Software\\Trust", owned = base + L"\\Owned";
    const struct
    {
        const char* what;
        NuvKeyOwnerReader reader;
        bool takenBack;
    } cases[] = {
        {"an owner that cannot be read", &UnreadableOwnerNotingTheHandle, true},
        {"Administrators", &OwnedByAdministrators, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, owned.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        {
            nuv::ScopedRegKey made;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, owned.c_str(), 0, WRITE_DAC | READ_CONTROL, made.Receive()),
                      ERROR_SUCCESS);
            ASSERT_EQ(NuvSetKeyDacl(made.Get(), usersDacl), ERROR_SUCCESS);
        }
        g_ownerHandleAccess = 0;
        g_ownerReads = 0;
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
            const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, c.reader);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), L"Owned", KEY_SET_VALUE, {false, dacl, true}, key.Receive()),
                      ERROR_SUCCESS);
        }
        // Here the expected text can come from Printed in both rows, since the test sets no owner
        // and so does not meet Wine's loss of the protection flag.
        EXPECT_EQ(DaclOf(owned), c.takenBack ? Printed(dacl) : Printed(usersDacl));
        EXPECT_TRUE(HasValue(owned, L"Kept"));
        // Only this reader fills the two globals; in the other row they are still 0.
        if (c.reader == &UnreadableOwnerNotingTheHandle)
        {
            EXPECT_GT(g_ownerReads, 0);
            EXPECT_EQ(g_ownerHandleAccess & READ_CONTROL, static_cast<ACCESS_MASK>(READ_CONTROL))
                << "the owner is read through a handle without READ_CONTROL";
        }
    }
}

// An ordinary open of these keys is refused, so the walk has to open them for backup and restore,
// with the privileges that needs, before it can set the owner and the DACL. The opener seam
// answers such opens as Windows would and counts them. Afterwards the key must belong to
// Administrators, carry the given DACL, still hold Kept, and the privilege must be off again.
TEST(UnlinkedKey, AnElevatedStartTakesBackAKeyWhateverItsDaclHolds)
{
    nuv::testing::ScopedHklmRedirect redirect(L"platform_shut");
    ASSERT_TRUE(redirect.IsActive());
    const wchar_t* dacl = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";
    const std::wstring user = nuv::testing::kUserSid;
    const std::wstring base = L"Software\\Trust";
    // What the key's maker left: the DACLs that shut Administrators out. Wine
    // keeps each and refuses the test process every right but an owner's.
    const struct
    {
        const char* what;
        std::wstring dacl;
    } cases[] = {
        {"a DACL granting the user alone", L"D:P(A;;KA;;;" + user + L")"},
        // What an owner gets is only READ_CONTROL: taking the ownership
        // alone would not let the DACL be set.
        {"an OWNER RIGHTS entry", L"D:P(A;;RC;;;OW)(A;;KA;;;" + user + L")"},
        {"a DACL denying Administrators", L"D:(D;;KA;;;BA)(A;;KA;;;WD)"},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows use Shut1, Shut2 and Shut3, so none starts from a key an earlier one took back.
        // The declaration initialises name before path, which is built from it.
        const std::wstring name = L"Shut" + std::to_wstring(++row), path = base + L"\\" + name;
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"Kept", REG_DWORD, "\1\0\0", 4),
                  ERROR_SUCCESS);
        ASSERT_TRUE(nuv::testing::ShutKeyToAdministrators(HKEY_LOCAL_MACHINE, path, c.dacl));
        {
            // Confirms that the key really is shut. If a plain open worked, the walk could succeed
            // without the way under test.
            nuv::ScopedRegKey shut;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, shut.Receive()),
                      ERROR_ACCESS_DENIED);
        }
        // Both counters are global and would otherwise carry one row's opens into the next.
        nuv::testing::g_backupRestoreOpens = 0;
        nuv::testing::g_backupRestoreOpensWithoutPrivileges = 0;
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
            const nuv::testing::ScopedSeam opener(&SetKeyOpenerForTesting,
                                                  &nuv::testing::OpenAsWindowsForBackupAndRestore);
            nuv::ScopedRegKey baseKey, key;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_QUERY_VALUE, baseKey.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(NuvOpenUnlinkedKey(baseKey.Get(), name, KEY_SET_VALUE, {false, dacl, true}, key.Receive()),
                      ERROR_SUCCESS);
            EXPECT_TRUE(key);
        }
        EXPECT_GT(nuv::testing::g_backupRestoreOpens, 0) << "never opened for backup and restore";
        // Not one of the opens for backup and restore may come while the privileges are off.
        EXPECT_EQ(nuv::testing::g_backupRestoreOpensWithoutPrivileges, 0);
        // A privilege belongs to the whole process or thread token and would stay on after the
        // call if the walk did not turn it off.
        EXPECT_FALSE(nuv::testing::PrivilegesEnabled({L"SeRestorePrivilege"})) << "left enabled";
        EXPECT_EQ(OwnerOf(path), L"S-1-5-32-544");
        EXPECT_EQ(DaclOf(path), Printed(dacl));
        EXPECT_TRUE(HasValue(path, L"Kept"));
    }
}
