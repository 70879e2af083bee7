// The Sound panel's speaker rules over plain values: what the machine
// configuration reads as, the locks it posts, the buttons each unlock mode
// enables, the jack rule and the reads it asks for, the effective speaker, a
// new speaker choice, the speaker a lock moves and the DAV panel's pair rule.
// Pure logic: also built natively under the sanitizers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NuvPanelSelection.h"
#include "NuvSoundSpeakerRules.h"

namespace
{
// The tests below expect these texts to carry the indices Internal 1, Headphone 2, External 3,
// Internal Surround 4 and External Surround 5. The order of declaration here is not the order of
// the indices.
constexpr const char* kInternal = "AURGLOB-Internal";
constexpr const char* kSurround = "AURGLOB-Internal Surround";
constexpr const char* kExternal = "AURGLOB-External";
constexpr const char* kHeadphone = "AURGLOB-Headphone";
constexpr const char* kExternalSurround = "AURGLOB-External Surround";

using Mode = NuvSpeakerUnlockMode;
using Enable = NuvButtonEnable;

// Null becomes "no value", while an empty string stays a value. The rules tell the two apart: in
// the jack-driven mode an empty hive text enables the headphone button, an unknown one leaves it
// as it is.
std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// A null text stands for a hive that does not know the speaker, so the table rows can spell both
// cases with a plain pointer.
std::optional<NuvUTSControlValue> SpeakerValue(const char* text)
{
    if (!text)
        return std::nullopt;
    return NuvUTSControlValue("AURGLOB-Speaker Type", text);
}

// The override carries a different name from the hive's speaker. The jack rule may copy its text
// into the result but must keep the result's own name, which TheJackRule checks.
std::optional<NuvUTSControlValue> OverrideValue(const char* text)
{
    if (!text)
        return std::nullopt;
    return NuvUTSControlValue("CUSTOAS-Override Speaker Type", text);
}

// Builds the configuration directly, without the reader, so a rule test does not depend on how
// integers are parsed. The unlock mode counts as given even for Mode::None, unlike a configuration
// read from no values at all.
NuvSoundConfiguration Configuration(Mode mode, bool surround = false, bool hideExternal = false,
                                    const char* defaultJack = "")
{
    NuvSoundConfiguration configuration;
    configuration.unlockMode = mode;
    configuration.unlockModeGiven = true;
    configuration.internalSurroundAllowed = surround;
    configuration.hideExternalSpeakers = hideExternal;
    configuration.defaultJackSpeaker = defaultJack;
    return configuration;
}

// ---- The configuration.

TEST(SoundSpeakerRules, AMissingPresetValueKeepsItsReset)
{
    // An empty value list must leave the reset state. The steadvol permission has three states, so
    // a missing value reads as nullopt and not as false, and a missing unlock value also leaves
    // unlockModeGiven false.
    const NuvSoundConfiguration read = NuvReadSoundConfiguration({});
    EXPECT_EQ(read.unlockMode, Mode::None);
    EXPECT_FALSE(read.unlockModeGiven);
    EXPECT_FALSE(read.internalSurroundAllowed);
    EXPECT_EQ(read.defaultJackSpeaker, "");
    EXPECT_EQ(read.steadvolInternalAllowed, std::nullopt);
    EXPECT_FALSE(read.hideExternalSpeakers);
    EXPECT_FALSE(read.disableMeters);
    EXPECT_FALSE(read.desktopSystem);
    EXPECT_EQ(read.korvia, NuvKorviaMode::Off);
}

struct IntReadRow
{
    const char* name;
    int32_t value;
    // The one member the value moves, as text.
    const char* read;
};

// Describes the difference from a default-constructed configuration, appending one word group per
// moved member in a fixed order. A value that moved a second member by mistake would lengthen the
// text and fail the row.
std::string WhatMoved(const NuvSoundConfiguration& c)
{
    const NuvSoundConfiguration reset;
    std::string moved;
    // Tests the flag as well as the mode, because a given value of 0 leaves the mode at None and
    // changes the flag alone. That case must still read as "unlock 0 ".
    if (c.unlockModeGiven != reset.unlockModeGiven || c.unlockMode != reset.unlockMode)
        moved += "unlock " + std::to_string(static_cast<int32_t>(c.unlockMode)) + " ";
    if (c.internalSurroundAllowed)
        moved += "surround ";
    // Asks whether the optional holds a value, not whether that value is true. Otherwise an
    // explicit "off" would look the same as a setting that was not given.
    if (c.steadvolInternalAllowed)
        moved += *c.steadvolInternalAllowed ? "steadvol on " : "steadvol off ";
    if (c.hideExternalSpeakers)
        moved += "hide external ";
    if (c.disableMeters)
        moved += "no meters ";
    if (c.desktopSystem)
        moved += "desktop ";
    if (c.korvia != reset.korvia)
        moved += "korvia " + std::to_string(static_cast<int32_t>(c.korvia)) + " ";
    return moved;
}

TEST(SoundSpeakerRules, ConfigurationIntegersReadAsTheirModes)
{
    // Each name has its own conversion. Surround takes any non-zero value, so -5 turns it on; the
    // steadvol button takes exactly 1, so 2 reads as off; Korvia keeps 2 and reads other non-zero
    // values as 1; an unlock value outside 1 and 2 gives no mode.
    const IntReadRow rows[] = {
        {"CONFIG-Unlock Speakers", 1, "unlock 1 "},
        {"CONFIG-Unlock Speakers", 2, "unlock 2 "},
        // Given, so the flag is written and the unlock applies, but no mode.
        {"CONFIG-Unlock Speakers", 0, "unlock 0 "},
        {"CONFIG-Unlock Speakers", 3, "unlock 0 "},
        {"CONFIG-Unlock Speakers", -1, "unlock 0 "},
        {"CONFIG-Internal Surround", 1, "surround "},
        {"CONFIG-Internal Surround", -5, "surround "},
        {"CONFIG-Internal Surround", 0, ""},
        {"CONFIG-Steadvol Internal Button", 1, "steadvol on "},
        {"CONFIG-Steadvol Internal Button", 0, "steadvol off "},
        {"CONFIG-Steadvol Internal Button", 2, "steadvol off "},
        {"CONFIG-Hide External Speakers", 1, "hide external "},
        {"CONFIG-Hide External Speakers", 0, ""},
        {"CONFIG-Disable Meters", 7, "no meters "},
        {"CONFIG-Desktop System", 1, "desktop "},
        {"CONFIG-Korvia", 1, "korvia 1 "},
        {"CONFIG-Korvia", 2, "korvia 2 "},
        {"CONFIG-Korvia", 3, "korvia 1 "},
        {"CONFIG-Korvia", -1, "korvia 1 "},
        {"CONFIG-Korvia", 0, ""},
        // Names compare exactly.
        {"CONFIG-korvia", 1, ""},
    };
    for (const IntReadRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.name << " = " << row.value);
        // One name per read, so whatever moved can only come from this row's value.
        const NuvSoundConfiguration read = NuvReadSoundConfiguration({{row.name, row.value}});
        EXPECT_EQ(WhatMoved(read), row.read);
        const bool unlock = std::string(row.name) == "CONFIG-Unlock Speakers";
        EXPECT_EQ(read.unlockModeGiven, unlock);
    }
}

