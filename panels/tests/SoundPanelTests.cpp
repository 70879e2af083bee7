// The Sound main panel's window over the sample skin and a scripted back end
// in the real hive: binding, clicks, menus, presets, the window procedure
// and Destroy. Every case creates the window (display).
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "FakeAudioSystem.h"
#include "FakeSoundAdvancedPanel.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
// One spelling serves three uses below: finding the batches sent to the hive, reading the writes
// that reached the back end, and checking that a preset's values don't carry it.
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";

// The constructor runs before SetUp and before the test body, so the flag is already false when
// the fake drawer is put in place. Cases that need a working drawer set it to true before
// MakePanel.
class SoundPanelTest : public SoundPanelFixture
{
protected:
    // The drawer of these cases fails its Initialize unless a case says
    // otherwise.
    SoundPanelTest() { m_advancedInitialize = false; }
    void SetUp() override
    {
        // GoogleTest doesn't run an overridden base SetUp by itself. It is called first so that
        // the fake drawer is put into a fixture that is already set up.
        SoundPanelFixture::SetUp();
        UseFakeDrawer();
    }
};

// A press and release at the item's centre, sent: a press that no control
// takes queues the free-spot drag, which is taken out before anything pumps
// (dispatched, it would start Wine's move loop).
bool PressItem(NuvSkinnableWindow& window, const wchar_t* name)
{
    // An item the window can't place gives false before any message is sent. True means that the
    // messages went out, not that a control reacted: the older layout's "Game Button" case presses
    // an unbound item and still expects true.
    NuvSkinPoint centre;
    if (!ItemCentre(window, name, centre))
        return false;
    // Mouse messages carry client coordinates with x in the low word and y in the high word. The
    // same packed point serves the move, the press and the release, so all three hit one spot.
    const LPARAM point = MAKELPARAM(centre.x, centre.y);
    ::SendMessageW(window.GetWindow(), WM_MOUSEMOVE, 0, point);
    ::SendMessageW(window.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    MSG drag;
    // The filter's lower and upper bounds are the same message, so other posted work stays in the
    // queue for the pump below. The body is empty because PM_REMOVE already discards what it
    // finds.
    while (::PeekMessageW(&drag, window.GetWindow(), WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE))
    {
    }
    ::SendMessageW(window.GetWindow(), WM_LBUTTONUP, 0, point);
    // The capture object is shared by the whole process. Resetting it keeps whatever this press
    // left there from reaching the next one.
    NuvCapture::Instance().Reset();
    // A short pump handles what the click has posted, so two presses in a row are processed one
    // after the other.
    PumpFor(20);
    return true;
}

// A null button, a failed GetItem and a null item all give an empty string. A wrong binding then
// shows up as a failed string comparison and not as a crash in the test.
const wchar_t* ItemName(NuvSkinnableButton* button)
{
    INuvSkinningItem* item = nullptr;
    // The && chain binds tighter than the conditional and stops at its first false part, so
    // GetItem isn't called on a null button and GetName isn't called on a null item.
    return button && button->GetItem(item) && item ? item->GetName() : L"";
}

TEST_F(SoundPanelTest, SampleSkinBindsEveryRowAndGameJoinsTheContentGroup)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // The ids are command ids as well as binding keys: 1013, the Help button here, is also the id
    // of the system menu's Help entry.
    const std::pair<int32_t, const wchar_t*> rows[] = {
        {1001, L"Power Button"},   {1002, L"Headphones Button"}, {1003, L"External Speakers Button"},
        {1004, L"Internal Speakers Button"}, {1005, L"Music Button"}, {1006, L"Movie Button"},
        {1007, L"Game Button"},    {1008, L"3D Button"},         {1011, L"Close Button"},
        {1012, L"Minimize Button"}, {1013, L"Help Button"},      {1009, L"Options Button"},
        {1010, L"Presets Button"}, {1015, L"Advanced Button"}};
    for (const auto& [id, name] : rows)
    {
        NuvSkinnableButton* button = panel.FindBoundButton(id);
        // ASSERT and not EXPECT, because the next lines dereference the button. The streamed id
        // tells which row failed.
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetControlId(), id);
        EXPECT_STREQ(ItemName(button), name);
    }
    // The loop proves that every row is bound. The equal count adds that nothing outside the table
    // is.
    EXPECT_EQ(panel.BoundButtons().size(), std::size(rows));
    // The hive's state shows: processing on, Internal, Music.
    EXPECT_TRUE(panel.FindBoundButton(1001)->GetState() & SkinStateOn);
    EXPECT_TRUE(panel.FindBoundButton(1004)->GetState() & SkinStateOn);
    EXPECT_TRUE(panel.FindBoundButton(1005)->GetState() & SkinStateOn);

    ASSERT_TRUE(PressItem(panel, L"Game Button"));
    EXPECT_TRUE(panel.GameButton()->GetState() & SkinStateOn);
    // On and Off are tested as separate flags. Music must carry Off once Game is pressed, which
    // shows that the two behave as one group.
    EXPECT_TRUE(panel.FindBoundButton(1005)->GetState() & SkinStateOff);
    // back() reads the latest write, so earlier writes of the content type during Create don't
    // matter.
    EXPECT_EQ(WritesOf("AURGLOB-Content Type").back().text, "AURGLOB-Game");
}

