// The Sound drawer: its batches, speaker sizes, the drawer and its region,
// the low-frame-rate entry, Alt+F4, binding, buttons, label colours, the
// technology groups, the 3D and Steadvol rules.
#include "AdvancedPanelFixture.h"

#include <commctrl.h>

#include "NuvAuSoundMainPanel.h"
#include "NuvPanelResources.h"
#include "WindowActions.h"

namespace
{
constexpr const char* kTechnology = "AURGLOB-Technology Type";
constexpr int32_t kTabY = 228;     // the sample drawer's tab: at 228, 26 high
// This is kTabY plus the tab's height, 228 + 26. A closed drawer whose tab stays in sight moves up
// by kTabY; one that vanishes altogether moves up by this.
constexpr int32_t kDrawerHeight = 254;

class SoundDrawerTest : public AdvancedPanelFixture
{
protected:
    // The top of the tab's tooltip rectangle (the only tool 128 wide), or
    // INT32_MIN.
    int32_t TabToolTop()
    {
        const HWND tools = m_panel->ToolTipWindow();
        const int count = int(::SendMessageW(tools, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
        {
            TOOLINFOW info{};
            // The tooltip control reads cbSize to learn which version of the structure it was
            // given, so it has to be set before each request.
            info.cbSize = sizeof info;
            if (::SendMessageW(tools, TTM_ENUMTOOLSW, WPARAM(i), LPARAM(&info)) &&
                info.rect.right - info.rect.left == 128)
                return info.rect.top;
        }
        // No real rectangle starts here, so a test that waits for a certain top simply keeps
        // waiting while the tool does not exist.
        return INT32_MIN;
    }
};

TEST_F(SoundDrawerTest, AUserSliderMoveIsOneValueSentAsTheHandlerFace)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    // Only the chosen technology's group takes the mouse: the groups overlap.
    Send(NuvUTSControlValue(kTechnology, "AURGLOB-AMHD"));
    // The technology batch has been recorded too, so the list is emptied to leave only what the
    // drag sends.
    m_recorder.batches.clear();

    ASSERT_TRUE(DragSlider(*m_panel, L"AMHD Basquo Level Slider", 70));
    PumpFor(50);
    // A value for each step the drag passes, each its own batch.
    ASSERT_FALSE(m_recorder.batches.empty());
    for (const BatchRecorder::Batch& batch : m_recorder.batches)
    {
        ASSERT_EQ(batch.values.size(), 1u);
        EXPECT_EQ(batch.values[0].m_name, "AMHD-Basquo Level");
        // The slider moves in steps of ten, so even the values passed on the way are multiples of
        // ten.
        EXPECT_EQ(batch.values[0].m_intValue % 10, 0);
        // The sender is compared as a bare address. With several base classes the face can lie at
        // another address than the panel object, so the face itself must be passed, not the panel
        // pointer.
        EXPECT_EQ(batch.sender, static_cast<const void*>(m_panel->GetHandlerFace()));
    }
    // How many batches arrive depends on the drag, so only the last is tied to a value: it must
    // match where the slider came to rest.
    EXPECT_EQ(m_recorder.batches.back().values[0].m_intValue, 70);
    EXPECT_EQ(m_panel->FindSlider(4)->GetValue(), 70);
}

TEST_F(SoundDrawerTest, ItsOwnBatchComingBackChangesNothing)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    NuvAurSoundUTSSlider* slider = m_panel->FindSlider(4);
    ASSERT_NE(slider, nullptr);
    // The second argument is the sender. A batch carrying the panel's own face is skipped, so the
    // slider stays at 0; the same value without that sender is applied below and moves it to 30.
    Send(NuvUTSControlValue("AMHD-Basquo Level", 30), m_panel->GetHandlerFace());
    EXPECT_EQ(slider->GetValue(), 0);
    Send(NuvUTSControlValue("AMHD-Basquo Level", 30));
    EXPECT_EQ(slider->GetValue(), 30);
}

TEST_F(SoundDrawerTest, SpeakerSizeMovesSnapAndSendTheSizeName)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    struct Case
    {
        int32_t id;
        int32_t position;
        const char* sent;
        int32_t snapped;
    };
    // Each slider has a few stops, and a position goes to a nearby one. On the RDHP slider 74
    // drops to 50 and 30 rises to 50: 30 is 20 away from that stop but 30 away from 0, where
    // Basquo-150Hz sits. The stops differ between sliders: 50 on the AMHD one becomes 42.
    const Case cases[] = {{kSoundAdvancedAmhdSize, 100, "Basquo-40Hz", 100},
                          {kSoundAdvancedAmhdSize, 50, "Basquo-200Hz", 42},
                          {kSoundAdvancedRc3dSize, 0, "Basquo-400Hz", 0},
                          {kSoundAdvancedRdhpSize, 74, "Basquo-60Hz", 50},
                          {kSoundAdvancedRdhpSize, 30, "Basquo-60Hz", 50}};
    for (const Case& c : cases)
    {
        m_recorder.batches.clear();
        NuvAurSoundUTSSlider* slider = m_panel->FindSlider(c.id);
        ASSERT_NE(slider, nullptr);
        // The handler is called directly and the slider itself is not moved first, so the snapped
        // value read below must have been set by the handler.
        m_panel->OnSliderChanged(slider, c.position);
        // Moving the slider to its stop must not count as another change, or a second batch would
        // appear here.
        ASSERT_EQ(m_recorder.batches.size(), 1u) << c.id << " " << c.position;
        const NuvUTSControlValue& sent = m_recorder.batches[0].values.at(0);
        EXPECT_TRUE(sent.IsText());
        EXPECT_EQ(sent.m_textValue, c.sent) << c.id << " " << c.position;
        // The batch carries both forms: the text names the chosen size, while the integer keeps
        // the position before snapping. For the second case that is 50 with "Basquo-200Hz", though
        // the slider ends at 42.
        EXPECT_EQ(sent.m_intValue, c.position);
        EXPECT_EQ(slider->GetValue(), c.snapped) << c.id << " " << c.position;
    }
}

