#include "NuvSkinningItemDrawable.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "INuvSkinningImage.h"
#include "NuvSkinChanges.h"
#include "NuvSkinFrameGraphics.h"
#include "NuvSkinText.h"
#include "SkinLookup.h"

namespace
{
std::wstring TagOrEmpty(const wchar_t* tag) { return tag ? std::wstring(tag) : std::wstring(); }

// The language part of a tag or key: the text before its first hyphen.
std::wstring_view LanguageOf(std::wstring_view tag) { return tag.substr(0, tag.find(L'-')); }

// Picks the text of one map for a language. A tag without a text of its own
// takes the first text of the same language ("de-AT" serves "de-DE"); whole
// language codes are compared, so "fil-PH" never serves "fi-FI". With no
// match the text stays as it was, and an empty one takes the first entry.
void PickText(const std::map<std::wstring, std::wstring>& texts, bool localize, const std::wstring& tag,
              std::wstring& current)
{
    const std::wstring key = localize ? tag : std::wstring();
    const std::wstring_view language = LanguageOf(tag);
    if (const auto found = texts.find(key); found != texts.end())
        current = found->second;
    else if (!language.empty())
    {
        for (const auto& [candidate, text] : texts)
        {
            if (LanguageOf(candidate) == language)
            {
                current = text;
                break;
            }
        }
    }
    if (current.empty() && !texts.empty())
        current = texts.begin()->second;
}

const std::wstring& OwnOrParent(const std::wstring& own, const NuvSkinItemDescription* parent,
                                std::wstring NuvSkinItemDescription::*field)
{
    if (!own.empty() || !parent)
        return own;
    return parent->*field;
}

// How many Links are running on this (the GUI) thread, each waiting for its
// parent's.
int32_t g_linkNesting = 0;

struct LinkNesting
{
    LinkNesting() { ++g_linkNesting; }
    ~LinkNesting() { --g_linkNesting; } // also when a font cache failure leaves Link
    LinkNesting(const LinkNesting&) = delete;
    LinkNesting& operator=(const LinkNesting&) = delete;
};

int32_t AncestorCount(INuvSkinningItem* item)
{
    int32_t count = 0;
    for (INuvSkinningItem* parent = nullptr; count <= kSkinMaxItemDepth && item->GetParent(parent); item = parent)
        ++count;
    return count;
}

// Pixels a measured text may pass its box by: GDI+ measures in fractions.
constexpr Gdiplus::REAL kFitSlack = 0.5f;
// No text is set smaller than this, in points: below it a text is no longer
// read, so one that still does not fit is drawn at it.
constexpr Gdiplus::REAL kSmallestTextSize = 6.0f;
constexpr Gdiplus::REAL kTextSizeStep = 0.5f;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// Whether a text laid out in a box of this size keeps every word whole and
// every line inside the box. GDI+ breaks a line at a blank or after a hyphen,
// and a piece between such breaks that is wider than the box it cuts within
// the word, so each piece is measured on its own first.
bool TextFits(Gdiplus::Graphics& graphics, const std::wstring& text, const Gdiplus::Font& font,
              const Gdiplus::StringFormat& format, Gdiplus::REAL width, Gdiplus::REAL height)
{
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const bool blank = i == text.size() || IsBlank(text[i]);
        if (!blank && text[i] != L'-')
            continue;
        const size_t stop = blank ? i : i + 1;
        if (stop > start)
        {
            Gdiplus::RectF piece;
            graphics.MeasureString(text.data() + start, static_cast<INT>(stop - start), &font,
                                   Gdiplus::PointF(0, 0), &format, &piece);
            if (piece.Width > width + kFitSlack)
                return false;
        }
        start = i + 1;
    }
    Gdiplus::SizeF whole;
    INT fitted = 0;
    INT lines = 0;
    // As high as any text gets, so the measure counts every line it needs.
    const Gdiplus::SizeF unbounded(width, 1.0e6f);
    if (graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, unbounded, &format, &whole,
                               &fitted, &lines) != Gdiplus::Ok)
        return true; // nothing to go by: drawn as the layout asks
    return fitted == static_cast<INT>(text.size()) && whole.Width <= width + kFitSlack &&
           whole.Height <= height + kFitSlack;
}

