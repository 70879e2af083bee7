// The device activation over the simulated driver and its media side: the
// driver's waveOut device, the playback test, the default endpoint, the
// chosen device's volume, the pre-Vista path, the endpoint match, and the
// real layers under Wine.
#include <gtest/gtest.h>

#include <endpointvolume.h>

#include "KernelMediaTestSupport.h"
#include "NuvCoreAudio.h"
#include "NuvDefaultEndpoint.h"
#include "NuvDeviceActivation.h"
#include "NuvDeviceTypeTable.h"
#include "NuvKernelActivation.h"
#include "NuvKernelAudioSystem.h"
#include "NuvScopedSeam.h"
#include "NuvUTSControllerKernel.h"
#include "NuvWaveApi.h"

namespace
{
// Runs the activation of a chosen device, a playback test followed by the switch of the default
// device and the raising of the volume, against the simulated driver and media. The fixture loads
// the standard scene and opens a controller on the Sound device; a test then names the served
// device, sets failures, and compares the result code with the media lines in their order. A
// second fixture repeats this for the path before Vista. The last tests go through the whole audio
// back end and through the real Windows layers.
constexpr const char* kSpeakerPath =
    "\\\\?\\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\speaker";
constexpr const char* kUsbPath =
    "\\\\?\\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\global";
// The ids are those of the standard scene, where the driver's endpoint is at index 0, the
// speakers' at 1 and the USB device's at 2. Tests below use both the ids and the indices.
const std::string kDriverEndpoint = "{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000004}";
const std::string kSpeakerEndpoint = "{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000001}";
const std::string kUsbEndpoint = "{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000002}";

class DeviceActivation : public SimMediaTest
{
protected:
    void SetUp() override
    {
        // The scene has to be loaded first, because the controller looks for its device in it.
        Load(SimKsStandardScene());
        SetWindowsVersionClassForTesting(2);
        ASSERT_TRUE(m_controller.Initialize(&kAurelSoundDeviceType, L"Aurel Sound Device"));
        // Drops the requests made by opening the controller, so the tests see only those of the
        // activation.
        m_driver.ClearRequests();
    }
    void TearDown() override
    {
        // Closed while the simulated driver it talks to is still in place.
        m_controller.Close();
        SimMediaTest::TearDown();
    }

    // The driver serves the standard scene's device of that path.
    void Serve(const char* path) { m_driver.ServedPath(SoundDevice()) = Utf8ToWide(path); }
    // The Sound device is the fourth of the standard scene, after the speakers, the USB device and
    // the microphone.
    size_t SoundDevice() const { return 3; }
    // The media lines: every line that is not a kernel request.
    std::vector<std::string> MediaLines() const
    {
        std::vector<std::string> media;
        for (const std::string& line : Lines())
        {
            for (const char* prefix : {"waveout ", "pause ", "default endpoint ", "endpoint ", "mixer "})
            {
                // True only for a prefix at the very start, so "default endpoint ..." is not taken
                // for an "endpoint " line.
                if (line.rfind(prefix, 0) == 0)
                {
                    media.push_back(line);
                    break;
                }
            }
        }
        return media;
    }