TEST_F(SoundPanelTest, OlderLayoutPutsGameAndNormalOnTheNormalButton)
{
    NuvAuSoundMainPanel& panel = MakePanel(L"AurelSound_NormalButtons.xml");
    ASSERT_TRUE(CreatePanel());
    // Both accessors must lead to the same item here, and its control id is Game's usual 1007.
    EXPECT_STREQ(ItemName(panel.GameButton()), L"Normal Button");
    EXPECT_STREQ(ItemName(panel.NormalButton()), L"Normal Button");
    EXPECT_EQ(panel.NormalButton()->GetControlId(), 1007);
    EXPECT_STREQ(ItemName(panel.FindBoundButton(1008)), L"3D Cinema Button");

    m_listener.m_batches.clear();
    ASSERT_TRUE(PressItem(panel, L"Normal Button"));
    // One press must send one batch. A button that acted once for Game and once for Normal would
    // give two.
    EXPECT_EQ(m_listener.With("AURGLOB-Content Type").size(), 1u);
    EXPECT_TRUE(panel.NormalButton()->GetState() & SkinStateOn);

    // "Game Button" is bound to nothing: a press there clicks nothing.
    m_listener.m_batches.clear();
    // The assertion holds because the item exists in this layout and can be pressed. What is
    // missing is a binding, hence the empty list after it.
    ASSERT_TRUE(PressItem(panel, L"Game Button"));
    EXPECT_TRUE(m_listener.With("AURGLOB-Content Type").empty());
}

TEST_F(SoundPanelTest, PowerClicksSwitchProcessingWithThePanelAsSender)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // Create may already have sent batches. Clearing them makes the count below cover the two
    // clicks alone.
    m_listener.m_batches.clear();
    ASSERT_TRUE(ClickItem(panel, L"Power Button"));
    ASSERT_TRUE(ClickItem(panel, L"Power Button"));
    const auto batches = m_listener.With(kGlobalEnable);
    ASSERT_EQ(batches.size(), 2u);
    // Processing starts switched on, so the first click sends 0 and the second sends 1, and the
    // button ends lit again.
    EXPECT_EQ(batches[0].values.Find(kGlobalEnable)->m_intValue, 0);
    EXPECT_EQ(batches[1].values.Find(kGlobalEnable)->m_intValue, 1);
    // The sender lets the panel recognise its own batches. The default settings case below depends
    // on this: the same command is ignored when it comes from the panel's face.
    for (const auto& batch : batches)
        EXPECT_EQ(batch.sender, panel.HiveFace());
    EXPECT_TRUE(panel.FindBoundButton(1001)->GetState() & SkinStateOn);
}

