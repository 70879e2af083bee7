#pragma once
// The skin item the source creates for every named Item of the layout, with
// its drawing face. See INuvSkinningItem.h and INuvSkinningDrawer.h.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"
#include "NuvSkinItemDescription.h"
#include "NuvSkinningClipping.h"
#include "NuvSkinningColor.h"
#include "NuvSkinningFont.h"
#include "NuvSkinningPlacement.h"
#include "NuvSkinningProperty.h"

namespace Gdiplus
{
class Font;
class SolidBrush;
class StringFormat;
}

enum SkinTextAlignment : int32_t
{
    SkinAlignLeft = 0,
    SkinAlignCenter = 1,
    SkinAlignRight = 2
};

// What the last Draw of an item chose. Wine ignores the right-to-left string
// flag and the single-bit hint, so tests read the choice here instead of
// looking for it in pixels.
struct NuvSkinDrawRecord
{
    bool drawn = false; // the item's own rectangle was not empty
    bool drewImage = false;
    bool drewText = false;
    NuvSkinRect rect;        // where it went, offset included
    int32_t alignment = 0;   // Gdiplus::StringAlignment of the text
    int32_t formatFlags = 0; // Gdiplus::StringFormatFlags of the text
    int32_t textHint = 0;    // Gdiplus::TextRenderingHint of the text
    float textSize = 0;      // the em size the text was drawn at, in its font's unit
};

// Item trees are walked recursively (linking, drawing, hiding, moving). Names
// find parents, so a layout can chain items deeper than its elements nest;
// an item that would sit deeper than this stays at top level.
constexpr int32_t kSkinMaxItemDepth = 256;

class NuvSkinningItemDrawable final : public INuvSkinningItem, public INuvSkinningDrawer
{
public:
    NuvSkinningItemDrawable() = default;
    ~NuvSkinningItemDrawable() override;
    NuvSkinningItemDrawable(const NuvSkinningItemDrawable&) = delete;
    NuvSkinningItemDrawable& operator=(const NuvSkinningItemDrawable&) = delete;

    // INuvSkinningItem
    bool IsLinked() const override { return m_linked; }
    void SetDescription(const NuvSkinItemDescription& description) override;
    void AddChild(INuvSkinningItem* child) override;
    // A parent met again while its own Link runs (a nested Item named like
    // its encloser, or a longer cycle of names) counts as no parent, and so
    // does one that would nest the item deeper than kSkinMaxItemDepth.
    void Link(INuvSkinningItemCollection* collection) override;
    const wchar_t* GetName() const override { return m_description.name.c_str(); }
    bool FindProperty(const wchar_t* name, INuvSkinningProperty*& property) override;
    bool GetParent(INuvSkinningItem*& parent) override;
    int32_t GetChildCount() const override { return static_cast<int32_t>(m_children.size()); }
    bool GetChild(int32_t index, INuvSkinningItem*& child) override;
    bool FindChild(const wchar_t* name, INuvSkinningItem*& child) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    void MoveTo(const NuvSkinPoint& point) override;
    void SetLanguage(const wchar_t* languageTag) override;
    const wchar_t* GetText() const override { return m_currentText.empty() ? nullptr : m_currentText.c_str(); }
    void SetText(const wchar_t* languageTag, const wchar_t* text) override;
    const wchar_t* GetToolTip() const override { return m_currentToolTip.c_str(); }
    void SetToolTip(const wchar_t* languageTag, const wchar_t* text) override;
    void SetRightToLeft(bool rightToLeft) override;
    bool IsRightToLeft() const override { return m_rightToLeft; }
    void SetColor(const INuvSkinningColor* color) override;
    bool GetColor(INuvSkinningColor*& color) override;
    bool GetFont(INuvSkinningFont*& font) override;
    bool GetDrawer(INuvSkinningDrawer*& drawer) override;
    bool GetPlacement(INuvSkinningPlacement*& placement) override;
    bool GetClipping(INuvSkinningClipping*& clipping) override;
    void SelectImage(const wchar_t* state) override;
    bool FindImage(INuvSkinningImage*& image, const wchar_t* state) override;
    const NuvSkinItemDescription& GetDescription() const override { return m_description; }

    // INuvSkinningDrawer
    void Hide() override;
    void Show() override;
    bool IsVisible() const override { return m_visible; }
    void Draw(const HDC& dc, bool recurse, const NuvSkinPoint* offset) override;
    void DrawTo(Gdiplus::Graphics& graphics, bool recurse, const NuvSkinPoint* offset) override;

    SkinTextAlignment GetAlignment() const { return m_alignment; }
    const std::wstring& GetLanguage() const { return m_currentLanguage; }
    const NuvSkinDrawRecord& GetLastDraw() const { return m_lastDraw; }

private:
    void DrawSelf(Gdiplus::Graphics& graphics, const NuvSkinPoint* offset);
    // The text's brush and format, made again only when the colour, the
    // alignment or the reading direction changed.
    Gdiplus::SolidBrush* TextBrush();
    Gdiplus::StringFormat* TextFormat();
    // The item's font, or the largest smaller one in which the text fits
    // its box; kept until the text, the box, the font or the format change.
    const Gdiplus::Font* FittedFont(Gdiplus::Graphics& graphics, const wchar_t* text, const Gdiplus::Font& font,
                                    const Gdiplus::StringFormat& format, const NuvSkinRect& box);
    template <typename Action>
    void ForEachChildDrawer(Action action);
    // Stores a text under its tag; it shows at once when the tag is current.
    void StoreText(std::map<std::wstring, std::wstring>& texts, std::wstring& current, const wchar_t* languageTag,
                   const wchar_t* text);

    NuvSkinItemDescription m_description;
    bool m_linked = false;
    bool m_linking = false;
    std::wstring m_currentLanguage;
    std::wstring m_currentText;
    std::wstring m_currentToolTip;
    bool m_rightToLeft = false;
    NuvSkinningPlacement m_placement;
    NuvSkinningFont m_font;
    NuvSkinningColor m_color;
    std::vector<INuvSkinningItem*> m_children;
    INuvSkinningItem* m_parent = nullptr;
    std::map<std::wstring, std::unique_ptr<NuvSkinningProperty>> m_properties;
    bool m_visible = true;
    INuvSkinningImage* m_currentImage = nullptr;
    SkinTextAlignment m_alignment = SkinAlignLeft;
    NuvSkinningClipping m_clipping;
    NuvSkinDrawRecord m_lastDraw;
    std::unique_ptr<Gdiplus::SolidBrush> m_textBrush;
    uint32_t m_textBrushArgb = 0;
    std::unique_ptr<Gdiplus::StringFormat> m_textFormat;
    int32_t m_textFormatKey = -1;
    std::unique_ptr<Gdiplus::Font> m_fittedFont; // null while the item's own font fits
    const Gdiplus::Font* m_fittedFrom = nullptr;
    std::wstring m_fittedText;
    int32_t m_fittedWidth = -1;
    int32_t m_fittedHeight = -1;
    int32_t m_fittedKey = -1;
};
