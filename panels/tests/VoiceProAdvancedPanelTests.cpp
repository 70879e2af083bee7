// The Voice Pro drawer: its binding, the ambient-noise monitoring switch and
// its sensitivity slider, the four technologies, the speaker sizes, the 3D
// rule with its own ids, and its low-frame-rate drawer.
#include "AdvancedPanelFixture.h"

namespace
{
// The tests use these two names in both directions: as the name of a value delivered with Send or
// stored in m_audio, and, for kPlusEnable, as the name expected in what the panel sends out.
constexpr const char* kTechnology = "AURGLOB-Technology Type";
constexpr const char* kPlusEnable = "AURVOICE-Plus Enable";
constexpr uint32_t kGrey = 0xFF5E636Bu; // the sample's "DisableFontColor"

// The order matters. The tests compare the loop index with a group number: 0 ZYRAHD, 1 AMHD, 2
// RDHP, 3 voice. Moving an entry means changing the group column and the g == 0 and g == 3 checks
// as well.
const wchar_t* const kGroups[] = {L"Advanced ZYRAHD Controls", L"Advanced AMHD Controls", L"Advanced RDHP Controls",
                                  L"Advanced VXL Controls"};
// Labels that have the normal colour under ZYRAHD and are grey under the voice technology. The
// first two are not ZYRAHD's alone: AMHD leaves them normal too, while RDHP greys them.
const wchar_t* const kZyrahdLabels[] = {L"ZYRAHD Nuv Center Level Label", L"ZYRAHD Nuv Space Level Label",
                                        L"ZYRAHD Basquo Level Label",     L"ZYRAHD RIVOV Level Label",
                                        L"ZYRAHD Basquo Size Label",      L"ZYRAHD Definition Level Label"};
// The mirror set: not grey under the voice technology, grey under ZYRAHD. "AURVOICE RIVOV Level
// Label" is left out on purpose, because it is expected to be grey under both and is checked by
// itself.
const wchar_t* const kVoiceLabels[] = {L"Clarity Level Label",
                                       L"Ambient Sensitivity Label",
                                       L"AURVOICE Basquo Level Label",
                                       L"AURVOICE Basquo Size Label",
                                       L"AURVOICE Definition Level Label",
                                       L"Ambient Noise Label",
                                       L"Ambient Noise Monitoring Label",
                                       L"Ambient Noise Monitoring Off Label",
                                       L"Ambient Noise Monitoring On Label",
                                       L"SPEECH"};

// Each test opens a skin layout, builds m_panel from it, drives the panel by Send (a value
// arriving), by a click or slider move, or by a direct call, and then reads back state flags,
// label colours and group visibility. What the panel sends out collects in m_recorder.batches,
// which tests clear before the action they count. The layout has to be opened before MakePanel.
class VoiceProDrawerTest : public VoiceProDrawerFixture
{
protected:
    // With a combined mask one matching bit is enough, so pass a single flag when the exact state
    // matters.
    static bool Has(const NuvSkinnableObject* control, int32_t flag) { return (control->GetState() & flag) != 0; }
    // Looked up anew on each call, and null when the panel did not bind its controls, as after a
    // failed create. A test that relies on it should check MakePanel first.
    NuvSkinnableButton* Monitoring() { return m_panel->FindButton(kVoiceProAdvancedMonitoring); }
    NuvAurVoiceProUTSSlider* Sensitivity() { return m_panel->FindSlider(kVoiceProAdvancedSensitivity); }
    // Narrows item names to UTF-8 so that they can be streamed into the failure messages.
    std::string Name(const wchar_t* text) { return WideToUtf8(text); }
};

TEST_F(VoiceProDrawerTest, BindsItsNineteenSlidersAndThreeButtonsByTheTable)
{
    // Rows stand in the order of the panel's slider table, not in id order, since entry i is
    // compared with row i. The ids run from 3 to 23 without 17 and 18, which gives 19 sliders. The
    // speaker sizes have 100 steps, the levels 11.
    struct Row
    {
        const wchar_t* item;
        int32_t id;
        const char* control;
        int32_t steps;
    };
    const Row rows[] = {
        {L"ZYRAHD Definition Level Slider", 9, "ZYRAHD-Definition Level", 11},
        {L"ZYRAHD RIVOV Level Slider", 10, "ZYRAHD-RIVOV Level", 11},
        {L"ZYRAHD Basquo Level Slider", 8, "ZYRAHD-Basquo Level", 11},
        {L"ZYRAHD Basquo Size Slider", 7, "ZYRAHD-Basquo Speaker Size", 100},
        {L"ZYRAHD Nuv Space Level Slider", 11, "ZYRAHD-Nuv 3D Space Level", 11},
        {L"ZYRAHD Nuv Center Level Slider", 12, "ZYRAHD-Nuv 3D Center Level", 11},
        {L"AMHD Basquo Level Slider", 4, "AMHD-Basquo Level", 11},
        {L"AMHD Basquo Size Slider", 3, "AMHD-Basquo Speaker Size", 100},
        {L"AMHD Definition Level Slider", 5, "AMHD-Definition Front Level", 11},
        {L"AMHD Speechlift Level Slider", 6, "AMHD-Speechlift Level", 11},
        {L"RDHP Basquo Level Slider", 14, "RDHP-Basquo Level", 11},
        {L"RDHP Basquo Size Slider", 13, "RDHP-Basquo Speaker Size", 100},
        {L"RDHP Definition Level Slider", 15, "RDHP-Definition Level", 11},
        {L"RDHP Speechlift Level Slider", 16, "RDHP-Speechlift Level", 11},
        {L"AURVOICE Definition Level Slider", 21, "AURVOICE-Definition Level", 11},
        {L"Clarity Level Slider", 22, "AURVOICE-VXL Level", 11},
        {L"AURVOICE Basquo Level Slider", 19, "AURVOICE-Basquo Level", 11},
        {L"AURVOICE Basquo Size Slider", 20, "AURVOICE-Basquo Speaker Size", 100},
        {L"Ambient Sensitivity Slider", 23, "AURVOICE-Environment Sensitivity Level", 11},
    };
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    EXPECT_FALSE(m_panel->IsLowFrameRate());
    // Has to be an ASSERT: the loop indexes the panel's table by the row count, so a shorter table
    // would be read past its end.
    ASSERT_EQ(m_panel->SliderTable().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        NuvAurVoiceProUTSSlider* slider = m_panel->SliderTable()[i];
        INuvSkinningItem* item = nullptr;
        // The call must succeed and also deliver an item, because the next line dereferences it.
        ASSERT_TRUE(slider->GetItem(item) && item) << Name(rows[i].item);
        EXPECT_STREQ(item->GetName(), rows[i].item);
        EXPECT_EQ(slider->GetControlId(), rows[i].id) << Name(rows[i].item);
        EXPECT_EQ(slider->GetControlName(), rows[i].control) << Name(rows[i].item);
        EXPECT_EQ(slider->GetStepCount(), rows[i].steps) << Name(rows[i].item);
        EXPECT_TRUE(Has(slider, SkinStateOff)) << Name(rows[i].item);
    }
    for (int32_t id : {kVoiceProAdvancedDefaults, kVoiceProAdvancedUser, kVoiceProAdvancedMonitoring})
    {
        NuvSkinnableButton* button = m_panel->FindButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(Has(button, SkinStateOff)) << id;
    }
    INuvSkinningItem* monitoring = nullptr;
    ASSERT_TRUE(Monitoring()->GetItem(monitoring));
    EXPECT_STREQ(monitoring->GetName(), L"Ambient Noise Monitoring Button");
}

TEST_F(VoiceProDrawerTest, ControlNamesAreTheTwentyOneOfIds3To23)
{
    // No layout is opened and no window created: the names must be available from a bare panel
    // object.
    m_panel = std::make_unique<TestVoiceProAdvancedPanel>();
    NuvStringList names{"kept"};
    // With false the names are appended, so "kept" stays in front and 1 + 21 gives 22. With true
    // the list is emptied first, which leaves 21.
    m_panel->GetControlNames(names, false);
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], "kept");
    m_panel->GetControlNames(names, true);
    ASSERT_EQ(names.size(), 21u);
    // A name's index is its id minus 3: id 13 is at 10, id 23 at 20. Indexes 14 and 15 are the ids
    // 17 and 18 that have no slider, the 3D mode and the monitoring switch.
    EXPECT_EQ(names[0], "AMHD-Basquo Speaker Size");
    EXPECT_EQ(names[10], "RDHP-Basquo Speaker Size");
    EXPECT_EQ(names[14], "ZYRAHD-Nuv 3D Mode");
    EXPECT_EQ(names[15], "AURVOICE-Plus Enable");
    EXPECT_EQ(names[20], "AURVOICE-Environment Sensitivity Level");
    // The free function must yield the same names in the same order as the panel's method.
    NuvStringList table;
    NuvAuVoiceProAdvancedControlNames(table);
    EXPECT_EQ(names, table);
}