TEST(SoundSpeakerRules, ARepeatedNameReadsAsThePanelAlwaysHas)
{
    // The integers take the first value of a name, the jack speaker the last.
    const NuvSoundConfiguration read = NuvReadSoundConfiguration({{"CONFIG-Unlock Speakers", 2},
                                                                  {"CONFIG-Default Jack Speaker", kExternal},
                                                                  {"CONFIG-Unlock Speakers", 1},
                                                                  {"CONFIG-Default Jack Speaker", kHeadphone}});
    // The value 2 comes before 1 in the list, and 2 is the jack-driven mode. For the jack speaker,
    // Headphone comes after External and replaces it.
    EXPECT_EQ(read.unlockMode, Mode::JackDriven);
    EXPECT_EQ(read.defaultJackSpeaker, kHeadphone);
}

struct LockRow
{
    const char* name;
    bool desktop;
    int32_t korvia;
    bool hideExternal;
    bool game;
    bool internal;
    bool external;
};

// The locks are independent of each other. Korvia mode 1 locks game content on any machine, a
// desktop locks the internal speakers, and the external speakers are locked either by the hide
// setting or by Korvia on a machine that is not a desktop.
TEST(SoundSpeakerRules, TheConfigurationsLocks)
{
    const LockRow rows[] = {
        {"nothing", false, 0, false, false, false, false},
        {"notebook Korvia 1", false, 1, false, true, false, true},
        {"notebook Korvia 2", false, 2, false, false, false, true},
        {"notebook Korvia 3", false, 3, false, true, false, true},
        {"desktop", true, 0, false, false, true, false},
        {"desktop Korvia 1", true, 1, false, true, true, false},
        {"desktop Korvia 2", true, 2, false, false, true, false},
        {"hide external", false, 0, true, false, false, true},
        {"desktop hide external", true, 0, true, false, true, true},
        {"desktop Korvia 2 hide external", true, 2, true, false, true, true},
    };
    for (const LockRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Goes through the reader so that raw values are covered too: Korvia 3 is read as mode 1
        // and therefore locks game content, which mode 2 does not. The zeros are passed explicitly
        // and must behave like missing values.
        const NuvSoundConfiguration read =
            NuvReadSoundConfiguration({{"CONFIG-Desktop System", row.desktop ? 1 : 0},
                                       {"CONFIG-Korvia", row.korvia},
                                       {"CONFIG-Hide External Speakers", row.hideExternal ? 1 : 0}});
        const NuvConfigurationLocks locks = NuvLocksOfConfiguration(read);
        EXPECT_EQ(locks.gameContent, row.game);
        EXPECT_EQ(locks.internalSpeakers, row.internal);
        EXPECT_EQ(locks.externalSpeakers, row.external);
    }
}

