// The kernel controller, the controller enumerator and the display names,
// over the simulated driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelDisplayNameTable.h"
#include "NuvKernelPathMatch.h"
#include "NuvUTSControllerEnumeratorKernel.h"
#include "NuvUTSControllerKernel.h"

namespace
{
using Lines = std::vector<std::string>;

// Scene text for the simulated driver. Devices are numbered from 0 in the order of their "device"
// lines, and the product line is what Initialize finds the device type by.
constexpr const char* kSoundDevice = "device \\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave\n"
                                     "pin in sink pcm\n"
                                     "product {63BC331B-0DC7-441F-8590-2EA9319629B3}\n";
// Same shape as the sound device with another product. Put after it in one scene, this becomes
// device 1.
constexpr const char* kVoiceDevice = "device \\\\?\\ROOT#MEDIA#0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave\n"
                                     "pin in sink pcm\n"
                                     "product {2B363ABE-5059-45FE-B2C2-F49BC6E5E5FE}\n";
// The two paths that the standard scene lists, this one at index 0 and kUsb at index 1. Tests
// below rely on that order.
constexpr const wchar_t* kSpeaker =
    L"\\\\?\\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\speaker";
constexpr const wchar_t* kUsb =
    L"\\\\?\\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global";

// Shared ground for the controller tests: each one loads a scene, acts on m_controller and then
// compares the driver's log.
class KernelController : public SimDriverTest
{
protected:
    // Copies the log before emptying it, so each call returns just the requests made since the
    // last one.
    Lines Take()
    {
        Lines lines = m_driver.Lines();
        m_driver.ClearRequests();
        return lines;
    }
    // The standard scene's Sound device (index 3), opened.
    void OpenSound()
    {
        Load(SimKsStandardScene());
        const GUID type = kAurelSoundDeviceType;
        // An ASSERT in a helper leaves the helper alone, not the test that called it; a failure
        // here is recorded and the test runs on.
        ASSERT_TRUE(m_controller.Initialize(&type, L"Aurel Sound Device"));
        // Drops the requests made while opening, so that a test sees its own requests from the
        // first line on.
        m_driver.ClearRequests();
    }
    NuvUTSControllerKernel m_controller;
};

TEST_F(KernelController, InitializeWithoutTypeMakesNoRecord)
{
    Load(kSoundDevice);
    EXPECT_FALSE(m_controller.Initialize(nullptr, L"x"));
    // The starting name and type are there to be overwritten: without a type there is no record,
    // and both getters must give empty results instead of leaving the old ones.
    std::wstring name = L"kept";
    m_controller.GetName(name);
    EXPECT_EQ(name, L"");
    GUID type = kAurelSoundDeviceType;
    m_controller.GetDeviceTypeId(&type);
    const GUID null{};
    EXPECT_TRUE(::IsEqualGUID(type, null));
    // The call is turned down before any device is touched.
    EXPECT_EQ(m_driver.OpenAttempts(0), 0);
}

// Lines of the handle log about opens, closes and the driver methods.
Lines HandleEvents(const Lines& lines)
{
    // Keeps the lines that tell the life of a handle, such as "open 0 -> h1", "h1: method 1" and
    // "close h1". Other requests are dropped, so the tests do not depend on what else is asked
    // while a device is opened.
    Lines events;
    for (const std::string& line : lines)
    {
        if (line.rfind("open ", 0) == 0 || line.rfind("close ", 0) == 0 || line.find(": method ") != std::string::npos)
            events.push_back(line);
    }
    return events;
}

TEST_F(KernelController, InitializeTwiceClosesTheFirstHandleFirst)
{
    Load(kSoundDevice);
    // Opens and closes are logged, and requests carry their handle, once this is on. It has to
    // come before the first Initialize for h1 to be seen.
    m_driver.SetHandleLog(true);
    const GUID type = kAurelSoundDeviceType;
    ASSERT_TRUE(m_controller.Initialize(&type, nullptr));
    EXPECT_EQ(HandleEvents(Take()), Lines({"open 0 -> h1"}));
    ASSERT_TRUE(m_controller.Initialize(&type, nullptr));
    // The driver never sees the device open twice.
    EXPECT_EQ(HandleEvents(Take()), Lines({"close h1", "open 0 -> h2"}));
    // One open handle is left, so the second Initialize replaced the first handle instead of
    // adding to it. The first was closed without a method 1, which Close does send.
    EXPECT_EQ(m_driver.OpenHandles(0), 1u);
    std::wstring name;
    m_controller.GetName(name);
    // A null name is accepted and replaced by this fixed text.
    EXPECT_EQ(name, L"Unnamed Controller");
}

// A type with no device fails, but unlike a missing type it leaves a record with name and type.
// The calls that need an open device must then fail or do nothing.
TEST_F(KernelController, AbsentTypeKeepsNameAndType)
{
    Load(kSoundDevice);
    const GUID voice = kAurelVoiceDeviceType;
    EXPECT_FALSE(m_controller.Initialize(&voice, L"Aurel Voice Device"));
    // The failed search may have left requests of its own; they are cleared so that the empty log
    // at the end speaks for the calls below alone.
    m_driver.ClearRequests();
    std::wstring name;
    m_controller.GetName(name);
    EXPECT_EQ(name, L"Aurel Voice Device");
    GUID type{};
    m_controller.GetDeviceTypeId(&type);
    EXPECT_TRUE(::IsEqualGUID(type, kAurelVoiceDeviceType));
    // No request on a device that is not open.
    NuvUTSControlValue value("GKERN-Enable Auto Technology", 0);
    EXPECT_FALSE(m_controller.SetControl(value));
    std::vector<int32_t> a, b;
    EXPECT_FALSE(m_controller.GetMeterLevels(a, b));
    EXPECT_FALSE(m_controller.SetDevicePath(L"x"));
    // This call and Close return nothing to check, so the empty log is the proof that they sent
    // nothing.
    m_controller.InvokeDriverMethod0();
    m_controller.Close();
    EXPECT_EQ(Take(), Lines());
}

TEST_F(KernelController, MethodZeroIsSentUntilTheDriverTakesIt)
{
    Load(kSoundDevice);
    const GUID type = kAurelSoundDeviceType;
    ASSERT_TRUE(m_controller.Initialize(&type, nullptr));
    m_driver.ClearRequests();
    m_controller.InvokeDriverMethod0();
    m_controller.InvokeDriverMethod0();
    // Two calls, one request: once the driver has accepted method 0, the controller does not send
    // it again.
    EXPECT_EQ(Take(), Lines({"method 0"}));

    // A second controller on the same device, with its own memory of whether method 0 was
    // accepted.
    NuvUTSControllerKernel second;
    ASSERT_TRUE(second.Initialize(&type, nullptr));
    m_driver.ClearRequests();
    // Makes method 0 fail on device 0 for both calls below, so each of them tries again.
    m_driver.FailMethod(0, 0, -1);
    second.InvokeDriverMethod0();
    second.InvokeDriverMethod0();
    EXPECT_EQ(Take(), Lines({"method 0 refused", "method 0 refused"}));
    second.Close();
    // Close sends method 1 even though method 0 was never accepted; having the device open is
    // enough.
    EXPECT_EQ(Take(), Lines({"method 1"}));
    // The handle still open belongs to m_controller; closing one controller must not touch the
    // other's.
    EXPECT_EQ(m_driver.OpenHandles(0), 1u);
    m_controller.Close();
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

TEST_F(KernelController, CloseOfANeverOpenedControllerSendsNothing)
{
    Load(kSoundDevice);
    m_controller.Close();
    // A temporary that is closed and then destroyed at once, which covers the destructor of a
    // controller that was never opened.
    NuvUTSControllerKernel{}.Close();
    EXPECT_EQ(Take(), Lines());
    EXPECT_EQ(m_driver.OpenAttempts(0), 0);
}

TEST_F(KernelController, SetDevicePathSendsTheTextAndOneNul)
{
    OpenSound();
    ASSERT_TRUE(m_controller.SetDevicePath(L"0123456789"));
    ASSERT_EQ(m_driver.Requests().size(), 1u);
    // Ten characters and one NUL make 11 units of two bytes, so 22 bytes. Leaving out the NUL
    // would give 20.
    EXPECT_EQ(m_driver.Requests()[0].outputSize, 22u);
    EXPECT_EQ(m_driver.Requests()[0].line, "set device path \"0123456789\"");
    EXPECT_EQ(m_driver.ServedPath(3), std::wstring(L"0123456789"));
}

// The path travels in the output buffer, which a driver may write to: the
// caller's text stays as it was.
TEST_F(KernelController, SetDevicePathLendsTheDriverABufferOfItsOwn)
{
    OpenSound();
    // Makes the simulated driver overwrite the buffer it was given when the path is set.
    m_driver.Device(3).scribbleOnPathSet = L"XXXXXXXXXXXXXXXX";
    const std::wstring path = kUsb;
    // A separate copy to compare with, since a write through the path's own storage would change
    // path itself.
    const std::wstring before = path;
    ASSERT_TRUE(m_controller.SetDevicePath(path));
    // The driver took the path before it wrote over the buffer, so the text it serves is still the
    // right one.
    EXPECT_EQ(m_driver.ServedPath(3), std::wstring(kUsb));
    EXPECT_EQ(path, before);
}

// The hive hands every controller one list: a call that adds nothing has
// found no control, whatever the list held before.
TEST_F(KernelController, ControlNamesCountOnlyWhatThisCallAdded)
{
    // A driver that answers no control yet.
    Load(kSoundDevice);
    const GUID type = kAurelSoundDeviceType;
    ASSERT_TRUE(m_controller.Initialize(&type, nullptr));
    // A name left by an earlier controller. If the result were taken from the list being
    // non-empty, the call below would wrongly report success.
    NuvStringList names{"ZYRAHD-From Another Controller"};
    EXPECT_FALSE(m_controller.GetControlNames(names));
    EXPECT_EQ(names, NuvStringList{"ZYRAHD-From Another Controller"});
    NuvStringList none;
    EXPECT_FALSE(m_controller.GetControlNames(none));
    EXPECT_TRUE(none.empty());

    // The speaker mask answers.
    m_driver.Seed(0, SimKsKey::Plain(0, 7), 63);
    // One answering control is enough for success, and the new names go behind the one already
    // there.
    EXPECT_TRUE(m_controller.GetControlNames(names));
    EXPECT_GT(names.size(), 1u);
    EXPECT_EQ(names.front(), "ZYRAHD-From Another Controller");
}

TEST_F(KernelController, ServedPathInOtherCaseGivesItsIndex)
{
    OpenSound();
    // Only the driver's text is put in upper case; the listed path keeps its own spelling, so a
    // match has to ignore case.
    std::wstring upper = kUsb;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    m_driver.ServedPath(3) = upper;
    std::vector<std::wstring> paths;
    // Neither a valid index nor -1, so the result is seen to be written.
    int32_t index = 7;
    m_controller.GetDevicePaths(paths, index);
    EXPECT_EQ(paths, (std::vector<std::wstring>{kSpeaker, kUsb}));
    EXPECT_EQ(index, 1);
}

TEST_F(KernelController, RefusedGetGivesMinusOneWithTheList)
{
    OpenSound();
    // Only reading the current path fails. The list comes from elsewhere and must still be
    // complete, with -1 for "no current path known".
    m_driver.Refuse(3, SimKsKey::DevicePath());
    std::vector<std::wstring> paths;
    int32_t index = 0;
    m_controller.GetDevicePaths(paths, index);
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(index, -1);
}

TEST_F(KernelController, NoRecordListsWithoutARequest)
{
    // A scene without Initialize: the paths can be listed with no open device, but the current one
    // cannot be asked for.
    Load(SimKsStandardScene());
    std::vector<std::wstring> paths;
    int32_t index = 0;
    m_controller.GetDevicePaths(paths, index);
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(index, -1);
    for (const SimKsRequest& request : m_driver.Requests())
        EXPECT_EQ(request.line.find("device path"), std::string::npos) << request.line;
}

TEST_F(KernelController, FullBufferWithoutNulIsReadNoFurther)
{
    OpenSound();
    const std::wstring full(512, L'a');
    // The text is 516 units long and the buffer holds 512, so what arrives has no NUL at its end.
    // Reading on until a NUL would run past the buffer.
    m_driver.ServedPath(3) = full + L"bbbb";
    // The list is searched together with what the caller put in it. Had the text been longer or
    // shorter than 512 units, this entry would not match and the index would be -1.
    std::vector<std::wstring> paths{full};
    int32_t index = -1;
    m_controller.GetDevicePaths(paths, index);
    // The caller's own entry: the text is the buffer's 512 units.
    EXPECT_EQ(index, 0);
}

TEST_F(KernelController, DisplayNamesAskDirectSoundEveryTime)
{
    OpenSound();
    std::wstring name;
    m_controller.GetDisplayName(kSpeaker, name);
    EXPECT_EQ(name, L"Speakers (HD Audio)");
    // Emptied between two calls to show that nothing is remembered: the speaker had a name before,
    // and now the USB path gets an empty one.
    m_driver.DirectSoundPairs().clear();
    m_controller.GetDisplayName(kUsb, name);
    EXPECT_EQ(name, L"");
    m_controller.GetDisplayName(L"\\\\?\\nothing#{x}\\here", name);
    // A path outside the device list gets this text, while a listed path that DirectSound does not
    // name gets an empty string.
    EXPECT_EQ(name, L"Unknown Device");
    // Three lookups, three listings, including the one for a path that is not in the list.
    EXPECT_EQ(m_driver.DirectSoundListings(), 3);
}

TEST_F(KernelController, PeaksWalkEightChannelsPerNodeAtMost)
{
    OpenSound();
    // Old content must go: the first node's values replace the 9, and the node that gives nothing
    // is left empty.
    std::vector<int32_t> node0{9}, node3{9};
    m_driver.SetPeakLevels(3, 0, {32767, 16384});
    // Levels from one node alone are not a success, but those that were read are still handed
    // over.
    EXPECT_FALSE(m_controller.GetMeterLevels(node0, node3));
    EXPECT_EQ(node0, (std::vector<int32_t>{100, 50}));
    EXPECT_EQ(node3, std::vector<int32_t>());

    // Two channels more than the limit, so that reading on to the driver's own end would give ten
    // values.
    m_driver.SetPeakLevels(3, 0, std::vector<int32_t>(10, 32767));
    m_driver.SetPeakLevels(3, 3, std::vector<int32_t>(10, 0));
    m_driver.ClearRequests();
    EXPECT_TRUE(m_controller.GetMeterLevels(node0, node3));
    EXPECT_EQ(node0.size(), 8u);
    EXPECT_EQ(node3.size(), 8u);
    // Channels count from 0, so "channel 8" would be the ninth. The requests have to stop there,
    // not just the results.
    for (const std::string& line : m_driver.Lines())
        EXPECT_EQ(line.find("channel 8"), std::string::npos) << line;
}

// The expected figures fit the level's magnitude times 100, divided by 32767 and rounded down: 327
// gives 32700 / 32767, so 0. For 300000000 the product is 30000000000, too large for 32 bits, and
// INT32_MIN has no positive counterpart in 32 bits.
TEST(KernelPeakPercent, LevelsInSixtyFourBits)
{
    const struct
    {
        int32_t level;
        int32_t percent;
    } cases[] = {{32767, 100}, {16384, 50}, {327, 0}, {-32767, 100}, {300000000, 915555},
                 {INT32_MIN, 6553800}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NuvUTSControllerKernel::PeakPercent(c.level), c.percent) << c.level;
}

TEST_F(KernelController, UnsetValueIsRefusedUnsent)
{
    OpenSound();
    // A name with no value given. 0 is a valid setting for this control, so a missing value must
    // not be sent as 0.
    NuvUTSControlValue unset;
    unset.m_name = "GKERN-Enable Auto Technology";
    EXPECT_FALSE(m_controller.SetControl(unset));
    EXPECT_EQ(Take(), Lines());
}

// A read the driver completes with fewer bytes than the value has answered
// nothing: the control reads as missing, not as 0, and is not offered.
TEST_F(KernelController, ShortAnswerReadsAsMissing)
{
    Load(kSoundDevice);
    const GUID type = kAurelSoundDeviceType;
    ASSERT_TRUE(m_controller.Initialize(&type, nullptr));
    const SimKsKey inputGain = SimKsKey::Plain(3, 1);
    // The speaker type depends on this node value as well as on the mask seeded below; it is
    // shortened on its own further down.
    const SimKsKey geometry = SimKsKey::Node(34, 4);
    m_driver.Seed(0, inputGain, -6);
    m_driver.Seed(0, SimKsKey::Plain(0, 7), 3);
    m_driver.Seed(0, geometry, 10);
    NuvUTSControlValue gain("AMHD-Input Gain", 77);
    // Shows that the control reads normally with a full answer, so the failures below come from
    // the short ones.
    ASSERT_TRUE(m_controller.GetControl(gain));
    EXPECT_EQ(gain.m_intValue, -6);

    // The value takes four bytes, so each of these is too short, including the one that lacks a
    // single byte.
    for (DWORD bytes : {0u, 2u, 3u})
    {
        SCOPED_TRACE(bytes);
        m_driver.AnswerShort(0, inputGain, bytes);
        NuvUTSControlValue read("AMHD-Input Gain", 77);
        EXPECT_FALSE(m_controller.GetControl(read));
        EXPECT_EQ(read.m_intValue, 77);
    }
    // The speaker type reads its geometry from a node.
    m_driver.AnswerShort(0, geometry, 0);
    NuvUTSControlValue speaker("AURGLOB-Speaker Type", 77);
    EXPECT_FALSE(m_controller.GetControl(speaker));
    EXPECT_EQ(speaker.m_intValue, 77);

    NuvStringList names;
    // The last short answer for the input gain is still in force here. The mask answers in full,
    // so the call succeeds with the two short controls left out.
    EXPECT_TRUE(m_controller.GetControlNames(names));
    EXPECT_FALSE(names.Contains("AMHD-Input Gain"));
    EXPECT_FALSE(names.Contains("AURGLOB-Speaker Type"));
    EXPECT_TRUE(names.Contains("GKERN-Current Speaker Mask"));
    EXPECT_EQ(m_driver.Faults(), Lines());
}

// --- Enumerator ---------------------------------------------------------------

class KernelEnumerator : public KernelController
{
protected:
    // Sound is device 0 and Voice is device 1 in these tests, and the log starts empty.
    void SetUp() override
    {
        Load(std::string(kSoundDevice) + kVoiceDevice);
        m_driver.ClearRequests();
    }
    // Owns the controllers it finds; the pointers from FindByName and FindById are borrowed and
    // end with it.
    NuvUTSControllerEnumeratorKernel m_enumerator;
};

TEST_F(KernelEnumerator, ListsThePresentTypesSoundFirst)
{
    // The list is replaced, not added to, unlike the list of control names.
    std::vector<std::wstring> names{L"stale"};
    EXPECT_TRUE(m_enumerator.Enumerate(names, false));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Aurel Sound Device", L"Aurel Voice Device"}));
    INuvUTSProcessController* found = nullptr;
    EXPECT_TRUE(m_enumerator.FindByName(L"Aurel Voice Device", found));
    EXPECT_NE(found, nullptr);
}

TEST_F(KernelEnumerator, SecondEnumerateOnlyLists)
{
    std::vector<std::wstring> names;
    ASSERT_TRUE(m_enumerator.Enumerate(names, false));
    m_driver.ClearRequests();
    ASSERT_TRUE(m_enumerator.Enumerate(names, false));
    EXPECT_EQ(Take(), Lines());
    // Opens are counted apart from the requests, so an open with no request after it would be
    // noticed too.
    const int attempts = m_driver.OpenAttempts(0);
    ASSERT_TRUE(m_enumerator.Enumerate(names, false));
    EXPECT_EQ(m_driver.OpenAttempts(0), attempts);
    // One handle for each device remains after three calls, so no repeated open was left behind.
    EXPECT_EQ(m_driver.OpenHandles(), 2u);
}

TEST_F(KernelEnumerator, RefreshAfterStartClosesOldAndStartsNew)
{
    std::vector<std::wstring> names;
    ASSERT_TRUE(m_enumerator.Enumerate(names, false));
    m_enumerator.StartAll();
    // A second start must add nothing; the counts below stay at one method 0 per device.
    m_enumerator.StartAll();
    EXPECT_EQ(m_driver.MethodCount(0, 0), 1);
    EXPECT_EQ(m_driver.MethodCount(1, 0), 1);
    m_driver.ClearRequests();
    // Turned on after the first build, so the log begins with the closing of the old devices.
    m_driver.SetHandleLog(true);
    ASSERT_TRUE(m_enumerator.Enumerate(names, true));
    // With true the controllers are built anew, and since the old ones had been started, the new
    // ones are started as well.
    const Lines events = HandleEvents(Take());
    // Every old device hears method 1 on its handle and is closed before the
    // rebuild opens anything.
    ASSERT_GE(events.size(), 4u);
    const std::string soundHandle = events[0].substr(0, events[0].find(':'));
    const std::string voiceHandle = events[2].substr(0, events[2].find(':'));
    EXPECT_EQ(Lines(events.begin(), events.begin() + 4),
              Lines({soundHandle + ": method 1", "close " + soundHandle, voiceHandle + ": method 1",
                     "close " + voiceHandle}));
    EXPECT_NE(soundHandle, voiceHandle);
    // Then each new device is started on the handle its controller keeps:
    // opened in this build and never closed.
    Lines started;
    // Starts behind the four closing events. Other opens and closes may occur during the rebuild,
    // so the loop looks at the handles that receive method 0 and not at a fixed sequence.
    for (size_t i = 4; i < events.size(); ++i)
    {
        const std::string& line = events[i];
        EXPECT_EQ(line.find(": method 1"), std::string::npos) << line;
        if (line.find(": method 0") == std::string::npos)
            continue;
        const std::string handle = line.substr(0, line.find(':'));
        started.push_back(handle);
        // Searches the events between the closing part and this line, so the open has to come
        // before the start.
        const auto opened = std::find_if(events.begin() + 4, events.begin() + static_cast<std::ptrdiff_t>(i),
                                         [&](const std::string& e) {
                                             // Compares the end of the line including the arrow,
                                             // so that h1 does not match a line ending in h11.
                                             const std::string opening = " -> " + handle;
                                             return e.size() > opening.size() &&
                                                    e.compare(e.size() - opening.size(), opening.size(), opening) == 0;
                                         });
        EXPECT_NE(opened, events.begin() + static_cast<std::ptrdiff_t>(i)) << line;
        // A start sent to a handle that is later closed would be lost with it.
        EXPECT_EQ(std::find(events.begin(), events.end(), "close " + handle), events.end()) << line;
    }
    // Both devices were started again, each once.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(m_driver.OpenHandles(), 2u);
}

TEST_F(KernelEnumerator, FindByIdOfAnAbsentTypeClearsOut)
{
    std::vector<std::wstring> names;
    ASSERT_TRUE(m_enumerator.Enumerate(names, false));
    // Filled by a successful search first, so that the failed one is seen to set it back to null.
    NuvUTSControllerKernel* found = nullptr;
    ASSERT_TRUE(m_enumerator.FindById(kAurelVoiceDeviceType, found));
    ASSERT_NE(found, nullptr);
    const GUID absent = GuidFrom(L"{00000000-1111-2222-3333-444444444444}");
    EXPECT_FALSE(m_enumerator.FindById(absent, found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(KernelEnumerator, DestructionClosesEveryDevice)
{
    {
        // Lives in its own block so that its destructor has run before the log is read.
        NuvUTSControllerEnumeratorKernel enumerator;
        std::vector<std::wstring> names;
        ASSERT_TRUE(enumerator.Enumerate(names, false));
        m_driver.ClearRequests();
    }
    // Method 1 goes to both devices although StartAll was never called.
    EXPECT_EQ(Take(), Lines({"method 1", "method 1"}));
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

// --- Display names ------------------------------------------------------------

class KernelDisplayNames : public SimDriverTest
{
protected:
    void Pair(const std::wstring& path, const std::wstring& name)
    {
        // The order of the calls matters, because the first matching pair gives the name.
        m_driver.DirectSoundPairs().push_back({path, name});
    }
    std::wstring NameOf(const std::wstring& path)
    {
        std::wstring name = L"untouched";
        return m_table.Lookup(path, name) ? name : L"<none>";
    }
    NuvKernelDisplayNameTable m_table;
};

TEST_F(KernelDisplayNames, MatchingRule)
{
    const std::wstring render = L"\\\\?\\HDAUDIO#FUNC_01#4&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\speaker";
    // Letter case and the GUID in the last braces may differ. The part before it and the reference
    // string after it must agree, and a path without braces there does not match.
    const struct
    {
        const wchar_t* dsound;
        bool matches;
    } cases[] = {
        {L"\\\\?\\hdaudio#func_01#4&1#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\SPEAKER", true},
        {L"\\\\?\\hdaudio#func_01#4&1#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\headphones", false},
        {L"\\\\?\\hdaudio#func_01#4&2#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\speaker", false},
        {L"\\\\?\\hdaudio#func_01#4&1#6994AD04\\speaker", false},
        {L"Interface", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NuvKernelPathsMatch(c.dsound, render), c.matches) << WideToUtf8(c.dsound);
}

TEST_F(KernelDisplayNames, FirstMatchWinsAndPathsRepeat)
{
    const std::wstring path = L"\\\\?\\USB#VID_1#7&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global";
    Pair(L"\\\\?\\usb#vid_1#7&1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global", L"First");
    Pair(L"\\\\?\\usb#vid_1#7&1#{e6327cad-dcec-4949-ae8a-991e976a79d2}\\global", L"Second");
    // The first two paths are the same but for letter case, which must not disturb the table.
    // "plain" has no DirectSound partner and is kept with an empty name.
    m_table.Build({path, L"\\\\?\\usb#vid_1#7&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\GLOBAL", L"plain"});
    EXPECT_EQ(NameOf(path), L"First");
    EXPECT_EQ(NameOf(L"PLAIN"), L"");
    EXPECT_EQ(NameOf(L"absent"), L"<none>");
}

TEST_F(KernelDisplayNames, BluetoothDevicesKeepTheirOwnNames)
{
    // Instance ids with braces of their own, one reference string for both.
    const std::wstring a = L"\\\\?\\bthenum#{0000110b-0000-1000-8000-00805f9b34fb}_vid&0001_pid&0001#8&aa&0&"
                           L"001122334455_c00000000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\bthhfp";
    // Differs from the first path in the instance part, after the first pair of braces. A rule
    // that cut at those braces would see the same beginning and the same ending for both.
    const std::wstring b = L"\\\\?\\bthenum#{0000110b-0000-1000-8000-00805f9b34fb}_vid&0002_pid&0002#8&bb&0&"
                           L"66778899aabb_c00000000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\bthhfp";
    // The second device's pair is added first on purpose: if the two paths were confused, the
    // first match would give both of them "Headset B".
    Pair(L"\\\\?\\BTHENUM#{0000110B-0000-1000-8000-00805F9B34FB}_VID&0002_PID&0002#8&BB&0&66778899AABB_C00000000#"
         L"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\BTHHFP",
         L"Headset B");
    Pair(L"\\\\?\\bthenum#{0000110b-0000-1000-8000-00805f9b34fb}_vid&0001_pid&0001#8&aa&0&001122334455_c00000000#"
         L"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\bthhfp",
         L"Headset A");
    m_table.Build({a, b});
    EXPECT_EQ(NameOf(a), L"Headset A");
    EXPECT_EQ(NameOf(b), L"Headset B");
}

TEST_F(KernelDisplayNames, UnavailableDirectSoundLeavesEmptyNames)
{
    // The pair below would match, so the empty name comes from the failed listing. The path itself
    // stays in the table.
    m_driver.SetDirectSoundUnavailable(true);
    Pair(L"\\\\?\\usb#vid_1#7&1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global", L"First");
    m_table.Build({L"\\\\?\\usb#vid_1#7&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global"});
    EXPECT_EQ(NameOf(L"\\\\?\\usb#vid_1#7&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global"), L"");
}

TEST_F(KernelDisplayNames, SceneStatements)
{
    // A "dsound" line may stand before the first device, and everything after its path is the
    // name, with inner spaces kept. A "served" line belongs to the device above it.
    Load("dsound \\\\?\\a#{1}\\x Name with  spaces\n" + std::string(kSoundDevice) +
         "served \\\\?\\a#{1}\\x\n");
    ASSERT_EQ(m_driver.DirectSoundPairs().size(), 1u);
    EXPECT_EQ(m_driver.DirectSoundPairs()[0].interfacePath, L"\\\\?\\a#{1}\\x");
    EXPECT_EQ(m_driver.DirectSoundPairs()[0].description, L"Name with  spaces");
    EXPECT_EQ(m_driver.ServedPath(0), std::wstring(L"\\\\?\\a#{1}\\x"));
    // A fresh driver with no device yet, so that "served" has nothing to belong to and the scene
    // is rejected with the line number in the message.
    SimKsDriver other;
    std::string error;
    EXPECT_FALSE(other.LoadScene("served x\n", error));
    EXPECT_EQ(error, "line 1: \"served\" before the first device");
}
} // namespace