TEST_F(SoundDrawerTest, SpeakerSizeTextsFromTheHivePlaceTheSlider)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    struct Case
    {
        const char* control;
        int32_t id;
        const char* text;
        int32_t integer;
        int32_t position;
    };
    // A known size name wins over the integer: "Basquo-150Hz" with 77 gives 0. A name the slider
    // does not know, "Basquo-1Hz", falls back to the integer and gives 30.
    const Case cases[] = {{"AMHD-Basquo Speaker Size", kSoundAdvancedAmhdSize, "Basquo-200Hz", 0, 42},
                          {"RDHP-Basquo Speaker Size", kSoundAdvancedRdhpSize, "Basquo-150Hz", 77, 0},
                          {"RDHP-Basquo Speaker Size", kSoundAdvancedRdhpSize, "Basquo-60Hz", 0, 50},
                          {"ZYRAHD-Basquo Speaker Size", kSoundAdvancedZyrahdSize, "Basquo-1Hz", 30, 30}};
    for (const Case& c : cases)
    {
        NuvUTSControlValue value(c.control, c.text);
        // The integer is set apart from the text, so the two can disagree and show which one is
        // used.
        value.m_intValue = c.integer;
        Send(value);
        EXPECT_EQ(m_panel->FindSlider(c.id)->GetValue(), c.position) << c.control << " " << c.text;
    }
}

TEST_F(SoundDrawerTest, TheDrawerStartsClosedAndTogglesAlsoWhileMoving)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    Frame();
    // ContentY is 0 when the drawer is open. Closed, the content is shifted up by 228, which
    // leaves only the tab at the window's top.
    EXPECT_EQ(ContentY(), -kTabY);
    const std::wstring closedText = m_panel->TabItem()->GetText();
    // The tab's text ends in an arrow: U+25BC, pointing down, while closed and U+25B2, pointing
    // up, while open.
    EXPECT_EQ(closedText.back(), L'\x25BC');

    m_panel->ToggleDrawer();
    FramesUntilStill();
    EXPECT_EQ(ContentY(), 0);
    EXPECT_EQ(std::wstring(m_panel->TabItem()->GetText()).back(), L'\x25B2');
    // Only the arrow may change, so the texts are compared without their last character.
    EXPECT_EQ(closedText.substr(0, closedText.size() - 1),
              std::wstring(m_panel->TabItem()->GetText()).substr(0, closedText.size() - 1));

    // Closing; a click while it closes keeps it closing.
    m_panel->ToggleDrawer();
    Frame();
    Frame();
    const int32_t closing = ContentY();
    // The position must lie strictly between the two ends. Were the drawer already at rest, the
    // next toggle would start an opening and the test would say nothing about a click in
    // mid-movement.
    EXPECT_LT(closing, 0);
    EXPECT_GT(closing, -kTabY);
    m_panel->ToggleDrawer();
    FramesUntilStill();
    EXPECT_EQ(ContentY(), -kTabY);

    // Opening; a click while it opens closes it.
    m_panel->ToggleDrawer();
    Frame();
    Frame();
    // Only the start of the movement is checked here. The toggle that follows turns the drawer
    // round, unlike the one made during closing, so both sequences end at -228.
    EXPECT_GT(ContentY(), -kTabY);
    m_panel->ToggleDrawer();
    FramesUntilStill();
    EXPECT_EQ(ContentY(), -kTabY);
}