// The result is a 0 or 1 switch and not the mode's number: JackDriven reads from the configuration
// value 2, but its flag is 1.
TEST(SoundSpeakerRules, OnlyTheJackDrivenModeSetsTheApoSwitch)
{
    EXPECT_EQ(NuvUnlockSpeakersFlag(Mode::None), 0u);
    EXPECT_EQ(NuvUnlockSpeakersFlag(Mode::AllButtons), 0u);
    EXPECT_EQ(NuvUnlockSpeakersFlag(Mode::JackDriven), 1u);
}

// ---- The speaker buttons.

struct EnableRow
{
    Mode mode;
    const char* hive; // null: the hive does not know it
    // Keep is a third answer beside Enable and Disable: the rule has no say over the button.
    Enable headphones;
    Enable external;
    Enable internal;
};

// Without a mode nothing is touched, and AllButtons enables all three whatever the hive holds. In
// the jack-driven mode the internal button is disabled in every row, while the other two follow
// the hive: disabled for either internal speaker, enabled for any other text, even an empty one,
// and kept when the hive does not know it.
TEST(SoundSpeakerRules, EachUnlockModeEnablesItsButtons)
{
    const EnableRow rows[] = {
        {Mode::None, kInternal, Enable::Keep, Enable::Keep, Enable::Keep},
        {Mode::None, nullptr, Enable::Keep, Enable::Keep, Enable::Keep},
        {Mode::AllButtons, kInternal, Enable::Enable, Enable::Enable, Enable::Enable},
        {Mode::AllButtons, nullptr, Enable::Enable, Enable::Enable, Enable::Enable},
        {Mode::JackDriven, kInternal, Enable::Disable, Enable::Disable, Enable::Disable},
        {Mode::JackDriven, kSurround, Enable::Disable, Enable::Disable, Enable::Disable},
        {Mode::JackDriven, kExternal, Enable::Enable, Enable::Enable, Enable::Disable},
        {Mode::JackDriven, kHeadphone, Enable::Enable, Enable::Enable, Enable::Disable},
        {Mode::JackDriven, "", Enable::Enable, Enable::Enable, Enable::Disable},
        {Mode::JackDriven, nullptr, Enable::Keep, Enable::Keep, Enable::Disable},
    };
    for (const EnableRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int32_t>(row.mode) << " hive "
                                        << (row.hive ? row.hive : "-"));
        const NuvSpeakerButtonEnables enables = NuvSpeakerUnlockEnables(row.mode, Text(row.hive));
        EXPECT_EQ(enables.headphones, row.headphones);
        EXPECT_EQ(enables.external, row.external);
        EXPECT_EQ(enables.internal, row.internal);
    }
}

TEST(SoundSpeakerRules, TheInternalButtonAndTheOverride)
{
    EXPECT_STREQ(NuvInternalSpeakerText(Configuration(Mode::None)), kInternal);
    EXPECT_STREQ(NuvInternalSpeakerText(Configuration(Mode::None, true)), kSurround);

    // Only a speaker that is known and not internal is worth remembering. An empty text and an
    // unknown speaker both count as nothing to remember, unlike in the button rule, where they
    // differ.
    const std::pair<const char*, bool> rows[] = {
        {kExternal, true}, {kHeadphone, true}, {kExternalSurround, true}, {kInternal, false},
        {kSurround, false}, {"", false},      {nullptr, false},
    };
    for (const auto& [hive, remembered] : rows)
    {
        SCOPED_TRACE(hive ? hive : "-");
        EXPECT_EQ(NuvRemembersSpeakerOverride(Text(hive)), remembered);
    }
}