TEST_F(SoundPanelTest, SpeakerThenContentSendTheSelectionThePresetAndTheTechnology)
{
    SoundFixtureTable fixture;
    NuvAuSoundMainPanel& panel = MakePanel();
    // The starting pair is set before Create, so that Headphones and then Movie are both real
    // changes from Internal and Music.
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-Internal");
    m_audio.SetValue("AURGLOB-Content Type", "AURGLOB-Music");
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    // Create leaves posted work behind. It is handled here and its batches are cleared next, which
    // makes batches[0] below the result of the Headphones press.
    PumpFor(50);
    m_listener.m_batches.clear();

    ASSERT_TRUE(PressItem(panel, L"Headphones Button"));
    ASSERT_TRUE(PressItem(panel, L"Movie Button"));
    PumpFor(50);

    // Headphones: the pair without sender, then the technology from the panel.
    const auto& batches = m_listener.m_batches;
    // Two presses give at least two pairs and two technologies, so four is the lower bound. The
    // preset's batches come on top, which is why the check isn't for equality.
    ASSERT_GE(batches.size(), 4u);
    EXPECT_EQ(batches[0].values.size(), 2u);
    EXPECT_EQ(batches[0].values[0].m_name, "AURGLOB-Content Type");
    EXPECT_EQ(batches[0].values[1].m_textValue, "AURGLOB-Headphone");
    EXPECT_EQ(batches[0].sender, nullptr);
    // Movie: the pair, the technology, then the posted preset's values.
    const auto selections = m_listener.With("AURGLOB-Speaker Type");
    // One pair per press: entry 0 belongs to Headphones and entry 1 to Movie. The technologies
    // below follow the same order.
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].values.Find("AURGLOB-Content Type")->m_textValue, "AURGLOB-Movie");
    const auto technologies = m_listener.With("AURGLOB-Technology Type");
    ASSERT_EQ(technologies.size(), 2u);
    EXPECT_EQ(technologies[1].values[0].m_textValue, "AURGLOB-RDHP");
    EXPECT_EQ(technologies[1].sender, panel.HiveFace());
    const auto presets = m_listener.With("AMHD-Basquo Level");
    ASSERT_FALSE(presets.empty());
    // Headphone_Movie_Default carries level 30; never its AURGLOB value.
    EXPECT_EQ(presets.back().values.Find("AMHD-Basquo Level")->m_intValue, 30);
    EXPECT_EQ(presets.back().values.Find(kGlobalEnable), nullptr);
    // The lists are keyed by speaker and content pair. Key 8 is Headphone with Movie; other cases
    // use 13 for Internal with Music, 7 for Internal with Movie and 21 for External with Game.
    EXPECT_EQ(panel.PresetLists().at(8).GetCurrentIndex(), 0);
}

TEST_F(SoundPanelTest, AdvancedCreateFailingFailsCreateBeforeTrayAndSession)
{
    // The tray icon is switched on so that its absence below comes from the failed Create and not
    // from the setting.
    NuvShellState::Instance().m_trayIcon = true;
    // Initialize succeeds and Create fails, which is a different path from the fixture's usual
    // drawer that already fails its Initialize.
    m_advancedInitialize = true;
    m_advancedCreate = false;
    NuvAuSoundMainPanel& panel = MakePanel();
    EXPECT_FALSE(CreatePanel());
    // The count alone would also be 0 if an icon had been added and deleted again. Going through
    // the calls shows that none was ever added.
    for (const auto& call : m_trayShell.Calls())
        EXPECT_NE(call.message, DWORD(NIM_ADD));
    EXPECT_EQ(m_trayShell.IconCount(), 0);
    EXPECT_FALSE(panel.IsSessionRegistered());
}

TEST_F(SoundPanelTest, AdvancedWindowStandsAtTheSpawnPointAndFollows)
{
    m_advancedInitialize = true;
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    EXPECT_TRUE(panel.IsSessionRegistered());
    // Both this pointer and the list of calls are checked with ASSERT because the following lines
    // dereference the one and index the other.
    ASSERT_NE(m_advanced, nullptr);
    ASSERT_FALSE(m_advanced->CallsNamed("Create").empty());
    // The fake stores a call's arguments as first and second. For Create these are the window
    // style and the extended style.
    EXPECT_EQ(m_advanced->CallsNamed("Create")[0].first, int32_t(WS_POPUP));
    EXPECT_EQ(m_advanced->CallsNamed("Create")[0].second, int32_t(WS_EX_LAYERED));
    EXPECT_EQ(m_advanced->Parent(), panel.GetWindow());

    INuvSkinningItem* spawn = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(m_layout.FindItem(L"Advanced Spawn Point", spawn));
    ASSERT_TRUE(spawn->GetPlacement(placement));
    // The spawn point's rectangle is an offset inside the panel. With the panel at 100, 80 the
    // drawer belongs at 100 + offset.x and 80 + offset.y.
    const NuvSkinRect offset = placement->GetRect();
    panel.SetPosition(NuvSkinPoint{100, 80});
    const auto positions = m_advanced->CallsNamed("SetPosition");
    EXPECT_EQ(positions.back().first, 100 + offset.x);
    EXPECT_EQ(positions.back().second, 80 + offset.y);

    // Earlier calls are dropped so that the two entries below are exactly the show and the hide
    // made here.
    m_advanced->ClearCalls();
    panel.Show(true, 0);
    panel.Show(false, 0);
    const auto shows = m_advanced->CallsNamed("Show");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].first, 1);
    EXPECT_EQ(shows[1].first, 0);
}

