#pragma once
// The driver's Sound device with a control map built over an empty filter;
// its GEQ reports 10 bands unless a test reseeds or refuses the count.

#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "NuvKernelControlMap.h"
#include "NuvStringControlDriverMap.h"

class KernelTranslation : public SimDriverTest
{
protected:
    void SetUp() override
    {
        Load("device \\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave\n"
             "pin in sink pcm\n"
             "product {63BC331B-0DC7-441F-8590-2EA9319629B3}\n"
             "value 7 5 10\n");
        m_record.m_device = OpenDevice(0);
        ASSERT_NE(m_record.m_device, INVALID_HANDLE_VALUE);
        m_record.BuildControlMap(NuvStringList());
    }
    void TearDown() override
    {
        m_driver.Close(m_record.m_device);
        SimDriverTest::TearDown();
    }

    // The request lines since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines = m_driver.Lines();
        m_driver.ClearRequests();
        return lines;
    }
    void SeedBands(int32_t count) { m_driver.Seed(0, SimKsKey::Plain(7, 5), count); }
    void SeedInputMode(int32_t mode) { m_driver.Seed(0, SimKsKey::Plain(3, 4), mode); }

    bool Set(const std::string& name, int32_t value)
    {
        return SetKernelControlInt(m_record, m_record.m_device, name, value);
    }
    bool SetText(const std::string& name, const std::string& text)
    {
        return SetKernelControlText(m_record, m_record.m_device, name, text);
    }
    bool Get(const std::string& name, int32_t& value)
    {
        return GetKernelControlInt(m_record, m_record.m_device, name, value);
    }

    NuvStringControlDriverMap m_record;
};

using Lines = std::vector<std::string>;
