#include "NuvKernelControlMap.h"

#include <map>

#include "NuvKernelEnumTable.h"
#include "NuvKernelStreaming.h"
#include "NuvKernelTechnologyTable.h"
#include "NuvKernelValueConverters.h"

namespace
{
// The entries of each add step: {control index, kernel technology id,
// property id, argument, converter}. The indices are those of the
// technology's own control-name table; the comments name the controls.
constexpr KernelControlEntry kAmhdEntries[] = {
    {0, 3, 0},   // Process Enable
    {1, 3, 1},   // Input Gain
    {2, 3, 2},   // Output Gain
    {3, 3, 3},   // Bypass Gain
    {4, 3, 4},   // Input Mode
    {5, 3, 5},   // Output Mode
    {6, 3, 6},   // Surround Level
    {7, 3, 7},   // Basquo Enable
    {8, 3, 9},   // Basquo Speaker Size
    {9, 3, 8},   // Basquo Level
    {10, 3, 10}, // Basquo Sub Enable
    {11, 3, 12}, // Basquo Sub Speaker Size
    {12, 3, 11}, // Basquo Sub Level
    {13, 3, 13}, // Sub Crossover Frequency
    {14, 3, 14}, // Definition Front Enable
    {15, 3, 15}, // Definition Front Level
    {16, 3, 16}, // Definition Center Enable
    {17, 3, 17}, // Definition Center Level
    {18, 3, 18}, // Speechlift Enable
    {19, 3, 19}, // Speechlift Level
    // AMHD's 3D stage, RIVOV and limiter are the driver's ZYRAHD ones.
    {21, 2, 15}, // Nuv 3D Mode
    {22, 2, 2},  // Nuv 3D Space Level
    {23, 2, 14}, // Nuv 3D Center Level
    {26, 2, 6},  // RIVOV Level
    {27, 2, 11}, // Limiter Enable
    {28, 2, 12}, // Limiter Level
};

constexpr KernelControlEntry kZyrahdEntries[] = {
    {0, 2, 0},   // Process Enable
    {1, 2, 9},   // Input Gain
    {2, 2, 10},  // Output Gain
    {3, 2, 16},  // Bypass Gain
    {5, 2, 4},   // Basquo Speaker Size
    {6, 2, 3},   // Basquo Level
    {8, 2, 1},   // Nuv 3D Headphone Enable
    {9, 2, 15},  // Nuv 3D Mode
    {10, 2, 14}, // Nuv 3D Center Level
    {11, 2, 2},  // Nuv 3D Space Level
    {14, 2, 6},  // RIVOV Level
    {16, 2, 8},  // Definition Level
    {17, 2, 11}, // Limiter Enable
    {18, 2, 12}, // Limiter Level
};

constexpr KernelControlEntry kRdhpEntries[] = {
    {0, 5, 0},   // Process Enable
    {1, 5, 1},   // Input Gain
    {2, 5, 2},   // Output Gain
    {3, 5, 3},   // Bypass Gain
    {4, 5, 11},  // Rondel Surround Mode
    {5, 5, 4},   // Basquo Enable
    {6, 5, 6},   // Basquo Speaker Size
    {7, 5, 5},   // Basquo Level
    {8, 5, 7},   // Definition Enable
    {9, 5, 8},   // Definition Level
    {10, 5, 9},  // Speechlift Enable
    {11, 5, 10}, // Speechlift Level
};

constexpr KernelControlEntry kPeakraEntries[] = {
    {0, 9, 0},   // Process Enable
    {1, 9, 1},   // Input Gain
    {2, 9, 2},   // Output Gain
    {3, 9, 3},   // Bypass Gain
    {5, 9, 4},   // Volume Control Enable
    {6, 9, 5},   // Volume Control Reference Level
    {7, 9, 19},  // Volume Control Mode
    {8, 9, 6},   // Low Cut Enable
    {9, 9, 7},   // Low Cut Frequency
    {10, 9, 8},  // Low Cut Filter Order
    {11, 9, 9},  // High Cut Enable
    {12, 9, 10}, // High Cut Frequency
    {13, 9, 11}, // High Cut Filter Order
    {14, 9, 12}, // Anti-Clip Enable
    {15, 9, 18}, // Anti-Clip Level
    // The parametric equaliser: argument is the channel (0 left, 1 right);
    // the band follows from the control index.
    {16, 9, 13, 0}, // PEQ Left Enable
    {17, 9, 14, 0}, // PEQ Left Band 1 Enable
    {18, 9, 15, 0}, // PEQ Left Band 1 Gain
    {19, 9, 16, 0}, // PEQ Left Band 1 Frequency
    {20, 9, 17, 0}, // PEQ Left Band 1 Q
    {21, 9, 14, 0}, // PEQ Left Band 2 Enable
    {22, 9, 15, 0}, // PEQ Left Band 2 Gain
    {23, 9, 16, 0}, // PEQ Left Band 2 Frequency
    {24, 9, 17, 0}, // PEQ Left Band 2 Q
    {25, 9, 14, 0}, // PEQ Left Band 3 Enable
    {26, 9, 15, 0}, // PEQ Left Band 3 Gain
    {27, 9, 16, 0}, // PEQ Left Band 3 Frequency
    {28, 9, 17, 0}, // PEQ Left Band 3 Q
    {29, 9, 14, 0}, // PEQ Left Band 4 Enable
    {30, 9, 15, 0}, // PEQ Left Band 4 Gain
    {31, 9, 16, 0}, // PEQ Left Band 4 Frequency
    {32, 9, 17, 0}, // PEQ Left Band 4 Q
    {33, 9, 13, 1}, // PEQ Right Enable
    {34, 9, 14, 1}, // PEQ Right Band 1 Enable
    {35, 9, 15, 1}, // PEQ Right Band 1 Gain
    {36, 9, 16, 1}, // PEQ Right Band 1 Frequency
    {37, 9, 17, 1}, // PEQ Right Band 1 Q
    {38, 9, 14, 1}, // PEQ Right Band 2 Enable
    {39, 9, 15, 1}, // PEQ Right Band 2 Gain
    {40, 9, 16, 1}, // PEQ Right Band 2 Frequency
    {41, 9, 17, 1}, // PEQ Right Band 2 Q
    {42, 9, 14, 1}, // PEQ Right Band 3 Enable
    {43, 9, 15, 1}, // PEQ Right Band 3 Gain
    {44, 9, 16, 1}, // PEQ Right Band 3 Frequency
    {45, 9, 17, 1}, // PEQ Right Band 3 Q
    {46, 9, 14, 1}, // PEQ Right Band 4 Enable
    {47, 9, 15, 1}, // PEQ Right Band 4 Gain
    {48, 9, 16, 1}, // PEQ Right Band 4 Frequency
    {49, 9, 17, 1}, // PEQ Right Band 4 Q
};

constexpr KernelControlEntry kSphrEntries[] = {
    {0, 8, 0},  // Process Enable
    {1, 8, 2},  // Input Gain
    {2, 8, 3},  // Output Gain
    {6, 8, 1},  // Headphone Process Enable
    {12, 8, 8}, // Basquo Enable
    {13, 8, 10}, // Basquo Speaker Size
    {14, 8, 9}, // Basquo Level
    {15, 8, 6}, // Speechlift Enable
    {16, 8, 7}, // Speechlift Level
    {17, 8, 4}, // Definition Enable
    {18, 8, 5}, // Definition Level
};

constexpr KernelControlEntry kLvwEntries[] = {
    {0, 10, 0},                             // Process Enable
    {1, 10, 1},                             // Input Gain
    {2, 10, 2},                             // Output Gain
    {3, 10, 3},                             // Bypass Gain
    {4, 10, 4, -1, ConvertReferenceLevel}, // Reference Level
    {5, 10, 5},                             // Mode
    {7, 10, 6},                             // Speaker Size
};

constexpr KernelControlEntry kRdiiEntries[] = {
    {0, 4, 0},      // Process Enable
    {1, 4, 8},      // Input Gain
    {2, 4, 1},      // Decoder Mode
    {4, 4, 9},      // Phantom Center Enable
    {5, 4, 10},     // Rear Center Enable
    {6, 4, 11},     // Fullband Center Enable
    {7, 4, 12},     // Fullband Rear Center Enable
    {8, 4, 4},      // Basquo Front Enable
    {9, 4, 5},      // Basquo Sub Enable
    {10, 4, 6},     // Basquo Level
    {11, 4, 7},     // Basquo Speaker Size
    {12, 4, 2},     // Speechlift Enable
    {13, 4, 3},     // Speechlift Level
    // One property for the seven output gains; the word is the channel.
    {14, 4, 16, 0}, // Output Gain Left
    {15, 4, 16, 1}, // Output Gain Right
    {16, 4, 16, 2}, // Output Gain Center
    {17, 4, 16, 3}, // Output Gain Sub
    {18, 4, 16, 4}, // Output Gain Left Surround
    {19, 4, 16, 5}, // Output Gain Right Surround
    {20, 4, 16, 6}, // Output Gain Center Surround
};

constexpr KernelControlEntry kGkernEntries[] = {
    {0, 0, 9},  // Bypass
    {1, 0, 1},  // Current Channel Mask
    {2, 0, 3},  // Preferred Stereo Tech
    {3, 0, 6},  // Preferred Multichannel Tech
    {4, 0, 7},  // Current Speaker Mask
    {5, 0, 8},  // Current Technology
    {6, 0, 10}, // Supported Hardware Channel Count
    {7, 0, 11}, // Enable Auto Technology
    {8, 0, 12}, // Source Mode
    {9, 0, 16}, // Invert Right Channel Phase
};

// The band gains all use property 4; KernelGeqBand picks the band.
constexpr KernelControlEntry kGeqEntries[] = {
    {0, 7, 0},  // Process Enable
    {1, 7, 1},  // Input Gain
    {2, 7, 2},  // Output Gain
    {3, 7, 3},  // Bypass Gain
    {4, 7, 4},  // 31Hz Gain
    {5, 7, 4},  // 62Hz Gain
    {6, 7, 4},  // 100Hz Gain
    {7, 7, 4},  // 125Hz Gain
    {8, 7, 4},  // 200Hz Gain
    {9, 7, 4},  // 250Hz Gain
    {10, 7, 4}, // 300Hz Gain
    {11, 7, 4}, // 500Hz Gain
    {12, 7, 4}, // 710Hz Gain
    {13, 7, 4}, // 1000Hz Gain
    {14, 7, 4}, // 1400Hz Gain
    {15, 7, 4}, // 2000Hz Gain
    {16, 7, 4}, // 2800Hz Gain
    {17, 7, 4}, // 3000Hz Gain
    {18, 7, 4}, // 4000Hz Gain
    {19, 7, 4}, // 5600Hz Gain
    {20, 7, 4}, // 8000Hz Gain
    {21, 7, 4}, // 10000Hz Gain
    {22, 7, 4}, // 16000Hz Gain
};

constexpr KernelControlEntry kAurvoiceEntries[] = {
    {0, 12, 0}, // Process Enable
    {1, 12, 4}, // Input Gain
    {2, 12, 5}, // Output Gain
    {3, 12, 6}, // Bypass Gain
    {5, 12, 1}, // VXL Level
    {7, 12, 2}, // Fullband Enable
    {8, 12, 3}, // Anti-Clip Enable
};

constexpr const char* kSpeakerTypeName = "AURGLOB-Speaker Type";
constexpr const char* kTechnologyTypeName = "AURGLOB-Technology Type";

// The product's global controls share the driver's global set with GKERN and
// are stored under their names directly.
void AddAurelGlobalControls(NuvStringControlDriverMap& map)
{
    map.m_controlMap["AURGLOB-Global Enable"] = {0, 0, 9, -1, ConvertInverted};
    map.m_controlMap[kSpeakerTypeName] = {1, 0, 7};
    map.m_controlMap[kTechnologyTypeName] = {3, 0, 8};
    map.m_controlMap["AURGLOB-Content Type"] = {2, 0, 12, -1, ConvertContentType};
}

// For each kernel technology id, the control names of every row with that id
// in row order: id 0 holds GKERN's ten, then AURGLOB's four.
const std::map<int32_t, NuvStringList>& NamesByKernelTechnologyId()
{
    static const std::map<int32_t, NuvStringList> names = [] {
        std::map<int32_t, NuvStringList> built;
        for (const KernelTechnologyRow& row : GetKernelTechnologyTable())
            row.wrapper.GetControlNames(built[row.kernelTechnologyId]);
        return built;
    }();
    return names;
}

const KernelControlEntry* FindEntry(const NuvStringControlDriverMap& map, const std::string& name)
{
    const auto found = map.m_controlMap.find(name);
    return found == map.m_controlMap.end() ? nullptr : &found->second;
}

// One request of the entry's form; value is the driver value, or for the
// speaker and technology types the control value.
bool Transfer(HANDLE device, bool set, const std::string& name, const KernelControlEntry& entry, int32_t& value)
{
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
    case KernelRequestForm::Kind::Channel:
        return KernelPropertyWithIndex(set, device, tech, id, static_cast<uint32_t>(form.argument), form.band,
                                       value);
    case KernelRequestForm::Kind::Word:
        return KernelPropertyWithWord(set, device, tech, id, static_cast<uint16_t>(form.argument), value);
    }
    return false;
}
} // namespace