// ---- The jack rule.

struct JackRow
{
    std::optional<int32_t> jack;
    Mode mode;
    bool surround;
    bool hideExternal;
    const char* defaultJack;
    const char* hive;     // null: unknown
    const char* override; // null: none
    // False does not mean the out value was left alone: outside the jack-driven mode the rule
    // writes the internal speaker and still returns false. The speaker field below tells whether
    // the text was written.
    bool result;
    const char* speaker;  // the out text; null: left as given
    // The integer expected beside the text, 0 where the text is no known speaker, as with "other"
    // or the untouched "given".
    int32_t index;
};

// The steps build on each other. With jack 1 and no configured jack speaker the rule starts from
// External; a Headphone override then replaces it, giving index 2. If the configured jack speaker
// is internal, the same override is not applied and the rule gives way, leaving the text as given.
TEST(SoundSpeakerRules, TheJackRule)
{
    const JackRow rows[] = {
        // Unplugged: the internal speakers, standing only in the jack-driven mode.
        {0, Mode::None, false, false, "", kExternal, nullptr, false, kInternal, 1},
        {0, Mode::AllButtons, true, false, "", kExternal, nullptr, false, kSurround, 4},
        {0, Mode::JackDriven, false, false, "", kExternal, kHeadphone, true, kInternal, 1},
        {0, Mode::JackDriven, true, false, "", kExternal, nullptr, true, kSurround, 4},
        // Jack-driven without a jack state: unplugged.
        {std::nullopt, Mode::JackDriven, false, false, "", kExternal, nullptr, true, kInternal, 1},
        // Outside the jack-driven mode the jack does not count.
        {1, Mode::None, false, false, "", kExternal, nullptr, false, kInternal, 1},
        {7, Mode::AllButtons, false, false, "", kExternal, nullptr, false, kInternal, 1},
        // Plugged: hidden external speakers mean headphones, else the
        // configured jack speaker, else External.
        {1, Mode::JackDriven, false, false, "", kInternal, nullptr, true, kExternal, 3},
        {1, Mode::JackDriven, false, true, kExternal, kInternal, nullptr, true, kHeadphone, 2},
        {1, Mode::JackDriven, false, false, kHeadphone, kInternal, nullptr, true, kHeadphone, 2},
        {1, Mode::JackDriven, false, false, kInternal, kExternal, nullptr, false, nullptr, 0},
        {1, Mode::JackDriven, false, false, kSurround, kExternal, kHeadphone, false, nullptr, 0},
        // The remembered override wins over a speaker that is not internal.
        {1, Mode::JackDriven, false, false, "", kInternal, kHeadphone, true, kHeadphone, 2},
        {1, Mode::JackDriven, false, false, "", kInternal, kInternal, false, kInternal, 1},
        // External Surround stands even where the override is no speaker.
        {1, Mode::JackDriven, false, false, kExternalSurround, kInternal, nullptr, true, kExternalSurround, 5},
        {1, Mode::JackDriven, false, false, kExternalSurround, kInternal, "other", true, "other", 0},
        // Any other state: the hive's speaker.
        {7, Mode::JackDriven, false, false, "", kExternal, nullptr, true, kExternal, 3},
        {-1, Mode::JackDriven, false, false, "", kHeadphone, nullptr, true, kHeadphone, 2},
        {7, Mode::JackDriven, false, false, "", kInternal, kHeadphone, false, nullptr, 0},
        {7, Mode::JackDriven, false, false, "", nullptr, nullptr, false, "", 0},
        {7, Mode::JackDriven, false, false, "", nullptr, kExternal, true, kExternal, 3},
    };
    for (const JackRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "jack " << (row.jack ? std::to_string(*row.jack) : "-") << " mode "
                                        << static_cast<int32_t>(row.mode) << " surround " << row.surround
                                        << " hide " << row.hideExternal << " default '" << row.defaultJack
                                        << "' hive " << (row.hive ? row.hive : "-") << " override "
                                        << (row.override ? row.override : "-"));
        const NuvJackRuleReads reads{row.jack, SpeakerValue(row.hive), OverrideValue(row.override)};
        const NuvSoundConfiguration configuration =
            Configuration(row.mode, row.surround, row.hideExternal, row.defaultJack);
        // A text that is no speaker, with the integer set to 0, makes an untouched result
        // recognisable: a row whose speaker is null must still read "given" with index 0
        // afterwards.
        NuvUTSControlValue out("AURGLOB-Speaker Type", "given");
        out.m_intValue = 0;
        EXPECT_EQ(NuvResolveJackSpeaker(configuration, reads, out), row.result);
        EXPECT_EQ(out.m_name, "AURGLOB-Speaker Type");
        EXPECT_EQ(out.m_textValue, row.speaker ? row.speaker : "given");
        EXPECT_EQ(out.m_intValue, row.index);
        // The value may claim to be an integer only when its text matched a speaker. A text such
        // as "other" has to stay text only.
        EXPECT_EQ(out.IsInteger(), row.index != 0);

        // Where the rule says it does not use the hive's speaker, the panel
        // does not read it: the answer must be the same without it.
        if (!NuvJackRuleUsesHiveSpeaker(configuration, row.jack))
        {
            // Only the hive's speaker is removed; the jack state and the override stay, so a
            // different answer could come from nothing else.
            NuvJackRuleReads unread = reads;
            unread.hiveSpeaker.reset();
            NuvUTSControlValue alone("AURGLOB-Speaker Type", "given");
            alone.m_intValue = 0;
            EXPECT_EQ(NuvResolveJackSpeaker(configuration, unread, alone), row.result);
            EXPECT_EQ(alone.m_textValue, out.m_textValue);
            EXPECT_EQ(alone.m_intValue, out.m_intValue);
        }
    }
    // Only a state other than unplugged and plugged, in the jack-driven mode.
    const NuvSoundConfiguration jackDriven = Configuration(Mode::JackDriven, false, false, "");
    EXPECT_TRUE(NuvJackRuleUsesHiveSpeaker(jackDriven, 7));
    EXPECT_TRUE(NuvJackRuleUsesHiveSpeaker(jackDriven, -1));
    for (const std::optional<int32_t> jack : {std::optional<int32_t>(0), std::optional<int32_t>(1),
                                              std::optional<int32_t>()})
        EXPECT_FALSE(NuvJackRuleUsesHiveSpeaker(jackDriven, jack));
    // State 7 is the one that needs the hive's speaker in the jack-driven mode, so a false here is
    // due to the mode alone.
    for (const Mode mode : {Mode::None, Mode::AllButtons})
        EXPECT_FALSE(NuvJackRuleUsesHiveSpeaker(Configuration(mode, false, false, ""), 7));
}

