// The Sound panel over a scripted back end: the machine configuration and
// its speaker rules and locks, the device events, the USB check, standby,
// the meters, help and the About box.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "FakeAudioSystem.h"
#include "FakeSoundAdvancedPanel.h"
#include "FakeTuningTable.h"
#include "INuvSkinningDrawer.h"
#include "NuvApoRootValues.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAurelAboutBox.h"
#include "NuvAurelPreferences.h"
#include "NuvEndpointInitialization.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvPanelShellCalls.h"
#include "NuvPanelWindows.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"
#include "NuvWriteApoValue.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"
#include "UiRecorders.h"

namespace
{

// Counts the writes through the program's one door into the APO tree.
class WriteCounter : public INuvApoWriteObserver
{
public:
    // The written name and value are ignored because the tests that use this read the stored value
    // back themselves. What matters here is how many writes a call causes, zero included.
    void OnApoValueWritten(const NuvApoValueWrite&) override { ++writes; }
    int writes = 0;
};

// Shared ground for the panel tests. A test sets values in m_audio and settings in m_table, drives
// the panel by a direct call, a message or an event, then compares what the fakes recorded. The
// records pile up, so tests clear them just before the action they measure.
class SoundPanelTest : public SoundPanelFixture
{
protected:
    // The layout is opened here and not in MakePanel, so a test can still reopen m_layout with
    // another skin entry before its panel is made.
    void SetUp() override
    {
        SoundPanelFixture::SetUp();
        OpenLayout();
        UseFakeDrawer();
    }

    // Bound to the back end and the table; with a window unless windowless.
    NuvAuSoundMainPanel& MakePanel(bool window = true)
    {
        // The back end is attached before the window is created, the table only afterwards.
        // Creation therefore runs without the table, and a test has to load the configuration
        // itself, or send an event that does, before a preset has any effect.
        NuvAuSoundMainPanel& panel = EnterPanel();
        panel.SetAudioSystem(&m_audio);
        if (window)
            InitializeAndCreate();
        panel.SetTuningTable(&m_table);
        return panel;
    }

    // The configuration preset: name and integer pairs.
    void Configure(std::initializer_list<std::pair<const char*, int32_t>> values)
    {
        // The list replaces the whole preset and is not merged into the one before, so a setting
        // left out of a later call is gone. Nothing reaches the panel until it next loads its
        // configuration.
        NuvUTSControlSettings settings;
        for (const auto& [name, value] : values)
            settings.emplace_back(name, value);
        m_table.configuration = settings;
    }

    // The posted lock messages, in order, as (message, wParam).
    std::vector<std::pair<UINT, WPARAM>> TakeLocks()
    {
        // The lock messages are fetched as a range of message numbers, and NUVPM_DEVICESCHANGED
        // falls within it. It is dropped here, or a device change would show up as a lock.
        std::vector<std::pair<UINT, WPARAM>> locks;
        for (const auto& posted : TakePosted(NUVPM_LOCKINTERNALSPEAKERS, NUVPM_LOCKGAMECONTENT))
            if (posted.first != NUVPM_DEVICESCHANGED)
                locks.push_back(posted);
        return locks;
    }

    // The configuration in it is optional: reset means that the machine has no preset, which is
    // not the same as a preset with no entries. The table also records the devices selected
    // through it.
    ConfigurationTable m_table;
};

// ---- Configuration.

struct ConfigurationCase
{
    const char* name;
    std::vector<std::pair<const char*, int32_t>> values;
    // False resets the table's optional configuration. True with empty values would instead give a
    // preset without entries.
    bool preset;
    // The order counts as well, since the whole vector is compared: the game lock is posted before
    // the speaker lock.
    std::vector<std::pair<UINT, WPARAM>> locks;
};

TEST_F(SoundPanelTest, LoadConfigurationPostsTheLocksOfEachPreset)
{
    // In these rows a preset posts two locks. The game lock is 1 for Korvia 1 and 0 otherwise. The
    // speaker lock is the internal one on a desktop and the external one on a Korvia without the
    // desktop entry or with Hide External. So Korvia 1 with the desktop entry gives game 1 and
    // internal 1, and Korvia 2 without it gives game 0 and external 1.
    const ConfigurationCase cases[] = {
        {"no preset", {}, false, {}},
        {"desktop", {{"CONFIG-Desktop System", 1}}, true, {{NUVPM_LOCKGAMECONTENT, 0}, {NUVPM_LOCKINTERNALSPEAKERS, 1}}},
        {"Korvia 1 desktop",
         {{"CONFIG-Desktop System", 1}, {"CONFIG-Korvia", 1}},
         true,
         {{NUVPM_LOCKGAMECONTENT, 1}, {NUVPM_LOCKINTERNALSPEAKERS, 1}}},
        {"Korvia 1 notebook", {{"CONFIG-Korvia", 1}}, true, {{NUVPM_LOCKGAMECONTENT, 1}, {NUVPM_LOCKEXTERNALSPEAKERS, 1}}},
        {"Korvia 2 desktop",
         {{"CONFIG-Desktop System", 1}, {"CONFIG-Korvia", 2}},
         true,
         {{NUVPM_LOCKGAMECONTENT, 0}, {NUVPM_LOCKINTERNALSPEAKERS, 1}}},
        {"Korvia 2 notebook", {{"CONFIG-Korvia", 2}}, true, {{NUVPM_LOCKGAMECONTENT, 0}, {NUVPM_LOCKEXTERNALSPEAKERS, 1}}},
        {"Hide External",
         {{"CONFIG-Hide External Speakers", 1}},
         true,
         {{NUVPM_LOCKGAMECONTENT, 0}, {NUVPM_LOCKEXTERNALSPEAKERS, 1}}},
    };
    MakePanel();
    for (const ConfigurationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one panel and one table, so the preset of the case before is removed
        // first. Otherwise the "no preset" state would depend on the order of the rows.
        m_table.configuration.reset();
        if (c.preset)
        {
            NuvUTSControlSettings settings;
            for (const auto& [name, value] : c.values)
                settings.emplace_back(name, value);
            m_table.configuration = settings;
        }
        // Messages still waiting from the creation or from the previous case are handled now, so
        // that TakeLocks finds just the locks of the call that follows.
        Settle();
        m_panel->LoadConfiguration();
        EXPECT_EQ(TakeLocks(), c.locks);
    }
}

TEST_F(SoundPanelTest, SteadvolInternalButtonReachesTheAdvancedPanelOnlyWhenConfigured)
{
    MakePanel(false);
    // An absent setting and a zero are different cases: 0 is passed on as a call with 0, while a
    // missing entry makes no call at all and leaves the advanced panel as it was.
    const std::pair<std::optional<int32_t>, std::vector<int32_t>> cases[] = {
        {1, {1}}, {0, {0}}, {std::nullopt, {}}};
    for (const auto& [value, expected] : cases)
    {
        // The preset exists in all three cases, so the last one tests a missing entry and not a
        // missing preset.
        m_table.configuration = NuvUTSControlSettings{};
        if (value)
            m_table.configuration->emplace_back("CONFIG-Steadvol Internal Button", *value);
        m_advanced->ClearCalls();
        m_panel->LoadConfiguration();
        std::vector<int32_t> flags;
        for (const auto& call : m_advanced->CallsNamed("SetSteadvolInternalAllowed"))
            flags.push_back(call.first);
        EXPECT_EQ(flags, expected);
    }
}

// Covers two unlock modes against both hive speakers. Mode 1 leaves all three speaker buttons
// enabled. Mode 2 disables Internal in either case, and disables Headphones and External only
// while the hive says Internal.
TEST_F(SoundPanelTest, ApplySpeakerUnlockByModeAndHiveSpeaker)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    auto disabled = [&](int32_t id)
    { return (panel.FindBoundButton(id)->GetState() & SkinStateDisabled) != 0; };
    for (const char* speaker : {"AURGLOB-Internal", "AURGLOB-External"})
    {
        SCOPED_TRACE(speaker);
        m_audio.SetValue("AURGLOB-Speaker Type", speaker);
        // The mode 2 half of the first pass leaves buttons disabled. They are enabled again so
        // that the checks below show what mode 1 does to enabled buttons, whatever ran before.
        for (int32_t id : {kSoundHeadphones, kSoundExternal, kSoundInternal})
            panel.FindBoundButton(id)->ClearStateFlag(SkinStateDisabled, false);
        Configure({{"CONFIG-Unlock Speakers", 1}});
        panel.LoadConfiguration();
        EXPECT_FALSE(disabled(kSoundHeadphones));
        EXPECT_FALSE(disabled(kSoundExternal));
        EXPECT_FALSE(disabled(kSoundInternal));

        Configure({{"CONFIG-Unlock Speakers", 2}});
        panel.LoadConfiguration();
        // With the hive at Internal all three buttons end up disabled; with it at External,
        // Headphones and External stay usable and Internal alone is disabled.
        const bool internal = std::string(speaker) == "AURGLOB-Internal";
        EXPECT_TRUE(disabled(kSoundInternal));
        EXPECT_EQ(disabled(kSoundHeadphones), internal);
        EXPECT_EQ(disabled(kSoundExternal), internal);
    }
}

