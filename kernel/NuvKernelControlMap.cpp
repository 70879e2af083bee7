/*
 * Translates named controls into property requests to the kernel driver and turns the answers back
 * into control values. BuildControlMap must run first: it fills m_controlMap from the row tables,
 * and a name missing there makes the set and get functions return false. A set looks up the entry,
 * applies its converter, pairs the result through the enumeration table and hands it to Transfer.
 * A get starts with Transfer and then applies the enumeration table and the converter.
 * GetKernelRequestForm decides from the name and entry which shape of request Transfer sends.
 */
#include "NuvKernelControlMap.h"

#include <algorithm>
#include <map>

#include "NuvKernelEnumTable.h"
#include "NuvKernelStreaming.h"
#include "NuvKernelTechnologyTable.h"
#include "NuvKernelValueConverters.h"

namespace
{
// The rows of each add step: {control name, kernel technology id, property
// id, argument, converter}. Each row is stored under its name; the control's
// index in its technology's own name table is looked up from the name, so a
// control added to the catalogue moves no other row.
constexpr KernelControlRow kAmhdEntries[] = {
    {"AMHD-Process Enable", 3, 0},
    {"AMHD-Input Gain", 3, 1},
    {"AMHD-Output Gain", 3, 2},
    {"AMHD-Bypass Gain", 3, 3},
    {"AMHD-Input Mode", 3, 4},
    {"AMHD-Output Mode", 3, 5},
    {"AMHD-Surround Level", 3, 6},
    {"AMHD-Basquo Enable", 3, 7},
    {"AMHD-Basquo Speaker Size", 3, 9},
    {"AMHD-Basquo Level", 3, 8},
    {"AMHD-Basquo Sub Enable", 3, 10},
    {"AMHD-Basquo Sub Speaker Size", 3, 12},
    {"AMHD-Basquo Sub Level", 3, 11},
    {"AMHD-Sub Crossover Frequency", 3, 13},
    {"AMHD-Definition Front Enable", 3, 14},
    {"AMHD-Definition Front Level", 3, 15},
    {"AMHD-Definition Center Enable", 3, 16},
    {"AMHD-Definition Center Level", 3, 17},
    {"AMHD-Speechlift Enable", 3, 18},
    {"AMHD-Speechlift Level", 3, 19},
    // AMHD's 3D stage, RIVOV and limiter are the driver's ZYRAHD ones.
    {"AMHD-Nuv 3D Mode", 2, 15},
    {"AMHD-Nuv 3D Space Level", 2, 2},
    {"AMHD-Nuv 3D Center Level", 2, 14},
    {"AMHD-RIVOV Level", 2, 6},
    {"AMHD-Limiter Enable", 2, 11},
    {"AMHD-Limiter Level", 2, 12},
};

// The 3D mode, space, center, RIVOV and limiter rows address the same driver properties as their
// AMHD namesakes. Setting "AMHD-Limiter Level" therefore also changes what "ZYRAHD-Limiter Level"
// reads, both being technology 2, property 12.
constexpr KernelControlRow kZyrahdEntries[] = {
    {"ZYRAHD-Process Enable", 2, 0},
    {"ZYRAHD-Input Gain", 2, 9},
    {"ZYRAHD-Output Gain", 2, 10},
    {"ZYRAHD-Bypass Gain", 2, 16},
    {"ZYRAHD-Basquo Speaker Size", 2, 4},
    {"ZYRAHD-Basquo Level", 2, 3},
    {"ZYRAHD-Nuv 3D Headphone Enable", 2, 1},
    {"ZYRAHD-Nuv 3D Mode", 2, 15},
    {"ZYRAHD-Nuv 3D Center Level", 2, 14},
    {"ZYRAHD-Nuv 3D Space Level", 2, 2},
    {"ZYRAHD-RIVOV Level", 2, 6},
    {"ZYRAHD-Definition Level", 2, 8},
    {"ZYRAHD-Limiter Enable", 2, 11},
    {"ZYRAHD-Limiter Level", 2, 12},
};

// Property ids are the driver's and need not follow row order: the surround mode stands fifth here
// but is property 11. Reordering rows is harmless, renumbering them is not.
constexpr KernelControlRow kRdhpEntries[] = {
    {"RDHP-Process Enable", 5, 0},
    {"RDHP-Input Gain", 5, 1},
    {"RDHP-Output Gain", 5, 2},
    {"RDHP-Bypass Gain", 5, 3},
    {"RDHP-Rondel Surround Mode", 5, 11},
    {"RDHP-Basquo Enable", 5, 4},
    {"RDHP-Basquo Speaker Size", 5, 6},
    {"RDHP-Basquo Level", 5, 5},
    {"RDHP-Definition Enable", 5, 7},
    {"RDHP-Definition Level", 5, 8},
    {"RDHP-Speechlift Enable", 5, 9},
    {"RDHP-Speechlift Level", 5, 10},
};

// All bands of both channels share properties 14 to 17, so property and argument alone do not
// identify a band; the control index must supply it. That index is the position in the
// technology's name list, not in this table: "PEAKRA-PEQ Left Enable" is at position 15 here but
// has index 16.
constexpr KernelControlRow kPeakraEntries[] = {
    {"PEAKRA-Process Enable", 9, 0},
    {"PEAKRA-Input Gain", 9, 1},
    {"PEAKRA-Output Gain", 9, 2},
    {"PEAKRA-Bypass Gain", 9, 3},
    {"PEAKRA-Volume Control Enable", 9, 4},
    {"PEAKRA-Volume Control Reference Level", 9, 5},
    {"PEAKRA-Volume Control Mode", 9, 19},
    {"PEAKRA-Low Cut Enable", 9, 6},
    {"PEAKRA-Low Cut Frequency", 9, 7},
    {"PEAKRA-Low Cut Filter Order", 9, 8},
    {"PEAKRA-High Cut Enable", 9, 9},
    {"PEAKRA-High Cut Frequency", 9, 10},
    {"PEAKRA-High Cut Filter Order", 9, 11},
    {"PEAKRA-Anti-Clip Enable", 9, 12},
    {"PEAKRA-Anti-Clip Level", 9, 18},
    // The parametric equaliser: argument is the channel (0 left, 1 right);
    // the band follows from the control index.
    {"PEAKRA-PEQ Left Enable", 9, 13, 0},
    {"PEAKRA-PEQ Left Band 1 Enable", 9, 14, 0},
    {"PEAKRA-PEQ Left Band 1 Gain", 9, 15, 0},
    {"PEAKRA-PEQ Left Band 1 Frequency", 9, 16, 0},
    {"PEAKRA-PEQ Left Band 1 Q", 9, 17, 0},
    {"PEAKRA-PEQ Left Band 2 Enable", 9, 14, 0},
    {"PEAKRA-PEQ Left Band 2 Gain", 9, 15, 0},
    {"PEAKRA-PEQ Left Band 2 Frequency", 9, 16, 0},
    {"PEAKRA-PEQ Left Band 2 Q", 9, 17, 0},
    {"PEAKRA-PEQ Left Band 3 Enable", 9, 14, 0},
    {"PEAKRA-PEQ Left Band 3 Gain", 9, 15, 0},
    {"PEAKRA-PEQ Left Band 3 Frequency", 9, 16, 0},
    {"PEAKRA-PEQ Left Band 3 Q", 9, 17, 0},
    {"PEAKRA-PEQ Left Band 4 Enable", 9, 14, 0},
    {"PEAKRA-PEQ Left Band 4 Gain", 9, 15, 0},
    {"PEAKRA-PEQ Left Band 4 Frequency", 9, 16, 0},
    {"PEAKRA-PEQ Left Band 4 Q", 9, 17, 0},
    {"PEAKRA-PEQ Right Enable", 9, 13, 1},
    {"PEAKRA-PEQ Right Band 1 Enable", 9, 14, 1},
    {"PEAKRA-PEQ Right Band 1 Gain", 9, 15, 1},
    {"PEAKRA-PEQ Right Band 1 Frequency", 9, 16, 1},
    {"PEAKRA-PEQ Right Band 1 Q", 9, 17, 1},
    {"PEAKRA-PEQ Right Band 2 Enable", 9, 14, 1},
    {"PEAKRA-PEQ Right Band 2 Gain", 9, 15, 1},
    {"PEAKRA-PEQ Right Band 2 Frequency", 9, 16, 1},
    {"PEAKRA-PEQ Right Band 2 Q", 9, 17, 1},
    {"PEAKRA-PEQ Right Band 3 Enable", 9, 14, 1},
    {"PEAKRA-PEQ Right Band 3 Gain", 9, 15, 1},
    {"PEAKRA-PEQ Right Band 3 Frequency", 9, 16, 1},
    {"PEAKRA-PEQ Right Band 3 Q", 9, 17, 1},
    {"PEAKRA-PEQ Right Band 4 Enable", 9, 14, 1},
    {"PEAKRA-PEQ Right Band 4 Gain", 9, 15, 1},
    {"PEAKRA-PEQ Right Band 4 Frequency", 9, 16, 1},
    {"PEAKRA-PEQ Right Band 4 Q", 9, 17, 1},
};

// The driver's numbering differs from the row order here too: "SPHR-Headphone Process Enable" is
// the fourth row but property 1.
constexpr KernelControlRow kSphrEntries[] = {
    {"SPHR-Process Enable", 8, 0},
    {"SPHR-Input Gain", 8, 2},
    {"SPHR-Output Gain", 8, 3},
    {"SPHR-Headphone Process Enable", 8, 1},
    {"SPHR-Basquo Enable", 8, 8},
    {"SPHR-Basquo Speaker Size", 8, 10},
    {"SPHR-Basquo Level", 8, 9},
    {"SPHR-Speechlift Enable", 8, 6},
    {"SPHR-Speechlift Level", 8, 7},
    {"SPHR-Definition Enable", 8, 4},
    {"SPHR-Definition Level", 8, 5},
};

// The reference level is the one row here with a converter, which SetKernelControlInt and
// GetKernelControlInt run in opposite directions. Its argument of -1 has to be spelled out to
// reach the converter column, and being negative it keeps the request plain.
constexpr KernelControlRow kLvwEntries[] = {
    {"LVW-Process Enable", 10, 0},
    {"LVW-Input Gain", 10, 1},
    {"LVW-Output Gain", 10, 2},
    {"LVW-Bypass Gain", 10, 3},
    {"LVW-Reference Level", 10, 4, -1, ConvertReferenceLevel},
    {"LVW-Mode", 10, 5},
    {"LVW-Speaker Size", 10, 6},
};

// An argument of 0 or more outside technology 9 selects the request with a word, so "RDII-Output
// Gain Sub" goes out as property 16 with word 3.
constexpr KernelControlRow kRdiiEntries[] = {
    {"RDII-Process Enable", 4, 0},
    {"RDII-Input Gain", 4, 8},
    {"RDII-Decoder Mode", 4, 1},
    {"RDII-Phantom Center Enable", 4, 9},
    {"RDII-Rear Center Enable", 4, 10},
    {"RDII-Fullband Center Enable", 4, 11},
    {"RDII-Fullband Rear Center Enable", 4, 12},
    {"RDII-Basquo Front Enable", 4, 4},
    {"RDII-Basquo Sub Enable", 4, 5},
    {"RDII-Basquo Level", 4, 6},
    {"RDII-Basquo Speaker Size", 4, 7},
    {"RDII-Speechlift Enable", 4, 2},
    {"RDII-Speechlift Level", 4, 3},
    // One property for the seven output gains; the word is the channel.
    {"RDII-Output Gain Left", 4, 16, 0},
    {"RDII-Output Gain Right", 4, 16, 1},
    {"RDII-Output Gain Center", 4, 16, 2},
    {"RDII-Output Gain Sub", 4, 16, 3},
    {"RDII-Output Gain Left Surround", 4, 16, 4},
    {"RDII-Output Gain Right Surround", 4, 16, 5},
    {"RDII-Output Gain Center Surround", 4, 16, 6},
};

// Properties 7, 8, 9 and 12 are also reached through the AURGLOB controls, which present the same
// driver values in another form. A change made under one name shows under the other.
constexpr KernelControlRow kGkernEntries[] = {
    {"GKERN-Bypass", 0, 9},
    {"GKERN-Current Channel Mask", 0, 1},
    {"GKERN-Preferred Stereo Tech", 0, 3},
    {"GKERN-Preferred Multichannel Tech", 0, 6},
    {"GKERN-Current Speaker Mask", 0, 7},
    {"GKERN-Current Technology", 0, 8},
    {"GKERN-Supported Hardware Channel Count", 0, 10},
    {"GKERN-Enable Auto Technology", 0, 11},
    {"GKERN-Source Mode", 0, 12},
    {"GKERN-Invert Right Channel Phase", 0, 16},
};

// The band gains all use property 4; KernelGeqBand picks the band.
constexpr KernelControlRow kGeqEntries[] = {
    {"GEQ-Process Enable", 7, 0},
    {"GEQ-Input Gain", 7, 1},
    {"GEQ-Output Gain", 7, 2},
    {"GEQ-Bypass Gain", 7, 3},
    {"GEQ-31Hz Gain", 7, 4},
    {"GEQ-62Hz Gain", 7, 4},
    {"GEQ-100Hz Gain", 7, 4},
    {"GEQ-125Hz Gain", 7, 4},
    {"GEQ-200Hz Gain", 7, 4},
    {"GEQ-250Hz Gain", 7, 4},
    {"GEQ-300Hz Gain", 7, 4},
    {"GEQ-500Hz Gain", 7, 4},
    {"GEQ-710Hz Gain", 7, 4},
    {"GEQ-1000Hz Gain", 7, 4},
    {"GEQ-1400Hz Gain", 7, 4},
    {"GEQ-2000Hz Gain", 7, 4},
    {"GEQ-2800Hz Gain", 7, 4},
    {"GEQ-3000Hz Gain", 7, 4},
    {"GEQ-4000Hz Gain", 7, 4},
    {"GEQ-5600Hz Gain", 7, 4},
    {"GEQ-8000Hz Gain", 7, 4},
    {"GEQ-10000Hz Gain", 7, 4},
    {"GEQ-16000Hz Gain", 7, 4},
};

constexpr KernelControlRow kAurvoiceEntries[] = {
    {"AURVOICE-Process Enable", 12, 0},
    {"AURVOICE-Input Gain", 12, 4},
    {"AURVOICE-Output Gain", 12, 5},
    {"AURVOICE-Bypass Gain", 12, 6},
    {"AURVOICE-VXL Level", 12, 1},
    {"AURVOICE-Fullband Enable", 12, 2},
    {"AURVOICE-Anti-Clip Enable", 12, 3},
};

// Used both to store the entry and to recognise it in GetKernelRequestForm, so the two cannot
// drift apart.
constexpr const char* kSpeakerTypeName = "AURGLOB-Speaker Type";
constexpr const char* kTechnologyTypeName = "AURGLOB-Technology Type";

// The product's global controls share the driver's global set with GKERN and
// are stored under their names directly.
void AddAurelGlobalControls(NuvStringControlDriverMap& map)
{
    // The index comes first in these entries and is written by hand, counting within the four
    // AURGLOB controls. A lookup in the list for id 0 would count GKERN's names too and give 10 or
    // more.
    map.m_controlMap["AURGLOB-Global Enable"] = {0, 0, 9, -1, ConvertInverted};
    map.m_controlMap[kSpeakerTypeName] = {1, 0, 7};
    map.m_controlMap[kTechnologyTypeName] = {3, 0, 8};
    map.m_controlMap["AURGLOB-Content Type"] = {2, 0, 12, -1, ConvertContentType};
}

// For each kernel technology id, the control names of every row with that id
// in row order: id 0 holds GKERN's ten, then AURGLOB's four.
const std::map<int32_t, NuvStringList>& NamesByKernelTechnologyId()
{
    // Built once, on the first call, and kept for the life of the process, so references to its
    // lists stay valid.
    static const std::map<int32_t, NuvStringList> names = [] {
        std::map<int32_t, NuvStringList> built;
        // Technology rows with the same kernel id add to the same list, so their order in the
        // technology table decides the indices.
        for (const KernelTechnologyRow& row : GetKernelTechnologyTable())
            row.wrapper.GetControlNames(built[row.kernelTechnologyId]);
        return built;
    }();
    return names;
}

// The pointer leads into the map itself and is good only until BuildControlMap clears it.
const KernelControlEntry* FindEntry(const NuvStringControlDriverMap& map, const std::string& name)
{
    const auto found = map.m_controlMap.find(name);
    return found == map.m_controlMap.end() ? nullptr : &found->second;
}

// One request of the entry's form; value is the driver value, or for the
// speaker and technology types the control value.
bool Transfer(HANDLE device, bool set, const std::string& name, const KernelControlEntry& entry, int32_t& value)
{
    // The form is worked out from name and entry on each request, so set and get of one control
    // address the driver alike. On a set value is read; on a get it receives the answer.
    const KernelRequestForm form = GetKernelRequestForm(name, entry);
    const int32_t tech = entry.kernelTechnologyId;
    const auto id = static_cast<uint32_t>(entry.propertyId);
    switch (form.kind)
    {
    case KernelRequestForm::Kind::SpeakerType:
        return KernelSpeakerType(device, set, value);
    case KernelRequestForm::Kind::TechnologyType:
        return KernelTechnologyType(device, set, value);
    case KernelRequestForm::Kind::GeqBand:
        return KernelGeqBand(device, set, entry, value);
    case KernelRequestForm::Kind::Plain:
        return set ? KernelPropertySet(device, tech, id, value) : KernelPropertyGet(device, tech, id, value);
    case KernelRequestForm::Kind::ChannelBand:
    // A channel request without a band takes the same path, with the band of 0 that
    // GetKernelRequestForm gave it.
    case KernelRequestForm::Kind::Channel:
        return KernelPropertyWithIndex(set, device, tech, id, static_cast<uint32_t>(form.argument), form.band,
                                       value);
    case KernelRequestForm::Kind::Word:
        return KernelPropertyWithWord(set, device, tech, id, static_cast<uint16_t>(form.argument), value);
    }
    return false;
}
} // namespace

