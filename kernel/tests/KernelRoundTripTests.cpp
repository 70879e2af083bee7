// Every offered control set to its range ends, a middle value and each of its
// enumeration values reads back the same, apart from the known one-way cases.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "KernelTranslationFixture.h"
#include "NuvKernelEnumTable.h"
#include "NuvKernelTechnologyTable.h"

namespace
{
std::vector<int32_t> ValuesOf(const std::string& name)
{
    const TechControlDescriptor& descriptor = KernelControlDescriptors().at(name);
    std::vector<int32_t> values;
    if (descriptor.max >= descriptor.min)
    {
        values = {descriptor.min, descriptor.max,
                  static_cast<int32_t>(descriptor.min + (static_cast<int64_t>(descriptor.max) - descriptor.min) / 2)};
    }
    if (descriptor.kind == NuvTech::kKindEnumeration)
    {
        for (int32_t value = 0; value < descriptor.enumeration.count; ++value)
            values.push_back(value);
    }
    const auto listed = KernelEnumTableInstance().find(name);
    if (listed != KernelEnumTableInstance().end())
    {
        for (const KernelEnumPair& pair : listed->second)
            values.push_back(pair.controlValue);
    }
    return values;
}

TEST_F(KernelTranslation, EveryOfferedControlRoundTrips)
{
    std::set<std::string> neverSet;
    for (const auto& item : m_record.m_controlMap)
        neverSet.insert(item.first);
    for (const int32_t bands : {10, 5})
    {
        SeedBands(bands);
        for (const auto& item : m_record.m_controlMap)
        {
            const std::string& name = item.first;
            for (const int32_t value : ValuesOf(name))
            {
                // Each technology type on its own: ZYRAHD leaves the input
                // mode at 2-0-1, which makes a later AMHD read as ZYRAHD.
                SeedInputMode(0);
                if (!Set(name, value))
                    continue;
                neverSet.erase(name);
                int32_t back = 0;
                ASSERT_TRUE(Get(name, back)) << name << " " << value;
                // Custom speakers are sent as plain external stereo.
                const int32_t wanted = name == "AURGLOB-Speaker Type" && value == 0 ? 3 : value;
                EXPECT_EQ(back, wanted) << name << " with " << bands << " bands";
            }
        }
    }
    // Bands of neither the 10- nor the 5-band driver.
    EXPECT_EQ(neverSet, (std::set<std::string>{"GEQ-1400Hz Gain", "GEQ-200Hz Gain", "GEQ-2800Hz Gain",
                                               "GEQ-5600Hz Gain", "GEQ-710Hz Gain"}));
}
} // namespace
