/*
 * Checks how skin items find their parents, take over fonts and positions, choose texts by
 * language and move together. Each test fills descriptions in an ItemSet, then calls Link, which
 * creates the items in the order described and lets the collection resolve parent names.
 * Descriptions must therefore be complete before Link, and items can be looked up by name only
 * after it. The small helpers turn the out-parameter getters into values that can be compared
 * directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SkinItemSet.h"

namespace
{
// The result of GetPlacement is not checked, so this needs an item that has a placement. The
// rectangle is in absolute coordinates, with the parent's position already added.
NuvSkinRect RectOf(INuvSkinningItem& item)
{
    INuvSkinningPlacement* placement = nullptr;
    item.GetPlacement(placement);
    return placement->GetRect();
}

// Gives "(none)" for a top-level item, so the tests can compare plain strings in both cases.
std::wstring ParentName(INuvSkinningItem& item)
{
    INuvSkinningItem* parent = nullptr;
    return item.GetParent(parent) ? parent->GetName() : L"(none)";
}

std::vector<std::wstring> ChildNames(INuvSkinningItem& item)
{
    std::vector<std::wstring> names;
    for (int32_t i = 0; i < item.GetChildCount(); ++i)
    {
        INuvSkinningItem* child = nullptr;
        item.GetChild(i, child);
        names.emplace_back(child->GetName());
    }
    return names;
}

// Replaces null, which can't be turned into a std::wstring, by a marker that also keeps a missing
// text apart from an empty one.
std::wstring Text(const INuvSkinningItem& item)
{
    const wchar_t* text = item.GetText();
    return text ? text : L"(null)";
}

// Both children are described before the panel they name, so linking has to resolve the parent
// first, and "panel" must match "Panel".
TEST(SkinItem, ParentLaterInTheListLinksFirstAndChildrenKeepDocumentOrder)
{
    ItemSet set;
    NuvSkinItemDescription& first = set.Describe(L"First", L"Panel");
    first.positionHorizontal = L"5";
    first.positionVertical = L"center";
    first.dimensionHorizontal = L"10px";
    first.dimensionVertical = L"20";
    set.Describe(L"Second", L"panel").positionHorizontal = L"right";
    NuvSkinItemDescription& panel = set.Describe(L"Panel");
    panel.positionHorizontal = L"100";
    panel.positionVertical = L"50";
    panel.dimensionHorizontal = L"200";
    panel.dimensionVertical = L"80";
    set.Link();

    EXPECT_EQ(ChildNames(set[L"Panel"]), (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(ParentName(set[L"First"]), L"Panel");
    // Across, 100 + 5 = 105. Down, the item is centred in the panel: 50 + (80 - 20) / 2 = 80.
    EXPECT_EQ(RectOf(set[L"First"]), (NuvSkinRect{105, 80, 10, 20}));
    // Aligned right with width 0, the item starts at the panel's right edge, 100 + 200 = 300.
    // Without a vertical position it takes the panel's top, 50.
    EXPECT_EQ(RectOf(set[L"Second"]), (NuvSkinRect{300, 50, 0, 0}));
    EXPECT_TRUE(set[L"Second"].IsLinked());
    // Linking again changes nothing.
    set.Collection().LinkAll();
    EXPECT_EQ(set[L"Panel"].GetChildCount(), 2);
}

TEST(SkinItem, InheritsFontColourAndAlignmentFromItsParent)
{
    ItemSet set;
    NuvSkinItemDescription& child = set.Describe(L"Child", L"Parent");
    child.texts[L""] = L"x";
    NuvSkinItemDescription& own = set.Describe(L"Own", L"Parent");
    own.fontColor = L"#FF00FF00";
    own.alignment = L"RIGHT";
    NuvSkinItemDescription& parent = set.Describe(L"Parent");
    parent.fontFace = L"Tahoma";
    parent.fontSize = L"9pt";
    parent.style = L"bold";
    parent.fontColor = L"white";
    parent.alignment = L"center";
    set.Link();

    // The child described no font, colour or alignment of its own; linking wrote the parent's font
    // and colour texts into its description.
    const NuvSkinItemDescription& inherited = set[L"Child"].GetDescription();
    EXPECT_EQ(inherited.fontFace, L"Tahoma");
    EXPECT_EQ(inherited.fontSize, L"9pt");
    EXPECT_EQ(inherited.style, L"bold");
    EXPECT_EQ(inherited.fontColor, L"white");
    EXPECT_EQ(set[L"Child"].GetAlignment(), SkinAlignCenter);
    INuvSkinningColor* color = nullptr;
    set[L"Child"].GetColor(color);
    EXPECT_EQ(color->GetValue().argb, 0xFFFFFFFFu);
    INuvSkinningFont* font = nullptr;
    set[L"Child"].GetFont(font);
    EXPECT_EQ(font->GetFontData().lfWeight, FW_BOLD);

    set[L"Own"].GetColor(color);
    EXPECT_EQ(color->GetValue().argb, 0xFF00FF00u);
    EXPECT_EQ(set[L"Own"].GetAlignment(), SkinAlignRight);
    // A new item's colour is opaque black until the layout names one.
    NuvSkinningItemDrawable fresh;
    fresh.GetColor(color);
    EXPECT_EQ(color->GetValue().argb, 0xFF000000u);
}

TEST(SkinItem, ChoosesTextsByLanguage)
{
    ItemSet set;
    NuvSkinItemDescription& regions = set.Describe(L"Regions");
    regions.texts = {{L"de-AT", L"Servus"}, {L"fr-FR", L"Bonjour"}};
    regions.toolTips = {{L"fr-FR", L"Astuce"}};
    NuvSkinItemDescription& fixed = set.Describe(L"Fixed");
    fixed.texts = {{L"", L"Volume"}, {L"de-DE", L"Lautst\u00e4rke"}};
    fixed.textLocalize = false;
    NuvSkinItemDescription& filipino = set.Describe(L"Filipino");
    filipino.texts = {{L"", L"Hello"}, {L"fil-PH", L"Kumusta"}, {L"fi", L"Hei"}};
    NuvSkinItemDescription& language = set.Describe(L"Language");
    language.texts = {{L"", L"Hello"}, {L"fil", L"Kumusta"}};
    set.Link();

    // Link picks the untagged text, or the first in key order.
    EXPECT_EQ(Text(set[L"Regions"]), L"Servus");
    // The steps run in order on the same items, and a language without a match keeps the previous
    // choice. That is why it-IT expects "Bonjour" here: it would still be "Servus" had the fr-FR
    // step not come before it.
    const struct
    {
        const wchar_t* item;
        const wchar_t* tag;
        const wchar_t* text;
    } steps[] = {
        {L"Regions", L"de-DE", L"Servus"},  // another region of the language
        {L"Regions", L"fr-FR", L"Bonjour"}, // its own
        {L"Regions", L"it-IT", L"Bonjour"}, // no Italian: the last choice stays
        {L"Regions", nullptr, L"Bonjour"},
        {L"Fixed", L"de-DE", L"Volume"},    // Localize="false": always the untagged one
        {L"Filipino", L"fi-FI", L"Hei"},    // "fil-PH" is another language
        {L"Filipino", L"fil-PH", L"Kumusta"},
        {L"Language", L"fil-PH", L"Kumusta"},
        {L"Language", L"fi-FI", L"Kumusta"}, // nothing Finnish: stays
    };
    for (const auto& step : steps)
    {
        set[step.item].SetLanguage(step.tag);
        EXPECT_EQ(Text(set[step.item]), step.text) << std::wstring(step.item).size();
    }
    set[L"Regions"].SetLanguage(L"fr-FR");
    EXPECT_STREQ(set[L"Regions"].GetToolTip(), L"Astuce");
    // There is no German tooltip, so the French one stays although the text changes to the de-AT
    // entry.
    set[L"Regions"].SetLanguage(L"de-DE");
    EXPECT_STREQ(set[L"Regions"].GetToolTip(), L"Astuce"); // the only tooltip
}

TEST(SkinItem, SetTextAndSetToolTipChangeWhatShowsOnlyForTheCurrentLanguage)
{
    ItemSet set;
    NuvSkinItemDescription& item = set.Describe(L"Item");
    item.texts[L""] = L"Music";
    item.toolTips[L""] = L"Plays music";
    set.Link();
    NuvSkinningItemDrawable& music = set[L"Item"];
    // With just an untagged text there is nothing German to choose, so "Music" stays, but de-DE is
    // now the current language for the calls below.
    music.SetLanguage(L"de-DE");
    EXPECT_EQ(Text(music), L"Music");

    // A text for another language is stored without being shown; it appears once SetLanguage
    // selects fr-FR at the end.
    music.SetText(L"fr-FR", L"Musique");
    music.SetToolTip(L"fr-FR", L"Joue");
    EXPECT_EQ(Text(music), L"Music");
    EXPECT_STREQ(music.GetToolTip(), L"Plays music");

    music.SetText(L"de-DE", L"Musik");
    music.SetToolTip(L"de-DE", L"Spielt Musik");
    EXPECT_EQ(Text(music), L"Musik");
    EXPECT_STREQ(music.GetToolTip(), L"Spielt Musik");

    music.SetLanguage(L"fr-FR");
    EXPECT_EQ(Text(music), L"Musique");
    EXPECT_STREQ(music.GetToolTip(), L"Joue");
}

TEST(SkinItem, HasNullTextButEmptyToolTipWhenItHasNeither)
{
    ItemSet set;
    set.Describe(L"Bare");
    set.Link();
    // The two getters differ: a caller must test the text for null, while the tooltip is then an
    // empty string.
    EXPECT_EQ(set[L"Bare"].GetText(), nullptr);
    ASSERT_NE(set[L"Bare"].GetToolTip(), nullptr);
    EXPECT_STREQ(set[L"Bare"].GetToolTip(), L"");
    INuvSkinningClipping* clipping = nullptr;
    EXPECT_FALSE(set[L"Bare"].GetClipping(clipping));
    INuvSkinningProperty* property = nullptr;
    EXPECT_FALSE(set[L"Bare"].FindProperty(L"Title", property));
}

// Keeps each rectangle it is told, so the size of the list counts the notifications and the last
// entry is the current place.
class RecordingListener : public INuvSkinningPlacementNotify
{
public:
    void OnPlacementChanged(const NuvSkinRect& rect) override { rects.push_back(rect); }
    std::vector<NuvSkinRect> rects;
};

TEST(SkinItem, MoveByMovesEveryDescendantAndTellsTheirListeners)
{
    ItemSet set;
    set.Describe(L"Grandchild", L"Child").positionHorizontal = L"3";
    set.Describe(L"Child", L"Root").positionVertical = L"4";
    NuvSkinItemDescription& root = set.Describe(L"Root");
    root.positionHorizontal = L"10";
    root.dimensionHorizontal = L"50";
    root.dimensionVertical = L"40";
    root.properties = {{L"Title", L"Aurel"}, {L"Empty", L""}};
    set.Link();

    RecordingListener listeners[3];
    const wchar_t* names[] = {L"Root", L"Child", L"Grandchild"};
    for (int i = 0; i < 3; ++i)
    {
        INuvSkinningPlacement* placement = nullptr;
        set[names[i]].GetPlacement(placement);
        placement->AddListener(&listeners[i]);
    }
    // Before the move the root is at (10, 0), the child at (10, 4) and the grandchild at (13, 4),
    // each offset being added to the parent's place. Adding (5, -2) gives the rectangles below.
    set[L"Root"].MoveBy(5, -2);
    ASSERT_EQ(listeners[2].rects.size(), 1u);
    EXPECT_EQ(listeners[0].rects.back(), (NuvSkinRect{15, -2, 50, 40}));
    EXPECT_EQ(listeners[1].rects.back(), (NuvSkinRect{15, 2, 0, 0}));
    EXPECT_EQ(listeners[2].rects.back(), (NuvSkinRect{18, 2, 0, 0}));

    // MoveTo takes an absolute position, and the descendants keep their offsets: the grandchild
    // ends at 0 + 3 across and 0 + 4 down.
    set[L"Root"].MoveTo({0, 0});
    EXPECT_EQ(listeners[2].rects.back(), (NuvSkinRect{3, 4, 0, 0}));

    INuvSkinningProperty* title = nullptr;
    ASSERT_TRUE(set[L"Root"].FindProperty(L"Title", title));
    EXPECT_EQ(title->GetValue()->text, L"Aurel");
    // A property with an empty value counts as not found.
    EXPECT_FALSE(set[L"Root"].FindProperty(L"Empty", title));
    INuvSkinningItem* found = nullptr;
    EXPECT_TRUE(set[L"Root"].FindChild(L"CHILD", found));
    EXPECT_FALSE(set[L"Root"].FindChild(L"Grandchild", found)); // children only
}

TEST(SkinItem, ParentCyclesLinkWithoutHanging)
{
    ItemSet set;
    // A nested Item named like its encloser finds itself first.
    set.Describe(L"Same", L"same").positionHorizontal = L"7";
    set.Describe(L"Same").positionHorizontal = L"100";
    // Two items naming each other.
    set.Describe(L"Ping", L"Pong").positionHorizontal = L"1";
    set.Describe(L"Pong", L"Ping").positionHorizontal = L"2";
    set.Link();

    // Two items share this name, so the first is fetched by its index. Having found itself, it
    // gets no parent and stays at 7, not at 107.
    INuvSkinningItem* first = nullptr;
    ASSERT_TRUE(set.Collection().GetItem(0, first));
    EXPECT_TRUE(first->IsLinked());
    EXPECT_EQ(ParentName(*first), L"(none)");
    EXPECT_EQ(RectOf(*first).x, 7);
    EXPECT_EQ(first->GetChildCount(), 0);

    // Ping links Pong first; Pong meets Ping mid-link and stays at top level.
    EXPECT_EQ(ParentName(set[L"Pong"]), L"(none)");
    EXPECT_EQ(ParentName(set[L"Ping"]), L"Pong");
    // Pong is at 2 as a top-level item, and Ping adds its own 1.
    EXPECT_EQ(RectOf(set[L"Ping"]).x, 3);
    EXPECT_TRUE(set[L"Ping"].IsLinked() && set[L"Pong"].IsLinked());
}

TEST(SkinItem, NamesCannotChainItemsDeeperThanTheLimit)
{
    // Each "Link n" finds "Link n-1" as its parent by name: a chain far
    // deeper than any nesting of elements.
    ItemSet set;
    // Without a limit the last item would have count - 1 ancestors, which is kSkinMaxItemDepth +
    // 39.
    const int count = kSkinMaxItemDepth + 40;
    // Counting down puts each child before its parent, so linking the first item in the list has
    // to follow the chain upwards by name.
    for (int i = count - 1; i >= 0; --i)
        set.Describe(L"Link " + std::to_wstring(i), i ? L"Link " + std::to_wstring(i - 1) : L"");
    set.Link();
    int deepest = 0;
    for (int i = 0; i < count; ++i)
    {
        int depth = 0;
        INuvSkinningItem* item = &set[L"Link " + std::to_wstring(i)];
        EXPECT_TRUE(item->IsLinked());
        // Steps up one parent at a time and counts the steps; a top-level item has depth 0.
        for (INuvSkinningItem* parent = nullptr; item->GetParent(parent); item = parent)
            ++depth;
        deepest = std::max(deepest, depth);
    }
    EXPECT_LE(deepest, kSkinMaxItemDepth);
}
} // namespace
