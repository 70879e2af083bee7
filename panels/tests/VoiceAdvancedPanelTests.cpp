// The Voice drawer: its three-position speaker-size slider over the owner's
// interpreter, the kernel-driver mode, the ambient-noise switch, its own
// batches, and the tab on the sample entries.
#include "AdvancedPanelFixture.h"

#include "NuvVoiceAdvancedPanel.h"
#include "WindowActions.h"

namespace
{
constexpr const char* kSize = "AURVOICE-Basquo Speaker Size";
constexpr const char* kPlusEnable = "AURVOICE-Plus Enable";
constexpr int32_t kTabY = 212; // the sample Voice drawer's tab

// The sizes run from the lowest to the highest frequency. The interpreter finds the neighbours of
// a size in this list, so the order matters.
const char* const kSizes[] = {"Basquo-40Hz",  "Basquo-60Hz",  "Basquo-100Hz", "Basquo-150Hz",
                              "Basquo-200Hz", "Basquo-250Hz", "Basquo-300Hz", "Basquo-400Hz"};

// The shared fixture's skin, hive, recorder and owner, with the Voice drawer
// and an interpreter as the Voice main panel fills it.
class VoiceDrawerTest : public AdvancedPanelFixture
{
protected:
    void SetUp() override
    {
        AdvancedPanelFixture::SetUp();
        m_interpreter.SizeNameList().Assign(std::size(kSizes), kSizes);
        // The keys are the slider's positions: 0 left, 1 middle, 2 right. Higher frequencies stand
        // at the lower positions, the reverse of the list above.
        m_interpreter.SetSizeNames({{0, "Basquo-300Hz"}, {1, "Basquo-150Hz"}, {2, "Basquo-60Hz"}});
    }
    void TearDown() override
    {
        // The hive was given the bare handler pointer, so it must let go before the drawer is
        // freed. The test for null covers a test that never got as far as making one.
        if (m_voice)
            NuvUTSControlHive::Instance().UnregisterHandler(m_voice->GetHandlerFace());
        m_voice.reset();
        ResetVoiceAdvancedProcessState();
        AdvancedPanelFixture::TearDown();
    }

    bool OpenVoice(const wchar_t* entry = L"AurelVoice.xml")
    {
        return m_skin.OpenFile(SampleSkin(L"AurelVoice").c_str(), entry);
    }
    bool OpenVoiceEdited(const std::string& layout)
    {
        // The counter gives each edited skin a file name of its own, so a second call in one test
        // does not overwrite an archive that may still be open.
        const std::wstring path = m_folder.File(L"voice" + std::to_wstring(++m_edits) + L".zip");
        return WriteEditedSkin(SampleSkin(L"AurelVoice"), layout, path, "Layout.xml") &&
               m_skin.OpenFile(path.c_str(), L"Layout.xml");
    }

    // As the Voice main panel does it; with interpreter false the owner has
    // not handed its interpreter over yet.
    bool MakeVoice(bool interpreter = true)
    {
        m_voice = std::make_unique<NuvVoiceAdvancedPanel>();
        // Registered before Initialize, as a handler of the hive from the start. If a later step
        // fails the drawer stays registered, and TearDown undoes it.
        NuvUTSControlHive::Instance().RegisterHandler(m_voice->GetHandlerFace());
        if (!m_voice->Initialize(&m_skin, L"Advanced Window"))
            return false;
        // Sets 50 ms between frames. VoiceFrame uses the same figure by default.
        m_voice->SetFrameInterval(50);
        if (!m_voice->Create(::GetModuleHandleW(nullptr), m_owner.Window(), WS_POPUP, WS_EX_LAYERED, 0))
            return false;
        if (interpreter)
            m_voice->SetBasquoInterpreter(&m_interpreter);
        // Batches sent while the drawer was being made are dropped, so tests can count from zero.
        m_recorder.batches.clear();
        return true;
    }

