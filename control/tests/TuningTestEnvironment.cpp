// The tuning table reads and writes HKEY_LOCAL_MACHINE (status values, the
// device preset key, endpoint settings keys, the endpoints' own keys): every
// control test runs against a scratch HKLM of its own process, set before the
// first Core Audio call so that Wine builds its endpoint keys there as well.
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
        m_redirect.emplace(L"control_tests");
        ASSERT_TRUE(m_redirect->IsActive());
    }
    void TearDown() override { m_redirect.reset(); }

private:
    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
};

[[maybe_unused]] ::testing::Environment* const kHklm = ::testing::AddGlobalTestEnvironment(new HklmEnvironment);
} // namespace