TEST_F(SoundDrawerTest, WithoutATabTheContentStaysOpen)
{
    std::string layout = WithoutItem(SampleLayout(), "Tab");
    ASSERT_TRUE(OpenEdited(layout));
    ASSERT_TRUE(MakePanel());
    EXPECT_EQ(m_panel->TabItem(), nullptr);
    FramesUntilStill();
    // The content is open without any toggle, since no tab is there to open it; the toggle below
    // has no effect either.
    EXPECT_EQ(ContentY(), 0);
    m_panel->ToggleDrawer();
    FramesUntilStill();
    EXPECT_EQ(ContentY(), 0);
}

TEST_F(SoundDrawerTest, ALowFrameRateDrawerJumpsAndHidesWhenClosed)
{
    ASSERT_TRUE(OpenSample(L"AurelSound_LowFps.xml"));
    ASSERT_TRUE(MakePanel());
    EXPECT_TRUE(m_panel->IsLowFrameRate());
    // An interval of 0 means no frame timer, in contrast to the 50 of the sliding drawer in the
    // next test.
    EXPECT_EQ(m_panel->GetFrameInterval(), 0);
    EXPECT_TRUE(m_panel->IsHiddenWhenClosed());
    // The closed point is the full 254 up instead of 228, because this window hides when closed
    // and need not keep its tab in view.
    EXPECT_EQ(m_panel->ClosedPoint().y, -kDrawerHeight);
    m_panel->Show(true, 0);
    PumpFor(300);
    EXPECT_EQ(ContentY(), -kDrawerHeight);
    // The tooltip rectangle moves with the content: 228 - 254 puts its top at -26, and with a
    // height of 26 it ends just above the window.
    EXPECT_EQ(TabToolTop(), kTabY - kDrawerHeight);

    m_panel->ToggleDrawer();
    // Nothing has been pumped since the toggle, so the window must be shown inside ToggleDrawer
    // itself.
    EXPECT_TRUE(::IsWindowVisible(m_panel->GetWindow()));
    // The jump, then the stop, then the posted 1124: no further input.
    EXPECT_TRUE(PumpUntil([&] { return TabToolTop() == kTabY; }));
    EXPECT_EQ(ContentY(), 0);
    EXPECT_GT(::SendMessageW(m_panel->ToolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 0);

    m_panel->ToggleDrawer();
    // Hiding is also done within the call: closing needs no frame or message to finish.
    EXPECT_FALSE(::IsWindowVisible(m_panel->GetWindow()));
}

TEST_F(SoundDrawerTest, LowFpsAdvancedFalseKeepsTheFrameTimer)
{
    // The property is inserted as the first child of the Application element, so the rest of the
    // sample stays as it is.
    const std::string layout =
        Replaced(SampleLayout(), "<Application>",
                 "<Application>\r\n    <Property Name=\"LowFPSAdvanced\">false</Property>");
    ASSERT_TRUE(OpenEdited(layout));
    ASSERT_TRUE(MakePanel());
    EXPECT_FALSE(m_panel->IsLowFrameRate());
    EXPECT_EQ(m_panel->GetFrameInterval(), 50);
    m_panel->Show(true, 0);
    // Here the panel's own timer has to bring the drawer to its closed place; no frames are
    // stepped by hand.
    EXPECT_TRUE(PumpUntil([&] { return ContentY() == -kTabY; }));
    m_panel->ToggleDrawer();
    // It slides: the first move is one frame's worth, not the whole way. Read
    // after each message: on a loaded machine the next tick is already due
    // when one is handled, and a pump that looks only once the queue is empty
    // would see the drawer's end.
    const ULONGLONG end = ::GetTickCount64() + 3000;
    // Starting from the closed position keeps the loop running until a message moves the content
    // or three seconds have passed.
    int32_t first = -kTabY;
    while (first == -kTabY && ::GetTickCount64() < end)
    {
        MSG message;
        // One message is taken per round and the position read right after it, so no two ticks can
        // pass between readings.
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            first = ContentY();
        }
        else
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // A timeout would leave the closed position and fail here. The check below then rules out a
    // jump straight to the open end.
    EXPECT_NE(first, -kTabY);
    EXPECT_LT(first, 0);
    EXPECT_TRUE(PumpUntil([&] { return ContentY() == 0; }, 5000));
}

TEST_F(SoundDrawerTest, AnOpaqueWindowsRegionFollowsTheContent)
{
    ASSERT_TRUE(OpenSample(L"AurelSound_Opaque.xml"));
    ASSERT_TRUE(MakePanel());
    // Without WS_EX_LAYERED the window has no transparency per pixel, so a window region has to
    // cut away the part the content has left.
    ASSERT_FALSE(::GetWindowLongPtrW(m_panel->GetWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // The rounded region's box may end a row short of the window.
    const int32_t full = VisibleRows();
    EXPECT_GE(full, kDrawerHeight - 1);
    FramesUntilStill();
    // The number of rows is taken relative to the full count, since that may be 254 or 253. With
    // the content 228 higher, only the 26 or 25 rows of the tab remain.
    EXPECT_EQ(VisibleRows(), full - kTabY);
    EXPECT_EQ(m_panel->RegionOffset(), -kTabY);
    m_panel->ToggleDrawer();
    FramesUntilStill();
    EXPECT_EQ(VisibleRows(), full);
    EXPECT_EQ(m_panel->RegionOffset(), 0);
    Frame(); // the stop applies it again
    EXPECT_EQ(VisibleRows(), full);
}

TEST_F(SoundDrawerTest, ALayeredWindowIsNotShapedByTheDrawer)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    ASSERT_TRUE(::GetWindowLongPtrW(m_panel->GetWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
    const int32_t atCreate = VisibleRows();
    FramesUntilStill();
    // The content has moved to its closed place by now, yet the rows are the same as at creation:
    // a layered window shows the gap through its pixels, and its region is left alone.
    EXPECT_EQ(VisibleRows(), atCreate);
    EXPECT_EQ(m_panel->RegionOffset(), 0);
}

TEST_F(SoundDrawerTest, CloseOnTheDrawerClosesThePanelNotTheDrawer)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    ::PostMessageW(m_panel->GetWindow(), WM_CLOSE, 0, 0);
    PumpFor(50);
    // Default handling of WM_CLOSE destroys the window, so the panel must catch the message. It
    // passes the request to its owner as a single SC_CLOSE instead.
    EXPECT_EQ(RecordingOwner::Commands(), std::vector<WPARAM>{SC_CLOSE});
    // IsWindow asks the system and HasWindow asks the panel; both must agree that the window has
    // survived.
    EXPECT_TRUE(::IsWindow(m_panel->GetWindow()));
    EXPECT_TRUE(m_panel->HasWindow());
}

TEST_F(SoundDrawerTest, AMissingRequiredGroupFailsCreate)
{
    ASSERT_TRUE(OpenEdited(WithoutItem(SampleLayout(), "Advanced RDHP Controls")));
    EXPECT_FALSE(MakePanel());
    // The failure comes after the window was made, so the window is still there, but no slider has
    // been bound, not even those of the groups that exist. The panel object also stays reachable
    // after a failed MakePanel.
    EXPECT_TRUE(m_panel->HasWindow());
    EXPECT_TRUE(m_panel->SliderTable().empty());
}

TEST_F(SoundDrawerTest, WithoutTheRc3dGroupItsSlidersStayUnbound)
{
    ASSERT_TRUE(OpenEdited(WithoutItem(SampleLayout(), "Advanced RC3D Controls")));
    EXPECT_TRUE(MakePanel());
    // The 14 are the six ZYRAHD sliders, four AMHD and four RDHP. Unlike the RDHP group, this one
    // may be absent without making creation fail.
    EXPECT_EQ(m_panel->SliderTable().size(), 14u);
    for (int32_t id : {18, 19, 20, 21})
        EXPECT_EQ(m_panel->FindSlider(id), nullptr) << id;
}

TEST_F(SoundDrawerTest, SettingsButtonsSendAndSwitchThePair)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    NuvSkinnableButton* defaults = m_panel->FindButton(kSoundAdvancedDefaults);
    NuvSkinnableButton* user = m_panel->FindButton(kSoundAdvancedUser);
    ASSERT_NE(defaults, nullptr);
    ASSERT_NE(user, nullptr);
    // Neither button is on before the first choice, so the pair can also show that nothing has
    // been picked.
    EXPECT_TRUE(defaults->GetState() & SkinStateOff);
    EXPECT_TRUE(user->GetState() & SkinStateOff);

    m_panel->OnButtonClicked(defaults);
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_name, "NUVCUSTOM-Default Settings");
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_intValue, 1);
    EXPECT_EQ(m_recorder.batches[0].sender, static_cast<const void*>(m_panel->GetHandlerFace()));
    // The clicked button goes on and its partner off, so at most one of the two is lit from here
    // on.
    EXPECT_TRUE(defaults->GetState() & SkinStateOn);
    EXPECT_TRUE(user->GetState() & SkinStateOff);

    m_panel->OnButtonClicked(user);
    ASSERT_EQ(m_recorder.batches.size(), 2u);
    EXPECT_EQ(m_recorder.batches[1].values.at(0).m_name, "NUVCUSTOM-User Settings");
    EXPECT_TRUE(user->GetState() & SkinStateOn);
    EXPECT_TRUE(defaults->GetState() & SkinStateOff);

    // The argument picks a button: 2 the defaults, 1 the user settings. Other numbers leave the
    // pair as it is, shown with 0 and 3 below.
    m_panel->SelectSettingsButton(2);
    EXPECT_TRUE(defaults->GetState() & SkinStateOn);
    EXPECT_TRUE(user->GetState() & SkinStateOff);
    m_panel->SelectSettingsButton(1);
    for (int32_t other : {0, 3})
    {
        m_panel->SelectSettingsButton(other);
        EXPECT_TRUE(user->GetState() & SkinStateOn) << other;
        EXPECT_TRUE(defaults->GetState() & SkinStateOff) << other;
    }
    // The tab sends nothing.
    m_recorder.batches.clear();
    m_panel->OnButtonClicked(&m_panel->TabButton());
    EXPECT_TRUE(m_recorder.batches.empty());
}