    NuvUTSControllerKernel m_controller;
};

TEST_F(DeviceActivation, FindsTheDriversWaveOutDevice)
{
    EXPECT_EQ(GetDriverWaveOutId(&m_controller), 1u);
    // waveOut 0 now carries the wanted GUID as well and would win as the lower number, but its
    // capabilities cannot be read, so the answer has to stay 1.
    Media().WaveOuts()[0].product = kAurelSoundDeviceType;
    Media().WaveOuts()[0].capsFail = true;
    EXPECT_EQ(GetDriverWaveOutId(&m_controller), 1u) << "a device whose caps fail is passed over";
    // Takes the GUID from the last device that could match, which leaves the value for none,
    // 0xFFFFFFFF.
    Media().WaveOuts()[1].product.reset();
    EXPECT_EQ(GetDriverWaveOutId(&m_controller), 0xFFFFFFFFu);
    EXPECT_EQ(GetDriverWaveOutId(nullptr), 0xFFFFFFFFu);
    // waveOut 1 now reports a zero GUID, so a bare comparison would find it; a null type has to be
    // refused before the search.
    EXPECT_EQ(NuvFindWaveOutByProduct(GUID_NULL), 0xFFFFFFFFu) << "a null type matches a device without a GUID";
}

TEST_F(DeviceActivation, FivePlaybackFailuresTouchNothingElse)
{
    Serve(kSpeakerPath);
    Media().WaveOuts()[1].openFails = true;
    EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kPlaybackTestFailed);
    // Each of the five attempts ends in a pause of 1000 ms, the last one too. The simulated clock
    // only advances, so the test does not wait. A failed open adds no line of its own.
    EXPECT_EQ(MediaLines(), std::vector<std::string>(5, "pause 1000"));
    // Level and mute are still those of the scene, 0.50 and muted.
    EXPECT_FLOAT_EQ(Media().FindEndpoint(Utf8ToWide(kSpeakerEndpoint))->level, 0.5f);
    EXPECT_TRUE(Media().FindEndpoint(Utf8ToWide(kSpeakerEndpoint))->muted);
}

TEST_F(DeviceActivation, SucceedsAtTheSecondAttempt)
{
    Media().WaveOuts()[1].openFails = true;
    // Passes each call on to the simulated clock, and repairs the waveOut device during the pause,
    // which falls between the first attempt and the second.
    struct Reopen : INuvWaitClock
    {
        SimKsMedia* media;
        void Sleep(DWORD milliseconds) override
        {
            media->Sleep(milliseconds);
            media->WaveOuts()[1].openFails = false;
        }
        ULONGLONG Now() override { return media->Now(); }
    } clock;
    clock.media = &Media();
    {
        // Bound to the inner block, so the seam is undone while clock still exists.
        nuv::testing::ScopedSeam reopen(&SetWaitClockForTesting, &clock, &WaitClock());
        EXPECT_EQ(RunPlaybackTest(m_controller), INuvKernelActivation::kDone);
    }
    EXPECT_EQ(MediaLines(),
              (std::vector<std::string>{"pause 1000", "waveout open 1 2 44100 16", "waveout write 1 2048"}));
}