TEST_F(SoundPanelTest, TheSpeakerTypeIsReadOnlyWhereARuleUsesIt)
{
    // With the kernel back end every read of the speaker type is a driver
    // request. The unlock rule looks at it only in the jack-driven mode, the
    // jack rule only for a jack state other than 0 and 1; the selection and
    // the effective speaker (the preset key, the technology) read it in
    // every mode.
    struct Action
    {
        const char* name;
        std::function<void(NuvAuSoundMainPanel&)> run;
        // The array is indexed directly by the mode, so the modes in the loop below must stay
        // within 0 to 2.
        int reads[3]; // by unlock mode
    };
    // Modes 0 and 1 cost the same number of reads. Mode 2 adds one to ShowSpeaker and two to a
    // click and to RefreshAll, for example 5 to 7 for the click. A change that reads the speaker
    // type once more on any of these paths fails here even if the panel behaves the same.
    const Action actions[] = {
        {"a speaker click",
         [](NuvAuSoundMainPanel& panel) { panel.OnButtonClicked(panel.FindBoundButton(kSoundHeadphones)); },
         {5, 5, 7}},
        {"ShowSpeaker",
         [](NuvAuSoundMainPanel& panel) { panel.ShowSpeaker({"AURGLOB-External", "AURGLOB-Music"}); },
         {0, 0, 1}},
        {"RefreshAll", [](NuvAuSoundMainPanel& panel) { panel.RefreshAll(); }, {3, 3, 5}},
    };
    for (const int32_t mode : {0, 1, 2})
        for (const Action& action : actions)
        {
            SCOPED_TRACE(testing::Message() << action.name << " in unlock mode " << mode);
            m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
            // Jack state 1 keeps the jack rule from reading the speaker type, so the extra reads
            // in mode 2 come from elsewhere.
            m_audio.SetValue("GPAPO-Jack Plugged", 1);
            // A new panel for each combination keeps state left by the previous action or mode
            // from changing the count.
            DestroyPanel();
            NuvAuSoundMainPanel& panel = MakePanel();
            Configure({{"CONFIG-Unlock Speakers", mode}});
            panel.LoadConfiguration();
            Settle();
            panel.FindBoundButton(kSoundHeadphones)->ClearStateFlag(SkinStateDisabled, false);
            // The records are cleared after the creation, the configuration and their posted
            // messages are done, so their reads are left out. The Settle after the action then
            // lets the reads made by its own posted messages count.
            m_audio.ClearRecords();
            action.run(panel);
            Settle();
            EXPECT_EQ(m_audio.GetControlCount("AURGLOB-Speaker Type"), action.reads[mode]);
        }
}

struct JackCase
{
    int32_t jack;
    int32_t mode;
    bool surround;
    bool hideExternal;
    const char* defaultJack; // null: none
    const char* override;    // null: none
    // The result and the out text are independent. False comes with a replaced text, as for an
    // override to Internal, and also with an untouched one, as for a default jack speaker of
    // Internal.
    bool result;
    const char* speaker;     // the out text; null: left as given
    // The number that goes with the text: 1 Internal, 2 Headphone, 3 External, 4 Internal
    // Surround. It is not checked when the speaker is null.
    int32_t index;
};