void AddKernelControls(NuvStringControlDriverMap& map, std::span<const KernelControlEntry> entries,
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
    for (const KernelControlEntry& entry : entries)
    {
        const NuvStringList* names = &own;
        if (!init)
        {
            const auto found = byId.find(entry.kernelTechnologyId);
            if (found == byId.end())
                continue;
            names = &found->second;
        }
        if (entry.controlIndex < 0 || static_cast<size_t>(entry.controlIndex) >= names->size())
            continue;
        map.m_controlMap[(*names)[static_cast<size_t>(entry.controlIndex)]] = entry;
    }
}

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
    if (TechnologyFilterAccepts(filter, 0))
        AddAurelGlobalControls(*this);
    if (TechnologyFilterAccepts(filter, 12))
        AddKernelControls(*this, kAurvoiceEntries, nullptr);
}

KernelRequestForm GetKernelRequestForm(const std::string& name, const KernelControlEntry& entry)
{
    using Kind = KernelRequestForm::Kind;
    if (name == kSpeakerTypeName)
        return {Kind::SpeakerType};
    if (name == kTechnologyTypeName)
        return {Kind::TechnologyType};
    if (entry.kernelTechnologyId == 7 && entry.controlIndex > 3)
        return {Kind::GeqBand};
    if (entry.argument < 0)
        return {Kind::Plain};
    if (entry.kernelTechnologyId == 9)
    {
        if (entry.propertyId == 13)
            return {Kind::Channel, entry.argument, 0};
        // Four controls per band after each channel's enable (indices 16 and
        // 33); the driver's band index is unsigned, and so is the division.
        const uint32_t first = entry.argument == 0 ? 17u : 34u;
        return {Kind::ChannelBand, entry.argument, (static_cast<uint32_t>(entry.controlIndex) - first) / 4u};
    }
    return {Kind::Word, entry.argument};
}

