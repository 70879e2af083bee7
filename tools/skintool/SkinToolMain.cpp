// skintool: looks into a skin archive the way the control panel reads it.
//
//   skintool dump ARCHIVE [--lang TAG] [--layout ENTRY] [--out FILE]
//   skintool render ARCHIVE ITEM OUT.png [--lang TAG] [--layout ENTRY] [--group NAME] [--hide NAME]...
//   skintool check-texts ARCHIVE ITEM [--lang TAG] [--layout ENTRY] [--hide NAME]...
//
// dump writes UTF-8: the Application properties and default font, every item
// in collection order with its parent, rectangle, visibility, images, texts
// and tooltips per language (the current one marked "*") and properties, and
// the string table as the start-up fills it (global strings, then layout).
//
// render draws the item and its subtree offscreen into a PNG with alpha. The
// panels start every control in its Off state, so every item that has an
// "Off" image shows it. In a skin every item starts visible, while the panels
// show one group of advanced controls at a time: --group keeps one item named
// "Advanced ... Controls" and hides the others, --hide hides any item.
//
// check-texts draws the item as render does, once per advanced group it
// holds (each shown alone), and measures every text it drew at the size it
// was drawn: each character laid out inside the text's box, no word cut over
// two lines, and no two texts over each other. It prints each fault and ends
// with 1 when there is one, else prints how many texts fit and ends with 0.
//
// The layout entry defaults to the archive's base name + ".xml" when the
// archive has it, else "Layout.xml".

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objidl.h>
#include <gdiplus.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "INuvSkinningImage.h"
#include "NuvAtomicFile.h"
#include "NuvDib.h"
#include "NuvGdiplus.h"
#include "NuvPrintText.h"
#include "NuvScopedWin.h"
#include "NuvSkinningItemDrawable.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "SkinToolShared.h"

namespace
{
constexpr wchar_t kGlobalStrings[] = L"Nuv_Global_Strings.xml";

using nuv::ToUtf8;

// A text in double quotes, line breaks and quotes escaped, one line.
std::wstring Quoted(const std::wstring& text)
{
    std::wstring out = L"\"";
    for (wchar_t c : text)
    {
        if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else if (c == L'"' || c == L'\\')
            out += std::wstring(L"\\") + c;
        else
            out += c;
    }
    return out + L"\"";
}

struct Options
{
    std::wstring command;
    std::wstring archive;
    std::wstring item;
    std::wstring output;
    std::wstring language;
    std::wstring layout;
    std::wstring group;
    std::set<std::wstring> hidden;
};

int Usage()
{
    std::fputs("usage: skintool dump ARCHIVE [--lang TAG] [--layout ENTRY] [--out FILE]\n"
               "       skintool render ARCHIVE ITEM OUT.png [--lang TAG] [--layout ENTRY] [--group NAME] "
               "[--hide NAME]...\n"
               "       skintool check-texts ARCHIVE ITEM [--lang TAG] [--layout ENTRY] [--hide NAME]...\n",
               stderr);
    return 2;
}

bool ParseArguments(int argc, wchar_t** argv, Options& options)
{
    std::vector<std::wstring> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == L"--lang" && hasValue)
            options.language = argv[++i];
        else if (arg == L"--layout" && hasValue)
            options.layout = argv[++i];
        else if (arg == L"--out" && hasValue)
            options.output = argv[++i];
        else if (arg == L"--group" && hasValue)
            options.group = argv[++i];
        else if (arg == L"--hide" && hasValue)
            options.hidden.insert(argv[++i]);
        else if (arg.rfind(L"--", 0) == 0)
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.size() < 2)
        return false;
    options.command = positional[0];
    options.archive = positional[1];
    if (options.command == L"dump")
        return positional.size() == 2;
    if (options.command == L"check-texts" && positional.size() == 3)
    {
        options.item = positional[2];
        return true;
    }
    if (options.command == L"render" && positional.size() == 4)
    {
        options.item = positional[2];
        options.output = positional[3];
        return true;
    }
    return false;
}