TEST_F(SoundPanelTest, SystemMenuHoldsHelpAboutAndTheUsableNamedDevices)
{
    // One device has a name but isn't usable, the other is usable but has no name. Each fails one
    // of the two conditions, so dropping either condition would make the popup longer than two
    // entries.
    NuvAudioDeviceEntry unusable = MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000C3}", L"Off", false);
    NuvAudioDeviceEntry nameless = MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000D4}", L"");
    m_audio.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers A"),
                        MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000B2}", L"Speakers B"), unusable,
                        nameless});
    NuvAuSoundMainPanel& panel = MakePanel();

    // Wine's own system menu for this style, to read the panel's against.
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    // The number of standard entries belongs to the system, so it is measured on a plain window
    // with a comparable style instead of being written down as a constant.
    const int wineCount = ::GetMenuItemCount(::GetSystemMenu(plain, FALSE));
    const UINT wineLast = ::GetMenuItemID(::GetSystemMenu(plain, FALSE), wineCount - 1);
    ::DestroyWindow(plain);

    ASSERT_TRUE(CreatePanel());
    MSG standby;
    ASSERT_TRUE(TakePosted(NUVPM_DEVICESTANDBY, standby));
    // wParam is 0 when an audio system is present. The case without one expects 1 for the same
    // message.
    EXPECT_EQ(standby.wParam, 0u);

    HMENU menu = ::GetSystemMenu(panel.GetWindow(), FALSE);
    // The four extra entries are Help, About, a separator and the Devices popup.
    ASSERT_EQ(::GetMenuItemCount(menu), wineCount + 4);
    // The buffer starts zeroed, so a position without text gives an empty string.
    auto text = [](HMENU m, int position)
    {
        wchar_t buffer[128] = {};
        ::GetMenuStringW(m, UINT(position), buffer, 128, MF_BYPOSITION);
        return std::wstring(buffer);
    };
    // The new entries stand before the system's last one. With 7 standard entries, Help is at 6,
    // About at 7, the separator at 8, Devices at 9, and the old last entry moves to 10, which is
    // help + 4.
    const int help = wineCount - 1;
    EXPECT_EQ(::GetMenuItemID(menu, help), 1013u);
    EXPECT_EQ(text(menu, help), L"Help\tF1");
    EXPECT_EQ(::GetMenuItemID(menu, help + 1), 1014u);
    EXPECT_EQ(text(menu, help + 1), L"About");
    EXPECT_TRUE(::GetMenuState(menu, UINT(help + 2), MF_BYPOSITION) & MF_SEPARATOR);
    HMENU devices = ::GetSubMenu(menu, help + 3);
    ASSERT_EQ(devices, panel.GetDevicesMenu());
    EXPECT_EQ(text(menu, help + 3), L"Devices");
    ASSERT_EQ(::GetMenuItemCount(devices), 2);
    // The id is 2100 plus the index in the device list, while the entries stand in reverse list
    // order. Speakers B has index 1, so it has id 2101 and comes first.
    EXPECT_EQ(::GetMenuItemID(devices, 0), 2101u);
    EXPECT_EQ(text(devices, 0), L"Speakers B");
    EXPECT_EQ(::GetMenuItemID(devices, 1), 2100u);
    EXPECT_EQ(::GetMenuItemID(menu, help + 4), wineLast);

    // The same list again changes nothing and posts nothing.
    panel.BuildDevicesMenu();
    EXPECT_EQ(panel.GetDevicesMenu(), devices);
    EXPECT_FALSE(TakePosted(NUVPM_DEVICESTANDBY, standby));

    // A device command selects that entry.
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, 2101, 0);
    // Command 2101 minus 2100 gives index 1, so exactly one property set with the id of Speakers B
    // is expected.
    ASSERT_EQ(m_audio.PropertySets().size(), 1u);
    EXPECT_EQ(m_audio.PropertySets()[0].property, NuvAudioProperty::CurrentDevice);
    EXPECT_EQ(m_audio.PropertySets()[0].text, L"{00000000-0000-0000-0000-0000000000B2}");
}

TEST_F(SoundPanelTest, EveryListedDeviceCanBeChosenBeyondIndexFifty)
{
    std::vector<NuvAudioDeviceEntry> many;
    // i runs from 0 to 51, so 10 + i always has two digits and every id keeps the same length.
    for (int i = 0; i < 52; ++i)
        many.push_back(MakeFakeDevice(L"{00000000-0000-0000-0000-0000000001" + std::to_wstring(10 + i) + L"}",
                                      L"Device " + std::to_wstring(i)));
    m_audio.SetDevices(many);
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    EXPECT_EQ(::GetMenuItemCount(panel.GetDevicesMenu()), 52);
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, 2151, 0);
    ASSERT_EQ(m_audio.PropertySets().size(), 1u);
    // Command 2151 is index 51, the last entry. Its id ends in 10 + 51 = 61 after the fixed part,
    // which gives 161.
    EXPECT_EQ(m_audio.PropertySets()[0].text, L"{00000000-0000-0000-0000-000000000161}");
}

