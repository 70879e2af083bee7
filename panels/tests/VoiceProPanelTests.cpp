// The Voice Pro main panel's window over its sample skin and a scripted back
// end in the real hive: clicks, standby, the indicators, presets and the
// user preset, the speaker locators, devices and the device check, the
// capture watcher, Create, Destroy and the meters. Every case creates the
// window (display).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FakeAudioSystem.h"
#include "FakeTuningTable.h"
#include "INuvSkinningDrawer.h"
#include "MainPanelFixture.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvFindMutex.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvPanelShellCalls.h"
#include "NuvPanelWindows.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvSettingsManager.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningItemDrawable.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvScratchFolder.h"
#include "PanelTestSupport.h"
#include "SkinLayouts.h"
#include "SoundFixtures.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
// Each control name is spelled once here because the same string scripts the fake back end,
// selects the recorded writes and finds a value inside a hive batch.
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kContentType = "AURGLOB-Content Type";
constexpr const char* kTechnologyType = "AURGLOB-Technology Type";
// NUV_SKINS_DIR has to expand to a string literal, because the path is formed by joining adjacent
// literals. Edited skins are derived from this archive and written elsewhere.
constexpr const wchar_t* kSkin = NUV_SKINS_DIR L"/AurelVoicePro.zip";

// The tuning fixture: Music and Voice defaults for the three speakers, a
// second Internal Voice preset, a user preset, and a name without a speaker.
const char* const kVoiceProFixturePresets[] = {
    "Internal_Music_Default", "Internal_Voice_Default",  "Internal_Voice_Calls",    "Internal_Voice_User",
    "External_Music_Default", "External_Voice_Default",  "Headphone_Music_Default", "Headphone_Voice_Default",
    "Foo_Voice_X",            "Configuration",
};

// A case normally runs MakePanel, which binds the layout, then CreatePanel, which makes the
// window, then Settle, which handles what Create posted. Whatever the first reading in Create must
// see, such as scripted values, the USB flag or the tuning table, has to be set before
// CreatePanel.
class VoiceProPanelTest : public MainPanelTest<NuvAuVoiceProMainPanel>
{
protected:
    VoiceProPanelTest() : MainPanelTest(kSkin, L"AurelVoicePro.xml") {}
    void Script(FakeAudioSystem& audio) override
    {
        // Cases start from Music and its matching technology. A case about Voice has to change the
        // content itself, or let the capture watcher do it.
        audio.SetValue(kContentType, "AURGLOB-Music");
        audio.SetValue(kTechnologyType, "AURGLOB-ZYRAHD");
    }

    // Constructed and bound over the sample layout as edit leaves it.
    NuvAuVoiceProMainPanel& MakeEditedPanel(std::string (*edit)(const std::string&))
    {
        // The edited layout is stored under the entry name the fixture uses by default, so the
        // plain MakePanel call below finds it without being told about the edit. The archive path
        // has to be set before that call, as the panel is bound there.
        const std::wstring path = m_scratch.File(L"AurelVoicePro_Edited.zip");
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a helper that returns a reference.
        EXPECT_TRUE(WriteEditedSkin(kSkin, edit(ReadSkinEntry(kSkin, L"AurelVoicePro.xml")), path, "AurelVoicePro.xml"));
        m_layoutArchive = path;
        return MakePanel();
    }

    // Returns a panel whose window exists and whose queue has been worked off, so that later
    // checks of posted messages see what the case itself caused and not leftovers of Create.
    NuvAuVoiceProMainPanel& MakeCreatedPanel(const wchar_t* entry = nullptr)
    {
        NuvAuVoiceProMainPanel& panel = MakePanel(entry);
        EXPECT_TRUE(CreatePanel());
        Settle();
        return panel;
    }

    // The contents the hive heard from no sender: the capture watcher's.
    std::vector<std::string> ContentsFromNoOne() const
    {
        // The result of Find is dereferenced without a test, so With must hand back only batches
        // that carry the content control.
        std::vector<std::string> texts;
        for (const auto& batch : m_listener.With(kContentType))
            if (!batch.sender)
                texts.push_back(batch.values.Find(kContentType)->m_textValue);
        return texts;
    }

    // An unbound button counts as off. A false result therefore does not prove that the button
    // exists, which matters when a case edits the layout.
    bool IsOn(NuvAuVoiceProMainPanel& panel, int32_t id)
    {
        NuvSkinnableButton* button = panel.FindBoundButton(id);
        return button && (button->GetState() & SkinStateOn) != 0;
    }

    // As with IsOn, an unbound button gives false, here meaning not hidden.
    bool IsHidden(NuvAuVoiceProMainPanel& panel, int32_t id)
    {
        NuvSkinnableButton* button = panel.FindBoundButton(id);
        return button && (button->GetState() & SkinStateHidden) != 0;
    }

    // Goes from the button to its item and from there to the placement. The rectangle is returned
    // by value, so one read before a lock keeps the old position for comparison. A missing link in
    // the chain gives an empty rectangle, and two of those would compare equal.
    NuvSkinRect RectOf(NuvAuVoiceProMainPanel& panel, int32_t id)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        NuvSkinnableButton* button = panel.FindBoundButton(id);
        if (!button || !button->GetItem(item) || !item || !item->GetPlacement(placement) || !placement)
            return NuvSkinRect{};
        return placement->GetRect();
    }

    // One folder per case, since gtest constructs a new fixture object for each TEST_F. Files
    // written by one case cannot be picked up by another through this member.
    nuv::testing::ScratchFolder m_scratch{L"voicepro-panel"};
};

// The tuning fixture as base settings, user files in a scratch folder, no
// render endpoints: only the default device.
class VoiceProFixtureTable
{
public:
    // The vector is built from the array's own bounds, so adding a preset name above needs no
    // change here. The indexes and counts expected in the cases do depend on that list.
    VoiceProFixtureTable() : m_table(SoundFixturePresetFile(std::vector<const char*>(std::begin(kVoiceProFixturePresets), std::end(kVoiceProFixturePresets))))
    {
    }
    NuvTuningTable& Table() { return m_table.Table(); }
    std::wstring UserFile(const std::wstring& device = L"") const { return m_table.UserFile(device); }

private:
    SoundFixtureTable m_table;
};

// ---- Clicks.

TEST_F(VoiceProPanelTest, SampleSkinBindsTheFifteenButtonsAndTheTwoGroups)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    for (int32_t id : {kVoiceProPower, kVoiceProHeadphones, kVoiceProExternal, kVoiceProInternal, kVoiceProMusic,
                       kVoiceProMovie, kVoiceProGame, kVoiceProVoice, kVoiceProMultimedia, kVoiceProOptions,
                       kVoiceProPresets, kVoiceProClose, kVoiceProMinimize, kVoiceProHelp, kVoiceProAdvanced})
        EXPECT_NE(panel.FindBoundButton(id), nullptr) << id;
    // The advanced drawer is a window of its own, so finding the buttons on the main panel would
    // not show that it was created.
    EXPECT_TRUE(panel.Advanced().HasWindow());
    // Help stands above About, both before Wine's own last item.
    HMENU menu = ::GetSystemMenu(panel.GetWindow(), FALSE);
    // The menu handle was asked for with FALSE, which gives the window's own copy. TRUE would
    // reset that copy to the standard menu and drop the added entries.
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 4);
    // The ids are collected in menu order so that positions can be compared. Submenus report an id
    // of -1, which matches neither command looked for.
    std::vector<UINT> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(::GetMenuItemID(menu, i));
    const auto help = std::find(ids.begin(), ids.end(), kVoiceProSysCommandHelp);
    const auto about = std::find(ids.begin(), ids.end(), kVoiceProSysCommandAbout);
    // Both searches must succeed before the subtraction, because a distance measured from the end
    // iterator would say nothing about the order.
    ASSERT_NE(help, ids.end());
    ASSERT_NE(about, ids.end());
    // A distance of 1 asks for neighbours in this order: Help at index 2 and About at 3 pass, the
    // reverse gives -1, and an entry between them gives 2.
    EXPECT_EQ(about - help, 1);
}

