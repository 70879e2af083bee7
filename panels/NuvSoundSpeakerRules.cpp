/*
 * Turns the tuning preset, the jack state and the hive's speaker text into speaker decisions.
 * NuvReadSoundConfiguration parses the preset into a plain structure, NuvReadJackRule gathers the
 * values the jack rule needs under that configuration, and NuvResolveJackSpeaker decides from
 * both. NuvEffectiveSpeakerOf and NuvApplySpeakerChangeRules each run that rule and add the USB
 * handling, the first for the speaker in force, the second for a new choice. No state is kept
 * between calls, so a result is only as current as the reads handed in.
 */
#include "NuvSoundSpeakerRules.h"

#include "NuvPanelSelection.h"

namespace
{
constexpr const char* kSpeakerType = "AURGLOB-Speaker Type";
constexpr const char* kInternal = "AURGLOB-Internal";
constexpr const char* kInternalSurround = "AURGLOB-Internal Surround";
constexpr const char* kExternal = "AURGLOB-External";
constexpr const char* kHeadphone = "AURGLOB-Headphone";
constexpr const char* kExternalSurround = "AURGLOB-External Surround";

// The index GetSpeakerType gives a speaker the hive does not know, and a
// USB device's external speakers.
constexpr int32_t kExternalIndex = 3;
constexpr int32_t kInternalSurroundIndex = 4;

// The first value of that name's integer; false when the preset lacks it.
bool FindInt(const NuvUTSControlSettings& configuration, const char* name, int32_t& value)
{
    const NuvUTSControlValue* found = configuration.Find(name);
    if (!found)
        return false;
    value = found->m_intValue;
    return true;
}

// The jack, and the override the user's choice leaves beside it, count only
// in the jack-driven mode: elsewhere the jack is taken as unplugged and
// neither is read nor kept.
bool JackCounts(const NuvSoundConfiguration& configuration)
{
    return configuration.IsJackDriven();
}

int32_t JackStateOf(const NuvSoundConfiguration& configuration, const std::optional<int32_t>& jackState)
{
    // A jack state nobody could read counts as unplugged, so an empty optional and a mode without
    // the jack both end at 0.
    return JackCounts(configuration) ? jackState.value_or(0) : 0;
}

int32_t IntOrZero(const NuvUTSControlSettings& configuration, const char* name)
{
    // FindInt leaves value untouched when the name is missing, so this start value is also the
    // result for a missing entry.
    int32_t value = 0;
    FindInt(configuration, name, value);
    return value;
}
} // namespace

bool NuvIsInternalSpeaker(const std::string& speaker)
{
    return speaker == kInternal || speaker == kInternalSurround;
}

NuvSoundConfiguration NuvReadSoundConfiguration(const NuvUTSControlSettings& configuration)
{
    NuvSoundConfiguration read;
    int32_t value = 0;
    // A present entry with another number, say 7, still sets unlockModeGiven while the mode is
    // None; a missing entry leaves both at their defaults.
    if (FindInt(configuration, "CONFIG-Unlock Speakers", value))
    {
        read.unlockModeGiven = true;
        read.unlockMode = value == 1   ? NuvSpeakerUnlockMode::AllButtons
                          : value == 2 ? NuvSpeakerUnlockMode::JackDriven
                                       : NuvSpeakerUnlockMode::None;
    }
    // The last one of the name, where the integers take the first: as the
    // panel has always read a preset that repeats a name.
    for (const NuvUTSControlValue& entry : configuration)
        if (entry.m_name == "CONFIG-Default Jack Speaker")
            read.defaultJackSpeaker = entry.m_textValue;
    // Three outcomes: a missing entry leaves the optional empty, 1 gives true, and any other
    // number gives false.
    if (FindInt(configuration, "CONFIG-Steadvol Internal Button", value))
        read.steadvolInternalAllowed = value == 1;
    read.internalSurroundAllowed = IntOrZero(configuration, "CONFIG-Internal Surround") != 0;
    read.hideExternalSpeakers = IntOrZero(configuration, "CONFIG-Hide External Speakers") != 0;
    read.disableMeters = IntOrZero(configuration, "CONFIG-Disable Meters") != 0;
    read.desktopSystem = IntOrZero(configuration, "CONFIG-Desktop System") != 0;
    // A missing entry reads as 0 and so is Off; 1, 5 and -1 all end as GameLocked.
    const int32_t korvia = IntOrZero(configuration, "CONFIG-Korvia");
    read.korvia = korvia == 0   ? NuvKorviaMode::Off
                  : korvia == 2 ? NuvKorviaMode::GameOffered
                                : NuvKorviaMode::GameLocked;
    return read;
}