TEST_F(SoundPanelTest, WithoutAudioSystemNoDevicesPopupAndStandbyAsked)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    // The audio system is taken away before Create, because the popup and the standby message are
    // both produced while the window is created.
    panel.SetAudioSystem(nullptr);
    ASSERT_TRUE(CreatePanel());
    EXPECT_EQ(panel.GetDevicesMenu(), nullptr);
    MSG standby;
    ASSERT_TRUE(TakePosted(NUVPM_DEVICESTANDBY, standby));
    EXPECT_EQ(standby.wParam, 1u);
}

TEST_F(SoundPanelTest, PresetsMenuListsThePairAtTheButtonAndIsFreed)
{
    SoundFixtureTable fixture;
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    PumpFor(50);
    ASSERT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), 0);

    MenuRecorder menus;
    // The answer must be in place before the press, since the menu comes up while the press and
    // the pump after it are handled.
    menus.Choose(2001);
    ASSERT_TRUE(PressItem(panel, L"Presets Button"));
    PumpFor(100);
    ASSERT_EQ(menus.Menus().size(), 1u);
    const auto& items = menus.Menus()[0].items;
    ASSERT_EQ(items.size(), 3u); // Default, Rock, the user twin
    // Ids start at 2000 and follow the list index, so the recorded choice 2001 is entry 1, Rock.
    // The check mark is on entry 0 because that was the current selection when the menu opened.
    EXPECT_EQ(items[0].id, 2000u);
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].text, L"Rock");
    EXPECT_FALSE(items[1].checked);
    // The recorder keeps its own record of the entries, so they can be read although the menu
    // handle must be gone by now.
    EXPECT_FALSE(::IsMenu(menus.Menus()[0].handle));

    // The choice applies Rock (level 20), stores it and lights neither
    // settings button.
    EXPECT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), 1);
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(L"SEL_MUSIC_INT", stored, -1);
    EXPECT_EQ(stored, 1);
    // Several batches may carry the level by now. The last one has to hold Rock's 20.
    EXPECT_EQ(m_listener.With("AMHD-Basquo Level").back().values.Find("AMHD-Basquo Level")->m_intValue, 20);
}

TEST_F(SoundPanelTest, StoredSelectionBeyondTheListFallsBackToTheDefault)
{
    // 9 lies beyond the list and must become 0, while 1 is a valid index and must stay. The second
    // round shows that the fallback doesn't simply reset every stored value.
    for (const int stored : {9, 1})
    {
        SCOPED_TRACE(stored);
        NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"SEL_MUSIC_INT", stored);
        SoundFixtureTable fixture;
        NuvAuSoundMainPanel& panel = MakePanel();
        panel.SetTuningTable(&fixture.Table());
        // No window is created here: RefreshAll alone has to read the stored selection into the
        // lists.
        panel.RefreshAll();
        EXPECT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), stored == 9 ? 0 : 1);
        // Each round needs a new panel that reads the preference afresh. The panel goes while the
        // table it points to still exists, as the fixture is destroyed at the end of the round.
        DestroyPanel();
    }
}

TEST_F(SoundPanelTest, CommandsQueuedForGameBeforeTheGameLockLeaveTheMovieChoice)
{
    // AMHD-Basquo Level 10, 20, 30 and 40 tell the four presets apart; the
    // machine locks the game content ("CONFIG-Korvia" 1).
    SoundFixtureTable fixture(SoundFixturePresetFile(
        {"Internal_Game_Default", "Internal_Game_Loud", "Internal_Movie_Default", "Internal_Movie_Loud", "Configuration"},
        1));
    NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
    // The two contents store different indexes on purpose. If Game's queued command with index 1
    // were applied after the switch to Movie, it would select Internal_Movie_Loud with level 40
    // and store 1 for Movie.
    preferences->SetInt(L"SEL_GAME_INT", 1);
    preferences->SetInt(L"SEL_MOVIE_INT", 0);
    m_audio.SetValue("AURGLOB-Content Type", "AURGLOB-Game");
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.SetTuningTable(&fixture.Table());
    // Create posts the lock messages and then Game's preset; the game lock
    // moves the content to Movie before the command is handled.
    ASSERT_TRUE(CreatePanel());
    // Cleared after Create and before the pump, so the writes checked below come from handling the
    // queued messages.
    m_audio.ClearRecords();
    PumpFor(50);
    EXPECT_EQ(panel.GetContentIndex(), 1);
    EXPECT_EQ(panel.PresetLists().at(7).GetCurrentIndex(), 0);
    int stored = -1;
    preferences->GetInt(L"SEL_MOVIE_INT", stored, -1);
    EXPECT_EQ(stored, 0);
    const auto levels = WritesOf("AMHD-Basquo Level");
    // Without this check the loop below would also pass when nothing was written at all.
    ASSERT_FALSE(levels.empty()) << "Movie's own choice posted again";
    for (const auto& level : levels)
        EXPECT_EQ(level.intValue, 30);
}

