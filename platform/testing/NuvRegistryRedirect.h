#pragma once
// Test support: a hermetic HKEY_LOCAL_MACHINE for one test process.
//
// While a ScopedHklmRedirect lives, every HKEY_LOCAL_MACHINE access of this
// process (RegOpenKeyEx, RegCreateKeyEx, and Wine's own Core Audio keys) lands
// in a fresh scratch key "HKCU\Software\Nuv Tests\<name>-<pid>"; the scratch
// key and everything below it is deleted when the redirect ends. The process
// id keeps parallel test processes apart.
//
// Core Audio caches the registry it reads: create the redirect before the
// process's first Core Audio call, for example in a GoogleTest environment:
//
//     class HklmEnvironment : public ::testing::Environment {
//         void SetUp() override { m_redirect.emplace(L"apo_tests"); }
//         void TearDown() override { m_redirect.reset(); }
//         std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
//     };
//
// Never redirect HKCU around Core Audio: Wine then invents new endpoints.

#include <windows.h>

#include <string>

#include "NuvScopedWin.h"

namespace nuv::testing
{
class ScopedHklmRedirect
{
public:
    explicit ScopedHklmRedirect(const std::wstring& name);
    ~ScopedHklmRedirect();
    ScopedHklmRedirect(const ScopedHklmRedirect&) = delete;
    ScopedHklmRedirect& operator=(const ScopedHklmRedirect&) = delete;

    // False when the scratch key could not be made or the override failed;
    // HKEY_LOCAL_MACHINE is then the real one.
    bool IsActive() const { return m_active; }
    // The scratch key's path below HKEY_CURRENT_USER.
    const std::wstring& ScratchPath() const { return m_scratchPath; }

private:
    std::wstring m_scratchPath;
    nuv::ScopedRegKey m_scratch;
    bool m_active = false;
};
} // namespace nuv::testing