TEST_F(SoundPanelTest, ResolveJackSpeakerFollowsTheJackRule)
{
    // For a plugged jack in mode 2 the plain answer is External (3). Hiding the external speakers,
    // a default of Headphone or an override to Headphone each turns it into Headphone (2). Outside
    // mode 2 the row with jack 1 resolves like an empty jack, to Internal (1) with the result
    // false.
    const JackCase cases[] = {
        {0, 0, false, false, nullptr, nullptr, false, "AURGLOB-Internal", 1},
        {0, 0, true, false, nullptr, nullptr, false, "AURGLOB-Internal Surround", 4},
        {0, 2, false, false, nullptr, nullptr, true, "AURGLOB-Internal", 1},
        // Outside mode 2 the jack is not read: state 0.
        {1, 0, false, false, nullptr, nullptr, false, "AURGLOB-Internal", 1},
        {1, 2, false, false, nullptr, nullptr, true, "AURGLOB-External", 3},
        {1, 2, false, true, nullptr, nullptr, true, "AURGLOB-Headphone", 2},
        {1, 2, false, false, "AURGLOB-Headphone", nullptr, true, "AURGLOB-Headphone", 2},
        {1, 2, false, false, "AURGLOB-Internal", nullptr, false, nullptr, 0},
        {1, 2, false, false, nullptr, "AURGLOB-Headphone", true, "AURGLOB-Headphone", 2},
        {1, 2, false, false, nullptr, "AURGLOB-Internal", false, "AURGLOB-Internal", 1},
        // Any other jack state: the hive's speaker (External here).
        {7, 2, false, false, nullptr, nullptr, true, "AURGLOB-External", 3},
        {7, 0, false, false, nullptr, nullptr, false, "AURGLOB-Internal", 1},
    };
    NuvAuSoundMainPanel& panel = MakePanel(false);
    // The hive says External throughout, so a row that falls back on the hive can be told from one
    // that treats the jack as state 0: jack 7 gives External in mode 2 but Internal in mode 0.
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    for (const JackCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "jack " << c.jack << " mode " << c.mode << " surround " << c.surround
                                        << " hide " << c.hideExternal << " default "
                                        << (c.defaultJack ? c.defaultJack : "-") << " override "
                                        << (c.override ? c.override : "-"));
        m_audio.SetValue("GPAPO-Jack Plugged", c.jack);
        // The three settings are written in each case, with 0 for off, so the rows test the values
        // and not missing entries. The default jack speaker is the exception: it is left out when
        // the row has none.
        NuvUTSControlSettings settings{{"CONFIG-Unlock Speakers", c.mode},
                                       {"CONFIG-Internal Surround", c.surround ? 1 : 0},
                                       {"CONFIG-Hide External Speakers", c.hideExternal ? 1 : 0}};
        if (c.defaultJack)
            settings.emplace_back("CONFIG-Default Jack Speaker", c.defaultJack);
        m_table.configuration = settings;
        panel.LoadConfiguration();
        // The override lives in a process-wide store, not in the panel or the table. Without the
        // reset the override of one row would still decide the rows after it.
        NuvUTSApplicationControls::ResetForTesting();
        if (c.override)
            NuvUTSApplicationControls::Instance().AddControl(
                NuvUTSControlValue("CUSTOAS-Override Speaker Type", c.override));

        // The placeholder text matches no speaker, so finding it afterwards proves that the call
        // left the value alone.
        NuvUTSControlValue out("AURGLOB-Speaker Type", "given");
        EXPECT_EQ(panel.ResolveJackSpeaker(out), c.result);
        EXPECT_EQ(out.m_textValue, c.speaker ? c.speaker : "given");
        if (c.speaker)
        {
            // The value carries the name as text and its index as an integer at the same time, and
            // it must report itself as an integer.
            EXPECT_TRUE(out.IsInteger());
            EXPECT_EQ(out.m_intValue, c.index);
        }
    }
}

TEST_F(SoundPanelTest, InternalClickWithSurroundAndTheRememberedOverride)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    // No unlock mode is set, so the click itself chooses the speaker. The surround setting turns
    // the Internal button's value into Internal Surround, and exactly one write is expected.
    Configure({{"CONFIG-Internal Surround", 1}});
    panel.LoadConfiguration();
    Settle();
    m_audio.ClearRecords();
    panel.OnButtonClicked(panel.FindBoundButton(kSoundInternal));
    EXPECT_EQ(WrittenTexts("AURGLOB-Speaker Type"), std::vector<std::string>{"AURGLOB-Internal Surround"});

    // Jack-driven, hive External: the Headphones choice is remembered.
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    m_audio.SetValue("GPAPO-Jack Plugged", 1);
    // This replaces the preset above, so Internal Surround is no longer set and only the
    // jack-driven mode applies.
    Configure({{"CONFIG-Unlock Speakers", 2}});
    panel.LoadConfiguration();
    Settle();
    panel.FindBoundButton(kSoundHeadphones)->ClearStateFlag(SkinStateDisabled, false);
    panel.OnButtonClicked(panel.FindBoundButton(kSoundHeadphones));
    NuvUTSControlValue stored;
    // The lookup goes by name: the name is filled in first and GetControl supplies the rest. The
    // assertion fails if the click stored no override.
    stored.m_name = "CUSTOAS-Override Speaker Type";
    ASSERT_TRUE(NuvUTSApplicationControls::Instance().GetControl(stored));
    EXPECT_EQ(stored.m_textValue, "AURGLOB-Headphone");
}

// Loading the configuration brings a root value in line with the unlock mode: 1 for mode 2, 0 for
// mode 1. A write is expected only if the stored value is missing, of another type or different,
// so that repeated loads leave the registry and its observers alone.
TEST_F(SoundPanelTest, UnlockFlagIsWrittenOnlyWhenItDiffers)
{
    NuvAuSoundMainPanel& panel = MakePanel(false);
    const std::wstring name = NuvApoRootValueName(3);
    // Puts the value into one of three states: text, a number, or absent. It is deleted first, so
    // absent really means absent and no earlier type remains. The text flag wins over a number.
    // The ASSERT inside leaves this lambda only, not the test.
    auto store = [&](std::optional<DWORD> value, bool text)
    {
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ::RegDeleteValueW(key.Get(), name.c_str());
        // Four bytes are the single wide character and its terminator.
        if (text)
            ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
        else if (value)
            ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), 4);
    };
    struct Case
    {
        std::optional<DWORD> stored;
        bool text;
        int32_t mode;
        int writes;
    };
    // Stored 0 with mode 1 and stored 1 with mode 2 already agree and cause no write. The text "1"
    // causes one write in both modes, even in mode 2 where it spells the wanted number, because a
    // value of the wrong type does not count as equal.
    const Case cases[] = {{0, false, 1, 0}, {1, false, 1, 1}, {std::nullopt, false, 1, 1}, {std::nullopt, true, 1, 1},
                          {0, false, 2, 1}, {1, false, 2, 0}, {std::nullopt, false, 2, 1}, {std::nullopt, true, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? int(*c.stored) : -1) << " text " << c.text
                                        << " mode " << c.mode);
        store(c.stored, c.text);
        Configure({{"CONFIG-Unlock Speakers", c.mode}});
        // The observer is a local object registered by address, so it has to be removed before the
        // pass ends. It is attached around the load alone.
        WriteCounter counter;
        NuvAddApoWriteObserver(&counter);
        panel.LoadConfiguration();
        NuvRemoveApoWriteObserver(&counter);
        EXPECT_EQ(counter.writes, c.writes);
        // 9 is neither of the two expected values, so a read that fills in nothing cannot pass by
        // chance.
        DWORD value = 9;
        EXPECT_TRUE(ReadApoRootValue(3, value));
        EXPECT_EQ(value, c.mode == 2 ? 1u : 0u);
    }

    // Without a current device nothing is written.
    m_audio.SetCurrent(-1);
    // This panel gets a table but no back end and no window, so it has no current device.
    auto fresh = std::make_unique<NuvAuSoundMainPanel>();
    fresh->SetTuningTable(&m_table);
    // A stored 0 with mode 2 costs one write in the table above. Getting none here therefore comes
    // from the missing device and not from a value that already agreed.
    store(0, false);
    Configure({{"CONFIG-Unlock Speakers", 2}});
    WriteCounter counter;
    NuvAddApoWriteObserver(&counter);
    fresh->LoadConfiguration();
    NuvRemoveApoWriteObserver(&counter);
    EXPECT_EQ(counter.writes, 0);
}

