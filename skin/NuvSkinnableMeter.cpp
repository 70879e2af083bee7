/*
 * Turns a number in a range into a pixel position on a skin item and paints two of the item's
 * images split at that position. SetRange and SetValue both go through StoreLevel, which keeps
 * value and extent in step, while a paint event passes through HandleEvent and DrawMeter to
 * DrawLevel, which only reads the stored extent. The extent is therefore as old as the last
 * SetValue, but the rectangle is read anew at each paint. DrawLevel records what it drew so that
 * IsLevelDrawn can compare it with the current level.
 */
#include "NuvSkinnableMeter.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningImage.h"
#include "INuvSkinningItem.h"
#include "NuvSkinChanges.h"
#include "NuvSkinFrameGraphics.h"
#include "NuvSkinningPlacement.h"
#include "SkinLookup.h"

namespace
{
Gdiplus::Bitmap* StateBitmap(INuvSkinningItem& item, const wchar_t* state)
{
    INuvSkinningImage* image = nullptr;
    if (!item.FindImage(image, state) || !image)
        return nullptr;
    return image->GetBitmaps();
}

bool HasImage(INuvSkinningItem& item, const wchar_t* state)
{
    // Only the lookup's result counts here, not the image, so StateBitmap can still return null
    // for a name that passes this test.
    INuvSkinningImage* image = nullptr;
    return item.FindImage(image, state);
}

// One part of a skin image at its own size: source and target are the same size.
void DrawPart(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* bitmap, INT x, INT y, INT sourceX, INT sourceY,
              INT width, INT height)
{
    // At the ends of the range one of the two parts has no size: extent 0 leaves a horizontal
    // meter's On part 0 pixels wide.
    if (width <= 0 || height <= 0)
        return;
    graphics.DrawImage(bitmap, Gdiplus::Rect(x, y, width, height), sourceX, sourceY, width, height,
                       Gdiplus::UnitPixel);
}
} // namespace

void NuvSkinnableMeter::AttachItem(INuvSkinningItem* item)
{
    m_item = item;
    SetValue(0);
}

bool NuvSkinnableMeter::GetItem(INuvSkinningItem*& item)
{
    item = m_item;
    return m_item != nullptr;
}

void NuvSkinnableMeter::CopyFrom(const NuvSkinnableMeter& other)
{
    m_item = other.m_item;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_value = other.m_value;
    m_extent = other.m_extent;
    // The copy has not been painted itself, and -1 makes IsLevelDrawn false until it is.
    m_drawnExtent = -1;
    NuvSkinChanged();
    m_controlId = other.m_controlId;
    m_state = other.m_state;
    m_owner = other.m_owner;
}

void NuvSkinnableMeter::SetRange(int32_t minimum, int32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // The kept value may lie outside the new range, and the extent depends on both ends: a value
    // of 80 becomes 50 after SetRange(0, 50).
    SetValue(m_value);
}

void NuvSkinnableMeter::SetValue(int32_t value)
{
    // Both are kept for the comparison, since a new range or a resized item can move the extent
    // while the value stays the same.
    const int32_t previousValue = m_value, previousExtent = m_extent;
    StoreLevel(value);
    // A level read again unchanged is no change of the picture; a new one
    // shows only inside the meter.
    if (m_value == previousValue && m_extent == previousExtent)
        return;
    INuvSkinningPlacement* placement = nullptr;
    if (m_item && m_item->GetPlacement(placement) && placement)
        NuvSkinChangedIn(placement->GetRect(), RootItemOf(m_item));
    else
        NuvSkinChanged();
}

