// The main panels' shared routines in the forms the Sound panel does not
// use itself: the devices' empty-list rule and the repeated event 4, a
// preset book of one content, the packed screen point, the meter bytes, the
// standby exemptions, Quit without a quit reason, the About box that
// leaves the thread's windows enabled, and the window region's owner.
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FakeTuningTable.h"
#include "NuvAurelPreferences.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelDevices.h"
#include "NuvPanelHelpAbout.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMessages.h"
#include "NuvPanelMeters.h"
#include "NuvPanelPresets.h"
#include "NuvPanelSelection.h"
#include "NuvPanelShellCalls.h"
#include "NuvPanelStandby.h"
#include "NuvPanelValues.h"
#include "NuvRecordingLoader.h"
#include "NuvScopedSeam.h"
#include "NuvStandbySteps.h"
#include "NuvTechStringsWrapper.h"
#include "PanelFixture.h"
#include "UiRecorders.h"

namespace
{
// The same id as the one device PanelFixture gives its own audio fake. The device tests build
// their lists from this id and kDeviceB, and read the id back to tell which entry was taken.
constexpr const wchar_t* kDeviceA = L"{00000000-0000-0000-0000-0000000000A1}";
constexpr const wchar_t* kDeviceB = L"{00000000-0000-0000-0000-0000000000B2}";

// A top-level window with a system menu; the devices post to it.
class MenuWindow
{
public:
    // WS_OVERLAPPEDWINDOW includes WS_SYSMENU, which is what gives the window its system menu.
    // STATIC is a predefined class, so nothing has to be registered first, and without WS_VISIBLE
    // the window stays off the screen.
    MenuWindow()
        : m_window(::CreateWindowExW(0, L"STATIC", L"Menu window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr))
    {
    }
    // DestroyWindow works only on the thread that created the window, so a MenuWindow has to be
    // made and dropped on the same thread.
    ~MenuWindow() { ::DestroyWindow(m_window); }
    HWND Get() const { return m_window; }
    // The wParams of the NUVPM_DEVICESTANDBY messages posted since the last call.
    std::vector<WPARAM> TakeStandbyPosts() const
    {
        // PeekMessageW does not wait, so the loop ends once no such post is left for this window.
        // PM_REMOVE is what lets a second call start from nothing, and the tests rely on that to
        // tell one build's posts from the next.
        std::vector<WPARAM> posts;
        MSG message;
        while (::PeekMessageW(&message, m_window, NUVPM_DEVICESTANDBY, NUVPM_DEVICESTANDBY, PM_REMOVE))
            posts.push_back(message.wParam);
        return posts;
    }

private:
    HWND m_window;
};

TEST(SharedDevices, AnEmptyListFollowsTheEditionsRule)
{
    using Rule = NuvPanelDevices::EmptyList;
    const std::vector<NuvAudioDeviceEntry> none;
    const std::vector<NuvAudioDeviceEntry> two = {MakeFakeDevice(kDeviceA, L"Speakers A"),
                                                  MakeFakeDevice(kDeviceB, L"Speakers B")};
    // An entry flagged false counts as no device: after an empty build, the Compare rule treats a
    // list of just this one as unchanged and posts nothing.
    const std::vector<NuvAudioDeviceEntry> unusable = {MakeFakeDevice(kDeviceA, L"Speakers A", false)};
    const struct
    {
        const char* name;
        Rule rule;
        bool withAudio;
        // builds and posts run in parallel: posts[i] holds the wParams expected after builds[i], 1
        // for a list without devices and 0 for one with them. Under Compare an empty list is
        // reported only when it follows a filled one, so {two, two, none, two} gives {0}, {}, {1},
        // {0}. ReportAgain posts 1 for each empty build, yet still keeps quiet about a repeated
        // filled list.
        std::vector<std::vector<NuvAudioDeviceEntry>> builds;
        std::vector<std::vector<WPARAM>> posts;
    } cases[] = {
        {"report again: no device, twice", Rule::ReportAgain, true, {none, none}, {{1}, {1}}},
        {"report again: no back end", Rule::ReportAgain, false, {none, none}, {{1}, {1}}},
        {"compare: no device, twice", Rule::Compare, true, {none, unusable}, {{}, {}}},
        {"compare: no back end", Rule::Compare, false, {none}, {{}}},
        {"report again: two, the same, none", Rule::ReportAgain, true, {two, two, none}, {{0}, {}, {1}}},
        {"compare: two, the same, none, two", Rule::Compare, true, {two, two, none, two}, {{0}, {}, {1}, {0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MenuWindow window;
        FakeAudioSystem audio;
        // One object lives through all builds of a case, because each build is judged against the
        // one before it. A new one per case keeps the cases independent.
        NuvPanelDevices devices(c.rule);
        int listed = 0;
        for (size_t i = 0; i < c.builds.size(); ++i)
        {
            audio.SetDevices(c.builds[i]);
            const int before = listed;
            // The callback must run exactly once for a build that posted 0, and not at all for an
            // unchanged or empty one. The count is therefore compared with its value before this
            // build.
            devices.Build(window.Get(), c.withAudio ? &audio : nullptr, [&] { ++listed; });
            EXPECT_EQ(window.TakeStandbyPosts(), c.posts[i]) << "build " << i;
            const bool rebuiltWithDevices = c.posts[i] == std::vector<WPARAM>{0};
            EXPECT_EQ(listed - before, rebuiltWithDevices ? 1 : 0) << "build " << i;
            // The popup and its commands come and go together: a menu exists exactly when there is
            // at least one command.
            EXPECT_EQ(devices.Menu() != nullptr, !devices.Commands().empty()) << "build " << i;
        }
    }
}

TEST(SharedDevices, EventFourTakesTheCurrentEntryAgainOnlyWhenAsked)
{
    FakeAudioSystem audio;
    audio.SetDevices({MakeFakeDevice(kDeviceA, L"Speakers A"), MakeFakeDevice(kDeviceB, L"Speakers B")});
    ConfigurationTable table;
    NuvPanelDevices devices;
    // Nothing is current yet, so index 1 counts as a change. The next call names the same entry
    // and is turned down, unless the fourth argument asks for it to be taken again.
    EXPECT_TRUE(devices.TakeCurrent(&audio, 1, &table));
    EXPECT_EQ(std::wstring(devices.Current().m_id.bstrVal), kDeviceB);
    EXPECT_FALSE(devices.TakeCurrent(&audio, 1, &table)) << "the Sound and Voice Pro form";
    EXPECT_TRUE(devices.TakeCurrent(&audio, 1, &table, true)) << "the Voice form";
    EXPECT_FALSE(devices.TakeCurrent(&audio, 2, &table, true)) << "outside the list";
    EXPECT_FALSE(devices.TakeCurrent(&audio, -1, &table, true));
    EXPECT_FALSE(devices.TakeCurrent(nullptr, 0, &table, true));
    // Just the two accepted calls reached the table. The refused ones (index 2 of a two-entry
    // list, -1, and no audio system) left both the table and the current device alone, even with
    // the repeat flag set.
    ASSERT_EQ(table.selected.size(), 2u);
    EXPECT_EQ(table.selected.back(), kDeviceB);
    EXPECT_EQ(std::wstring(devices.Current().m_id.bstrVal), kDeviceB);
    // No popup yet: nothing to mark, so the panel's check stops there.
    EXPECT_FALSE(devices.CheckCurrent());
}

// A table that lists the given names and records what the book applies.
class NamesTable : public ConfigurationTable
{
public:
    std::vector<std::string> names;
    std::vector<std::string> applied;
    // Keyed by preset name, with one element appended per control written, so the size tells how
    // many controls a preset received.
    std::map<std::string, NuvUTSControlSettings> stored;

    void GetPresetNames(NuvStringList& out) const override { out.assign(names.begin(), names.end()); }
    bool ApplyPreset(const std::string& name, const NuvStringList&) override
    {
        applied.push_back(name);
        return true;
    }
    bool SetPresetControl(const std::string& name, const NuvUTSControlValue& value) override
    {
        stored[name].push_back(value);
        return true;
    }
};

class SharedPresets : public PanelFixture
{
};

TEST_F(SharedPresets, ABookOfOneContentListsSavesAndRestoresOnlyIts)
{
    NamesTable table;
    // Names sort into lists by their prefix. Three go to key 25 and External_Voice_Default to key
    // 27. The Music name, the unknown Foo prefix and Configuration belong to no list of this book,
    // and nothing matches key 26, so two lists result.
    table.names = {"Internal_Voice_Soft", "Internal_Voice_Default", "Internal_Music_Default", "Foo_Voice_X",
                   "External_Voice_Default", "Internal_Voice_User", "Configuration"};
    NuvPanelPresetBook book({{25, L"SEL_VOICE_INT"}, {26, L"SEL_VOICE_HP"}, {27, L"SEL_VOICE_EXT"}}, 4);
    NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
    ASSERT_NE(preferences, nullptr);
    // Both stored indexes are out of range, one above and one below, so the restore has to fall
    // back for each list.
    preferences->SetInt(L"SEL_VOICE_INT", 99);
    preferences->SetInt(L"SEL_VOICE_EXT", -5);

    // The sample skin offers user presets: Internal_Voice_User is listed too.
    book.SetTuningTable(&table, &m_layout, {"PEAKRA-Enable"}, &m_audio,
                        &NuvAppendControlNames<NuvTechStringsWrapper_PEAKRA, NuvTechStringsWrapper_AurVoice>);
    ASSERT_EQ(book.Lists().size(), 2u);
    ASSERT_NE(book.Find(25), nullptr);
    ASSERT_NE(book.Find(27), nullptr);
    ASSERT_TRUE(book.AreUserPresetsEnabled());
    // The list keeps the table's order: Soft is 0, Default is 1 and User is 2. The index checks
    // further down depend on this.
    EXPECT_EQ(book.Find(25)->GetCount(), 3);
    EXPECT_EQ(book.Find(25)->GetUserIndex(), 2);
    EXPECT_EQ(book.Find(27)->GetCount(), 1);
    EXPECT_FALSE(book.ControlNames().empty());

    book.RestoreSelections();
    EXPECT_EQ(book.Find(25)->GetCurrentIndex(), 1) << "99 is no index: the default";
    EXPECT_EQ(book.Find(27)->GetCurrentIndex(), 0);

    std::optional<NuvPresetKind> kind;
    EXPECT_TRUE(book.SelectPreset(25, 0, &kind));
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, NuvPresetKind::Other);
    // Soft being the sole entry also shows that RestoreSelections moved the indexes without
    // applying a preset to the table.
    EXPECT_EQ(table.applied, std::vector<std::string>{"Internal_Voice_Soft"});
    // Emptied first, so that the check after the refused call proves the refusal left the output
    // untouched.
    kind.reset();
    EXPECT_FALSE(book.SelectPreset(13, 0, &kind)) << "no Music list in a Voice book";
    EXPECT_FALSE(kind.has_value());

    // Overwritten with a value that is not the current index, so the 0 read back can only have
    // come from SaveSelections.
    preferences->SetInt(L"SEL_VOICE_INT", 7);
    book.SaveSelections();
    int stored = -1;
    preferences->GetInt(L"SEL_VOICE_INT", stored, -1);
    EXPECT_EQ(stored, 0);
    preferences->GetInt(L"SEL_VOICE_EXT", stored, -1);
    EXPECT_EQ(stored, 0);

    // Every list to its default, from any key.
    book.SelectDefaults(26, false);
    // Key 26 has no list in this book, yet the list of key 25 still goes from 0 back to its
    // default at 1.
    EXPECT_EQ(book.Find(25)->GetCurrentIndex(), 1);
}

TEST_F(SharedPresets, AnAdvancedChangeMakesTheUserPresetOfTheBooksKey)
{
    NamesTable table;
    // No user preset at the start, so the change below has to create one rather than update it.
    table.names = {"Internal_Voice_Default"};
    NuvPanelPresetBook book({{25, L"SEL_VOICE_INT"}}, 4);
    m_audio.SetValue("PEAKRA-Enable", 1);
    m_audio.SetValue("AURVOICE-Plus Enable", 0);
    // The third name was never given a value in the audio fake. It must be skipped without
    // stopping the other two from being stored.
    const NuvStringList advanced = {"PEAKRA-Enable", "AURVOICE-Plus Enable", "AURVOICE-Unknown"};
    book.SetTuningTable(&table, &m_layout, advanced, &m_audio, {});
    ASSERT_TRUE(book.AreUserPresetsEnabled());
    bool userStored = false;
    const bool result = book.OnAdvancedValueChanged(25, nullptr, advanced, "Internal_Voice_User", &m_layout,
                                                    &userStored);
    // The return value and the output flag say different things: the call returns false although
    // the user preset now exists, is selected and has its controls. A caller that needs to know
    // about the storing must look at userStored.
    EXPECT_FALSE(result) << "created, not stored by this call";
    EXPECT_TRUE(userStored);
    const NuvPresetList& list = *book.Find(25);
    ASSERT_NE(list.GetUserIndex(), -1);
    EXPECT_EQ(list.GetCurrentIndex(), list.GetUserIndex());
    EXPECT_EQ(table.stored["Internal_Voice_User"].size(), 2u) << "the two controls the hive knows";
}

TEST(SharedRoutines, MeterBytesBecomePercent)
{
    const struct
    {
        // Only the low byte counts, scaled by 100/255 and cut off, not rounded. 0x80 is 128 * 100
        // / 255 = 50.2, giving 50, and 0xFE gives 99.6, so 99. 0x1FF keeps 0xFF and reads 100,
        // while 0x100 keeps 0 and reads 0.
        uint32_t level;
        int32_t percent;
    } cases[] = {{0x00, 0}, {0x01, 0}, {0x80, 50}, {0xFE, 99}, {0xFF, 100}, {0x1FF, 100}, {0x100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NuvMeterBytePercent(c.level), c.percent) << c.level;
}

TEST(SharedRoutines, AWindowRegionTheWindowRefusesIsDeleted)
{
    const auto makeWindow = []
    {
        return ::CreateWindowExW(0, L"STATIC", L"region", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    };
    // The drawer asks for the redraw, the main panels do not.
    for (const bool redraw : {false, true})
    {
        SCOPED_TRACE(redraw ? "redrawn" : "not redrawn");
        // A handle whose window is already destroyed makes the system refuse the region, which
        // leaves its ownership with the caller.
        HWND gone = makeWindow();
        ASSERT_NE(gone, nullptr);
        ::DestroyWindow(gone);
        HRGN refused = ::CreateRectRgn(0, 0, 10, 10);
        EXPECT_FALSE(NuvGiveWindowRegion(gone, refused, redraw));
        // GetObjectType returns 0 for a handle that is no longer a GDI object, which shows that
        // the routine deleted the region itself.
        EXPECT_EQ(::GetObjectType(refused), 0u) << "the refused region is left behind";

        // A region the window takes is the system's: the window has it.
        HWND window = makeWindow();
        ASSERT_NE(window, nullptr);
        // The region is passed without keeping its handle: once the window has accepted it, the
        // caller must neither use nor delete it.
        EXPECT_TRUE(NuvGiveWindowRegion(window, ::CreateRectRgn(0, 0, 10, 10), redraw));
        // GetWindowRgn copies into a region that must already exist, hence the empty one. This
        // copy stays the test's own and is deleted below.
        HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(::GetWindowRgn(window, copy), SIMPLEREGION);
        ::DeleteObject(copy);
        ::DestroyWindow(window);
    }
    EXPECT_FALSE(NuvGiveWindowRegion(nullptr, nullptr));
}

// Vista and Windows 7 without KB2533623 refuse the system-folder flag: help
// still opens, with hhctrl.ocx by its full path in the system folder. A help
// file that is not there opens no viewer window.
TEST(SharedRoutines, HelpLoadsTheViewerFromTheSystemFolderWhereTheFlagIsRefused)
{
    // With the viewer already in the process, the module check below would pass whatever the
    // routine did.
    if (::GetModuleHandleW(L"hhctrl.ocx"))
        GTEST_SKIP() << "help was loaded earlier in this process, and stays loaded";
    nuv::testing::RecordingLoader loader(true);
    NuvShowHelpPath(L"Z:\\nuv-no-such-help.chm");
    EXPECT_NE(::GetModuleHandleW(L"hhctrl.ocx"), nullptr);
    // The first request, with the flag, is refused; the second succeeds by full path. A third
    // would mean a needless retry.
    ASSERT_EQ(loader.Requests().size(), 2u) << "the flag, then the full path";
    EXPECT_EQ(loader.Requests()[1].name, nuv::testing::SystemFolderFile(L"hhctrl.ocx"));
}

TEST(SharedRoutines, PackedScreenPointsKeepBothSigns)
{
    // Each coordinate gets 16 signed bits, x in the low word and y in the high one. Points left of
    // or above the primary monitor are negative. For (-300, 40) the sign bits of x must be masked
    // off, or they would overwrite y. The last point takes both limits of the range.
    const POINT points[] = {{-300, 40}, {1200, -20}, {-1, -1}, {0, 0}, {32767, -32768}};
    for (const POINT& point : points)
    {
        const LPARAM packed = NuvPackScreenPoint(point);
        EXPECT_EQ(GET_X_LPARAM(packed), point.x) << point.x << "," << point.y;
        EXPECT_EQ(GET_Y_LPARAM(packed), point.y) << point.x << "," << point.y;
    }
}

TEST(SharedRoutines, StandbyRefusesAllButTheExemptIds)
{
    ResetPanelProcessState();
    NuvPanelStandby standby;
    const std::initializer_list<int32_t> voicePro = {1010, 1012, 1013, 1014};
    // Without a hold nothing is refused, not even an id missing from the exempt list.
    EXPECT_FALSE(NuvStandbyRefuses(standby, 1001, voicePro)) << "not in standby";
    standby.Switch().SetHold(NuvProcessingHold::NoDevice, true);
    // 1011 lies between exempt ids and is still refused: the list is matched id by id, not as a
    // range.
    for (const int32_t id : {1001, 1002, 1005, 1009, 1011, 1016})
        EXPECT_TRUE(NuvStandbyRefuses(standby, id, voicePro)) << id;
    for (const int32_t id : voicePro)
        EXPECT_FALSE(NuvStandbyRefuses(standby, id, voicePro)) << id;
    EXPECT_TRUE(NuvStandbyRefuses(standby, 1005, {})) << "no exemption";
}

TEST(SharedRoutines, MakeControlSettingsGivesUnsetValues)
{
    const NuvUTSControlSettings batch = MakeControlSettings(2);
    ASSERT_EQ(batch.size(), 2u);
    for (const NuvUTSControlValue& value : batch)
    {
        EXPECT_EQ(value.m_kind, NuvUTSControlValue::kUnset);
        EXPECT_EQ(value.m_intValue, 0);
        EXPECT_TRUE(value.m_name.empty());
        EXPECT_TRUE(value.m_textValue.empty());
    }
    EXPECT_TRUE(MakeControlSettings(0).empty());
}

class SharedWindowRoutines : public PanelFixture
{
};

TEST_F(SharedWindowRoutines, QuitLeavesTheQuitReasonWhenAsked)
{
    for (const bool setReason : {true, false})
    {
        // A new panel each round, so a quit reason set in the first cannot show up in the second.
        NuvTestMainPanel& panel = MakePanel();
        ASSERT_TRUE(CreatePanel());
        NuvQuitMainPanel(panel, panel, setReason);
        MSG message;
        // WM_QUIT belongs to the thread and not to a window, so it is looked for with a null
        // window handle. Its wParam is the exit code, 0 here.
        EXPECT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.wParam, 0u);
        EXPECT_EQ(panel.GetQuitReason(), setReason ? 2 : 0);
        // The panel has to go before the next MakePanel, which would replace the pointer without
        // taking the old panel out of the hive.
        DestroyPanel();
    }
}

TEST_F(SharedWindowRoutines, TheAboutBoxDisablesTheThreadsWindowsOnlyWhenAsked)
{
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    // On the same thread but not the box's owner. A modal dialog disables its owner anyway, so
    // only a bystander window shows whether the whole thread was disabled.
    MenuWindow other;
    // Declared before the seam, whose lambda holds a reference to it, so it is destroyed after the
    // seam.
    std::vector<std::wstring> opened;
    nuv::testing::ScopedSeam opener(&SetLinkOpenerForTesting,
                                    [&](const std::wstring& target) { opened.push_back(target); });
    for (const bool disable : {true, false})
    {
        bool otherEnabled = true;
        DialogRecorder recorder(0);
        // The answer runs while the box is open, the only time the disabled state can be seen. It
        // posts its messages instead of sending them, so they wait in the queue until the box
        // handles them, the link click ahead of the close.
        recorder.Answer(
            [&](const DialogRecorder::Dialog& dialog)
            {
                otherEnabled = ::IsWindowEnabled(other.Get()) != FALSE;
                ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
                ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                return 0;
            });
        NuvShowAboutBox(::GetModuleHandleW(nullptr), panel.GetWindow(), &m_layout, disable);
        ASSERT_EQ(recorder.Dialogs().size(), 1u);
        EXPECT_EQ(otherEnabled, !disable);
        // Whichever way the box was shown, the bystander has to be enabled again once it has
        // closed.
        EXPECT_TRUE(::IsWindowEnabled(other.Get()));
    }
    // The skin's link target is a web address: both clicks opened it.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.front(), NuvSkinItemText(&m_layout, L"About Link URL"));
}
} // namespace