// Stores each row under its name, with the control index found by searching a name list. With
// init, that list is the technology's own; without it, the shared list for the row's kernel
// technology id. AMHD needs the first way: its last six rows carry id 2, and a search by id would
// look for them in the wrong technology's list.
void AddKernelControls(NuvStringControlDriverMap& map, std::span<const KernelControlRow> rows,
                       void (*init)(TechnologyInfo& info))
{
    const std::map<int32_t, NuvStringList>& byId = NamesByKernelTechnologyId();
    NuvStringList own;
    if (init)
    {
        TechnologyInfo info;
        init(info);
        own.Assign(static_cast<size_t>(info.controlCount), info.controlNames);
    }
    for (const KernelControlRow& row : rows)
    {
        const NuvStringList* names = &own;
        if (!init)
        {
            const auto found = byId.find(row.kernelTechnologyId);
            if (found == byId.end())
                continue;
            names = &found->second;
        }
        const auto at = std::find(names->begin(), names->end(), row.name);
        // A name the catalogue does not know is left out without a report; setting or reading it
        // later simply returns false.
        if (at == names->end())
            continue;
        // Assignment replaces an entry already stored under the same name, so the last row added
        // wins.
        map.m_controlMap[row.name] = {static_cast<int32_t>(at - names->begin()), row.kernelTechnologyId,
                                      row.propertyId, row.argument, row.converter};
    }
}

