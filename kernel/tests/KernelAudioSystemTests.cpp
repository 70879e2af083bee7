// The kernel audio system over the simulated driver and the recording
// activation; its window from a second process (this program started again
// with "--kernel-child", the window handle on its command line).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "NuvChildProcess.h"
#include "NuvRecordingLoader.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelAudioSystem.h"
#include "NuvKernelDisplayNameTable.h"
#include "NuvMessagePump.h"
#include "NuvUTSControlHive.h"
#include "SimKernelActivation.h"

namespace
{
using Lines = std::vector<std::string>;
// The kChildDone initializer compares the first argument with this text, and the tests pass the
// same constant when they start a child, so both sides stay in step.
constexpr wchar_t kChildSwitch[] = L"--kernel-child";

// Child tasks; the exit code is the message result.
//   copydata <hwnd> <dwData> <terminated|unterminated> <text>
//   send <hwnd> <message> <wParam>
//   dsound [refused]: 0 when DirectSound was listed without loading the
//   dsound.dll beside the program; refused: by a loader that refuses the
//   system-folder flag, as Vista and Windows 7 without KB2533623 do
int RunChildTask(int argc, wchar_t** argv)
{
    // The arguments here begin after the switch, so argv[0] is the task itself. This task is
    // handled before the checks below because it takes no window handle and would otherwise end
    // with 102.
    if ((argc == 1 || argc == 2) && std::wcscmp(argv[0], L"dsound") == 0)
    {
        // Left empty in the plain case, so the real loader is used. When filled it must live until
        // the listing below has run, which is why it is declared outside the if.
        std::optional<nuv::testing::RecordingLoader> loader;
        if (argc == 2 && std::wcscmp(argv[1], L"refused") == 0)
            loader.emplace(true);
        std::vector<NuvDirectSoundDescription> pairs;
        const bool listed = ListDirectSoundDescriptions(pairs);
        wchar_t loaded[4] = {};
        // A nonzero return means the variable exists with some text; a value too long for the four
        // characters also returns nonzero. The test comes before the listing's result, so loading
        // the wrong DLL is reported as 1 even if the listing failed too.
        if (::GetEnvironmentVariableW(L"NUV_FAKE_DSOUND_LOADED", loaded, 4) != 0)
            return 1;
        return listed ? 0 : 2;
    }
    if (argc < 3)
        return 102;
    // Base 0 takes decimal as well as 0x forms. The fixture's Window() writes the handle in
    // decimal.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 0)));
    // A dead handle gets a code of its own, so that it cannot pass for a message answered with 0
    // or 1.
    if (!::IsWindow(window))
        return 101;
    if (std::wcscmp(argv[0], L"copydata") == 0 && argc >= 5)
    {
        const std::wstring text = argv[4];
        const bool terminated = std::wcscmp(argv[3], L"terminated") == 0;
        COPYDATASTRUCT data{};
        data.dwData = static_cast<ULONG_PTR>(std::wcstoul(argv[2], nullptr, 0));
        // Only cbData bytes reach the other process, so the flag decides whether the receiver sees
        // a closing null, although the local buffer always has one. For the text "ab" it is 6
        // bytes when terminated and 4 when not.
        data.cbData = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(text.c_str());
        // SendMessageW returns only after the receiving window has handled the message, so its
        // result can serve as the exit code. The buffer behind lpData stays alive for that whole
        // time.
        return static_cast<int>(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    }
    // Base 0 lets the tests write wParam as "7" or as "0x8000". The lParam is always 0.
    if (std::wcscmp(argv[0], L"send") == 0 && argc >= 4)
        return static_cast<int>(::SendMessageW(window, static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0)),
                                               static_cast<WPARAM>(std::wcstoull(argv[3], nullptr, 0)), 0));
    return 102;
}

// Initializing this constant runs the child task before main, so a child ends without starting any
// test. Objects in other source files that need dynamic initialization may not exist yet at that
// point, so a task must not count on them.
[[maybe_unused]] const bool kChildDone = [] {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // The program name and the switch are dropped, so "--kernel-child send 5 6 7" arrives as four
    // arguments starting with "send". ExitProcess does not return, so the lines after it run only
    // in the parent.
    if (argv && argc >= 2 && std::wcscmp(argv[1], kChildSwitch) == 0)
        ::ExitProcess(static_cast<UINT>(RunChildTask(argc - 2, argv + 2)));
    ::LocalFree(argv);
    return false;
}();

constexpr const wchar_t* kSpeaker =
    L"\\\\?\\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\speaker";
constexpr const wchar_t* kUsb =
    L"\\\\?\\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global";
// The tests also use kSound + 1, the device that is opened for the voice type.
constexpr size_t kSound = 3; // the standard scene's Sound device