// ---- Locks.

TEST_F(SoundPanelTest, InternalLockMovesTheSpeakerAndHidesTheButton)
{
    // The lock must move the choice away from Internal before the button disappears. It moves to
    // External, but on a USB device the External choice is stored as "AURGLOB-Internal", so the
    // text written stays the same while the button is hidden all the same.
    for (bool usb : {false, true})
    {
        SCOPED_TRACE(usb ? "USB" : "not USB");
        NuvAuSoundMainPanel& panel = MakePanel();
        Settle();
        m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-Internal");
        panel.SetUsbDevice(usb);
        m_audio.ClearRecords();
        ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 1, 0);
        EXPECT_EQ(WrittenTexts("AURGLOB-Speaker Type"),
                  std::vector<std::string>{usb ? "AURGLOB-Internal" : "AURGLOB-External"});
        EXPECT_TRUE(panel.FindBoundButton(kSoundInternal)->GetState() & SkinStateHidden);
        EXPECT_FALSE(panel.FindBoundButton(kSoundExternal)->GetState() & SkinStateHidden);

        ::SendMessageW(panel.GetWindow(), NUVPM_LOCKINTERNALSPEAKERS, 0, 0);
        EXPECT_FALSE(panel.FindBoundButton(kSoundInternal)->GetState() & SkinStateHidden);
        // The hive is a singleton that outlives the panel. The panel's face has to be taken out
        // before the panel is destroyed, or the hive would go on calling a dead object.
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
    }
}

TEST_F(SoundPanelTest, ExternalAndGameLocksMoveTheChoiceWithNoSender)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    // Both values start at exactly the choice about to be locked, so each lock has something to
    // move: External goes to Headphone and Game to Movie, with one write each.
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    m_audio.SetValue("AURGLOB-Content Type", "AURGLOB-Game");
    m_audio.ClearRecords();
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKEXTERNALSPEAKERS, 1, 0);
    ::SendMessageW(panel.GetWindow(), NUVPM_LOCKGAMECONTENT, 1, 0);
    EXPECT_EQ(WrittenTexts("AURGLOB-Speaker Type"), std::vector<std::string>{"AURGLOB-Headphone"});
    EXPECT_EQ(WrittenTexts("AURGLOB-Content Type"), std::vector<std::string>{"AURGLOB-Movie"});
    EXPECT_TRUE(panel.FindBoundButton(kSoundExternal)->GetState() & SkinStateHidden);
    EXPECT_TRUE(panel.FindBoundButton(kSoundGame)->GetState() & SkinStateHidden);
}

// ---- Events and devices.

TEST_F(SoundPanelTest, DeviceEntryEqualsComparesIdNameAndFlags)
{
    NuvAudioDeviceEntry a = MakeFakeDevice(L"{AB}", L"One");
    // Builds an entry equal to a and applies one change to it, so each comparison made with it
    // differs in a single field, or in none for the empty change.
    auto with = [&](auto change)
    {
        NuvAudioDeviceEntry b = MakeFakeDevice(L"{AB}", L"One");
        change(b);
        return b;
    };
    // Two entries with VT_NULL ids count as equal when the other fields agree. There is no string
    // to compare in them, so the comparison has to look at the variant type first.
    NuvAudioDeviceEntry nullA;
    nullA.m_id.vt = VT_NULL;
    nullA.m_name = L"One";
    nullA.m_usable = a.m_usable;
    nullA.m_carriesApo = a.m_carriesApo;
    NuvAudioDeviceEntry nullB;
    nullB.m_id.vt = VT_NULL;
    nullB.m_name = L"One";
    nullB.m_usable = a.m_usable;
    nullB.m_carriesApo = a.m_carriesApo;
    EXPECT_TRUE(DeviceEntryEquals(nullA, nullB));
    EXPECT_TRUE(DeviceEntryEquals(a, with([](NuvAudioDeviceEntry&) {})));
    // The id is compared with regard to case: {AB} and {ab} are different devices.
    EXPECT_FALSE(DeviceEntryEquals(a, MakeFakeDevice(L"{ab}", L"One")));
    EXPECT_FALSE(DeviceEntryEquals(a, with([](NuvAudioDeviceEntry& b) { b.m_name = L"Two"; })));
    EXPECT_FALSE(DeviceEntryEquals(a, with([](NuvAudioDeviceEntry& b) { b.m_carriesApo = !b.m_carriesApo; })));
    // An id of another variant type is unequal as well. The string must be released by
    // VariantClear before the type is overwritten, because afterwards nothing would know that
    // there was a string to free.
    NuvAudioDeviceEntry number = MakeFakeDevice(L"{AB}", L"One");
    ::VariantClear(&number.m_id);
    number.m_id.vt = VT_UI4;
    number.m_id.ulVal = 0;
    EXPECT_FALSE(DeviceEntryEquals(a, number));
}

TEST_F(SoundPanelTest, CurrentDeviceEventSelectsTheTableDeviceOnce)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    // Creating the panel may already have selected a device. The list is emptied so that the two
    // checks below see selections made by the events alone.
    m_table.selected.clear();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 0);
    EXPECT_TRUE(m_table.selected.empty()) << "the entry equals the current device";
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 5);
    EXPECT_TRUE(m_table.selected.empty()) << "an index past the end";

    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 1);
    EXPECT_EQ(m_table.selected, std::vector<std::wstring>{kPanelDeviceB});
    EXPECT_EQ(std::wstring(panel.CurrentDevice().m_id.bstrVal), kPanelDeviceB);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    // A device's menu command is kNuvDeviceCommandFirst plus its index in the list. Both entries
    // are checked, since the mark has to leave A as well as arrive at B.
    ASSERT_TRUE(::GetMenuItemInfoW(panel.GetDevicesMenu(), kNuvDeviceCommandFirst + 1, FALSE, &info));
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    ASSERT_TRUE(::GetMenuItemInfoW(panel.GetDevicesMenu(), kNuvDeviceCommandFirst, FALSE, &info));
    EXPECT_FALSE(info.fState & MFS_CHECKED);
}

