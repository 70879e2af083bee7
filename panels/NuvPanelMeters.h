#pragma once
// The two level meters of a main panel: the APO's output levels (the back
// end's second meter pair, property 6) as percent, and the direct drawing
// that an opaque low-frame-rate window's meter timer (3001) does.
//
// How a panel calls it:
//   a paint event (no "LowFPS") -> NuvRefreshMeters(m_audioSystem, m_leftMeter, m_rightMeter)
//   WM_TIMER 3001               -> the same, then NuvDrawMeters(m_window, this, {&left, &right}, skipHidden)
//                                  (the Sound panel skips a hidden or minimised window)

#include <windows.h>

#include <cstdint>
#include <initializer_list>

class INuvAudioSystem;
class INuvEventHandler;
class NuvSkinnableMeter;

// The meter timer of an opaque low-frame-rate window.
constexpr UINT_PTR kNuvMeterTimerId = 3001;

// A meter byte as percent: byte / 255 * 100, truncated (0 to 100).
int32_t NuvMeterBytePercent(uint32_t level);

// Property 6's low byte to the left meter, the next byte to the right one;
// zero levels when the back end has none. Nothing without an audio system.
void NuvRefreshMeters(INuvAudioSystem* audio, NuvSkinnableMeter& left, NuvSkinnableMeter& right);

// Each meter bound to a placed item whose level changed since it was last
// drawn paints at once on a window DC, its rectangle then validated. With
// skipHidden nothing is drawn while the window is hidden or minimised.
void NuvDrawMeters(HWND window, INuvEventHandler* sender, std::initializer_list<NuvSkinnableMeter*> meters,
                   bool skipHidden);