class Report
{
public:
    void Line(const std::wstring& text) { m_text += ToUtf8(text) + "\n"; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

std::wstring RectText(INuvSkinningItem* item)
{
    INuvSkinningPlacement* placement = nullptr;
    item->GetPlacement(placement);
    const NuvSkinRect r = placement->GetRect();
    return std::to_wstring(r.x) + L"," + std::to_wstring(r.y) + L" " + std::to_wstring(r.width) + L"x" +
           std::to_wstring(r.height);
}

void DumpTexts(Report& report, const wchar_t* label, const std::map<std::wstring, std::wstring>& texts,
               const std::wstring& current, const wchar_t* shown)
{
    if (texts.empty())
        return;
    // The entry the shown text came from: the language's own, or the one a
    // fallback took.
    std::wstring source;
    bool found = false;
    if (const auto own = texts.find(current); shown && own != texts.end() && own->second == shown)
    {
        source = current;
        found = true;
    }
    for (auto it = texts.begin(); shown && !found && it != texts.end(); ++it)
    {
        if (it->second == shown)
        {
            source = it->first;
            found = true;
        }
    }
    report.Line(std::wstring(L"    ") + label + L":");
    for (const auto& [tag, text] : texts)
    {
        const bool isCurrent = found && tag == source;
        report.Line(std::wstring(L"      ") + (isCurrent ? L"* " : L"  ") + (tag.empty() ? L"(untagged)" : tag) +
                    L" " + Quoted(text));
    }
    report.Line(std::wstring(L"      shown: ") + (shown ? Quoted(shown) : L"(none)"));
}

void DumpItem(Report& report, int32_t index, INuvSkinningItem* item)
{
    const NuvSkinItemDescription& description = item->GetDescription();
    report.Line(L"  [" + std::to_wstring(index) + L"] " + item->GetName());
    INuvSkinningItem* parent = nullptr;
    report.Line(std::wstring(L"    parent: ") + (item->GetParent(parent) ? parent->GetName() : L"(top level)"));
    report.Line(L"    rectangle: " + RectText(item));
    INuvSkinningDrawer* drawer = nullptr;
    item->GetDrawer(drawer);
    report.Line(std::wstring(L"    visible: ") + (drawer->IsVisible() ? L"yes" : L"no"));
    for (const auto& [state, file] : description.imageFiles)
    {
        const auto found = description.images.find(state);
        std::wstring size = L"(not decoded)";
        if (found != description.images.end())
            size = std::to_wstring(found->second->GetWidth()) + L"x" + std::to_wstring(found->second->GetHeight());
        report.Line(L"    image " + (state.empty() ? std::wstring(L"(untagged)") : state) + L": " + file + L" " + size);
    }
    const std::wstring language = static_cast<NuvSkinningItemDrawable*>(item)->GetLanguage();
    DumpTexts(report, L"text", description.texts, language, item->GetText());
    const wchar_t* tip = item->GetToolTip();
    DumpTexts(report, L"tooltip", description.toolTips, language, *tip ? tip : nullptr);
    for (const auto& [name, value] : description.properties)
        report.Line(L"    property " + name + L" = " + Quoted(value));
}

int Dump(NuvSkinningXMLSource& layout, NuvSkinningXMLSource& global, const Options& options)
{
    Report report;
    report.Line(L"Skin: " + options.archive);
    report.Line(L"Layout entry: " + layout.GetLayoutEntry());
    report.Line(L"Language: " + (options.language.empty() ? std::wstring(L"(untagged)") : options.language));
    report.Line(L"");
    report.Line(L"Application properties (" + std::to_wstring(layout.GetProperties().size()) + L")");
    for (const auto& [name, property] : layout.GetProperties())
        report.Line(L"  " + name + L" = " + Quoted(property->GetValue()->text));
    report.Line(L"Default font: face " + Quoted(layout.GetDefaultFontFace()) + L", size " +
                Quoted(layout.GetDefaultFontSize()) + L", colour " + Quoted(layout.GetDefaultFontColor()));
    report.Line(L"");

    INuvSkinningItemCollection* items = nullptr;
    layout.GetItems(items);
    report.Line(L"Items (" + std::to_wstring(items->GetCount()) + L")");
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (items->GetItem(i, item))
            DumpItem(report, i, item);
    }
    report.Line(L"");

    NuvStringHandler& strings = NuvStringHandler::Instance();
    strings.LoadStrings(&global);
    strings.LoadStrings(&layout);
    report.Line(L"Strings (" + std::to_wstring(strings.GetStrings().size()) + L")");
    for (const auto& [key, text] : strings.GetStrings())
        report.Line(L"  " + Quoted(key) + L" = " + Quoted(text));

    if (!options.output.empty())
    {
        if (!nuv::WriteFileAtomically(options.output, report.Text()))
        {
            std::fprintf(stderr, "skintool: cannot write %s\n", ToUtf8(options.output).c_str());
            return 1;
        }
        return 0;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(report.Text().data(), 1, report.Text().size(), stdout);
    return 0;
}

// The panels' start: every control Off, one advanced group, named items hidden.
void PrepareForRender(NuvSkinningXMLSource& layout, const Options& options)
{
    INuvSkinningItemCollection* items = nullptr;
    layout.GetItems(items);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningImage* off = nullptr;
        if (items->GetItem(i, item) && item->FindImage(off, L"Off"))
            item->SelectImage(L"Off");
    }
    skintool::HideGroupsAndItems(layout, options.group, options.hidden);
}

// The item named on the command line, and its rectangle; null, said, when the
// skin has no such item or it has no size to draw.
INuvSkinningItem* ItemToDraw(NuvSkinningXMLSource& layout, const Options& options, NuvSkinRect& rect)
{
    INuvSkinningItem* item = nullptr;
    if (!layout.FindItem(options.item.c_str(), item))
    {
        std::fprintf(stderr, "skintool: the skin has no item %s\n", ToUtf8(options.item).c_str());
        return nullptr;
    }
    INuvSkinningPlacement* placement = nullptr;
    item->GetPlacement(placement);
    rect = placement->GetRect();
    if (rect.width <= 0 || rect.height <= 0 || rect.width > 8192 || rect.height > 8192)
    {
        std::fprintf(stderr, "skintool: %s has no size to draw (%dx%d)\n", ToUtf8(options.item).c_str(), rect.width,
                     rect.height);
        return nullptr;
    }
    return item;
}

// An offscreen picture of an item and its subtree, at the item's own size.
struct Offscreen
{
    void* bits = nullptr;
    nuv::ScopedBitmap dib;
    nuv::ScopedMemoryDc dc;
};

bool DrawOffscreen(INuvSkinningItem* item, const NuvSkinRect& rect, Offscreen& picture)
{
    picture.dib.Reset(nuv::CreateTopDownDib32(nullptr, rect.width, rect.height, picture.bits));
    picture.dc.Reset(::CreateCompatibleDC(nullptr));
    if (!picture.dib || !picture.dc)
        return false;
    nuv::ScopedSelect select(picture.dc.Get(), picture.dib.Get());
    INuvSkinningDrawer* drawer = nullptr;
    item->GetDrawer(drawer);
    const NuvSkinPoint offset{-rect.x, -rect.y};
    drawer->Draw(picture.dc.Get(), true, &offset);
    ::GdiFlush();
    return true;
}

int Render(NuvSkinningXMLSource& layout, const Options& options)
{
    NuvSkinRect rect;
    INuvSkinningItem* item = ItemToDraw(layout, options, rect);
    if (!item)
        return 1;
    PrepareForRender(layout, options);
    Offscreen picture;
    if (!DrawOffscreen(item, rect, picture))
        return 1;
    if (!skintool::SaveFramePng(static_cast<const uint32_t*>(picture.bits), rect.width, rect.height, options.output))
    {
        std::fprintf(stderr, "skintool: cannot write %s\n", ToUtf8(options.output).c_str());
        return 1;
    }
    return 0;
}

// Where a drawn text's characters went, measured apart from the engine's own
// fitting: GDI+ lays the text out in the item's box at the size it was drawn.
struct DrawnText
{
    std::wstring name;
    std::wstring text;
    Gdiplus::RectF ink; // the union of its characters' boxes
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// Measures one drawn text; adds a line per fault to faults.
DrawnText MeasureDrawnText(Gdiplus::Graphics& graphics, NuvSkinningItemDrawable& item,
                           std::vector<std::wstring>& faults)
{
    constexpr Gdiplus::REAL slack = 1.0f;
    const NuvSkinDrawRecord& drawn = item.GetLastDraw();
    DrawnText result{item.GetName(), item.GetText() ? item.GetText() : L"", {}};
    INuvSkinningFont* face = nullptr;
    item.GetFont(face);
    const Gdiplus::Font* own = static_cast<NuvSkinningFont*>(face)->GetGdiplusFont();
    Gdiplus::FontFamily family;
    own->GetFamily(&family);
    const Gdiplus::Font font(&family, drawn.textSize, own->GetStyle(), own->GetUnit());
    std::unique_ptr<Gdiplus::StringFormat> format(Gdiplus::StringFormat::GenericTypographic()->Clone());
    format->SetAlignment(static_cast<Gdiplus::StringAlignment>(drawn.alignment));
    format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format->SetFormatFlags(drawn.formatFlags);
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(drawn.textHint));
    const Gdiplus::RectF box(Gdiplus::REAL(drawn.rect.x), Gdiplus::REAL(drawn.rect.y), Gdiplus::REAL(drawn.rect.width),
                             Gdiplus::REAL(drawn.rect.height));
    const std::wstring& text = result.text;
    auto fault = [&](const std::wstring& what) {
        faults.push_back(L"\"" + result.name + L"\" \"" + text + L"\": " + what);
    };

