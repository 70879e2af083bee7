/*
 * Turns the layout's position and dimension texts into an item rectangle and tells listeners about
 * the result. Each setter works out m_rect, with sums done in 64 bits and clamped to int32_t, and
 * ends in Notify. Notify marks the skin as changed only when the rectangle differs from the last
 * one told, but calls the active listeners either way. PlaceOnScreen uses the same evaluator with
 * the screen size as its reference.
 */
#include "NuvSkinningPlacement.h"

#include "NuvSkinChanges.h"

#include <algorithm>
#include <limits>

#include "NuvSkinText.h"

namespace
{
// Skin texts may carry any number; arithmetic on them saturates instead of
// overflowing.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
} // namespace

// With own 40 and reference 100 the free space is 60, so "50%" gives 30 and "right" gives 60. An
// item larger than its reference has negative free space: own 100 in 40 makes "center" -30.
int32_t EvaluateSkinExpression(const SkinPositionExpression& text, int32_t own, int32_t reference)
{
    const int64_t freeSpace = int64_t(reference) - own;
    if (text.size() >= 2)
    {
        if (text.find(L'%', 1) != std::wstring::npos)
            return Saturate(freeSpace * SkinLeadingInt(text.c_str()) / 100);
        // Either letter is enough, so "top" also ends here through its "p" and gets the same 0 as
        // in the keyword branch.
        if (text.find_first_of(L"px", 1) != std::wstring::npos)
            return SkinLeadingInt(text.c_str());
    }
    if (text == L"center")
        return Saturate(freeSpace / 2);
    if (text == L"left" || text == L"top")
        return 0;
    if (text == L"right" || text == L"bottom")
        return Saturate(freeSpace);
    return SkinLeadingInt(text.c_str());
}

void NuvSkinningPlacement::AddListener(INuvSkinningPlacementNotify* listener)
{
    // There is one entry per listener, so adding one twice still tells it once.
    m_listeners[listener] = listener != nullptr;
}

void NuvSkinningPlacement::RemoveListener(INuvSkinningPlacementNotify* listener)
{
    m_listeners[listener] = false;
}

void NuvSkinningPlacement::Notify()
{
    if (!(m_rect == m_shownRect))
    {
        // Stored before anyone is told, so a listener that sets the same rectangle again does not
        // count as another change.
        m_shownRect = m_rect;
        NuvSkinChanged();
    }
    // A listener may add or remove listeners, or change this placement again,
    // while it is told; std::map keeps the walk valid through that.
    const NuvSkinRect rect = m_rect;
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
        if (it->second)
            it->first->OnPlacementChanged(rect);
}

bool NuvSkinningPlacement::SetFromExpressions(const NuvSkinExpressionPair& position,
                                              const NuvSkinExpressionPair& dimensions,
                                              const INuvSkinningPlacement* parent)
{
    const NuvSkinRect base = parent ? parent->GetRect() : NuvSkinRect{};
    // Size comes first because the position is measured against the free space it leaves. A parent
    // at x 10 with width 200 puts a centred item of width 50 at 10 + 75 = 85. The zero reference
    // makes percentages and keywords give 0 as dimensions.
    m_rect.width = EvaluateSkinExpression(dimensions.horizontal, 0, 0);
    m_rect.height = EvaluateSkinExpression(dimensions.vertical, 0, 0);
    m_rect.x = Saturate(int64_t(base.x) + EvaluateSkinExpression(position.horizontal, m_rect.width, base.width));
    m_rect.y = Saturate(int64_t(base.y) + EvaluateSkinExpression(position.vertical, m_rect.height, base.height));
    Notify();
    return true;
}

bool NuvSkinningPlacement::SetPosition(int32_t x, int32_t y, const INuvSkinningPlacement* parent,
                                       SkinPlacementMode mode)
{
    const int32_t baseX = parent ? parent->GetX() : 0;
    const int32_t baseY = parent ? parent->GetY() : 0;
    if (mode != SkinPlaceVerticalOnly)
        m_rect.x = Saturate(int64_t(baseX) + x);
    if (mode != SkinPlaceHorizontalOnly)
        m_rect.y = Saturate(int64_t(baseY) + y);
    Notify();
    return true;
}

void NuvSkinningPlacement::SetRect(const NuvSkinRect& rect)
{
    m_rect = rect;
    Notify();
}

NuvSkinPoint PlaceOnScreen(const NuvSkinRect& rect, const NuvSkinExpressionPair& expressions, int32_t screenWidth,
                           int32_t screenHeight)
{
    // A rectangle 200 wide with x 5, centred on a screen 1000 wide, goes to 400 + 5 = 405.
    return {Saturate(int64_t(EvaluateSkinExpression(expressions.horizontal, rect.width, screenWidth)) + rect.x),
            Saturate(int64_t(EvaluateSkinExpression(expressions.vertical, rect.height, screenHeight)) + rect.y)};
}