// Covers the whole path of a click: the value written, the sender the hive reports, the lit
// button, the preset key and the preset command that is posted in consequence.
TEST_F(VoiceProPanelTest, PowerAndSpeakerClicksSendWithThePanelAsSender)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    EXPECT_TRUE(IsOn(panel, kVoiceProPower)) << "Global Enable 1 from the refresh";

    // Both records are emptied, the back end's writes and the hive's batches, because the checks
    // below compare complete lists and not just the last entry.
    m_audio.ClearRecords();
    m_listener.m_batches.clear();
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProPower)));
    EXPECT_FALSE(IsOn(panel, kVoiceProPower));
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProPower)));
    // Power was on, so the first click writes 0 and the second 1. Comparing the whole list also
    // rules out a write made twice.
    EXPECT_EQ(WrittenTexts(kGlobalEnable), (std::vector<std::string>{"0", "1"}));
    for (const void* sender : SendersOf(kGlobalEnable))
        EXPECT_EQ(sender, panel.HiveFace());

    // Each row gives the button clicked, whether the endpoint is USB, the speaker type written,
    // the button lit afterwards and the preset key. The content is Music throughout, where the
    // keys are 13 for Internal, 14 for Headphone and 15 for External.
    const struct
    {
        int32_t id;
        bool usb;
        const char* sent;
        int32_t lit;
        int32_t key;
    } cases[] = {
        {kVoiceProHeadphones, false, "AURGLOB-Headphone", kVoiceProHeadphones, 14},
        {kVoiceProExternal, false, "AURGLOB-External", kVoiceProExternal, 15},
        {kVoiceProInternal, false, "AURGLOB-Internal", kVoiceProInternal, 13},
        {kVoiceProHeadphones, true, "AURGLOB-Headphone", kVoiceProHeadphones, 14},
        // The USB endpoint is one speaker: its External button stores Internal
        // and takes the External presets.
        {kVoiceProExternal, true, "AURGLOB-Internal", kVoiceProExternal, 15},
        {kVoiceProInternal, true, "AURGLOB-Internal", kVoiceProExternal, 15},
    };
    // The headphones' choice is the user twin, so the pairs' commands differ.
    NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"SEL_MUSIC_HP", 1);
    // The stored choice above is set before the table is handed over and refreshed, so that the
    // lists can pick it up. Index 1 is asserted below because the command check relies on it.
    VoiceProFixtureTable fixture;
    panel.SetTuningTable(&fixture.Table());
    panel.RefreshAll();
    ASSERT_EQ(panel.PresetLists().at(14).GetCurrentIndex(), 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << (c.usb ? " usb" : ""));
        panel.SetUsbDevice(c.usb);
        // Runs whatever the earlier row and the change of the USB flag left in the queue. Without
        // it the peek below could find an older command.
        Settle();
        m_audio.ClearRecords();
        m_listener.m_batches.clear();
        ASSERT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(c.id)));
        EXPECT_EQ(WrittenTexts(kSpeakerType), std::vector<std::string>{c.sent});
        EXPECT_EQ(SendersOf(kSpeakerType), std::vector<const void*>{panel.HiveFace()});
        // On USB the lit button and the stored type differ: clicking Internal writes Internal but
        // lights External, as the last row expects.
        EXPECT_EQ(panel.SpeakerGroup().GetSelected(), c.lit);
        // The new pair's preset comes as the command of its index, made for
        // its key.
        EXPECT_EQ(panel.GetPresetKey(), c.key);
        // The message is peeked by hand because TakePosted hands back only the message and its
        // wParam, and here lParam has to be checked too.
        MSG command;
        ASSERT_TRUE(::PeekMessageW(&command, panel.GetWindow(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
        // The command is 2000 plus the index in the pair's own list. For the headphones index 1
        // was asserted above, so the value is 2001.
        EXPECT_EQ(command.wParam, WPARAM(2000 + panel.PresetLists().at(c.key).GetCurrentIndex()));
        EXPECT_EQ(command.lParam, NuvPresetCommandKeyParam(c.key));
        // The one command was removed by the peek, so an empty result here means that each click
        // posts exactly one.
        EXPECT_TRUE(TakePosted(WM_COMMAND, WM_COMMAND).empty());
    }

    // The content buttons choose nothing.
    m_audio.ClearRecords();
    // The clicks are reported as handled although they write nothing: these buttons only show the
    // state.
    for (int32_t id : {kVoiceProMusic, kVoiceProMovie, kVoiceProGame, kVoiceProVoice, kVoiceProMultimedia})
        EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(id)));
    EXPECT_TRUE(m_audio.Writes().empty());
}

// The blocked buttons are tried first under one recorder and the allowed ones under a second, so
// that the two groups of dialogs cannot be mixed up.
TEST_F(VoiceProPanelTest, InStandbyOnlyOptionsCloseMinimizeAndHelpAct)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    panel.SetWatchdogWarningText(L"Watchdog Warning");
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    // Cleared after standby has begun, so that a write made by entering it is not taken for the
    // effect of a click.
    m_audio.ClearRecords();
    {
        // The recorder answers each box with OK instead of showing it. Its scope ends before the
        // second recorder is made.
        DialogRecorder boxes(IDOK);
        for (int32_t id : {kVoiceProPower, kVoiceProHeadphones, kVoiceProExternal, kVoiceProInternal,
                           kVoiceProPresets, kVoiceProAdvanced, kVoiceProMusic})
            EXPECT_FALSE(panel.OnButtonClicked(panel.FindBoundButton(id))) << id;
        // Seven ids were clicked, so there must be one box for each refused click, no more and no
        // fewer.
        ASSERT_EQ(boxes.Dialogs().size(), 7u);
        // Only the first 16 characters are compared, which is the length of the text set above.
        // What follows it in the box is left open.
        EXPECT_EQ(boxes.Dialogs()[0].text.substr(0, 16), L"Watchdog Warning");
        EXPECT_TRUE(m_audio.Writes().empty());
    }

    DialogRecorder none(IDOK);
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProHelp)));
    EXPECT_EQ(m_helpPaths.size(), 1u);
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProOptions)));
    EXPECT_EQ(TakePosted(0x313, 0x313).size(), 1u);
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProMinimize)));
    EXPECT_TRUE(::IsIconic(panel.GetWindow()));
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProClose)));
    // The close button only posts WM_CLOSE. Taking the message out of the queue proves the click
    // and leaves the window standing.
    EXPECT_EQ(TakePosted(WM_CLOSE, WM_CLOSE).size(), 1u);
    EXPECT_TRUE(none.Dialogs().empty());
}