    std::vector<Gdiplus::RectF> boxes(text.size());
    std::vector<bool> laidOut(text.size(), false);
    constexpr INT kRangesPerCall = 32; // GDI+ measures at most 32 ranges at once
    for (size_t first = 0; first < text.size(); first += kRangesPerCall)
    {
        const INT count = static_cast<INT>(std::min<size_t>(kRangesPerCall, text.size() - first));
        std::vector<Gdiplus::CharacterRange> ranges;
        for (INT i = 0; i < count; ++i)
            ranges.emplace_back(static_cast<INT>(first) + i, 1);
        format->SetMeasurableCharacterRanges(count, ranges.data());
        Gdiplus::Region regions[kRangesPerCall];
        if (graphics.MeasureCharacterRanges(text.c_str(), static_cast<INT>(text.size()), &font, box, format.get(),
                                            count, regions) != Gdiplus::Ok)
        {
            fault(L"GDI+ does not measure it");
            return result;
        }
        for (INT i = 0; i < count; ++i)
        {
            Gdiplus::RectF bounds;
            regions[i].GetBounds(&bounds, &graphics);
            boxes[first + i] = bounds;
            laidOut[first + i] = bounds.Width > 0 && bounds.Height > 0;
        }
    }
    bool first = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (IsBlank(text[i]))
            continue;
        const Gdiplus::RectF& b = boxes[i];
        if (!laidOut[i])
        {
            fault(L"character " + std::to_wstring(i + 1) + L" is cut");
            continue;
        }
        if (b.X < box.X - slack || b.GetRight() > box.GetRight() + slack || b.Y < box.Y - slack ||
            b.GetBottom() > box.GetBottom() + slack)
            fault(L"character " + std::to_wstring(i + 1) + L" lies outside its box");
        if (first)
            result.ink = b;
        else
            Gdiplus::RectF::Union(result.ink, result.ink, b);
        first = false;
    }
    // A line may break at a blank or after a hyphen, never within a word.
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (IsBlank(text[i]) || IsBlank(text[i - 1]) || text[i - 1] == L'-' || !laidOut[i] || !laidOut[i - 1])
            continue;
        if (std::abs(boxes[i].Y - boxes[i - 1].Y) > slack)
            fault(L"a word is cut over two lines at character " + std::to_wstring(i + 1));
    }
    return result;
}

