/*
 * Compares the table from BuildDeviceTypeTable row by row with a fixed list of names and GUIDs,
 * then checks that two of its rows refer to the shared edition constants. Position matters as much
 * as content, so reordering rows breaks both tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KernelTestSupport.h"
#include "NuvDeviceTypeTable.h"

namespace
{
TEST(DeviceTypeTable, NineRowsInOrder)
{
    const auto table = BuildDeviceTypeTable();
    // Fatal, because the loop below runs to table.size() and would read past the nine expected
    // rows if the table grew.
    ASSERT_EQ(table.size(), 9u);
    const struct
    {
        const wchar_t* name;
        const wchar_t* guid;
    } expected[] = {
        {L"Tech Demo Device", L"{E564E6F9-1762-4852-A6C9-2E230D2352F1}"},
        {L"AMHD+LVW Device", L"{0AC595E6-0A1E-4160-8B68-22C3C2312900}"},
        {L"Audio Playpen Device", L"{F79243B6-2756-4400-8B2D-85A25F0D8DEF}"},
        {L"Vistron Device", L"{FC2A69D3-53CC-4791-B484-5F0C12A87F73}"},
        {L"Aurel Sound Device", L"{63BC331B-0DC7-441F-8590-2EA9319629B3}"},
        {L"iZyra for PC Device", L"{877927D3-8C4D-41DD-A0E9-8BA3B74A977E}"},
        {L"Aurel Voice Device", L"{2B363ABE-5059-45FE-B2C2-F49BC6E5E5FE}"},
        {L"ZYRAHD Movex Device", L"{12CFE428-719B-469E-99A7-BF3729A8CA4C}"},
        {L"Soundmesh Device", L"{B7CEE6A7-0A83-41BB-A422-EC19937078E7}"},
    };
    std::set<std::wstring> names;
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(std::wstring(table[i].name), expected[i].name) << i;
        EXPECT_TRUE(IsEqualGUID(table[i].deviceType, GuidFrom(expected[i].guid))) << i;
        names.insert(table[i].name);
    }
    // A set drops duplicates, so nine entries mean that no two rows share a name.
    EXPECT_EQ(names.size(), 9u);
}

TEST(DeviceTypeTable, EditionTypesAreRowsFourAndSix)
{
    const auto table = BuildDeviceTypeTable();
    // Compares addresses, not values: the row must refer to the constant itself, and an equal copy
    // would fail.
    EXPECT_EQ(&table[4].deviceType, &kAurelSoundDeviceType);
    EXPECT_EQ(&table[6].deviceType, &kAurelVoiceDeviceType);
    EXPECT_TRUE(IsEqualGUID(kAurelSoundDeviceType, GuidFrom(kSoundTypeText)));
    EXPECT_TRUE(IsEqualGUID(kAurelVoiceDeviceType, GuidFrom(kVoiceTypeText)));
}
} // namespace