TEST_F(SoundPanelTest, RemovedCurrentDeviceSelectsTheFirstOrStandsBy)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    // B is made current first. Otherwise removing it would not touch the current device and no new
    // choice would be needed.
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 1);
    Settle();
    // B is gone: A is chosen.
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceA, L"Speakers A")});
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceRemoved, 0);
    Settle();
    ASSERT_FALSE(m_audio.PropertySets().empty());
    // The choice reaches the back end as a property set with the device id as its text. The
    // records were cleared just before the event, so the first one belongs to it.
    EXPECT_EQ(m_audio.PropertySets().front().text, kPanelDeviceA);
    EXPECT_FALSE(panel.Standby().IsInStandby());

    // None left: standby with processing off.
    m_audio.SetDevices({});
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceRemoved, 0);
    Settle();
    EXPECT_TRUE(panel.Standby().IsInStandby());
    EXPECT_EQ(WrittenTexts("AURGLOB-Global Enable"), std::vector<std::string>{"0"});
}

TEST_F(SoundPanelTest, SettingsEventFollowsTheJackAndNeverSendsAnEmptySpeaker)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    // Each taken as the window takes it, so the next event posts afresh.
    auto reapplied = [&]
    {
        MSG message;
        int count = 0;
        while (::PeekMessageW(&message, panel.GetWindow(), NUVPM_REAPPLYSETTINGS, NUVPM_REAPPLYSETTINGS, PM_REMOVE))
        {
            ++count;
            ::DispatchMessageW(&message);
        }
        return count;
    };

    // Outside the jack-driven mode the first event 5 keeps the hive's text.
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-External");
    m_audio.SetValue("GPAPO-Jack Plugged", 0);
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    // A write of the speaker is allowed here but not required; what is ruled out is one with an
    // empty text.
    for (const std::string& text : WrittenTexts("AURGLOB-Speaker Type"))
        EXPECT_FALSE(text.empty());
    EXPECT_EQ(reapplied(), 1);

    // Jack-driven: plugging the jack picks Headphones.
    Configure({{"CONFIG-Unlock Speakers", 2}, {"CONFIG-Hide External Speakers", 1}});
    panel.LoadConfiguration();
    Settle();
    m_audio.SetValue("GPAPO-Jack Plugged", 1);
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    EXPECT_EQ(WrittenTexts("AURGLOB-Speaker Type"), std::vector<std::string>{"AURGLOB-Headphone"});
    EXPECT_EQ(reapplied(), 1);

    // The same jack again: no batch, still a re-apply.
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    EXPECT_TRUE(WrittenTexts("AURGLOB-Speaker Type").empty());
    EXPECT_EQ(reapplied(), 1);

    // An internal override gives no speaker: the hive's text stays.
    NuvUTSApplicationControls::Instance().AddControl(
        NuvUTSControlValue("CUSTOAS-Override Speaker Type", "AURGLOB-Internal"));
    // An event with an unchanged jack writes no speaker. The jack therefore goes to 0 and back to
    // 1, which makes the last event a real change with the override in force.
    m_audio.SetValue("GPAPO-Jack Plugged", 0);
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    m_audio.SetValue("GPAPO-Jack Plugged", 1);
    m_audio.ClearRecords();
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
    for (const std::string& text : WrittenTexts("AURGLOB-Speaker Type"))
        EXPECT_FALSE(text.empty());
}

TEST_F(SoundPanelTest, UsbEndpointLocksInternalAndUnlocksGameBeforeTheConfiguration)
{
    // The endpoints are faked before the panel exists, so its first device check already sees
    // them. A sits under ROOT and is not USB; B's path starts with USB, which is what the check
    // recognises.
    ScopedFakeEndpoints endpoints(
        {{kPanelDeviceA, 1, L"{1}.ROOT\\MEDIA\\0000"}, {kPanelDeviceB, 1, L"USB\\VID_1234&PID_5678\\0001"}});
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    // This preset is chosen to disagree with the USB check: the check unlocks game content, Korvia
    // 1 locks it. The configuration is not loaded by hand, as the device event below has to do it.
    Configure({{"CONFIG-Korvia", 1}, {"CONFIG-Desktop System", 1}});
    panel.OnAudioSystemEvent(NuvAudioSystemEvent::CurrentDeviceChanged, 1);
    EXPECT_TRUE(panel.IsUsbDevice());
    // The first two locks come from the USB check and the last two from the configuration. Handled
    // in this order, game content goes from 0 to 1 and ends up locked.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{NUVPM_LOCKINTERNALSPEAKERS, 1},
                                                           {NUVPM_LOCKGAMECONTENT, 0},
                                                           {NUVPM_LOCKGAMECONTENT, 1},
                                                           {NUVPM_LOCKINTERNALSPEAKERS, 1}};
    const auto locks = TakeLocks();
    // The device check applies the settings, then the event does again: the
    // configuration's locks come after the check's, so a configured lock wins.
    ASSERT_GE(locks.size(), expected.size());
    // Only the first four are compared because the second application adds more. The size
    // assertion above keeps begin() + 4 inside the vector.
    const std::vector<std::pair<UINT, WPARAM>> first(locks.begin(), locks.begin() + 4);
    EXPECT_EQ(first, expected);

    // An External click on a USB device stores "AURGLOB-Internal".
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-Headphone");
    m_audio.ClearRecords();
    panel.OnButtonClicked(panel.FindBoundButton(kSoundExternal));
    EXPECT_EQ(WrittenTexts("AURGLOB-Speaker Type"), std::vector<std::string>{"AURGLOB-Internal"});
}

// ---- Standby.

