// The kernel technology table, the prefix lookup and filter, the descriptor
// map and a new device record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NuvKernelTechnologyTable.h"
#include "NuvStringControlDriverMap.h"

namespace
{
// Checks each row against the technology it points to, so a row moved without its id, or paired
// with another technology's wrapper, is caught.
TEST(KernelTechnologyTable, RowsInOrderWithTheirIds)
{
    // GKERN and AURGLOB share id 0, so an id does not identify a single row.
    const std::vector<std::pair<std::string, int32_t>> wanted = {
        {"RDHP", 5}, {"RDII", 4},  {"GEQ", 7},    {"SPHR", 8},    {"PEAKRA", 9},  {"AMHD", 3},
        {"ZYRAHD", 2}, {"LVW", 10}, {"GKERN", 0}, {"AURGLOB", 0}, {"AURVOICE", 12},
    };
    const std::vector<KernelTechnologyRow>& table = GetKernelTechnologyTable();
    // Must stop on a mismatch, because the loop indexes the wanted list by table row.
    ASSERT_EQ(table.size(), wanted.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        TechnologyInfo info;
        table[i].technology->init(info);
        EXPECT_EQ(info.prefix, wanted[i].first) << i;
        EXPECT_EQ(table[i].kernelTechnologyId, wanted[i].second) << i;
        // Ids 1, 6 and 11 are valid for requests but belong to no row.
        EXPECT_NE(table[i].kernelTechnologyId, 1);
        EXPECT_NE(table[i].kernelTechnologyId, 6);
        EXPECT_NE(table[i].kernelTechnologyId, 11);
        // The row's wrapper copy is the technology's own.
        NuvStringList names;
        table[i].wrapper.GetControlNames(names);
        ASSERT_EQ(names.size(), static_cast<size_t>(info.controlCount)) << i;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(names.front().rfind(wanted[i].first + "-", 0), 0u) << names.front();
    }
    // Repeated calls hand out the same table, not a new copy.
    EXPECT_EQ(&GetKernelTechnologyTable(), &table);
}

TEST(KernelTechnologyTable, PrefixLookup)
{
    // The match is exact: lower case or a trailing dash finds nothing. 13, one past the last valid
    // id, means that no technology was found.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"GKERN", 0}, {"AURGLOB", 0}, {"AURVOICE", 12}, {"AMHD", 3}, {"ZYRAHD", 2},
        {"BQ", 13},   {"HPF", 13},    {"amhd", 13},     {"", 13},    {"AMHD-", 13},
    };
    for (const auto& [prefix, id] : cases)
        EXPECT_EQ(GetKernelTechnologyId(prefix), id) << '"' << prefix << '"';
}

TEST(KernelTechnologyTable, FilterAcceptsTheIdsOfItsPrefixes)
{
    struct Case
    {
        NuvStringList filter;
        std::vector<int32_t> accepted;
    };
    // An empty filter accepts every id, even those without a row, while a filter with only unknown
    // prefixes accepts none. GKERN yields id 0, which AURGLOB shares, so the filter cannot tell
    // the two apart.
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"GKERN"}, {0}},
        {{"BQ"}, {}},
        {{"AMHD", "LVW"}, {3, 10}},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> accepted;
        for (int32_t id = 0; id < 13; ++id)
        {
            if (TechnologyFilterAccepts(c.filter, id))
                accepted.push_back(id);
        }
        EXPECT_EQ(accepted, c.accepted) << c.filter.size() << " prefixes";
    }
}

TEST(KernelTechnologyTable, DescriptorMapIsRefilledWholeAndKept)
{
    KernelControlDescriptorMap map;
    // The stray entry must vanish, which shows that the build empties the map first. Building
    // twice shows that a second run adds nothing.
    map["STRAY-Control"] = TechControlDescriptor{};
    BuildTechStringsWrapperMap(map);
    BuildTechStringsWrapperMap(map);
    EXPECT_EQ(map.size(), 436u);
    EXPECT_EQ(map.count("STRAY-Control"), 0u);
    // Technologies the driver lacks are described too.
    ASSERT_EQ(map.count("HPF-Order"), 1u);
    // HPF has a descriptor although the prefix lookup gives 13 for it, so a descriptor alone does
    // not mean that the driver can be asked.
    EXPECT_EQ(map.at("HPF-Order").index, 11);
    ASSERT_EQ(map.count("RC3D-Rendering Mode"), 1u);
    EXPECT_EQ(map.at("RC3D-Rendering Mode").max, 3);
    EXPECT_EQ(map.at("AMHD-Basquo Speaker Size").enumeration.count, 8);

    const KernelControlDescriptorMap& kept = KernelControlDescriptors();
    EXPECT_EQ(&KernelControlDescriptors(), &kept);
    // With equal sizes, finding every name of one map in the other proves that both hold the same
    // names.
    ASSERT_EQ(kept.size(), map.size());
    for (const auto& [name, descriptor] : map)
    {
        const auto found = kept.find(name);
        ASSERT_NE(found, kept.end()) << name;
        EXPECT_EQ(found->second.index, descriptor.index) << name;
        EXPECT_EQ(found->second.kind, descriptor.kind) << name;
        EXPECT_EQ(found->second.min, descriptor.min) << name;
        EXPECT_EQ(found->second.max, descriptor.max) << name;
        EXPECT_EQ(found->second.enumeration.count, descriptor.enumeration.count) << name;
    }
}

TEST(KernelTechnologyTable, NewRecordIsEmptyAndClosed)
{
    const NuvStringControlDriverMap record;
    EXPECT_TRUE(record.m_controlMap.empty());
    EXPECT_TRUE(record.m_name.empty());
    EXPECT_TRUE(record.m_devicePath.empty());
    EXPECT_EQ(record.m_deviceType, GUID{});
    // A closed device is INVALID_HANDLE_VALUE, not null, so a test for null would take a new
    // record for an open one.
    EXPECT_EQ(record.m_device, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(record.m_ready);
}
} // namespace