// Which reads the jack rule asks for, in order: each hive read is a driver
// request with the kernel back end, so one too many is a fault too.
struct ReadRow
{
    Mode mode;
    // Set when the caller wants the effective speaker. That answer starts from the hive's speaker,
    // so it is read in either kind of mode, even where the jack rule itself has no use for it.
    bool effectiveSpeaker;
    std::optional<int32_t> jack; // none: the hive does not know it
    // Compared as a whole list, so a wrong order and a repeated read both fail, not only a missing
    // one.
    std::vector<std::string> asked;
    bool overrideAsked;
};

TEST(SoundSpeakerRules, TheJackRuleAsksOnlyForWhatItUses)
{
    const std::string speaker = "AURGLOB-Speaker Type";
    const std::string jack = "GPAPO-Jack Plugged";
    const ReadRow rows[] = {
        // Outside the jack-driven mode neither the jack nor the override.
        {Mode::None, false, 1, {}, false},
        {Mode::AllButtons, false, 7, {}, false},
        {Mode::None, true, 7, {speaker}, false},
        // Jack-driven: the jack and the override; the hive's speaker only
        // for a jack state that is neither unplugged nor plugged.
        {Mode::JackDriven, false, 0, {jack}, true},
        {Mode::JackDriven, false, 1, {jack}, true},
        {Mode::JackDriven, false, std::nullopt, {jack}, true},
        {Mode::JackDriven, false, 7, {jack, speaker}, true},
        {Mode::JackDriven, false, -1, {jack, speaker}, true},
        // The effective speaker reads the hive's speaker first, and once.
        {Mode::JackDriven, true, 1, {speaker, jack}, true},
        {Mode::JackDriven, true, 7, {speaker, jack}, true},
    };
    for (const ReadRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int32_t>(row.mode) << " effective "
                                        << row.effectiveSpeaker << " jack "
                                        << (row.jack ? std::to_string(*row.jack) : "-"));
        std::vector<std::string> asked;
        bool overrideAsked = false;
        NuvJackRuleSources sources;
        // Records the name before answering, so a read that finds nothing is counted as well.
        // Every name other than the jack's is answered with the External speaker.
        sources.hiveValue = [&](const char* name) -> std::optional<NuvUTSControlValue> {
            asked.emplace_back(name);
            if (jack == name)
                return row.jack ? std::optional<NuvUTSControlValue>(NuvUTSControlValue(name, *row.jack))
                                : std::nullopt;
            return NuvUTSControlValue(name, kExternal);
        };
        // A callback and not a ready value, so the test can tell an override that was never asked
        // for from one that was asked for and then ignored.
        sources.overrideSpeaker = [&] {
            overrideAsked = true;
            return OverrideValue(kHeadphone);
        };
        const NuvJackRuleReads reads = NuvReadJackRule(Configuration(row.mode), row.effectiveSpeaker, sources);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(overrideAsked, row.overrideAsked);
        // Outside the jack-driven mode the state must stay empty although the row holds one, for
        // example jack 7 with AllButtons.
        EXPECT_EQ(reads.jackState, row.mode == Mode::JackDriven ? row.jack : std::nullopt);
        // In the jack-driven mode the jack is asked for in every row, so a second name means the
        // speaker was read too. In the other modes the speaker is the only name that can appear,
        // so one is enough.
        EXPECT_EQ(reads.hiveSpeaker.has_value(), row.asked.size() > (row.mode == Mode::JackDriven ? 1u : 0u));
        EXPECT_EQ(reads.overrideSpeaker.has_value(), row.overrideAsked);
    }
}