// Rebuilds the map from nothing, taking in the tables whose kernel technology id the filter
// accepts. One test covers a whole table: when 3 is accepted, AMHD's rows on technology 2 come in
// even if the filter refuses 2. Entry pointers obtained earlier are invalid afterwards.
void NuvStringControlDriverMap::BuildControlMap(const NuvStringList& filter)
{
    m_controlMap.clear();
    if (TechnologyFilterAccepts(filter, 3))
        AddKernelControls(*this, kAmhdEntries, NuvTech::AMHD.init);
    if (TechnologyFilterAccepts(filter, 2))
        AddKernelControls(*this, kZyrahdEntries, NuvTech::ZYRAHD.init);
    if (TechnologyFilterAccepts(filter, 5))
        AddKernelControls(*this, kRdhpEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 9))
        AddKernelControls(*this, kPeakraEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 8))
        AddKernelControls(*this, kSphrEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 10))
        AddKernelControls(*this, kLvwEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 4))
        AddKernelControls(*this, kRdiiEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 0))
        AddKernelControls(*this, kGkernEntries, nullptr);
    if (TechnologyFilterAccepts(filter, 7))
        AddKernelControls(*this, kGeqEntries, nullptr);
    // The global controls belong to technology 0 like GKERN, so the filter admits or refuses the
    // two groups together.
    if (TechnologyFilterAccepts(filter, 0))
        AddAurelGlobalControls(*this);
    if (TechnologyFilterAccepts(filter, 12))
        AddKernelControls(*this, kAurvoiceEntries, nullptr);
}