TEST_F(DeviceActivation, ABufferThatNeverEndsIsResetAndPasses)
{
    // Every unprepare reports the buffer still playing, so only a reset after the time limit can
    // end the wait. The limit is reached on the simulated clock.
    Media().WaveOuts()[1].neverEnds = true;
    EXPECT_EQ(RunPlaybackTest(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(Count("waveout reset 1"), 1u);
    // No pause between attempts means the first one already counted as passed.
    EXPECT_EQ(Count("pause 1000"), 0u);
}

struct VolumeCase
{
    const char* served;
    std::string endpoint;
    bool readFails;
    // The level expected after the run, not the one it starts from.
    float level;
    std::vector<std::string> volumeLines;
};

TEST_F(DeviceActivation, SwitchesTheDefaultAndRaisesTheChosenDevice)
{
    // A level below 0.80 is raised to it, one above is written back as it was: the speakers go
    // from 0.50 to 0.80, the USB endpoint stays at 0.90. When the level cannot be read, the
    // speakers keep 0.50 and only lose the mute.
    const VolumeCase cases[] = {
        {kSpeakerPath, kSpeakerEndpoint, false, 0.8f,
         {"endpoint " + kSpeakerEndpoint + " mute 0", "endpoint " + kSpeakerEndpoint + " volume 0.80"}},
        {kUsbPath, kUsbEndpoint, false, 0.9f,
         {"endpoint " + kUsbEndpoint + " mute 0", "endpoint " + kUsbEndpoint + " volume 0.90"}},
        // No level read, none set; the endpoint is still unmuted.
        {kSpeakerPath, kSpeakerEndpoint, true, 0.5f, {"endpoint " + kSpeakerEndpoint + " mute 0"}},
    };
    for (const VolumeCase& c : cases)
    {
        SCOPED_TRACE(c.endpoint + (c.readFails ? " read fails" : ""));
        // The first case leaves the speakers raised and unmuted, and the third uses them again, so
        // each round starts from the same state.
        Media().Endpoints()[1].level = 0.5f;
        Media().Endpoints()[1].muted = true;
        Media().FindEndpoint(Utf8ToWide(c.endpoint))->readFails = c.readFails;
        Serve(c.served);
        m_driver.ClearRequests();
        EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kDone);
        // The order matters: the playback test comes first, then the driver's endpoint becomes the
        // default, and only then is the chosen device's endpoint unmuted and raised.
        std::vector<std::string> expected = {"waveout open 1 2 44100 16", "waveout write 1 2048",
                                             "default endpoint " + kDriverEndpoint + " role 0 slot 13"};
        expected.insert(expected.end(), c.volumeLines.begin(), c.volumeLines.end());
        EXPECT_EQ(MediaLines(), expected);
        const SimEndpoint* endpoint = Media().FindEndpoint(Utf8ToWide(c.endpoint));
        EXPECT_FALSE(endpoint->muted);
        EXPECT_FLOAT_EQ(endpoint->level, c.level);
        Media().FindEndpoint(Utf8ToWide(c.endpoint))->readFails = false;
    }
}

TEST_F(DeviceActivation, OnVistaTheVistaSetter)
{
    SetWindowsVersionClassForTesting(1);
    Serve(kUsbPath);
    EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(Count("default endpoint " + kDriverEndpoint + " role 0 slot 12"), 1u);
}

TEST_F(DeviceActivation, NoEndpointOfTheChosenDeviceIsDone)
{
    // Index 1 is the speakers' endpoint. With it gone there is no volume to raise, which is no
    // failure: the default is still switched and the result is kDone.
    Media().Endpoints().erase(Media().Endpoints().begin() + 1);
    Serve(kSpeakerPath);
    EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(LinesStarting("endpoint "), std::vector<std::string>());
    EXPECT_EQ(LinesStarting("default endpoint ").size(), 1u);
}

TEST_F(DeviceActivation, AVolumeInterfaceThatCannotBeHadIsSwitchFailed)
{
    // The endpoint is found here but gives no volume interface. Unlike a missing endpoint, that is
    // reported, although the default has been switched by then.
    Media().Endpoints()[1].volumeFails = true;
    Serve(kSpeakerPath);
    EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kSwitchFailed);
    EXPECT_EQ(LinesStarting("default endpoint ").size(), 1u) << "the switch still ran";
}

