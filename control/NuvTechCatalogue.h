#pragma once
// The technology catalogue: for each of the twenty processing technologies its
// prefix, full name and controls in index order, with each control's kind,
// range and enumeration value names.
//
// This is the control vocabulary of the whole program. Presets, the APO
// registry table, the value converters, the kernel translation and the panels
// all use these names and this order. An enumeration value's position is the
// raw number the APO and the driver read, so the order of a value list is part
// of their interface, not a presentation detail.
//
// Everything here is constant data; no Windows header is needed.

#include <cstdint>
#include <span>

// A technology's header: the name array is constant data, never owned.
struct TechnologyInfo
{
    const char* prefix = nullptr;
    const char* fullName = nullptr;
    int32_t controlCount = 0;
    const char* const* controlNames = nullptr;
};

// An enumeration's value names in value order; count 0 means none.
struct TechEnumNames
{
    int32_t count = 0;
    const char* const* valueNames = nullptr;
};

// One control's complete description.
struct TechControlDescriptor
{
    const char* name = nullptr;
    int32_t index = 0;
    int32_t min = 0;
    int32_t max = 0;
    TechEnumNames enumeration;
    int32_t kind = 0;
};

// A function-defined technology. Every function is asked by control index.
// Only init is always present: a technology without enumerations has no
// valueNames, one without ranges no range, one without kind function answers
// kind 0 for every control. The APO table hands valueNames on to its
// enumeration converters, so its exact signature is shared with them.
struct TechnologyDescriptor
{
    // Fills prefix, full name, count and the name array.
    void (*init)(TechnologyInfo& info) = nullptr;
    // Clears names first; for an enumeration fills them and returns the count,
    // otherwise returns 0.
    int32_t (*valueNames)(int32_t index, TechEnumNames& names) = nullptr;
    int32_t (*kind)(int32_t index) = nullptr;
    // True with both inclusive bounds for a ranged control; false otherwise,
    // leaving min and max as they were.
    bool (*range)(int32_t index, int32_t& min, int32_t& max) = nullptr;
};

namespace NuvTech
{
// Control kinds.
inline constexpr int32_t kKindPlain = 0;       // switches, frequencies, filter orders, masks, counts
inline constexpr int32_t kKindEnumeration = 1; // travels as the text of the chosen value name
inline constexpr int32_t kKindLevel = 2;       // levels, Q factors, scales, maximum gains
inline constexpr int32_t kKindGain = 3;        // input, output, bypass and band gains

// The function-defined technologies, named by their prefixes.
extern const TechnologyDescriptor AURGLOB;
extern const TechnologyDescriptor AURVOICE;
extern const TechnologyDescriptor AMHD;
extern const TechnologyDescriptor ZYRAHD;
extern const TechnologyDescriptor RDII;
extern const TechnologyDescriptor RDHP;
extern const TechnologyDescriptor SPHR;
extern const TechnologyDescriptor LVW;
extern const TechnologyDescriptor PEAKRA;
extern const TechnologyDescriptor VXL;
extern const TechnologyDescriptor VXLPLUS;
extern const TechnologyDescriptor NUV3D;
extern const TechnologyDescriptor BQ;
extern const TechnologyDescriptor GEQ;
extern const TechnologyDescriptor PEQ51;
extern const TechnologyDescriptor HPF;
extern const TechnologyDescriptor GKERN;
extern const TechnologyDescriptor GPAPO;

// RC3D and HL are given as complete rows instead (22 and 6); they have no
// header, so no prefix or full name of their own beyond their control names.
std::span<const TechControlDescriptor> RC3DRows();
std::span<const TechControlDescriptor> HLRows();
} // namespace NuvTech