// The order of the tests matters. The two special names come first because their technology id and
// property would otherwise send them on as ordinary requests; the equaliser bands come before the
// argument test because the band is found from the index, not the argument.
KernelRequestForm GetKernelRequestForm(const std::string& name, const KernelControlEntry& entry)
{
    using Kind = KernelRequestForm::Kind;
    if (name == kSpeakerTypeName)
        return {Kind::SpeakerType};
    if (name == kTechnologyTypeName)
        return {Kind::TechnologyType};
    // Indices 0 to 3 are the enable and the three overall gains, which go on to the tests below;
    // from 4 up the control is a band.
    if (entry.kernelTechnologyId == 7 && entry.controlIndex > 3)
        return {Kind::GeqBand};
    if (entry.argument < 0)
        return {Kind::Plain};
    if (entry.kernelTechnologyId == 9)
    {
        // Property 13 is the enable of a whole channel, so it has no band to work out.
        if (entry.propertyId == 13)
            return {Kind::Channel, entry.argument, 0};
        // Four controls per band after each channel's enable (indices 16 and
        // 33); the driver's band index is unsigned, and so is the division.
        const uint32_t first = entry.argument == 0 ? 17u : 34u;
        // Left index 22 gives (22 - 17) / 4 = 1, the second band; right index 43 gives (43 - 34) /
        // 4 = 2, the third. Inserting a control ahead of the bands in the catalogue shifts the
        // indices, and the two starting values must then move with them.
        return {Kind::ChannelBand, entry.argument, (static_cast<uint32_t>(entry.controlIndex) - first) / 4u};
    }
    return {Kind::Word, entry.argument};
}