TEST_F(DeviceActivation, APolicyFailureStillRaisesTheVolume)
{
    // The result of the default switch does not decide the outcome: the volume is raised all the
    // same and the selection reports kDone.
    Media().policyMissing = true;
    Serve(kSpeakerPath);
    EXPECT_EQ(ApplyDeviceSelection(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(Count("endpoint " + kSpeakerEndpoint + " volume 0.80"), 1u);
}

// ---- The endpoint match -------------------------------------------------------

struct MatchCase
{
    const wchar_t* property;
    const wchar_t* path;
    bool matches;
};

// An endpoint's property holds the device path behind a short prefix and with another category
// GUID. The match leaves out that GUID and the case of letters and compares the rest, so
// "...#0000#{6994ad04-...}\wave" fits "...#0000#{65e8773e-...}\wave", while a tail of "\topology"
// does not. The Bluetooth case shows that the category is not simply the first braced group.
TEST_F(DeviceActivation, EndpointMatchesByTheClassGroup)
{
    const wchar_t* render = L"\\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave";
    const MatchCase cases[] = {
        {L"{2}.\\\\?\\root#media#0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave", render, true},
        {L"{2}.\\\\?\\root#media#0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\topology", render, false},
        {L"{2}.\\\\?\\ROOT#MEDIA#0000#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE", render, true},
        // A Bluetooth instance id holds braces of its own.
        {L"{2}.\\\\?\\bthenum#{0000110b-0000-1000-8000-00805f9b34fb}_vid&0001#7&1&0#"
         L"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\sink",
         L"\\\\?\\bthenum#{0000110b-0000-1000-8000-00805f9b34fb}_vid&0001#7&1&0#"
         L"{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\sink",
         true},
        // What Wine stores: a bare GUID text.
        {L"{5E0A0000-0000-4000-8000-0000000000AA}", render, false},
        {L"{2}.\\\\?\\root#media#0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave", L"", false},
    };
    Media().Endpoints().clear();
    for (const MatchCase& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.property));
        // Replaces the list, so FindRenderEndpoint has only the endpoint of this case to choose
        // from.
        Media().Endpoints().assign(1, SimEndpoint{L"{0.0.0.00000000}.{X}", 1.0f, false, c.property});
        IMMDevice* device = Media().NewDevice(L"{0.0.0.00000000}.{X}");
        EXPECT_EQ(EndpointMatches(device, c.path), c.matches);
        device->Release();
        EXPECT_EQ(FindRenderEndpoint(c.path) != nullptr, c.matches);
    }
    Media().Endpoints()[0].pathProperty.reset();
    EXPECT_EQ(FindRenderEndpoint(render), nullptr) << "no text, no match";
    // Puts back a property that matched in the loop, so the failure below comes from the property
    // store alone.
    Media().Endpoints()[0].pathProperty = cases[0].property;
    Media().Endpoints()[0].storeFails = true;
    EXPECT_EQ(FindRenderEndpoint(render), nullptr);
}

// ---- Before Vista ---------------------------------------------------------------

class LegacyActivation : public DeviceActivation
{
protected:
    void SetUp() override
    {
        DeviceActivation::SetUp();
        // Set after the base SetUp, which chooses class 2.
        SetWindowsVersionClassForTesting(0);
        Serve(kSpeakerPath);
    }
    SimMixer& Mixer() { return Media().Mixers()[0]; }
};

TEST_F(LegacyActivation, SetsThePreferredDeviceAndRaisesTheMixer)
{
    // The mixer starts at 0x1000 and is raised to 0x7FFF, then unmuted. Here the volume comes
    // before the mute, the other way round from the Core Audio path.
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(MediaLines(), (std::vector<std::string>{"waveout open 1 2 44100 16", "waveout write 1 2048",
                                                      "waveout preferred 1", "mixer Speakers (HD Audio) volume 0x7FFF",
                                                      "mixer Speakers (HD Audio) mute 0"}));
}

TEST_F(LegacyActivation, WaveOutZeroNeedsNoPreferredDevice)
{
    // Both waveOut devices now carry the driver's GUID and the lower number is taken. Device 0 is
    // already the preferred one, so no request is made.
    Media().WaveOuts()[0].product = kAurelSoundDeviceType;
    // Above the 0x7FFF of the raise, so no volume line may appear; the unmute still does.
    Mixer().volume = 0x8000;
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(LinesStarting("waveout preferred"), std::vector<std::string>());
    EXPECT_EQ(LinesStarting("mixer "), std::vector<std::string>{"mixer Speakers (HD Audio) mute 0"});
    EXPECT_EQ(Mixer().volume, 0x8000u) << "never lowered";
}

TEST_F(LegacyActivation, FailuresBeforeTheMixerAreSwitchFailed)
{
    Media().preferredFails = true;
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kSwitchFailed);
    Media().preferredFails = false;
    // No mixer has the name of the chosen device now, which is a failure here, while the later
    // path accepts a missing endpoint.
    Mixer().name = L"Another Device";
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kSwitchFailed);
    // Speaks for both failed runs, so it has to come before the third, which does write mixer
    // lines.
    EXPECT_EQ(LinesStarting("mixer "), std::vector<std::string>());
    Mixer().name = L"SPEAKERS (hd audio)";
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kDone) << "names compare without case";
}