Gdiplus::StringAlignment ToStringAlignment(SkinTextAlignment alignment)
{
    switch (alignment)
    {
    case SkinAlignCenter:
        return Gdiplus::StringAlignmentCenter;
    case SkinAlignRight:
        return Gdiplus::StringAlignmentFar;
    default:
        return Gdiplus::StringAlignmentNear;
    }
}
} // namespace

NuvSkinningItemDrawable::~NuvSkinningItemDrawable() = default;

void NuvSkinningItemDrawable::SetDescription(const NuvSkinItemDescription& description)
{
    m_description = description;
    m_linked = false;
    NuvSkinChanged();
}

void NuvSkinningItemDrawable::AddChild(INuvSkinningItem* child)
{
    if (child)
    {
        m_children.push_back(child);
        NuvSkinChanged();
    }
}

void NuvSkinningItemDrawable::Link(INuvSkinningItemCollection* collection)
{
    if (m_linked || m_linking || !collection)
        return;
    m_linking = true;

    INuvSkinningItem* parent = nullptr;
    if (!m_description.parentName.empty() && g_linkNesting < kSkinMaxItemDepth &&
        collection->FindItem(m_description.parentName.c_str(), parent))
    {
        {
            const LinkNesting nesting;
            parent->Link(collection);
        }
        // A parent still unlinked after its Link is one whose Link is running
        // further up this call: the names form a cycle (an item may even find
        // itself). Linking it as a parent would never end.
        if (parent != this && parent->IsLinked() && AncestorCount(parent) < kSkinMaxItemDepth)
        {
            parent->AddChild(this);
            m_parent = parent;
        }
    }
    const NuvSkinItemDescription* inherited = m_parent ? &m_parent->GetDescription() : nullptr;

    INuvSkinningImage* first = nullptr;
    FindImage(first, nullptr);
    if (m_description.dimensionHorizontal.empty())
        m_description.dimensionHorizontal = std::to_wstring(first ? first->GetWidth() : 0);
    if (m_description.dimensionVertical.empty())
        m_description.dimensionVertical = std::to_wstring(first ? first->GetHeight() : 0);

    INuvSkinningPlacement* parentPlacement = nullptr;
    if (m_parent)
        m_parent->GetPlacement(parentPlacement);
    m_placement.SetFromExpressions({m_description.positionHorizontal, m_description.positionVertical},
                                   {m_description.dimensionHorizontal, m_description.dimensionVertical},
                                   parentPlacement);

    const std::wstring face = OwnOrParent(m_description.fontFace, inherited, &NuvSkinItemDescription::fontFace);
    const std::wstring size = OwnOrParent(m_description.fontSize, inherited, &NuvSkinItemDescription::fontSize);
    const std::wstring style = OwnOrParent(m_description.style, inherited, &NuvSkinItemDescription::style);
    if (!face.empty() && !size.empty())
    {
        m_description.fontFace = face;
        m_description.fontSize = size;
        if (!style.empty())
            m_description.style = style;
        m_font.Create(face.c_str(), size.c_str(), style.empty() ? nullptr : style.c_str());
    }

    const std::wstring color = OwnOrParent(m_description.fontColor, inherited, &NuvSkinItemDescription::fontColor);
    if (!color.empty())
    {
        m_description.fontColor = color;
        m_color.Parse(color.c_str());
    }

    const std::wstring alignment = OwnOrParent(m_description.alignment, inherited, &NuvSkinItemDescription::alignment);
    m_description.alignment = alignment;
    m_alignment = SkinAlignLeft;
    if (SkinTextEqualsNoCase(alignment, L"center"))
        m_alignment = SkinAlignCenter;
    else if (SkinTextEqualsNoCase(alignment, L"right"))
        m_alignment = SkinAlignRight;

    if (!m_description.clipEntries.empty())
        m_clipping.SetEntries(m_description.clipEntries);

    SetLanguage(nullptr);

    m_properties.clear();
    for (const auto& [name, text] : m_description.properties)
    {
        if (name.empty() || text.empty())
            continue;
        m_properties[name] = std::make_unique<NuvSkinningProperty>(name.c_str(), text.c_str());
    }

    m_linking = false;
    m_linked = true;
    NuvSkinChanged();
}

bool NuvSkinningItemDrawable::FindProperty(const wchar_t* name, INuvSkinningProperty*& property)
{
    return FindOwned(m_properties, name, property);
}