TEST(SoundSpeakerRules, OnlyTheJackDrivenModeKeepsTheOverride)
{
    for (const Mode mode : {Mode::None, Mode::AllButtons, Mode::JackDriven})
    {
        SCOPED_TRACE(static_cast<int32_t>(mode));
        bool asked = false;
        // The hive's answer is External, which the text rule would remember, so the mode alone
        // decides the outcome here. The lambda notes the call because the hive must not be read
        // when the mode already settles the answer.
        const bool kept = NuvRemembersSpeakerOverride(Configuration(mode), [&] {
            asked = true;
            return Text(kExternal);
        });
        EXPECT_EQ(kept, mode == Mode::JackDriven);
        EXPECT_EQ(asked, mode == Mode::JackDriven) << "the hive is asked only where the override counts";
    }
    const auto internal = [] { return Text(kInternal); };
    // The mode is necessary but not sufficient: with an internal speaker in the hive there is
    // nothing to keep, even in the jack-driven mode.
    EXPECT_FALSE(NuvRemembersSpeakerOverride(Configuration(Mode::JackDriven), internal));
}

TEST(SoundSpeakerRules, TheValueLeftAsGivenStillTakesItsIndex)
{
    // The rule gives way (a plugged jack whose speaker is internal), yet the
    // given speaker's integer follows its text.
    NuvUTSControlValue out("AURGLOB-Speaker Type", kHeadphone);
    // Jack 1 with Internal as the configured jack speaker and no override makes the rule return
    // false without writing a text. The integer is still derived afterwards from the Headphone
    // text the caller passed in, giving 2.
    EXPECT_FALSE(NuvResolveJackSpeaker(Configuration(Mode::JackDriven, false, false, kInternal), {1, {}, {}}, out));
    EXPECT_EQ(out.m_textValue, kHeadphone);
    EXPECT_TRUE(out.IsInteger());
    EXPECT_EQ(out.m_intValue, 2);
}

// ---- The effective speaker and a new choice.

struct EffectiveRow
{
    Mode mode;
    bool surround;
    bool usb;
    std::optional<int32_t> jack;
    // A whole value and not just a text, so that rows can hold a value with only an integer or one
    // whose text is no known speaker.
    std::optional<NuvUTSControlValue> hive;
    const char* speaker;
    int32_t index;
};