TEST_F(VoiceProDrawerTest, PlusEnableLightsTheButtonAndSetsTheSliderOnlyUnderTheVoiceTechnology)
{
    // sliderChanges says whether the value reaches the monitoring state, and with it the slider
    // and its label. The button reacts in every row.
    struct Case
    {
        const char* technology; // null: the hive does not know one
        int32_t value;
        bool sliderChanges;
    };
    // Unknown first: the scripted back end cannot forget a value. A hive
    // without the technology counts as the voice technology.
    const Case cases[] = {{nullptr, 0, true},
                          {nullptr, 1, true},
                          {nullptr, 2, true},
                          {"AURGLOB-ZYRAHD", 0, false},
                          {"AURGLOB-ZYRAHD", 1, false},
                          {"AURGLOB-ZYRAHD", 2, false},
                          {"AURGLOB-AURVOICE", 0, true},
                          {"AURGLOB-AURVOICE", 1, true},
                          {"AURGLOB-AURVOICE", 2, true}};
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    ASSERT_NE(Monitoring(), nullptr);
    ASSERT_NE(Sensitivity(), nullptr);
    const uint32_t normal = Colour(L"Ambient Sensitivity Label");
    // If the normal colour were the grey one, the colour checks below could not tell the two
    // states apart.
    ASSERT_NE(normal, kGrey);
    for (const Case& c : cases)
    {
        const std::string label =
            std::string(c.technology ? c.technology : "unknown") + " = " + std::to_string(c.value);
        if (c.technology)
            m_audio.SetValue(kTechnology, c.technology);
        // Start from the state the value would not leave.
        const bool startOff = c.value == 1;
        // Value 1 starts with monitoring off, 0 and 2 start with it on, so a value that takes
        // effect has something to change. Cases share one panel, so without this a result could be
        // left over from the case before.
        m_panel->SetAmbientNoiseMonitoring(!startOff);
        // The button is forced separately, and after the monitoring state, to the opposite of what
        // the plain value would show. Under ZYRAHD a 2 therefore has to turn it from Off to On.
        Monitoring()->SetStateFlag(c.value != 0 ? SkinStateOff : SkinStateOn, true);

        Send(NuvUTSControlValue(kPlusEnable, c.value));
        // Any value but 0 lights the button; under the voice technology the
        // monitoring state (only 1 is on) then sets it again, so 2 shows Off.
        const bool lit = c.sliderChanges ? c.value == 1 : c.value != 0;
        EXPECT_EQ(Has(Monitoring(), SkinStateOn), lit) << label;
        EXPECT_EQ(Has(Monitoring(), SkinStateOff), !lit) << label;
        // Where the value does not reach the slider, the starting state must survive. ZYRAHD with
        // 1 starts off, so the button lights while the slider stays hidden; ZYRAHD with 2 starts
        // on, so the slider stays shown.
        const bool off = c.sliderChanges ? c.value != 1 : startOff;
        EXPECT_EQ(Has(Sensitivity(), SkinStateDisabled), off) << label;
        EXPECT_EQ(Has(Sensitivity(), SkinStateHidden), off) << label;
        EXPECT_EQ(Colour(L"Ambient Sensitivity Label"), off ? kGrey : normal) << label;
    }
}

