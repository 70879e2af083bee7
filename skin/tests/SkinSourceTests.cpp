/*
 * Checks how a skin source turns an archive's XML layout into linked items with properties, fonts,
 * images and translations, and which archives it refuses. Most tests describe the archive entries
 * in code, and OpenedSkin writes them to a scratch zip and opens a source over it. The helpers
 * then reduce the source to names, parents and rectangles for comparison. The last two tests drive
 * the source directly, one to make the font system fail during opening, the other to compare a
 * skin opened from a file with one opened from a resource.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "INuvSkinningImage.h"
#include "NuvSkinItemDescription.h"
#include "NuvSkinningXMLSource.h"
#include "SkinArchiveWriter.h"
#include "SkinTestSupport.h"

namespace
{
// Lists names in collection order. It relies on GetItems storing a collection even when it returns
// false, which the unknown-root test checks.
std::vector<std::wstring> ItemNames(NuvSkinningXMLSource& source)
{
    std::vector<std::wstring> names;
    INuvSkinningItemCollection* items = nullptr;
    source.GetItems(items);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        if (items->GetItem(i, item))
            names.emplace_back(item->GetName());
    }
    return names;
}

// Gives "(none)" both for a top-level item and for a name that isn't found, so a misspelt name
// looks like an item without a parent.
std::wstring ParentOf(NuvSkinningXMLSource& source, const wchar_t* name)
{
    INuvSkinningItem* item = nullptr;
    INuvSkinningItem* parent = nullptr;
    if (!source.FindItem(name, item) || !item->GetParent(parent))
        return L"(none)";
    return parent->GetName();
}

// A missing item or placement gives a rectangle of -1s, whose negative size keeps it apart from
// the placements expected here.
NuvSkinRect RectOf(NuvSkinningXMLSource& source, const wchar_t* name)
{
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    if (!source.FindItem(name, item) || !item->GetPlacement(placement))
        return {-1, -1, -1, -1};
    return placement->GetRect();
}

// A source opened over an archive written for the test.
class OpenedSkin
{
public:
    // A null layoutEntry leaves the choice of the layout to the source, which then looks for
    // Layout.xml.
    OpenedSkin(const wchar_t* tag, const std::vector<SkinArchiveEntry>& entries, const wchar_t* layoutEntry = nullptr)
        : m_file(tag, MakeStoredZip(entries))
    {
        // Opened is false when the scratch file isn't ready as well as when the source refuses it.
        // The source is not asked to open a file that couldn't be written.
        m_opened = m_file.IsReady() && m_source.OpenFile(m_file.c_str(), layoutEntry);
    }
    bool Opened() const { return m_opened; }
    NuvSkinningXMLSource& Source() { return m_source; }
    const ScratchArchive& File() const { return m_file; }

private:
    // Declared before the source, so the source is destroyed first and the archive is still there
    // while it goes.
    ScratchArchive m_file;
    NuvSkinningXMLSource m_source;
    bool m_opened = false;
};

// Items are listed in the order their elements end: Knob ends before Panel, Panel before Label,
// and Window after its contents. A parent therefore comes later in the list than its children, yet
// children keep document order under it.
TEST(SkinSource, ListsItemsInPostOrderWithTheirEnclosersAsParents)
{
    OpenedSkin skin(L"postorder.zip", {{"Layout.xml", Layout(L"", LR"(
        <Item Name="Window">
          <Item Name="Panel"><Item Name="Knob"/></Item>
          <Item Name="Label"/>
        </Item>
        <Item Name="Data"/>)")}});
    ASSERT_TRUE(skin.Opened());
    EXPECT_EQ(ItemNames(skin.Source()), (std::vector<std::wstring>{L"Knob", L"Panel", L"Label", L"Window", L"Data"}));
    EXPECT_EQ(ParentOf(skin.Source(), L"Knob"), L"Panel");
    EXPECT_EQ(ParentOf(skin.Source(), L"Panel"), L"Window");
    EXPECT_EQ(ParentOf(skin.Source(), L"Label"), L"Window");
    EXPECT_EQ(ParentOf(skin.Source(), L"Window"), L"(none)");
    EXPECT_EQ(ParentOf(skin.Source(), L"Data"), L"(none)");

    INuvSkinningItem* window = nullptr;
    ASSERT_TRUE(skin.Source().FindItem(L"WINDOW", window)); // item names ignore case
    ASSERT_EQ(window->GetChildCount(), 2);
    INuvSkinningItem* first = nullptr;
    ASSERT_TRUE(window->GetChild(0, first));
    EXPECT_STREQ(first->GetName(), L"Panel");
}

TEST(SkinSource, ReadsApplicationPropertiesAndFillsEmptyItemFontsFromTheApplicationFont)
{
    OpenedSkin skin(L"application.zip", {{"Layout.xml", Layout(LR"(
        <Property Name="Edition">first</Property>
        <Property Name="Edition">second</Property>
        <Property Name="LowFPS">TRUE</Property>
        <Property>nameless</Property>
        <Font><Face>Tahoma</Face><Size>9pt</Size><Color>#FF102030</Color></Font>)",
                                                               LR"(
        <Item Name="Plain"><Text>a</Text></Item>
        <Item Name="Own"><Font><Face>Arial</Face><Color>red</Color></Font><Text>b</Text></Item>)")}});
    ASSERT_TRUE(skin.Opened());

    INuvSkinningProperty* property = nullptr;
    ASSERT_TRUE(skin.Source().FindProperty(L"Edition", property));
    // The later of two properties with the same name wins.
    EXPECT_EQ(property->GetValue()->text, L"second");
    ASSERT_TRUE(skin.Source().FindProperty(L"LowFPS", property));
    EXPECT_TRUE(property->GetValue()->boolValue);
    EXPECT_FALSE(skin.Source().FindProperty(L"lowfps", property)); // exact names
    // Four Property elements leave two entries: the second Edition replaces the first, and the
    // nameless one is dropped.
    EXPECT_EQ(skin.Source().GetProperties().size(), 2u);

    INuvSkinningItem* plain = nullptr;
    INuvSkinningItem* own = nullptr;
    ASSERT_TRUE(skin.Source().FindItem(L"Plain", plain));
    ASSERT_TRUE(skin.Source().FindItem(L"Own", own));
    EXPECT_EQ(plain->GetDescription().fontFace, L"Tahoma");
    EXPECT_EQ(plain->GetDescription().fontSize, L"9pt");
    EXPECT_EQ(plain->GetDescription().fontColor, L"#FF102030");
    // Each font field is filled separately: the item keeps its own face and colour and takes just
    // the missing size from the application.
    EXPECT_EQ(own->GetDescription().fontFace, L"Arial");
    EXPECT_EQ(own->GetDescription().fontSize, L"9pt");
    INuvSkinningColor* color = nullptr;
    ASSERT_TRUE(own->GetColor(color));
    EXPECT_EQ(color->GetValue().argb, 0xFFFF0000u);
    INuvSkinningFont* font = nullptr;
    ASSERT_TRUE(plain->GetFont(font));
    EXPECT_TRUE(font->IsValid());
}

TEST(SkinSource, FailsOnAnUnknownRootButIgnoresUnknownElementsBelowIt)
{
    OpenedSkin unknownRoot(L"root.zip", {{"Layout.xml", nuv::ToUtf8(L"<Skin><UserInterface><Item Name=\"A\"/>"
                                                             L"</UserInterface></Skin>")}});
    EXPECT_FALSE(unknownRoot.Opened());
    INuvSkinningItemCollection* items = nullptr;
    EXPECT_FALSE(unknownRoot.Source().GetItems(items));
    EXPECT_NE(items, nullptr); // always stored

    // An unknown element is skipped with its whole content, so neither the item inside Skin nor
    // the text inside Unknown reaches the result.
    OpenedSkin below(L"below.zip", {{"Layout.xml", Layout(L"", LR"(
        <Skin><Item Name="Hidden"/></Skin>
        <!-- a comment -->
        <Item Name="Kept"><Unknown><Text>lost</Text></Unknown><Text>kept</Text></Item>)")}});
    ASSERT_TRUE(below.Opened());
    EXPECT_EQ(ItemNames(below.Source()), (std::vector<std::wstring>{L"Kept"}));
    INuvSkinningItem* kept = nullptr;
    ASSERT_TRUE(below.Source().FindItem(L"Kept", kept));
    EXPECT_STREQ(kept->GetText(), L"kept");
}

TEST(SkinSource, LayoutWithoutItemsOpensToFalse)
{
    // Opening needs at least one item, even when the XML itself is well formed. The cases below
    // fail earlier: unclosed elements, no entry called Layout.xml, no file at that path, and no
    // path at all.
    OpenedSkin empty(L"empty.zip", {{"Layout.xml", nuv::ToUtf8(L"<NuvLabs><Application/><UserInterface/></NuvLabs>")}});
    EXPECT_FALSE(empty.Opened());
    OpenedSkin broken(L"broken.zip", {{"Layout.xml", nuv::ToUtf8(L"<NuvLabs><UserInterface><Item Name=\"A\">")}});
    EXPECT_FALSE(broken.Opened());
    OpenedSkin missing(L"missing.zip", {{"Other.xml", Layout(L"", L"<Item Name=\"A\"/>")}});
    EXPECT_FALSE(missing.Opened());
    NuvSkinningXMLSource source;
    EXPECT_FALSE(source.OpenFile(L"C:\\no\\such\\skin.zip", nullptr));
    EXPECT_FALSE(source.OpenFile(nullptr, nullptr));
}

// An Item without a name is dropped together with its text, but its nested item survives. That one
// does not move up to Window: it has lost its direct encloser and gets no parent.
TEST(SkinSource, NamelessItemVanishesAndItsNestedItemBecomesTopLevel)
{
    OpenedSkin skin(L"nameless.zip", {{"Layout.xml", Layout(L"", LR"(
        <Item Name="Window">
          <Item><Text>gone</Text><Item Name="Orphan"><Position><Horizontal>5</Horizontal></Position></Item></Item>
        </Item>)")}});
    ASSERT_TRUE(skin.Opened());
    EXPECT_EQ(ItemNames(skin.Source()), (std::vector<std::wstring>{L"Orphan", L"Window"}));
    EXPECT_EQ(ParentOf(skin.Source(), L"Orphan"), L"(none)");
    INuvSkinningItem* window = nullptr;
    ASSERT_TRUE(skin.Source().FindItem(L"Window", window));
    EXPECT_EQ(window->GetChildCount(), 0);
    // The dropped item's text must not end up on the item around it.
    EXPECT_EQ(window->GetText(), nullptr);
}

TEST(SkinSource, EntriesAreFoundIgnoringCaseButImagesByTheirExactNames)
{
    // Both image entries hold the same bytes, so a lookup that fails does so because of the name
    // and not the picture.
    const std::string png = SolidPng(4, 3, 0xFF336699);
    OpenedSkin skin(L"case.zip", {{"LAYOUT.XML", Layout(L"", LR"(
        <Item Name="Exact"><Image>bg.png</Image></Item>
        <Item Name="Wrong"><Image>Bg.png</Image></Item>
        <Item Name="Upper"><Image>X.PNG</Image></Item>)")},
                                  {"bg.png", png},
                                  {"X.PNG", png}});
    ASSERT_TRUE(skin.Opened());
    INuvSkinningImage* image = nullptr;
    EXPECT_TRUE(skin.Source().FindImage(L"bg.png", image));
    EXPECT_EQ(image->GetWidth(), 4u);
    EXPECT_FALSE(skin.Source().FindImage(L"Bg.png", image));
    EXPECT_FALSE(skin.Source().FindImage(L"X.PNG", image)); // never decoded
    EXPECT_FALSE(skin.Source().FindImage(L"", image));
    EXPECT_FALSE(skin.Source().FindImage(nullptr, image));

    INuvSkinningItem* item = nullptr;
    ASSERT_TRUE(skin.Source().FindItem(L"Exact", item));
    // An item's image name follows the same rule as a direct lookup: Exact finds its picture,
    // while the other two have none although their archive entries exist.
    EXPECT_TRUE(item->FindImage(image, nullptr));
    EXPECT_EQ(RectOf(skin.Source(), L"Exact"), (NuvSkinRect{0, 0, 4, 3})); // sized by its image
    ASSERT_TRUE(skin.Source().FindItem(L"Wrong", item));
    EXPECT_FALSE(item->FindImage(image, nullptr));
    ASSERT_TRUE(skin.Source().FindItem(L"Upper", item));
    EXPECT_FALSE(item->FindImage(image, nullptr));
}

TEST(SkinSource, ReadFileReportsTheSizeAndRefusesABufferOneByteShort)
{
    OpenedSkin skin(L"readfile.zip", {{"Layout.xml", Layout(L"", L"<Item Name=\"A\"/>")},
                                      {"Data/Blob.bin", "0123456789"}});
    ASSERT_TRUE(skin.Opened());
    int32_t size = -1;
    // With a null buffer the call just reports the size. Entry names ignore case here, unlike
    // image names.
    ASSERT_TRUE(skin.Source().ReadFile(L"data/blob.BIN", size, nullptr));
    EXPECT_EQ(size, 10);

    std::string buffer(9, '#');
    // With a buffer, size is its capacity on entry. Nine bytes can't take ten, so the call fails
    // and leaves both size and buffer as they were.
    size = 9;
    EXPECT_FALSE(skin.Source().ReadFile(L"Data/Blob.bin", size, buffer.data()));
    EXPECT_EQ(size, 9);
    EXPECT_EQ(buffer, std::string(9, '#'));

    // With room to spare, size comes back as the 10 bytes written. The last two characters stay
    // '#', so no terminating null is added.
    buffer.assign(12, '#');
    size = 12;
    ASSERT_TRUE(skin.Source().ReadFile(L"Data/Blob.bin", size, buffer.data()));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(buffer, "0123456789##");
    EXPECT_FALSE(skin.Source().ReadFile(L"absent.bin", size, nullptr));

    NuvSkinningXMLSource unopened;
    EXPECT_FALSE(unopened.ReadFile(L"Layout.xml", size, nullptr));
}

TEST(SkinSource, RefusesADocumentTypeSoNoExternalEntityIsEverRead)
{
    const nuv::testing::ScratchFile secret(L"secret.txt", "SECRET-CONTENT");
    ASSERT_TRUE(secret.IsReady());
    std::wstring url = L"file:///" + secret.Path();
    // A file URL takes forward slashes, so the backslashes of the Windows path are turned round.
    for (wchar_t& c : url)
        if (c == L'\\')
            c = L'/';

    const std::wstring withEntity = L"<?xml version=\"1.0\"?>\n<!DOCTYPE NuvLabs [<!ENTITY secret SYSTEM \"" + url +
                                    L"\">]>\n<NuvLabs><UserInterface><Item Name=\"Leak\"><Text>&secret;</Text>"
                                    L"</Item></UserInterface></NuvLabs>";
    // This document type declares no entity at all, so its refusal shows that the declaration
    // itself is enough.
    const std::wstring harmless = L"<!DOCTYPE NuvLabs>\n<NuvLabs><UserInterface><Item Name=\"A\"/>"
                                  L"</UserInterface></NuvLabs>";
    // Starts with the little-endian byte order mark; each character then follows with its low byte
    // first. A search for the UTF-8 bytes of the declaration would not find it in this form.
    std::string utf16("\xFF\xFE");
    for (wchar_t c : harmless)
    {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    const struct
    {
        const wchar_t* tag;
        std::string layout;
    } cases[] = {{L"entity.zip", nuv::ToUtf8(withEntity)},
                 {L"doctype.zip", nuv::ToUtf8(harmless)},
                 {L"doctype16.zip", utf16}};
    for (const auto& c : cases)
    {
        OpenedSkin skin(c.tag, {{"Layout.xml", c.layout}});
        EXPECT_FALSE(skin.Opened()) << std::string(c.layout.begin(), c.layout.begin() + 20);
        // The refused layout must leave no item behind, not just report failure.
        INuvSkinningItem* leak = nullptr;
        EXPECT_FALSE(skin.Source().FindItem(L"Leak", leak));
    }

    // The same layout without its document type opens.
    OpenedSkin plain(L"nodoctype.zip", {{"Layout.xml", nuv::ToUtf8(harmless.substr(harmless.find(L'\n') + 1))}});
    EXPECT_TRUE(plain.Opened());
}

TEST(SkinSource, NamedLayoutEntryAndTranslationsReachTheItems)
{
    OpenedSkin skin(L"named.zip",
                    {{"Layout.xml", Layout(L"", L"<Item Name=\"Default\"/>")},
                     {"Edition.xml", Layout(L"", L"<Item Name=\"Title\"><Text>Title</Text><ToolTip>Tip</ToolTip></Item>")},
                     {"Nuv_Translations.txt",
                      Utf16Table(L"Nuv Translations\ten-US\tde-DE\r\nTitle\tTitle\tTitel\r\nTitle (Tip)\tTip\tHinweis\r\n"
                                 L"Default\tDefault\tVorgabe\r\n")}},
                    L"edition.XML");
    ASSERT_TRUE(skin.Opened());
    // The entry was found despite the different case, and the source keeps the name as the caller
    // wrote it.
    EXPECT_EQ(skin.Source().GetLayoutEntry(), L"edition.XML");
    // Just the named layout is read; the item of Layout.xml doesn't appear, and its row in the
    // translation table matches nothing.
    EXPECT_EQ(ItemNames(skin.Source()), (std::vector<std::wstring>{L"Title"}));
    INuvSkinningItem* title = nullptr;
    ASSERT_TRUE(skin.Source().FindItem(L"Title", title));
    EXPECT_STREQ(title->GetText(), L"Title");
    // The row "Title" supplies the text and the row "Title (Tip)" the tooltip, each from the de-DE
    // column.
    title->SetLanguage(L"de-DE");
    EXPECT_STREQ(title->GetText(), L"Titel");
    EXPECT_STREQ(title->GetToolTip(), L"Hinweis");
}

TEST(SkinSource, FontCacheFailureLeavesOpenFileAndTheSourceOpensAgainLater)
{
    ScratchArchive archive(L"fontcache.zip", MakeStoredZip({{"Layout.xml", Layout(
        L"<Font><Face>Tahoma</Face><Size>9pt</Size></Font>", L"<Item Name=\"Caption\"><Text>a</Text></Item>")}}));
    ASSERT_TRUE(archive.IsReady());
    int traces = 0;
    NuvSkinFontEnvironment broken = NuvSkinFontEnvironment::System();
    broken.createFamily = [](const wchar_t*, std::unique_ptr<Gdiplus::FontFamily>&) { return Gdiplus::OutOfMemory; };
    // Sleeping does nothing here, so the retries don't hold up the test.
    broken.sleep = [](DWORD) {};
    broken.trace = [&](const wchar_t*) { ++traces; };

    NuvSkinningXMLSource source;
    {
        const NuvSkinFontEnvironmentOverride scope(broken);
        // The failure leaves OpenFile as an exception, not as a false result, so a caller has to
        // handle both.
        EXPECT_THROW(source.OpenFile(archive.c_str(), nullptr), NuvSkinFontCacheError);
    }
    // Ten traces are the retries of a single font: the first one to fail ends the opening.
    EXPECT_EQ(traces, 10);
    // The override ended with the block above, so the system's fonts are back and the same source
    // object can be used again.
    ASSERT_TRUE(source.OpenFile(archive.c_str(), nullptr));
    INuvSkinningItem* caption = nullptr;
    ASSERT_TRUE(source.FindItem(L"Caption", caption));
    INuvSkinningFont* font = nullptr;
    caption->GetFont(font);
    EXPECT_TRUE(font->IsValid());
    // One item means that nothing of the failed opening was left in the collection.
    EXPECT_EQ(ItemNames(source).size(), 1u);
}

// The resource skin is built into this test program and also lies beside it.
TEST(SkinSource, OpenResourceGivesTheSameItemsAsOpenFile)
{
    NuvSkinningXMLSource fromFile;
    ASSERT_TRUE(fromFile.OpenFile(FixturePath("resource-skin.zip").c_str(), nullptr));
    NuvSkinningXMLSource fromResource;
    const NuvSkinResourceRef resource{::GetModuleHandleW(nullptr), 0x10000 | 101}; // only the low 16 bits count
    ASSERT_TRUE(fromResource.OpenResource(&resource, nullptr));

    const std::vector<std::wstring> names = ItemNames(fromFile);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Caption", L"Knob", L"Window"}));
    // The order must match as well as the names, since the fixture is read by the same rules
    // either way.
    ASSERT_EQ(ItemNames(fromResource), names);
    for (const std::wstring& name : names)
    {
        EXPECT_EQ(RectOf(fromResource, name.c_str()), RectOf(fromFile, name.c_str())) << name.size();
        EXPECT_EQ(ParentOf(fromResource, name.c_str()), ParentOf(fromFile, name.c_str()));
        INuvSkinningItem* a = nullptr;
        INuvSkinningItem* b = nullptr;
        // These checks also rule out that the comparisons above passed because the item was
        // missing from both sources, which would give equal fallback values.
        ASSERT_TRUE(fromFile.FindItem(name.c_str(), a));
        ASSERT_TRUE(fromResource.FindItem(name.c_str(), b));
        EXPECT_EQ(a->GetDescription().texts, b->GetDescription().texts);
        EXPECT_EQ(a->GetDescription().toolTips, b->GetDescription().toolTips);
    }
    EXPECT_EQ(RectOf(fromResource, L"Knob"), (NuvSkinRect{32, 24, 8, 6}));
    INuvSkinningItem* caption = nullptr;
    ASSERT_TRUE(fromResource.FindItem(L"Caption", caption));
    caption->SetLanguage(L"de-DE");
    EXPECT_STREQ(caption->GetText(), L"Hallo");
    EXPECT_STREQ(caption->GetToolTip(), L"Gru\u00df");

    int32_t size = 0;
    // Entries other than the layout can still be read after opening from a resource.
    EXPECT_TRUE(fromResource.ReadFile(L"knob.png", size, nullptr));
    EXPECT_GT(size, 0);

    NuvSkinningXMLSource none;
    EXPECT_FALSE(none.OpenResource(nullptr, nullptr));
    // A reference to a resource number the program doesn't hold makes the opening fail, just as a
    // null reference does.
    const NuvSkinResourceRef absent{::GetModuleHandleW(nullptr), 102};
    EXPECT_FALSE(none.OpenResource(&absent, nullptr));
}
} // namespace