    NuvAurSoundUTSSlider* Slider(int32_t id) { return m_voice->FindSlider(id); }
    // A missing slider gives INT32_MIN, which no expected percentage equals, so it fails a
    // comparison instead of crashing or passing for 0.
    int32_t Percent(int32_t id) { return Slider(id) ? Slider(id)->GetValue() : INT32_MIN; }
    // A missing control has no flags set, so Has is false for it. A check that a flag is absent
    // therefore proves something only for a control that is known to exist.
    int32_t State(NuvSkinnableObject* control) { return control ? control->GetState() : 0; }
    bool Has(NuvSkinnableObject* control, int32_t flag) { return (State(control) & flag) != 0; }

    // Runs one step of the animation by hand: the paint event carries the elapsed time as its
    // parameter. Tests can so move the drawer frame by frame without waiting for a timer.
    void VoiceFrame(int32_t milliseconds = 50)
    {
        NuvSkinEvent paint;
        paint.type = SkinEventPaint;
        paint.param = milliseconds;
        m_voice->DispatchEvent(&paint);
    }
    // The height at which the window item stands: 0 when open, minus the tab's height when closed.
    int32_t VoiceContentY()
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        if (!m_voice->GetWindowItem(item) || !item || !item->GetPlacement(placement) || !placement)
            return INT32_MIN;
        return placement->GetRect().y;
    }

    NuvBasquoInterpreter m_interpreter;
    // Declared after the interpreter and so destroyed before it, because the drawer keeps a
    // pointer to it.
    std::unique_ptr<NuvVoiceAdvancedPanel> m_voice;
};

TEST_F(VoiceDrawerTest, BindsSixPlainSlidersTheTabAndTwoButtons)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    wchar_t className[64] = {};
    ::GetClassNameW(m_voice->GetWindow(), className, 64);
    EXPECT_STREQ(className, L"NuvSkinVoiceAdvancedWindow");
    struct Row
    {
        int32_t id;
        const char* control;
        int32_t steps;
    };
    // The rows follow the order of the slider table. 11 steps cover 0 to 100 in tens; the size
    // slider has 100 and snaps to its positions by its own rule.
    const Row rows[] = {{kVoiceAdvancedDefinition, "AURVOICE-Definition Level", 11},
                        {kVoiceAdvancedClarity, "AURVOICE-VXL Level", 11},
                        {kVoiceAdvancedBasquoLevel, "AURVOICE-Basquo Level", 11},
                        {kVoiceAdvancedBasquoSize, kSize, 100},
                        {kVoiceAdvancedSensitivity, "AURVOICE-Environment Sensitivity Level", 11},
                        {kVoiceAdvancedExtraClarity, "AURVOICE-Extra VXL Processing Level", 11}};
    ASSERT_EQ(m_voice->SliderTable().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].control);
        EXPECT_EQ(m_voice->SliderTable()[i]->GetControlId(), rows[i].id);
        EXPECT_EQ(m_voice->SliderTable()[i]->GetStepCount(), rows[i].steps);
    }
    EXPECT_NE(m_voice->TabItem(), nullptr);
    EXPECT_TRUE(Has(m_voice->FindButton(kVoiceAdvancedDefaults), SkinStateOff));
    EXPECT_TRUE(Has(m_voice->FindButton(kVoiceAdvancedAmbientNoise), SkinStateOn));
    EXPECT_FALSE(m_voice->IsKernelController());
    EXPECT_FALSE(m_voice->IsLowFrameRate());

    // The entry already in the list shows what the flag does: false appends the seven names behind
    // it, true starts the list afresh and leaves 7 instead of 8.
    NuvStringList names{"kept"};
    m_voice->GetControlNames(names, false);
    const NuvStringList expected{"kept",
                                 kPlusEnable,
                                 kSize,
                                 "AURVOICE-Basquo Level",
                                 "AURVOICE-Definition Level",
                                 "AURVOICE-VXL Level",
                                 "AURVOICE-Environment Sensitivity Level",
                                 "AURVOICE-Extra VXL Processing Level"};
    EXPECT_EQ(names, expected);
    m_voice->GetControlNames(names, true);
    EXPECT_EQ(names.size(), 7u);
}