// Keeps the events in the order they arrive. In the expectations below the pair {4, 1} is a
// selection event whose value is the index of the device in the list.
struct Listener : INuvAudioSystemNotify
{
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override
    {
        // The event is stored as a plain int so that whole vectors can be compared with number
        // pairs.
        events.push_back({static_cast<int>(event), value});
    }
    std::vector<std::pair<int, int32_t>> events;
};

// Records the batches the hive hands to its listeners.
struct Panel : NuvBasicUTSControlHandler
{
    bool OnSetValues(const NuvUTSControlSettings& batch, const void*) override
    {
        // A copy is kept because the tests look at the batch after the hive's call has returned.
        batches.push_back(batch);
        return true;
    }
    std::vector<NuvUTSControlSettings> batches;
};

// The returned VARIANT is a plain copy that shares its pointer with the holder. The holder must
// therefore outlive the call it is passed to, and the copy must not be cleared on its own.
VARIANT Text(NuvVariant& holder, const wchar_t* text)
{
    (void)NuvSetVariantText(holder.v, text);
    return holder.v;
}

// A VT_UI4 value owns nothing, so the result can be passed as a temporary and needs no clearing.
VARIANT Index(uint32_t index)
{
    VARIANT value;
    ::VariantInit(&value);
    V_VT(&value) = VT_UI4;
    V_UI4(&value) = index;
    return value;
}

std::wstring TextOf(const VARIANT& value)
{
    // A wrong type turns into a marker text, so an expectation fails with a readable message
    // instead of reading some other union member as a string pointer.
    return V_VT(&value) == VT_BSTR ? std::wstring(V_BSTR(&value)) : L"<not text>";
}

class KernelAudioSystem : public SimDriverTest
{
protected:
    // The scene must be loaded before the system is built, because the constructor already opens
    // the driver. The requests made by the constructor are then dropped, so later checks see only
    // what the test causes; MethodCount still includes the constructor's calls.
    void Start(const std::string& scene = SimKsStandardScene())
    {
        Load(scene);
        m_system = std::make_unique<NuvKernelAudioSystem>();
        m_driver.ClearRequests();
    }
    void TearDown() override
    {
        // The system goes before the base class takes the simulated driver down, since destroying
        // it still calls the driver.
        m_system.reset();
        SimDriverTest::TearDown();
    }
    std::vector<NuvAudioDeviceEntry> List()
    {
        std::vector<NuvAudioDeviceEntry> list;
        m_system->GetDevices(list, false);
        return list;
    }
    // Reading and clearing belong together: each call gives only the requests made since the last
    // Take or ClearRequests.
    Lines Take()
    {
        Lines lines = m_driver.Lines();
        m_driver.ClearRequests();
        return lines;
    }
    // Decimal text for the child's command line, which RunChildTask turns back into a handle.
    std::wstring Window() { return std::to_wstring(reinterpret_cast<uintptr_t>(m_system->Window())); }

    SimKernelActivation m_activation;
    // Holds a reference to m_activation and so must be declared after it. Members are destroyed in
    // reverse order, which ends the scope before the activation goes away.
    ScopedKernelActivation m_activationScope{m_activation};
    std::unique_ptr<NuvKernelAudioSystem> m_system;
};

TEST_F(KernelAudioSystem, ConstructionOpensTheSoundTypeAndSelectsNothing)
{
    Start();
    std::wstring name;
    m_system->GetName(name);
    EXPECT_EQ(name, L"Aurel Sound Device");
    // Method 0 was called once on the Sound device by construction alone. Opening the voice type
    // below adds one call on the next device.
    EXPECT_EQ(m_driver.MethodCount(kSound, 0), 1);
    EXPECT_TRUE(m_system->Open(kAurelVoiceDeviceType));
    EXPECT_EQ(m_driver.MethodCount(kSound + 1, 0), 1);
    m_system->GetName(name);
    EXPECT_EQ(name, L"Aurel Voice Device");
    // Opening either type leaves the activation uncalled; only a selection reaches it.
    EXPECT_TRUE(m_activation.calls.empty());
    EXPECT_NE(m_system->Window(), nullptr);
    EXPECT_EQ(::FindWindowW(kNuvKernelAudioSystemClass, nullptr), m_system->Window());
}

TEST_F(KernelAudioSystem, OnlyTheCurrentDeviceIsSet)
{
    Start();
    (void)List();
    // The listing itself sends requests, so they are dropped here. The empty Take() further down
    // then proves that the refusals never reached the driver.
    m_driver.ClearRequests();
    for (NuvAudioProperty id : {NuvAudioProperty::MasterVolume, NuvAudioProperty::Mute,
                                NuvAudioProperty::DefaultDevice})
        EXPECT_FALSE(m_system->SetProperty(id, Index(1)));
    // The standard scene lists two devices, so 0 and 1 are valid and 2 is the first index out of
    // range.
    EXPECT_FALSE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(2)));
    NuvVariant other;
    EXPECT_FALSE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Text(other, L"\\\\?\\none")));
    // Paths are compared exactly: the USB path in capitals does not select the USB device.
    std::wstring upper = kUsb;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_FALSE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Text(other, upper.c_str())));
    EXPECT_EQ(Take(), Lines());
    EXPECT_TRUE(m_activation.calls.empty());
}