TEST_F(VoiceProDrawerTest, AMonitoringClickSendsTheSwitchAndShowsTheSliderAtOnce)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    m_panel->SetAmbientNoiseMonitoring(false);
    ASSERT_TRUE(Has(Sensitivity(), SkinStateHidden));
    // Drops whatever opening the panel and setting the state may have recorded, so that the counts
    // below belong to the clicks alone.
    m_recorder.batches.clear();

    m_panel->OnButtonClicked(Monitoring());
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    ASSERT_EQ(m_recorder.batches[0].values.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values[0].m_name, kPlusEnable);
    EXPECT_EQ(m_recorder.batches[0].values[0].m_intValue, 1);
    // The batch names the panel's own handler face as its sender. Both sides are compared as plain
    // addresses.
    EXPECT_EQ(m_recorder.batches[0].sender, static_cast<const void*>(m_panel->GetHandlerFace()));
    // The test delivers no value with Send between the click and these checks, so the click itself
    // has to update the button, the slider and the label.
    EXPECT_TRUE(Has(Monitoring(), SkinStateOn));
    EXPECT_FALSE(Has(Sensitivity(), SkinStateHidden));
    EXPECT_FALSE(Has(Sensitivity(), SkinStateDisabled));
    EXPECT_NE(Colour(L"Ambient Sensitivity Label"), kGrey);

    // And back: 0 sent, the slider greyed and hidden.
    m_panel->OnButtonClicked(Monitoring());
    ASSERT_EQ(m_recorder.batches.size(), 2u);
    EXPECT_EQ(m_recorder.batches[1].values.at(0).m_intValue, 0);
    EXPECT_TRUE(Has(Monitoring(), SkinStateOff));
    EXPECT_TRUE(Has(Sensitivity(), SkinStateHidden));
    EXPECT_TRUE(Has(Sensitivity(), SkinStateDisabled));
    EXPECT_EQ(Colour(L"Ambient Sensitivity Label"), kGrey);
}

