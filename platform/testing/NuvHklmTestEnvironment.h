#pragma once
// A GoogleTest environment that gives the whole test program a hermetic
// HKEY_LOCAL_MACHINE (ScopedHklmRedirect) before its first test, and so
// before its first Core Audio call. One line per test program:
//
//     [[maybe_unused]] ::testing::Environment* const kHklm =
//         ::testing::AddGlobalTestEnvironment(new nuv::testing::HklmTestEnvironment(L"control_tests"));

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "NuvRegistryRedirect.h"

namespace nuv::testing
{
class HklmTestEnvironment : public ::testing::Environment
{
public:
    explicit HklmTestEnvironment(std::wstring name) : m_name(std::move(name)) {}

    void SetUp() override
    {
        m_redirect.emplace(m_name);
        ASSERT_TRUE(m_redirect->IsActive());
    }
    void TearDown() override { m_redirect.reset(); }

private:
    std::wstring m_name;
    std::optional<ScopedHklmRedirect> m_redirect;
};
} // namespace nuv::testing