bool Overlap(const Gdiplus::RectF& a, const Gdiplus::RectF& b)
{
    constexpr Gdiplus::REAL slack = 1.0f; // neighbouring boxes meet at fractions
    return a.X + slack < b.GetRight() && b.X + slack < a.GetRight() && a.Y + slack < b.GetBottom() &&
           b.Y + slack < a.GetBottom();
}

// One pass of check-texts: the item drawn with one group shown.
bool CheckTexts(NuvSkinningXMLSource& layout, const Options& options, int& fitting)
{
    NuvSkinRect rect;
    INuvSkinningItem* item = ItemToDraw(layout, options, rect);
    if (!item)
        return false;
    PrepareForRender(layout, options);
    Offscreen picture;
    if (!DrawOffscreen(item, rect, picture))
        return false;
    nuv::ScopedSelect select(picture.dc.Get(), picture.dib.Get());
    Gdiplus::Graphics graphics(picture.dc.Get());

    std::vector<std::wstring> faults;
    std::vector<DrawnText> texts;
    INuvSkinningItemCollection* items = nullptr;
    layout.GetItems(items);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* each = nullptr;
        if (!items->GetItem(i, each))
            continue;
        auto& drawable = *static_cast<NuvSkinningItemDrawable*>(each);
        if (drawable.GetLastDraw().drewText && drawable.GetText())
            texts.push_back(MeasureDrawnText(graphics, drawable, faults));
    }
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = a + 1; b < texts.size(); ++b)
            if (Overlap(texts[a].ink, texts[b].ink))
                faults.push_back(L"\"" + texts[a].name + L"\" \"" + texts[a].text + L"\" runs into \"" +
                                 texts[b].name + L"\" \"" + texts[b].text + L"\"");
    const std::wstring where = L"skintool: " + options.item + L" (" +
                               (options.language.empty() ? std::wstring(L"untagged") : options.language) +
                               (options.group.empty() ? L"" : L", " + options.group) + L"): ";
    for (const std::wstring& line : faults)
        std::fprintf(stderr, "%s\n", ToUtf8(where + line).c_str());
    fitting += static_cast<int>(texts.size());
    return faults.empty();
}

