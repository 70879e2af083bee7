/*
 * Turns the audio system's packed level word into two percentages and paints changed meters
 * straight onto a window DC. Refreshing only hands the values to the meters; drawing later asks
 * each meter whether its level is already on screen, so a refresh has to come first for new levels
 * to show.
 */
#include "NuvPanelMeters.h"

#include "INuvSkinningItem.h"
#include "NuvAudioSystem.h"
#include "NuvSkinningPlacement.h"
#include "NuvSkinnableMeter.h"

// Level 128 gives 12800 / 255 = 50 and 255 gives exactly 100; the mask drops higher bits, so 256
// counts as 0.
int32_t NuvMeterBytePercent(uint32_t level)
{
    // Integer maths: l * 100 / 255 equals the truncated float for all 256 levels.
    return int32_t((level & 0xFF) * 100 / 255);
}

void NuvRefreshMeters(INuvAudioSystem* audio, NuvSkinnableMeter& left, NuvSkinnableMeter& right)
{
    if (!audio)
        return;
    VARIANT levels;
    ::VariantInit(&levels);
    audio->GetProperty(NuvAudioProperty::MeterLevels2, levels);
    uint64_t word = 0;
    VARIANT number;
    ::VariantInit(&number);
    // An empty or unconvertible value leaves word at 0, so both meters fall to zero. A word of
    // 0x80FF gives 100 on the left and 50 on the right.
    if (levels.vt != VT_EMPTY && SUCCEEDED(::VariantChangeType(&number, &levels, 0, VT_UI8)))
        word = number.ullVal;
    ::VariantClear(&number);
    ::VariantClear(&levels);
    left.SetValue(NuvMeterBytePercent(uint32_t(word & 0xFF)));
    right.SetValue(NuvMeterBytePercent(uint32_t((word >> 8) & 0xFF)));
}

void NuvDrawMeters(HWND window, INuvEventHandler* sender, std::initializer_list<NuvSkinnableMeter*> meters,
                   bool skipHidden)
{
    if (!window || (skipHidden && (::IsIconic(window) || !::IsWindowVisible(window))))
        return;
    // A level read again unchanged is on the screen already.
    bool changed = false;
    for (NuvSkinnableMeter* meter : meters)
        changed = changed || (meter && !meter->IsLevelDrawn());
    if (!changed)
        return;
    HDC dc = ::GetDC(window);
    if (!dc)
        return;
    for (NuvSkinnableMeter* meter : meters)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        if (!meter || meter->IsLevelDrawn() || !meter->GetItem(item) || !item || !item->GetPlacement(placement) ||
            !placement)
            continue;
        const NuvSkinRect r = placement->GetRect();
        const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
        ::InvalidateRect(window, &rect, FALSE);
        NuvSkinEvent paint;
        paint.sender = sender;
        paint.type = SkinEventPaint;
        // Points at the local dc, which is valid only until it is released below.
        paint.data = &dc;
        meter->HandleEvent(&paint);
        ::ValidateRect(window, &rect);
    }
    ::ReleaseDC(window, dc);
}
