#pragma once
// One buffer played to its end on a waveOut device, through WaveApi() and
// WaitClock(): the driver's playback test and the dialog's test sound.

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

enum class NuvWavePlayResult
{
    OpenFailed,
    // Opened, but preparing or writing the buffer failed.
    NotPlayed,
    // Prepared and written: what both callers count as played.
    Played,
};

// Opens the device with the format (no callback), prepares and writes the
// buffer, waits for it, closes the device. The wait polls every 10 ms while
// the unprepare reports the buffer still playing, for at most the buffer's
// duration plus 2 s: the caller is the GUI thread, holding both back-end
// locks, and a driver that never returns the buffer must not hang it. A wait
// that did not end in a clean unprepare resets the device and unprepares once
// more before the close.
NuvWavePlayResult NuvPlayWaveBuffer(UINT device, const WAVEFORMATEX& format, const uint8_t* data, DWORD bytes);
