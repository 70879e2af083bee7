#pragma once
// The Sound panel's speaker rules: what the device's machine configuration
// (the tuning table's preset "Configuration") makes of the speaker and
// content choices, how the headphone jack picks the speaker in the
// jack-driven mode, which speaker buttons the unlock mode enables, which
// speaker a lock or a USB device leaves, and which speaker the panel shows.
//
// The panel reads the hive, the application controls and the tuning table,
// hands the values in (or, where a rule decides which reads it needs, the
// readers), and posts, sends or writes what comes out: nothing here reads or
// writes anything itself.
//
// Pure logic (no window code): the configuration comes from the tuning
// file, so the native build runs it under the sanitizers. GUI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "NuvUTSControl.h"

// "CONFIG-Unlock Speakers"; any value but 1 and 2 is None.
enum class NuvSpeakerUnlockMode : int32_t
{
    // The speaker buttons as the skin, the variant and the locks leave them.
    None = 0,
    // Every speaker button enabled.
    AllButtons = 1,
    // The jack chooses the speaker: the APO's root switch says so, Internal
    // Speakers is disabled and the other two follow the hive's speaker.
    JackDriven = 2,
};

// "CONFIG-Korvia", the customer machines' switch; any nonzero value but 2 is
// GameLocked.
enum class NuvKorviaMode : int32_t
{
    Off = 0,
    // No game content; on a notebook no external speakers either.
    GameLocked = 1,
    // Game content offered; on a notebook no external speakers.
    GameOffered = 2,
};

// What the preset "Configuration" says; a value counts when it is there,
// and its integer is used. Without the preset every member keeps its reset.
struct NuvSoundConfiguration
{
    NuvSpeakerUnlockMode unlockMode = NuvSpeakerUnlockMode::None;
    // "CONFIG-Unlock Speakers" is there: the APO is told the mode and the
    // unlock applies. Without it the buttons are left alone.
    bool unlockModeGiven = false;
    bool internalSurroundAllowed = false;
    std::string defaultJackSpeaker;
    // "CONFIG-Steadvol Internal Button" == 1, only when it is there.
    std::optional<bool> steadvolInternalAllowed;
    bool hideExternalSpeakers = false;
    bool disableMeters = false;
    bool desktopSystem = false;
    NuvKorviaMode korvia = NuvKorviaMode::Off;

    bool IsJackDriven() const { return unlockMode == NuvSpeakerUnlockMode::JackDriven; }
};

NuvSoundConfiguration NuvReadSoundConfiguration(const NuvUTSControlSettings& configuration);

// The lock messages the configuration posts once the window exists. The
// game content lock is posted either way (false unlocks it); the speaker
// locks only when true: the configuration never unlocks speakers, as the
// current device's USB check may have locked internal ones before it.
struct NuvConfigurationLocks
{
    bool gameContent = false;
    bool internalSpeakers = false;
    bool externalSpeakers = false;
};
NuvConfigurationLocks NuvLocksOfConfiguration(const NuvSoundConfiguration& configuration);

// The APO root's ",3" as the mode wants it: 1 jack-driven, else 0.
uint32_t NuvUnlockSpeakersFlag(NuvSpeakerUnlockMode mode);

// What the unlock mode does to one speaker button's Disabled flag.
enum class NuvButtonEnable
{
    Keep,
    Enable,
    Disable,
};
struct NuvSpeakerButtonEnables
{
    NuvButtonEnable headphones = NuvButtonEnable::Keep;
    NuvButtonEnable external = NuvButtonEnable::Keep;
    NuvButtonEnable internal = NuvButtonEnable::Keep;
};
// hiveSpeaker: the hive's "AURGLOB-Speaker Type" text, none when the hive
// does not know it (the jack-driven mode then keeps Headphones and External).
NuvSpeakerButtonEnables NuvSpeakerUnlockEnables(NuvSpeakerUnlockMode mode,
                                                const std::optional<std::string>& hiveSpeaker);
// Whether the mode's enables depend on the hive's speaker (the jack-driven
// mode's only): elsewhere the panel does not read it.
bool NuvSpeakerUnlockUsesHiveSpeaker(NuvSpeakerUnlockMode mode);

// The text the internal speakers go by, for the Internal Speakers button and
// the unplugged jack: Internal Surround where the configuration allows it.
const char* NuvInternalSpeakerText(const NuvSoundConfiguration& configuration);

// Whether a speaker button's choice is kept as "CUSTOAS-Override Speaker
// Type": only while the hive's speaker is external or headphones, where the
// jack put it, so the jack rule prefers the user's choice next time.
bool NuvRemembersSpeakerOverride(const std::optional<std::string>& hiveSpeaker);
// The same for the panel's speaker buttons: the override counts only in the
// jack-driven mode, so elsewhere hiveSpeaker is not asked and nothing is kept.
bool NuvRemembersSpeakerOverride(const NuvSoundConfiguration& configuration,
                                 const std::function<std::optional<std::string>()>& hiveSpeaker);