TEST_F(VoiceProDrawerTest, TheVoiceTechnologyThenZyrahd)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    // Hides the sensitivity slider first, so that finding it shown after the switch proves that
    // selecting the technology revealed it.
    m_panel->SetAmbientNoiseMonitoring(false);
    const uint32_t normal = Colour(L"ZYRAHD RIVOV Level Label");
    ASSERT_NE(normal, kGrey);

    EXPECT_TRUE(m_panel->SelectTechnology("AURGLOB-AURVOICE"));
    for (size_t g = 0; g < 4; ++g)
        EXPECT_EQ(Visible(kGroups[g]), g == 3) << Name(kGroups[g]);
    // The voice sliders hold the highest ids, 19 to 23, so one lower bound separates them from the
    // sliders of the other technologies.
    for (NuvAurVoiceProUTSSlider* slider : m_panel->SliderTable())
        EXPECT_EQ(Has(slider, SkinStateHidden), slider->GetControlId() < kVoiceProAdvancedVoiceBass)
            << slider->GetControlName();
    // Shown whatever the monitoring state, until the next "AURVOICE-Plus Enable".
    EXPECT_FALSE(Has(Sensitivity(), SkinStateHidden));
    EXPECT_FALSE(Has(Monitoring(), SkinStateHidden));
    EXPECT_FALSE(Has(Monitoring(), SkinStateDisabled));
    for (const wchar_t* label : kZyrahdLabels)
        EXPECT_EQ(Colour(label), kGrey) << Name(label);
    for (const wchar_t* label : kVoiceLabels)
        EXPECT_NE(Colour(label), kGrey) << Name(label);
    // Grey even under its own technology; the slider table has no RIVOV slider for the voice
    // group.
    EXPECT_EQ(Colour(L"AURVOICE RIVOV Level Label"), kGrey);

    EXPECT_TRUE(m_panel->SelectTechnology("AURGLOB-ZYRAHD"));
    for (size_t g = 0; g < 4; ++g)
        EXPECT_EQ(Visible(kGroups[g]), g == 0) << Name(kGroups[g]);
    for (NuvAurVoiceProUTSSlider* slider : m_panel->SliderTable())
    {
        // ZYRAHD owns the ids 7 to 12. Id 6 belongs to AMHD and 13 to RDHP, so both neighbours
        // must be hidden.
        const int32_t id = slider->GetControlId();
        EXPECT_EQ(Has(slider, SkinStateHidden), !(id >= 7 && id <= 12)) << slider->GetControlName();
    }
    // The monitoring button belongs to the voice group, so it is both hidden and disabled here,
    // not merely hidden.
    EXPECT_TRUE(Has(Monitoring(), SkinStateHidden));
    EXPECT_TRUE(Has(Monitoring(), SkinStateDisabled));
    for (const wchar_t* label : kZyrahdLabels)
        EXPECT_EQ(Colour(label), normal) << Name(label);
    for (const wchar_t* label : kVoiceLabels)
        EXPECT_EQ(Colour(label), kGrey) << Name(label);
    EXPECT_EQ(Colour(L"AURVOICE RIVOV Level Label"), kGrey);
}