// Returns false, with nothing sent, for an unknown name, a value the converter refuses or one the
// enumeration table does not list. Otherwise the result is that of the driver request.
bool SetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name, int32_t value)
{
    const KernelControlEntry* entry = FindEntry(map, name);
    if (!entry)
        return false;
    int32_t driver = value;
    if (entry->converter)
    {
        // A copy, since the converter takes its arguments by reference and the caller's value is
        // needed unchanged further down.
        int32_t control = value;
        if (!entry->converter(true, control, driver))
            return false;
    }
    int32_t paired = 0;
    // The lookup takes the converted number, not the caller's. A listed value is replaced by its
    // driver counterpart, an unlisted one is refused, and a control without an enumeration keeps
    // the number it has.
    switch (LookupEnumDriverValue(KernelEnumTableInstance(), name, driver, paired))
    {
    case kEnumFound:
        driver = paired;
        break;
    case kEnumValueNotListed:
        return false;
    default:
        break;
    }
    // The speaker and technology types take the caller's control value.
    const KernelRequestForm form = GetKernelRequestForm(name, *entry);
    // These two have still passed the enumeration check above, so an unlisted value never gets
    // here; only the number sent differs.
    if (form.kind == KernelRequestForm::Kind::SpeakerType || form.kind == KernelRequestForm::Kind::TechnologyType)
        driver = value;
    return Transfer(device, true, name, *entry, driver);
}