// Two things that could get in the way are combined: no Minimize button that could lend its
// action, and a standby that refuses most clicks.
TEST_F(VoiceProPanelTest, CloseWithMinimizeOnCloseMinimizesWithoutAMinimizeButtonAndInStandby)
{
    // The lambda captures nothing and so converts to the plain function pointer that
    // MakeEditedPanel takes.
    NuvAuVoiceProMainPanel& panel =
        MakeEditedPanel([](const std::string& layout) { return WithoutItem(layout, "Minimize Button"); });
    ASSERT_TRUE(CreatePanel());
    Settle();
    // Checks that the edit took effect. With the button still bound, the case would pass without
    // showing anything new.
    ASSERT_EQ(panel.FindBoundButton(kVoiceProMinimize), nullptr);
    NuvShellState::Instance().m_minimizeOnClose = true;
    panel.SetWatchdogWarningText(L"Watchdog Warning");
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    DialogRecorder boxes(IDOK);
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProClose)));
    EXPECT_TRUE(::IsIconic(panel.GetWindow()));
    EXPECT_TRUE(boxes.Dialogs().empty());
    // Minimizing replaces the close request. Both happening together would minimize the window and
    // then close it.
    EXPECT_TRUE(TakePosted(WM_CLOSE, WM_CLOSE).empty());
}

// ---- Indicators.

TEST_F(VoiceProPanelTest, ContentAndTechnologyDriveTheTwoIndicators)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    // The rows build on each other: Movie comes after Music and has to put out the multimedia
    // lamp, Game comes after Voice and has to put out the voice lamp. Reordering them would weaken
    // those checks.
    const struct
    {
        const char* name;
        const char* text;
        bool multimedia;
        bool voice;
    } cases[] = {
        {kContentType, "AURGLOB-Music", true, false},    {kContentType, "AURGLOB-Movie", false, false},
        {kContentType, "AURGLOB-Voice", false, true},    {kContentType, "AURGLOB-Game", false, false},
        {kTechnologyType, "AURGLOB-ZYRAHD", true, false}, {kTechnologyType, "AURGLOB-AURVOICE", false, true},
        {kTechnologyType, "AURGLOB-AMHD", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        NuvUTSControlSettings batch;
        batch.emplace_back(c.name, c.text);
        // The batch is sent without a sender, so it stands for a change that did not start in the
        // panel.
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
        EXPECT_EQ(IsOn(panel, kVoiceProMultimedia), c.multimedia);
        EXPECT_EQ(IsOn(panel, kVoiceProVoice), c.voice);
    }
    // In one batch the later value wins.
    NuvUTSControlSettings both;
    // The order of the two entries is the point. Voice alone would light the voice lamp, and the
    // technology after it has to turn that round.
    both.emplace_back(kContentType, "AURGLOB-Voice");
    both.emplace_back(kTechnologyType, "AURGLOB-ZYRAHD");
    NuvUTSControlHive::Instance().SetControlValues(both, nullptr);
    EXPECT_TRUE(IsOn(panel, kVoiceProMultimedia));
    EXPECT_FALSE(IsOn(panel, kVoiceProVoice));
}

// Of the three contents tried, Music alone selects ZYRAHD. Movie stands for a content that is
// neither Music nor Voice and still gets AURVOICE.
TEST_F(VoiceProPanelTest, TechnologyFollowsTheContent)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    for (const auto& [content, technology] : {std::pair{"AURGLOB-Music", "AURGLOB-ZYRAHD"},
                                              std::pair{"AURGLOB-Voice", "AURGLOB-AURVOICE"},
                                              std::pair{"AURGLOB-Movie", "AURGLOB-AURVOICE"}})
    {
        // The content is changed in the fake back end and the records are cleared afterwards, so
        // the single technology write expected below belongs to SelectTechnology.
        m_audio.SetValue(kContentType, content);
        m_audio.ClearRecords();
        panel.SelectTechnology();
        EXPECT_EQ(WrittenTexts(kTechnologyType), std::vector<std::string>{technology}) << content;
    }
}

// ---- Presets.

TEST_F(VoiceProPanelTest, TuningTableFillsTheListsByKey)
{
    // Both passes use the same preset names, so the differences in count and user index come from
    // the layout entry alone.
    for (const bool userPresets : {true, false})
    {
        SCOPED_TRACE(userPresets ? "UserPresets true" : "UserPresets absent");
        VoiceProFixtureTable fixture;
        // The _Plain entry has no "UserPresets".
        NuvAuVoiceProMainPanel& panel = MakePanel(userPresets ? L"AurelVoicePro.xml" : L"AurelVoicePro_Plain.xml");
        // No window is created in this case: handing over the table is enough to fill the lists.
        panel.SetTuningTable(&fixture.Table());
        EXPECT_EQ(panel.AreUserPresetsEnabled(), userPresets);
        const NuvPresetList& list = panel.PresetLists().at(25); // Internal + Voice
        // With user presets the list is Default at 0, Calls at 1 and the user preset at 2. Without
        // them the last one is left out, the count drops to 2 and the user index is -1.
        ASSERT_EQ(list.GetCount(), userPresets ? 3 : 2);
        EXPECT_EQ(list.GetPresetId(0), "Internal_Voice_Default");
        EXPECT_EQ(list.GetPresetId(1), "Internal_Voice_Calls");
        EXPECT_EQ(list.GetDefaultIndex(), 0);
        EXPECT_EQ(list.GetUserIndex(), userPresets ? 2 : -1);
        // "Foo_Voice_X" has no speaker word: in no list.
        for (const auto& [key, entries] : panel.PresetLists())
            for (int32_t i = 0; i < entries.GetCount(); ++i)
                EXPECT_NE(entries.GetPresetId(i), "Foo_Voice_X");
        // Ends the panel inside the pass, while the table it was given still exists and before the
        // next pass makes another one.
        DestroyPanel();
    }
}

// Runs the stored index in both directions: first one that is out of range is read, then a valid
// one is written by a choice in the popup.
TEST_F(VoiceProPanelTest, StoredSelectionBeyondTheListFallsBackAndAMenuChoiceIsStored)
{
    // The list has three entries, so 99 lies far past its end and has to lead to the default at
    // index 0.
    NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"SEL_VOICE_INT", 99);
    VoiceProFixtureTable fixture;
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.SetUsbDevice(false);
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    // Create's capture reading made it Music; Voice as during a call.
    m_audio.SetValue(kContentType, "AURGLOB-Voice");
    // The new content was only put into the back end, so the panel has to be told to read its
    // state again before key 25, Internal with Voice, is the current pair.
    panel.RefreshAll();
    EXPECT_EQ(panel.PresetLists().at(25).GetCurrentIndex(), 0);

    // Handles the commands still queued from Create and the refresh before the menu recorder is
    // set up, so that none of them changes the selection afterwards.
    Settle();
    MenuRecorder menus;
    // 2001 is 2000 plus index 1, that is the Calls preset.
    menus.Choose(2001);
    ASSERT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kVoiceProPresets)));
    Settle();
    ASSERT_EQ(menus.Menus().size(), 1u);
    ASSERT_EQ(menus.Menus()[0].items.size(), 3u); // Default, Calls, the user preset
    // The mark is recorded as the menu opens, before the choice takes effect, so it still stands
    // on the default that replaced the index 99.
    EXPECT_TRUE(menus.Menus()[0].items[0].checked);
    EXPECT_EQ(panel.PresetLists().at(25).GetCurrentIndex(), 1);
    // -1 serves both as the starting value and as the default for a missing entry, so a choice
    // that was not stored cannot be mistaken for 1.
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(L"SEL_VOICE_INT", stored, -1);
    EXPECT_EQ(stored, 1);
}