TEST_F(SoundDrawerTest, LabelsAreGreyedWithTheSkinsColourAndGetTheirFirstColourBack)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    const wchar_t* label = L"Steadvol Label";
    const uint32_t normal = Colour(label);
    m_panel->SetLabelDisabled(label, true);
    const uint32_t grey = Colour(label);
    EXPECT_EQ(grey, 0xFF5E636Bu); // the sample's "DisableFontColor"
    // Disabling twice must not take the grey for the label's first colour; if it did, enabling the
    // label below would give grey back.
    m_panel->SetLabelDisabled(label, true);
    EXPECT_EQ(Colour(label), grey);
    m_panel->SetLabelDisabled(label, false);
    EXPECT_EQ(Colour(label), normal);

    // Enabling a label never disabled leaves whatever colour it has.
    NuvSkinningColor red;
    // The colour is set on the item directly, so the panel has no earlier colour on record that it
    // could bring back.
    red.SetArgb(0xFFFF0000);
    Item(L"Steadvol On Label")->SetColor(&red);
    m_panel->SetLabelDisabled(L"Steadvol On Label", false);
    EXPECT_EQ(Colour(L"Steadvol On Label"), 0xFFFF0000u);
}

TEST_F(SoundDrawerTest, WithoutDisableFontColorLabelsAreNeverGreyed)
{
    std::string layout = SampleLayout();
    const size_t at = layout.find("<Property Name=\"DisableFontColor\">");
    // Erasing from npos would throw, so the test stops here if the sample has no such property.
    ASSERT_NE(at, std::string::npos);
    // The 11 is the length of "</Property>". Adding it to the place where the closing tag starts
    // and subtracting the start gives the length of the whole element.
    layout.erase(at, layout.find("</Property>", at) + 11 - at);
    ASSERT_TRUE(OpenEdited(layout));
    ASSERT_TRUE(MakePanel());
    const uint32_t normal = Colour(L"Steadvol Label");
    m_panel->SetLabelDisabled(L"Steadvol Label", true);
    EXPECT_EQ(Colour(L"Steadvol Label"), normal);
}