TEST_F(LegacyActivation, AFailedTestStopsBeforeTheSwitch)
{
    Media().WaveOuts()[1].openFails = true;
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kPlaybackTestFailed);
    EXPECT_EQ(LinesStarting("waveout preferred"), std::vector<std::string>());
    EXPECT_EQ(LinesStarting("mixer "), std::vector<std::string>());
}

TEST_F(LegacyActivation, ADisconnectedLineEndsTheMixerStepsWithDone)
{
    // The mixer is found by name but its line is not connected: both volume and mute are left
    // alone, and the selection still counts as done.
    Mixer().disconnected = true;
    EXPECT_EQ(ApplyDeviceSelectionLegacy(m_controller), INuvKernelActivation::kDone);
    EXPECT_EQ(LinesStarting("mixer "), std::vector<std::string>());
    EXPECT_EQ(Mixer().volume, 0x1000u);
}

// ---- The back end over the real activation --------------------------------------

TEST_F(DeviceActivation, OneSelectionThroughTheBackEnd)
{
    // The back end is to reach the driver by itself, so the fixture's controller is closed and the
    // driver starts without a served path.
    m_controller.Close();
    m_driver.ServedPath(SoundDevice()).reset();
    NuvKernelAudioSystem system;
    std::vector<NuvAudioDeviceEntry> devices;
    // The selection below is an index into this list, so it is filled first.
    system.GetDevices(devices, false);
    ASSERT_GE(devices.size(), 2u);
    EXPECT_EQ(system.GetWaveOutDeviceId(), 1u);
    m_driver.ClearRequests();
    VARIANT index;
    VariantInit(&index);
    V_VT(&index) = VT_UI4;
    V_UI4(&index) = 0;
    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, index));
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    // The path has to reach the driver before anything is played, or the playback test would not
    // go through the newly chosen device.
    EXPECT_EQ(lines[0].rfind("set device path", 0), 0u) << lines[0];
    EXPECT_EQ(Count("waveout write 1 2048"), 1u);
    EXPECT_EQ(Count("default endpoint " + kDriverEndpoint + " role 0 slot 13"), 1u);
    EXPECT_EQ(Count("endpoint " + kSpeakerEndpoint + " volume 0.80"), 1u);
    EXPECT_FALSE(system.TakeDeviceTestFailed(false));
    V_UI4(&index) = 1;
    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, index));
    // Choosing the second device changes where the driver sends the sound, not the waveOut number
    // that programs play to.
    EXPECT_EQ(system.GetWaveOutDeviceId(), 1u) << "the sound always plays through the driver";
}

// ---- The real layers under Wine -------------------------------------------------

TEST(DeviceActivationOnWine, TheRealLayersFindNothingOfTheDriver)
{
    // Declared first and so destroyed last: the enumerator below is released before COM is closed,
    // also when an ASSERT leaves the test early.
    struct Com
    {
        Com() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~Com() { ::CoUninitialize(); }
    } com;
    SetWindowsVersionReaderForTesting(nullptr);
    EXPECT_EQ(GetWindowsVersionClass(), 2);
    EXPECT_EQ(NuvFindWaveOutByProduct(kAurelSoundDeviceType), 0xFFFFFFFFu);
    EXPECT_EQ(FindRenderEndpoint(L"\\\\?\\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\\wave"), nullptr);
    // Wine's endpoint, switched for real: no policy class is registered.
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator;
    ASSERT_EQ(NuvCreateDeviceEnumerator(enumerator.GetAddressOf()), S_OK);
    IMMDevice* endpoint = nullptr;
    // A machine without a render endpoint skips this step. Where there is one, the switch takes
    // over the reference, so nothing is released here.
    if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &endpoint)))
    {
        EXPECT_FALSE(SetDefaultAudioEndpoint(endpoint, NuvPolicyVariant::Later));
    }
    EXPECT_GT(WaveApi().MixerGetNumDevs(), 0u);
}
} // namespace