TEST_F(KernelAudioSystem, OneSelection)
{
    Start();
    Listener listener;
    m_system->Advise(&listener);
    const auto list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_name, L"Speakers (HD Audio)");
    EXPECT_EQ(list[1].m_name, L"USB Audio Device");
    EXPECT_TRUE(list[1].m_usable);
    EXPECT_FALSE(list[1].m_carriesApo);
    m_driver.ClearRequests();
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(1)));
    // The selection costs exactly one driver request, and it carries the path exactly as listed,
    // not the index the caller gave.
    EXPECT_EQ(Take(), Lines({"set device path \"" + WideToUtf8(kUsb) + "\""}));
    ASSERT_EQ(m_activation.calls.size(), 1u);
    EXPECT_EQ(m_activation.calls[0].operation, "apply");
    // The activation is handed the controller of the open device type, which is why the name below
    // is that of the Sound device and not of the selected output.
    NuvUTSControllerKernel* controller = m_activation.calls[0].controller;
    ASSERT_NE(controller, nullptr);
    std::wstring name;
    controller->GetName(name);
    EXPECT_EQ(name, L"Aurel Sound Device");
    // One selection gives one event, with the list index as its value. The listener was added
    // before anything was selected, so Advise put nothing in front of it.
    EXPECT_EQ(listener.events, (std::vector<std::pair<int, int32_t>>{{4, 1}}));
    NuvVariant current;
    EXPECT_TRUE(m_system->GetProperty(NuvAudioProperty::CurrentDevice, current.v));
    EXPECT_EQ(TextOf(current.v), kUsb);
    m_system->Unadvise(&listener);
}

TEST_F(KernelAudioSystem, TestFailedFlagAndLegacyPath)
{
    Start();
    (void)List();
    // The simulated activation answers this selection with 1, which raises the failed flag while
    // SetProperty still returns true.
    m_activation.results = {1};
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(0)));
    // Passing false only looks at the flag, so it can be read repeatedly. Passing true reads it
    // and clears it, so the fourth call finds it down.
    EXPECT_TRUE(m_system->TakeDeviceTestFailed(false));
    EXPECT_TRUE(m_system->TakeDeviceTestFailed(false));
    EXPECT_TRUE(m_system->TakeDeviceTestFailed(true));
    EXPECT_FALSE(m_system->TakeDeviceTestFailed(true));
    // A result of 1 raises the flag again, and the following 2 leaves it standing.
    m_activation.results = {1, 2};
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(0)));
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(0)));
    EXPECT_TRUE(m_system->TakeDeviceTestFailed(false));
    // With version class 0 the selection takes the "legacy" operation. It is the fourth call,
    // index 3, after one selection in the first part and two in the second.
    m_activation.versionClass = 0;
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(1)));
    ASSERT_EQ(m_activation.calls.size(), 4u);
    EXPECT_EQ(m_activation.calls[3].operation, "legacy");
}

TEST_F(KernelAudioSystem, ListingsDoNotPileUpAndIndicesFollowTheLatest)
{
    // A device that is not listed until its pins answer, in front of the
    // standard scene's.
    Load("device \\\\?\\HDAUDIO#FUNC_01&VEN_1#4&1#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\front\n"
         "pin in sink pcm\n");
    // While its pin count fails, this device is left out of the listing, so the first list has two
    // entries and the second has three.
    m_driver.Device(0).pinCountFails = true;
    Start();
    Listener listener;
    m_system->Advise(&listener);
    EXPECT_EQ(List().size(), 2u);
    m_driver.Device(0).pinCountFails = false;
    EXPECT_EQ(List().size(), 3u);
    // Had the second listing been added to the first, there would be five entries and index 3
    // would be accepted. With three entries the last valid index is 2.
    EXPECT_FALSE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(3)));
    NuvVariant usb;
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Text(usb, kUsb)));
    // The USB device was at index 1 in the first listing and is at 2 now that another device
    // stands in front of it. The event carries the new position.
    EXPECT_EQ(listener.events, (std::vector<std::pair<int, int32_t>>{{4, 2}}));
    m_system->Unadvise(&listener);
}

