// The simulated driver itself: what it counts as malformed, and what the
// later kernel tests rely on it to serve.
#include "KernelTestSupport.h"

namespace
{
constexpr const wchar_t* kPath = L"\\\\?\\root#media#0000#x\\wave";

// Raw requests straight into the driver, with no client code in between.
class SimKsDriverRaw : public ::testing::Test
{
protected:
    // The device has to be added before the open, which finds it by its path.
    void SetUp() override
    {
        m_device = m_driver.AddDevice(SimKsDevice::Render(kPath));
        m_handle = m_driver.Open(kPath);
        ASSERT_NE(m_handle, INVALID_HANDLE_VALUE);
    }
    // Returns what the driver's Control returned. The output buffer is zeroed and has one byte
    // more than the driver is told of, so its pointer is valid even for a size of 0. The default
    // code is the property request; methods pass 0x2F000F.
    bool Send(const Image& image, DWORD outSize = 4, DWORD code = 0x2F0003)
    {
        m_out.assign(outSize + 1, 0);
        DWORD returned = 0;
        return m_driver.Control(m_handle, code, image.Data(), image.Size(), m_out.data(), outSize, &returned);
    }
    // The 24-byte header is the set's GUID at offset 0, the id at 16 and the flags at 20, where 1
    // is get and 2 is set.
    static Image Plain(uint32_t id, uint32_t flags) { return Image(24).Guid(0, kZyrahdSetText).U32(16, id).U32(20, flags); }

