/*
 * Covers the path from a preset's id to the text shown for it, and back. ParsePresetName splits an
 * id such as "Internal_Music_User" into a speaker, a content and a remaining tail; MakePresetName
 * builds such ids from the same numbers; GetPresetDisplayName picks the visible text from the
 * skin, the string table or the id itself. NuvPresetList keeps ids with their display names and
 * the current selection. The display name tests use a fake skin and share the process-wide string
 * table, which has to be cleared around each of them.
 */
#include <gtest/gtest.h>

#include <map>

#include "INuvSkinningSource.h"
#include "NuvSkinItemDescription.h"
#include "NuvPresetNames.h"
#include "NuvStringHandler.h"

namespace
{
// One id and everything ParsePresetName must report for it. In speaker and content, 6 stands for
// no match.
struct ParseCase
{
    const char* name;
    bool found;
    int32_t speaker;
    int32_t content;
    bool isDefault;
    bool isUser;
    const char* rest;
};

// The parts count by position: "Music_Internal" does not begin with a speaker, so nothing matches
// and rest is the whole name. "Internal_Music" has no part after Music, so Music stays the rest
// and content reads 6. "InternalSurround" gives 4 and not the 1 of "Internal", so a part must
// match in full.
const ParseCase kParseCases[] = {
    {"Internal_Music_User", true, 1, 2, false, true, "User"},
    {"Internal_Music", true, 1, 6, false, false, "Music"},
    {"Music_Internal", false, 6, 6, false, false, "Music_Internal"},
    {"InternalSurround_Music_Default", true, 4, 2, true, false, "Default"},
    {"ExternalSurround_3D_Default", true, 5, 5, true, false, "Default"},
    {"Headphone_Game_Default", true, 2, 3, true, false, "Default"},
    {"Custom_Custom_Default", true, 0, 0, true, false, "Default"},
    // The marks count anywhere in the name, not only in the tail.
    {"Configuration_User_Default", false, 6, 6, true, true, "Configuration_User_Default"},
    {"", false, 6, 6, false, false, ""},
};

class ParsePresetNameTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParsePresetNameTest, ReadsTheGridPlaceOfTheName)
{
    const ParseCase& c = GetParam();
    int32_t speaker = -1, content = -1;
    // Each output starts out wrong, the flags as the opposite of what is expected, so the test
    // fails if the function leaves one unwritten, also when it returns false.
    bool isDefault = !c.isDefault, isUser = !c.isUser;
    std::string rest = "stale";
    EXPECT_EQ(ParsePresetName(c.name, speaker, content, isDefault, isUser, rest), c.found);
    EXPECT_EQ(speaker, c.speaker);
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(isDefault, c.isDefault);
    EXPECT_EQ(isUser, c.isUser);
    EXPECT_EQ(rest, c.rest);
}

// Each row runs as a test of its own, so one failing name does not hide the others.
INSTANTIATE_TEST_SUITE_P(Names, ParsePresetNameTest, ::testing::ValuesIn(kParseCases));

// Add returns the new entry's index, counted from 0. The user and default indexes stay -1 until an
// entry is added with the matching flag, the third argument for user and the fourth for default.
TEST(PresetList, AddRecordsTheUserAndDefaultEntries)
{
    NuvPresetList list;
    EXPECT_EQ(list.GetUserIndex(), -1);
    EXPECT_EQ(list.GetDefaultIndex(), -1);
    EXPECT_EQ(list.Add("Internal_Music_User", L"User", true, false), 0);
    EXPECT_EQ(list.Add("Internal_Music_Default", L"Default", false, true), 1);
    EXPECT_EQ(list.GetUserIndex(), 0);
    EXPECT_EQ(list.GetDefaultIndex(), 1);
    EXPECT_EQ(list.GetPresetId(1), "Internal_Music_Default");
    EXPECT_EQ(list.GetDisplayName(0), L"User");
}