// An object a caller's VARIANT holds; it counts the releases.
struct HeldObject : IUnknown
{
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Counted separately from the references, so a test can tell exactly one release from none
        // or two. Nothing is deleted at zero because the object lives on the test's stack.
        ++releases;
        return --references;
    }
    ULONG references = 1; // the VARIANT's
    int releases = 0;
};

// Hands the object's initial reference over to the VARIANT. No AddRef is made, so one VariantClear
// brings the count to zero.
void Hold(VARIANT& value, HeldObject& object)
{
    ::VariantClear(&value);
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = &object;
}

TEST_F(KernelAudioSystem, ServedDeviceAndEmptyListing)
{
    Start();
    // What the caller's VARIANT held is cleared, not leaked or kept, whether
    // the driver serves a listed device or not.
    NuvVariant value;
    HeldObject offered;
    Hold(value.v, offered);
    // With no path served by the driver the call returns false, yet still fills in the first
    // listed device. Callers must not take false to mean that the value was left alone.
    EXPECT_FALSE(m_system->GetProperty(NuvAudioProperty::CurrentDevice, value.v));
    EXPECT_EQ(TextOf(value.v), kSpeaker);
    EXPECT_EQ(offered.releases, 1);
    EXPECT_TRUE(m_system->Open(GUID{}));
    // Once the driver serves a listed path, the same property returns true and gives that path
    // instead of the first one.
    m_driver.ServedPath(kSound) = kUsb;
    HeldObject served;
    Hold(value.v, served);
    EXPECT_TRUE(m_system->GetProperty(NuvAudioProperty::CurrentDevice, value.v));
    EXPECT_EQ(TextOf(value.v), kUsb);
    EXPECT_EQ(served.releases, 1);
}

TEST_F(KernelAudioSystem, NothingListed)
{
    Start(std::string("device \\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave\n"
                      "pin in sink pcm\nproduct {63BC331B-0DC7-441F-8590-2EA9319629B3}\n"));
    NuvVariant value;
    // The value is preset to the integer 7 so that any write to it would show. With nothing
    // listed, the failed query leaves both type and number as they were.
    V_VT(&value.v) = VT_I4;
    V_I4(&value.v) = 7;
    EXPECT_FALSE(m_system->GetProperty(NuvAudioProperty::CurrentDevice, value.v));
    EXPECT_EQ(V_VT(&value.v), VT_I4);
    EXPECT_FALSE(m_system->Open(GUID{}));
    // This query returns true even after the failed Open above, but leaves the 7 in place. After
    // opening an unknown type it returns false.
    EXPECT_TRUE(m_system->GetProperty(NuvAudioProperty::CurrentDeviceHasApo, value.v));
    EXPECT_EQ(V_I4(&value.v), 7);
    EXPECT_FALSE(m_system->Open(GuidFrom(L"{00000000-1111-2222-3333-444444444444}")));
    EXPECT_FALSE(m_system->GetProperty(NuvAudioProperty::CurrentDeviceHasApo, value.v));
    EXPECT_FALSE(m_system->GetProperty(NuvAudioProperty::MeterLevels, value.v));
    EXPECT_EQ(V_I4(&value.v), 7);
}

TEST_F(KernelAudioSystem, MeterBytes)
{
    Start();
    // At 327.67 per percent, 16384 is 50 percent and reads as byte 224, while 32767 is 100 percent
    // and reads as 255. The level 49151 is 150 percent and is held at 255, so it cannot spill into
    // the next channel's byte.
    const struct
    {
        int32_t level; // 327.67 per percent
        uint64_t byte;
    } cases[] = {{0, 0}, {16384, 224}, {32767, 255}, {49151, 255}};
    for (const auto& c : cases)
    {
        m_driver.SetPeakLevels(kSound, 0, {c.level, c.level});
        // With no levels at 3, the reading comes from those at 0.
        m_driver.SetPeakLevels(kSound, 3, {});
        NuvVariant value;
        ASSERT_TRUE(m_system->GetProperty(NuvAudioProperty::MeterLevels, value.v));
        EXPECT_EQ(V_VT(&value.v), VT_UI8);
        // Each channel takes one byte, the first in the lowest. Two channels at 224 give 224 + 224
        // * 256 = 57568.
        EXPECT_EQ(V_UI8(&value.v), c.byte | (c.byte << 8)) << c.level;
    }
    m_driver.SetPeakLevels(kSound, 0, {32767});
    // Levels are now present at both places and those at 3 win: the low byte is 224, not the 255
    // that the levels at 0 would give. The second channel goes into the byte above it.
    m_driver.SetPeakLevels(kSound, 3, {16384, 32767});
    NuvVariant value;
    ASSERT_TRUE(m_system->GetProperty(NuvAudioProperty::MeterLevels, value.v));
    EXPECT_EQ(V_UI8(&value.v), 224u | (255u << 8));
    // With a single level at 3, MeterLevels2 still succeeds and reads 0.
    m_driver.SetPeakLevels(kSound, 3, {32767});
    ASSERT_TRUE(m_system->GetProperty(NuvAudioProperty::MeterLevels2, value.v));
    EXPECT_EQ(V_UI8(&value.v), 0u);
}