TEST_F(SoundPanelTest, OptionsPointKeepsItsSignLeftOfThePrimaryMonitor)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // The panel's own position is set first and then the real window is moved directly. The check
    // of window.left further down confirms that the window really stands at -300.
    panel.SetPosition(NuvSkinPoint{-300, 100});
    ::SetWindowPos(panel.GetWindow(), nullptr, -300, 100, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    NuvSkinnableButton* options = panel.FindBoundButton(1009);
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(panel.OnButtonClicked(options));
    MSG popup;
    // The message is taken from the queue and not dispatched, so no menu opens and its point can
    // be read.
    ASSERT_TRUE(TakePosted(kNuvWmPopupSystemMenu, popup));
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(options->GetItem(item) && item->GetPlacement(placement));
    RECT window{};
    ::GetWindowRect(panel.GetWindow(), &window);
    EXPECT_EQ(window.left, -300);
    // GET_X_LPARAM reads the low word as a signed number. Read as unsigned, -300 would come back
    // as 65236, and the menu would be placed far to the right.
    EXPECT_EQ(GET_X_LPARAM(popup.lParam), window.left + placement->GetRect().x);
    EXPECT_EQ(GET_Y_LPARAM(popup.lParam), window.top + placement->GetRect().y);
}

TEST_F(SoundPanelTest, CloseToTheTrayHidesAndClosesTheOwnBox)
{
    NuvShellState::Instance().m_trayIcon = true;
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    panel.Show(true, 0);
    wchar_t title[256] = {};
    ::GetWindowTextW(panel.GetWindow(), title, 256);
    // MessageBoxW blocks its thread until the box closes, so it runs on a thread of its own. It
    // takes the panel's title, and the lambda refers to the local buffer, which has to live until
    // the join.
    std::thread box([&] { ::MessageBoxW(nullptr, L"About", title, MB_OK); });
    HWND dialog = nullptr;
    // #32770 is the window class of system dialogs. The assignment inside the condition keeps the
    // handle for the check that the box has closed.
    EXPECT_TRUE(PumpUntil([&] { return (dialog = ::FindWindowW(L"#32770", title)) != nullptr; }));

    EXPECT_EQ(::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_FALSE(::IsWindowVisible(panel.GetWindow()));
    EXPECT_TRUE(panel.HasWindow());
    // The box must be gone before the join, because the thread ends only when MessageBoxW returns.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
    box.join();

    // Without the tray the window closes.
    NuvShellState::Instance().m_trayIcon = false;
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpFor(50);
    // The same command has two outcomes: with the tray icon the window is hidden but kept, without
    // it the window is destroyed.
    EXPECT_FALSE(panel.HasWindow());
}

TEST_F(SoundPanelTest, FreeSpotPressQueuesTheDrag)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    NuvCapture::Instance().Reset();
    ::SendMessageW(panel.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    MSG drag;
    // Taking the message out checks the drag without starting it. HTCAPTION makes the default
    // window procedure treat the press as one on a title bar.
    ASSERT_TRUE(TakePosted(WM_NCLBUTTONDOWN, drag));
    EXPECT_EQ(drag.wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(drag.lParam, MAKELPARAM(3, 3));
    ::SendMessageW(panel.GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

TEST_F(SoundPanelTest, LocatorsHideAndMoveTheRowsButtons)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    NuvSkinnableButton* music = panel.FindBoundButton(1005);
    NuvSkinnableButton* game = panel.FindBoundButton(1007);
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(music->GetItem(item) && item->GetPlacement(placement));
    // This is a copy. The placement pointer keeps showing the live rectangle, so the position
    // before the move has to be saved to compare against.
    const NuvSkinRect before = placement->GetRect();
    INuvSkinningItem* label = nullptr;
    INuvSkinningPlacement* labelPlacement = nullptr;
    ASSERT_TRUE(m_layout.FindItem(L"Music Button Label", label) && label->GetPlacement(labelPlacement));
    const NuvSkinRect labelBefore = labelPlacement->GetRect();

    // What a position number does depends on the button: 1 moves Music and its label by 76 to the
    // right, but hides Game.
    panel.FindLocator(music)->Apply(1);
    panel.FindLocator(game)->Apply(1);
    EXPECT_EQ(placement->GetRect().x, before.x + 76);
    EXPECT_EQ(labelPlacement->GetRect().x, labelBefore.x + 76);
    EXPECT_TRUE(game->GetState() & SkinStateHidden);
    // A click at the new place clicks Music.
    ClickAt(panel, placement->GetRect().x + 5, placement->GetRect().y + 5);
    EXPECT_EQ(WritesOf("AURGLOB-Content Type").back().text, "AURGLOB-Music");

    // Position 0 brings back the original place, so offsets are counted from the layout's position
    // and don't add up over several calls.
    panel.FindLocator(music)->Apply(0);
    panel.FindLocator(game)->Apply(0);
    EXPECT_EQ(placement->GetRect().x, before.x);
    EXPECT_FALSE(game->GetState() & SkinStateHidden);
    NuvSkinnableButton* internal = panel.FindBoundButton(1004);
    panel.FindLocator(internal)->Apply(2);
    EXPECT_TRUE(internal->GetState() & SkinStateHidden);
}

TEST_F(SoundPanelTest, VerticalOffsetOfTheOlderLayoutMovesMovieDown)
{
    NuvAuSoundMainPanel& panel = MakePanel(L"AurelSound_NormalButtons.xml");
    ASSERT_TRUE(CreatePanel());
    NuvSkinnableButton* movie = panel.FindBoundButton(1006);
    INuvSkinningItem* item = nullptr;
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(movie->GetItem(item) && item->GetPlacement(placement));
    const NuvSkinRect before = placement->GetRect();
    panel.FindLocator(movie)->Apply(1);
    // In this layout the offset is vertical: y grows by 32 and x must stay as it was.
    EXPECT_EQ(placement->GetRect().y, before.y + 32);
    EXPECT_EQ(placement->GetRect().x, before.x);
}

TEST_F(SoundPanelTest, AdvancedChangesMakeAndFillTheUserPreset)
{
    m_advancedInitialize = true;
    SoundFixtureTable fixture;
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    m_audio.SetValue("AURGLOB-Content Type", "AURGLOB-Game");
    // The starting levels differ from each other and from the values sent later, so each number
    // found in the user file shows where it came from.
    m_audio.SetValue("AMHD-Basquo Level", 44);
    m_audio.SetValue("RDHP-Basquo Level", 55);
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    PumpFor(50);
    ASSERT_TRUE(panel.AreUserPresetsEnabled());
    // -1 means that the pair has no user preset yet. The first change from the drawer has to
    // create it.
    ASSERT_EQ(panel.PresetLists().at(21).GetUserIndex(), -1);

    m_advanced->ClearCalls();
    m_advanced->SendValue(NuvUTSControlValue("AMHD-Basquo Level", 45));
    const NuvPresetList& list = panel.PresetLists().at(21);
    ASSERT_NE(list.GetUserIndex(), -1);
    EXPECT_EQ(list.GetPresetId(list.GetUserIndex()), "External_Game_User");
    EXPECT_EQ(list.GetCurrentIndex(), list.GetUserIndex());
    // The argument 1 tells the drawer to light the settings button that goes with the user preset.
    EXPECT_EQ(m_advanced->CallsNamed("SelectSettingsButton").back().first, 1);
    // The pair has no effective preset of that name: the values live in the
    // user file.
    auto userPreset = [&]
    {
        NuvSettingsManager file;
        NuvUTSControlSettings values;
        EXPECT_TRUE(file.Load(WideToUtf8(fixture.UserFile(L"{00000000-0000-0000-0000-0000000000A1}"))));
        EXPECT_TRUE(file.GetPreset("External_Game_User", values));
        return values;
    };
    NuvUTSControlSettings user = userPreset();
    ASSERT_NE(user.Find("AMHD-Basquo Level"), nullptr);
    // The new preset holds the changed value 45 and not the earlier 44. The level that wasn't
    // touched, 55, is taken over from the current state.
    EXPECT_EQ(user.Find("AMHD-Basquo Level")->m_intValue, 45);
    ASSERT_NE(user.Find("RDHP-Basquo Level"), nullptr);
    EXPECT_EQ(user.Find("RDHP-Basquo Level")->m_intValue, 55);

    // A second change: only that value.
    m_audio.SetValue("RDHP-Basquo Level", 66);
    m_advanced->SendValue(NuvUTSControlValue("AMHD-Basquo Level", 47));
    user = userPreset();
    EXPECT_EQ(user.Find("AMHD-Basquo Level")->m_intValue, 47);
    // The back end now has 66, but that change didn't come from the drawer. Filling the preset a
    // second time would have stored 66 here; the expected 55 shows that it was filled once, when
    // it was made.
    EXPECT_EQ(user.Find("RDHP-Basquo Level")->m_intValue, 55);
}

TEST_F(SoundPanelTest, DefaultSettingsFromTheAdvancedPanelResetThePresets)
{
    m_advancedInitialize = true;
    SoundFixtureTable fixture;
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    PumpFor(50);
    // The sample skin's "ContentSpeakerDefaults" is false: every pair goes
    // back to its default, not only the current one.
    INuvSkinningProperty* property = nullptr;
    ASSERT_TRUE(m_layout.FindProperty(L"ContentSpeakerDefaults", property));
    ASSERT_FALSE(property->GetValue()->boolValue);
    // Two different pairs are moved off their defaults, one to another preset and one to no
    // selection. Both must return to 0, although only pair 13 is the current one.
    panel.PresetLists().at(13).Select(1);
    panel.PresetLists().at(8).Select(-1);
    // From the panel itself: ignored.
    NuvUTSControlSettings reset;
    reset.emplace_back("NUVCUSTOM-Default Settings", 1);
    // Sent with the panel's own face as sender, the reset must have no effect. The same value sent
    // by the drawer below does the work.
    NuvUTSControlHive::Instance().SetControlValues(reset, panel.HiveFace());
    EXPECT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), 1);
    m_advanced->SendValue(NuvUTSControlValue("NUVCUSTOM-Default Settings", 1));
    EXPECT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), 0);
    EXPECT_EQ(panel.PresetLists().at(8).GetCurrentIndex(), 0);
}