bool NuvSkinningItemDrawable::GetParent(INuvSkinningItem*& parent)
{
    if (!m_parent)
        return false;
    parent = m_parent;
    return true;
}

bool NuvSkinningItemDrawable::GetChild(int32_t index, INuvSkinningItem*& child)
{
    if (index < 0 || index >= GetChildCount())
        return false;
    child = m_children[static_cast<size_t>(index)];
    return true;
}

bool NuvSkinningItemDrawable::FindChild(const wchar_t* name, INuvSkinningItem*& child)
{
    return FindItemNamed(m_children, name, child);
}

void NuvSkinningItemDrawable::MoveBy(int32_t dx, int32_t dy)
{
    NuvSkinRect rect = m_placement.GetRect();
    rect.x += dx;
    rect.y += dy;
    m_placement.SetRect(rect);
    for (INuvSkinningItem* child : m_children)
        child->MoveBy(dx, dy);
}

void NuvSkinningItemDrawable::MoveTo(const NuvSkinPoint& point)
{
    MoveBy(point.x - m_placement.GetX(), point.y - m_placement.GetY());
}

void NuvSkinningItemDrawable::SetLanguage(const wchar_t* languageTag)
{
    m_currentLanguage = TagOrEmpty(languageTag);
    const std::wstring before = m_currentText;
    PickText(m_description.texts, m_description.textLocalize, m_currentLanguage, m_currentText);
    if (m_currentText != before)
        NuvSkinChanged();
    PickText(m_description.toolTips, m_description.toolTipLocalize, m_currentLanguage, m_currentToolTip);
}

void NuvSkinningItemDrawable::StoreText(std::map<std::wstring, std::wstring>& texts, std::wstring& current,
                                        const wchar_t* languageTag, const wchar_t* text)
{
    const std::wstring tag = TagOrEmpty(languageTag);
    const std::wstring value = TagOrEmpty(text);
    texts[tag] = value;
    if (tag == m_currentLanguage)
        current = value;
}

void NuvSkinningItemDrawable::SetText(const wchar_t* languageTag, const wchar_t* text)
{
    const std::wstring before = m_currentText;
    StoreText(m_description.texts, m_currentText, languageTag, text);
    if (m_currentText != before)
        NuvSkinChanged();
}

void NuvSkinningItemDrawable::SetRightToLeft(bool rightToLeft)
{
    if (rightToLeft != m_rightToLeft)
        NuvSkinChanged();
    m_rightToLeft = rightToLeft;
}

void NuvSkinningItemDrawable::SetColor(const INuvSkinningColor* color)
{
    m_color.CopyFrom(color);
    NuvSkinChanged();
}

void NuvSkinningItemDrawable::SetToolTip(const wchar_t* languageTag, const wchar_t* text)
{
    StoreText(m_description.toolTips, m_currentToolTip, languageTag, text);
}

bool NuvSkinningItemDrawable::GetColor(INuvSkinningColor*& color)
{
    color = &m_color;
    return true;
}

bool NuvSkinningItemDrawable::GetFont(INuvSkinningFont*& font)
{
    font = &m_font;
    return true;
}

bool NuvSkinningItemDrawable::GetDrawer(INuvSkinningDrawer*& drawer)
{
    drawer = this;
    return true;
}

bool NuvSkinningItemDrawable::GetPlacement(INuvSkinningPlacement*& placement)
{
    placement = &m_placement;
    return true;
}

bool NuvSkinningItemDrawable::GetClipping(INuvSkinningClipping*& clipping)
{
    if (!m_clipping.HasEntries())
        return false;
    clipping = &m_clipping;
    return true;
}

void NuvSkinningItemDrawable::SelectImage(const wchar_t* state)
{
    INuvSkinningImage* const before = m_currentImage;
    m_currentImage = nullptr;
    INuvSkinningImage* image = nullptr;
    if (FindImage(image, state))
        m_currentImage = image;
    if (m_currentImage != before)
        NuvSkinChanged();
}

bool NuvSkinningItemDrawable::FindImage(INuvSkinningImage*& image, const wchar_t* state)
{
    const auto& images = m_description.images;
    if (images.empty())
        return false;
    if (!state)
    {
        image = images.begin()->second;
        return true;
    }
    const auto found = images.find(state);
    if (found == images.end())
        return false;
    image = found->second;
    return true;
}