TEST_F(VoiceDrawerTest, TheSizeSliderSnapsToThreePositionsAndSendsTheirNames)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    // Puts the neighbours of 150 Hz on the slider: 200 Hz at position 0, 150 Hz itself in the
    // middle, 100 Hz at position 2.
    ASSERT_TRUE(m_interpreter.SelectNeighbours("Basquo-150Hz"));
    struct Case
    {
        int32_t pressed;
        const char* sent;
        int32_t snapped;
    };
    // Each pair brackets a border. Up to 32 is the first position, 33 to 65 the middle, from 66
    // the last. They snap to 3, 50 and 97, so the two outer ones stand a little inside the ends.
    const Case cases[] = {{0, "Basquo-200Hz", 3},   {32, "Basquo-200Hz", 3},  {33, "Basquo-150Hz", 50},
                          {65, "Basquo-150Hz", 50}, {66, "Basquo-100Hz", 97}, {100, "Basquo-100Hz", 97}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pressed);
        m_recorder.batches.clear();
        m_voice->OnSliderChanged(Slider(kVoiceAdvancedBasquoSize), c.pressed);
        // Snapping moves the slider once more from within the handler. One batch, not two, shows
        // that this move is not sent.
        ASSERT_EQ(m_recorder.batches.size(), 1u);
        ASSERT_EQ(m_recorder.batches[0].values.size(), 1u);
        const NuvUTSControlValue& sent = m_recorder.batches[0].values[0];
        EXPECT_EQ(sent.m_name, kSize);
        EXPECT_EQ(sent.m_kind, NuvUTSControlValue::kText);
        EXPECT_EQ(sent.m_textValue, c.sent);
        EXPECT_EQ(sent.m_intValue, 0);
        // The handler's own face as sender lets the drawer recognise the batch when the hive
        // passes it back.
        EXPECT_EQ(m_recorder.batches[0].sender, static_cast<const void*>(m_voice->GetHandlerFace()));
        EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), c.snapped);
    }
}

TEST_F(VoiceDrawerTest, WithoutAnInterpreterOrASizeNameTheSliderSnapsAndSendsNothing)
{
    ASSERT_TRUE(OpenVoice());
    // No interpreter is set here, so positions have no names. Snapping depends on the percentage
    // alone and goes on working.
    ASSERT_TRUE(MakeVoice(false));
    for (const auto& [pressed, snapped] : {std::pair{10, 3}, std::pair{40, 50}, std::pair{90, 97}})
    {
        m_voice->OnSliderChanged(Slider(kVoiceAdvancedBasquoSize), pressed);
        EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), snapped) << pressed;
    }
    EXPECT_TRUE(m_recorder.batches.empty());

    // An interpreter with no name on a position.
    m_voice->SetBasquoInterpreter(&m_interpreter);
    // Position 1 gets no name, so the middle snaps like the others but has nothing to send.
    m_interpreter.SetSizeNames({{0, "Basquo-400Hz"}, {2, "Basquo-250Hz"}});
    m_voice->OnSliderChanged(Slider(kVoiceAdvancedBasquoSize), 50);
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), 50);
    EXPECT_TRUE(m_recorder.batches.empty());
    // The guard is free again: the next move is sent.
    m_voice->OnSliderChanged(Slider(kVoiceAdvancedBasquoSize), 0);
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    // Position 0 does have a name in this map, so the same interpreter sends again once the slider
    // leaves the middle.
    EXPECT_EQ(m_recorder.batches[0].values[0].m_textValue, "Basquo-400Hz");
}

TEST_F(VoiceDrawerTest, ADragOnALevelSliderSendsItsStepsAsTheHandlerFace)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    ASSERT_TRUE(DragSlider(*m_voice, L"Basquo Level Slider", 70));
    PumpFor(50);
    ASSERT_FALSE(m_recorder.batches.empty());
    // A drag passes through several values and may send more than one batch. Each must carry this
    // one control with a whole step, a multiple of 10.
    for (const BatchRecorder::Batch& batch : m_recorder.batches)
    {
        ASSERT_EQ(batch.values.size(), 1u);
        EXPECT_EQ(batch.values[0].m_name, "AURVOICE-Basquo Level");
        EXPECT_TRUE(batch.values[0].IsInteger());
        EXPECT_EQ(batch.values[0].m_intValue % 10, 0);
        EXPECT_EQ(batch.sender, static_cast<const void*>(m_voice->GetHandlerFace()));
    }
    // The last batch and the slider must agree on where the drag ended.
    EXPECT_EQ(m_recorder.batches.back().values[0].m_intValue, 70);
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoLevel), 70);
}

