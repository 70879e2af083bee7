// Every apo test runs against a hermetic HKEY_LOCAL_MACHINE of its own process.
#include <gtest/gtest.h>

#include <optional>

#include "NuvRegistryRedirect.h"

namespace
{
class HklmEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_redirect.emplace(L"apo_tests");
        ASSERT_TRUE(m_redirect->IsActive());
    }
    void TearDown() override { m_redirect.reset(); }

private:
    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
};

[[maybe_unused]] ::testing::Environment* const kHklm = ::testing::AddGlobalTestEnvironment(new HklmEnvironment);
} // namespace