template <typename Action>
void NuvSkinningItemDrawable::ForEachChildDrawer(Action action)
{
    for (INuvSkinningItem* child : m_children)
    {
        INuvSkinningDrawer* drawer = nullptr;
        if (child->GetDrawer(drawer))
            action(*drawer);
    }
}

void NuvSkinningItemDrawable::Hide()
{
    if (m_visible)
        NuvSkinChanged();
    m_visible = false;
    ForEachChildDrawer([](INuvSkinningDrawer& drawer) { drawer.Hide(); });
}

void NuvSkinningItemDrawable::Show()
{
    if (!m_visible)
        NuvSkinChanged();
    m_visible = true;
    ForEachChildDrawer([](INuvSkinningDrawer& drawer) { drawer.Show(); });
}

void NuvSkinningItemDrawable::Draw(const HDC& dc, bool recurse, const NuvSkinPoint* offset)
{
    if (!m_visible || !dc)
        return;
    NuvSkinGraphicsFor graphics(dc);
    DrawTo(graphics.Get(), recurse, offset);
}

void NuvSkinningItemDrawable::DrawTo(Gdiplus::Graphics& graphics, bool recurse, const NuvSkinPoint* offset)
{
    if (!m_visible)
        return;
    DrawSelf(graphics, offset);
    if (recurse)
        ForEachChildDrawer([&](INuvSkinningDrawer& drawer) { drawer.DrawTo(graphics, recurse, offset); });
}

Gdiplus::SolidBrush* NuvSkinningItemDrawable::TextBrush()
{
    const uint32_t argb = m_color.GetValue().argb;
    if (!m_textBrush || m_textBrushArgb != argb)
    {
        m_textBrush = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(argb));
        m_textBrushArgb = argb;
    }
    return m_textBrush.get();
}

Gdiplus::StringFormat* NuvSkinningItemDrawable::TextFormat()
{
    const int32_t key = int32_t(m_alignment) * 2 + (m_rightToLeft ? 1 : 0);
    if (!m_textFormat || m_textFormatKey != key)
    {
        m_textFormat.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
        m_textFormatKey = -1;
        if (!m_textFormat)
            return nullptr;
        m_textFormat->SetAlignment(ToStringAlignment(m_alignment));
        m_textFormat->SetLineAlignment(Gdiplus::StringAlignmentCenter);
        INT flags = m_textFormat->GetFormatFlags();
        if (m_rightToLeft)
            flags |= Gdiplus::StringFormatFlagsDirectionRightToLeft;
        m_textFormat->SetFormatFlags(flags);
        m_textFormatKey = key;
    }
    return m_textFormat.get();
}

const Gdiplus::Font* NuvSkinningItemDrawable::FittedFont(Gdiplus::Graphics& graphics, const wchar_t* text,
                                                         const Gdiplus::Font& font,
                                                         const Gdiplus::StringFormat& format, const NuvSkinRect& box)
{
    const int32_t key = m_textFormatKey * 2 + (m_description.antiAlias ? 1 : 0);
    if (m_fittedFrom == &font && m_fittedText == text && m_fittedWidth == box.width &&
        m_fittedHeight == box.height && m_fittedKey == key)
        return m_fittedFont ? m_fittedFont.get() : &font;
    m_fittedFont.reset();
    m_fittedFrom = &font;
    m_fittedText = text;
    m_fittedWidth = box.width;
    m_fittedHeight = box.height;
    m_fittedKey = key;

    const Gdiplus::REAL width = Gdiplus::REAL(box.width);
    const Gdiplus::REAL height = Gdiplus::REAL(box.height);
    if (TextFits(graphics, m_fittedText, font, format, width, height))
        return &font;
    Gdiplus::FontFamily family;
    if (font.GetFamily(&family) != Gdiplus::Ok)
        return &font;
    // Set smaller a step at a time: the first size that fits is the largest.
    for (Gdiplus::REAL size = font.GetSize() - kTextSizeStep; size >= kSmallestTextSize - kFitSlack;
         size -= kTextSizeStep)
    {
        auto smaller = std::make_unique<Gdiplus::Font>(&family, std::max(size, kSmallestTextSize), font.GetStyle(),
                                                       font.GetUnit());
        if (smaller->GetLastStatus() != Gdiplus::Ok)
            break;
        m_fittedFont = std::move(smaller);
        if (TextFits(graphics, m_fittedText, *m_fittedFont, format, width, height))
            break;
    }
    return m_fittedFont ? m_fittedFont.get() : &font;
}