TEST_F(VoiceProDrawerTest, TheOtherTechnologiesShowTheirGroupOrNothing)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    const uint32_t normal = Colour(L"ZYRAHD Nuv Center Level Label");
    struct Case
    {
        const char* technology;
        int group; // -1: none
        std::vector<int32_t> shown;
        bool threeDLabelsGrey;
    };
    const Case cases[] = {{"AURGLOB-AMHD", 1, {3, 4, 5, 6}, false},
                          {"AURGLOB-RDHP", 2, {13, 14, 15, 16}, true},
                          {"AURGLOB-RC3D", -1, {}, true}};
    for (const Case& c : cases)
    {
        // False means that no group is shown, not that the choice was refused: "AURGLOB-RC3D"
        // returns false and still becomes the current technology. The empty name at the end
        // returns false and leaves the current one alone.
        EXPECT_EQ(m_panel->SelectTechnology(c.technology), c.group >= 0) << c.technology;
        EXPECT_EQ(m_panel->CurrentTechnology(), c.technology);
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(Visible(kGroups[g]), g == c.group) << c.technology << " " << Name(kGroups[g]);
        for (NuvAurVoiceProUTSSlider* slider : m_panel->SliderTable())
        {
            const bool shown =
                std::find(c.shown.begin(), c.shown.end(), slider->GetControlId()) != c.shown.end();
            EXPECT_EQ(Has(slider, SkinStateHidden), !shown) << c.technology << " " << slider->GetControlName();
        }
        // Label colours are compared only for a technology that has a group.
        if (c.group < 0)
            continue;
        for (const wchar_t* label : {L"ZYRAHD Nuv Center Level Label", L"ZYRAHD Nuv Space Level Label"})
            EXPECT_EQ(Colour(label), c.threeDLabelsGrey ? kGrey : normal) << c.technology << " " << Name(label);
    }

    // The current technology again changes nothing; an empty one is refused.
    Send(NuvUTSControlValue(kTechnology, "AURGLOB-AMHD"));
    EXPECT_TRUE(Visible(kGroups[1]));
    // A marker set by hand. AMHD shows slider 4, so applying the technology a second time would
    // clear the flag; finding it still set proves that the repeated value was ignored.
    m_panel->FindSlider(4)->SetStateFlag(SkinStateHidden, true);
    Send(NuvUTSControlValue(kTechnology, "AURGLOB-AMHD"));
    EXPECT_TRUE(Has(m_panel->FindSlider(4), SkinStateHidden));
    EXPECT_FALSE(m_panel->SelectTechnology(""));
    EXPECT_EQ(m_panel->CurrentTechnology(), "AURGLOB-AMHD");
}

