/*
 * Takes one redirect through its life: a value is written below HKEY_LOCAL_MACHINE, the key is
 * looked up through both roots while the redirect lives, and both places are checked again after
 * the block has ended it.
 */
#include <gtest/gtest.h>

#include "NuvRegistryRedirect.h"
#include "NuvScopedWin.h"

namespace
{
// Any failure to open counts as absent, a refused access included.
bool KeyExists(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey key;
    return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}
} // namespace

TEST(RegistryRedirect, HklmWritesLandInTheScratchKeyAndVanishWithIt)
{
    const std::wstring probe = L"Software\\Nuv Redirect Probe " + std::to_wstring(::GetCurrentProcessId());
    std::wstring scratch;
    {
        nuv::testing::ScopedHklmRedirect redirect(L"platform_tests");
        ASSERT_TRUE(redirect.IsActive());
        // Copied, because the redirect is gone when the path is checked last.
        scratch = redirect.ScratchPath();

        // Declared after redirect, so it closes first and no handle is open below the scratch key
        // when that is deleted.
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, probe.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        const DWORD value = 7;
        ASSERT_EQ(::RegSetValueExW(key.Get(), L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, scratch + L"\\" + probe));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, probe));
    }
    // The real machine key was never touched, and the scratch tree is gone.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, probe));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch));
}