TEST_F(VoiceDrawerTest, ASizeTextFromTheHiveStandsWhereTheInterpreterPlacesIt)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice(false));
    // Before the owner handed its interpreter over: the middle.
    Send(NuvUTSControlValue(kSize, "Basquo-300Hz"));
    // With no interpreter the text cannot be placed, although its name would be valid later.
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), 50);

    m_voice->SetBasquoInterpreter(&m_interpreter);
    // Now 100 Hz stands at position 0, 60 Hz in the middle and 40 Hz at position 2, which gives 3,
    // 50 and 97 in the table below.
    ASSERT_TRUE(m_interpreter.SelectNeighbours("Basquo-60Hz"));
    // 400 Hz is in the size list but on none of the three positions, so it goes to the middle. 40
    // Hz is sent before it a second time to move the slider away, or the final 50 would prove
    // nothing.
    const std::pair<const char*, int32_t> cases[] = {
        {"Basquo-100Hz", 3}, {"Basquo-40Hz", 97}, {"Basquo-60Hz", 50}, {"Basquo-40Hz", 97}, {"Basquo-400Hz", 50}};
    for (const auto& [text, position] : cases)
    {
        Send(NuvUTSControlValue(kSize, text));
        EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), position) << text;
    }
}

// An interpreter that places names off the slider's three positions.
class FarInterpreter : public NuvBasquoInterpreter
{
public:
    // 5 lies outside the positions 0 to 2 for whatever name is asked.
    int32_t IndexOfName(const std::string&) override { return 5; }
};

TEST_F(VoiceDrawerTest, AnIndexOffThePositionsLeavesTheSizeSlider)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    Send(NuvUTSControlValue(kSize, "Basquo-40Hz"));
    // 40 Hz is not among the fixture's three names, so the normal interpreter puts it in the
    // middle. That gives the slider a known place before the odd one takes over.
    ASSERT_EQ(Percent(kVoiceAdvancedBasquoSize), 50);
    FarInterpreter offPositions;
    m_voice->SetBasquoInterpreter(&offPositions);
    Send(NuvUTSControlValue(kSize, "Basquo-40Hz"));
    // The index is ignored and not clamped: clamping 5 to the last position would have moved the
    // slider to 97.
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), 50);
}

TEST_F(VoiceDrawerTest, LevelValuesMoveTheirSlidersWithoutSending)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    const std::pair<const char*, int32_t> controls[] = {{"AURVOICE-Basquo Level", kVoiceAdvancedBasquoLevel},
                                                        {"AURVOICE-Definition Level", kVoiceAdvancedDefinition},
                                                        {"AURVOICE-VXL Level", kVoiceAdvancedClarity},
                                                        {"AURVOICE-Environment Sensitivity Level",
                                                         kVoiceAdvancedSensitivity},
                                                        {"AURVOICE-Extra VXL Processing Level",
                                                         kVoiceAdvancedExtraClarity}};
    NuvUTSControlSettings batch;
    // Raised before each use, so the five controls get 20, 30, 40, 50 and 60. Different values
    // reveal a name bound to the wrong slider.
    int32_t level = 10;
    for (const auto& [name, id] : controls)
        batch.push_back(NuvUTSControlValue(name, level += 10));
    NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
    // Started again at the same figure, so the second loop repeats the sequence and each slider is
    // compared with the value sent to it.
    level = 10;
    for (const auto& [name, id] : controls)
        EXPECT_EQ(Percent(id), level += 10) << name;
    // Only the hive's fan-out reached the recorder: the drawer sent nothing.
    EXPECT_EQ(m_recorder.batches.size(), 1u);
}

TEST_F(VoiceDrawerTest, ItsOwnBatchComingBackChangesNothing)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    // The sender is the drawer itself, so the value is taken as an echo and the slider stays at 0.
    // The same value from no one moves it to 30 below, which shows that only the sender made the
    // difference.
    Send(NuvUTSControlValue("AURVOICE-Definition Level", 30), m_voice->GetHandlerFace());
    Send(NuvUTSControlValue(kPlusEnable, 0), m_voice->GetHandlerFace());
    EXPECT_EQ(Percent(kVoiceAdvancedDefinition), 0);
    EXPECT_TRUE(Has(m_voice->FindButton(kVoiceAdvancedAmbientNoise), SkinStateOn));
    Send(NuvUTSControlValue("AURVOICE-Definition Level", 30));
    EXPECT_EQ(Percent(kVoiceAdvancedDefinition), 30);
}