TEST_F(KernelAudioSystem, AdviseReportsTheSelection)
{
    Start();
    Listener first, second, stranger;
    m_system->Advise(&first);
    (void)List();
    // Neither Advise nor a listing reports anything while no device has been selected.
    EXPECT_TRUE(first.events.empty());
    // Removing a listener that was never added does no harm to the one that was.
    m_system->Unadvise(&stranger);
    ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(1)));
    m_system->Advise(&second);
    // The first listener has the event twice: once from the selection and once because adding the
    // second listener reports the current selection to both.
    EXPECT_EQ(first.events, (std::vector<std::pair<int, int32_t>>{{4, 1}, {4, 1}}));
    EXPECT_EQ(second.events, (std::vector<std::pair<int, int32_t>>{{4, 1}}));
    EXPECT_TRUE(stranger.events.empty());
}

TEST_F(KernelAudioSystem, WaveOutIdComesFromTheActivation)
{
    Start();
    m_activation.waveOutId = 3;
    EXPECT_EQ(m_system->GetWaveOutDeviceId(), 3u);
    (void)m_system->Open(GuidFrom(L"{00000000-1111-2222-3333-444444444444}"));
    // After the unknown type fails to open, the activation's 3 is no longer passed on and the
    // result has all bits set.
    EXPECT_EQ(m_system->GetWaveOutDeviceId(), 0xFFFFFFFFu);
}

// --- The hive ----------------------------------------------------------------

TEST_F(KernelAudioSystem, HiveCarriesValuesBothWaysAndNoEcho)
{
    Start();
    // Speaker mask 63 with geometry 20 reads as "AURGLOB-External Surround".
    m_driver.Seed(kSound, SimKsKey::Plain(0, 7), 63);
    m_driver.Seed(kSound, SimKsKey::Node(34, 4), 20);
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    Panel panel;
    // The panel must be registered before the controller is added, since adding it is what sends
    // out the first batch.
    hive.RegisterHandler(&panel);
    NuvStringList names;
    ASSERT_TRUE(m_system->GetControlNames(names));
    m_driver.ClearRequests();
    hive.AddController(m_system.get());
    ASSERT_EQ(panel.batches.size(), 1u);
    EXPECT_FALSE(panel.batches[0].empty());
    // Adding a controller may read from the driver but must not write. Searching backwards from
    // position 0 matches only at the start of the line, so npos means that the line does not begin
    // with "set ".
    for (const SimKsRequest& request : m_driver.Requests())
        EXPECT_EQ(request.line.rfind("set ", 0), std::string::npos) << request.line;

    m_driver.ClearRequests();
    NuvUTSControlSettings batch{NuvUTSControlValue("GKERN-Enable Auto Technology", 0)};
    // The opposite direction: a value set through the hive must cause driver requests.
    hive.SetControlValues(batch, nullptr);
    EXPECT_FALSE(Take().empty());

    panel.batches.clear();
    m_system->RefreshControls({"AURGLOB-Speaker Type"});
    ASSERT_EQ(panel.batches.size(), 1u);
    ASSERT_EQ(panel.batches[0].size(), 1u);
    // The seeded mask 63 and geometry 20 together read as speaker type 5. The batch holds just the
    // one control that was asked for.
    EXPECT_EQ(panel.batches[0][0].m_intValue, 5);
    for (const SimKsRequest& request : m_driver.Requests())
        EXPECT_EQ(request.line.rfind("set ", 0), std::string::npos) << request.line;
    EXPECT_EQ(m_driver.Value(kSound, SimKsKey::Node(34, 4)), 20);

    // The hive is shared by the whole process and outlives the test, so the system and the panel
    // must be taken out before they are destroyed.
    hive.RemoveController(m_system.get());
    hive.UnregisterHandler(&panel);
}

// A panel that sets values of its own while the back end's refresh is handed
// round (as a panel does when a refreshed switch changes what it shows).
struct ActingPanel : NuvBasicUTSControlHandler
{
    bool OnSetValues(const NuvUTSControlSettings& batch, const void*) override
    {
        batches.push_back(batch);
        // Runs inside the hive's call, while the refresh is still under way. Calling an empty
        // std::function would throw, hence the check.
        if (act)
            act();
        return true;
    }
    std::function<void()> act;
    std::vector<NuvUTSControlSettings> batches;
};

