// The start tests' environment: a hermetic HKLM first (Core Audio caches
// what it reads), then COM, GDI+, the common controls and scratch
// preferences.
#include <gtest/gtest.h>

#include <optional>

#include "NuvRegistryRedirect.h"
#include "PanelTestSupport.h"

namespace
{
class HklmEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_redirect.emplace(L"shell_start_tests"); }
    void TearDown() override { m_redirect.reset(); }

private:
    std::optional<nuv::testing::ScopedHklmRedirect> m_redirect;
};

const auto* const g_hklm = ::testing::AddGlobalTestEnvironment(new HklmEnvironment);
const auto* const g_panels = ::testing::AddGlobalTestEnvironment(new PanelTestEnvironment);
} // namespace