NuvConfigurationLocks NuvLocksOfConfiguration(const NuvSoundConfiguration& configuration)
{
    const bool korvia = configuration.korvia != NuvKorviaMode::Off;
    NuvConfigurationLocks locks;
    locks.gameContent = configuration.korvia == NuvKorviaMode::GameLocked;
    locks.internalSpeakers = configuration.desktopSystem;
    // On a desktop the internal speakers are already locked, so korvia alone leaves the external
    // ones free there. With GameLocked a desktop locks game content and internal speakers, a
    // notebook game content and external speakers.
    locks.externalSpeakers = configuration.hideExternalSpeakers || (!configuration.desktopSystem && korvia);
    return locks;
}

uint32_t NuvUnlockSpeakersFlag(NuvSpeakerUnlockMode mode)
{
    return mode == NuvSpeakerUnlockMode::JackDriven ? 1 : 0;
}

NuvSpeakerButtonEnables NuvSpeakerUnlockEnables(NuvSpeakerUnlockMode mode,
                                                const std::optional<std::string>& hiveSpeaker)
{
    NuvSpeakerButtonEnables enables;
    if (mode == NuvSpeakerUnlockMode::AllButtons)
    {
        // This mode returns before the hive's speaker is looked at, so the caller may pass none.
        enables.headphones = enables.external = enables.internal = NuvButtonEnable::Enable;
        return enables;
    }
    if (!NuvSpeakerUnlockUsesHiveSpeaker(mode))
        return enables;
    // Worked through: hive text Internal disables all three buttons, Headphone disables only this
    // one, and no text leaves the other two at Keep.
    enables.internal = NuvButtonEnable::Disable;
    // While the jack holds the internal speakers, nothing else can be chosen.
    if (hiveSpeaker)
        enables.headphones = enables.external =
            NuvIsInternalSpeaker(*hiveSpeaker) ? NuvButtonEnable::Disable : NuvButtonEnable::Enable;
    return enables;
}

bool NuvSpeakerUnlockUsesHiveSpeaker(NuvSpeakerUnlockMode mode)
{
    return mode == NuvSpeakerUnlockMode::JackDriven;
}

const char* NuvInternalSpeakerText(const NuvSoundConfiguration& configuration)
{
    return configuration.internalSurroundAllowed ? kInternalSurround : kInternal;
}

bool NuvRemembersSpeakerOverride(const std::optional<std::string>& hiveSpeaker)
{
    // The accepted texts are listed instead of negating the internal test, so an empty or
    // unfamiliar text is not remembered either.
    return hiveSpeaker &&
           (*hiveSpeaker == kExternal || *hiveSpeaker == kHeadphone || *hiveSpeaker == kExternalSurround);
}

bool NuvRemembersSpeakerOverride(const NuvSoundConfiguration& configuration,
                                 const std::function<std::optional<std::string>()>& hiveSpeaker)
{
    // The order matters: the left side short-circuits, so outside the jack-driven mode the
    // callback is not run and may even be empty.
    return JackCounts(configuration) && NuvRemembersSpeakerOverride(hiveSpeaker());
}

NuvJackRuleReads NuvReadJackRule(const NuvSoundConfiguration& configuration, bool effectiveSpeaker,
                                 const NuvJackRuleSources& sources)
{
    NuvJackRuleReads reads;
    if (effectiveSpeaker)
        reads.hiveSpeaker = sources.hiveValue(kSpeakerType);
    if (!JackCounts(configuration))
        return reads;
    // If the hive lacks the control, jackState stays empty and the rule later treats the jack as
    // unplugged.
    if (const std::optional<NuvUTSControlValue> jack = sources.hiveValue(kNuvJackPluggedControl))
        reads.jackState = jack->m_intValue;
    reads.overrideSpeaker = sources.overrideSpeaker();
    // This has to follow the jack read, because the jack state decides whether the speaker is
    // needed. A speaker already found above is not requested a second time.
    if (!reads.hiveSpeaker && NuvJackRuleUsesHiveSpeaker(configuration, reads.jackState))
        reads.hiveSpeaker = sources.hiveValue(kSpeakerType);
    return reads;
}

bool NuvJackRuleUsesHiveSpeaker(const NuvSoundConfiguration& configuration, const std::optional<int32_t>& jackState)
{
    const int32_t jack = JackStateOf(configuration, jackState);
    // State 2 asks for the hive's speaker; 0, 1 and an unknown state do not.
    return jack != 0 && jack != 1;
}