TEST_F(KernelAudioSystem, TheRefreshHoldsBackOnlyItsOwnValues)
{
    Start();
    m_driver.Seed(kSound, SimKsKey::Plain(0, 7), 63);
    m_driver.Seed(kSound, SimKsKey::Node(34, 4), 20);
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    hive.AddController(m_system.get());
    ActingPanel panel;
    hive.RegisterHandler(&panel);
    // Both start as the opposite of what is expected, so the test also fails if the panel is never
    // called.
    bool otherSent = false, unknownSent = true;
    panel.act = [&] {
        otherSent = m_system->SetControl(NuvUTSControlValue("GKERN-Enable Auto Technology", 1));
        unknownSent = m_system->SetControl(NuvUTSControlValue("GKERN-No Such Control", 1));
    };
    m_driver.ClearRequests();
    m_system->RefreshControls({"AURGLOB-Speaker Type"});
    ASSERT_EQ(panel.batches.size(), 1u);
    ASSERT_EQ(panel.batches[0].size(), 1u);
    EXPECT_TRUE(otherSent);
    EXPECT_FALSE(unknownSent) << "a value no controller takes is not reported done";
    Lines sets;
    for (const std::string& line : Take())
    {
        // Reads are allowed during the refresh, so only the lines that begin with "set " are
        // counted.
        if (line.rfind("set ", 0) == 0)
            sets.push_back(line);
    }
    // The panel's value reached the driver; the refreshed speaker type was
    // not written back.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(m_driver.Value(kSound, SimKsKey::Node(34, 4)), 20);
    EXPECT_EQ(m_driver.Value(kSound, SimKsKey::Plain(0, 7)), 63);

    // Outside a refresh nothing is held back.
    EXPECT_TRUE(m_system->SetControl(panel.batches[0][0]));
    EXPECT_FALSE(Take().empty());
    hive.RemoveController(m_system.get());
    hive.UnregisterHandler(&panel);
}

// --- Life ---------------------------------------------------------------------

TEST_F(KernelAudioSystem, TwoBackEndsLiveApart)
{
    Start();
    auto second = std::make_unique<NuvKernelAudioSystem>();
    // Only the first system is destroyed. Method 1 then counts one call on each of the two
    // devices, and the second system can still list devices and answer queries.
    m_system.reset();
    EXPECT_EQ(m_driver.MethodCount(kSound, 1), 1);
    EXPECT_EQ(m_driver.MethodCount(kSound + 1, 1), 1);
    std::vector<NuvAudioDeviceEntry> list;
    second->GetDevices(list, false);
    EXPECT_EQ(list.size(), 2u);
    NuvVariant value;
    EXPECT_FALSE(second->GetProperty(NuvAudioProperty::CurrentDevice, value.v));
    EXPECT_EQ(TextOf(value.v), kSpeaker);
    second.reset();
    // With both systems gone, no driver handle may remain open.
    EXPECT_EQ(m_driver.OpenHandles(), 0u);
}

// --- The window ---------------------------------------------------------------

class KernelBackEndWindow : public KernelAudioSystem
{
};