// Follows a move in the drawer through to the file: the new list entry, its selection, the lit
// button and the values saved for it.
TEST_F(VoiceProPanelTest, FirstAdvancedMoveMakesTheUserPresetOfThePair)
{
    // The Voice pair has no "_Default": the table gives it no "_User" twin,
    // so the panel creates the user preset itself.
    const char* presets[] = {"Internal_Voice_Calls", "Internal_Music_Default", "Configuration"};
    SoundFixtureTable fixture(SoundFixturePresetFile(std::vector<const char*>(std::begin(presets), std::end(presets))));
    // The back end knows every control of the drawer.
    NuvStringList advanced;
    NuvAuVoiceProAdvancedControlNames(advanced);
    for (const std::string& name : advanced)
        m_audio.SetValue(name, 5);
    // These two are set after the loop so that they replace the common value 5. With different
    // numbers the saved file shows whether each control kept its own value.
    m_audio.SetValue("AURVOICE-VXL Level", 7);
    m_audio.SetValue("ZYRAHD-RIVOV Level", 3);
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.SetUsbDevice(false);
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    m_audio.SetValue(kContentType, "AURGLOB-Voice");
    Settle();
    // The starting point has to be a list with only Calls and no user preset, or the creation
    // checked below would not be the panel's doing.
    ASSERT_EQ(panel.PresetLists().at(25).GetCount(), 1);
    ASSERT_EQ(panel.PresetLists().at(25).GetUserIndex(), -1);

    NuvUTSControlSettings move;
    move.emplace_back("AURVOICE-VXL Level", 8);
    // The back end gets the new value before the hive announces it, as it would after a real move.
    // Otherwise a preset gathered from the back end would still hold the 7.
    m_audio.SetValue("AURVOICE-VXL Level", 8);
    // The drawer's own face as the sender is what makes this batch look like a move in the drawer
    // and not a change from elsewhere.
    NuvUTSControlHive::Instance().SetControlValues(move, panel.Advanced().GetHandlerFace());
    const NuvPresetList& list = panel.PresetLists().at(25);
    ASSERT_NE(list.GetUserIndex(), -1);
    EXPECT_EQ(list.GetPresetId(list.GetUserIndex()), "Internal_Voice_User");
    EXPECT_EQ(list.GetCurrentIndex(), list.GetUserIndex());
    NuvSkinnableButton* user = panel.Advanced().FindButton(2);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->GetState() & SkinStateOn) << "Custom lit";

    // A fresh settings object reads the file from disk, so the check does not depend on anything
    // the panel or the table keeps in memory.
    NuvSettingsManager file;
    NuvUTSControlSettings values;
    // User files are separate for each device, so the path has to name the device that is current
    // in the panel.
    ASSERT_TRUE(file.Load(WideToUtf8(fixture.UserFile(kPanelDeviceA))));
    ASSERT_TRUE(file.GetPreset("Internal_Voice_User", values));
    // Every advanced control went in, not only the one moved.
    NuvStringList names;
    panel.Advanced().GetControlNames(names, true);
    for (const std::string& name : names)
        EXPECT_NE(values.Find(name.c_str()), nullptr) << name;
    // 8 is the value after the move and not the 7 from before. The 3 belongs to a control nobody
    // touched and shows that the others are saved with their current values.
    EXPECT_EQ(values.Find("AURVOICE-VXL Level")->m_intValue, 8);
    EXPECT_EQ(values.Find("ZYRAHD-RIVOV Level")->m_intValue, 3);
}

// ---- Locators.

TEST_F(VoiceProPanelTest, LocksMoveTheButtonsByTheOffsetsAndHideTheirOwn)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    // With the headphones selected, the locks have no reason to change the speaker type, so this
    // case sees only the positions and the visibility.
    m_audio.SetValue(kSpeakerType, "AURGLOB-Headphone");
    const NuvSkinRect headphones = RectOf(panel, kVoiceProHeadphones);
    const NuvSkinRect external = RectOf(panel, kVoiceProExternal);
    const NuvSkinRect internal = RectOf(panel, kVoiceProInternal);
    INuvSkinningItem* label = nullptr;
    // The label is looked up in the layout because it is not a button and the panel's button
    // lookup cannot give it.
    ASSERT_TRUE(m_layout.FindItem(L"Internal Speakers Button Label", label));
    INuvSkinningPlacement* labelPlacement = nullptr;
    ASSERT_TRUE(label->GetPlacement(labelPlacement));
    const NuvSkinRect labelRect = labelPlacement->GetRect();
    INuvSkinningDrawer* labelDrawer = nullptr;
    ASSERT_TRUE(label->GetDrawer(labelDrawer));

    // The sample skin: "-2C" for both Headphone offsets and "Ext No Int".
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
    EXPECT_TRUE(IsHidden(panel, kVoiceProInternal));
    EXPECT_FALSE(IsHidden(panel, kVoiceProExternal));
    // The skin writes its offsets in hexadecimal, so -2C moves a button up by 44: one at y 100
    // would stand at 56.
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).y, headphones.y - 0x2C);
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).x, headphones.x);
    EXPECT_EQ(RectOf(panel, kVoiceProExternal).y, external.y - 0x2C);
    EXPECT_FALSE(labelDrawer->IsVisible());
    EXPECT_EQ(labelPlacement->GetRect().y, labelRect.y) << "no label moves";

    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
    // The second lock replaces the first instead of adding to it, so the internal button is back
    // although its lock was never lifted.
    EXPECT_TRUE(IsHidden(panel, kVoiceProExternal));
    EXPECT_FALSE(IsHidden(panel, kVoiceProInternal));
    EXPECT_EQ(RectOf(panel, kVoiceProInternal).y, internal.y) << "\"Int No Ext Offset\" is 0";
    // The offset counts from the original position. If it were applied to the place left by the
    // first lock, the result would be two offsets, 0x58, above the start.
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).y, headphones.y - 0x2C);

    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 0, 0);
    // The message with 0 lifts the lock whichever speaker was locked last: here the internal
    // message also brings back the external button.
    for (int32_t id : {kVoiceProHeadphones, kVoiceProExternal, kVoiceProInternal})
        EXPECT_FALSE(IsHidden(panel, id)) << id;
    // Being exactly back at the first reading shows that the moves leave no remainder after
    // several locks.
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).y, headphones.y);
    EXPECT_EQ(RectOf(panel, kVoiceProExternal).y, external.y);
    EXPECT_TRUE(labelDrawer->IsVisible());
}

// Hiding and moving are separate: without offsets in the skin the rectangles must stay as they
// were while the locked button still disappears.
TEST_F(VoiceProPanelTest, WithoutTheOffsetsTheLocksStillHideInternalAndExternal)
{
    NuvAuVoiceProMainPanel& panel = MakeEditedPanel(&WithoutOffsets);
    ASSERT_TRUE(CreatePanel());
    Settle();
    m_audio.SetValue(kSpeakerType, "AURGLOB-Headphone");
    const NuvSkinRect headphones = RectOf(panel, kVoiceProHeadphones);
    const NuvSkinRect external = RectOf(panel, kVoiceProExternal);
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
    EXPECT_TRUE(IsHidden(panel, kVoiceProInternal));
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).y, headphones.y);
    EXPECT_EQ(RectOf(panel, kVoiceProExternal).y, external.y);
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
    EXPECT_TRUE(IsHidden(panel, kVoiceProExternal));
    EXPECT_FALSE(IsHidden(panel, kVoiceProInternal));
    EXPECT_EQ(RectOf(panel, kVoiceProHeadphones).y, headphones.y);
}