void NuvSkinnableMeter::StoreLevel(int32_t value)
{
    if (value > m_maximum)
        value = m_maximum;
    if (value < m_minimum)
        value = m_minimum;
    m_value = value;

    // Set before the checks so that each early return leaves 0. Equal ends must return here,
    // because the fraction below would divide by zero.
    m_extent = 0;
    INuvSkinningPlacement* placement = nullptr;
    if (!m_item || !m_item->GetPlacement(placement) || !placement || m_maximum == m_minimum)
        return;
    const int32_t width = placement->GetWidth(), height = placement->GetHeight();
    // Single precision, as the level has always been computed: the extents of
    // stored skins' meters and sliders land on the same pixels.
    const float fraction = static_cast<float>(int64_t(m_value) - m_minimum) /
                           static_cast<float>(int64_t(m_maximum) - m_minimum);
    // At value 25 of 0 to 100, a 200 x 20 item gets extent 50, and a 20 x 200 item gets 200 - 50 =
    // 150, counted from the top. A square item counts as vertical, as it does in DrawLevel.
    if (width > height)
        m_extent = static_cast<int32_t>(static_cast<float>(width) * fraction);
    else
        m_extent = height - static_cast<int32_t>(static_cast<float>(height) * fraction);
}

bool NuvSkinnableMeter::HandleEvent(NuvSkinEvent* event)
{
    if (!event || event->type != SkinEventPaint || (m_state & SkinStateHidden))
        return false;
    // The event carries a pointer to the handle, not the handle itself. NuvSkinnableWindow nulls
    // that handle when it skips a frame, and DrawMeter then returns false.
    const HDC* dc = static_cast<const HDC*>(event->data);
    return dc && DrawMeter(*dc);
}

bool NuvSkinnableMeter::DrawMeter(HDC dc)
{
    INuvSkinningDrawer* drawer = nullptr;
    if (!m_item || !dc || !m_item->GetDrawer(drawer) || !drawer)
        return false;
    DrawLevel(dc);
    for (int32_t i = 0; i < m_item->GetChildCount(); ++i)
    {
        INuvSkinningItem* child = nullptr;
        INuvSkinningDrawer* childDrawer = nullptr;
        if (m_item->GetChild(i, child) && child && child->GetDrawer(childDrawer) && childDrawer)
            childDrawer->Draw(dc, true, nullptr);
    }
    return true;
}

void NuvSkinnableMeter::DrawLevel(HDC dc)
{
    INuvSkinningPlacement* placement = nullptr;
    if (!m_item || !m_item->GetPlacement(placement) || !placement)
        return;
    Gdiplus::Bitmap* on = nullptr;
    Gdiplus::Bitmap* off = nullptr;
    // The disabled pair is used only when both names exist; with just one of them the meter falls
    // through to its normal images.
    if ((m_state & SkinStateDisabled) && HasImage(*m_item, L"Disabled_On") && HasImage(*m_item, L"Disabled_Off"))
    {
        on = StateBitmap(*m_item, L"Disabled_On");
        off = StateBitmap(*m_item, L"Disabled_Off");
    }
    else if (HasImage(*m_item, L"On"))
    {
        on = StateBitmap(*m_item, L"On");
        off = HasImage(*m_item, L"Off") ? StateBitmap(*m_item, L"Off") : StateBitmap(*m_item, L"");
    }
    if (!on || !off)
        return;

    const NuvSkinRect rect = placement->GetRect();
    const INT x = rect.x, y = rect.y, w = rect.width, h = rect.height, extent = m_extent;
    // Recorded only after both bitmaps were found, so a paint that had nothing to show does not
    // count as drawn.
    m_drawnExtent = m_extent;
    m_drawnState = m_state;
    NuvSkinGraphicsFor frame(dc);
    Gdiplus::Graphics& graphics = frame.Get();
    // The frame's Graphics is shared with the items drawn after the meter.
    struct RestoreUnit
    {
        Gdiplus::Graphics& graphics;
        Gdiplus::Unit unit;
        // Runs before frame is destroyed, since restore is declared after it, so the Graphics is
        // still there to be reset.
        ~RestoreUnit() { graphics.SetPageUnit(unit); }
    } restore{graphics, graphics.GetPageUnit()};
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    if (h < w)
    {
        DrawPart(graphics, on, x, y, 0, 0, extent, h);
        DrawPart(graphics, off, x + extent, y, extent, 0, w - extent, h);
    }
    else
    {
        // With extent 150 on a 20 x 200 item, the On image gives its rows 150 to 199 and the Off
        // image its rows 0 to 149, each drawn at its own place.
        DrawPart(graphics, on, x, y + extent, 0, extent, w, h - extent);
        DrawPart(graphics, off, x, y, 0, 0, w, extent);
    }
}