// Tries the text as an enumeration name first and as a number second, so a name that begins with
// digits is taken as the name. The resulting integer then passes the same checks as a direct
// integer set.
bool SetKernelControlText(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                          const std::string& text)
{
    if (!FindEntry(map, name))
        return false;
    int32_t value = 0;
    // A failed name search leaves -1 in value, which must not be used: either the number replaces
    // it or the function returns.
    if (!EnumTextToIndex(name, text, value) && !ReadLeadingInteger(text, value))
        return false;
    return SetKernelControlInt(map, device, name, value);
}

// value is written only at the end, so on a failure at any stage the caller keeps what it had.
bool GetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                         int32_t& value)
{
    const KernelControlEntry* entry = FindEntry(map, name);
    if (!entry)
        return false;
    int32_t driver = 0;
    if (!Transfer(device, false, name, *entry, driver))
        return false;
    // Starts as the driver's number, which stands when the control has no enumeration. A driver
    // number missing from an existing enumeration fails the read.
    int32_t control = driver;
    if (LookupEnumControlValue(KernelEnumTableInstance(), name, driver, control) == kEnumValueNotListed)
        return false;
    // The false flag asks for the direction from driver to control, the reverse of the call in
    // SetKernelControlInt.
    if (entry->converter && !entry->converter(false, control, driver))
        return false;
    value = control;
    return true;
}