TEST_F(VoiceProDrawerTest, SpeakerSizesSnapSendTheirNamesAndPlaceTheSlider)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    // position is where the slider is dragged, sent the text expected to go out, and snapped where
    // the slider must end up.
    struct Move
    {
        int32_t id;
        int32_t position;
        const char* sent;
        int32_t snapped;
    };
    // Each size slider has its own scale: 50 on the voice slider becomes 200Hz at 42, while on the
    // RDHP slider 50 is the place of 60Hz. The 74 is 24 away from 50 and 26 from 100, so it goes
    // to 50, the nearer of these two stops.
    const Move moves[] = {{kVoiceProAdvancedVoiceSize, 100, "Basquo-40Hz", 100},
                          {kVoiceProAdvancedVoiceSize, 50, "Basquo-200Hz", 42},
                          {kVoiceProAdvancedZyrahdSize, 0, "Basquo-400Hz", 0},
                          {kVoiceProAdvancedRdhpSize, 74, "Basquo-60Hz", 50},
                          {kVoiceProAdvancedRdhpSize, 100, "Basquo-40Hz", 100}};
    for (const Move& m : moves)
    {
        m_recorder.batches.clear();
        NuvAurVoiceProUTSSlider* slider = m_panel->FindSlider(m.id);
        ASSERT_NE(slider, nullptr) << m.id;
        // One call does both halves: it sends the size as text and moves the slider to the stop of
        // that size, so GetValue no longer returns the dragged position.
        m_panel->OnSliderChanged(slider, m.position);
        ASSERT_EQ(m_recorder.batches.size(), 1u) << m.id << " " << m.position;
        const NuvUTSControlValue& sent = m_recorder.batches[0].values.at(0);
        EXPECT_EQ(sent.m_name, slider->GetControlName());
        EXPECT_TRUE(sent.IsText()) << m.id << " " << m.position;
        EXPECT_EQ(sent.m_textValue, m.sent) << m.id << " " << m.position;
        EXPECT_EQ(slider->GetValue(), m.snapped) << m.id << " " << m.position;
    }

    // A level slider carries its position as it is.
    m_recorder.batches.clear();
    m_panel->OnSliderChanged(m_panel->FindSlider(kVoiceProAdvancedClarity), 60);
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_name, "AURVOICE-VXL Level");
    EXPECT_FALSE(m_recorder.batches[0].values.at(0).IsText());
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_intValue, 60);

    // The way back, from a size text that arrives to a slider position. 200Hz gives 42, the same
    // stop the drag from 50 reached. The bottom of the scale differs too: 0 is 150Hz for RDHP but
    // 400Hz for ZYRAHD.
    struct Text
    {
        const char* control;
        int32_t id;
        const char* text;
        int32_t position;
    };
    const Text texts[] = {{"AURVOICE-Basquo Speaker Size", kVoiceProAdvancedVoiceSize, "Basquo-200Hz", 42},
                          {"RDHP-Basquo Speaker Size", kVoiceProAdvancedRdhpSize, "Basquo-150Hz", 0},
                          {"AMHD-Basquo Speaker Size", kVoiceProAdvancedAmhdSize, "Basquo-40Hz", 100}};
    for (const Text& t : texts)
    {
        Send(NuvUTSControlValue(t.control, t.text));
        EXPECT_EQ(m_panel->FindSlider(t.id)->GetValue(), t.position) << t.control << " " << t.text;
    }
}

TEST_F(VoiceProDrawerTest, TheThreeDModeRuleTakesThisPanelsSliders)
{
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(MakePanel());
    NuvAurVoiceProUTSSlider* center = m_panel->FindSlider(kVoiceProAdvancedZyrahdCenter);
    NuvAurVoiceProUTSSlider* rivov = m_panel->FindSlider(kVoiceProAdvancedZyrahdRivov);
    NuvAurVoiceProUTSSlider* space = m_panel->FindSlider(kVoiceProAdvancedZyrahdSpace);
    // Disabled beforehand so that both outcomes show: the rule must leave it disabled outside
    // ZYRAHD and must enable it again under ZYRAHD.
    rivov->SetStateFlag(SkinStateDisabled, true);

    // Not ZYRAHD: Extreme greys the Center slider and leaves RIVOV as it was.
    m_audio.SetValue(kTechnology, "AURGLOB-AURVOICE");
    Send(NuvUTSControlValue("ZYRAHD-Nuv 3D Mode", "NUV3D-Extreme"));
    EXPECT_TRUE(Has(center, SkinStateDisabled));
    EXPECT_TRUE(Has(rivov, SkinStateDisabled));
    EXPECT_FALSE(Has(space, SkinStateDisabled));
    EXPECT_EQ(Colour(L"ZYRAHD Nuv Center Level Label"), kGrey);

    // ZYRAHD: a plain mode gives both back.
    m_audio.SetValue(kTechnology, "AURGLOB-ZYRAHD");
    Send(NuvUTSControlValue("ZYRAHD-Nuv 3D Mode", "NUV3D-Stereo"));
    EXPECT_FALSE(Has(center, SkinStateDisabled));
    EXPECT_FALSE(Has(rivov, SkinStateDisabled));
    EXPECT_NE(Colour(L"ZYRAHD Nuv Center Level Label"), kGrey);
    EXPECT_NE(Colour(L"ZYRAHD RIVOV Level Label"), kGrey);

    // The plain mode before has enabled both sliders, so finding them disabled now is the work of
    // this mode.
    Send(NuvUTSControlValue("ZYRAHD-Nuv 3D Mode", "NUV3D-Single Speaker"));
    EXPECT_TRUE(Has(center, SkinStateDisabled));
    EXPECT_TRUE(Has(rivov, SkinStateDisabled));
}

