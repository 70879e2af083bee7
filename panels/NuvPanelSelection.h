#pragma once
// The grid of speaker and content types every main panel keeps its presets
// in: the per-pair key, the user preset's name, the Sound edition's
// technology per pair and the preference names the chosen preset of a pair
// is stored under. Free of Windows headers, so it also builds natively.

#include <cstdint>
#include <string>
#include <utility>

#include "NuvUTSControl.h"

// Speaker text first, content text second ("AURGLOB-Internal", "AURGLOB-Music").
using NuvPanelSelection = std::pair<std::string, std::string>;

// Speaker index + 6 x content index; a negative content gives the speaker
// index alone. Internal (1) with Music (2) is 13, Headphone (2) with 3D (5) 32.
int32_t PresetKey(int32_t speaker, int32_t content);

// "Internal_Music_User" for (1, 2), "External_User" for (3, -1). False for a
// speaker outside 0 to 5; out then holds the content part ("_Music_User").
bool MakeUserPresetName(int32_t speaker, int32_t content, std::string& out);

// "AURGLOB-Technology Type" for a speaker and content pair; "AURGLOB-AMHD"
// for every pair the Sound edition does not tune otherwise.
const char* TechnologyBySelection(int32_t speaker, int32_t content);

// The Sound panel's preference name for a key ("SEL_MUSIC_INT" for 13), or
// null for the keys no selection is stored under (Custom, Voice, External
// Surround).
const wchar_t* SoundSelectionName(int32_t key);
// Every key that has a name, in ascending order, for walking them.
constexpr int32_t kNuvPresetKeyCount = 36;

// The index of a speaker text ("AURGLOB-Internal" 1, "AURGLOB-Headphone" 2,
// "AURGLOB-External" 3, "AURGLOB-Internal Surround" 4, "AURGLOB-External
// Surround" 5) or of a content text ("AURGLOB-Movie" 1, "AURGLOB-Music" 2,
// "AURGLOB-Game" 3, "AURGLOB-Voice" 4, "AURGLOB-3D" 5); -1 for any other text.
int32_t SpeakerIndexFromText(const std::string& text);
int32_t ContentIndexFromText(const std::string& text);

// The index a hive's speaker or content value stands for: by its text where
// the text is one of the grid's (a controller may answer with the text
// alone), else the value's integer.
int32_t SpeakerIndexOf(const NuvUTSControlValue& value);
int32_t ContentIndexOf(const NuvUTSControlValue& value);