// The device rule has the last word over the jack rule. On a USB device with jack 0 and Headphone
// in the hive, the jack rule answers Internal, and since such a device has no internal speakers
// the effective speaker becomes External, index 3.
TEST(SoundSpeakerRules, TheEffectiveSpeaker)
{
    NuvUTSControlValue integerOnly("AURGLOB-Speaker Type", 5);
    NuvUTSControlValue unknownText("AURGLOB-Speaker Type", "AURGLOB-Custom");
    // Keeps an unknown text apart from an unknown speaker: this value yields its own text with
    // index 0, whereas no hive value at all yields an empty text with index 3, External.
    unknownText.m_intValue = 0;
    const EffectiveRow rows[] = {
        // The hive's speaker, by its text, or by its integer.
        {Mode::None, false, false, 1, SpeakerValue(kHeadphone), kHeadphone, 2},
        {Mode::None, false, false, 0, integerOnly, "", 5},
        {Mode::None, false, false, 0, unknownText, "AURGLOB-Custom", 0},
        {Mode::None, false, false, 0, std::nullopt, "", 3},
        // Internal surround allowed: Internal means Internal Surround.
        {Mode::None, true, false, 0, SpeakerValue(kInternal), kSurround, 4},
        {Mode::None, true, false, 0, SpeakerValue(kExternal), kExternal, 3},
        // A USB device has no internal speakers.
        {Mode::None, false, true, 0, SpeakerValue(kInternal), kExternal, 3},
        {Mode::None, true, true, 0, SpeakerValue(kSurround), kExternal, 3},
        {Mode::None, false, true, 0, SpeakerValue(kHeadphone), kHeadphone, 2},
        // Jack-driven, unplugged: internal (or internal surround) whatever
        // the hive holds.
        {Mode::JackDriven, false, false, 0, SpeakerValue(kExternal), kInternal, 1},
        {Mode::JackDriven, true, false, 0, SpeakerValue(kHeadphone), kSurround, 4},
        {Mode::JackDriven, false, true, 0, SpeakerValue(kHeadphone), kExternal, 3},
        // Plugged: the jack's speaker.
        {Mode::JackDriven, false, false, 1, SpeakerValue(kInternal), kExternal, 3},
        {Mode::JackDriven, false, false, 1, std::nullopt, kExternal, 3},
    };
    for (const EffectiveRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int32_t>(row.mode) << " surround " << row.surround
                                        << " usb " << row.usb << " jack " << (row.jack ? *row.jack : -9)
                                        << " hive " << (row.hive ? row.hive->m_textValue : "-"));
        // The empty third read means no remembered override, so a plugged jack resolves to
        // External in these rows.
        const NuvEffectiveSpeaker effective =
            NuvEffectiveSpeakerOf(Configuration(row.mode, row.surround), row.usb, {row.jack, row.hive, {}});
        EXPECT_EQ(effective.text, row.speaker);
        EXPECT_EQ(effective.index, row.index);
    }
}

struct ChangeRow
{
    Mode mode;
    bool usb;
    int32_t jack;
    const char* override;
    const char* chosen;
    // True when the stored speaker differs from the chosen one, which tells the caller that its
    // choice was replaced.
    bool changed;
    const char* stored;
};

// For USB this is the reverse of the effective speaker: the External button stores Internal, and a
// stored Internal is shown as External. Changing one side without the other would make the button
// select something else. With an Internal override and jack 1 the jack rule gives way, so a
// Headphone choice stands unchanged.
TEST(SoundSpeakerRules, ANewSpeakerChoice)
{
    const ChangeRow rows[] = {
        {Mode::None, false, 0, nullptr, kExternal, false, kExternal},
        {Mode::None, false, 0, nullptr, kHeadphone, false, kHeadphone},
        // A USB device's External Speakers button stores Internal.
        {Mode::None, true, 0, nullptr, kExternal, true, kInternal},
        {Mode::None, true, 0, nullptr, kHeadphone, false, kHeadphone},
        // Jack-driven: the jack's speaker replaces a differing choice.
        {Mode::JackDriven, false, 0, nullptr, kHeadphone, true, kInternal},
        {Mode::JackDriven, false, 0, nullptr, kInternal, false, kInternal},
        {Mode::JackDriven, true, 0, nullptr, kExternal, true, kInternal},
        {Mode::JackDriven, false, 1, nullptr, kInternal, true, kExternal},
        {Mode::JackDriven, false, 1, kHeadphone, kExternal, true, kHeadphone},
        {Mode::JackDriven, false, 1, kInternal, kHeadphone, false, kHeadphone},
    };
    for (const ChangeRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int32_t>(row.mode) << " usb " << row.usb
                                        << " jack " << row.jack << " override "
                                        << (row.override ? row.override : "-") << " chosen " << row.chosen);
        std::string speaker = row.chosen;
        // The speaker string is both input and output. The hive's External speaker has no effect
        // in these rows, since their jack states are 0 and 1 and the jack rule reads the hive only
        // for other states.
        EXPECT_EQ(NuvApplySpeakerChangeRules(Configuration(row.mode), row.usb,
                                             {row.jack, SpeakerValue(kExternal), OverrideValue(row.override)},
                                             speaker),
                  row.changed);
        EXPECT_EQ(speaker, row.stored);
    }
}

// ---- The locks' moves and the DAV panel's pair.

struct LockMoveRow
{
    NuvSoundLock lock;
    bool usb;
    const char* current;
    const char* moved; // null: none
};