TEST_F(SoundDrawerTest, TheTechnologyShowsItsGroupAndItsSlidersOnly)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    // The three tables share one index: groups[1], technologies[1] and sliders[1] all belong to
    // AMHD.
    const wchar_t* const groups[] = {L"Advanced ZYRAHD Controls", L"Advanced AMHD Controls",
                                     L"Advanced RDHP Controls", L"Advanced RC3D Controls"};
    const char* const technologies[] = {"AURGLOB-ZYRAHD", "AURGLOB-AMHD", "AURGLOB-RDHP", "AURGLOB-RC3D"};
    // Id 13 is missing from the ZYRAHD row because it is the 3D mode, which has no slider.
    const std::vector<std::vector<int32_t>> sliders = {{7, 8, 9, 10, 11, 12}, {3, 4, 5, 6}, {14, 15, 16, 17},
                                                       {18, 19, 20, 21}};
    const uint32_t normal = Colour(L"ZYRAHD Nuv Center Level Label");
    for (size_t shown = 0; shown < 4; ++shown)
    {
        EXPECT_TRUE(m_panel->SelectTechnology(technologies[shown])) << technologies[shown];
        for (size_t g = 0; g < 4; ++g)
        {
            EXPECT_EQ(Visible(groups[g]), g == shown) << technologies[shown];
            // Each slider carries its own hidden flag, so hiding the group alone is not enough:
            // the sliders of the other three groups must be hidden as well.
            for (int32_t id : sliders[g])
                EXPECT_EQ((m_panel->FindSlider(id)->GetState() & SkinStateHidden) == 0, g == shown)
                    << technologies[shown] << " " << id;
        }
        // These two labels have their usual colour only under ZYRAHD, index 0; they are greyed
        // under the others although their group is out of sight then.
        const uint32_t expected = shown == 0 ? normal : 0xFF5E636Bu;
        EXPECT_EQ(Colour(L"ZYRAHD Nuv Center Level Label"), expected) << technologies[shown];
        EXPECT_EQ(Colour(L"ZYRAHD Nuv Space Level Label"), expected) << technologies[shown];
    }

    // A technology without a group of its own returns false and hides all four groups, rather than
    // leaving the last one on show.
    EXPECT_FALSE(m_panel->SelectTechnology("AURGLOB-Custom"));
    for (size_t g = 0; g < 4; ++g)
        EXPECT_FALSE(Visible(groups[g]));
    for (NuvAurSoundUTSSlider* slider : m_panel->SliderTable())
        EXPECT_TRUE(slider->GetState() & SkinStateHidden);

    // The same technology again changes nothing.
    Send(NuvUTSControlValue(kTechnology, "AURGLOB-AMHD"));
    EXPECT_TRUE(Visible(groups[1]));
    // The flag is planted by hand on a slider that should be visible. A selection that did its
    // work again would clear it, so its survival shows that choosing the current technology
    // returns early.
    m_panel->FindSlider(4)->SetStateFlag(SkinStateHidden, true);
    EXPECT_TRUE(m_panel->SelectTechnology("AURGLOB-AMHD"));
    EXPECT_TRUE(m_panel->FindSlider(4)->GetState() & SkinStateHidden);
    // An empty name also returns false but, unlike the unknown one above, leaves the current
    // technology in place.
    EXPECT_TRUE(m_panel->SelectTechnology("") == false);
    EXPECT_EQ(m_panel->CurrentTechnology(), "AURGLOB-AMHD");
}