TEST_F(VoiceProDrawerTest, WithoutTheVoiceGroupCreateFails)
{
    ASSERT_TRUE(OpenEdited(WithoutVoiceGroup(SampleLayout())));
    // The panel object and its window outlive the failed create, but no control is bound: the
    // slider table is empty and the button lookup gives null.
    EXPECT_FALSE(MakePanel());
    EXPECT_TRUE(m_panel->HasWindow());
    EXPECT_TRUE(m_panel->SliderTable().empty());
    EXPECT_EQ(m_panel->FindButton(kVoiceProAdvancedMonitoring), nullptr);
}

TEST_F(VoiceProDrawerTest, TheLowFrameRateEntryOpensInOneStepFromTheToggleOnly)
{
    ASSERT_TRUE(OpenSampleEntry(L"_LowFps"));
    ASSERT_TRUE(MakePanel());
    EXPECT_TRUE(m_panel->IsLowFrameRate());
    // An interval of 0 goes with the low-frame-rate entry; the regular drawer in the last test has
    // 50.
    EXPECT_EQ(m_panel->GetFrameInterval(), 0);
    EXPECT_TRUE(m_panel->IsHiddenWhenClosed());
    // The closed position lies above the window's top edge, hence the negative y. The content sits
    // at 0 when the drawer is open.
    const int32_t closed = m_panel->ClosedPoint().y;
    EXPECT_LT(closed, 0);
    Frame(0);
    ASSERT_EQ(ContentY(), closed);

    // Opening alone waits for the frames the drawer no longer gets...
    m_panel->OpenDrawer();
    EXPECT_TRUE(::IsWindowVisible(m_panel->GetWindow()));
    Frame(0);
    EXPECT_EQ(ContentY(), closed);
    // Closing here puts the drawer back in its closed state, so that the first toggle below opens
    // it.
    m_panel->CloseDrawer();
    EXPECT_FALSE(::IsWindowVisible(m_panel->GetWindow()));

    // ... the toggle jumps to the end: one paint shows it open.
    m_panel->ToggleDrawer();
    EXPECT_TRUE(::IsWindowVisible(m_panel->GetWindow()));
    Frame(0);
    EXPECT_EQ(ContentY(), 0);
    m_panel->ToggleDrawer();
    EXPECT_FALSE(::IsWindowVisible(m_panel->GetWindow()));
    Frame(0);
    EXPECT_EQ(ContentY(), closed);
}

TEST_F(VoiceProDrawerTest, TheSoundDrawersLowFrameRatePropertyIsNotThisOnes)
{
    // Sets the other drawer's property to true in an otherwise unchanged sample. If this panel
    // read it, the flag would be true and the interval 0 instead of 50.
    ASSERT_TRUE(OpenEdited(Replaced(SampleLayout(), "<Application>",
                                    "<Application>\r\n    <Property Name=\"LowFPSAdvanced\">true</Property>")));
    ASSERT_TRUE(MakePanel());
    EXPECT_FALSE(m_panel->IsLowFrameRate());
    EXPECT_EQ(m_panel->GetFrameInterval(), 50);
}
} // namespace