// A refused index clears the selection instead of keeping the old one: after Select(1), Select(2)
// returns false and leaves -1. Passing -1 clears it as well, but counts as success.
TEST(PresetList, SelectTakesOnlyAnExistingIndexOrMinusOne)
{
    struct Case
    {
        int32_t index;
        bool result;
        int32_t current;
    };
    const Case cases[] = {{1, true, 1}, {2, false, -1}, {-1, true, -1}, {-5, false, -1}, {0, true, 0}};
    NuvPresetList list;
    list.Add("A_Music_Default", L"Default", false, true);
    list.Add("A_Music_User", L"User", true, false);
    for (const Case& c : cases)
    {
        // Starts each case from a real selection, so that a current index of -1 can only come from
        // the call under test.
        list.Select(1);
        EXPECT_EQ(list.Select(c.index), c.result) << c.index;
        EXPECT_EQ(list.GetCurrentIndex(), c.current) << c.index;
        // To the getters, -1 means the current entry, so the result is empty when nothing is
        // selected.
        EXPECT_EQ(list.GetPresetId(-1), c.current < 0 ? "" : list.GetPresetId(c.current)) << c.index;
    }
}

TEST(PresetList, OutOfRangeReadsGiveEmptyTexts)
{
    NuvPresetList list;
    list.Add("A", L"a", false, false);
    list.Add("B", L"b", false, false);
    EXPECT_EQ(list.GetPresetId(-1), "");
    EXPECT_EQ(list.GetDisplayName(5), L"");
    // Only -1 stands for the current entry; other negative indexes are simply out of range.
    EXPECT_EQ(list.GetPresetId(-2), "");

    list.Select(1);
    // The selection is copied along with the entries, so -1 on the copy finds "b".
    const NuvPresetList copy = list;
    EXPECT_EQ(copy.GetDisplayName(-1), L"b");
}

// Items by exact name; a null text stands for an item without text. Only
// the name rules' reads answer; the rest of the skin interfaces stay idle.
class FakeItem : public INuvSkinningItem
{
public:
    // Keeps the pointer and not a copy, so the text must outlive the item, as the string literals
    // used here do.
    explicit FakeItem(const wchar_t* text) : m_text(text) {}
    const wchar_t* GetText() const override { return m_text; }

    bool IsLinked() const override { return true; }
    void SetDescription(const NuvSkinItemDescription&) override {}
    void AddChild(INuvSkinningItem*) override {}
    void Link(INuvSkinningItemCollection*) override {}
    const wchar_t* GetName() const override { return L""; }
    bool FindProperty(const wchar_t*, INuvSkinningProperty*&) override { return false; }
    bool GetParent(INuvSkinningItem*&) override { return false; }
    int32_t GetChildCount() const override { return 0; }
    bool GetChild(int32_t, INuvSkinningItem*&) override { return false; }
    bool FindChild(const wchar_t*, INuvSkinningItem*&) override { return false; }
    void MoveBy(int32_t, int32_t) override {}
    void MoveTo(const NuvSkinPoint&) override {}
    void SetLanguage(const wchar_t*) override {}
    void SetText(const wchar_t*, const wchar_t*) override {}
    const wchar_t* GetToolTip() const override { return L""; }
    void SetToolTip(const wchar_t*, const wchar_t*) override {}
    void SetRightToLeft(bool) override {}
    bool IsRightToLeft() const override { return false; }
    void SetColor(const INuvSkinningColor*) override {}
    bool GetColor(INuvSkinningColor*&) override { return false; }
    bool GetFont(INuvSkinningFont*&) override { return false; }
    bool GetDrawer(INuvSkinningDrawer*&) override { return false; }
    bool GetPlacement(INuvSkinningPlacement*&) override { return false; }
    bool GetClipping(INuvSkinningClipping*&) override { return false; }
    void SelectImage(const wchar_t*) override {}
    bool FindImage(INuvSkinningImage*&, const wchar_t*) override { return false; }
    const NuvSkinItemDescription& GetDescription() const override { return m_description; }

private:
    const wchar_t* m_text;
    // GetDescription returns a reference, so the item needs an object of its own to refer to.
    NuvSkinItemDescription m_description;
};

// Finds items by exact name in a map the test fills; every other request is answered with false.
class FakeSource : public INuvSkinningSource
{
public:
    bool FindItem(const wchar_t* name, INuvSkinningItem*& item) override
    {
        const auto found = m_items.find(name);
        if (found == m_items.end())
            return false;
        // Points into the map, which goes on owning the item. Later insertions do not move it, but
        // the pointer dies with the source.
        item = &found->second;
        return true;
    }