TEST_F(SoundDrawerTest, TheThreeDModeRule)
{
    // Extreme and Single Speaker disable Center under any technology tried here. RIVOV is enabled
    // only under ZYRAHD and only outside Single Speaker. As RIVOV starts disabled, a true in its
    // column does not tell whether it was disabled again or merely left alone.
    struct Case
    {
        const char* mode;
        bool zyrahd;
        bool centerDisabled;
        bool rivovDisabled;
    };
    // Before each case the Center slider is enabled and the RIVOV one disabled.
    const Case cases[] = {
        {"NUV3D-Extreme", true, true, false},         {"NUV3D-Extreme", false, true, true},
        {"NUV3D-Single Speaker", true, true, true},   {"NUV3D-Single Speaker", false, true, true},
        {"NUV3D-Stereo", true, false, false},         {"NUV3D-Stereo", false, false, true},
        {"", true, false, false},                     {"", false, false, true},
    };
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    const wchar_t* centerLabel = L"ZYRAHD Nuv Center Level Label";
    const wchar_t* rivovLabel = L"ZYRAHD RIVOV Level Label";
    // One colour serves as the normal one for both labels, which holds as long as the skin gives
    // them the same.
    const uint32_t normal = Colour(rivovLabel);
    const uint32_t grey = 0xFF5E636Bu;
    NuvAurSoundUTSSlider* center = m_panel->FindSlider(kSoundAdvancedZyrahdCenter);
    NuvAurSoundUTSSlider* rivov = m_panel->FindSlider(kSoundAdvancedZyrahdRivov);
    for (const Case& c : cases)
    {
        // The technology has to be in place before the mode is sent, because the outcome for RIVOV
        // depends on both.
        m_audio.SetValue(kTechnology, c.zyrahd ? "AURGLOB-ZYRAHD" : "AURGLOB-AMHD");
        // The two sliders start in opposite states, so both directions get tested: Center has to
        // be switched off by a mode, RIVOV has to be switched on.
        center->ClearStateFlag(SkinStateDisabled, true);
        m_panel->SetLabelDisabled(centerLabel, false);
        rivov->SetStateFlag(SkinStateDisabled, true);
        m_panel->SetLabelDisabled(rivovLabel, true);

        Send(NuvUTSControlValue("ZYRAHD-Nuv 3D Mode", c.mode));
        const std::string label = std::string(c.mode) + (c.zyrahd ? " ZYRAHD" : " other");
        EXPECT_EQ((center->GetState() & SkinStateDisabled) != 0, c.centerDisabled) << label;
        EXPECT_EQ((rivov->GetState() & SkinStateDisabled) != 0, c.rivovDisabled) << label;
        EXPECT_EQ(Colour(centerLabel), c.centerDisabled ? grey : normal) << label;
        EXPECT_EQ(Colour(rivovLabel), c.rivovDisabled ? grey : normal) << label;
    }
}

