// One buffer played to its end: the bounded wait, over the simulated waveOut
// devices and clock, and the dialog's test sound on Wine's own device.
#include <gtest/gtest.h>

#include <vector>

#include "KernelMediaTestSupport.h"
#include "NuvDeviceSelectDlg.h"
#include "NuvWaveApi.h"
#include "NuvWavePlayback.h"

namespace
{
// A block is one 16-bit channel, 2 bytes, so a second takes 44100 x 2 = 88200 bytes and the
// default 8820 bytes of Play last 100 ms.
WAVEFORMATEX MonoFormat()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 88200;
    return format;
}

class WavePlayback : public SimMediaTest
{
protected:
    // Two devices are loaded so that index 1, the one these tests set up and play on, exists.
    void SetUp() override { Load("waveout -\nwaveout -\n"); }

    // The samples are all zero because the expectations depend on their length alone. They live in
    // the fixture, so the memory outlasts the call.
    NuvWavePlayResult Play(DWORD bytes = 8820)
    {
        m_buffer.assign(bytes, 0);
        return NuvPlayWaveBuffer(1, MonoFormat(), m_buffer.data(), bytes);
    }

    std::vector<uint8_t> m_buffer;
};

TEST_F(WavePlayback, WaitsWhileTheBufferPlays)
{
    // Each poll that finds the buffer still playing costs one 10 ms pause, so 3 polls give three
    // pause lines. A buffer that ends by itself leaves no reset line.
    Media().WaveOuts()[1].playingPolls = 3;
    EXPECT_EQ(Play(), NuvWavePlayResult::Played);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"waveout open 1 1 44100 16", "waveout write 1 8820", "pause 10",
                                                 "pause 10", "pause 10"}));
}

TEST_F(WavePlayback, ABufferThatNeverEndsIsResetAfterItsDurationAndTwoSeconds)
{
    Media().WaveOuts()[1].neverEnds = true;
    const ULONGLONG start = Media().Clock();
    EXPECT_EQ(Play(8820), NuvWavePlayResult::Played) << "prepared and written counts as played";
    const ULONGLONG waited = Media().Clock() - start;
    EXPECT_GE(waited, 2100u); // 100 ms of sound and the 2 s slack
    // The wait advances in 10 ms pauses, so it may overshoot its limit a little; 20 ms is the room
    // given for that.
    EXPECT_LT(waited, 2100u + 20u);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "waveout reset 1");
    // All lines but the open, the write and the final reset must be pauses.
    EXPECT_EQ(Count("pause 10"), lines.size() - 3);
}

TEST_F(WavePlayback, AnotherUnprepareErrorEndsTheWaitAtOnce)
{
    Media().WaveOuts()[1].unprepareError = MMSYSERR_INVALPARAM;
    // With 50 polls still to go, an error mistaken for "still playing" would show up as pause
    // lines; the log must hold none.
    Media().WaveOuts()[1].playingPolls = 50;
    EXPECT_EQ(Play(), NuvWavePlayResult::Played);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"waveout open 1 1 44100 16", "waveout write 1 8820",
                                                 "waveout reset 1"}));
}

TEST_F(WavePlayback, FailuresOfOpenPrepareAndWrite)
{
    // Each fault is cleared before the next is set, so every call fails at one stage only. A
    // failed open logs nothing, while the prepare and write failures each leave their open line:
    // two lines for three calls.
    Media().WaveOuts()[1].openFails = true;
    EXPECT_EQ(Play(), NuvWavePlayResult::OpenFailed);
    Media().WaveOuts()[1].openFails = false;
    Media().WaveOuts()[1].prepareFails = true;
    EXPECT_EQ(Play(), NuvWavePlayResult::NotPlayed);
    Media().WaveOuts()[1].prepareFails = false;
    Media().WaveOuts()[1].writeFails = true;
    EXPECT_EQ(Play(), NuvWavePlayResult::NotPlayed);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"waveout open 1 1 44100 16", "waveout open 1 1 44100 16"}));
    // The teardown checks that every opened device was closed.
}

class TestSound : public WavePlayback
{
};

TEST_F(TestSound, PlaysTheProgramsSoundMonoAt44100)
{
    NuvDeviceSelectDlg dialog(nullptr);
    ASSERT_TRUE(dialog.LoadTestSound());
    EXPECT_TRUE(dialog.PlayTestSound(1));
    // 44100 bytes at 88200 bytes a second are half a second of sound.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"waveout open 1 1 44100 16", "waveout write 1 44100"}));
}

TEST_F(TestSound, AnOpenThatFailsPlaysNothing)
{
    NuvDeviceSelectDlg dialog(nullptr);
    ASSERT_TRUE(dialog.LoadTestSound());
    Media().WaveOuts()[1].openFails = true;
    EXPECT_FALSE(dialog.PlayTestSound(1));
    // Only devices 0 and 1 are loaded, so 7 fails for its number and not for the openFails flag.
    EXPECT_FALSE(dialog.PlayTestSound(7));
    EXPECT_EQ(Lines(), std::vector<std::string>());
}

// Wine's waveOut device 0 (the rig's ALSA null device) plays the sound; the
// wait is bounded by the sound's half second and the 2 s slack.
TEST(TestSoundOnWine, PlaysOnTheRigsDeviceZero)
{
    NuvDeviceSelectDlg dialog(nullptr);
    ASSERT_TRUE(dialog.LoadTestSound());
    ASSERT_GT(WaveApi().WaveOutGetNumDevs(), 0u) << "the rig has no waveOut device";
    EXPECT_TRUE(dialog.PlayTestSound(0));
}
} // namespace