    bool OpenResource(const NuvSkinResourceRef*, const wchar_t*) override { return false; }
    bool OpenFile(const wchar_t*, const wchar_t*) override { return false; }
    bool ReadFile(const wchar_t*, int32_t&, void*) override { return false; }
    bool FindImage(const wchar_t*, INuvSkinningImage*&) override { return false; }
    bool FindProperty(const wchar_t*, INuvSkinningProperty*&) override { return false; }
    bool GetItems(INuvSkinningItemCollection*& items) override
    {
        items = nullptr;
        return false;
    }

    std::map<std::wstring, FakeItem> m_items;
};

class PresetDisplayName : public ::testing::Test
{
protected:
    // The string handler is one instance for the whole process. Clearing it before and after keeps
    // a string set by one test, such as "Benutzer", from changing the names another expects.
    void SetUp() override { NuvStringHandler::Instance().ClearForTesting(); }
    void TearDown() override { NuvStringHandler::Instance().ClearForTesting(); }

    // Starts from an empty text, so it cannot tell an untouched output from an empty one; the
    // check for an empty id therefore calls the function directly.
    std::wstring Name(const std::string& id, INuvSkinningSource* skin = nullptr)
    {
        std::wstring out;
        GetPresetDisplayName(id, out, skin);
        return out;
    }
};

// The skin's text comes first. Without one, the part after the underscore is shown, or the whole
// id if there is no underscore or nothing follows it, as with "Trailing_".
TEST_F(PresetDisplayName, FollowsTheFirstRuleThatGivesText)
{
    FakeSource skin;
    skin.m_items.emplace(L"Internal_Music_User", FakeItem(L"My music"));
    skin.m_items.emplace(L"Headphone_Game_Default", FakeItem(nullptr));
    skin.m_items.emplace(L"Internal_Movie_Default", FakeItem(L""));

    EXPECT_EQ(Name("Internal_Music_User", &skin), L"My music");
    // An item without text falls through to the name rules.
    EXPECT_EQ(Name("Headphone_Game_Default", &skin), L"Default");
    EXPECT_EQ(Name("Internal_Movie_Default", &skin), L"Default");
    // With the string table empty, a user preset falls back to its own tail.
    EXPECT_EQ(Name("Internal_Movie_User"), L"User");
    EXPECT_EQ(Name("Plain"), L"Plain");
    EXPECT_EQ(Name("Trailing_"), L"Trailing_");
    EXPECT_EQ(Name("Caf\xC3\xA9_Bar"), L"Bar");

    std::wstring untouched = L"kept";
    GetPresetDisplayName("", untouched, &skin);
    EXPECT_EQ(untouched, L"kept");
}

TEST_F(PresetDisplayName, UserPresetsShowTheLocalisedString)
{
    NuvStringHandler::Instance().SetString(L"GlobalString_UserPreset", L"Benutzer");
    EXPECT_EQ(Name("Internal_Music_User"), L"Benutzer");
    // The localised string replaces the name of user presets alone; a default preset keeps its
    // tail.
    EXPECT_EQ(Name("Internal_Music_Default"), L"Default");
    // The table compares keys exactly.
    EXPECT_STREQ(NuvStringHandler::Instance().GetString(L"globalstring_userpreset"), L"");
}

TEST(MakePresetName, BuildsSpeakerContentAndTail)
{
    struct Case
    {
        int32_t speaker, content;
        bool isUser, isDefault;
        const char* before;
        const char* name;
        bool result;
    };
    // Text already in the output stays behind the built parts: "_Tail" with speaker 1 becomes
    // "Internal_Tail". A number without a name adds nothing, and in these rows the result is false
    // exactly when the speaker has none, although the rest is still built, as in "_Music_Default".
    // With both flags set, User wins.
    const Case cases[] = {
        {1, 1, false, true, "", "Internal_Movie_Default", true},
        {2, 2, true, false, "", "Headphone_Music_User", true},
        {6, 6, true, false, "", "_User", false},
        {0, 0, false, true, "", "Custom_Custom_Default", true},
        {5, 5, true, true, "", "ExternalSurround_3D_User", true},
        {1, 6, false, false, "_Tail", "Internal_Tail", true},
        {7, 2, false, true, "", "_Music_Default", false},
    };
    for (const Case& c : cases)
    {
        std::string out = c.before;
        EXPECT_EQ(MakePresetName(c.speaker, c.content, c.isUser, c.isDefault, out), c.result) << c.name;
        EXPECT_EQ(out, c.name);
    }
}
} // namespace