TEST_F(VoiceDrawerTest, TheKernelEntryTakesOnlyTheClarityLevel)
{
    ASSERT_TRUE(OpenVoice(L"AurelVoice_Kernel.xml"));
    ASSERT_TRUE(MakeVoice());
    EXPECT_TRUE(m_voice->IsKernelController());
    // Four of the five values belong to controls that kernel mode ignores. The accepted one stands
    // between them, so an ignored value must not end the walk through the batch.
    NuvUTSControlSettings batch{NuvUTSControlValue("AURVOICE-Definition Level", 40),
                                NuvUTSControlValue(kSize, "Basquo-300Hz"), NuvUTSControlValue(kPlusEnable, 0),
                                NuvUTSControlValue("AURVOICE-VXL Level", 60),
                                NuvUTSControlValue("AURVOICE-Basquo Level", 80)};
    NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
    EXPECT_EQ(Percent(kVoiceAdvancedClarity), 60);
    EXPECT_EQ(Percent(kVoiceAdvancedDefinition), 0);
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoLevel), 0);
    // Still at its starting place. Outside kernel mode a size text would have moved it to one of
    // the three positions.
    EXPECT_EQ(Percent(kVoiceAdvancedBasquoSize), 0);
    EXPECT_TRUE(Has(m_voice->FindButton(kVoiceAdvancedAmbientNoise), SkinStateOn));
}

TEST_F(VoiceDrawerTest, SetKernelControllerTurnsTheKernelModeOn)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    // Sent while the mode is still off, so it is applied.
    Send(NuvUTSControlValue("AURVOICE-Definition Level", 40));
    m_voice->SetKernelController();
    EXPECT_TRUE(m_voice->IsKernelController());
    Send(NuvUTSControlValue("AURVOICE-Definition Level", 70));
    Send(NuvUTSControlValue("AURVOICE-VXL Level", 20));
    // The level keeps its 40: turning the mode on blocks further values but does not reset what
    // was already shown.
    EXPECT_EQ(Percent(kVoiceAdvancedDefinition), 40);
    EXPECT_EQ(Percent(kVoiceAdvancedClarity), 20);
}

TEST_F(VoiceDrawerTest, PlusEnableOfOneAloneTurnsMonitoringOn)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    NuvSkinnableButton* button = m_voice->FindButton(kVoiceAdvancedAmbientNoise);
    NuvAurSoundUTSSlider* sensitivity = Slider(kVoiceAdvancedSensitivity);
    NuvAurSoundUTSSlider* extra = Slider(kVoiceAdvancedExtraClarity);
    NuvAurSoundUTSSlider* clarity = Slider(kVoiceAdvancedClarity);
    struct Case
    {
        int32_t value;
        bool on;
    };
    // 2 is no "on": only 1 is.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{1, true}})
    {
        SCOPED_TRACE(c.value);
        Send(NuvUTSControlValue(kPlusEnable, c.value));
        EXPECT_EQ(Has(button, SkinStateOn), c.on);
        EXPECT_EQ(Has(button, SkinStateOff), !c.on);
        EXPECT_EQ(Has(sensitivity, SkinStateDisabled), !c.on);
        // While monitoring is off the sensitivity slider is both disabled and hidden, and the
        // overlay is shown.
        EXPECT_EQ(Has(sensitivity, SkinStateHidden), !c.on);
        EXPECT_EQ(Visible(L"Ambient Sensitivity Overlay"), !c.on);
        EXPECT_EQ(Has(extra, SkinStateHidden), !c.on);
        // The two clarity sliders take turns: the plain one is visible while monitoring is off,
        // the extra one while it is on.
        EXPECT_EQ(Has(clarity, SkinStateHidden), c.on);
    }
}