bool SetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name, int32_t value)
{
    const KernelControlEntry* entry = FindEntry(map, name);
    if (!entry)
        return false;
    int32_t driver = value;
    if (entry->converter)
    {
        int32_t control = value;
        if (!entry->converter(true, control, driver))
            return false;
    }
    int32_t paired = 0;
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
    if (form.kind == KernelRequestForm::Kind::SpeakerType || form.kind == KernelRequestForm::Kind::TechnologyType)
        driver = value;
    return Transfer(device, true, name, *entry, driver);
}

bool SetKernelControlText(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                          const std::string& text)
{
    if (!FindEntry(map, name))
        return false;
    int32_t value = 0;
    if (!EnumTextToIndex(name, text, value) && !ReadLeadingInteger(text, value))
        return false;
    return SetKernelControlInt(map, device, name, value);
}

bool GetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                         int32_t& value)
{
    const KernelControlEntry* entry = FindEntry(map, name);
    if (!entry)
        return false;
    int32_t driver = 0;
    if (!Transfer(device, false, name, *entry, driver))
        return false;
    int32_t control = driver;
    if (LookupEnumControlValue(KernelEnumTableInstance(), name, driver, control) == kEnumValueNotListed)
        return false;
    if (entry->converter && !entry->converter(false, control, driver))
        return false;
    value = control;
    return true;
}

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
    if (values.valueNames && read >= 0 && read < values.count)
    {
        const char* valueName = values.valueNames[read];
        if (valueName && *valueName)
            value.SetText(valueName);
    }
    return true;
}

void GetKernelControlNames(const NuvStringControlDriverMap& map, HANDLE device, NuvStringList& names)
{
    for (const auto& item : map.m_controlMap)
    {
        int32_t value = 0;
        if (GetKernelControlInt(map, device, item.first, value) || GetKernelControlInt(map, device, item.first, value))
            names.push_back(item.first);
    }
}

bool EnumTextToIndex(const std::string& name, const std::string& text, int32_t& index)
{
    index = -1;
    if (text.empty())
        return false;
    const KernelControlDescriptorMap& descriptors = KernelControlDescriptors();
    const auto found = descriptors.find(name);
    if (found == descriptors.end())
        return false;
    const TechEnumNames& values = found->second.enumeration;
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