// The speaker type has to move away only when the locked speaker is the selected one. The missing
// sender tells these writes apart from clicks, which carry the panel's face.
TEST_F(VoiceProPanelTest, LocksMoveTheSpeakerTypeWithNoSender)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    // An internal lock turns Internal into External, except on USB, where Internal is written
    // again. An external lock turns External into Headphone. An empty list means that nothing may
    // be written.
    const struct
    {
        UINT message;
        bool usb;
        const char* before;
        std::vector<std::string> sent;
    } cases[] = {
        {NUVPM_LOCKINTERNALSPEAKERS, false, "AURGLOB-Internal", {"AURGLOB-External"}},
        {NUVPM_LOCKINTERNALSPEAKERS, true, "AURGLOB-Internal", {"AURGLOB-Internal"}},
        {NUVPM_LOCKINTERNALSPEAKERS, false, "AURGLOB-Headphone", {}},
        {NUVPM_LOCKEXTERNALSPEAKERS, false, "AURGLOB-External", {"AURGLOB-Headphone"}},
        {NUVPM_LOCKEXTERNALSPEAKERS, false, "AURGLOB-Internal", {}},
    };
    // Each row ends by lifting its lock, so the next one starts from an unlocked panel. Without
    // that the rows would depend on their order.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.before << (c.usb ? " usb" : ""));
        panel.SetUsbDevice(c.usb);
        m_audio.SetValue(kSpeakerType, c.before);
        m_audio.ClearRecords();
        m_listener.m_batches.clear();
        ::SendMessageW(panel.GetWindow(), c.message, 1, 0);
        // The whole list is compared, so an empty expectation also proves that no write happened.
        // The loop over the senders has nothing to check in that case.
        EXPECT_EQ(WrittenTexts(kSpeakerType), c.sent);
        for (const void* sender : SendersOf(kSpeakerType))
            EXPECT_EQ(sender, nullptr);
        ::SendMessageW(panel.GetWindow(), c.message, 0, 0);
    }
}

// ---- Devices.

TEST_F(VoiceProPanelTest, DeviceEventsFollowTheListAndStandBy)
{
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
    // The next step relies on entry 0 being the recorded device. If it were not, the event would
    // be a real change and the expected silence would be wrong.
    ASSERT_TRUE(NuvDeviceIdsEqual(panel.CurrentDevice().m_id, MakeFakeDevice(kPanelDeviceA, L"").m_id));

    // The entry already recorded: nothing.
    m_audio.ClearRecords();
    m_listener.m_batches.clear();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 0);
    EXPECT_TRUE(m_listener.m_batches.empty());
    EXPECT_TRUE(m_audio.Writes().empty());
    // Volume and mute: nothing either.
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::VolumeChanged, 0);
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::MuteChanged, 0);
    // The range takes in the window's private messages from WM_USER up to 0x7FFF, so a follow-up
    // of either event would be seen whatever its number.
    EXPECT_TRUE(TakePosted(WM_USER, 0x7FFF).empty());

    // Event 5: the settings again, no jack read.
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    EXPECT_EQ(m_audio.GetControlCount("GPAPO-Jack Plugged"), 0);
    EXPECT_EQ(TakePosted(NUVPM_REAPPLYSETTINGS, NUVPM_REAPPLYSETTINGS).size(), 1u);

    // The current device gone: the first listed one becomes current.
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceB, L"Speakers B")});
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESCHANGED, 0, 0);
    // Exactly one property may be set. Its position, kind and text are read only after the size is
    // known.
    ASSERT_EQ(m_audio.PropertySets().size(), 1u);
    EXPECT_EQ(m_audio.PropertySets()[0].property, NuvAudioProperty::CurrentDevice);
    EXPECT_EQ(m_audio.PropertySets()[0].text, kPanelDeviceB);
    Settle();

    // None left: standby, processing off.
    m_audio.SetDevices({});
    // Processing is set to on first, so that the 0 written on entering standby is a visible
    // change.
    m_audio.SetValue(kGlobalEnable, 1);
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESCHANGED, 0, 0);
    // The posted message is taken out and then sent by hand. This checks its wParam by itself and
    // makes the moment of the standby certain.
    const auto posted = TakePosted(NUVPM_DEVICESTANDBY, NUVPM_DEVICESTANDBY);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].second, 1u);
    ::SendMessageW(panel.GetWindow(), NUVPM_DEVICESTANDBY, 1, 0);
    EXPECT_TRUE(panel.Standby().IsInStandby());
    EXPECT_EQ(WrittenTexts(kGlobalEnable), std::vector<std::string>{"0"});
}

// The counterpart to losing the last device while running: a start that finds none must not go
// into standby or write to Global Enable.
TEST_F(VoiceProPanelTest, AStartWithoutAUsableDeviceKeepsProcessingOn)
{
    for (const bool audio : {true, false})
    {
        SCOPED_TRACE(audio ? "no usable device" : "no audio system");
        NuvAudioDeviceEntry unusable = MakeFakeDevice(kPanelDeviceA, L"Speakers A");
        // The device stays in the list but is marked unusable, which is a different situation from
        // an empty list.
        unusable.m_usable = false;
        m_audio.SetDevices({unusable});
        NuvAuVoiceProMainPanel& panel = MakePanel();
        // Has to come after the panel is constructed and before CreatePanel, so that Create
        // already runs without an audio system.
        if (!audio)
            panel.SetAudioSystem(nullptr);
        m_audio.ClearRecords();
        ASSERT_TRUE(CreatePanel());
        MSG standby;
        // Only looked at and left in the queue. If such a message were there, Settle would deliver
        // it and the standby check below would fail too.
        EXPECT_FALSE(::PeekMessageW(&standby, panel.GetWindow(), NUVPM_DEVICESTANDBY, NUVPM_DEVICESTANDBY, PM_NOREMOVE));
        Settle();
        EXPECT_FALSE(panel.Standby().IsInStandby());
        EXPECT_TRUE(WrittenTexts(kGlobalEnable).empty());
        EXPECT_EQ(panel.GetDevicesMenu(), nullptr);
        DestroyPanel();
    }
}