// A started-hidden panel hides and comes back hidden (its saved visibility),
// its tray icon going and coming; a watchdog start without the hidden
// switch leaves the shown window and its icon alone. The shown window is
// shown without activation: under the null driver an activation waits on
// the other test processes' windows.
TEST_F(SoundPanelTest, StandbySavesOnceAndRestoresTheSavedState)
{
    NuvShellState::Instance().m_trayIcon = true;
    for (bool startedHidden : {true, false})
    {
        SCOPED_TRACE(startedHidden ? "started hidden" : "watchdog, not hidden");
        RecordingTrayShell tray;
        // Made without a window because the tray shell has to be in place before Create, which
        // would otherwise put the icon into another shell. Initialize and Create then follow by
        // hand.
        NuvAuSoundMainPanel& panel = MakePanel(false);
        panel.SetTrayShell(&tray);
        ASSERT_TRUE(panel.Initialize(&m_layout, L"Application Window"));
        ASSERT_TRUE(panel.Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION));
        if (!startedHidden)
        {
            panel.Standby().Enable(false);
            ::ShowWindow(panel.GetWindow(), SW_SHOWNA);
        }
        Settle();
        NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
        // Both preferences start at the opposite of what entering standby should save. For the
        // panel started hidden, for example, the show state is 1 here and must be 0 afterwards, so
        // a save that never happens is noticed.
        preferences->SetInt(L"STANDBY_ENABLE_STATE", 0);
        preferences->SetInt(L"STANDBY_SHOW_STATE", startedHidden ? 1 : 0);
        m_audio.SetValue("AURGLOB-Global Enable", 1);
        m_audio.ClearRecords();
        tray.Clear();
        panel.SetStandby(NuvProcessingHold::Watchdog, true);
        // Processing is now off, as it is during standby. If the second call saved again, it would
        // store 0 and the panel would come back with processing off, so the saved 1 below proves
        // that the repeat was ignored.
        m_audio.SetValue("AURGLOB-Global Enable", 0);
        panel.SetStandby(NuvProcessingHold::Watchdog, true);
        EXPECT_TRUE(panel.Standby().IsInStandby());
        EXPECT_TRUE(panel.Standby().Switch().Wanted()) << "saved once, when entered";
        int enableState = -1;
        int showState = -1;
        preferences->GetInt(L"STANDBY_ENABLE_STATE", enableState, -1);
        preferences->GetInt(L"STANDBY_SHOW_STATE", showState, -1);
        EXPECT_EQ(enableState, 1);
        EXPECT_EQ(showState, startedHidden ? 0 : 1) << "the visibility when standby came";
        EXPECT_EQ(::IsWindowVisible(panel.GetWindow()) != FALSE, !startedHidden);
        EXPECT_EQ(tray.IconCount(), startedHidden ? 0 : 1);
        panel.SetStandby(NuvProcessingHold::Watchdog, false);
        EXPECT_FALSE(panel.Standby().IsInStandby());
        // One "0" on entering and one "1" on leaving. The repeated call in between adds no write.
        EXPECT_EQ(WrittenTexts("AURGLOB-Global Enable"), (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(::IsWindowVisible(panel.GetWindow()) != FALSE, !startedHidden) << "the saved visibility";
        EXPECT_EQ(tray.IconCount(), 1) << "the icon back, or never gone";
        // The icon's comings and goings; its tip follows Global Enable.
        std::vector<DWORD> calls;
        // Updates of the icon's tip are skipped, as their number depends on how often the state
        // changes. What remains is a removal and a new icon for the hidden panel, and nothing for
        // the shown one.
        for (const auto& call : tray.Calls())
            if (call.message != NIM_MODIFY)
                calls.push_back(call.message);
        EXPECT_EQ(calls, startedHidden ? (std::vector<DWORD>{NIM_DELETE, NIM_ADD}) : std::vector<DWORD>{});
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        // The panel goes before the recording tray shell does, since that is local to the pass and
        // the panel still refers to it.
        m_panel.reset();
    }
}

TEST_F(SoundPanelTest, ButtonsInStandbyShowTheWarningOnly)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    Settle();
    panel.SetWatchdogWarningText(L"Watchdog Warning");
    panel.SetStandby(NuvProcessingHold::Watchdog, true);
    m_audio.ClearRecords();
    DialogRecorder boxes(IDOK);
    // A button that the skin does not have is skipped, so the checks after the loop require at
    // least one warning and not one for each id.
    for (int32_t id : {kSoundPower, kSoundHeadphones, kSoundMusic, kSoundPresets, kSoundAdvanced})
    {
        if (NuvSkinnableButton* button = panel.FindBoundButton(id))
        {
            EXPECT_FALSE(panel.OnButtonClicked(button)) << id;
        }
    }
    EXPECT_FALSE(boxes.Dialogs().empty());
    // The first 16 characters are the length of "Watchdog Warning"; the box may add text after it.
    for (const auto& box : boxes.Dialogs())
        EXPECT_EQ(box.text.substr(0, 16), L"Watchdog Warning");
    EXPECT_TRUE(m_audio.Writes().empty());
    // Help is the exception: its click still succeeds in standby and opens one help path.
    EXPECT_TRUE(panel.OnButtonClicked(panel.FindBoundButton(kSoundHelp)));
    EXPECT_EQ(m_helpPaths.size(), 1u);
}

// ---- Meters.

TEST_F(SoundPanelTest, MetersReadTheSecondGroupAsPercent)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    // The low byte is the left level and the next byte the right one, each a share of 255. 0x33FF
    // gives left 0xFF = 255, which is 100 percent, and right 0x33 = 51, which is 20. 0x0080 gives
    // left 128, about 50.2, shown as 50.
    const std::tuple<uint64_t, int32_t, int32_t> cases[] = {{0x0000, 0, 0}, {0x0080, 50, 0}, {0x33FF, 100, 20}};
    for (const auto& [levels, left, right] : cases)
    {
        m_audio.SetMeterLevels(0, levels);
        panel.RefreshMeters();
        EXPECT_EQ(panel.LeftMeter().GetValue(), left) << levels;
        EXPECT_EQ(panel.RightMeter().GetValue(), right) << levels;
    }
}

// True when the meter timer fires within ms; every message is handled meanwhile.
bool MeterTimerWithin(HWND window, DWORD ms)
{
    // The timer message is dispatched before the loop ends, so when this returns true the meters
    // have already been refreshed and can be read at once. When it returns false, the full time
    // has passed with the other messages handled.
    bool fired = false;
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!fired && ::GetTickCount64() < end)
    {
        MSG message;
        // An empty queue costs a short sleep instead of a busy loop; the deadline is checked again
        // after it.
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::Sleep(5);
            continue;
        }
        fired = message.message == WM_TIMER && message.hwnd == window && message.wParam == kNuvMeterTimerId;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return fired;
}