bool NuvResolveJackSpeaker(const NuvSoundConfiguration& configuration, const NuvJackRuleReads& reads,
                           NuvUTSControlValue& speaker)
{
    const bool jackDriven = JackCounts(configuration);
    const int32_t jack = JackStateOf(configuration, reads.jackState);

    bool result = false;
    if (jack == 0)
    {
        // The speaker is overwritten here even when the result is false, so a caller must use it
        // only after true, as the two callers below do.
        speaker = NuvUTSControlValue(kSpeakerType, NuvInternalSpeakerText(configuration));
        result = jackDriven;
    }
    else
    {
        std::string candidate;
        // Hidden external speakers come first: a configured jack speaker is then ignored and a
        // plugged jack means Headphone. Otherwise the configured text is used, and External when
        // that is empty.
        if (jack == 1)
            candidate = configuration.hideExternalSpeakers           ? kHeadphone
                        : !configuration.defaultJackSpeaker.empty() ? configuration.defaultJackSpeaker
                                                                     : kExternal;
        else if (reads.hiveSpeaker)
            candidate = reads.hiveSpeaker->m_textValue;
        // An internal candidate, from the preset or the hive, skips this block: the speaker stays
        // as given and the result is false. An empty candidate does enter, so a remembered
        // override can still apply when the hive has no speaker.
        if (jackDriven && !NuvIsInternalSpeaker(candidate))
        {
            if (reads.overrideSpeaker)
            {
                // The override is copied whole, and renamed because callers expect a value under
                // the speaker type's name.
                speaker = *reads.overrideSpeaker;
                speaker.m_name = kSpeakerType;
            }
            else
                speaker = NuvUTSControlValue(kSpeakerType, candidate);
            result = speaker.m_textValue == kExternal || speaker.m_textValue == kHeadphone ||
                     candidate == kExternalSurround;
        }
    }
    // Runs for both results, so text and integer agree whenever the text is a known speaker.
    NuvSetSpeakerIndexFromText(speaker);
    return result;
}

void NuvSetSpeakerIndexFromText(NuvUTSControlValue& speaker)
{
    const int32_t index = SpeakerIndexFromText(speaker.m_textValue);
    // A negative index marks a text that is no known speaker; returning here keeps the old integer
    // and kind.
    if (index < 0)
        return;
    speaker.m_intValue = index;
    speaker.m_kind = NuvUTSControlValue::kInteger;
}

NuvEffectiveSpeaker NuvEffectiveSpeakerOf(const NuvSoundConfiguration& configuration, bool usbDevice,
                                          const NuvJackRuleReads& reads)
{
    NuvEffectiveSpeaker effective;
    NuvUTSControlValue rule;
    rule.m_name = kSpeakerType;
    if (reads.hiveSpeaker)
    {
        // The rule starts from the hive's value, and the effective speaker is changed below only
        // if the jack rule returns true.
        rule = *reads.hiveSpeaker;
        effective.text = rule.m_textValue;
        effective.index = SpeakerIndexOf(rule);
    }
    if (NuvResolveJackSpeaker(configuration, reads, rule))
    {
        effective.text = rule.m_textValue;
        effective.index = SpeakerIndexOf(rule);
    }
    // The USB test comes after the jack rule, so it also catches internal speakers the rule put
    // in. It goes before the surround step, so a USB device ends at External, 3, even where
    // internal surround is allowed, while another device turns Internal into Internal Surround, 4.
    if (usbDevice && NuvIsInternalSpeaker(effective.text))
    {
        effective.text = kExternal;
        effective.index = kExternalIndex;
    }
    else if (configuration.internalSurroundAllowed && effective.text == kInternal)
    {
        effective.text = kInternalSurround;
        effective.index = kInternalSurroundIndex;
    }
    return effective;
}

bool NuvApplySpeakerChangeRules(const NuvSoundConfiguration& configuration, bool usbDevice,
                                const NuvJackRuleReads& reads, std::string& speaker)
{
    bool changed = false;
    // A USB device's External Speakers button stands for the device itself,
    // which the APO keeps as internal.
    if (usbDevice && speaker == kExternal)
    {
        speaker = kInternal;
        changed = true;
    }
    // The rule is given the choice after the USB replacement. In the jack-driven mode with the
    // jack unplugged, a choice of Headphone becomes the internal text and the function returns
    // true.
    NuvUTSControlValue rule(kSpeakerType, speaker);
    if (NuvResolveJackSpeaker(configuration, reads, rule) && rule.m_textValue != speaker)
    {
        speaker = rule.m_textValue;
        changed = true;
    }
    return changed;
}

std::optional<std::string> NuvChoiceMovedByLock(NuvSoundLock lock, bool usbDevice, const std::string& current)
{
    switch (lock)
    {
    case NuvSoundLock::InternalSpeakers:
        // Both internal texts are moved, so Internal Surround on a USB device becomes plain
        // Internal.
        if (NuvIsInternalSpeaker(current))
            return usbDevice ? kInternal : kExternal;
        break;
    case NuvSoundLock::ExternalSpeakers:
        if (current == kExternal)
            return kHeadphone;
        break;
    case NuvSoundLock::GameContent:
        if (current == "AURGLOB-Game")
            return "AURGLOB-Movie";
        break;
    }
    return std::nullopt;
}

NuvDavPairRule NuvDavPairRuleOf(const std::string& speaker, const std::string& content)
{
    const bool game = content == "AURGLOB-Game";
    NuvDavPairRule rule;
    // Game on External gives 0 and a restricted drawer, Game on Internal gives 1 and restricted,
    // and a movie on Internal Surround gives 1 and unrestricted.
    rule.globalEnable = game && !NuvIsInternalSpeaker(speaker) ? 0 : 1;
    rule.drawerRestricted = game || speaker == kInternal;
    return rule;
}
