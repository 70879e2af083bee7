#pragma once
// The simulated driver with its media side routed in: the tests of the
// playback, the endpoint switch, the activation and the dialog.

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KernelTestSupport.h"

class SimMediaTest : public SimDriverTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(Media().LiveDevices(), 0) << "an endpoint reference was not released";
        EXPECT_EQ(Media().OpenWaveOuts(), 0u);
        EXPECT_EQ(Media().OpenMixers(), 0u);
        SimDriverTest::TearDown();
    }

    SimKsMedia& Media() { return m_driver.Media(); }
    std::vector<std::string> Lines() const { return m_driver.Lines(); }
    // The lines that start with prefix, in order.
    std::vector<std::string> LinesStarting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : m_driver.Lines())
        {
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        }
        return found;
    }
    size_t Count(const std::string& line) const
    {
        const std::vector<std::string> lines = m_driver.Lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    struct ComScope
    {
        ComScope() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~ComScope() { ::CoUninitialize(); }
    } m_com;
    SimKsMedia::Scope m_media{m_driver.Media()};
    ScopedDirectSoundList m_dsound{m_driver};
};
