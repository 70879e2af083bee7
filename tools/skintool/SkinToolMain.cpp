// skintool: looks into a skin archive the way the control panel reads it.
//
//   skintool dump ARCHIVE [--lang TAG] [--layout ENTRY] [--out FILE]
//   skintool render ARCHIVE ITEM OUT.png [--lang TAG] [--layout ENTRY] [--group NAME] [--hide NAME]...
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
// The layout entry defaults to the archive's base name + ".xml" when the
// archive has it, else "Layout.xml".

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objidl.h>
#include <gdiplus.h>
#include <wrl/client.h>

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
               "[--hide NAME]...\n",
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

int Render(NuvSkinningXMLSource& layout, const Options& options)
{
    INuvSkinningItem* item = nullptr;
    if (!layout.FindItem(options.item.c_str(), item))
    {
        std::fprintf(stderr, "skintool: the skin has no item %s\n", ToUtf8(options.item).c_str());
        return 1;
    }
    INuvSkinningPlacement* placement = nullptr;
    item->GetPlacement(placement);
    const NuvSkinRect rect = placement->GetRect();
    if (rect.width <= 0 || rect.height <= 0 || rect.width > 8192 || rect.height > 8192)
    {
        std::fprintf(stderr, "skintool: %s has no size to draw (%dx%d)\n", ToUtf8(options.item).c_str(), rect.width,
                     rect.height);
        return 1;
    }
    PrepareForRender(layout, options);

    void* bits = nullptr;
    nuv::ScopedBitmap dib(nuv::CreateTopDownDib32(nullptr, rect.width, rect.height, bits));
    nuv::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dib || !dc)
        return 1;
    {
        nuv::ScopedSelect select(dc.Get(), dib.Get());
        INuvSkinningDrawer* drawer = nullptr;
        item->GetDrawer(drawer);
        const NuvSkinPoint offset{-rect.x, -rect.y};
        drawer->Draw(dc.Get(), true, &offset);
        ::GdiFlush();
    }

    if (!skintool::SaveFramePng(static_cast<const uint32_t*>(bits), rect.width, rect.height, options.output))
    {
        std::fprintf(stderr, "skintool: cannot write %s\n", ToUtf8(options.output).c_str());
        return 1;
    }
    return 0;
}

int Run(const Options& options)
{
    const std::wstring entry = options.layout.empty() ? skintool::DefaultLayoutEntry(options.archive) : options.layout;
    NuvSkinningXMLSource layout;
    if (!layout.OpenFile(options.archive.c_str(), entry.c_str()))
    {
        std::fprintf(stderr, "skintool: %s\n", skintool::LayoutOpenError(options.archive, entry).c_str());
        return 1;
    }
    NuvSkinningXMLSource global;
    global.OpenFile(options.archive.c_str(), kGlobalStrings); // a skin may have no global strings
    if (!options.language.empty())
    {
        INuvSkinningItemCollection* items = nullptr;
        layout.GetItems(items);
        items->SetLanguage(options.language.c_str());
        global.GetItems(items);
        items->SetLanguage(options.language.c_str());
    }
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