TEST_F(VoiceDrawerTest, ClickingTheSwitchWhileOnSendsZeroAndShowsThePlainClaritySlider)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    NuvSkinnableButton* button = m_voice->FindButton(kVoiceAdvancedAmbientNoise);
    ASSERT_TRUE(Has(button, SkinStateOn));
    // A real click on the skin item, so the way from the mouse to the handler is covered too. The
    // second click further down calls the handler directly.
    ASSERT_TRUE(ClickItem(*m_voice, L"Ambient Noise On/Off Button"));
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values[0].m_name, kPlusEnable);
    EXPECT_EQ(m_recorder.batches[0].values[0].m_intValue, 0);
    EXPECT_EQ(m_recorder.batches[0].sender, static_cast<const void*>(m_voice->GetHandlerFace()));
    // The click itself changes the button and the sliders. It cannot leave that to the hive,
    // because the drawer ignores its own batch on its return.
    EXPECT_TRUE(Has(button, SkinStateOff));
    EXPECT_TRUE(Visible(L"Ambient Sensitivity Overlay"));
    EXPECT_FALSE(Has(Slider(kVoiceAdvancedClarity), SkinStateHidden));
    EXPECT_TRUE(Has(Slider(kVoiceAdvancedSensitivity), SkinStateHidden));
    EXPECT_TRUE(Has(Slider(kVoiceAdvancedExtraClarity), SkinStateHidden));

    // Its own value comes back from the hive and is ignored: a second click
    // turns it on again.
    m_voice->OnButtonClicked(button);
    ASSERT_EQ(m_recorder.batches.size(), 2u);
    // The value sent is the opposite of the state shown, so the second click sends 1 only because
    // the first one really turned the button off.
    EXPECT_EQ(m_recorder.batches[1].values[0].m_intValue, 1);
    EXPECT_TRUE(Has(button, SkinStateOn));
    EXPECT_FALSE(Visible(L"Ambient Sensitivity Overlay"));
}

TEST_F(VoiceDrawerTest, TheDefaultButtonSendsTheResetAndTheTabNothing)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    // A null button is answered with false and sends nothing, as the single batch after the next
    // call confirms.
    EXPECT_FALSE(m_voice->OnButtonClicked(nullptr));
    m_voice->OnButtonClicked(m_voice->FindButton(kVoiceAdvancedDefaults));
    ASSERT_EQ(m_recorder.batches.size(), 1u);
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_name, "NUVCUSTOM-Default Settings");
    EXPECT_EQ(m_recorder.batches[0].values.at(0).m_intValue, 1);
    // The Voice drawer has no user-settings button to light.
    EXPECT_TRUE(Has(m_voice->FindButton(kVoiceAdvancedDefaults), SkinStateOff));
    // The tab only moves the drawer. The count stays at 1, so a click on it never reaches the
    // hive.
    m_voice->OnButtonClicked(&m_voice->TabButton());
    EXPECT_EQ(m_recorder.batches.size(), 1u);
}

TEST_F(VoiceDrawerTest, TheTabSlidesTheDrawerOpenAndClosed)
{
    ASSERT_TRUE(OpenVoice());
    ASSERT_TRUE(MakeVoice());
    // The closed drawer is shifted up by the tab's y position, 212, which leaves the tab and what
    // lies below it in view.
    EXPECT_EQ(m_voice->ClosedPoint().y, -kTabY);
    VoiceFrame();
    // The first frame puts the drawer straight to its closed place, with no slide on start.
    EXPECT_EQ(VoiceContentY(), -kTabY);
    // The arrow points down while the drawer is closed and up once it has been told to open, so
    // the text follows the direction and not the arrival.
    EXPECT_EQ(std::wstring(m_voice->TabItem()->GetText()), L"Advanced\x25BC");

    m_voice->OnButtonClicked(&m_voice->TabButton());
    VoiceFrame();
    // One frame's worth, not the whole way.
    EXPECT_GT(VoiceContentY(), -kTabY);
    EXPECT_LT(VoiceContentY(), 0);
    EXPECT_EQ(std::wstring(m_voice->TabItem()->GetText()), L"Advanced\x25B2");
    // Bounded to 100 frames of 50 ms, so a drawer that never arrives fails the check below and
    // does not hang the test.
    for (int i = 0; i < 100 && VoiceContentY() != 0; ++i)
        VoiceFrame();
    EXPECT_EQ(VoiceContentY(), 0);
    // While it closes a click keeps it closing.
    m_voice->OnButtonClicked(&m_voice->TabButton());
    VoiceFrame();
    m_voice->OnButtonClicked(&m_voice->TabButton());
    // The second click came while the drawer was moving up. Had it reversed the slide, the drawer
    // would end at 0 and never reach this place.
    for (int i = 0; i < 100 && VoiceContentY() != -kTabY; ++i)
        VoiceFrame();
    EXPECT_EQ(VoiceContentY(), -kTabY);
}