// The endpoint gives the first lock message, 1 for USB and 0 for a plain device. Entries of the
// configuration then add a second one after it.
TEST_F(VoiceProPanelTest, DeviceCheckReadsTheEndpointAndTheConfiguration)
{
    // The two endpoints differ in their device path, and the one that starts with USB is the one
    // expected to be recognised as USB.
    ScopedFakeEndpoints endpoints(
        {{kPanelDeviceA, 1, L"{1}.ROOT\\MEDIA\\0000"}, {kPanelDeviceB, 1, L"USB\\VID_1234&PID_5678\\0001"}});
    // In the locks the order matters as well as the content: for Korvia alone the internal lock is
    // lifted first and the external one set after it.
    const struct
    {
        const char* name;
        int device;
        std::vector<std::pair<const char*, int32_t>> configuration;
        std::vector<std::pair<UINT, WPARAM>> locks;
        bool usb;
    } cases[] = {
        {"USB endpoint", 1, {}, {{NUVPM_LOCKINTERNALSPEAKERS, 1}}, true},
        {"plain endpoint", 0, {}, {{NUVPM_LOCKINTERNALSPEAKERS, 0}}, false},
        {"Desktop and Korvia", 0, {{"CONFIG-Desktop System", 1}, {"CONFIG-Korvia", 1}},
         {{NUVPM_LOCKINTERNALSPEAKERS, 0}, {NUVPM_LOCKINTERNALSPEAKERS, 1}}, false},
        {"Korvia", 0, {{"CONFIG-Korvia", 1}}, {{NUVPM_LOCKINTERNALSPEAKERS, 0}, {NUVPM_LOCKEXTERNALSPEAKERS, 1}},
         false},
        {"USB with Desktop", 1, {{"CONFIG-Desktop System", 1}},
         {{NUVPM_LOCKINTERNALSPEAKERS, 1}, {NUVPM_LOCKINTERNALSPEAKERS, 1}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table for each row, so that no configuration entry is carried over. Rows without
        // entries leave its configuration unset.
        ConfigurationTable table;
        if (!c.configuration.empty())
        {
            NuvUTSControlSettings settings;
            for (const auto& [name, value] : c.configuration)
                settings.emplace_back(name, value);
            table.configuration = settings;
        }
        m_audio.SetValue(kSpeakerType, "AURGLOB-Internal");
        // Starts on the other device, so that the event below is a real change. An event for the
        // device already recorded would be ignored.
        m_audio.SetCurrent(c.device == 0 ? 1 : 0);
        NuvAuVoiceProMainPanel& panel = MakePanel();
        panel.SetTuningTable(&table);
        ASSERT_TRUE(CreatePanel());
        Settle();
        panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, c.device);
        EXPECT_EQ(panel.IsUsbDevice(), c.usb);
        // The two lock messages are the ends of the range, so both kinds come back in one list in
        // the order they were posted.
        EXPECT_EQ(TakePosted(NUVPM_LOCKINTERNALSPEAKERS, NUVPM_LOCKEXTERNALSPEAKERS), c.locks);
        if (c.usb)
        {
            // The locks handled: External lit, the stored type still Internal.
            m_audio.ClearRecords();
            // The messages were taken out of the queue for the comparison above, so they are now
            // delivered by hand in the same order.
            for (const auto& [message, wParam] : c.locks)
                ::SendMessageW(panel.GetWindow(), message, wParam, 0);
            NuvUTSControlSettings refresh;
            refresh.emplace_back(kSpeakerType, "AURGLOB-Internal");
            NuvUTSControlHive::Instance().SetControlValues(refresh, nullptr);
            EXPECT_EQ(panel.SpeakerGroup().GetSelected(), kVoiceProExternal);
            // The panel may write the type again while handling the locks, but nothing other than
            // Internal may reach the back end.
            for (const std::string& sent : WrittenTexts(kSpeakerType))
                EXPECT_EQ(sent, "AURGLOB-Internal");
        }
        DestroyPanel();
    }
}

// ---- The capture watcher.

// Holds the capture APO's mutex as the APO would while it is loaded.
class CaptureApoStandIn
{
public:
    // The mutex is created without being owned, because what counts for the watcher is that the
    // named object exists. It does so as long as a handle to it is open.
    CaptureApoStandIn() : m_mutex(::CreateMutexW(nullptr, FALSE, kCaptureApoMutexName)) {}
    bool IsHeld() const { return m_mutex.IsValid(); }
    // Closes the handle. With the last one gone the name disappears, which looks to the watcher
    // like the unloading of the APO.
    void Release() { m_mutex.Reset(); }

private:
    nuv::ScopedHandle m_mutex;
};

// Goes through present, gone and present again without the override. Each change is first noticed
// by a poll on the watcher's thread and then acted on by the window's thread.
TEST_F(VoiceProPanelTest, CaptureWatcherSwitchesTheContentOnTheGuiThread)
{
    // With the override at 1 a loaded capture APO means Voice. It is set before Create because
    // Create already takes the first reading.
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    CaptureApoStandIn capture;
    ASSERT_TRUE(capture.IsHeld());
    NuvAuVoiceProMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // The first reading, inside Create.
    EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Voice"});
    EXPECT_EQ(panel.CaptureWatchRequest().mutexName, kCaptureApoMutexName);
    EXPECT_EQ(panel.CaptureWatchRequest().pollInterval, 300);
    EXPECT_EQ(panel.CaptureWatchRequest().userValue, &panel);
    EXPECT_TRUE(panel.CaptureWatcher().IsWatching());
    Settle();
    EXPECT_TRUE(IsOn(panel, kVoiceProVoice));

    m_listener.m_batches.clear();
    m_audio.ClearRecords();
    capture.Release();
    // The change is noticed by the watcher's own poll and not by a call made here, so the case
    // pumps messages until the report has been handled or the time is up.
    EXPECT_TRUE(PumpUntil([&] { return !ContentsFromNoOne().empty(); }, 3000));
    EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Music"});
    Settle();
    EXPECT_TRUE(IsOn(panel, kVoiceProMultimedia));

    // Without the override the capture APO's return still means Music.
    m_audio.SetValue("GPAPO-VXL+ Override", 0);
    // The earlier Music batch is dropped first, because the same text is expected again and could
    // otherwise come from the previous step.
    m_listener.m_batches.clear();
    CaptureApoStandIn again;
    EXPECT_TRUE(PumpUntil([&] { return !ContentsFromNoOne().empty(); }, 3000));
    EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Music"});
    // The content stays Music: neither technology nor preset follow.
    for (const auto& batch : m_listener.m_batches)
        EXPECT_EQ(batch.values.Find(kTechnologyType), nullptr);
    // There has to be at least one write, or the loop over the threads would pass without checking
    // anything.
    ASSERT_FALSE(m_audio.Writes().empty());
    // The comparison is with the thread that pumps the messages. A write made directly from the
    // watcher's thread would carry another id.
    for (const auto& write : m_audio.Writes())
        EXPECT_EQ(write.threadId, ::GetCurrentThreadId()) << write.name;
}

// The indicator and the drawer have to change together. Pumping stops as soon as the lamp is lit,
// so a drawer that follows only in a later message fails here.
TEST_F(VoiceProPanelTest, TheDrawerShowsTheCallsControlsAsTheVoiceIndicatorLightsAndTheMusicsAfterIt)
{
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    VoiceProFixtureTable fixture;
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.SetUsbDevice(false);
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    Settle();
    panel.RefreshAll();
    Settle();
    // Both the lamp and the drawer have to start from Music, so that the first step is a change
    // for each of them.
    ASSERT_TRUE(IsOn(panel, kVoiceProMultimedia));
    ASSERT_EQ(panel.Advanced().CurrentTechnology(), "AURGLOB-ZYRAHD");

    // The voice technology's own slider ("AURVOICE-VXL Level").
    constexpr int32_t kClarity = 22;
    const struct
    {
        const char* name;
        bool call;
        int32_t indicator;
        const char* technology;
    } steps[] = {
        {"a call starts", true, kVoiceProVoice, "AURGLOB-AURVOICE"},
        {"the call ends", false, kVoiceProMultimedia, "AURGLOB-ZYRAHD"},
    };
    // emplace creates the mutex and reset closes it, so one object can play the start and the end
    // of the call across the steps.
    std::optional<CaptureApoStandIn> capture;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.call)
            capture.emplace();
        else
            capture.reset();
        // Checked as soon as the indicator shows, before anything else the
        // change posted is handled.
        ASSERT_TRUE(PumpUntil([&] { return IsOn(panel, step.indicator); }, 4000));
        EXPECT_EQ(panel.Advanced().CurrentTechnology(), step.technology);
        NuvAurSoundUTSSlider* clarity = panel.Advanced().FindSlider(kClarity);
        ASSERT_NE(clarity, nullptr);
        // The slider belongs to the voice technology: visible during the call, hidden before and
        // after it.
        EXPECT_EQ((clarity->GetState() & SkinStateHidden) != 0, !step.call);
        Settle();
        EXPECT_EQ(panel.Advanced().CurrentTechnology(), step.technology) << "after the change's own posts";
    }
}