void NuvSkinningItemDrawable::DrawSelf(Gdiplus::Graphics& graphics, const NuvSkinPoint* offset)
{
    NuvSkinRect rect = m_placement.GetRect();
    if (int64_t(rect.width) * rect.height == 0)
        return;
    if (offset)
    {
        rect.x += offset->x;
        rect.y += offset->y;
    }
    m_lastDraw = NuvSkinDrawRecord{};
    m_lastDraw.drawn = true;
    m_lastDraw.rect = rect;

    INuvSkinningImage* image = m_currentImage;
    if (!image)
        FindImage(image, nullptr);

    // A frame that redraws an area only: the part of the image inside it, at
    // the same pixels (no scaling, so a part lands as the whole would).
    // The areas do not overlap, so no pixel is drawn twice.
    const std::vector<NuvSkinRect>* areas = NuvSkinFrameAreas(&graphics);
    if (image && image->GetBitmaps())
    {
        // At the bitmap's own size: a skin image is never stretched to its
        // item, and GDI+ would otherwise scale by the file's resolution.
        const Gdiplus::Rect target(rect.x, rect.y, static_cast<INT>(image->GetWidth()),
                                   static_cast<INT>(image->GetHeight()));
        auto drawPart = [&](const Gdiplus::Rect& part) {
            graphics.DrawImage(image->GetBitmaps(), part, part.X - target.X, part.Y - target.Y, part.Width,
                               part.Height, Gdiplus::UnitPixel);
            m_lastDraw.drewImage = true;
        };
        if (!areas)
            drawPart(target);
        else
            for (const NuvSkinRect& area : *areas)
            {
                Gdiplus::Rect part = target;
                if (part.Intersect(Gdiplus::Rect(area.x, area.y, area.width, area.height)))
                    drawPart(part);
            }
    }

    const wchar_t* text = GetText();
    if (!m_font.IsValid() || !text)
        return;
    // The typographic format does not clip: an italic's slant, a glyph
    // wider than its advance reach past the box. The text draws within the
    // box widened by a line's height, and a frame that redraws areas only
    // draws it wherever that reach meets them, so what an area was cleared
    // of is drawn again.
    const Gdiplus::Font* font = m_font.GetGdiplusFont();
    const int32_t reach = static_cast<int32_t>(std::ceil(font->GetHeight(&graphics)));
    const NuvSkinRect reached{rect.x - reach, rect.y - reach, rect.width + 2 * reach, rect.height + 2 * reach};
    if (areas && std::none_of(areas->begin(), areas->end(), [&](const NuvSkinRect& area) {
            return NuvSkinRectsOverlap(reached, area);
        }))
        return;
    Gdiplus::SolidBrush* brush = TextBrush();
    Gdiplus::StringFormat* format = TextFormat();
    if (!format)
        return;
    const Gdiplus::TextRenderingHint hint =
        m_description.antiAlias ? Gdiplus::TextRenderingHintAntiAlias : Gdiplus::TextRenderingHintSingleBitPerPixel;
    graphics.SetTextRenderingHint(hint);
    // A text too long for its box (a longer language) is set smaller until
    // it fits, rather than cut within a word or run into its neighbours.
    const Gdiplus::Font* drawn = FittedFont(graphics, text, *font, *format, rect);
    const Gdiplus::RectF layout(Gdiplus::REAL(rect.x), Gdiplus::REAL(rect.y), Gdiplus::REAL(rect.width),
                                Gdiplus::REAL(rect.height));
    const Gdiplus::GraphicsState unclipped = graphics.Save();
    graphics.IntersectClip(Gdiplus::Rect(reached.x, reached.y, reached.width, reached.height));
    graphics.DrawString(text, -1, drawn, layout, format, brush);
    graphics.Restore(unclipped);
    m_lastDraw.drewText = true;
    m_lastDraw.alignment = ToStringAlignment(m_alignment);
    m_lastDraw.formatFlags = format->GetFormatFlags();
    m_lastDraw.textHint = hint;
    m_lastDraw.textSize = drawn->GetSize();
}