TEST_F(SoundDrawerTest, SteadvolIsGreyOnlyOnInternalSpeakersWhenNotAllowed)
{
    // The outcome is disabled in just one of the six combinations: an internal speaker without
    // permission. An unknown speaker counts as not internal.
    struct Case
    {
        const char* speaker; // null: the hive does not know one
        bool allowed;
        bool disabled;
    };
    // Unknown first: the scripted back end cannot forget a value.
    const Case cases[] = {{nullptr, false, false},            {nullptr, true, false},
                          {"AURGLOB-Internal", false, true},  {"AURGLOB-Internal", true, false},
                          {"AURGLOB-External", false, false}, {"AURGLOB-External", true, false}};
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    const wchar_t* const labels[] = {L"Steadvol Label", L"Steadvol Off Label", L"Steadvol On Label"};
    NuvSkinnableButton* steadvol = m_panel->FindButton(kSoundAdvancedSteadvol);
    ASSERT_NE(steadvol, nullptr);
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.speaker ? c.speaker : "unknown") + (c.allowed ? " allowed" : "");
        if (c.speaker)
            m_audio.SetValue("AURGLOB-Speaker Type", c.speaker);
        // The setter applies the rule at once, using the speaker type already known, so no batch
        // is needed before the checks.
        m_panel->SetSteadvolInternalAllowed(c.allowed);
        EXPECT_EQ(m_panel->IsSteadvolInternalAllowed(), c.allowed);
        EXPECT_EQ((steadvol->GetState() & SkinStateDisabled) != 0, c.disabled) << label;
        for (const wchar_t* name : labels)
            EXPECT_EQ(Colour(name) == 0xFF5E636Bu, c.disabled) << label;
        // The same rule when the hive fans a speaker type out.
        if (c.speaker)
        {
            // The state is first set to the opposite of the expected one, so the checks after the
            // batch cannot pass on what the setter left behind.
            m_panel->SetSteadvolDisabled(!c.disabled);
            Send(NuvUTSControlValue("AURGLOB-Speaker Type", c.speaker));
            EXPECT_EQ((steadvol->GetState() & SkinStateDisabled) != 0, c.disabled) << label;
        }
        // Each case starts enabled, so a disabled state from the one before cannot carry over.
        m_panel->SetSteadvolDisabled(false);
    }
}

TEST_F(SoundDrawerTest, ASteadvolClickWhileOnSendsZeroAndStaysOff)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    NuvSkinnableButton* steadvol = m_panel->FindButton(kSoundAdvancedSteadvol);
    ASSERT_NE(steadvol, nullptr);
    // Sent without the panel's face as sender, so the panel accepts it and the button turns on.
    Send(NuvUTSControlValue("LVW-Process Enable", 1));
    EXPECT_TRUE(steadvol->GetState() & SkinStateOn);
    m_recorder.batches.clear();

    m_panel->OnButtonClicked(steadvol);
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_name, "LVW-Process Enable");
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_intValue, 0);
    // On and Off are separate flags, so both are checked: a click has to set one and clear the
    // other.
    EXPECT_TRUE(steadvol->GetState() & SkinStateOff);
    EXPECT_FALSE(steadvol->GetState() & SkinStateOn);
}

TEST_F(SoundDrawerTest, ControlNamesAreTheTwentyOfIds3To22)
{
    ASSERT_TRUE(OpenSample());
    // The panel is only constructed, without a window or bound controls, as the names can be asked
    // for before either exists.
    m_panel = std::make_unique<TestAdvancedPanel>();
    NuvStringList names{"kept"};
    m_panel->GetControlNames(names, false);
    // False appends, giving the one entry already there plus twenty. The first control has id 3
    // and sits at index 1, so an id is its index plus 2: index 11 is id 13 and index 20 is id 22.
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names[0], "kept");
    EXPECT_EQ(names[1], "AMHD-Basquo Speaker Size");
    EXPECT_EQ(names[11], "ZYRAHD-Nuv 3D Mode");
    EXPECT_EQ(names[20], "LVW-Process Enable");
    // True empties the list first, so "kept" is gone and each name moves down by one.
    m_panel->GetControlNames(names, true);
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(names[0], "AMHD-Basquo Speaker Size");
    NuvStringList table;
    NuvAuSoundAdvancedControlNames(table);
    // The member and the free function must give the same names in the same order.
    EXPECT_EQ(names, table);
}