// A lock moves a choice only if it hides that choice. Locking the internal speakers normally moves
// to External, but on USB the result is Internal, because that is how the External button is
// stored there. Locking the external speakers moves External to Headphone and leaves External
// Surround, and the game lock turns Game into Movie without touching a speaker text.
TEST(SoundSpeakerRules, ALockMovesTheChoiceItHides)
{
    const LockMoveRow rows[] = {
        {NuvSoundLock::InternalSpeakers, false, kInternal, kExternal},
        {NuvSoundLock::InternalSpeakers, false, kSurround, kExternal},
        {NuvSoundLock::InternalSpeakers, true, kInternal, kInternal},
        {NuvSoundLock::InternalSpeakers, true, kSurround, kInternal},
        {NuvSoundLock::InternalSpeakers, false, kExternal, nullptr},
        {NuvSoundLock::InternalSpeakers, false, kHeadphone, nullptr},
        {NuvSoundLock::ExternalSpeakers, false, kExternal, kHeadphone},
        {NuvSoundLock::ExternalSpeakers, true, kExternal, kHeadphone},
        {NuvSoundLock::ExternalSpeakers, false, kExternalSurround, nullptr},
        {NuvSoundLock::ExternalSpeakers, false, kInternal, nullptr},
        {NuvSoundLock::GameContent, false, "AURGLOB-Game", "AURGLOB-Movie"},
        {NuvSoundLock::GameContent, false, "AURGLOB-Music", nullptr},
        {NuvSoundLock::GameContent, false, kExternal, nullptr},
    };
    for (const LockMoveRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "lock " << static_cast<int>(row.lock) << " usb " << row.usb << " "
                                        << row.current);
        // A null expectation turns into nullopt, so "no move" is checked as such and not as a move
        // to an empty text.
        EXPECT_EQ(NuvChoiceMovedByLock(row.lock, row.usb, row.current), Text(row.moved));
    }
}

struct PairRow
{
    const char* speaker;
    const char* content;
    int32_t enable;
    bool restricted;
};

// Game restricts the drawer for every speaker listed, and its global enable drops to 0 unless the
// speaker is one of the two internal ones; an empty speaker counts as not internal. Music shows
// where those two part: Internal is restricted, Internal Surround is not.
TEST(SoundSpeakerRules, TheDavPanelsPairRule)
{
    const PairRow rows[] = {
        {kInternal, "AURGLOB-Game", 1, true},     {kSurround, "AURGLOB-Game", 1, true},
        {kExternal, "AURGLOB-Game", 0, true},     {kHeadphone, "AURGLOB-Game", 0, true},
        {kInternal, "AURGLOB-Music", 1, true},    {kSurround, "AURGLOB-Music", 1, false},
        {kExternal, "AURGLOB-Movie", 1, false},   {kHeadphone, "AURGLOB-3D", 1, false},
        {"", "AURGLOB-Game", 0, true},
    };
    for (const PairRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.speaker << " " << row.content);
        const NuvDavPairRule rule = NuvDavPairRuleOf(row.speaker, row.content);
        EXPECT_EQ(rule.globalEnable, row.enable);
        EXPECT_EQ(rule.drawerRestricted, row.restricted);
    }
}

// ---- The hive values' indices every main panel keys by.

TEST(SoundSpeakerRules, AHiveValuesIndexIsItsTextsWhereTheTextIsTheGrids)
{
    // The same value is looked up once as a speaker and once as a content, since the two lookups
    // recognise different texts.
    struct Row
    {
        NuvUTSControlValue value;
        int32_t speaker;
        int32_t content;
    };
    // Pairs an unknown text with the integer 9, which lies beyond both sets of indices. The
    // integer is passed on as it is, without clamping, so both lookups expect 9.
    NuvUTSControlValue textWithInteger("x", "AURGLOB-Other");
    textWithInteger.m_intValue = 9;
    NuvUTSControlValue gridTextWithInteger("x", kExternalSurround);
    gridTextWithInteger.m_intValue = 9;
    // The text wins where the lookup knows it, and the integer is the fallback. External Surround
    // with integer 9 gives speaker 5 from its text, but content 9, because that text names no
    // content. A plain Headphone value has no integer to fall back on and gives content 0.
    const Row rows[] = {
        {NuvUTSControlValue("x", kHeadphone), 2, 0},
        {NuvUTSControlValue("x", "AURGLOB-3D"), 0, 5},
        {NuvUTSControlValue("x", 4), 4, 4},
        {textWithInteger, 9, 9},
        {gridTextWithInteger, 5, 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value.m_textValue);
        EXPECT_EQ(SpeakerIndexOf(row.value), row.speaker);
        EXPECT_EQ(ContentIndexOf(row.value), row.content);
    }
}
} // namespace