// Reads the control named in value and fills in the integer, plus the display text where the
// enumeration has one. When the read fails, value is left untouched.
bool GetKernelControl(const NuvStringControlDriverMap& map, HANDLE device, NuvUTSControlValue& value)
{
    int32_t read = 0;
    if (!GetKernelControlInt(map, device, value.m_name, read))
        return false;
    value.m_kind = NuvUTSControlValue::kInteger;
    value.m_intValue = read;
    const KernelControlDescriptorMap& descriptors = KernelControlDescriptors();
    const auto found = descriptors.find(value.m_name);
    const TechEnumNames values = found != descriptors.end() ? found->second.enumeration : TechEnumNames{};
    // The number read is used as an array index, so it is held to 0 up to count - 1: with three
    // names, 2 gets a text and 3 stays a bare integer. The read succeeds in both cases.
    if (values.valueNames && read >= 0 && read < values.count)
    {
        const char* valueName = values.valueNames[read];
        if (valueName && *valueName)
            value.SetText(valueName);
    }
    return true;
}

// Lists the controls the driver really answers for, not all those in the map. Each is read from
// the device, so the call costs at least one request per entry.
void GetKernelControlNames(const NuvStringControlDriverMap& map, HANDLE device, NuvStringList& names)
{
    for (const auto& item : map.m_controlMap)
    {
        int32_t value = 0;
        // A control is dropped only after two failed reads, so a single passing failure does not
        // hide it.
        if (GetKernelControlInt(map, device, item.first, value) || GetKernelControlInt(map, device, item.first, value))
            names.push_back(item.first);
    }
}

// Finds the position of text among the control's enumeration names, matching case exactly; with
// duplicates the first wins. On failure index is -1, whatever it held before.
bool EnumTextToIndex(const std::string& name, const std::string& text, int32_t& index)
{
    index = -1;
    // Refused early, so that empty text cannot match an empty name in the list.
    if (text.empty())
        return false;
    const KernelControlDescriptorMap& descriptors = KernelControlDescriptors();
    const auto found = descriptors.find(name);
    if (found == descriptors.end())
        return false;
    const TechEnumNames& values = found->second.enumeration;
    // A control without an enumeration has no name array, and the loop then ends before its first
    // step. Null names inside an array are passed over but keep their position, so later indices
    // stay right.
    for (int32_t i = 0; values.valueNames && i < values.count; ++i)
    {
        if (values.valueNames[i] && text == values.valueNames[i])
        {
            index = i;
            return true;
        }
    }
    return false;
}
