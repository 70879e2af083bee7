/*
 * Plays one buffer synchronously: open, prepare, write, wait, close. With no callback, the wait
 * learns that playback has ended by trying to unprepare the buffer. The header lives on the stack
 * and the data belongs to the caller, so the driver has to give both back before the function
 * returns.
 */
#include "NuvWavePlayback.h"

#include "NuvWaveApi.h"

namespace
{
constexpr DWORD kPollMilliseconds = 10;
constexpr ULONGLONG kWaitSlackMilliseconds = 2000;

ULONGLONG DurationMilliseconds(const WAVEFORMATEX& format, DWORD bytes)
{
    if (format.nAvgBytesPerSec == 0)
        return 0;
    // Widened first, since the product exceeds 32 bits from 4294968 bytes on. 88200 bytes at
    // 176400 per second give 500 ms, so the wait limit becomes 2500 ms.
    return static_cast<ULONGLONG>(bytes) * 1000 / format.nAvgBytesPerSec;
}

// True when the buffer came back with a clean unprepare.
bool WaitForBuffer(INuvWaveApi& wave, HWAVEOUT handle, WAVEHDR& header, ULONGLONG limit)
{
    INuvWaitClock& clock = WaitClock();
    const ULONGLONG start = clock.Now();
    for (;;)
    {
        const MMRESULT result = wave.WaveOutUnprepareHeader(handle, &header, sizeof(header));
        // Any other error also ends the wait, as false, and the caller then resets the device.
        if (result != WAVERR_STILLPLAYING)
            return result == MMSYSERR_NOERROR;
        if (clock.Now() - start >= limit)
            return false;
        clock.Sleep(kPollMilliseconds);
    }
}
} // namespace

NuvWavePlayResult NuvPlayWaveBuffer(UINT device, const WAVEFORMATEX& format, const uint8_t* data, DWORD bytes)
{
    INuvWaveApi& wave = WaveApi();
    HWAVEOUT handle = nullptr;
    if (wave.WaveOutOpen(&handle, device, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return NuvWavePlayResult::OpenFailed;

    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(data));
    header.dwBufferLength = bytes;
    const bool prepared = wave.WaveOutPrepareHeader(handle, &header, sizeof(header)) == MMSYSERR_NOERROR;
    // Written only if prepared, which waveOut requires.
    const bool written = prepared && wave.WaveOutWrite(handle, &header, sizeof(header)) == MMSYSERR_NOERROR;
    if (written)
    {
        if (!WaitForBuffer(wave, handle, header, DurationMilliseconds(format, bytes) + kWaitSlackMilliseconds))
        {
            (void)wave.WaveOutReset(handle);
            (void)wave.WaveOutUnprepareHeader(handle, &header, sizeof(header));
        }
    }
    else if (prepared)
    {
        (void)wave.WaveOutUnprepareHeader(handle, &header, sizeof(header));
    }
    (void)wave.WaveOutClose(handle);
    // A wait that timed out still counts as Played.
    return written ? NuvWavePlayResult::Played : NuvWavePlayResult::NotPlayed;
}
