// Every apo test runs against a hermetic HKEY_LOCAL_MACHINE of its own process.
#include <gtest/gtest.h>

#include <optional>

#include "ApoChildProcess.h"
#include "NuvRegistryRedirect.h"

namespace
{
std::wstring g_scratchPath;

class HklmEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_redirect.emplace(L"apo_tests");
        ASSERT_TRUE(m_redirect->IsActive());
        g_scratchPath = m_redirect->ScratchPath();
    }
    void TearDown() override
    {
        m_redirect.reset();
        g_scratchPath.clear();
    }

private:
    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
};

[[maybe_unused]] ::testing::Environment* const kHklm = ::testing::AddGlobalTestEnvironment(new HklmEnvironment);
} // namespace

std::wstring apotest::ScratchHklmPath()
{
    return g_scratchPath;
}
