// COM and GDI+ for the whole test program, as the control panel starts them
// before its entry.
#include <gtest/gtest.h>

#include "NuvGdiplus.h"
#include "NuvScopedWin.h"

namespace
{
class SkinEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_com = std::make_unique<nuv::ScopedCom>();
        m_gdiplus = std::make_unique<nuv::ScopedGdiplus>();
        ASSERT_TRUE(SUCCEEDED(m_com->Result()));
        ASSERT_TRUE(m_gdiplus->IsStarted());
    }
    void TearDown() override
    {
        m_gdiplus.reset();
        m_com.reset();
    }

private:
    std::unique_ptr<nuv::ScopedCom> m_com;
    std::unique_ptr<nuv::ScopedGdiplus> m_gdiplus;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SkinEnvironment);
} // namespace
