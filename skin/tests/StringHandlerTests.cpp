/*
 * Exercises the shared string table: lookup by name, filling it from skin XML, and applying a
 * reading direction to menus and windows. The tests work on one process-wide instance, so the
 * fixture clears it on both sides of each test. The loading test writes a scratch archive, opens a
 * source for each of its two layouts and loads them one after the other into the same table. The
 * direction tests use real menus and windows and read the resulting flags back from the system.
 */
#include <gtest/gtest.h>

#include <string>

#include "NuvScopedWin.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "SkinArchiveWriter.h"

namespace
{
class StringTable : public ::testing::Test
{
protected:
    void SetUp() override { NuvStringHandler::Instance().ClearForTesting(); }
    void TearDown() override { NuvStringHandler::Instance().ClearForTesting(); }
    NuvStringHandler& Strings() { return NuvStringHandler::Instance(); }
};

TEST_F(StringTable, MissingKeysGiveTheEmptyTextAndKeysAreCaseSensitive)
{
    Strings().SetString(L"Watchdog Warning", L"Companion program missing");
    // A miss gives a pointer to an empty string rather than null, here for a key that differs only
    // in case, so a caller can use the result unchecked.
    ASSERT_NE(Strings().GetString(L"watchdog warning"), nullptr);
    EXPECT_STREQ(Strings().GetString(L"watchdog warning"), L"");
    EXPECT_STREQ(Strings().GetString(nullptr), L"");
    EXPECT_STREQ(Strings().GetString(L"Watchdog Warning"), L"Companion program missing");
}

TEST_F(StringTable, LoadsEveryItemWithItsSubtreeAndTheLayoutBeatsTheGlobalStrings)
{
    ScratchArchive archive(L"strings.zip", MakeStoredZip({
        {"Nuv_Global_Strings.xml", Layout(L"", LR"(
            <Item Name="Application Title"><Text>Global title</Text></Item>
            <Item Name="Menu Help"><Text>Help</Text></Item>
            <Item Name="Group">
              <Item Name="Empty"><Text></Text><Item Name="Inside Empty"><Text>kept</Text></Item></Item>
              <Item Name="Silent"><Item Name="Inside Silent"><Text>also kept</Text></Item></Item>
            </Item>)")},
        {"Layout.xml", Layout(L"", LR"(
            <Item Name="Application Title"><Text>Layout title</Text></Item>
            <Item Name="Menu Devices"><Text>Devices</Text><Text Lang="de-DE">Ger&#228;te</Text></Item>)")},
    }));
    ASSERT_TRUE(archive.IsReady());
    NuvSkinningXMLSource layout, global;
    // With a null entry name the source opens Layout.xml; the global strings have to be asked for
    // by name.
    ASSERT_TRUE(layout.OpenFile(archive.c_str(), nullptr));
    ASSERT_TRUE(global.OpenFile(archive.c_str(), L"Nuv_Global_Strings.xml"));
    INuvSkinningItemCollection* items = nullptr;
    layout.GetItems(items);
    // Selects the tagged text of "Menu Devices", so the table receives "Geräte" instead of the
    // untagged "Devices".
    items->SetLanguage(L"de-DE");

    // Both sources define "Application Title"; after the global strings and then the layout are
    // loaded, the layout's value must be the one left.
    Strings().LoadStrings(&global);
    Strings().LoadStrings(&layout);
    EXPECT_STREQ(Strings().GetString(L"Application Title"), L"Layout title");
    EXPECT_STREQ(Strings().GetString(L"Menu Help"), L"Help");
    EXPECT_STREQ(Strings().GetString(L"Menu Devices"), L"Ger\u00e4te");
    EXPECT_STREQ(Strings().GetString(L"Inside Empty"), L"kept");
    EXPECT_STREQ(Strings().GetString(L"Inside Silent"), L"also kept");
    // GetString returns an empty text for a missing key and for an empty entry alike, so absence
    // has to be checked on the map itself.
    EXPECT_EQ(Strings().GetStrings().count(L"Empty"), 0u);
    EXPECT_EQ(Strings().GetStrings().count(L"Group"), 0u);
    // Four names come from the global strings (title, help and the two nested items) and the
    // layout adds only "Menu Devices", which makes five. "Silent" is thereby shown to be absent
    // too.
    EXPECT_EQ(Strings().GetStrings().size(), 5u);

    Strings().LoadStrings(nullptr); // changes nothing
    EXPECT_EQ(Strings().GetStrings().size(), 5u);
}

TEST_F(StringTable, MenuDirectionChangesTheFirstItemOnly)
{
    nuv::ScopedMenu menu(::CreatePopupMenu());
    ASSERT_TRUE(::AppendMenuW(menu.Get(), MF_STRING, 1, L"First"));
    // The second item starts out right-justified so that a change to any item but the first would
    // show.
    ASSERT_TRUE(::AppendMenuW(menu.Get(), MF_STRING | MFT_RIGHTJUSTIFY, 2, L"Second"));
    // Reads an item's type by position and keeps only the two direction bits, so other type flags
    // cannot disturb the comparison.
    const auto type = [&](UINT position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        ::GetMenuItemInfoW(menu.Get(), position, TRUE, &info);
        return info.fType & (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY);
    };

    Strings().SetRightToLeft(true);
    ASSERT_TRUE(Strings().SetMenuDirection(menu.Get()));
    // 0x6000 is MFT_RIGHTORDER (0x2000) plus MFT_RIGHTJUSTIFY (0x4000).
    EXPECT_EQ(type(0), UINT(0x6000));
    EXPECT_EQ(type(1), UINT(MFT_RIGHTJUSTIFY));
    wchar_t text[32] = {};
    ::GetMenuStringW(menu.Get(), 0, text, 32, MF_BYPOSITION);
    // Changing the item's type must leave its caption intact.
    EXPECT_STREQ(text, L"First");

    Strings().SetRightToLeft(false);
    ASSERT_TRUE(Strings().SetMenuDirection(menu.Get()));
    EXPECT_EQ(type(0), 0u);
    EXPECT_EQ(type(1), UINT(MFT_RIGHTJUSTIFY));

    nuv::ScopedMenu empty(::CreatePopupMenu());
    // A menu without items has no first item to change, which is reported as false.
    EXPECT_FALSE(Strings().SetMenuDirection(empty.Get()));
}

// Owns a small window for the length of a scope. Creation can fail and leave a null handle, so the
// test checks Get() before relying on it.
class ScopedWindow
{
public:
    ScopedWindow(HWND parent, DWORD style)
        : m_window(::CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr))
    {
    }
    ~ScopedWindow() { ::DestroyWindow(m_window); }
    // A copy would destroy the same window twice.
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    HWND Get() const { return m_window; }
    bool Mirrored() const { return ::GetWindowLongW(m_window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL; }

private:
    HWND m_window;
};

TEST_F(StringTable, WindowDirectionReachesChildWindowsOnlyWhenRightToLeft)
{
    ScopedWindow top(nullptr, WS_POPUP);
    // Locals are destroyed in reverse order, so grandchild and child go before the parent that
    // would otherwise take them along.
    ScopedWindow child(top.Get(), WS_CHILD);
    ScopedWindow grandchild(child.Get(), WS_CHILD);
    ASSERT_TRUE(top.Get() && child.Get() && grandchild.Get());

    Strings().SetWindowDirection(top.Get(), true);
    // The direction has not been set in this test, so this relies on it being left-to-right at the
    // start.
    EXPECT_FALSE(top.Mirrored());

    Strings().SetRightToLeft(true);
    Strings().SetWindowDirection(top.Get(), false);
    EXPECT_TRUE(top.Mirrored());
    // The children existed before the parent was mirrored, so they did not inherit the style at
    // creation and stay unmirrored until asked for.
    EXPECT_FALSE(child.Mirrored());
    Strings().SetWindowDirection(top.Get(), true);
    EXPECT_TRUE(child.Mirrored());
    EXPECT_TRUE(grandchild.Mirrored());
    Strings().SetWindowDirection(nullptr, true); // nothing to do
}
} // namespace