TEST_F(SoundPanelTest, MetersFollowThePaintsOrTheirOwnTimer)
{
    const std::wstring skin = NUV_SKINS_DIR L"/AurelSound.zip";
    // The meters are refreshed in one of two ways or not at all. The normal layered window
    // refreshes them as it paints. The opaque low-rate window uses its timer and ignores paints. A
    // layered window switched to the low rate has neither, so its meters stay at 0.
    const struct
    {
        const wchar_t* name;
        const wchar_t* entry;
        bool lowFrameRate; // set on a layered window before it is created
        bool timer;
        bool paintRefreshes;
    } cases[] = {
        {L"layered sample skin", L"AurelSound.xml", false, false, true},
        {L"opaque LowFPS entry", L"AurelSound_LowFps.xml", false, true, false},
        {L"layered LowFPS", L"AurelSound.xml", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        NuvSkinningXMLSource layout;
        ASSERT_TRUE(layout.OpenFile(skin.c_str(), c.entry));
        // Built by hand instead of through MakePanel, because the layout differs by case and the
        // low frame rate has to be set between Initialize and Create.
        m_panel = std::make_unique<NuvAuSoundMainPanel>();
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        m_panel->SetAudioSystem(&m_audio);
        ASSERT_TRUE(m_panel->Initialize(&layout, L"Application Window"));
        if (c.lowFrameRate)
            m_panel->SetLowFrameRate(true);
        ASSERT_TRUE(m_panel->Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION));
        NuvAuSoundMainPanel& panel = *m_panel;
        EXPECT_EQ(panel.IsOpaque(), c.timer);

        m_audio.SetMeterLevels(0, 0x33FF);
        EXPECT_EQ(MeterTimerWithin(panel.GetWindow(), 200), c.timer);
        // 0x33FF reads as 100 on the left once a tick has come. Without a timer the meter keeps
        // its initial 0.
        const int32_t afterTimer = c.timer ? 100 : 0;
        EXPECT_EQ(panel.LeftMeter().GetValue(), afterTimer);
        // Paints alone, the timer stopped.
        ::KillTimer(panel.GetWindow(), kNuvMeterTimerId);
        // The level changes while the timer is stopped, so the source of the value shows: a
        // refresh by the paint gives 50 and 0, while a meter that ignores paints keeps 100 and 20
        // from the timer, or 0 and 0 if it had none.
        m_audio.SetMeterLevels(0, 0x0080);
        panel.Invalidate();
        ::UpdateWindow(panel.GetWindow());
        Settle();
        EXPECT_EQ(panel.LeftMeter().GetValue(), c.paintRefreshes ? 50 : afterTimer);
        EXPECT_EQ(panel.RightMeter().GetValue(), c.paintRefreshes ? 0 : (c.timer ? 20 : 0));

        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
        Settle();
    }
}

TEST_F(SoundPanelTest, DisableMetersHidesAndShowsThem)
{
    const std::wstring skin = NUV_SKINS_DIR L"/AurelSound.zip";
    // The fixture's layout is reopened with the low-rate entry before the panel is made, since
    // this is the entry whose meters run on a timer that can be seen to stop.
    ASSERT_TRUE(m_layout.OpenFile(skin.c_str(), L"AurelSound_LowFps.xml"));
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_TRUE(panel.IsLowFrameRate() && panel.IsOpaque());
    // Looks the item up anew at each call and asks its drawer. A missing item or drawer fails the
    // test with its name and counts as not visible, so no null pointer is used.
    auto visible = [&](const wchar_t* name)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningDrawer* drawer = nullptr;
        EXPECT_TRUE(m_layout.FindItem(name, item) && item && item->GetDrawer(drawer) && drawer) << name;
        return drawer && drawer->IsVisible();
    };
    // The timer has to be seen running first, or its absence after the meters are disabled would
    // prove nothing.
    EXPECT_TRUE(MeterTimerWithin(panel.GetWindow(), 200));

    Configure({{"CONFIG-Disable Meters", 1}});
    panel.LoadConfiguration();
    EXPECT_TRUE(panel.LeftMeter().GetState() & SkinStateHidden);
    EXPECT_TRUE(panel.RightMeter().GetState() & SkinStateHidden);
    EXPECT_FALSE(visible(L"Meter Background"));
    // Killed: no tick comes any more.
    EXPECT_FALSE(MeterTimerWithin(panel.GetWindow(), 300));

    // The entry is present with the value 0. It has to bring back all that the 1 took away: both
    // meters, their background and the timer.
    Configure({{"CONFIG-Disable Meters", 0}});
    panel.LoadConfiguration();
    EXPECT_FALSE(panel.LeftMeter().GetState() & SkinStateHidden);
    EXPECT_FALSE(panel.RightMeter().GetState() & SkinStateHidden);
    EXPECT_TRUE(visible(L"Meter Background"));
    EXPECT_TRUE(MeterTimerWithin(panel.GetWindow(), 200));
}

// ---- Help and About.

TEST_F(SoundPanelTest, HelpOpensTheTopicOfTheSkin)
{
    NuvShellState::Instance().m_helpFile = L"C:\\help\\aurel.chm";
    NuvAuSoundMainPanel& panel = MakePanel();
    ::SendMessageW(panel.GetWindow(), WM_HELP, 0, 0);
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, kNuvSysCommandHelp, 0);
    panel.OnButtonClicked(panel.FindBoundButton(kSoundHelp));
    ASSERT_EQ(m_helpPaths.size(), 3u);
    // All three ways in lead to the same path: the help file, then the topic page inside it, then
    // the window name after the ">".
    for (const auto& path : m_helpPaths)
        EXPECT_EQ(path, L"C:\\help\\aurel.chm::/html/aurelsound.htm>Main");

    // Without a skin there is no topic: the help file alone.
    m_helpPaths.clear();
    // This panel was never initialized, so it has no skin to name a topic, and it needs no window
    // to show help.
    NuvAuSoundMainPanel windowless;
    windowless.ShowHelp();
    ASSERT_EQ(m_helpPaths.size(), 1u);
    EXPECT_EQ(m_helpPaths[0], L"C:\\help\\aurel.chm");
}

TEST(AboutLink, OnlyWebAddressesOpen)
{
    // The scheme is matched without regard to case and must be followed by the two slashes, so
    // "http:" alone is refused. Local files are refused both as a file address and as a plain
    // path, because opening one could start a program.
    const std::pair<const wchar_t*, bool> cases[] = {{L"https://www.example.com/", true},
                                                     {L"HTTP://x", true},
                                                     {L"file:///C:/x.exe", false},
                                                     {L"C:\\windows\\notepad.exe", false},
                                                     {L"", false},
                                                     {L"http:", false}};
    for (const auto& [text, web] : cases)
        EXPECT_EQ(NuvIsWebAddress(text), web) << text;
}

// The callback is a plain function pointer and cannot capture, so the count lives outside the test
// and has to be reset for each pass.
int g_linkClicks = 0;
void CountLinkClick(void*)
{
    ++g_linkClicks;
}