TEST_F(SoundDrawerTest, RefreshFromHiveAppliesTheBackEndsValues)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    m_audio.SetValue("AMHD-Basquo Level", 60);
    m_audio.SetValue("RDHP-Basquo Speaker Size", "Basquo-60Hz");
    // Putting values into the audio system has not been relied on to move a slider; this call
    // fetches them.
    m_panel->RefreshFromHive();
    EXPECT_EQ(m_panel->FindSlider(4)->GetValue(), 60);
    // The text goes through the same size table as a value sent by the hive, so "Basquo-60Hz"
    // gives 50 again.
    EXPECT_EQ(m_panel->FindSlider(kSoundAdvancedRdhpSize)->GetValue(), 50);
}
// ---- The drawer under the real Sound panel.

class SoundPanelDrawerTest : public AdvancedPanelFixture
{
protected:
    void TearDown() override
    {
        // The hive outlives the panel and would keep a dangling pointer, so the face is
        // unregistered before the panel is destroyed. The fixture's own teardown comes last, since
        // the panel uses its audio system and skin. A test that stopped before MakeMain has no
        // panel, hence the check.
        if (m_main)
            NuvUTSControlHive::Instance().UnregisterHandler(m_main->HiveFace());
        m_main.reset();
        AdvancedPanelFixture::TearDown();
    }
    bool MakeMain()
    {
        // A usable device, or the panel stands by and answers clicks with its warning.
        m_audio.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers")});
        m_audio.SetCurrent(0);
        m_audio.SetValue("AURGLOB-Global Enable", 1);
        m_main = std::make_unique<NuvAuSoundMainPanel>();
        NuvUTSControlHive::Instance().RegisterHandler(m_main->HiveFace());
        m_main->SetAudioSystem(&m_audio);
        // Create is skipped when Initialize fails. The panel stays in m_main either way, so
        // TearDown can still unregister it.
        return m_main->Initialize(&m_skin, L"Application Window") &&
               m_main->Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION);
    }
    // A cast to a reference throws std::bad_cast if the panel is of another type. It needs m_main,
    // so it may be called only after MakeMain.
    NuvAuSoundAdvancedPanel& Drawer() { return dynamic_cast<NuvAuSoundAdvancedPanel&>(m_main->Advanced()); }
    int32_t DrawerY()
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        // INT32_MIN stands for a missing item or placement and cannot be confused with a position
        // the tests expect.
        return Drawer().GetWindowItem(item) && item->GetPlacement(placement) ? placement->GetRect().y : INT32_MIN;
    }
    void DrawerFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Paint events are handed to the drawer directly, so it advances a known number of
            // frames without waiting for a timer.
            NuvSkinEvent paint;
            paint.type = SkinEventPaint;
            paint.param = 50;
            Drawer().DispatchEvent(&paint);
        }
    }

    std::unique_ptr<NuvAuSoundMainPanel> m_main;
};

TEST_F(SoundPanelDrawerTest, TheAdvancedButtonOpensTheDrawerAndItsBatchesComeFromItsFace)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakeMain());
    ASSERT_TRUE(Drawer().HasWindow());
    // An owned window stays above its owner and is destroyed with it.
    EXPECT_EQ(::GetWindow(Drawer().GetWindow(), GW_OWNER), m_main->GetWindow());
    DrawerFrames(2);
    EXPECT_EQ(DrawerY(), -kTabY);

    ASSERT_TRUE(ClickItem(*m_main, L"Advanced Button"));
    PumpFor(50);
    // Forty frames are more than enough for the 228 rows; once open, the drawer stays at 0 through
    // the rest.
    DrawerFrames(40);
    EXPECT_EQ(DrawerY(), 0);

    m_recorder.batches.clear();
    Drawer().OnButtonClicked(Drawer().FindButton(kSoundAdvancedDefaults));
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].sender, static_cast<const void*>(m_main->Advanced().GetHandlerFace()));
    // The qualified call bypasses virtual dispatch and asks the base class directly. Equal
    // pointers show that the main panel's view of the drawer and the drawer itself hand out one
    // and the same face.
    EXPECT_EQ(m_main->Advanced().GetHandlerFace(), Drawer().NuvAdvancedPanelBase::GetHandlerFace());
}

TEST_F(SoundPanelDrawerTest, ADrawerWithoutARequiredGroupFailsTheSoundPanel)
{
    ASSERT_TRUE(OpenEdited(WithoutItem(SampleLayout(), "Advanced RDHP Controls")));
    // The drawer's failure has to travel up through the main panel's creation, rather than leaving
    // a main panel with a drawer that does not work.
    EXPECT_FALSE(MakeMain());
}
} // namespace