TEST_F(KernelBackEndWindow, CopiedDataFromAnotherProcess)
{
    Start();
    Listener listener;
    m_system->Advise(&listener);
    // Each case breaks one condition: a path that is not listed, a text without its closing null,
    // and a dwData other than 949. Each must be answered with 0 and leave no event and no
    // activation call.
    const struct
    {
        const wchar_t* dwData;
        const wchar_t* form;
        std::wstring text;
        int answer;
    } cases[] = {
        {L"949", L"terminated", L"\\\\?\\none", 0},
        {L"949", L"unterminated", kUsb, 0},
        {L"950", L"terminated", kUsb, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuvtest::RunSelf(kChildSwitch, {L"copydata", Window(), c.dwData, c.form, c.text}, true), c.answer)
            << WideToUtf8(c.text);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(m_activation.calls.empty());
    // The test takes no listing beforehand, so a path that arrives this way is accepted without
    // one. Only this message meets all the conditions, and the answer 1 comes back as the child's
    // exit code.
    EXPECT_EQ(nuvtest::RunSelf(kChildSwitch, {L"copydata", Window(), L"949", L"terminated", kUsb}, true), 1);
    EXPECT_EQ(listener.events, (std::vector<std::pair<int, int32_t>>{{4, 1}}));
    EXPECT_EQ(m_driver.ServedPath(kSound), std::wstring(kUsb));
    m_system->Unadvise(&listener);
}

TEST_F(KernelBackEndWindow, PrivateAndSystemMessages)
{
    Start();
    (void)List();
    // The listing above has two devices, so index 1 is taken and index 2 refused. WM_DEVICECHANGE
    // is answered with 1 for 0x8000 and with 0 for 7.
    const struct
    {
        UINT message;
        const wchar_t* wParam;
        int answer;
    } cases[] = {
        {kNuvKernelMsgSelectByIndex, L"1", 1},
        {kNuvKernelMsgSelectByIndex, L"2", 0},
        {WM_QUERYENDSESSION, L"0", 1},
        {WM_DEVICECHANGE, L"0x8000", 1},
        {WM_DEVICECHANGE, L"7", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuvtest::RunSelf(kChildSwitch, {L"send", Window(), std::to_wstring(c.message), c.wParam}, true),
                  c.answer)
            << c.message << " " << WideToUtf8(c.wParam);
    // The USB device chosen by the first case is still served, so neither the refused index nor
    // the system messages changed the selection.
    EXPECT_EQ(m_driver.ServedPath(kSound), std::wstring(kUsb));
}

TEST_F(KernelBackEndWindow, SelectionsArrivingDuringABatchWaitForItsEnd)
{
    Start();
    (void)List();
    // The event of the new device must meet no batch: the panels answer it
    // with batches of their own, which a busy hive would drop.
    struct BatchWitness : Listener
    {
        void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override
        {
            Listener::OnAudioSystemEvent(event, value);
            // Stays true once set, so a single event that meets a batch is enough to fail the
            // test.
            duringBatch = duringBatch || NuvControlBatchInProgress();
        }
        bool duringBatch = false;
    };
    // Another program's message arrives while a listener of the hive waits
    // on another program (as the tray icon's update waits on Explorer).
    struct WaitingPanel : NuvBasicUTSControlHandler
    {
        bool OnSetValues(const NuvUTSControlSettings&, const void*) override
        {
            // The child runs inside the hive's call, so its message reaches the window while the
            // batch is still in progress. That is the situation under test.
            answer = nuvtest::RunSelf(kChildSwitch, message, true);
            return true;
        }
        std::vector<std::wstring> message;
        // Neither 0 nor 1, so a panel that was never called cannot pass for an answered message.
        int answer = -1;
    };
    const struct
    {
        const char* name;
        std::vector<std::wstring> message;
    } cases[] = {
        {"copied data", {L"copydata", Window(), L"949", L"terminated", kUsb}},
        {"index message", {L"send", Window(), std::to_wstring(kNuvKernelMsgSelectByIndex), L"1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the speakers, so that the later change to the USB device shows
        // even after the case before selected it.
        ASSERT_TRUE(m_system->SetProperty(NuvAudioProperty::CurrentDevice, Index(0)));
        BatchWitness listener;
        m_system->Advise(&listener);
        // Advise reports the current selection straight away. That event is dropped, so the list
        // holds only what the child's message causes.
        listener.events.clear();
        WaitingPanel panel;
        panel.message = c.message;
        NuvUTSControlHive::Instance().RegisterHandler(&panel);
        NuvUTSControlHive::Instance().SetControlValues({NuvUTSControlValue("AURGLOB-Global Enable", 1)}, nullptr);
        NuvUTSControlHive::Instance().UnregisterHandler(&panel);
        // The sender is told 1 at once, although the selection has only been put off: the driver
        // still serves the speakers and no event has gone out.
        EXPECT_EQ(panel.answer, 1);
        EXPECT_EQ(m_driver.ServedPath(kSound), std::wstring(kSpeaker));
        EXPECT_TRUE(listener.events.empty());

        // Once the batch is over, and after the spacing of the case before.
        EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return !listener.events.empty(); }, 5000));
        // Exactly one event, so the delayed selection is carried out once. By then the driver
        // serves the USB path.
        EXPECT_EQ(listener.events, (std::vector<std::pair<int, int32_t>>{{4, 1}}));
        EXPECT_FALSE(listener.duringBatch);
        EXPECT_EQ(m_driver.ServedPath(kSound), std::wstring(kUsb));
        // The listener lives only for this pass of the loop, so it must be removed before it is
        // destroyed.
        m_system->Unadvise(&listener);
    }
}

// --- Wine ---------------------------------------------------------------------

TEST(KernelBackEndWine, RealDriverLayerListsNothing)
{
    // The order matters: the scope refers to the activation, and the system, declared last, is
    // destroyed while both still exist.
    SimKernelActivation activation;
    ScopedKernelActivation scope(activation);
    NuvKernelAudioSystem system;
    EXPECT_FALSE(system.Open(GUID{}));
    std::vector<NuvAudioDeviceEntry> list;
    system.GetDevices(list, false);
    EXPECT_TRUE(list.empty());
    // The window exists even where no device can be opened or listed.
    EXPECT_NE(system.Window(), nullptr);
}

// A dsound.dll in the program's own folder, which a load by a bare name
// searches first, is never the one loaded. The program runs again from a
// scratch folder, with the fake beside it, under a name of its own: Wine is
// told (for that name only) to prefer a DLL it finds to its own DirectSound,
// which it would otherwise load under the found file's name. Where the loader
// refuses the system-folder flag, DirectSound still comes from that folder.
TEST(KernelBackEndWine, DirectSoundComesFromTheSystemFolderOnly)
{
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::wstring built(self);
    // Adding 1 keeps the last backslash in the folder part. The fake is built into a subfolder,
    // away from the test program, and is placed beside a program only in the scratch folder.
    const std::wstring fake = built.substr(0, built.find_last_of(L'\\') + 1) + L"fake-dsound\\dsound.dll";
    nuv::testing::ScratchFolder folder(L"dsound");
    ASSERT_TRUE(folder.IsReady());
    // The process id makes the name differ between test programs running at the same time, so each
    // has its own registry key below.
    const std::wstring name = L"nuv-dsound-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
    const std::wstring program = folder.File(name);
    // A hard link avoids copying the program but works only within one volume; the copy covers the
    // other cases.
    ASSERT_TRUE(::CreateHardLinkW(program.c_str(), built.c_str(), nullptr) ||
                ::CopyFileW(built.c_str(), program.c_str(), TRUE));
    ASSERT_TRUE(::CopyFileW(fake.c_str(), folder.File(L"dsound.dll").c_str(), TRUE));

    const std::wstring appKey = L"Software\\Wine\\AppDefaults\\" + name;
    {
        HKEY raw = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (appKey + L"\\DllOverrides").c_str(), 0, nullptr, 0,
                                    KEY_SET_VALUE, nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        // Closes the key at the end of this block, before a child is started.
        nuv::ScopedRegKey key(raw);
        const wchar_t order[] = L"native,builtin";
        // The size is in bytes and includes the closing null, as REG_SZ data should: 14 characters
        // and the null make 30 bytes.
        ASSERT_EQ(::RegSetValueExW(key.Get(), L"dsound", 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                                   sizeof order),
                  ERROR_SUCCESS);
    }
    // The first pass gives the child the task "dsound" alone, the second "dsound refused". The
    // leading blank separates the two words on the command line.
    for (const wchar_t* loader : {L"", L" refused"})
    {
        // The quotes keep a folder name with blanks in one piece, so that the switch is still the
        // child's first argument.
        std::wstring command = L"\"" + program + L"\" " + kChildSwitch + L" dsound" + loader;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // Stays 99 when the child cannot be started or does not finish in time, which keeps those
        // failures apart from the child's own codes.
        DWORD answer = 99;
        // CreateProcessW may write into the command line, so it gets the string's own writable
        // buffer and not a constant.
        if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
        {
            // CreateProcessW hands over two handles, and both must be closed even though only the
            // process is waited for.
            nuv::ScopedHandle child(process.hProcess);
            nuv::ScopedHandle thread(process.hThread);
            if (::WaitForSingleObject(child.Get(), 30000) == WAIT_OBJECT_0)
                ::GetExitCodeProcess(child.Get(), &answer);
            else
                ::TerminateProcess(child.Get(), 98);
        }
        EXPECT_EQ(answer, 0u) << testing::PrintToString(std::wstring(loader))
                              << " 1: the dsound.dll beside the program was loaded; 2: DirectSound listed nothing";
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, appKey.c_str());
}

// Vista and Windows 7 without KB2533623 refuse the system-folder flag: the
// names still come, from dsound.dll by its full path in the system folder.
TEST(KernelBackEndWine, DirectSoundIsListedWhereTheLoaderRefusesTheSystemFolderFlag)
{
    nuv::testing::RecordingLoader loader(true);
    std::vector<NuvDirectSoundDescription> pairs;
    EXPECT_TRUE(ListDirectSoundDescriptions(pairs));
    EXPECT_FALSE(pairs.empty());
    // Two requests show that the refused flag led to exactly one further attempt. The second must
    // name the full path in the system folder, since a bare name could find a DLL elsewhere.
    ASSERT_EQ(loader.Requests().size(), 2u) << "the flag, then the full path";
    EXPECT_EQ(loader.Requests()[1].name, nuv::testing::SystemFolderFile(L"dsound.dll"));
}

TEST(KernelBackEndWine, RealDirectSoundListsPairs)
{
    std::vector<NuvDirectSoundDescription> pairs;
    ASSERT_TRUE(DirectSoundList().ListDirectSoundDescriptions(pairs));
    // Wine's pairs carry no device path: nothing is named through them.
    NuvKernelDisplayNameTable table;
    const std::wstring path = kSpeaker;
    table.Build({path});
    // A preset text shows whether Lookup writes to the name. The path given to Build is found, so
    // the call returns true, but the name comes back empty because no pair matched it.
    std::wstring name = L"untouched";
    EXPECT_TRUE(table.Lookup(path, name));
    EXPECT_EQ(name, L"");
}
} // namespace
