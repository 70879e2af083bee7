#pragma once
// Placement: an item's rectangle in window coordinates, computed from the
// layout's Position and Dimensions texts relative to the parent's rectangle,
// and the listeners told whenever it changes (the window follows its root
// item's size, buttons and sliders move their hit rectangles). Free of
// <windows.h>; only the PlaceOnScreen overload that asks the system for the
// screen size lives in a Win32 file.
//
// Expression rules kept from stored skins: keywords are lower-case only,
// dimensions take only numbers or "px" (see docs/skin-format.md).

#include <cstdint>
#include <map>
#include <string>

#include "NuvSkinTypes.h"

// One position or dimension text ("50%", "center", "12px", "-4").
using SkinPositionExpression = std::wstring;

struct NuvSkinExpressionPair
{
    SkinPositionExpression horizontal;
    SkinPositionExpression vertical;
};

enum SkinPlacementMode : int32_t
{
    SkinPlaceBoth = 0, // any value but the two below
    SkinPlaceHorizontalOnly = 1,
    SkinPlaceVerticalOnly = 2
};

// The offset of an item of size own inside a reference size:
// - "n%" (a "%" after the first character): n percent of the free space
//   (reference - own), truncated toward zero, so "50%" centres;
// - "npx" (a "p" or "x" after the first character): n;
// - "center", "left"/"top", "right"/"bottom" (case-sensitive);
// - otherwise the leading decimal integer, 0 when there is none.
int32_t EvaluateSkinExpression(const SkinPositionExpression& text, int32_t own, int32_t reference);

class INuvSkinningPlacementNotify
{
public:
    virtual void OnPlacementChanged(const NuvSkinRect& rect) = 0;

protected:
    ~INuvSkinningPlacementNotify() = default;
};

template <typename Listener>
class INuvSkinningNotifier
{
public:
    virtual ~INuvSkinningNotifier() = default;
    // Activates the listener's entry; a null listener gets an inactive one.
    virtual void AddListener(Listener listener) = 0;
    // Deactivates it (the entry stays, so a listener may remove itself while
    // being told).
    virtual void RemoveListener(Listener listener) = 0;
};

class INuvSkinningPlacement : public INuvSkinningNotifier<INuvSkinningPlacementNotify*>
{
public:
    // Width and height from the dimension texts (numbers or "px" only), then
    // the position relative to the parent's rectangle (the origin without one).
    virtual bool SetFromExpressions(const NuvSkinExpressionPair& position, const NuvSkinExpressionPair& dimensions,
                                    const INuvSkinningPlacement* parent) = 0;
    virtual bool SetPositionFromPoint(const NuvSkinPoint& point, const INuvSkinningPlacement* parent,
                                      SkinPlacementMode mode)
    {
        return SetPosition(point.x, point.y, parent, mode);
    }
    // The parent's corner plus (x, y); the mode may restrict it to one axis. Size stays.
    virtual bool SetPosition(int32_t x, int32_t y, const INuvSkinningPlacement* parent, SkinPlacementMode mode) = 0;
    virtual void SetRect(const NuvSkinRect& rect) = 0;
    virtual NuvSkinRect GetRect() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetX() const = 0;
    virtual int32_t GetY() const = 0;
    virtual bool IsEmpty() const { return int64_t(GetWidth()) * GetHeight() == 0; }
};

class NuvSkinningPlacement final : public INuvSkinningPlacement
{
public:
    NuvSkinningPlacement() = default;
    NuvSkinningPlacement(const NuvSkinningPlacement&) = delete;
    NuvSkinningPlacement& operator=(const NuvSkinningPlacement&) = delete;

    void AddListener(INuvSkinningPlacementNotify* listener) override;
    void RemoveListener(INuvSkinningPlacementNotify* listener) override;

    bool SetFromExpressions(const NuvSkinExpressionPair& position, const NuvSkinExpressionPair& dimensions,
                            const INuvSkinningPlacement* parent) override;
    bool SetPosition(int32_t x, int32_t y, const INuvSkinningPlacement* parent, SkinPlacementMode mode) override;
    void SetRect(const NuvSkinRect& rect) override;
    NuvSkinRect GetRect() const override { return m_rect; }
    int32_t GetWidth() const override { return m_rect.width; }
    int32_t GetHeight() const override { return m_rect.height; }
    int32_t GetX() const override { return m_rect.x; }
    int32_t GetY() const override { return m_rect.y; }

private:
    void Notify();

    NuvSkinRect m_rect;
    // Entries are never erased while the placement lives, so notifying can
    // walk the map while listeners come and go; key order is by identity.
    std::map<INuvSkinningPlacementNotify*, bool> m_listeners;
    // The rectangle as last told: only a different one counts as a change
    // of what the skin shows (NuvSkinChanges.h).
    NuvSkinRect m_shownRect;
};

// Where a window rectangle's top-left corner goes on a screen of the given
// size: each axis's expression against the screen size, plus the rectangle's
// own x or y. The window uses "center" for both.
NuvSkinPoint PlaceOnScreen(const NuvSkinRect& rect, const NuvSkinExpressionPair& expressions, int32_t screenWidth,
                           int32_t screenHeight);
// The same on the primary screen (SM_CXSCREEN by SM_CYSCREEN).
NuvSkinPoint PlaceOnScreen(const NuvSkinRect& rect, const NuvSkinExpressionPair& expressions);