TEST(AboutBox, TextsCallbackAndTheWaysItEnds)
{
    for (bool rightToLeft : {false, true})
    {
        SCOPED_TRACE(rightToLeft ? "RTL" : "LTR");
        NuvStringHandler::Instance().SetRightToLeft(rightToLeft);
        g_linkClicks = 0;
        DialogRecorder recorder(0);
        LONG_PTR dialogExStyle = 0;
        LONG_PTR staticExStyle = 0;
        // The answer runs while the box is open, which is the only time its window styles can be
        // read. The messages are posted, not sent, so they wait in the queue and are handled in
        // order by the box's own loop.
        recorder.Answer(
            [&](const DialogRecorder::Dialog& dialog)
            {
                dialogExStyle = ::GetWindowLongPtrW(dialog.window, GWL_EXSTYLE);
                staticExStyle = ::GetWindowLongPtrW(::GetDlgItem(dialog.window, 1000), GWL_EXSTYLE);
                // A click on the link, one on the information text, Esc's
                // IDCANCEL, the link again (so the box stayed open), then the
                // close box.
                ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
                ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(0xFFFF, 0), 0);
                ::PostMessageW(dialog.window, WM_COMMAND, IDCANCEL, 0);
                ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
                ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                return 0;
            });
        NuvAurelAboutBox box(::GetModuleHandleW(nullptr), nullptr, &CountLinkClick, nullptr);
        EXPECT_EQ(box.Show(L"Aurel Sound", L"Info text", L"www.example.com"), 0);
        ASSERT_EQ(recorder.Dialogs().size(), 1u);
        const auto& dialog = recorder.Dialogs().front();
        EXPECT_EQ(dialog.caption, L"Aurel Sound");
        std::map<int, std::wstring> texts;
        // The texts are keyed by control id: -1 is the information text, which is why its click
        // above is posted with 0xFFFF, and 1000 is the link.
        for (const auto& child : dialog.children)
            texts[child.id] = child.text;
        EXPECT_EQ(texts[-1], L"Info text");
        EXPECT_EQ(texts[1000], L"www.example.com");
        EXPECT_EQ(g_linkClicks, 2) << "one per link click; IDCANCEL left the box open";
        EXPECT_EQ((dialogExStyle & WS_EX_LAYOUTRTL) != 0, rightToLeft);
        EXPECT_EQ((staticExStyle & WS_EX_LAYOUTRTL) != 0, rightToLeft);
    }
    // The string handler is shared by the whole process, so the reading direction is put back for
    // the tests that follow.
    NuvStringHandler::Instance().SetRightToLeft(false);

    // An empty title keeps the template's.
    DialogRecorder recorder(0);
    recorder.Answer(
        [](const DialogRecorder::Dialog& dialog)
        {
            ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
            return 0;
        });
    NuvAurelAboutBox box(::GetModuleHandleW(nullptr), nullptr, nullptr, nullptr);
    box.Show(L"", L"x", L"y");
    ASSERT_EQ(recorder.Dialogs().size(), 1u);
    EXPECT_EQ(recorder.Dialogs().front().caption, L"About");
}

TEST_F(SoundPanelTest, ShowAboutBodyDefaultsAndDisabledPanel)
{
    // The version and product texts are shared shell state that ShowAbout reads when it builds the
    // body, so they are set before the box is opened.
    NuvShellState::Instance().m_versionText = L"Panel version: 1.2.3.4  APO: 2.0.9.0";
    for (const wchar_t* product : {L"", L"Product version: 5.6"})
    {
        SCOPED_TRACE(testing::Message() << "product '" << product << "'");
        NuvShellState::Instance().m_productVersionText = product;
        NuvAuSoundMainPanel& panel = MakePanel();
        bool panelDisabled = false;
        DialogRecorder recorder(0);
        recorder.Answer(
            [&](const DialogRecorder::Dialog& dialog)
            {
                // Read while the box is open: the owner must be disabled for the box to be modal.
                // The check after the box has closed shows that it was enabled again.
                panelDisabled = !::IsWindowEnabled(panel.GetWindow());
                ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
                ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
                return 0;
            });
        ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, kNuvSysCommandAbout, 0);
        ASSERT_EQ(recorder.Dialogs().size(), 1u);
        const auto& dialog = recorder.Dialogs().front();
        wchar_t title[256] = {};
        ::GetWindowTextW(panel.GetWindow(), title, 256);
        EXPECT_EQ(dialog.caption, title);
        INuvSkinningItem* info = nullptr;
        ASSERT_TRUE(m_layout.FindItem(L"About Info", info) && info && info->GetText());
        // The expected body is the skin's text, an empty line, the product line if there is one,
        // and the version line. Without a product no blank gap is left in its place. The line
        // breaks are "\n\r" in that order, and the comparison is exact.
        std::wstring body = std::wstring(info->GetText()) + L"\n\r\n\r";
        if (*product)
            body += std::wstring(product) + L"\n\r";
        body += L"Panel version: 1.2.3.4  APO: 2.0.9.0";
        std::map<int, std::wstring> texts;
        for (const auto& child : dialog.children)
            texts[child.id] = child.text;
        EXPECT_EQ(texts[-1], body);
        EXPECT_EQ(texts[1000], L"www.example.com");
        EXPECT_TRUE(panelDisabled);
        EXPECT_TRUE(::IsWindowEnabled(panel.GetWindow()));
        // The link shows a short address, but the click opens the full one, so the text and the
        // target come from separate places in the skin.
        EXPECT_EQ(m_opened, std::vector<std::wstring>{L"https://www.example.com/"});
        // Emptied so that the next pass counts its own click, and so that the check without a skin
        // at the end finds nothing from here.
        m_opened.clear();
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
    }

    // Without a skin: the built-in texts.
    NuvShellState::Instance().m_productVersionText.clear();
    DialogRecorder recorder(0);
    recorder.Answer(
        [](const DialogRecorder::Dialog& dialog)
        {
            ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
            ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
            return 0;
        });
    // With no skin the text of the link is still shown, but there is no target, so the same click
    // opens nothing. The box also has no panel window as its owner here.
    NuvAuSoundMainPanel windowless;
    windowless.ShowAbout();
    ASSERT_EQ(recorder.Dialogs().size(), 1u);
    std::map<int, std::wstring> texts;
    for (const auto& child : recorder.Dialogs().front().children)
        texts[child.id] = child.text;
    EXPECT_EQ(texts[-1], L"Copyright (C) Nuv Labs.\n\r\n\rPanel version: 1.2.3.4  APO: 2.0.9.0");
    EXPECT_EQ(texts[1000], L"www.example.com");
    EXPECT_TRUE(m_opened.empty()) << "no skin, no link target";
}
} // namespace