// The control the codec reports the jack in; it counts only in the
// jack-driven mode.
inline constexpr const char* kNuvJackPluggedControl = "GPAPO-Jack Plugged";

// What the jack rule reads; none where the hive or the application controls
// do not know the value.
struct NuvJackRuleReads
{
    // "GPAPO-Jack Plugged"; it counts only in the jack-driven mode.
    std::optional<int32_t> jackState;
    // "AURGLOB-Speaker Type".
    std::optional<NuvUTSControlValue> hiveSpeaker;
    // "CUSTOAS-Override Speaker Type" of the application controls.
    std::optional<NuvUTSControlValue> overrideSpeaker;
};

// Where the jack rule's reads come from. Each is asked only where a rule uses
// it: with the kernel back end every hive read is a driver request.
struct NuvJackRuleSources
{
    // The hive's value of that name; none where the hive does not know it.
    std::function<std::optional<NuvUTSControlValue>(const char* name)> hiveValue;
    // "CUSTOAS-Override Speaker Type" of the application controls, if kept.
    std::function<std::optional<NuvUTSControlValue>()> overrideSpeaker;
};
// What the jack rule reads. effectiveSpeaker: for the effective speaker,
// which starts from the hive's speaker in every mode. The jack and the
// override are read only in the jack-driven mode, the hive's speaker then
// only for a jack state that uses it.
NuvJackRuleReads NuvReadJackRule(const NuvSoundConfiguration& configuration, bool effectiveSpeaker,
                                 const NuvJackRuleSources& sources);

// Whether the jack rule uses the hive's speaker: for a jack state that is
// neither unplugged (0, also when unknown) nor plugged (1), which counts only
// in the jack-driven mode. Each read of it is a driver request with the
// kernel back end, so the panel asks for it only then.
bool NuvJackRuleUsesHiveSpeaker(const NuvSoundConfiguration& configuration, const std::optional<int32_t>& jackState);

// The jack rule: true when its speaker (in speaker, named "AURGLOB-Speaker
// Type") is to replace the one read or chosen. Jack 0 (unplugged, or any
// state outside the jack-driven mode) gives the internal speakers, true only
// in the jack-driven mode; jack 1 the configured jack speaker, any other
// state the hive's; in the jack-driven mode a speaker that is not internal
// gives way to the remembered override. Otherwise speaker stays as given.
// In every case its integer follows its text (NuvSetSpeakerIndexFromText).
bool NuvResolveJackSpeaker(const NuvSoundConfiguration& configuration, const NuvJackRuleReads& reads,
                           NuvUTSControlValue& speaker);

// The integer of a speaker text (Internal 1 ... External Surround 5), the
// value's kind becoming integer; another text leaves the value as it is.
void NuvSetSpeakerIndexFromText(NuvUTSControlValue& speaker);

// The effective speaker the panel keys its presets by: the hive's (index 3
// and no text when the hive does not know it), replaced by the jack rule's
// when it stands; a USB device has no internal speakers (External, 3), and
// with internal surround allowed Internal means Internal Surround (4).
struct NuvEffectiveSpeaker
{
    std::string text;
    int32_t index = 3;
};
NuvEffectiveSpeaker NuvEffectiveSpeakerOf(const NuvSoundConfiguration& configuration, bool usbDevice,
                                          const NuvJackRuleReads& reads);

// A new speaker choice as the rules store it: a USB device stores External
// as Internal, then the jack rule's speaker wins where it stands and
// differs. True when the choice changed.
bool NuvApplySpeakerChangeRules(const NuvSoundConfiguration& configuration, bool usbDevice,
                                const NuvJackRuleReads& reads, std::string& speaker);

// Which lock message a lock is.
enum class NuvSoundLock
{
    InternalSpeakers,
    ExternalSpeakers,
    GameContent,
};
// The choice a lock moves away from the hive's current text (speaker, or
// content for GameContent): internal speakers go to External (Internal on a
// USB device, where internal stands for the device's own), External to
// Headphone, Game to Movie. None when the text is not the locked one.
std::optional<std::string> NuvChoiceMovedByLock(NuvSoundLock lock, bool usbDevice, const std::string& current);

// The DAV panel's rule for a speaker and content pair: game content on
// speakers other than the internal ones plays without processing, and the
// advanced window stays shut for game content and for plain internal
// speakers (internal surround keeps it).
struct NuvDavPairRule
{
    // "AURGLOB-Global Enable" as the pair wants it: 0 or 1.
    int32_t globalEnable = 1;
    bool drawerRestricted = false;
};
NuvDavPairRule NuvDavPairRuleOf(const std::string& speaker, const std::string& content);

// Whether a speaker text is one of the internal speakers' (plain or surround).
bool NuvIsInternalSpeaker(const std::string& speaker);