// A report that could not be posted must not count as delivered, or the panel would stay on Music
// for the whole call.
TEST_F(VoiceProPanelTest, CaptureReportTheQueueRefusesComesAgainAtALaterReading)
{
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    NuvAuVoiceProMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    ASSERT_TRUE(panel.CaptureWatcher().IsWatching());
    Settle();
    // Windows refuses posts to a queue past its quota; Wine has none, so the
    // first report is refused here.
    std::atomic<int> tries{0};
    // The replacement is called on the watcher's thread, which is why the counter is atomic. It is
    // declared before the seam so that it outlives it.
    nuv::testing::ScopedSeam poster(&SetReportPosterForTesting,
                                    [&tries](HWND window, UINT message, WPARAM wParam)
                                    {
                                        // The message is compared first, so other posts do not
                                        // raise the counter. The first capture report makes it 1
                                        // and is refused, the second makes it 2 and goes through.
                                        if (message == NUVPM_CAPTUREAPOCHANGED && ++tries == 1)
                                            return false;
                                        return ::PostMessageW(window, message, wParam, 0) != FALSE;
                                    });
    m_listener.m_batches.clear();
    // Created only after the seam is in place, so that the report of its appearance is the one
    // that gets refused.
    CaptureApoStandIn capture;
    ASSERT_TRUE(capture.IsHeld());
    EXPECT_TRUE(PumpUntil([&] { return !ContentsFromNoOne().empty(); }, 6000));
    EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Voice"});
    // One refused try and one delivered. A third would mean that the watcher goes on reporting a
    // state that has already arrived.
    EXPECT_EQ(tries.load(), 2);
}

TEST_F(VoiceProPanelTest, CaptureWatcherWithoutTheApoSendsMusicAndAClosedPanelHearsNothing)
{
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    // Voice is set beforehand, so the Music sent by the first reading really changes something.
    m_audio.SetValue(kContentType, "AURGLOB-Voice");
    NuvAuVoiceProMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Music"});
    // No change for a second: nothing more.
    m_listener.m_batches.clear();
    // Several polls pass in this time. The watcher has to report changes and not each reading.
    PumpFor(1000);
    EXPECT_TRUE(ContentsFromNoOne().empty());
    {
        // The capture APO comes while the panel runs.
        CaptureApoStandIn capture;
        EXPECT_TRUE(PumpUntil([&] { return !ContentsFromNoOne().empty(); }, 3000));
        EXPECT_EQ(ContentsFromNoOne(), std::vector<std::string>{"AURGLOB-Voice"});
    }

    // Closed: a later reading finds no window and is dropped; the watcher
    // runs until the destructor.
    ::SendMessageW(panel.GetWindow(), WM_CLOSE, 0, 0);
    // The rest of the case is about a reading without a window, so it makes no sense to go on if
    // the window is still there.
    ASSERT_FALSE(panel.HasWindow());
    EXPECT_TRUE(panel.CaptureWatcher().IsWatching());
    m_listener.m_batches.clear();
    // The absence reported, and then a pause for a batch that must not come.
    EXPECT_TRUE(PumpUntil([&] { return panel.CaptureWatcher().GetState() == kWatchAbsent; }, 6000));
    // The state shows only that the watcher has noticed the absence. The extra pumping gives a
    // stray batch the time to appear.
    PumpFor(300);
    EXPECT_TRUE(ContentsFromNoOne().empty());
}

// ---- A preset command and the pair it was made for.

// The Music and Voice choices of the Internal speakers as stored; the
// fixture's presets carry AMHD-Basquo Level 10 (Internal_Music_Default), 20
// (Internal_Voice_Default) and 30 (Internal_Voice_Calls).
void StoreMusicAndVoiceChoices()
{
    // 0 is the Music default and 1 is Calls in the Voice list. Because they differ, a Music choice
    // applied to the wrong pair shows up. Call this before the panel gets its table.
    NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
    preferences->SetInt(L"SEL_MUSIC_INT", 0);
    preferences->SetInt(L"SEL_VOICE_INT", 1);
}

int StoredChoice(const wchar_t* name)
{
    // As -1 is also the default passed to GetInt, a missing entry reads as -1 and stays distinct
    // from the valid index 0.
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(name, stored, -1);
    return stored;
}

TEST_F(VoiceProPanelTest, CommandsQueuedForMusicBeforeTheFirstCaptureReadingLeaveTheVoiceChoice)
{
    // The stored choices, the override and the mutex all have to be in place before CreatePanel,
    // since the reading that switches to Voice happens inside it.
    StoreMusicAndVoiceChoices();
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    CaptureApoStandIn capture;
    ASSERT_TRUE(capture.IsHeld());
    VoiceProFixtureTable fixture;
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.SetUsbDevice(false);
    panel.SetTuningTable(&fixture.Table());
    // Create posts Music's preset; its last step, the watcher's first
    // reading, makes the content Voice before the command is handled.
    ASSERT_TRUE(CreatePanel());
    // The writes of Create are dropped, so the levels checked below come from the commands still
    // waiting in the queue.
    m_audio.ClearRecords();
    Settle();
    // 25 is Internal with Voice. The waiting command was made for 13, Internal with Music, and so
    // no longer fits the current pair.
    EXPECT_EQ(panel.GetPresetKey(), 25);
    EXPECT_EQ(panel.PresetLists().at(25).GetCurrentIndex(), 1);
    EXPECT_EQ(StoredChoice(L"SEL_VOICE_INT"), 1);
    EXPECT_EQ(StoredChoice(L"SEL_MUSIC_INT"), 0);
    // Voice's own choice is what reached the device.
    const auto levels = WrittenTexts("AMHD-Basquo Level");
    ASSERT_FALSE(levels.empty());
    // A 10 would mean that the Music preset was applied, and a 20 that Music's index 0 was looked
    // up in the Voice list.
    for (const std::string& level : levels)
        EXPECT_EQ(level, "30");
}

