// The four parameter requests: their images, where the value travels, and
// what is never sent.
#include "KernelTestSupport.h"
#include "NuvKernelGuids.h"
#include "NuvKernelStreaming.h"

namespace
{
// Property set GUID that the tests expect in word requests for technology 4.
constexpr const wchar_t* kRdiiSetText = L"{7CE1E4A2-475C-41B9-8537-7A17C42B2A4A}";
// Property set GUID that the tests expect in index requests for technology 9.
constexpr const wchar_t* kPeakraSetText = L"{BE2BB50D-4458-460D-B8B9-823787153AD9}";

// Opens one render device before each test. Values are seeded by device index, while requests go
// out through the handle, so both are kept.
class KernelRequest : public SimDriverTest
{
protected:
    void SetUp() override
    {
        m_device = m_driver.AddDevice(SimKsDevice::Render(L"\\\\?\\root#media#0000#x\\wave"));
        m_handle = OpenDevice(m_device);
        ASSERT_NE(m_handle, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        // The handle is closed before the base class compares the fault list, so a fault recorded
        // by the close still counts.
        m_driver.Close(m_handle);
        SimDriverTest::TearDown();
    }
    const SimKsRequest& Only() const
    {
        // EXPECT reports a wrong count without stopping, as ASSERT cannot be used in a function
        // that returns a value. With several requests the last one is handed back.
        EXPECT_EQ(m_driver.Requests().size(), 1u);
        return m_driver.Requests().back();
    }

    size_t m_device = 0;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST_F(KernelRequest, SetSendsTheValueOnlyInTheOutput)
{
    ASSERT_TRUE(KernelPropertySet(m_handle, 2, 6, 40));
    const SimKsRequest& request = Only();
    EXPECT_EQ(request.code, 0x2F0003u);
    // The input holds the GUID, id 6 at offset 16 and a 2 at offset 20, and nowhere the value 40.
    // That 2 is not the technology: requests for technologies 4 and 9 carry it as well.
    EXPECT_EQ(request.input, Image(24).Guid(0, kZyrahdSetText).U32(16, 6).U32(20, 2).Bytes());
    EXPECT_EQ(request.outputSize, 4u);
    EXPECT_EQ(request.line, "set 2 id 6 = 40");
    EXPECT_EQ(m_driver.Value(m_device, SimKsKey::Plain(2, 6)), 40);
}

TEST_F(KernelRequest, GetReachesTheSetOfEachTechnologyId)
{
    // All thirteen values are seeded before the first read and all differ, so a get that reached
    // the wrong set would return another technology's number.
    for (int32_t tech = 0; tech < 13; ++tech)
        m_driver.Seed(m_device, SimKsKey::Plain(tech, 1), 100 + tech);
    for (int32_t tech = 0; tech < 13; ++tech)
    {
        int32_t value = -1;
        ASSERT_TRUE(KernelPropertyGet(m_handle, tech, 1, value)) << tech;
        EXPECT_EQ(value, 100 + tech);
        EXPECT_EQ(m_driver.Requests().back().setIndex, tech);
    }
    EXPECT_EQ(m_driver.Requests().back().line, "get 12 id 1 -> 112");
}

TEST_F(KernelRequest, FailedGetLeavesTheValue)
{
    int32_t value = 77;
    // Nothing is seeded under id 4 of technology 3, so the driver refuses. The refused request is
    // still logged.
    EXPECT_FALSE(KernelPropertyGet(m_handle, 3, 4, value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(Only().line, "get 3 id 4 refused");
}

TEST_F(KernelRequest, WordIdsShareOneImage)
{
    int32_t value = 5;
    ASSERT_TRUE(KernelPropertyWithWord(true, m_handle, 4, 4, 0xBEEF, value));
    ASSERT_TRUE(KernelPropertyWithWord(true, m_handle, 4, 7, 0xBEEF, value));
    ASSERT_EQ(m_driver.Requests().size(), 2u);
    const auto& first = m_driver.Requests()[0].input;
    const auto& second = m_driver.Requests()[1].input;
    // The builder changes itself and is used twice: the second comparison only overwrites the id
    // at offset 16, 4 becoming 7, so all other bytes must match the first request.
    Image image(32);
    EXPECT_EQ(first, image.Guid(0, kRdiiSetText).U32(16, 4).U32(20, 2).U16(24, 0xBEEF).Bytes());
    EXPECT_EQ(second, image.U32(16, 7).Bytes());
    EXPECT_EQ(m_driver.Requests()[1].line, "set 4 id 7 word 48879 = 5");
}

TEST_F(KernelRequest, WordGetReceivesTheValue)
{
    m_driver.Seed(m_device, SimKsKey::Word(4, 16, 3), -6);
    int32_t value = 0;
    ASSERT_TRUE(KernelPropertyWithWord(false, m_handle, 4, 16, 3, value));
    EXPECT_EQ(value, -6);
    EXPECT_EQ(Only().line, "get 4 id 16 word 3 -> -6");
}

TEST_F(KernelRequest, NothingIsSentForAnIdWithoutAWordOrAnUnknownTechnology)
{
    int32_t value = 1;
    // Technology 4 takes a word for id 4, so here id 5 alone causes the refusal. The calls after
    // it use technologies outside 0 to 12.
    EXPECT_FALSE(KernelPropertyWithWord(true, m_handle, 4, 5, 1, value));
    EXPECT_FALSE(KernelPropertySet(m_handle, -1, 1, 1));
    EXPECT_FALSE(KernelPropertySet(m_handle, kNoKernelTechnology, 1, 1));
    EXPECT_FALSE(KernelPropertyGet(m_handle, 13, 1, value));
    EXPECT_FALSE(KernelPropertyWithWord(true, m_handle, -1, 4, 1, value));
    EXPECT_FALSE(KernelPropertyWithIndex(true, m_handle, 13, 15, 1, 2, value));
    // A request refused by the driver would still be listed, so an empty list shows that the calls
    // failed before reaching it.
    EXPECT_TRUE(m_driver.Requests().empty());
    EXPECT_EQ(KernelPropertySetGuid(13), nullptr);
    EXPECT_EQ(KernelPropertySetGuid(-1), nullptr);
}

TEST_F(KernelRequest, IndexRequestsCarryTheSecondArgumentExceptForId13)
{
    int32_t value = 3;
    ASSERT_TRUE(KernelPropertyWithIndex(true, m_handle, 9, 12, 7, 9, value));
    ASSERT_TRUE(KernelPropertyWithIndex(true, m_handle, 9, 13, 7, 9, value));
    ASSERT_EQ(m_driver.Requests().size(), 2u);
    // Index 7 sits at offset 24 and the second argument 9 at 32; the four bytes after each stay
    // zero. Id 13 drops the second argument, and its image ends at 32 bytes.
    EXPECT_EQ(m_driver.Requests()[0].input, Image(40).Guid(0, kPeakraSetText).U32(16, 12).U32(20, 2).U32(24, 7).U32(32, 9).Bytes());
    EXPECT_EQ(m_driver.Requests()[1].input, Image(32).Guid(0, kPeakraSetText).U32(16, 13).U32(20, 2).U32(24, 7).Bytes());
    EXPECT_EQ(m_driver.Lines(), (std::vector<std::string>{"set 9 id 12 index 7 9 = 3", "set 9 id 13 index 7 = 3"}));
}

TEST_F(KernelRequest, IndexGetReceivesTheValue)
{
    m_driver.Seed(m_device, SimKsKey::Index(9, 15, 1, 2), 5);
    int32_t value = 0;
    ASSERT_TRUE(KernelPropertyWithIndex(false, m_handle, 9, 15, 1, 2, value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Only().line, "get 9 id 15 index 1 2 -> 5");
}
} // namespace
