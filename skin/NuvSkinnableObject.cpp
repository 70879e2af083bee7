/*
 * Keeps a control's state bits, turns them into image names and holds the hit rectangle
 * arithmetic. SetStateFlag and ClearStateFlag work out a new state and hand it to the virtual
 * SetState, which relies on StoreState to save it and to show or hide the item. Derived controls
 * then call ApplyStateImage, which tries ever plainer names from the shared name table. NuvHitTest
 * stands apart from this and does its sums in 64 bits.
 */
#include "NuvSkinnableObject.h"

#include "NuvSkinChanges.h"

#include <algorithm>
#include <limits>
#include <map>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"

namespace
{
std::map<int32_t, std::wstring>& StateImageNames()
{
    // Built on first use. A map never moves its entries, so references handed out earlier survive
    // later insertions.
    static std::map<int32_t, std::wstring> names;
    return names;
}

// A corner from skin numbers, which may be anything: saturated, never wrapped.
int32_t CornerSum(int64_t a, int64_t b)
{
    // For example, 2147483647 + 10 stays 2147483647 instead of turning negative.
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::wstring ComposeStateImageName(int32_t flags)
{
    // Disabled wins over Hover and Off wins over On: 0x42 (Hover and Off) gives "Hover_Off", and
    // 0x62 gives "Disabled_Off".
    std::wstring name;
    if (flags & SkinStateDisabled)
        name = L"Disabled";
    else if (flags & SkinStateHover)
        name = L"Hover";
    const wchar_t* onOff = (flags & SkinStateOff) ? L"Off" : (flags & SkinStateOn) ? L"On" : nullptr;
    if (onOff)
    {
        if (!name.empty())
            name += L'_';
        name += onOff;
    }
    return name;
}
} // namespace

const std::wstring& SkinStateImageName(int32_t flags)
{
    auto& names = StateImageNames();
    auto found = names.find(flags);
    if (found == names.end())
        found = names.emplace(flags, ComposeStateImageName(flags)).first;
    return found->second;
}

void ResetSkinStateImageNames()
{
    StateImageNames().clear();
}

bool ApplyStateImage(INuvSkinningItem* item, int32_t flags)
{
    if (!item)
        return false;
    // Ordered from the most exact name to the plainest. For 0x41 the names are "Hover_On", "On",
    // "On" again and the empty name.
    const int32_t candidates[] = {
        flags,
        flags & ~(SkinStateDisabled | SkinStateHover),
        flags & ~(SkinStateDisabled | SkinStateHover | SkinStateOff),
        flags & ~(SkinStateDisabled | SkinStateHover | SkinStateOff | SkinStateOn),
    };
    for (const int32_t candidate : candidates)
    {
        const wchar_t* name = SkinStateImageName(candidate).c_str();
        INuvSkinningImage* image = nullptr;
        if (item->FindImage(image, name))
        {
            item->SelectImage(name);
            return true;
        }
    }
    // No name fits: no image selected, so the item draws its first one.
    item->SelectImage(SkinStateImageName(candidates[3]).c_str());
    return true;
}

bool NuvSkinnableObject::HandleEvent(NuvSkinEvent*)
{
    return false;
}

void NuvSkinnableObject::AttachItem(INuvSkinningItem*)
{
}

bool NuvSkinnableObject::GetItem(INuvSkinningItem*& item)
{
    item = nullptr;
    return false;
}

bool NuvSkinnableObject::StoreState(int32_t state)
{
    // m_state never holds SkinStateRefresh, so a state passed with that bit always gets past this
    // test, even when nothing else differs.
    if (state == m_state)
        return false;
    // A mere refresh is not reported as a change: with 0x02 stored, 0x8002 skips this call but
    // still returns true, so the caller applies its images again.
    if ((state & ~SkinStateRefresh) != m_state)
        NuvSkinChanged();
    m_state = state & ~SkinStateRefresh;
    INuvSkinningItem* item = nullptr;
    INuvSkinningDrawer* drawer = nullptr;
    // GetItem is virtual, so this reaches the item of the derived control; the base version
    // returns false and the state is only stored.
    if (GetItem(item) && item && item->GetDrawer(drawer) && drawer)
    {
        if (m_state & SkinStateHidden)
            drawer->Hide();
        else
            drawer->Show();
    }
    return true;
}

bool NuvSkinnableObject::SetState(int32_t state, bool)
{
    return StoreState(state);
}

bool NuvSkinnableObject::SetStateFlag(int32_t flags, bool update)
{
    int32_t current = GetState();
    // Flags that are only partly set go on, and the missing ones are added below.
    if ((current & flags) == flags)
        return false;
    // Only the exact single flag replaces its opposite: On added to 0x42 gives 0x41, whereas On
    // combined with another flag leaves Off set.
    if (flags == SkinStateOn)
        current &= ~SkinStateOff;
    else if (flags == SkinStateOff)
        current &= ~SkinStateOn;
    return SetState(current | flags, update);
}

bool NuvSkinnableObject::ClearStateFlag(int32_t flags, bool update)
{
    const int32_t current = GetState();
    if ((current & flags) != flags)
        return false;
    return SetState(current & ~flags, update);
}

void NuvSkinnableObject::NotifyOwner()
{
    if (!m_owner)
        return;
    // The event lives on this stack frame and the owner handles it before the call returns, so the
    // owner must not keep a pointer to it.
    NuvSkinEvent changed;
    changed.sender = static_cast<NuvSkinnableObject*>(this);
    changed.type = SkinEventControlChanged;
    m_owner->HandleEvent(&changed);
}

void NuvSkinnableObject::ReleaseCaptureIfHeld()
{
    NuvCapture& capture = NuvCapture::Instance();
    // The record is shared by all controls, so a capture held by another one must be left alone.
    if (capture.captured == this)
        capture.captured = nullptr;
}

void NuvHitTest::GetCorners(NuvSkinPoint& first, NuvSkinPoint& second) const
{
    first = {m_x1, m_y1};
    second = {m_x2, m_y2};
}

void NuvHitTest::GetRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const
{
    x1 = m_x1;
    y1 = m_y1;
    x2 = m_x2;
    y2 = m_y2;
}

void NuvHitTest::SetCorners(const NuvSkinPoint& first, const NuvSkinPoint& second)
{
    m_x1 = first.x;
    m_y1 = first.y;
    m_x2 = second.x;
    m_y2 = second.y;
}

NuvSkinPoint NuvHitTest::GetOrigin(NuvSkinPoint& point) const
{
    point = {m_x1, m_y1};
    return point;
}

void NuvHitTest::MoveTo(const NuvSkinPoint& point)
{
    // The second corner is worked out while the first still holds its old place. Moving (10,
    // 10)-(110, 30) to (50, 60) gives (150, 80); setting the first corner earlier would lose the
    // size.
    m_x2 = CornerSum(point.x, int64_t(m_x2) - m_x1);
    m_y2 = CornerSum(point.y, int64_t(m_y2) - m_y1);
    m_x1 = point.x;
    m_y1 = point.y;
}

bool NuvHitTest::Contains(const NuvSkinPoint& point) const
{
    // In 64 bits: skin rectangles come from layout texts and may be anything.
    const int64_t dx = int64_t(point.x) - m_x1, dy = int64_t(point.y) - m_y1;
    // Both edges count: from 10 to 110, x = 110 is inside and 111 is not. Corners in reverse order
    // contain no point.
    return 0 <= dx && dx <= int64_t(m_x2) - m_x1 && 0 <= dy && dy <= int64_t(m_y2) - m_y1;
}

void NuvHitTest::SetFromRect(const NuvSkinRect& rect)
{
    SetCorners({rect.x, rect.y}, {CornerSum(rect.x, rect.width), CornerSum(rect.y, rect.height)});
}