TEST_F(VoiceDrawerTest, TheLowFrameRateEntryJumpsInOneStepAndKeepsItsTab)
{
    ASSERT_TRUE(OpenVoice(L"AurelVoice_LowFps.xml"));
    ASSERT_TRUE(MakeVoice());
    EXPECT_TRUE(m_voice->IsLowFrameRate());
    // MakeVoice asked for 50 ms, but the low-rate entry keeps its own interval of a minute. The
    // slide cannot be left to frames so far apart, so it is made in one step.
    EXPECT_EQ(m_voice->GetFrameInterval(), 60000);
    // The Voice drawer knows only "Tab": never hidden when closed.
    EXPECT_FALSE(m_voice->IsHiddenWhenClosed());
    m_voice->Show(true, 0);
    // Waits on the window's own messages and not on VoiceFrame, so the jump must cause its own
    // paint.
    EXPECT_TRUE(PumpUntil([&] { return VoiceContentY() == -kTabY; }));

    m_voice->OnButtonClicked(&m_voice->TabButton());
    EXPECT_TRUE(::IsWindowVisible(m_voice->GetWindow()));
    EXPECT_TRUE(PumpUntil([&] { return VoiceContentY() == 0; }));
    m_voice->OnButtonClicked(&m_voice->TabButton());
    EXPECT_TRUE(PumpUntil([&] { return VoiceContentY() == -kTabY; }));
    // Closed but still visible, since the tab has to remain within reach for the next click.
    EXPECT_TRUE(::IsWindowVisible(m_voice->GetWindow()));

    // Batches end with one invalidation; a changed slider asks for a paint.
    EXPECT_EQ(Slider(kVoiceAdvancedDefinition)->GetOwner(), static_cast<INuvEventHandler*>(m_voice.get()));
}

TEST_F(VoiceDrawerTest, MissingItemsStayUnbound)
{
    // The layout is taken as text and four items are cut out before it is written back as a new
    // skin, so the rest of it stays as in the sample.
    std::string layout = ReadSkinEntry(SampleSkin(L"AurelVoice"), L"AurelVoice.xml");
    for (const char* item : {"Tab", "Basquo Size Slider", "Ambient Noise On/Off Button", "Ambient Sensitivity Overlay"})
        layout = WithoutItem(layout, item);
    ASSERT_TRUE(OpenVoiceEdited(layout));
    ASSERT_TRUE(MakeVoice());
    // Only the size slider is gone from the six. The table closes up and keeps no empty place for
    // it.
    EXPECT_EQ(m_voice->SliderTable().size(), 5u);
    EXPECT_EQ(m_voice->FindSlider(kVoiceAdvancedBasquoSize), nullptr);
    EXPECT_EQ(m_voice->FindButton(kVoiceAdvancedAmbientNoise), nullptr);
    EXPECT_EQ(m_voice->TabItem(), nullptr);
    // Values for the missing controls are ignored; the rest still apply.
    Send(NuvUTSControlValue(kSize, "Basquo-300Hz"));
    Send(NuvUTSControlValue(kPlusEnable, 0));
    // The monitoring state still reaches the sliders, although the button and the overlay that
    // normally change with it are both missing.
    EXPECT_TRUE(Has(Slider(kVoiceAdvancedSensitivity), SkinStateHidden));
    for (int i = 0; i < 5; ++i)
        VoiceFrame();
    // Without a tab there would be no way to open a closed drawer. It stays at 0 through several
    // frames, so it is not merely late in closing.
    EXPECT_EQ(VoiceContentY(), 0);
}
} // namespace