TEST_F(VoiceProPanelTest, AChoiceFromThePopupDuringACallStartLeavesTheVoiceChoice)
{
    StoreMusicAndVoiceChoices();
    m_audio.SetValue("GPAPO-VXL+ Override", 1);
    VoiceProFixtureTable fixture;
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.SetUsbDevice(false);
    panel.SetTuningTable(&fixture.Table());
    ASSERT_TRUE(CreatePanel());
    Settle();
    // 13 is Internal with Music, the pair the popup is opened for. The call then changes the key
    // while the menu is still open.
    ASSERT_EQ(panel.GetPresetKey(), 13);

    // While the Music popup is open a call starts (the menu's loop dispatches
    // the watcher's message), then the user takes the first entry.
    static HWND s_window = nullptr;
    // Static because a hook procedure is a plain function, so its lambda cannot capture the
    // window.
    s_window = panel.GetWindow();
    // This kind of hook sees messages that are sent to windows, as WM_INITMENUPOPUP is. It is
    // limited to the current thread, so it needs no module handle.
    HHOOK hook = ::SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT
        {
            const CWPSTRUCT& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
            // The three posts wait in the queue until the menu's loop fetches them: first the
            // start of the call, then Down to reach the first entry and Return to choose it.
            if (code == HC_ACTION && message.message == WM_INITMENUPOPUP && s_window)
            {
                ::PostMessageW(s_window, NUVPM_CAPTUREAPOCHANGED, 1, 0);
                ::PostMessageW(s_window, WM_KEYDOWN, VK_DOWN, 0);
                ::PostMessageW(s_window, WM_KEYDOWN, VK_RETURN, 0);
                // Cleared so that the posts are made once only. The case also uses it afterwards
                // as proof that the popup opened.
                s_window = nullptr;
            }
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    m_audio.ClearRecords();
    // Does not return before the menu is closed, so the posts made by the hook are what ends it.
    panel.OnButtonClicked(panel.FindBoundButton(kVoiceProPresets));
    ::UnhookWindowsHookEx(hook);
    ASSERT_EQ(s_window, nullptr) << "the popup opened";
    Settle();

    EXPECT_EQ(panel.GetPresetKey(), 25);
    // The entry chosen has index 0 and was meant for Music. Applied to the pair that is current
    // now, it would have replaced the Calls choice at index 1.
    EXPECT_EQ(panel.PresetLists().at(25).GetCurrentIndex(), 1);
    EXPECT_EQ(StoredChoice(L"SEL_VOICE_INT"), 1);
    EXPECT_EQ(panel.PresetLists().at(13).GetCurrentIndex(), 0);
    const auto levels = WrittenTexts("AMHD-Basquo Level");
    ASSERT_FALSE(levels.empty()) << "the Voice pair's own choice posted again";
    for (const std::string& level : levels)
        EXPECT_EQ(level, "30");
}

// ---- Create and Destroy.

TEST_F(VoiceProPanelTest, ADrawerWithoutTheVoiceGroupFailsCreateWithoutTrayButWithTheWatcher)
{
    // The tray icon is switched on so that its absence below is due to the failed Create and not
    // to the setting.
    NuvShellState::Instance().m_trayIcon = true;
    MakeEditedPanel(&WithoutVoiceGroup);
    EXPECT_FALSE(CreatePanel());
    // The window is there even though Create reports failure, so the caller still has something to
    // destroy.
    EXPECT_TRUE(m_panel->HasWindow());
    for (const auto& call : m_trayShell.Calls())
        EXPECT_NE(call.message, DWORD(NIM_ADD));
    // The watcher runs from Create on, also now; the destructor stops it.
    EXPECT_TRUE(m_panel->CaptureWatcher().IsWatching());
    // The id has to be read while the panel exists. After DestroyPanel the watcher can no longer
    // be asked.
    const DWORD worker = m_panel->CaptureWatcher().WorkerThreadId();
    ASSERT_NE(worker, 0u);
    DestroyPanel();
    // Either the thread can no longer be opened or its handle is already signalled; both mean that
    // it has ended. The wait time of 0 demands this at once after the destruction.
    nuv::ScopedHandle thread(::OpenThread(SYNCHRONIZE, FALSE, worker));
    EXPECT_TRUE(!thread.IsValid() || ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0);
}

// Closing the window and destroying the panel both go through the teardown, and the second pass
// must not overwrite what the first has saved.
TEST_F(VoiceProPanelTest, DestroyTwiceKeepsTheStateBeforeClosing)
{
    // Stored as 0 first, so that the 1 found at the end must have been written by the closing.
    NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(L"STANDBY_ENABLE_STATE", 0);
    NuvAuVoiceProMainPanel& panel = MakePanel();
    panel.EnableWatchdog(true);
    ASSERT_TRUE(CreatePanel());
    Settle();
    m_audio.SetValue(kGlobalEnable, 1);
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(panel.HasWindow());
    DestroyPanel();
    // A single 0 shows that processing is switched off once. A second pass that saved the state
    // again would read this 0 and store it over the 1.
    EXPECT_EQ(WrittenTexts(kGlobalEnable), std::vector<std::string>{"0"});
    int stored = -1;
    NuvAurelPreferences::Instance().GetUserPreferences()->GetInt(L"STANDBY_ENABLE_STATE", stored, -1);
    EXPECT_EQ(stored, 1);
}

// ---- Meters.

TEST_F(VoiceProPanelTest, MetersTakeTheSecondPairOnPaintsAndOnTheTimerWhileHidden)
{
    {
        NuvAuVoiceProMainPanel& panel = MakeCreatedPanel();
        // The low byte of the second value goes to the left meter and the high byte to the right
        // one: 0xFF is 255 of 255 and gives 100, 0x80 is 128 of 255 and gives 50.
        m_audio.SetMeterLevels(0, 0x80FF);
        // Invalidate followed by UpdateWindow brings about the paint at once, and it is the paint
        // that reads the levels here.
        panel.Invalidate();
        ::UpdateWindow(panel.GetWindow());
        Settle();
        EXPECT_EQ(panel.LeftMeter().GetValue(), 100);
        EXPECT_EQ(panel.RightMeter().GetValue(), 50);
        DestroyPanel();
    }
    // The low-frame-rate opaque entry: its own timer, also while hidden. The
    // left meter gets a child item, whose drawer tells that the meter drew.
    const std::wstring path = m_scratch.File(L"AurelVoicePro_MeterChild.zip");
    // This text has to match the layout exactly, since it marks the place where the child item is
    // inserted. The replacement begins with the same text, so the meter keeps its own image.
    const std::string off = "<Image State=\"Off\">meter8x108_off.png</Image>";
    ASSERT_TRUE(WriteEditedSkin(kSkin,
                                Replaced(ReadSkinEntry(kSkin, L"AurelVoicePro_LowFps.xml"), off,
                                         off + "<Item Name=\"Left Meter Tick\"><Position><Horizontal>478</Horizontal>"
                                               "<Vertical>66</Vertical></Position><Dimensions><Horizontal>8"
                                               "</Horizontal><Vertical>4</Vertical></Dimensions>"
                                               "<Image>meter8x108_on.png</Image></Item>"),
                                path, "AurelVoicePro_LowFps.xml"));
    m_layoutArchive = path;
    NuvAuVoiceProMainPanel& panel = MakeCreatedPanel(L"AurelVoicePro_LowFps.xml");
    // These three conditions select the path under test. With a visible window an ordinary paint
    // could draw the meters and hide a timer that does nothing.
    ASSERT_TRUE(panel.IsOpaque());
    ASSERT_TRUE(panel.IsLowFrameRate());
    ASSERT_FALSE(::IsWindowVisible(panel.GetWindow()));
    INuvSkinningItem* meter = nullptr;
    INuvSkinningItem* tick = nullptr;
    INuvSkinningDrawer* drawer = nullptr;
    // The chain stops at the first call that fails, so no step uses a pointer that was not filled
    // in.
    ASSERT_TRUE(panel.LeftMeter().GetItem(meter) && meter && meter->GetChild(0, tick) && tick &&
                tick->GetDrawer(drawer));
    // The last draw can be read only from this concrete drawer type. A drawer of another type
    // gives a null pointer, which the assertion below catches.
    const auto* drawable = dynamic_cast<const NuvSkinningItemDrawable*>(drawer);
    INuvSkinningPlacement* placement = nullptr;
    ASSERT_TRUE(drawable && tick->GetPlacement(placement) && placement);
    // The running timer stops; the tick moves to a place no draw went to yet,
    // so the next draw there is this message's.
    ::KillTimer(panel.GetWindow(), 3001);
    placement->SetRect(NuvSkinRect{3, 5, 7, 9});
    const auto drawnAtTheNewPlace = [&]
    {
        // The record is read anew at each call, so the same check serves before and after the
        // timer message.
        const NuvSkinDrawRecord& last = drawable->GetLastDraw();
        return last.drawn && last.rect.x == 3 && last.rect.y == 5 && last.rect.width == 7 && last.rect.height == 9;
    };
    ASSERT_FALSE(drawnAtTheNewPlace());
    // The timer message is sent directly and so needs no running timer. 0x33 is 51 of 255 and
    // gives 20 on the right, which differs from the 50 of the first part.
    m_audio.SetMeterLevels(0, 0x33FF);
    ::SendMessageW(panel.GetWindow(), WM_TIMER, 3001, 0);
    EXPECT_EQ(panel.LeftMeter().GetValue(), 100);
    EXPECT_EQ(panel.RightMeter().GetValue(), 20);
    EXPECT_TRUE(drawnAtTheNewPlace()) << "the hidden window's meters were not drawn";
}
} // namespace