TEST_F(SoundPanelTest, DestroyTwiceSwitchesOffOnceAndKeepsTheSavedState)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.EnableWatchdog(true);
    ASSERT_TRUE(CreatePanel());
    // Create's own writes of the enable value are dropped, so the count below covers the two ways
    // of destroying the window.
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(panel.HasWindow());
    DestroyPanel();
    const auto writes = WritesOf(kGlobalEnable);
    // WM_CLOSE already destroys the window and DestroyPanel follows on a panel without one. The
    // second pass must not switch off again.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].intValue, 0);
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(kPrefStandbyEnableState, stored, -1);
    // The saved state is the one from before the switch-off, so it stays 1 although the last write
    // was 0. Saving again on the second pass, with processing already off, would lose it.
    EXPECT_EQ(stored, 1);
}

TEST_F(SoundPanelTest, EndSessionTaskbarAndConsoleConnect)
{
    NuvShellState::Instance().m_trayIcon = true;
    SoundFixtureTable fixture;
    NuvAuSoundMainPanel& panel = MakePanel();
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    PumpFor(50);
    // The preset command handled after Create stored the default (0); only
    // the end of the session stores a choice made since.
    ASSERT_TRUE(panel.PresetLists().at(13).Select(1));
    ::SendMessageW(panel.GetWindow(), WM_ENDSESSION, 1, 0);
    // wParam 1 means that the session is really ending. The reason is recorded, and the selection
    // made just before is stored as 1.
    EXPECT_EQ(panel.GetQuitReason(), 2);
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(L"SEL_MUSIC_INT", stored, -1);
    EXPECT_EQ(stored, 1);

    // The recorder loses its icons without the panel being told, as happens when the taskbar is
    // started again. The calls are cleared too, so that the first one below is the answer to the
    // message.
    m_trayShell.ForgetIcons();
    m_trayShell.Clear();
    ::SendMessageW(panel.GetWindow(), NuvTaskbarCreatedMessage(), 0, 0);
    ASSERT_FALSE(m_trayShell.Calls().empty());
    // The first call must be an add. A change to an icon that the new taskbar doesn't know would
    // fail.
    EXPECT_EQ(m_trayShell.Calls()[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(m_trayShell.IconCount(), 1);

    m_listener.m_batches.clear();
    ::SendMessageW(panel.GetWindow(), WM_WTSSESSION_CHANGE, 1 /* WTS_CONSOLE_CONNECT */, 0);
    PumpFor(50);
    // Coming back to the console must send the technology and the preset's values again, although
    // neither the speaker nor the content has changed.
    EXPECT_FALSE(m_listener.With("AURGLOB-Technology Type").empty());
    EXPECT_FALSE(m_listener.With("AMHD-Basquo Level").empty());
}
} // namespace
