#pragma once
// The winmm calls of the kernel back end: waveOut for the playback test and
// the dialog's test sound, the mixer for the pre-Vista volume step. One
// process-wide slot like KsDeviceIo(), so the tests can serve a waveOut device
// of the driver, which no machine without the driver has.

#include <windows.h>
#include <mmsystem.h>

class INuvWaveApi
{
public:
    virtual ~INuvWaveApi() = default;

    virtual UINT WaveOutGetNumDevs() = 0;
    // WAVEOUTCAPS2W is 132 bytes; size says how much of it the caller has.
    virtual MMRESULT WaveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS2W* caps, UINT size) = 0;
    virtual MMRESULT WaveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                                 DWORD_PTR instance, DWORD flags) = 0;
    virtual MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) = 0;
    virtual MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size) = 0;
    virtual MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) = 0;
    virtual MMRESULT WaveOutReset(HWAVEOUT wave) = 0;
    virtual MMRESULT WaveOutClose(HWAVEOUT wave) = 0;
    virtual MMRESULT WaveOutMessage(HWAVEOUT wave, UINT message, DWORD_PTR first, DWORD_PTR second) = 0;

    virtual UINT MixerGetNumDevs() = 0;
    virtual MMRESULT MixerGetDevCaps(UINT_PTR mixer, MIXERCAPS2W* caps, UINT size) = 0;
    virtual MMRESULT MixerOpen(HMIXER* out, UINT mixer, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) = 0;
    virtual MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags) = 0;
    virtual MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags) = 0;
    virtual MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) = 0;
    virtual MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) = 0;
    virtual MMRESULT MixerClose(HMIXER mixer) = 0;
};

// Process-wide; winmm unless a test replaced it.
INuvWaveApi& WaveApi();
// Null puts winmm back.
void SetWaveApiForTesting(INuvWaveApi* api);

// The waits of the playback: pauses between attempts and the polls of a
// playing buffer. A simulated clock makes five one-second pauses free.
class INuvWaitClock
{
public:
    virtual ~INuvWaitClock() = default;
    virtual void Sleep(DWORD milliseconds) = 0;
    // Milliseconds since some fixed moment.
    virtual ULONGLONG Now() = 0;
};

INuvWaitClock& WaitClock();
// Null puts the system clock back.
void SetWaitClockForTesting(INuvWaitClock* clock);
