// Render-device discovery and opening the driver's device, over small scenes.
#include "KernelTestSupport.h"
#include "NuvKernelStreaming.h"

namespace
{
using Paths = std::vector<std::wstring>;

// Listed runs the discovery on the scene loaded last, and each run adds its requests to the
// driver's log. Tests that compare the log therefore call it once or clear the requests in
// between.
class Discovery : public SimDriverTest
{
protected:
    // The paths FindKernelRenderDevices lists, with names.
    Paths Listed(Paths* names = nullptr)
    {
        // The result is ignored since the paths tell the same: it is true when the list is not
        // empty.
        Paths paths, localNames;
        (void)FindKernelRenderDevices(paths, names ? names : &localNames);
        return paths;
    }
    bool IsListed(size_t device)
    {
        const Paths paths = Listed();
        return std::find(paths.begin(), paths.end(), m_driver.Device(device).path) != paths.end();
    }
};

TEST_F(Discovery, BusWordsPinsAndCommunication)
{
    // Devices are numbered from 0 in scene order. 0, 1 and 4 pass; 2 fails on its path, 3 on its
    // output pin, 5 on its source pin, 6 for want of pins and 7 because neither of its ranges is
    // pcm.
    Load("device \\\\?\\usb#vid_1#a\npin in sink pcm\n"
         "device \\\\?\\swd#{95c7a0a0-3094-11d7-a202-00508b9d7d5a}#b\npin in sink pcm\n"
         "device \\\\?\\ROOT#MEDIA#0000#c\npin in sink pcm\n"
         "device \\\\?\\USB#capture\npin out sink pcm\n"
         "device \\\\?\\PCI#both\npin in both pcm\n"
         "device \\\\?\\PCI#source\npin in source pcm\n"
         "device \\\\?\\PCI#nopins\n"
         "device \\\\?\\BTHENUM#other\npin in sink other float\n");
    // In KSPIN_COMMUNICATION, 3 means both sink and source, which is accepted like a plain sink.
    m_driver.Device(4).pins.at(0).communication = 3;
    const Paths listed = Listed();
    EXPECT_EQ(listed, (Paths{m_driver.Device(0).path, m_driver.Device(1).path, m_driver.Device(4).path}));
    // Device 2 is turned away by its path before any open, while device 3 has to be opened once to
    // learn its pin direction.
    EXPECT_EQ(m_driver.OpenAttempts(2), 0);
    EXPECT_EQ(m_driver.OpenAttempts(3), 1);
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

TEST_F(Discovery, PinCountFailureMeansNoAudioPin)
{
    Load("device \\\\?\\USB#a\npin in sink pcm\n");
    // The pin itself would qualify, so the failed count alone keeps the device out.
    m_driver.Device(0).pinCountFails = true;
    EXPECT_FALSE(IsListed(0));
}

// Pin 0 qualifies in every case: only the count the driver reports differs.
// A count above 256 is not believed, so the walk never starts (the open
// handle is the GUI thread's, and four billion refused pins would hold it).
TEST_F(Discovery, PinCountAbove256MeansNoAudioPin)
{
    const struct
    {
        const char* count;
        bool listed;
    } cases[] = {{"1", true}, {"256", true}, {"257", false}, {"4294967295", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Each case gets its own driver, so the request count at the end covers this case alone.
        SimKsDriver driver;
        ScopedKsDeviceIo io(driver);
        std::string error;
        ASSERT_TRUE(driver.LoadScene(std::string("device \\\\?\\USB#a\npin-count ") + c.count +
                                         "\npin in sink pcm\nproduct {63BC331B-0DC7-441F-8590-2EA9319629B3}\n",
                                     error))
            << error;
        Paths paths;
        EXPECT_EQ(FindKernelRenderDevices(paths, nullptr), c.listed);
        const HANDLE device = OpenKernelDevice(GuidFrom(kSoundTypeText), nullptr, nullptr);
        EXPECT_EQ(device != INVALID_HANDLE_VALUE, c.listed);
        if (device != INVALID_HANDLE_VALUE)
            driver.Close(device);
        // Each walk: the count, then the three requests of pin 0 when it is
        // believed; the open also asks the component id.
        EXPECT_EQ(driver.Requests().size(), c.listed ? 9u : 2u);
        EXPECT_TRUE(driver.Faults().empty());
    }
}

// A driver that reports more pins than it serves: the rest are refused.
TEST_F(Discovery, PinsBeyondTheServedOnesAreRefused)
{
    Load("device \\\\?\\USB#a\npin-count 3\npin out sink pcm\n");
    EXPECT_FALSE(IsListed(0));
    // A refused pin does not end the walk: pin 2 is still asked after pin 1 has refused.
    EXPECT_EQ(m_driver.Lines(), (std::vector<std::string>{"get pin count -> 3", "get pin 0 dataflow -> 2",
                                                          "get pin 1 dataflow refused", "get pin 2 dataflow refused"}));
}

// One driver per case, each routed in over the fixture's.
TEST_F(Discovery, DataRangeWalk)
{
    // A pin whose ranges cannot be read is skipped in favour of the next pin. Within a pin, the
    // number after the colon matters for reaching the next range: float:0 hides the pcm behind it,
    // while pcm:0 matches before any step onwards is needed.
    const struct
    {
        const char* pins;
        bool listed;
    } cases[] = {
        {"pin in sink fail\npin in sink pcm\n", true},
        {"pin in sink float:88 pcm:88\n", true},
        {"pin in sink float:0 pcm\n", false},
        {"pin in sink other pcm\n", true},
        {"pin in sink other\n", false},
        {"pin in sink pcm:0\n", true},
    };
    for (const auto& c : cases)
    {
        SimKsDriver driver;
        ScopedKsDeviceIo io(driver);
        std::string error;
        ASSERT_TRUE(driver.LoadScene(std::string("device \\\\?\\USB#a\n") + c.pins, error)) << error;
        Paths paths;
        EXPECT_EQ(FindKernelRenderDevices(paths, nullptr), c.listed) << c.pins;
        EXPECT_TRUE(driver.Faults().empty());
    }
}

TEST_F(Discovery, DecoyPastTheBytesReturnedIsNeverRead)
{
    Load("device \\\\?\\USB#a\npin in sink float\n");
    // The pin has one float range but claims three. The walk must stop at the bytes it received;
    // trusting the count would take it into data that was never returned.
    m_driver.Device(0).pins.at(0).declaredCount = 3;
    EXPECT_FALSE(IsListed(0));
    EXPECT_EQ(m_driver.Lines().back(), "get pin 0 dataranges -> 3");
}

TEST_F(Discovery, RequestOrderOfATwoPinDevice)
{
    Load("device \\\\?\\USB#a\npin out sink pcm\npin in sink float pcm\n"
         "product {63BC331B-0DC7-441F-8590-2EA9319629B3}\n");
    (void)Listed();
    // Pin 0 answers 2, output, and is dropped after one request. Pin 1 answers 1, input, and goes
    // through all three. The cheapest question comes first, and a pin is left at the first answer
    // that rules it out.
    const std::vector<std::string> pinWalk = {"get pin count -> 2",        "get pin 0 dataflow -> 2",
                                              "get pin 1 dataflow -> 1",   "get pin 1 communication -> 1",
                                              "get pin 1 dataranges -> 2"};
    EXPECT_EQ(m_driver.Lines(), pinWalk);
    // Cleared so that the next comparison shows the requests of the open alone.
    m_driver.ClearRequests();

    const HANDLE device = OpenKernelDevice(GuidFrom(kSoundTypeText), nullptr, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    m_driver.Close(device);
    std::vector<std::string> opening = pinWalk;
    // The component id is asked last, after a pin has qualified, so devices without a render pin
    // never get that request.
    opening.push_back("get component id -> {63BC331B-0DC7-441F-8590-2EA9319629B3}");
    EXPECT_EQ(m_driver.Lines(), opening);
}

TEST_F(Discovery, CommunicationIsAskedOnlyOfAnInputPin)
{
    Load("device \\\\?\\USB#a\npin in source pcm\npin out sink pcm\n");
    EXPECT_FALSE(IsListed(0));
    // Pin 0 is an input but answers 2, source, so its data ranges are not requested. Pin 1 is an
    // output and gets no communication request.
    EXPECT_EQ(m_driver.Lines(), (std::vector<std::string>{"get pin count -> 2", "get pin 0 dataflow -> 1",
                                                          "get pin 0 communication -> 2",
                                                          "get pin 1 dataflow -> 2"}));
}

TEST_F(Discovery, DisplayNames)
{
    const std::string longName(300, 'n');
    // 259 characters and the terminator fill 260, the value of MAX_PATH, so this is the longest
    // name still taken.
    const std::string name259(259, 'm');
    Load("device \\\\?\\USB#friendly\nfriendly Speakers\ndescription Generic\npin in sink pcm\n"
         "device \\\\?\\USB#description\ndescription USB Audio Device\npin in sink pcm\n"
         "device \\\\?\\USB#none\npin in sink pcm\n"
         "device \\\\?\\USB#259\nfriendly " + name259 + "\npin in sink pcm\n"
         "device \\\\?\\USB#300\nfriendly " + longName + "\ndescription Fallback\npin in sink pcm\n"
         "device \\\\?\\USB#300only\nfriendly " + longName + "\npin in sink pcm\n");
    Paths names;
    ASSERT_EQ(Listed(&names).size(), 6u);
    // The friendly name comes first, then the description, then an empty text. A name that is too
    // long counts as missing and is not cut: the 300 characters give way to Fallback, or to an
    // empty name where there is no description.
    EXPECT_EQ(names, (Paths{L"Speakers", L"USB Audio Device", L"", std::wstring(259, L'm'), L"Fallback", L""}));
}

TEST_F(Discovery, ListsAreAppendedAndStayParallel)
{
    Load("device \\\\?\\USB#a\nfriendly A\npin in sink pcm\ndevice \\\\?\\USB#b\nfriendly B\npin in sink pcm\n");
    Paths paths{L"earlier"}, names{L"Earlier"};
    EXPECT_TRUE(FindKernelRenderDevices(paths, &names));
    // Existing entries stay in front, and one name is added per path, so the same index fits both
    // lists as long as they start with equal lengths.
    EXPECT_EQ(paths, (Paths{L"earlier", L"\\\\?\\USB#a", L"\\\\?\\USB#b"}));
    EXPECT_EQ(names, (Paths{L"Earlier", L"A", L"B"}));

    Paths only;
    EXPECT_TRUE(FindKernelRenderDevices(only, nullptr));
    EXPECT_EQ(only.size(), 2u);
}

TEST_F(Discovery, FailedEnumerationLeavesTheLists)
{
    Load("device \\\\?\\USB#a\npin in sink pcm\n");
    m_driver.FailEnumeration(true);
    Paths paths{L"earlier"}, names{L"Earlier"};
    // True although the enumeration failed: the result says whether the list holds anything, and
    // "earlier" is still in it. With an empty list the same failure gives false.
    EXPECT_TRUE(FindKernelRenderDevices(paths, &names));
    EXPECT_EQ(paths, Paths{L"earlier"});
    EXPECT_EQ(names, Paths{L"Earlier"});
    Paths empty;
    EXPECT_FALSE(FindKernelRenderDevices(empty, nullptr));
    EXPECT_EQ(OpenKernelDevice(GuidFrom(kSoundTypeText), nullptr, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_driver.OpenAttempts(0), 0);
}

// Matches the receiver OpenKernelDevice expects. The context has to be a Paths, since it is cast
// back unchecked.
void Receive(void* context, const std::wstring& path)
{
    static_cast<Paths*>(context)->push_back(path);
}

TEST_F(Discovery, OpenFindsTheFirstDeviceOfTheTypeOnAnyBus)
{
    // Device 0 cannot be opened, 1 has no component id, 2 has another type and 3 has no render
    // pin. Device 4 matches although its GUID is in lower case and its ROOT path would keep it out
    // of the listing; 5 would match too but comes later.
    Load("device \\\\?\\USB#fails\npin in sink pcm\nproduct " + std::string("{63BC331B-0DC7-441F-8590-2EA9319629B3}") +
         "\nopen-fails\n"
         "device \\\\?\\USB#noid\npin in sink pcm\n"
         "device \\\\?\\USB#voice\npin in sink pcm\nproduct {2B363ABE-5059-45FE-B2C2-F49BC6E5E5FE}\n"
         "device \\\\?\\USB#capture\npin out sink pcm\nproduct {63BC331B-0DC7-441F-8590-2EA9319629B3}\n"
         "device \\\\?\\ROOT#MEDIA#0000#wave\npin in sink pcm\nproduct {63bc331b-0dc7-441f-8590-2ea9319629b3}\n"
         "device \\\\?\\ROOT#MEDIA#0001#wave\npin in sink pcm\nproduct {63BC331B-0DC7-441F-8590-2EA9319629B3}\n");
    Paths received;
    const HANDLE device = OpenKernelDevice(GuidFrom(kSoundTypeText), Receive, &received);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(received, Paths{m_driver.Device(4).path});
    // One handle in total, and it belongs to device 4: those of the rejected devices were closed
    // along the way.
    EXPECT_EQ(m_driver.OpenHandles(), 1u);
    EXPECT_EQ(m_driver.OpenHandles(4), 1u);
    EXPECT_EQ(m_driver.OpenAttempts(0), 1);
    EXPECT_EQ(m_driver.OpenAttempts(5), 0);
    // The request of the returned handle comes from the found device.
    int32_t value = 0;
    // The property is refused, but the request is still logged, which is enough to show which
    // device the handle leads to.
    EXPECT_FALSE(KernelPropertyGet(device, 0, 1, value));
    EXPECT_EQ(m_driver.Requests().back().device, 4u);
    m_driver.Close(device);
}

TEST_F(Discovery, OpenWithoutAMatchCallsNoReceiverAndLeavesNoHandle)
{
    Load(SimKsStandardScene());
    Paths received;
    // None of the scene's devices has this type, so every one is tried and its handle closed
    // again.
    EXPECT_EQ(OpenKernelDevice(GuidFrom(L"{E564E6F9-1762-4852-A6C9-2E230D2352F1}"), Receive, &received),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
    Paths paths, names;
    EXPECT_TRUE(FindKernelRenderDevices(paths, &names));
    EXPECT_EQ(names, (Paths{L"Speakers (HD Audio)", L"USB Audio Device"}));
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

TEST_F(Discovery, ComponentIdWithoutAWantedTypeSendsNothing)
{
    Load("device \\\\?\\USB#a\npin in sink pcm\n");
    const HANDLE device = OpenDevice(0);
    // A null type means any device will do, so the answer is true without asking the driver. With
    // a type given the id has to be read, and a device without a product refuses it.
    EXPECT_TRUE(ReadKernelComponentId(device, nullptr));
    EXPECT_TRUE(m_driver.Requests().empty());
    const GUID sound = GuidFrom(kSoundTypeText);
    EXPECT_FALSE(ReadKernelComponentId(device, &sound));
    EXPECT_EQ(m_driver.Lines(), std::vector<std::string>{"get component id refused"});
    m_driver.Close(device);
}
} // namespace
