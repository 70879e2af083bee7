/*
 * Rewrites a batch of preset values in place: it copies values to their twin names, zeroes levels,
 * appends missing controls and settles the PEAKRA state against ApoProductVersion. The steps are
 * chained, AddZyrahdControlsFromAmhd ending in NormalizeLegacyPreset and that in
 * ApplyPeakraVersionRule, and their order matters because the later ones act on values the earlier
 * ones appended. Whether a family of controls is present is judged by a part of the name, whereas
 * single values are reached by their full name.
 */
#include "NuvLegacyPresets.h"

#include <map>
#include <string>

#include "NuvShellValues.h"

namespace
{
struct EnableLevelPair
{
    const char* enable;
    const char* level;
};

// Both families are listed because twins copied from AMHD values are already in the batch when
// this table is applied.
const EnableLevelPair kLegacyEnableLevelPairs[] = {
    {"AMHD-Limiter Enable", "AMHD-Limiter Level"},
    {"AMHD-RIVOV Enable", "AMHD-RIVOV Level"},
    {"AMHD-Speechlift Enable", "AMHD-Speechlift Level"},
    {"AMHD-Definition Front Enable", "AMHD-Definition Front Level"},
    {"ZYRAHD-Limiter Enable", "ZYRAHD-Limiter Level"},
    {"ZYRAHD-RIVOV Enable", "ZYRAHD-RIVOV Level"},
    {"ZYRAHD-Definition Enable", "ZYRAHD-Definition Level"},
};

// An AMHD name without an entry, such as "AMHD-Speechlift Enable", gets no twin. The Definition
// pair loses its "Front" on the way.
const std::map<std::string, std::string>& AmhdToZyrahdNames()
{
    static const std::map<std::string, std::string> names = {
        {"AMHD-Process Enable", "ZYRAHD-Process Enable"},
        {"AMHD-Input Gain", "ZYRAHD-Input Gain"},
        {"AMHD-Output Gain", "ZYRAHD-Output Gain"},
        {"AMHD-Bypass Gain", "ZYRAHD-Bypass Gain"},
        {"AMHD-Basquo Enable", "ZYRAHD-Basquo Enable"},
        {"AMHD-Basquo Speaker Size", "ZYRAHD-Basquo Speaker Size"},
        {"AMHD-Basquo Level", "ZYRAHD-Basquo Level"},
        {"AMHD-Definition Front Enable", "ZYRAHD-Definition Enable"},
        {"AMHD-Definition Front Level", "ZYRAHD-Definition Level"},
        {"AMHD-Nuv 3D Enable", "ZYRAHD-Nuv 3D Enable"},
        {"AMHD-Nuv 3D Mode", "ZYRAHD-Nuv 3D Mode"},
        {"AMHD-Nuv 3D Space Level", "ZYRAHD-Nuv 3D Space Level"},
        {"AMHD-Nuv 3D Center Level", "ZYRAHD-Nuv 3D Center Level"},
        {"AMHD-Nuv 3D High Bitrate Enable", "ZYRAHD-Nuv 3D High Bitrate Enable"},
        {"AMHD-RIVOV Enable", "ZYRAHD-RIVOV Enable"},
        {"AMHD-RIVOV Level", "ZYRAHD-RIVOV Level"},
        {"AMHD-Limiter Enable", "ZYRAHD-Limiter Enable"},
        {"AMHD-Limiter Level", "ZYRAHD-Limiter Level"},
    };
    return names;
}

// Case counts, and one match is enough: a preset holding nothing but "PEAKRA-Version" already
// counts as having PEAKRA.
bool AnyNameContains(const NuvUTSControlSettings& batch, const char* part)
{
    for (const NuvUTSControlValue& value : batch)
    {
        if (value.m_name.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Only an integer value has an integer reading: a text value counts neither
// as 0 nor as any other number.
bool HasIntegerValue(const NuvUTSControlValue* value, int32_t wanted)
{
    // Accepts null, so the result of Find can be passed straight in.
    return value && value->IsInteger() && value->m_intValue == wanted;
}

// Sets the kind and drops the text as well, so a value that held text does not keep a stale one.
void MakeInteger(NuvUTSControlValue& value, int32_t number)
{
    value.m_kind = NuvUTSControlValue::kInteger;
    value.m_intValue = number;
    value.m_textValue.clear();
}

constexpr const char* kPeakraVersion = "PEAKRA-Version";
constexpr const char* kPeakraUserGain = "PEAKRA-User Volume Gain";
constexpr const char* kPeakraReferenceGain = "PEAKRA-Reference Level Gain";
constexpr const char* kPeakraEnable = "PEAKRA-Process Enable";
// The first PEAKRA version the loudness maximiser needs an APO 2.0 for.
constexpr int32_t kNewerPeakraVersion = 7;
constexpr int32_t kOlderPeakraVersion = 6;
} // namespace

void NormalizeLegacyPreset(NuvUTSControlSettings& batch)
{
    // Decided on the names as they came in, before anything is appended.
    const bool hasNoiseManager = AnyNameContains(batch, "Noise Manager");
    const bool hasPeakra = AnyNameContains(batch, "PEAKRA-");
    const bool hasLevelWise = AnyNameContains(batch, "LVW-");

    for (const EnableLevelPair& pair : kLegacyEnableLevelPairs)
    {
        // A missing enable, or one holding text, is not a disabled feature and leaves the level as
        // it is.
        if (!HasIntegerValue(batch.Find(pair.enable), 0))
            continue;
        if (NuvUTSControlValue* level = batch.Find(pair.level))
            MakeInteger(*level, 0);
    }
    // A preset with PEAKRA but no noise manager gets these two; one without PEAKRA gets only the
    // enable at 0 below.
    if (!hasNoiseManager && hasPeakra)
    {
        batch.emplace_back("PEAKRA-Volume Control Noise Manager Enable", 0);
        batch.emplace_back("PEAKRA-Volume Control Max Gain", 6400);
    }
    if (!hasPeakra)
        batch.emplace_back(kPeakraEnable, 0);
    if (!hasLevelWise)
        batch.emplace_back("LVW-Process Enable", 0);
    // Comes last so that it sees the enable appended above: at 0 it ends the rule at once, and a
    // preset without PEAKRA is given no version.
    ApplyPeakraVersionRule(batch);
}

bool AddZyrahdControlsFromAmhd(NuvUTSControlSettings& batch)
{
    // A single ZYRAHD name rules out copying, so values the preset already sets are not doubled.
    if (!AnyNameContains(batch, "ZYRAHD-"))
    {
        const auto& twins = AmhdToZyrahdNames();
        // By index: the batch grows while it is walked, and the appended twins
        // are walked too (no twin is itself a key of the table).
        for (size_t i = 0; i < batch.size(); ++i)
        {
            const auto twin = twins.find(batch[i].m_name);
            if (twin == twins.end())
                continue;
            NuvUTSControlValue copy = batch[i];
            copy.m_name = twin->second;
            batch.push_back(std::move(copy));
        }
    }
    // Runs after the copying so that twins are covered too: with "AMHD-RIVOV Enable" at 0 and its
    // level at 50, the twin level arrives as 50 and both levels end at 0.
    NormalizeLegacyPreset(batch);
    return true;
}

bool ApplyPeakraVersionRule(NuvUTSControlSettings& batch)
{
    if (batch.empty() || ApoProductVersion == 0)
        return false;
    NuvUTSControlValue* enable = batch.Find(kPeakraEnable);
    // PEAKRA is off already, so its version does not matter. A missing enable does not count as
    // off and goes on.
    if (HasIntegerValue(enable, 0))
        return false;

    const NuvUTSControlValue* version = batch.Find(kPeakraVersion);
    const bool hasBothGains = batch.Find(kPeakraUserGain) && batch.Find(kPeakraReferenceGain);
    // A version that is present decides alone, and one holding text never counts as newer. Without
    // one, having both gain controls stands for the newer version.
    const bool targetsNewer = version ? version->IsInteger() && version->m_intValue >= kNewerPeakraVersion
                                      : hasBothGains;
    // The major number sits in the upper 16 bits: 0x00010005 gives 1, which is below 2.
    const uint32_t apoMajor = ApoProductVersion >> 16;
    if (apoMajor < 2 && targetsNewer)
    {
        if (enable)
            MakeInteger(*enable, 0);
        else
            batch.emplace_back(kPeakraEnable, 0);
        return true;
    }
    // An APO of major 2 or later brings presets with both gains here, and they are named 7; on an
    // older APO those were switched off above, so only 6 can be written.
    if (!version)
    {
        batch.emplace_back(kPeakraVersion, hasBothGains ? kNewerPeakraVersion : kOlderPeakraVersion);
        return true;
    }
    return false;
}