    SimKsDriver m_driver;
    size_t m_device = 0;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::vector<uint8_t> m_out;
};

// One request with a single deviation from what the driver accepts; the name is printed when an
// expectation fails.
struct MalformedCase
{
    const char* name;
    Image image;
    DWORD outSize;
    DWORD code;
};

TEST_F(SimKsDriverRaw, MalformedRequestsFailAndAreListed)
{
    const MalformedCase cases[] = {
        {"word image with byte 27 set", Image(32).Guid(0, kZyrahdSetText).U32(16, 4).U32(20, 2).Byte(27, 1), 4, 0x2F0003},
        {"40-byte request for id 13", Image(40).Guid(0, kZyrahdSetText).U32(16, 13).U32(20, 2), 4, 0x2F0003},
        {"8-byte output", Plain(6, 2), 8, 0x2F0003},
        {"flags 3", Plain(6, 3), 4, 0x2F0003},
        {"another control code", Plain(6, 2), 4, 0x2F0007},
        {"index with reserved bytes", Image(40).Guid(0, kZyrahdSetText).U32(16, 15).U32(20, 2).Byte(37, 1), 4, 0x2F0003},
        {"short header", Image(16).Guid(0, kZyrahdSetText), 4, 0x2F0003},
        {"32 bytes for a plain id", Image(32).Guid(0, kZyrahdSetText).U32(16, 6).U32(20, 1), 4, 0x2F0003},
        {"method with an output", Image(24).Guid(0, kGlobalSetText).U32(16, 0).U32(20, 1), 4, 0x2F000F},
        {"peak meter with set flags", Image(40).Guid(0, kAudioSetText).U32(16, 37).U32(20, 0x10000002), 4, 0x2F0003},
    };
    // Counts along with the cases: each request must add exactly one fault, so neither a missed
    // nor a doubled report passes.
    size_t faults = 0;
    for (const MalformedCase& c : cases)
    {
        EXPECT_FALSE(Send(c.image, c.outSize, c.code)) << c.name;
        EXPECT_EQ(m_driver.Faults().size(), ++faults) << c.name;
        EXPECT_TRUE(m_driver.Requests().back().malformed) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(m_driver.Requests().back().line.rfind("malformed: ", 0), 0u) << c.name;
    }
    // Several of the cases are sets of id 6. None may have stored a value, so a malformed request
    // has to be rejected before it takes effect.
    EXPECT_FALSE(m_driver.Value(m_device, SimKsKey::Plain(2, 6)).has_value());
}

TEST_F(SimKsDriverRaw, ClosedAndUnknownHandlesAreFaults)
{
    // The first close is legitimate and leaves no fault. The send and the second close then use a
    // dead handle and add one each, which makes the 2 below.
    m_driver.Close(m_handle);
    EXPECT_TRUE(m_driver.Faults().empty());
    EXPECT_FALSE(Send(Plain(6, 2)));
    m_driver.Close(m_handle);
    EXPECT_EQ(m_driver.Faults().size(), 2u);
    EXPECT_EQ(m_driver.Requests().back().line, "bad handle");
    // A dead handle belongs to no device, so the request is listed with npos in place of an index.
    EXPECT_EQ(m_driver.Requests().back().device, SimKsRequest::npos);
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

TEST_F(SimKsDriverRaw, UnknownSetIsRefusedNotMalformed)
{
    // The header is well formed and only the set is unknown, so the call fails without a fault.
    // Tests can thus tell a client's bad request from a driver that lacks a feature.
    EXPECT_FALSE(Send(Image(24).Guid(0, L"{00000000-1111-2222-3333-444444444444}").U32(16, 1).U32(20, 2)));
    EXPECT_TRUE(m_driver.Faults().empty());
    EXPECT_EQ(m_driver.Requests().back().line, "request on unknown set {00000000-1111-2222-3333-444444444444} refused");
}

// Requests over a device that is opened for each test. Here the caller supplies the data buffer,
// since these tests send values and read answers back.
class SimKsDriverServes : public SimDriverTest
{
protected:
    void SetUp() override
    {
        m_device = m_driver.AddDevice(SimKsDevice::Render(kPath));
        m_handle = OpenDevice(m_device);
    }
    // The handle is closed before the base class tears down, so this fixture leaves none open by
    // then.
    void TearDown() override
    {
        m_driver.Close(m_handle);
        SimDriverTest::TearDown();
    }
    bool Send(const Image& image, void* out, DWORD outSize, DWORD code = 0x2F0003)
    {
        DWORD returned = 0;
        return m_driver.Control(m_handle, code, image.Data(), image.Size(), out, outSize, &returned);
    }
    size_t m_device = 0;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST_F(SimKsDriverServes, RefuseAndFailNext)
{
    const Image set = Image(24).Guid(0, kZyrahdSetText).U32(16, 6).U32(20, 2);
    int32_t value = 40;
    // The count of 1 is used up by the first set, so the second succeeds. Refuse has no count and
    // applies to the set that follows it. Refused sets are logged with their value too.
    m_driver.FailNext(m_device, SimKsKey::Plain(2, 6), 1);
    EXPECT_FALSE(Send(set, &value, 4));
    EXPECT_TRUE(Send(set, &value, 4));
    m_driver.Refuse(m_device, SimKsKey::Plain(2, 6));
    EXPECT_FALSE(Send(set, &value, 4));
    EXPECT_EQ(m_driver.Lines(), (std::vector<std::string>{"set 2 id 6 = 40 refused", "set 2 id 6 = 40",
                                                          "set 2 id 6 = 40 refused"}));
}

TEST_F(SimKsDriverServes, NodeRequestsAndPeakMeters)
{
    int32_t geometry = 180;
    // A node request adds the node number at offset 24 and the topology flag 0x10000000 to get or
    // set. The key names the id first and then the node: id 34 on node 4.
    ASSERT_TRUE(Send(Image(32).Guid(0, kAudioSetText).U32(16, 34).U32(20, 0x10000002).U32(24, 4), &geometry, 4));
    EXPECT_EQ(m_driver.Value(m_device, SimKsKey::Node(34, 4)), 180);
    // Three levels make channels 0 to 2 valid. Channel 2 reads the last one, 16384, while 3 and -1
    // lie just outside on either side and are refused.
    m_driver.SetPeakLevels(m_device, 0, {1, 2, 16384});
    int32_t level = 0;
    // The 40-byte form carries the channel at offset 32, after the node number at 24.
    const auto peak = [&](int32_t channel) {
        return Image(40).Guid(0, kAudioSetText).U32(16, 37).U32(20, 0x10000001).U32(24, 0).U32(32, channel);
    };
    ASSERT_TRUE(Send(peak(2), &level, 4));
    EXPECT_EQ(level, 16384);
    EXPECT_FALSE(Send(peak(3), &level, 4));
    EXPECT_FALSE(Send(peak(-1), &level, 4));
    EXPECT_EQ(m_driver.Lines(),
              (std::vector<std::string>{"set node 4 id 34 = 180", "get node 0 id 37 channel 2 -> 16384",
                                        "get node 0 id 37 channel 3 refused", "get node 0 id 37 channel -1 refused"}));
}

TEST_F(SimKsDriverServes, MethodsCountAndFail)
{
    const Image method0 = Image(24).Guid(0, kGlobalSetText).U32(16, 0).U32(20, 1);
    // A count of 1 fails only the next call, while -1 below makes both calls of method 1 fail.
    m_driver.FailMethod(m_device, 0, 1);
    EXPECT_FALSE(Send(method0, nullptr, 0, 0x2F000F));
    EXPECT_TRUE(Send(method0, nullptr, 0, 0x2F000F));
    m_driver.FailMethod(m_device, 1, -1);
    const Image method1 = Image(24).Guid(0, kGlobalSetText).U32(16, 1).U32(20, 1);
    EXPECT_FALSE(Send(method1, nullptr, 0, 0x2F000F));
    EXPECT_FALSE(Send(method1, nullptr, 0, 0x2F000F));
    // Refused calls are counted as well: method 0 was refused once and ran once, method 1 was
    // refused twice, and both counts are 2.
    EXPECT_EQ(m_driver.MethodCount(m_device, 0), 2);
    EXPECT_EQ(m_driver.MethodCount(m_device, 1), 2);
    EXPECT_EQ(m_driver.Lines()[1], "method 0");
    EXPECT_EQ(m_driver.Lines()[2], "method 1 refused");
}

TEST_F(SimKsDriverServes, DevicePathSetAndGet)
{
    const Image get = Image(24).Guid(0, kGlobalSetText).U32(16, 2).U32(20, 1);
    std::vector<wchar_t> buffer(512, L'\0');
    // No path has been set yet, so the get is refused and does not answer with an empty string.
    EXPECT_FALSE(Send(get, buffer.data(), 1024));
    std::wstring path = L"\\\\?\\usb#a";
    // The size is in bytes and includes the NUL: 9 characters and the NUL are 10 code units, so 20
    // bytes are sent.
    ASSERT_TRUE(Send(Image(24).Guid(0, kGlobalSetText).U32(16, 2).U32(20, 2), path.data(),
                     static_cast<DWORD>((path.size() + 1) * 2)));
    EXPECT_EQ(m_driver.ServedPath(m_device), path);
    ASSERT_TRUE(Send(get, buffer.data(), 1024));
    EXPECT_EQ(std::wstring(buffer.data()), path);

    // 512 code units fill the buffer with no NUL.
    m_driver.ServedPath(m_device) = std::wstring(600, L'x');
    // The 513th element lies outside the 1024 bytes given to the driver and stays NUL, so the text
    // can be read as a string. Of the 600 characters 512 arrive.
    std::vector<wchar_t> full(513, L'\0');
    ASSERT_TRUE(Send(get, full.data(), 1024));
    EXPECT_EQ(std::wstring(full.data()), std::wstring(512, L'x'));
    EXPECT_EQ(m_driver.Lines()[0], "get device path refused");
    EXPECT_EQ(m_driver.Lines()[1], "set device path \"\\\\?\\usb#a\"");
    EXPECT_EQ(m_driver.Lines()[2], "get device path -> \"\\\\?\\usb#a\"");
}

TEST(SimKsDriverFaults, DevicePathWithoutItsOneNulIsMalformed)
{
    SimKsDriver driver;
    driver.AddDevice(SimKsDevice::Render(kPath));
    const HANDLE handle = driver.Open(kPath);
    const Image set = Image(24).Guid(0, kGlobalSetText).U32(16, 2).U32(20, 2);
    // The array is a, b, NUL, c, NUL. Its full 10 bytes hold two NULs and its first 4 bytes hold
    // none; both are malformed, and neither may change the served path.
    const wchar_t twoNuls[] = L"ab\0c";
    DWORD returned = 0;
    EXPECT_FALSE(driver.Control(handle, 0x2F0003, set.Data(), set.Size(), const_cast<wchar_t*>(twoNuls), 10, &returned));
    EXPECT_FALSE(driver.Control(handle, 0x2F0003, set.Data(), set.Size(), const_cast<wchar_t*>(twoNuls), 4, &returned));
    EXPECT_EQ(driver.Faults().size(), 2u);
    EXPECT_FALSE(driver.ServedPath(0).has_value());
}

TEST_F(SimKsDriverServes, RemovedDeviceLeavesTheListingAndRefusesItsHandles)
{
    m_driver.AddDevice(SimKsDevice::Render(L"\\\\?\\usb#second"));
    // The handle from SetUp is still open here. Removal has to make its requests fail and its path
    // impossible to open, while the index stays valid for queries about the device.
    m_driver.RemoveDevice(m_device);
    std::vector<KsInterfaceInfo> interfaces;
    ASSERT_TRUE(m_driver.EnumerateRenderInterfaces(false, interfaces));
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].path, L"\\\\?\\usb#second");
    int32_t value = 1;
    EXPECT_FALSE(Send(Image(24).Guid(0, kZyrahdSetText).U32(16, 6).U32(20, 2), &value, 4));
    EXPECT_EQ(m_driver.Open(kPath), INVALID_HANDLE_VALUE);
    // One attempt came from SetUp and one is the failed open above, so failed attempts count too.
    EXPECT_EQ(m_driver.OpenAttempts(m_device), 2);
}

TEST(SimKsScene, StandardSceneLoads)
{
    SimKsDriver driver;
    std::string error;
    ASSERT_TRUE(driver.LoadScene(SimKsStandardScene(), error)) << error;
    // The indexes below follow the order of the devices in the scene text; inserting or moving a
    // device there shifts them.
    ASSERT_EQ(driver.DeviceCount(), 5u);
    EXPECT_EQ(driver.Device(0).friendlyName, L"Speakers (HD Audio)");
    // This device has a description but no friendly name, and the missing name stays empty instead
    // of being filled from the description.
    EXPECT_FALSE(driver.Device(1).friendlyName.has_value());
    EXPECT_EQ(driver.Device(1).description, L"USB Audio Device");
    EXPECT_EQ(driver.Device(1).pins.at(0).ranges.at(0).formatSize, 88u);
    EXPECT_EQ(driver.Device(2).pins.at(0).dataFlow, 2u);
    ASSERT_TRUE(driver.Device(3).product.has_value());
    EXPECT_TRUE(IsEqualGUID(*driver.Device(3).product, GuidFrom(kSoundTypeText)));
    EXPECT_TRUE(IsEqualGUID(*driver.Device(4).product, GuidFrom(kVoiceTypeText)));
    EXPECT_EQ(driver.Value(3, SimKsKey::Plain(7, 5)), 10);
    EXPECT_EQ(driver.Device(3).path, L"\\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave");
}

TEST(SimKsScene, StatementsOfASmallScene)
{
    SimKsDriver driver;
    std::string error;
    // Comments and blank lines are skipped, and the statements after a device line apply to that
    // device. A pin takes its data flow and communication as numbers or as words, and a range may
    // carry its format size after a colon.
    ASSERT_TRUE(driver.LoadScene("# a comment\n\n"
                                 "device \\\\?\\pci#one\n"
                                 "product {63bc331b-0dc7-441f-8590-2ea9319629b3}\n"
                                 "open-fails\n"
                                 "pin 5 7 float:0 other:96 pcm\n"
                                 "pin in both fail\n"
                                 "peak 3 100 -200\n",
                                 error))
        << error;
    const SimKsDevice& device = driver.Device(0);
    EXPECT_TRUE(IsEqualGUID(*device.product, GuidFrom(kSoundTypeText)));
    EXPECT_TRUE(device.openFails);
    ASSERT_EQ(device.pins.size(), 2u);
    EXPECT_EQ(device.pins[0].dataFlow, 5u);
    EXPECT_EQ(device.pins[0].communication, 7u);
    ASSERT_EQ(device.pins[0].ranges.size(), 3u);
    // An explicit size of 0 is kept as given and not replaced by a default.
    EXPECT_EQ(device.pins[0].ranges[0].formatSize, 0u);
    EXPECT_EQ(device.pins[0].ranges[1].formatSize, 96u);
    EXPECT_TRUE(device.pins[1].rangesFail);
    // The word "both" is stored as the number 3.
    EXPECT_EQ(device.pins[1].communication, 3u);
}

TEST(SimKsScene, ErrorsNameTheirLineAndAddNothing)
{
    const struct
    {
        const char* scene;
        const char* error;
    } cases[] = {
        {"device \\\\?\\usb#a\nspeaker 3\n", "line 2: unknown statement \"speaker\""},
        {"device \\\\?\\usb#a\n# note\nproduct {63BC331B-0DC7-441F-8590-2EA9319629B}\n",
         "line 3: bad GUID \"{63BC331B-0DC7-441F-8590-2EA9319629B}\""},
        {"friendly Speakers\n", "line 1: \"friendly\" before the first device"},
        {"device a\nvalue 13 1 1\n", "line 2: value needs a set 0-12, an id and a 32-bit value"},
        {"device a\npin in sink pcm:x\n", "line 2: bad range \"pcm:x\""},
        {"device a\npin in\n", "line 2: pin needs a data flow and a communication"},
        {"device a\npin-count 4294967296\n", "line 2: pin-count needs a number from 0 to 4294967295"},
    };
    for (const auto& c : cases)
    {
        SimKsDriver driver;
        std::string error;
        EXPECT_FALSE(driver.LoadScene(c.scene, error)) << c.scene;
        EXPECT_EQ(error, c.error);
        // Most of the scenes begin with a valid device line, so a count of 0 shows that a failed
        // load keeps nothing of what it had already read.
        EXPECT_EQ(driver.DeviceCount(), 0u);
    }
}
} // namespace
