/*
 * Forwards the back end's waveOut, mixer and timing calls to Windows through two replaceable
 * interfaces. Callers fetch the current implementation from WaveApi() or WaitClock() and use it
 * without knowing whether a test has put in its own. The forwarders pass arguments and result
 * codes on unchanged, so callers see winmm's own errors.
 */
#include "NuvWaveApi.h"

namespace
{
class RealWaveApi final : public INuvWaveApi
{
public:
    UINT WaveOutGetNumDevs() override { return ::waveOutGetNumDevs(); }
    MMRESULT WaveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS2W* caps, UINT size) override
    {
        // The cast passes the larger structure through the parameter type winmm declares. The two
        // share their leading fields, and size tells winmm how much it may fill.
        return ::waveOutGetDevCapsW(device, reinterpret_cast<WAVEOUTCAPSW*>(caps), size);
    }
    MMRESULT WaveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                         DWORD_PTR instance, DWORD flags) override
    {
        return ::waveOutOpen(out, device, format, callback, instance, flags);
    }
    MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override
    {
        return ::waveOutPrepareHeader(wave, header, size);
    }
    MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size) override
    {
        return ::waveOutWrite(wave, header, size);
    }
    MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override
    {
        // Returns WAVERR_STILLPLAYING while the buffer is queued; the playback wait polls on
        // exactly that code.
        return ::waveOutUnprepareHeader(wave, header, size);
    }
    MMRESULT WaveOutReset(HWAVEOUT wave) override { return ::waveOutReset(wave); }
    MMRESULT WaveOutClose(HWAVEOUT wave) override { return ::waveOutClose(wave); }
    MMRESULT WaveOutMessage(HWAVEOUT wave, UINT message, DWORD_PTR first, DWORD_PTR second) override
    {
        return ::waveOutMessage(wave, message, first, second);
    }

    UINT MixerGetNumDevs() override { return ::mixerGetNumDevs(); }
    MMRESULT MixerGetDevCaps(UINT_PTR mixer, MIXERCAPS2W* caps, UINT size) override
    {
        return ::mixerGetDevCapsW(mixer, reinterpret_cast<MIXERCAPSW*>(caps), size);
    }
    MMRESULT MixerOpen(HMIXER* out, UINT mixer, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) override
    {
        return ::mixerOpen(out, mixer, callback, instance, flags);
    }
    MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags) override
    {
        return ::mixerGetLineInfoW(mixer, line, flags);
    }
    MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags) override
    {
        return ::mixerGetLineControlsW(mixer, controls, flags);
    }
    MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) override
    {
        return ::mixerGetControlDetailsW(mixer, details, flags);
    }
    MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) override
    {
        // This call has no separate wide version, unlike the get above, because it takes no text.
        return ::mixerSetControlDetails(mixer, details, flags);
    }
    MMRESULT MixerClose(HMIXER mixer) override { return ::mixerClose(mixer); }
};

class SystemClock final : public INuvWaitClock
{
public:
    // The leading :: is needed: a plain Sleep would find this method and call itself without end.
    void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
    // A 64-bit count does not wrap after 49.7 days as the 32-bit tick count does, so differences
    // between two readings hold.
    ULONGLONG Now() override { return ::GetTickCount64(); }
};

RealWaveApi g_realWave;
// Points at the object above until a test replaces it. The slot owns nothing and has no lock.
INuvWaveApi* g_wave = &g_realWave;
SystemClock g_systemClock;
INuvWaitClock* g_clock = &g_systemClock;
} // namespace

INuvWaveApi& WaveApi()
{
    // The slot is read at each call; a reference kept from before a replacement still leads to the
    // old object.
    return *g_wave;
}

void SetWaveApiForTesting(INuvWaveApi* api)
{
    // The replacement is not copied or deleted: it must outlive its time in the slot.
    g_wave = api ? api : &g_realWave;
}

INuvWaitClock& WaitClock()
{
    return *g_clock;
}

void SetWaitClockForTesting(INuvWaitClock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}
