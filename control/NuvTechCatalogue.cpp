/*
 * Describes the controls of each audio technology as constant tables of name, kind, range and
 * value names, looked up by control index. A Row array is the source for a technology: NamesOf
 * derives the name array from it, and a TechTable ties both to a prefix and a full name. Function
 * templates that take a TechTable as their parameter answer the lookups, and the descriptors at
 * the end collect pointers to them. RC3D and HL skip that path and are handed out as finished
 * descriptor rows. A control's index is its position in its array, so inserting or reordering rows
 * renumbers the controls behind it.
 */
#include "NuvTechCatalogue.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace
{
// Short local names for the public kind numbers keep the tables below readable; the header's
// values stay the single definition.
constexpr int32_t kPlain = NuvTech::kKindPlain;
constexpr int32_t kEnum = NuvTech::kKindEnumeration;
constexpr int32_t kLevel = NuvTech::kKindLevel;
constexpr int32_t kGain = NuvTech::kKindGain;

// Takes the array by reference so that its length is deduced: kRondelDecoderModes gives a count of
// 5 without a number to maintain. The result only points at the array, so the list must live as
// long as the program, as the namespace-level lists below do.
template <size_t N>
constexpr TechEnumNames EnumOf(const char* const (&names)[N])
{
    return {static_cast<int32_t>(N), names};
}

// One control of a function-defined technology, written the way the
// technology's table reads: a ranged control, a control without range, or an
// enumeration with its value list.
struct Row
{
    const char* name;
    int32_t kind;
    // Tells a real range from none. Without it, a row with no range would look like one that runs
    // from 0 to 0.
    bool ranged = false;
    int32_t min = 0;
    int32_t max = 0;
    // Filled only by the value-list constructor; ranged rows and rows of name and kind keep the
    // default.
    TechEnumNames values;

    // Four arguments mark the row as ranged, with both limits belonging to the range. The limits
    // are stored as given, without a check that the lower one comes first.
    constexpr Row(const char* n, int32_t k, int32_t lo, int32_t hi) : name(n), kind(k), ranged(true), min(lo), max(hi) {}
    // For controls whose limits are not known to the table; RangeOf answers false for them.
    constexpr Row(const char* n, int32_t k) : name(n), kind(k) {}
    // Passing a value list instead of a kind makes the row an enumeration. It stays unranged, so
    // its highest value comes from the list's count minus one and not from RangeOf.
    template <size_t N>
    constexpr Row(const char* n, const char* const (&names)[N]) : name(n), kind(kEnum), values(EnumOf(names))
    {
    }
};

// Everything the lookup templates need for one technology. A table is passed to them as a
// reference template argument, which requires an object with static storage, so tables have to
// stay at namespace level. It owns nothing: the rows and names it refers to are separate
// constants.
struct TechTable
{
    const char* prefix;
    const char* fullName;
    std::span<const Row> rows;
    // Has one entry per row and no length of its own; rows.size() is the length for both.
    const char* const* names;

    // The one bounds check behind the table lookups. For the four AURGLOB rows, 0 to 3 pass while
    // -1 and 4 fail.
    constexpr bool Holds(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < rows.size(); }
};

// The header's name array, kept in step with the rows by construction.
template <size_t N>
constexpr std::array<const char*, N> NamesOf(const Row (&rows)[N])
{
    // Returned by value, so the caller has to keep it in a named constant before taking data()
    // from it; a pointer into the temporary would dangle.
    std::array<const char*, N> names{};
    for (size_t i = 0; i < N; ++i)
        names[i] = rows[i].name;
    return names;
}

// Fills the general information for one technology. Each table gets its own instantiation, which
// is why a plain function pointer without a context argument is enough in the descriptors.
template <const TechTable& T>
void InitOf(TechnologyInfo& info)
{
    // Replaces the whole structure, so nothing from an earlier technology remains. The texts and
    // the name array are static and must not be freed by the receiver.
    info = {T.prefix, T.fullName, static_cast<int32_t>(T.rows.size()), T.names};
}

// Looks up the value names of one control and returns how many there are. For RDII, index 2 is the
// decoder mode and gives 5.
template <const TechTable& T>
int32_t ValueNamesOf(int32_t index, TechEnumNames& names)
{
    // Cleared before the bounds check, so a bad index leaves an empty list behind and not the one
    // from a previous call.
    names = {};
    if (!T.Holds(index))
        return 0;
    names = T.rows[index].values;
    return names.count;
}

// Gives the kind of one control. An index outside the table also answers plain, so the result
// cannot be used to find out whether a control exists.
template <const TechTable& T>
int32_t KindOf(int32_t index)
{
    return T.Holds(index) ? T.rows[index].kind : kPlain;
}

// Gives the limits of one control. For LVW, index 6 yields 25 and 25600, while index 5 is an
// enumeration and yields false.
template <const TechTable& T>
bool RangeOf(int32_t index, int32_t& min, int32_t& max)
{
    // Both failures return before anything is written, so min and max keep what the caller had in
    // them. Holds has to come first because the second test already indexes the rows.
    if (!T.Holds(index) || !T.rows[index].ranged)
        return false;
    min = T.rows[index].min;
    max = T.rows[index].max;
    return true;
}

// Value lists. Several controls share one list (the bass speaker sizes, the
// 3D modes, the decoder modes): a value's position is the number the APO
// stores, so those controls must never drift apart.
constexpr const char* kAurglobSpeakerTypes[] = {
    "AURGLOB-Custom", "AURGLOB-Internal", "AURGLOB-Headphone", "AURGLOB-External", "AURGLOB-Internal Surround",
    "AURGLOB-External Surround",
};
// Position 1 is Movie and 2 is Music here, while the GPAPO content list has Music at 1 and Movie
// at 2. A stored number therefore cannot be moved from one technology to the other without
// translating it by name.
constexpr const char* kAurglobContentTypes[] = {
    "AURGLOB-Custom", "AURGLOB-Movie", "AURGLOB-Music", "AURGLOB-Game", "AURGLOB-Voice", "AURGLOB-3D",
};
// AMHD is 2 in this list, 1 in kGkernTechnologies and 0 in kGpapoTechnologies, so a technology
// number has meaning only together with its own control.
constexpr const char* kAurglobTechnologyTypes[] = {
    "AURGLOB-Custom", "AURGLOB-ZYRAHD", "AURGLOB-AMHD", "AURGLOB-RDHP", "AURGLOB-AURVOICE", "AURGLOB-RDII",
    "AURGLOB-AMHD4", "AURGLOB-RC3D",
};
// The steps are uneven, so a frequency has to be read from the name and not computed from the
// position. The RC3D row for this list repeats the highest position, 7, as a literal; a change in
// length must be made there as well.
constexpr const char* kBasquoSpeakerSizes[] = {
    "Basquo-40Hz", "Basquo-60Hz", "Basquo-100Hz", "Basquo-150Hz", "Basquo-200Hz", "Basquo-250Hz", "Basquo-300Hz",
    "Basquo-400Hz",
};
// Input and output modes are numbered separately: 3-2-1 is 6 in this list and 8 in the output
// list. The BS Digital variant of 3-2-1 is an entry of its own, at 9.
constexpr const char* kAmhdInputModes[] = {
    "AMHD-1-0-1", "AMHD-2-0-1", "AMHD-2-1-1", "AMHD-2-2-1", "AMHD-3-0-1", "AMHD-3-1-1", "AMHD-3-2-1", "AMHD-3-3-1",
    "AMHD-LtRt", "AMHD-3-2-1 BS Digital", "AMHD-PL2 Music", "AMHD-RDII",
};
// Headphone sits at 1, between the channel layouts, so the numbers do not rise with the channel
// count.
constexpr const char* kAmhdOutputModes[] = {
    "AMHD-2-0-0", "AMHD-Headphone", "AMHD-2-0-1", "AMHD-3-0-0", "AMHD-3-0-1", "AMHD-2-2-0", "AMHD-2-2-1",
    "AMHD-3-2-0", "AMHD-3-2-1",
};
// Here the steps are even: position 2 stands for 80 + 2 * 40 = 160 Hz.
constexpr const char* kAmhdCrossoverFrequencies[] = {
    "AMHD-80Hz", "AMHD-120Hz", "AMHD-160Hz", "AMHD-200Hz",
};
// Shared by AMHD, ZYRAHD and NUV3D, so a change here alters the numbering of all three.
constexpr const char* kNuv3DModes[] = {
    "NUV3D-Mono", "NUV3D-Single Speaker", "NUV3D-Stereo", "NUV3D-Extreme",
};
// Shared by AMHD and BQ.
constexpr const char* kBasquoProcessModes[] = {
    "Basquo-Mono", "Basquo-Stereo",
};
// Shared by the RDII decoder mode and the RDHP surround mode. The RDII prefix therefore also
// appears on the values of an RDHP control, and code must not derive the technology from a value
// name.
constexpr const char* kRondelDecoderModes[] = {
    "RDII-Cinema", "RDII-Pro", "RDII-Music", "RDII-Mono", "RDII-LCRS",
};
constexpr const char* kRdiiOutputModes[] = {
    "RDII-Stereo", "RDII-Multichannel",
};
// The RC3D row that uses this list states its maximum of 3 by hand, which has to follow the number
// of entries.
constexpr const char* kRc3dRenderingModes[] = {
    "RC3D-User", "RC3D-Music", "RC3D-Movie", "RC3D-Game",
};
// With a single entry, 0 is the only position this control can name.
constexpr const char* kSphrInputModes[] = {
    "SPHR-3-2-0",
};
constexpr const char* kSphrRoomTypes[] = {
    "SPHR-No Room", "SPHR-Small", "SPHR-Medium", "SPHR-Large",
};
constexpr const char* kLvwModes[] = {
    "LVW-Light", "LVW-Normal", "LVW-Heavy",
};
// A separate scale from the Basquo sizes: 200 Hz is 3 here and 4 there, and 20, 110, 315 and 410
// Hz exist only in this list.
constexpr const char* kLvwSpeakerSizes[] = {
    "LVW-20Hz", "LVW-40Hz", "LVW-110Hz", "LVW-200Hz", "LVW-315Hz", "LVW-410Hz",
};
// The plain and inverted forms are not neighbours: Analysis is 2 and its inverted form 0,
// Synthesis is 1 and its inverted form 3.
constexpr const char* kPeakraCompensationModes[] = {
    "PEAKRA-Analysis Inverted", "PEAKRA-Synthesis", "PEAKRA-Analysis", "PEAKRA-Synthesis Inverted",
};
constexpr const char* kPeakraVolumeControlModes[] = {
    "PEAKRA-High", "PEAKRA-Normal",
};
constexpr const char* kNuv3DSpeakerTypes[] = {
    "NUV3D-Speaker", "NUV3D-Headphone",
};
// The stereo and multichannel preferences are numbered independently. AMXT is 1 in this list and 0
// in the multichannel one.
constexpr const char* kGkernStereoTechnologies[] = {
    "GKERN-ZYRAHD", "GKERN-AMXT", "GKERN-RDII", "GKERN-Ambivo HP/SPHR", "GKERN-Vocara", "GKERN-RDHP",
    "GKERN-Levelwise",
};
constexpr const char* kGkernMultichannelTechnologies[] = {
    "GKERN-AMXT", "GKERN-AMHP", "GKERN-Pass Through", "GKERN-LVW",
};
// Values of the current technology, which again have their own order: RDII is 3 here but 2 among
// the stereo preferences.
constexpr const char* kGkernTechnologies[] = {
    "GKERN-ZYRAHD", "GKERN-AMHD", "GKERN-SPHR/Mobilux", "GKERN-RDII", "GKERN-RDXtract",
};
// Starts with Music at 0 and has no entry for a disabled or custom state, unlike the content types
// of GPAPO and AURGLOB.
constexpr const char* kGkernSourceModes[] = {
    "GKERN-Music", "GKERN-Movie", "GKERN-Game", "GKERN-Voice",
};
// Twenty entries, from AMHD at 0 to HL at 19. New entries belong at the end, since any other place
// shifts the numbers that follow.
constexpr const char* kGpapoTechnologies[] = {
    "GPAPO-AMHD", "GPAPO-ZYRAHD", "GPAPO-RDII", "GPAPO-RDHP", "GPAPO-Vocara", "GPAPO-VXL", "GPAPO-Nuv Voice",
    "GPAPO-Definition", "GPAPO-GEQ", "GPAPO-Belvo Notebook", "GPAPO-SPHR", "GPAPO-RDSPHR", "GPAPO-Steadvol",
    "GPAPO-Peak-Ra", "GPAPO-AMHD4", "GPAPO-VXL+", "GPAPO-PEQ", "GPAPO-HPF", "GPAPO-RC3D", "GPAPO-HL",
};
constexpr const char* kGpapoContentTypes[] = {
    "GPAPO-Disabled", "GPAPO-Music", "GPAPO-Movie", "GPAPO-Voice", "GPAPO-Game", "GPAPO-3D",
};
// Agrees with the AURGLOB speaker types for internal at 1 and headphone at 2, then parts from
// them: External Surround is 4 here and 5 there.
constexpr const char* kGpapoSpeakerModes[] = {
    "GPAPO-Disabled", "GPAPO-Internal", "GPAPO-Headphone", "GPAPO-External Stereo", "GPAPO-External Surround",
    "GPAPO-Line Out", "GPAPO-Internal Surround",
};
// Position 0 is Disabled, so each size sits one higher than in the Basquo list: 100 Hz is 3 here
// and 2 there.
constexpr const char* kGpapoSpeakerSizes[] = {
    "GPAPO-Disabled", "GPAPO-40Hz", "GPAPO-60Hz", "GPAPO-100Hz", "GPAPO-150Hz", "GPAPO-200Hz", "GPAPO-250Hz",
    "GPAPO-300Hz", "GPAPO-400Hz",
};
constexpr const char* kGpapoVxlPlusOverrides[] = {
    "GPAPO-Disabled", "GPAPO-On Capture APO",
};

// The technology prefix is part of each control name, so a name is complete without the
// TechTable's prefix in front of it.
constexpr Row kAurglobRows[] = {
    {"AURGLOB-Global Enable", kPlain, 0, 1},
    {"AURGLOB-Speaker Type", kAurglobSpeakerTypes},
    {"AURGLOB-Content Type", kAurglobContentTypes},
    {"AURGLOB-Technology Type", kAurglobTechnologyTypes},
};
// Stops the build when a row is added or lost by accident. It compares only the count, so two
// swapped rows still pass.
static_assert(std::size(kAurglobRows) == 4);
// Has to be a named constant at namespace level, because the table on the next line keeps the
// pointer from data().
constexpr auto kAurglobNames = NamesOf(kAurglobRows);
constexpr TechTable kAurglob{"AURGLOB", "Nuv Aurel Global", kAurglobRows, kAurglobNames.data()};

// Gains stop at 0 except for two: the microphone input reaches 24 and the enhancements output 6.
// The correlator sensitivity starts at 1, so 0 is outside its range.
constexpr Row kAurvoiceRows[] = {
    {"AURVOICE-Process Enable", kPlain, 0, 1},
    {"AURVOICE-Input Gain", kGain, -120, 0},
    {"AURVOICE-Output Gain", kGain, -120, 0},
    {"AURVOICE-Bypass Gain", kGain, -120, 0},
    {"AURVOICE-Microphone Input Gain", kGain, -24, 24},
    {"AURVOICE-VXL Level", kLevel, 0, 100},
    {"AURVOICE-Plus Enable", kPlain, 0, 1},
    {"AURVOICE-Fullband Enable", kPlain, 0, 1},
    {"AURVOICE-Anti-Clip Enable", kPlain, 0, 1},
    {"AURVOICE-Environment Sensitivity Level", kLevel, 0, 100},
    {"AURVOICE-Input Voice Sensitivity Level", kLevel, 0, 100},
    {"AURVOICE-Extra VXL Processing Level", kLevel, 0, 100},
    {"AURVOICE-Enhancements Enable", kPlain, 0, 1},
    {"AURVOICE-Enhancements Input Gain", kGain, -120, 0},
    {"AURVOICE-Enhancements Output Gain", kGain, -120, 6},
    {"AURVOICE-Enhancements Bypass Gain", kGain, -120, 0},
    {"AURVOICE-Basquo Enable", kPlain, 0, 1},
    {"AURVOICE-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"AURVOICE-Basquo Level", kLevel, 0, 100},
    {"AURVOICE-Definition Level", kLevel, 0, 100},
    {"AURVOICE-RIVOV Level", kLevel, 0, 100},
    {"AURVOICE-Mic Voice Detector Enable", kPlain, 0, 1},
    {"AURVOICE-Voice Detector Enable", kPlain, 0, 1},
    {"AURVOICE-Correlator Sensitivity", kPlain, 1, 100},
};
// The last valid index is 23, the correlator sensitivity.
static_assert(std::size(kAurvoiceRows) == 24);
constexpr auto kAurvoiceNames = NamesOf(kAurvoiceRows);
constexpr TechTable kAurvoice{"AURVOICE", "Nuv Aurel Voice", kAurvoiceRows, kAurvoiceNames.data()};

// The surround enable and the Basquo process mode stand at 29 and 30, away from the surround level
// at 6 and the Basquo group from 7. Moving them beside their relatives would renumber the controls
// in between.
constexpr Row kAmhdRows[] = {
    {"AMHD-Process Enable", kPlain, 0, 1},
    {"AMHD-Input Gain", kGain, -180, 0},
    {"AMHD-Output Gain", kGain, -180, 0},
    {"AMHD-Bypass Gain", kGain, -180, 0},
    {"AMHD-Input Mode", kAmhdInputModes},
    {"AMHD-Output Mode", kAmhdOutputModes},
    {"AMHD-Surround Level", kLevel, 0, 100},
    {"AMHD-Basquo Enable", kPlain, 0, 1},
    {"AMHD-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"AMHD-Basquo Level", kLevel, 0, 100},
    {"AMHD-Basquo Sub Enable", kPlain, 0, 1},
    {"AMHD-Basquo Sub Speaker Size", kBasquoSpeakerSizes},
    {"AMHD-Basquo Sub Level", kLevel, 0, 100},
    {"AMHD-Sub Crossover Frequency", kAmhdCrossoverFrequencies},
    {"AMHD-Definition Front Enable", kPlain, 0, 1},
    {"AMHD-Definition Front Level", kLevel, 0, 100},
    {"AMHD-Definition Center Enable", kPlain, 0, 1},
    {"AMHD-Definition Center Level", kLevel, 0, 100},
    {"AMHD-Speechlift Enable", kPlain, 0, 1},
    {"AMHD-Speechlift Level", kLevel, 0, 100},
    {"AMHD-Nuv 3D Enable", kPlain, 0, 1},
    {"AMHD-Nuv 3D Mode", kNuv3DModes},
    {"AMHD-Nuv 3D Space Level", kLevel, 0, 100},
    {"AMHD-Nuv 3D Center Level", kLevel, 0, 100},
    {"AMHD-Nuv 3D High Bitrate Enable", kPlain, 0, 1},
    {"AMHD-RIVOV Enable", kPlain, 0, 1},
    {"AMHD-RIVOV Level", kLevel, 0, 100},
    {"AMHD-Limiter Enable", kPlain, 0, 1},
    {"AMHD-Limiter Level", kLevel, 0, 100},
    {"AMHD-Surround Enable", kPlain, 0, 1},
    {"AMHD-Basquo Process Mode", kBasquoProcessModes},
};
static_assert(std::size(kAmhdRows) == 31);
constexpr auto kAmhdNames = NamesOf(kAmhdRows);
constexpr TechTable kAmhd{"AMHD", "Ambivo HD", kAmhdRows, kAmhdNames.data()};

// Orders the two 3D levels as centre at 10 and space at 11, the reverse of AMHD, which has space
// at 22 and centre at 23. Code shared by both technologies has to find these controls by name.
constexpr Row kZyrahdRows[] = {
    {"ZYRAHD-Process Enable", kPlain, 0, 1},
    {"ZYRAHD-Input Gain", kGain, -180, 0},
    {"ZYRAHD-Output Gain", kGain, -180, 0},
    {"ZYRAHD-Bypass Gain", kGain, -180, 0},
    {"ZYRAHD-Basquo Enable", kPlain, 0, 1},
    {"ZYRAHD-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"ZYRAHD-Basquo Level", kLevel, 0, 100},
    {"ZYRAHD-Nuv 3D Enable", kPlain, 0, 1},
    {"ZYRAHD-Nuv 3D Headphone Enable", kPlain, 0, 1},
    {"ZYRAHD-Nuv 3D Mode", kNuv3DModes},
    {"ZYRAHD-Nuv 3D Center Level", kLevel, 0, 100},
    {"ZYRAHD-Nuv 3D Space Level", kLevel, 0, 100},
    {"ZYRAHD-Nuv 3D High Bitrate Enable", kPlain, 0, 1},
    {"ZYRAHD-RIVOV Enable", kPlain, 0, 1},
    {"ZYRAHD-RIVOV Level", kLevel, 0, 100},
    {"ZYRAHD-Definition Enable", kPlain, 0, 1},
    {"ZYRAHD-Definition Level", kLevel, 0, 100},
    {"ZYRAHD-Limiter Enable", kPlain, 0, 1},
    {"ZYRAHD-Limiter Level", kLevel, 0, 100},
};
static_assert(std::size(kZyrahdRows) == 19);
constexpr auto kZyrahdNames = NamesOf(kZyrahdRows);
constexpr TechTable kZyrahd{"ZYRAHD", "ZYRAHD", kZyrahdRows, kZyrahdNames.data()};

// Has no bypass gain and no common output gain. Indexes 14 to 20 are output gains per channel
// instead, each allowed up to 6. The Basquo level also comes before the speaker size here, whereas
// the AMHD table has the size first.
constexpr Row kRdiiRows[] = {
    {"RDII-Process Enable", kPlain, 0, 1},
    {"RDII-Input Gain", kGain, -180, 0},
    {"RDII-Decoder Mode", kRondelDecoderModes},
    {"RDII-Output Mode", kRdiiOutputModes},
    {"RDII-Phantom Center Enable", kPlain, 0, 1},
    {"RDII-Rear Center Enable", kPlain, 0, 1},
    {"RDII-Fullband Center Enable", kPlain, 0, 1},
    {"RDII-Fullband Rear Center Enable", kPlain, 0, 1},
    {"RDII-Basquo Front Enable", kPlain, 0, 1},
    {"RDII-Basquo Sub Enable", kPlain, 0, 1},
    {"RDII-Basquo Level", kLevel, 0, 100},
    {"RDII-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"RDII-Speechlift Enable", kPlain, 0, 1},
    {"RDII-Speechlift Level", kLevel, 0, 100},
    {"RDII-Output Gain Left", kGain, -180, 6},
    {"RDII-Output Gain Right", kGain, -180, 6},
    {"RDII-Output Gain Center", kGain, -180, 6},
    {"RDII-Output Gain Sub", kGain, -180, 6},
    {"RDII-Output Gain Left Surround", kGain, -180, 6},
    {"RDII-Output Gain Right Surround", kGain, -180, 6},
    {"RDII-Output Gain Center Surround", kGain, -180, 6},
};
static_assert(std::size(kRdiiRows) == 21);
constexpr auto kRdiiNames = NamesOf(kRdiiRows);
constexpr TechTable kRdii{"RDII", "Rondel Surround II Decoder", kRdiiRows, kRdiiNames.data()};

// Index 4 takes the decoder mode list that RDII uses at index 2, so the same value number names
// the same mode in both.
constexpr Row kRdhpRows[] = {
    {"RDHP-Process Enable", kPlain, 0, 1},
    {"RDHP-Input Gain", kGain, -180, 0},
    {"RDHP-Output Gain", kGain, -180, 0},
    {"RDHP-Bypass Gain", kGain, -180, 0},
    {"RDHP-Rondel Surround Mode", kRondelDecoderModes},
    {"RDHP-Basquo Enable", kPlain, 0, 1},
    {"RDHP-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"RDHP-Basquo Level", kLevel, 0, 100},
    {"RDHP-Definition Enable", kPlain, 0, 1},
    {"RDHP-Definition Level", kLevel, 0, 100},
    {"RDHP-Speechlift Enable", kPlain, 0, 1},
    {"RDHP-Speechlift Level", kLevel, 0, 100},
    {"RDHP-Limiter Enable", kPlain, 0, 1},
    {"RDHP-Limiter Level", kLevel, 0, 100},
};
static_assert(std::size(kRdhpRows) == 14);
constexpr auto kRdhpNames = NamesOf(kRdhpRows);
constexpr TechTable kRdhp{"RDHP", "Rondel Surround Headphone", kRdhpRows, kRdhpNames.data()};

// RC3D and HL come as finished rows. Their levels are plain (kind 0), and an
// enumeration's maximum is its highest value index.
constexpr TechControlDescriptor kRc3dRows[] = {
    {"RC3D-Process Enable", 0, 0, 1, {}, kPlain},
    {"RC3D-Input Gain", 1, -30, 0, {}, kGain},
    {"RC3D-Output Gain", 2, -30, 0, {}, kGain},
    {"RC3D-Bypass Gain", 3, -30, 0, {}, kGain},
    {"RC3D-Mix Fade", 4, 0, 100, {}, kPlain},
    {"RC3D-Rendering Mode", 5, 0, 3, EnumOf(kRc3dRenderingModes), kEnum},
    {"RC3D-Delay Line Aperture", 6, 0, 100, {}, kPlain},
    {"RC3D-Delay Line Max Gain Limit", 7, 0, 100, {}, kPlain},
    {"RC3D-Delay Line Total Depth", 8, 0, 100, {}, kPlain},
    {"RC3D-Delay Line Initial Depth", 9, 0, 100, {}, kPlain},
    {"RC3D-Delay Line Far Field Depth", 10, 0, 100, {}, kPlain},
    {"RC3D-Delay Line Near Field Depth", 11, 0, 100, {}, kPlain},
    {"RC3D-Basquo Enable", 12, 0, 1, {}, kPlain},
    {"RC3D-Basquo Speaker Size", 13, 0, 7, EnumOf(kBasquoSpeakerSizes), kEnum},
    {"RC3D-Basquo Level", 14, 0, 100, {}, kPlain},
    {"RC3D-Speechlift Enable", 15, 0, 1, {}, kPlain},
    {"RC3D-Speechlift Level", 16, 0, 100, {}, kPlain},
    {"RC3D-Definition Enable", 17, 0, 1, {}, kPlain},
    {"RC3D-Definition Level", 18, 0, 100, {}, kPlain},
    {"RC3D-Surround Level", 19, 0, 100, {}, kPlain},
    {"RC3D-AMHD Mix Enable", 20, 0, 1, {}, kPlain},
    {"RC3D-RC3D Process Enable", 21, 0, 1, {}, kPlain},
};
// The second column of these rows is the control index, written by hand. The assertion sees only
// the number of rows, so an inserted row needs the indexes after it corrected as well.
static_assert(std::size(kRc3dRows) == 22);

// The wet/dry control is plain with a range of 0 to 1 although its name says level, so its kind
// must be read from the row. The profile type reports the enumeration kind but has neither value
// names nor a range, and callers have to cope with that combination.
constexpr Row kSphrRows[] = {
    {"SPHR-Process Enable", kPlain, 0, 1},
    {"SPHR-Input Gain", kGain, -180, 0},
    {"SPHR-Output Gain", kGain, -180, 0},
    {"SPHR-Bypass Gain", kGain, -180, 0},
    {"SPHR-Input Mode", kSphrInputModes},
    {"SPHR-Profile Type", kEnum}, // an enumeration without value names
    {"SPHR-Headphone Process Enable", kPlain, 0, 1},
    {"SPHR-Headphone Downmix Enable", kPlain, 0, 1},
    {"SPHR-Phantom Center Enable", kPlain, 0, 1},
    {"SPHR-Reverb Enable", kPlain, 0, 1},
    {"SPHR-Reverb Room Type", kSphrRoomTypes},
    {"SPHR-Reverb Wet/Dry Level", kPlain, 0, 1},
    {"SPHR-Basquo Enable", kPlain, 0, 1},
    {"SPHR-Basquo Speaker Size", kBasquoSpeakerSizes},
    {"SPHR-Basquo Level", kLevel, 0, 100},
    {"SPHR-Speechlift Enable", kPlain, 0, 1},
    {"SPHR-Speechlift Level", kLevel, 0, 100},
    {"SPHR-Definition Enable", kPlain, 0, 1},
    {"SPHR-Definition Level", kLevel, 0, 100},
    {"SPHR-RIVOV Enable", kPlain, 0, 1},
    {"SPHR-RIVOV Level", kLevel, 0, 100},
    {"SPHR-Headphone Bypass Gain", kGain, -180, 0},
};
static_assert(std::size(kSphrRows) == 22);
constexpr auto kSphrNames = NamesOf(kSphrRows);
constexpr TechTable kSphr{"SPHR", "Spheron", kSphrRows, kSphrNames.data()};

// A level is not always 0 to 100 here: the maximum gain runs from 25 to 25600 and the scale from 3
// to 1600. Callers must ask for the range and not assume one from the kind. The input and output
// gains also go above 0, up to 32.
constexpr Row kLvwRows[] = {
    {"LVW-Process Enable", kPlain, 0, 1},
    {"LVW-Input Gain", kGain, -48, 32},
    {"LVW-Output Gain", kGain, -48, 32},
    {"LVW-Bypass Gain", kGain, -180, 12},
    {"LVW-Reference Level", kLevel, 1, 100},
    {"LVW-Mode", kLvwModes},
    {"LVW-Maximum Gain", kLevel, 25, 25600},
    {"LVW-Speaker Size", kLvwSpeakerSizes},
    {"LVW-Noise Manager Enable", kPlain, 0, 1},
    {"LVW-Noise Manager Threshold", kLevel, 1, 100},
    {"LVW-Normalize Enable", kPlain, 0, 1},
    {"LVW-Volume Bypass Gain", kGain, -180, 0},
    {"LVW-Front Weight", kGain, -60, 0},
    {"LVW-Center Weight", kGain, -60, 0},
    {"LVW-Surround Weight", kGain, -60, 0},
    {"LVW-Surround Back Weight", kGain, -60, 0},
    {"LVW-Back Mode Enable", kPlain, 0, 1},
    {"LVW-DC Enable", kPlain, 0, 1},
    {"LVW-Scale", kLevel, 3, 1600},
    {"LVW-Normalize Threshold", kGain, -40, 0},
    {"LVW-LKFS Gain", kGain, -40, 0},
    {"LVW-Smooth Enable", kPlain, 0, 1},
};
static_assert(std::size(kLvwRows) == 22);
constexpr auto kLvwNames = NamesOf(kLvwRows);
constexpr TechTable kLvw{"LVW", "Levelwise", kLvwRows, kLvwNames.data()};

// The equaliser blocks allow index arithmetic. The left channel enable is 16 and band b starts at
// 17 + 4 * (b - 1); the right channel enable is 33 and its bands start at 34 in the same way. Q is
// the fourth control of a band, so left band 3 has its Q at 17 + 8 + 3 = 28. Rows inserted before
// or within these blocks shift those positions.
constexpr Row kPeakraRows[] = {
    {"PEAKRA-Process Enable", kPlain, 0, 1},
    {"PEAKRA-Input Gain", kGain, -180, 0},
    {"PEAKRA-Output Gain", kGain, -180, 12},
    {"PEAKRA-Bypass Gain", kGain, -180, 12},
    {"PEAKRA-Compensation Mode", kPeakraCompensationModes},
    {"PEAKRA-Volume Control Enable", kPlain, 0, 1},
    {"PEAKRA-Volume Control Reference Level", kLevel, 1, 100},
    {"PEAKRA-Volume Control Mode", kPeakraVolumeControlModes},
    {"PEAKRA-Low Cut Enable", kPlain, 0, 1},
    {"PEAKRA-Low Cut Frequency", kPlain, 20, 20000},
    {"PEAKRA-Low Cut Filter Order", kPlain, 1, 6},
    {"PEAKRA-High Cut Enable", kPlain, 0, 1},
    {"PEAKRA-High Cut Frequency", kPlain, 20, 20000},
    {"PEAKRA-High Cut Filter Order", kPlain, 1, 6},
    {"PEAKRA-Anti-Clip Enable", kPlain, 0, 1},
    {"PEAKRA-Anti-Clip Level", kLevel, 0, 100},
    // The left and right equaliser sections: a channel enable, then per band
    // an enable, a gain, a frequency and a Q.
    {"PEAKRA-PEQ Left Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Left Band 1 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Left Band 1 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Left Band 1 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Left Band 1 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Left Band 2 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Left Band 2 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Left Band 2 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Left Band 2 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Left Band 3 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Left Band 3 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Left Band 3 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Left Band 3 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Left Band 4 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Left Band 4 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Left Band 4 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Left Band 4 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Right Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Right Band 1 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Right Band 1 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Right Band 1 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Right Band 1 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Right Band 2 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Right Band 2 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Right Band 2 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Right Band 2 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Right Band 3 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Right Band 3 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Right Band 3 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Right Band 3 Q", kLevel, 25, 1600},
    {"PEAKRA-PEQ Right Band 4 Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Right Band 4 Gain", kGain, -20, 12},
    {"PEAKRA-PEQ Right Band 4 Frequency", kPlain, 20, 20000},
    {"PEAKRA-PEQ Right Band 4 Q", kLevel, 25, 1600},
    {"PEAKRA-Volume Control Max Gain", kLevel, 25, 25600},
    {"PEAKRA-Volume Control Noise Manager Enable", kPlain, 0, 1},
    {"PEAKRA-Volume Control Noise Manager Threshold", kLevel, 1, 100},
    {"PEAKRA-User Volume Gain", kGain, -180, 0},
    {"PEAKRA-Reference Level Gain", kGain, -180, 0},
    {"PEAKRA-Volume Control Peak-Ra Boost", kLevel, 100, 800},
    {"PEAKRA-PEQ Master Enable", kPlain, 0, 1},
    {"PEAKRA-PEQ Master Input Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Master Output Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Master Bypass Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Left Input Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Left Output Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Left Bypass Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Right Input Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Right Output Gain", kGain, -180, 0},
    {"PEAKRA-PEQ Right Bypass Gain", kGain, -180, 0},
    {"PEAKRA-Version", kPlain, 1, 1000},
};
// The equaliser bands end at index 49. The remaining 17 rows, 50 to 66, return to volume control
// and add the equaliser's master and channel gains, with the version last.
static_assert(std::size(kPeakraRows) == 67);
constexpr auto kPeakraNames = NamesOf(kPeakraRows);
constexpr TechTable kPeakra{"PEAKRA", "Peakra", kPeakraRows, kPeakraNames.data()};

// None of these rows has a range or a value list, which is why the VXL descriptor leaves both of
// those functions null.
constexpr Row kVxlRows[] = {
    {"VXL-Process Enable", kPlain},
    {"VXL-Input Gain", kGain},
    {"VXL-Output Gain", kGain},
    {"VXL-Bypass Gain", kGain},
    {"VXL-VXL Level", kLevel},
    {"VXL-Fullband Enable", kPlain},
    {"VXL-Anti-Clip Enable", kPlain},
};
static_assert(std::size(kVxlRows) == 7);
constexpr auto kVxlNames = NamesOf(kVxlRows);
constexpr TechTable kVxl{"VXL", "Voice Articulation Process", kVxlRows, kVxlNames.data()};

// The microphone gain at 4 pushes the VXL level to 5, while it is 4 in the VXL table. An index
// from one table is therefore wrong in the other from that point on.
constexpr Row kVxlplusRows[] = {
    {"VXLPLUS-Process Enable", kPlain},
    {"VXLPLUS-Input Gain", kGain},
    {"VXLPLUS-Output Gain", kGain},
    {"VXLPLUS-Bypass Gain", kGain},
    {"VXLPLUS-Microphone Input Gain", kGain},
    {"VXLPLUS-VXL Level", kLevel},
    {"VXLPLUS-Plus Enable", kPlain},
    {"VXLPLUS-Fullband Enable", kPlain},
    {"VXLPLUS-Anti-Clip Enable", kPlain},
    {"VXLPLUS-Environment Sensitivity Level", kLevel},
    {"VXLPLUS-Input Voice Sensitivity Level", kLevel},
    {"VXLPLUS-Extra VXL Processing Level", kLevel},
    {"VXLPLUS-Mic Voice Detector Enable", kPlain},
    {"VXLPLUS-Voice Detector Enable", kPlain},
    {"VXLPLUS-Correlator Sensitivity", kPlain},
};
static_assert(std::size(kVxlplusRows) == 15);
constexpr auto kVxlplusNames = NamesOf(kVxlplusRows);
constexpr TechTable kVxlplus{"VXLPLUS", "Voice Articulation Process Plus", kVxlplusRows, kVxlplusNames.data()};

// Only the speaker type at 4 and the mode at 8 have more than a name and a kind. No row is ranged,
// so the descriptor has a value-names function but no range function.
constexpr Row kNuv3dRows[] = {
    {"NUV3D-Process Enable", kPlain},
    {"NUV3D-Input Gain", kGain},
    {"NUV3D-Output Gain", kGain},
    {"NUV3D-Bypass Gain", kGain},
    {"NUV3D-Speaker Type", kNuv3DSpeakerTypes},
    {"NUV3D-Center Level", kLevel},
    {"NUV3D-Space Level", kLevel},
    {"NUV3D-High Bitrate Enable", kPlain},
    {"NUV3D-Mode", kNuv3DModes},
};
static_assert(std::size(kNuv3dRows) == 9);
constexpr auto kNuv3dNames = NamesOf(kNuv3dRows);
constexpr TechTable kNuv3d{"NUV3D", "Nuv 3D", kNuv3dRows, kNuv3dNames.data()};

// The speaker size at 4 and the process mode at 6 use the shared Basquo lists; the other rows
// carry no limits.
constexpr Row kBqRows[] = {
    {"BQ-Process Enable", kPlain},
    {"BQ-Input Gain", kGain},
    {"BQ-Output Gain", kGain},
    {"BQ-Bypass Gain", kGain},
    {"BQ-Speaker Size", kBasquoSpeakerSizes},
    {"BQ-Level", kLevel},
    {"BQ-Process Mode", kBasquoProcessModes},
};
static_assert(std::size(kBqRows) == 7);
constexpr auto kBqNames = NamesOf(kBqRows);
constexpr TechTable kBq{"BQ", "Basquo", kBqRows, kBqNames.data()};

// Four general controls come first, then 19 bands in rising frequency. Band n, counted from 0, is
// control 4 + n, so the sixth band, 250 Hz, is 9. The frequencies follow no fixed ratio and exist
// only in the names.
constexpr Row kGeqRows[] = {
    {"GEQ-Process Enable", kPlain, 0, 1},
    {"GEQ-Input Gain", kGain, -180, 0},
    {"GEQ-Output Gain", kGain, -180, 0},
    {"GEQ-Bypass Gain", kGain, -180, 0},
    {"GEQ-31Hz Gain", kGain, -12, 12},
    {"GEQ-62Hz Gain", kGain, -12, 12},
    {"GEQ-100Hz Gain", kGain, -12, 12},
    {"GEQ-125Hz Gain", kGain, -12, 12},
    {"GEQ-200Hz Gain", kGain, -12, 12},
    {"GEQ-250Hz Gain", kGain, -12, 12},
    {"GEQ-300Hz Gain", kGain, -12, 12},
    {"GEQ-500Hz Gain", kGain, -12, 12},
    {"GEQ-710Hz Gain", kGain, -12, 12},
    {"GEQ-1000Hz Gain", kGain, -12, 12},
    {"GEQ-1400Hz Gain", kGain, -12, 12},
    {"GEQ-2000Hz Gain", kGain, -12, 12},
    {"GEQ-2800Hz Gain", kGain, -12, 12},
    {"GEQ-3000Hz Gain", kGain, -12, 12},
    {"GEQ-4000Hz Gain", kGain, -12, 12},
    {"GEQ-5600Hz Gain", kGain, -12, 12},
    {"GEQ-8000Hz Gain", kGain, -12, 12},
    {"GEQ-10000Hz Gain", kGain, -12, 12},
    {"GEQ-16000Hz Gain", kGain, -12, 12},
};
// The count is 4 general controls plus 19 bands.
static_assert(std::size(kGeqRows) == 23);
constexpr auto kGeqNames = NamesOf(kGeqRows);
constexpr TechTable kGeq{"GEQ", "Graphic Equalizer", kGeqRows, kGeqNames.data()};

// Channels L, R, C, LS, RS and bands B1 to B4, grouped by parameter. The band
// gains are plain values (kind 0), unlike every other gain.
constexpr Row kPeq51Rows[] = {
    {"PEQ51-Process Enable", kPlain, 0, 1},
    {"PEQ51-L Enable", kPlain, 0, 1},
    {"PEQ51-R Enable", kPlain, 0, 1},
    {"PEQ51-C Enable", kPlain, 0, 1},
    {"PEQ51-LS Enable", kPlain, 0, 1},
    {"PEQ51-RS Enable", kPlain, 0, 1},
    {"PEQ51-L B1 Enable", kPlain, 0, 1},
    {"PEQ51-L B2 Enable", kPlain, 0, 1},
    {"PEQ51-L B3 Enable", kPlain, 0, 1},
    {"PEQ51-L B4 Enable", kPlain, 0, 1},
    {"PEQ51-R B1 Enable", kPlain, 0, 1},
    {"PEQ51-R B2 Enable", kPlain, 0, 1},
    {"PEQ51-R B3 Enable", kPlain, 0, 1},
    {"PEQ51-R B4 Enable", kPlain, 0, 1},
    {"PEQ51-C B1 Enable", kPlain, 0, 1},
    {"PEQ51-C B2 Enable", kPlain, 0, 1},
    {"PEQ51-C B3 Enable", kPlain, 0, 1},
    {"PEQ51-C B4 Enable", kPlain, 0, 1},
    {"PEQ51-LS B1 Enable", kPlain, 0, 1},
    {"PEQ51-LS B2 Enable", kPlain, 0, 1},
    {"PEQ51-LS B3 Enable", kPlain, 0, 1},
    {"PEQ51-LS B4 Enable", kPlain, 0, 1},
    {"PEQ51-RS B1 Enable", kPlain, 0, 1},
    {"PEQ51-RS B2 Enable", kPlain, 0, 1},
    {"PEQ51-RS B3 Enable", kPlain, 0, 1},
    {"PEQ51-RS B4 Enable", kPlain, 0, 1},
    {"PEQ51-L B1 Gain", kPlain, -20, 12},
    {"PEQ51-L B2 Gain", kPlain, -20, 12},
    {"PEQ51-L B3 Gain", kPlain, -20, 12},
    {"PEQ51-L B4 Gain", kPlain, -20, 12},
    {"PEQ51-R B1 Gain", kPlain, -20, 12},
    {"PEQ51-R B2 Gain", kPlain, -20, 12},
    {"PEQ51-R B3 Gain", kPlain, -20, 12},
    {"PEQ51-R B4 Gain", kPlain, -20, 12},
    {"PEQ51-C B1 Gain", kPlain, -20, 12},
    {"PEQ51-C B2 Gain", kPlain, -20, 12},
    {"PEQ51-C B3 Gain", kPlain, -20, 12},
    {"PEQ51-C B4 Gain", kPlain, -20, 12},
    {"PEQ51-LS B1 Gain", kPlain, -20, 12},
    {"PEQ51-LS B2 Gain", kPlain, -20, 12},
    {"PEQ51-LS B3 Gain", kPlain, -20, 12},
    {"PEQ51-LS B4 Gain", kPlain, -20, 12},
    {"PEQ51-RS B1 Gain", kPlain, -20, 12},
    {"PEQ51-RS B2 Gain", kPlain, -20, 12},
    {"PEQ51-RS B3 Gain", kPlain, -20, 12},
    {"PEQ51-RS B4 Gain", kPlain, -20, 12},
    {"PEQ51-L B1 Freq", kPlain, 20, 20000},
    {"PEQ51-L B2 Freq", kPlain, 20, 20000},
    {"PEQ51-L B3 Freq", kPlain, 20, 20000},
    {"PEQ51-L B4 Freq", kPlain, 20, 20000},
    {"PEQ51-R B1 Freq", kPlain, 20, 20000},
    {"PEQ51-R B2 Freq", kPlain, 20, 20000},
    {"PEQ51-R B3 Freq", kPlain, 20, 20000},
    {"PEQ51-R B4 Freq", kPlain, 20, 20000},
    {"PEQ51-C B1 Freq", kPlain, 20, 20000},
    {"PEQ51-C B2 Freq", kPlain, 20, 20000},
    {"PEQ51-C B3 Freq", kPlain, 20, 20000},
    {"PEQ51-C B4 Freq", kPlain, 20, 20000},
    {"PEQ51-LS B1 Freq", kPlain, 20, 20000},
    {"PEQ51-LS B2 Freq", kPlain, 20, 20000},
    {"PEQ51-LS B3 Freq", kPlain, 20, 20000},
    {"PEQ51-LS B4 Freq", kPlain, 20, 20000},
    {"PEQ51-RS B1 Freq", kPlain, 20, 20000},
    {"PEQ51-RS B2 Freq", kPlain, 20, 20000},
    {"PEQ51-RS B3 Freq", kPlain, 20, 20000},
    {"PEQ51-RS B4 Freq", kPlain, 20, 20000},
    {"PEQ51-L B1 Q", kLevel, 100, 1600},
    {"PEQ51-L B2 Q", kLevel, 100, 1600},
    {"PEQ51-L B3 Q", kLevel, 100, 1600},
    {"PEQ51-L B4 Q", kLevel, 100, 1600},
    {"PEQ51-R B1 Q", kLevel, 100, 1600},
    {"PEQ51-R B2 Q", kLevel, 100, 1600},
    {"PEQ51-R B3 Q", kLevel, 100, 1600},
    {"PEQ51-R B4 Q", kLevel, 100, 1600},
    {"PEQ51-C B1 Q", kLevel, 100, 1600},
    {"PEQ51-C B2 Q", kLevel, 100, 1600},
    {"PEQ51-C B3 Q", kLevel, 100, 1600},
    {"PEQ51-C B4 Q", kLevel, 100, 1600},
    {"PEQ51-LS B1 Q", kLevel, 100, 1600},
    {"PEQ51-LS B2 Q", kLevel, 100, 1600},
    {"PEQ51-LS B3 Q", kLevel, 100, 1600},
    {"PEQ51-LS B4 Q", kLevel, 100, 1600},
    {"PEQ51-RS B1 Q", kLevel, 100, 1600},
    {"PEQ51-RS B2 Q", kLevel, 100, 1600},
    {"PEQ51-RS B3 Q", kLevel, 100, 1600},
    {"PEQ51-RS B4 Q", kLevel, 100, 1600},
};
// 1 process enable, 5 channel enables and 4 parameters for 5 channels of 4 bands make 1 + 5 + 80 =
// 86. With channel c and band b counted from 0, the band enables start at 6, gains at 26,
// frequencies at 46 and Qs at 66, each plus 4 * c + b. LS band 3 has its frequency at 46 + 12 + 2
// = 60.
static_assert(std::size(kPeq51Rows) == 86);
constexpr auto kPeq51Names = NamesOf(kPeq51Rows);
constexpr TechTable kPeq51{"PEQ51", "PEQ51", kPeq51Rows, kPeq51Names.data()};

// Front, centre and surround each take three rows, enable, frequency and order, starting at 1, 4
// and 7. The frequency and order at 10 and 11 belong to no channel group and have no enable of
// their own.
constexpr Row kHpfRows[] = {
    {"HPF-Process Enable", kPlain, 0, 1},
    {"HPF-Front Enable", kPlain, 0, 1},
    {"HPF-Front Frequency", kPlain, 20, 20000},
    {"HPF-Front Order", kPlain, 1, 6},
    {"HPF-Center Enable", kPlain, 0, 1},
    {"HPF-Center Frequency", kPlain, 20, 20000},
    {"HPF-Center Order", kPlain, 1, 6},
    {"HPF-Surround Enable", kPlain, 0, 1},
    {"HPF-Surround Frequency", kPlain, 20, 20000},
    {"HPF-Surround Order", kPlain, 1, 6},
    {"HPF-Frequency", kPlain, 20, 20000},
    {"HPF-Order", kPlain, 1, 6},
};
static_assert(std::size(kHpfRows) == 12);
constexpr auto kHpfNames = NamesOf(kHpfRows);
constexpr TechTable kHpf{"HPF", "HPF", kHpfRows, kHpfNames.data()};

// As in RC3D, the index column is kept by hand and the level is plain. The boost gain is the only
// gain here that can go above 0, up to 48.
constexpr TechControlDescriptor kHlRows[] = {
    {"HL-Process Enable", 0, 0, 1, {}, kPlain},
    {"HL-Input Gain", 1, -30, 0, {}, kGain},
    {"HL-Output Gain", 2, -30, 0, {}, kGain},
    {"HL-Bypass Gain", 3, -30, 0, {}, kGain},
    {"HL-Boost Gain", 4, -60, 48, {}, kGain},
    {"HL-Limiter Level", 5, 0, 100, {}, kPlain},
};
static_assert(std::size(kHlRows) == 6);

// Index 0 is the bypass control, where tables such as AMHD have their process enable, so code that
// treats the first control of every technology alike would go wrong here. The upper limit
// 2147483647 is the largest int32_t, which leaves the sign bit out of the masks' range.
constexpr Row kGkernRows[] = {
    {"GKERN-Bypass", kPlain, 0, 1},
    {"GKERN-Current Channel Mask", kPlain, 0, 2147483647},
    {"GKERN-Preferred Stereo Tech", kGkernStereoTechnologies},
    {"GKERN-Preferred Multichannel Tech", kGkernMultichannelTechnologies},
    {"GKERN-Current Speaker Mask", kPlain, 0, 2147483647},
    {"GKERN-Current Technology", kGkernTechnologies},
    {"GKERN-Supported Hardware Channel Count", kPlain, 0, 2147483647},
    {"GKERN-Enable Auto Technology", kPlain, 0, 1},
    {"GKERN-Source Mode", kGkernSourceModes},
    {"GKERN-Invert Right Channel Phase", kPlain, 0, 1},
};
static_assert(std::size(kGkernRows) == 10);
constexpr auto kGkernNames = NamesOf(kGkernRows);
constexpr TechTable kGkern{"GKERN", "Global Kernel Driver", kGkernRows, kGkernNames.data()};

// The speaker sizes for headphone, external and internal at 10 to 12 share one list, so a number
// means the same size in all three. Several controls, such as the technology bitmask, accept the
// full non-negative int32_t range.
constexpr Row kGpapoRows[] = {
    {"GPAPO-Process Enable", kPlain, 0, 1},
    {"GPAPO-Current Tech", kGpapoTechnologies},
    {"GPAPO-Content Type", kGpapoContentTypes},
    {"GPAPO-Bypass Gain", kGain, -120, 0},
    {"GPAPO-Pass Through", kPlain, 0, 2147483647},
    {"GPAPO-Technology Bitmask", kPlain, 0, 2147483647},
    {"GPAPO-Supplemental Process", kPlain, 0, 2147483647},
    {"GPAPO-Preset Table", kPlain, 0, 2147483647},
    {"GPAPO-Preset Select", kPlain, 0, 2147483647},
    {"GPAPO-Speaker Mode", kGpapoSpeakerModes},
    {"GPAPO-Headphone Speaker Size", kGpapoSpeakerSizes},
    {"GPAPO-External Speaker Size", kGpapoSpeakerSizes},
    {"GPAPO-Internal Speaker Size", kGpapoSpeakerSizes},
    {"GPAPO-VXL+ Override", kGpapoVxlPlusOverrides},
    {"GPAPO-Jack Plugged", kPlain, 0, 1},
};
static_assert(std::size(kGpapoRows) == 15);
constexpr auto kGpapoNames = NamesOf(kGpapoRows);
constexpr TechTable kGpapo{"GPAPO", "Global Dazedi APO", kGpapoRows, kGpapoNames.data()};

// GEQ answers gain for every index but the process enable, past its table too.
int32_t GeqKind(int32_t index)
{
    // A negative index gives gain as well, unlike KindOf, which answers plain for anything outside
    // its table. For index 23 this says gain while RangeOf for GEQ says false, so the control
    // count from InitOf has to decide whether an index is valid.
    return index == 0 ? kPlain : kGain;
}
} // namespace

namespace NuvTech
{
// Constant-initialised, so wrappers built during static start-up elsewhere
// already see them.
constinit const TechnologyDescriptor AURGLOB{&InitOf<kAurglob>, &ValueNamesOf<kAurglob>, &KindOf<kAurglob>, &RangeOf<kAurglob>};
// The four pointers are, in order, initialisation, value names, kind and range. All four must name
// the same table: a mixed set would still compile and answer for the wrong controls.
constinit const TechnologyDescriptor AURVOICE{&InitOf<kAurvoice>, &ValueNamesOf<kAurvoice>, &KindOf<kAurvoice>, &RangeOf<kAurvoice>};
constinit const TechnologyDescriptor AMHD{&InitOf<kAmhd>, &ValueNamesOf<kAmhd>, &KindOf<kAmhd>, &RangeOf<kAmhd>};
constinit const TechnologyDescriptor ZYRAHD{&InitOf<kZyrahd>, &ValueNamesOf<kZyrahd>, &KindOf<kZyrahd>, &RangeOf<kZyrahd>};
constinit const TechnologyDescriptor RDII{&InitOf<kRdii>, &ValueNamesOf<kRdii>, &KindOf<kRdii>, &RangeOf<kRdii>};
constinit const TechnologyDescriptor RDHP{&InitOf<kRdhp>, &ValueNamesOf<kRdhp>, &KindOf<kRdhp>, &RangeOf<kRdhp>};
constinit const TechnologyDescriptor SPHR{&InitOf<kSphr>, &ValueNamesOf<kSphr>, &KindOf<kSphr>, &RangeOf<kSphr>};
constinit const TechnologyDescriptor LVW{&InitOf<kLvw>, &ValueNamesOf<kLvw>, &KindOf<kLvw>, &RangeOf<kLvw>};
constinit const TechnologyDescriptor PEAKRA{&InitOf<kPeakra>, &ValueNamesOf<kPeakra>, &KindOf<kPeakra>, &RangeOf<kPeakra>};
// The null entries for value names and range reflect that no VXL row has either. A caller has to
// test these pointers before calling through them.
constinit const TechnologyDescriptor VXL{&InitOf<kVxl>, nullptr, &KindOf<kVxl>, nullptr};
constinit const TechnologyDescriptor VXLPLUS{&InitOf<kVxlplus>, nullptr, &KindOf<kVxlplus>, nullptr};
// The value-names function is needed for the speaker type and the mode; only the range is null.
constinit const TechnologyDescriptor NUV3D{&InitOf<kNuv3d>, &ValueNamesOf<kNuv3d>, &KindOf<kNuv3d>, nullptr};
constinit const TechnologyDescriptor BQ{&InitOf<kBq>, &ValueNamesOf<kBq>, &KindOf<kBq>, nullptr};
// Uses GeqKind in place of the table lookup. Value names are null because no GEQ row is an
// enumeration, while the range still comes from the table.
constinit const TechnologyDescriptor GEQ{&InitOf<kGeq>, nullptr, &GeqKind, &RangeOf<kGeq>};
// The table has no enumerations, so there is no value-names function. The kind function still
// matters, since the Q rows are levels among otherwise plain controls.
constinit const TechnologyDescriptor PEQ51{&InitOf<kPeq51>, nullptr, &KindOf<kPeq51>, &RangeOf<kPeq51>};
// HPF has a value-names function that never reports values, and no kind
// function: every HPF control is plain.
constinit const TechnologyDescriptor HPF{&InitOf<kHpf>, &ValueNamesOf<kHpf>, nullptr, &RangeOf<kHpf>};
constinit const TechnologyDescriptor GKERN{&InitOf<kGkern>, &ValueNamesOf<kGkern>, &KindOf<kGkern>, &RangeOf<kGkern>};
constinit const TechnologyDescriptor GPAPO{&InitOf<kGpapo>, &ValueNamesOf<kGpapo>, &KindOf<kGpapo>, &RangeOf<kGpapo>};

// RC3D has no TechnologyDescriptor above; its users get the rows themselves. The span refers to a
// static array, so it stays valid for the whole run and needs no release.
std::span<const TechControlDescriptor> RC3DRows()
{
    return kRc3dRows;
}

// The same direct access for HL: six rows, with each position equal to the index stored in the
// row.
std::span<const TechControlDescriptor> HLRows()
{
    return kHlRows;
}
} // namespace NuvTech