bool OpenLayout(NuvSkinningXMLSource& layout, NuvSkinningXMLSource& global, const Options& options)
{
    const std::wstring entry = options.layout.empty() ? skintool::DefaultLayoutEntry(options.archive) : options.layout;
    if (!layout.OpenFile(options.archive.c_str(), entry.c_str()))
    {
        std::fprintf(stderr, "skintool: %s\n", skintool::LayoutOpenError(options.archive, entry).c_str());
        return false;
    }
    global.OpenFile(options.archive.c_str(), kGlobalStrings); // a skin may have no global strings
    if (!options.language.empty())
    {
        INuvSkinningItemCollection* items = nullptr;
        layout.GetItems(items);
        items->SetLanguage(options.language.c_str());
        global.GetItems(items);
        items->SetLanguage(options.language.c_str());
    }
    return true;
}

bool Encloses(INuvSkinningItem* outer, INuvSkinningItem* item)
{
    for (INuvSkinningItem* parent = nullptr; item; item = item->GetParent(parent) ? parent : nullptr)
        if (item == outer)
            return true;
    return false;
}

// Every group of advanced controls inside the item, in collection order.
std::vector<std::wstring> AdvancedGroups(NuvSkinningXMLSource& layout, const std::wstring& within)
{
    std::vector<std::wstring> groups;
    INuvSkinningItem* outer = nullptr;
    INuvSkinningItemCollection* items = nullptr;
    if (!layout.FindItem(within.c_str(), outer) || !layout.GetItems(items))
        return groups;
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (items->GetItem(i, item) && skintool::IsAdvancedGroupName(item->GetName()) && Encloses(outer, item))
            groups.push_back(item->GetName());
    }
    return groups;
}

int RunCheckTexts(const Options& options)
{
    std::vector<std::wstring> groups;
    {
        NuvSkinningXMLSource layout;
        NuvSkinningXMLSource global;
        if (!OpenLayout(layout, global, options))
            return 1;
        groups = AdvancedGroups(layout, options.item);
    }
    if (groups.empty())
        groups.emplace_back();
    bool fit = true;
    int fitting = 0;
    for (const std::wstring& group : groups)
    {
        // A fresh layout for each group: an item's last draw is this pass's.
        Options pass = options;
        pass.group = group;
        NuvSkinningXMLSource layout;
        NuvSkinningXMLSource global;
        if (!OpenLayout(layout, global, pass))
            return 1;
        if (!CheckTexts(layout, pass, fitting))
            fit = false;
    }
    if (!fit)
        return 1;
    std::printf("skintool: %d texts fit\n", fitting);
    return 0;
}

int Run(const Options& options)
{
    if (options.command == L"check-texts")
        return RunCheckTexts(options);
    NuvSkinningXMLSource layout;
    NuvSkinningXMLSource global;
    if (!OpenLayout(layout, global, options))
        return 1;
    return options.command == L"dump" ? Dump(layout, global, options) : Render(layout, options);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
        return Usage();
    const nuv::ScopedCom com;
    const nuv::ScopedGdiplus gdiplus;
    if (FAILED(com.Result()) || !gdiplus.IsStarted())
    {
        std::fputs("skintool: COM or GDI+ did not start\n", stderr);
        return 1;
    }
    try
    {
        return Run(options);
    }
    catch (const NuvSkinFontCacheError&)
    {
        std::fputs("skintool: GDI+ cannot build font cache\n", stderr);
        return 1;
    }
}
