/*
 * Builds a table from control name to registry binding in the constructor, then serves reads and
 * writes by looking names up in it. Static rows give each control its property id and converters,
 * and groups tie the rows to a registry key and a catalogue. TableBuilder joins both into a
 * binding with its value names, its half of a shared DWORD and its range. SetControl puts the
 * value into the binding and then stores it, while GetControl loads the binding first and then
 * converts its value for the caller. Both work through the shared m_keys, which the owner has to
 * open on a path beforehand.
 */
#include "NuvPAPOUTSControlMap.h"

#include <cstring>
#include <span>

namespace
{
// Not an index: KeyTechnology tests for it before it indexes the key array, where -1 would read in
// front of the first element.
constexpr int kBaseKey = -1;

// Short form for the rows below. As with the other enum converters, a row that carries it gets no
// numeric range.
constexpr NuvApoEnumConverter E = EnumIndexConverter;

// One control of a table. The pid completes the property key, and the name is both the lookup key
// and the text searched for in the catalogue, so a spelling that differs there loses the index and
// the range. Rows may share a pid when their blob converters tell them apart.
struct ControlRow
{
    uint32_t pid;
    const char* name;
    NuvApoEnumConverter enumConverter = nullptr;
    NuvApoBlobConverter blobConverter = {};
};

// One technology's controls in one registry key. technology gives the value
// lists and the catalogue indices; RC3D and HL need neither.
struct ControlGroup
{
    // Null for a group that brings catalogueRows instead; CatalogueIndex then answers -1 for its
    // controls.
    const TechnologyDescriptor* technology;
    int key; // a NuvApoTechnologyKeyRow, or kBaseKey
    std::span<const ControlRow> rows;
    // The catalogue rows of a technology given by rows (RC3D, HL): their ranges.
    std::span<const TechControlDescriptor> (*catalogueRows)() = nullptr;
};

// The pid is a property id and not the position in the list: 7 and 10 to 12 have no row here.
constexpr ControlRow kGpapo[] = {
    {0, "GPAPO-Process Enable"},
    {1, "GPAPO-Current Tech", E},
    {2, "GPAPO-Content Type", E},
    {3, "GPAPO-Bypass Gain"},
    {4, "GPAPO-Pass Through"},
    {5, "GPAPO-Technology Bitmask"},
    {6, "GPAPO-Supplemental Process"},
    {8, "GPAPO-Jack Plugged"},
    {9, "GPAPO-Speaker Mode", E},
    {13, "GPAPO-VXL+ Override", E},
};

// The same four values as GPAPO, seen through the product's global names.
constexpr ControlRow kAurglob[] = {
    {0, "AURGLOB-Global Enable"},
    {1, "AURGLOB-Technology Type", TechnologyTypeConverter},
    {2, "AURGLOB-Content Type", ContentTypeConverter},
    {9, "AURGLOB-Speaker Type", SpeakerTypeConverter},
};

// Related controls do not have neighbouring pids: Basquo has its level and speaker size at 5 and
// 6, but its enable at 16. A new row needs its own property id, not the next number of its family.
constexpr ControlRow kAmhd[] = {
    {0, "AMHD-Process Enable"},
    {1, "AMHD-Input Gain"},
    {2, "AMHD-Output Gain"},
    {3, "AMHD-Bypass Gain"},
    {4, "AMHD-Output Mode", AmhdOutputModeConverter},
    {5, "AMHD-Basquo Level"},
    {6, "AMHD-Basquo Speaker Size", E},
    {7, "AMHD-Definition Front Level"},
    {8, "AMHD-Speechlift Level"},
    {9, "AMHD-Surround Level"},
    {10, "AMHD-Nuv 3D Enable"},
    {11, "AMHD-Nuv 3D Mode", Nuv3DModeConverter},
    {12, "AMHD-Nuv 3D Center Level"},
    {13, "AMHD-Nuv 3D Space Level"},
    {14, "AMHD-RIVOV Level"},
    {15, "AMHD-Limiter Level"},
    {16, "AMHD-Basquo Enable"},
    {17, "AMHD-Sub Crossover Frequency", E},
    {18, "AMHD-Basquo Sub Enable"},
    {19, "AMHD-Basquo Sub Level"},
    {20, "AMHD-Basquo Sub Speaker Size", E},
    {21, "AMHD-Definition Center Level"},
};

// Controls named like those of AMHD have other pids here: Basquo Level is 4 instead of 5, and Nuv
// 3D Enable is 7 instead of 10. The two tables cannot share rows.
constexpr ControlRow kZyrahd[] = {
    {0, "ZYRAHD-Process Enable"},
    {1, "ZYRAHD-Input Gain"},
    {2, "ZYRAHD-Output Gain"},
    {3, "ZYRAHD-Bypass Gain"},
    {4, "ZYRAHD-Basquo Level"},
    {5, "ZYRAHD-Basquo Speaker Size", E},
    {6, "ZYRAHD-Definition Level"},
    {7, "ZYRAHD-Nuv 3D Enable"},
    {8, "ZYRAHD-Nuv 3D Mode", Nuv3DModeConverter},
    {9, "ZYRAHD-Nuv 3D Headphone Enable"},
    {10, "ZYRAHD-Nuv 3D Center Level"},
    {11, "ZYRAHD-Nuv 3D Space Level"},
    {12, "ZYRAHD-RIVOV Level"},
    {13, "ZYRAHD-Limiter Level"},
};

// Pids 0 to 7 carry the same controls as the SPHR table below; only the surround mode at pid 8 is
// added.
constexpr ControlRow kRdhp[] = {
    {0, "RDHP-Process Enable"},
    {1, "RDHP-Input Gain"},
    {2, "RDHP-Output Gain"},
    {3, "RDHP-Bypass Gain"},
    {4, "RDHP-Basquo Level"},
    {5, "RDHP-Basquo Speaker Size", E},
    {6, "RDHP-Definition Level"},
    {7, "RDHP-Speechlift Level"},
    {8, "RDHP-Rondel Surround Mode", RondelSurroundModeConverter},
};

// The pids repeat those of RDHP, so what separates the two groups is the key row each is given in
// kGroups.
constexpr ControlRow kSphr[] = {
    {0, "SPHR-Process Enable"},
    {1, "SPHR-Input Gain"},
    {2, "SPHR-Output Gain"},
    {3, "SPHR-Bypass Gain"},
    {4, "SPHR-Basquo Level"},
    {5, "SPHR-Basquo Speaker Size", E},
    {6, "SPHR-Definition Level"},
    {7, "SPHR-Speechlift Level"},
};

// The equaliser controls (pids 15 to 31) are added by rule, see AddPeakraEqualiser.
constexpr ControlRow kPeakra[] = {
    {0, "PEAKRA-Process Enable"},
    {1, "PEAKRA-Input Gain"},
    {2, "PEAKRA-Output Gain"},
    {3, "PEAKRA-Bypass Gain"},
    {4, "PEAKRA-Volume Control Enable"},
    {5, "PEAKRA-Volume Control Reference Level"},
    {6, "PEAKRA-Volume Control Mode", E},
    {7, "PEAKRA-Low Cut Enable"},
    {8, "PEAKRA-Low Cut Frequency"},
    {9, "PEAKRA-Low Cut Filter Order"},
    {10, "PEAKRA-High Cut Enable"},
    {11, "PEAKRA-High Cut Frequency"},
    {12, "PEAKRA-High Cut Filter Order"},
    {13, "PEAKRA-Anti-Clip Enable"},
    {14, "PEAKRA-Anti-Clip Level"},
    {32, "PEAKRA-Volume Control Max Gain"},
    {33, "PEAKRA-Volume Control Noise Manager Enable"},
    {34, "PEAKRA-Volume Control Noise Manager Threshold"},
    {35, "PEAKRA-Version"},
    {36, "PEAKRA-Reference Level Gain"},
    {37, "PEAKRA-User Volume Gain"},
};

// Only these bands of the catalogue's equaliser reach the APO.
constexpr ControlRow kGeq[] = {
    {0, "GEQ-Process Enable"},
    {1, "GEQ-Input Gain"},
    {2, "GEQ-Output Gain"},
    {3, "GEQ-Bypass Gain"},
    {4, "GEQ-31Hz Gain"},
    {5, "GEQ-62Hz Gain"},
    {6, "GEQ-125Hz Gain"},
    {7, "GEQ-250Hz Gain"},
    {8, "GEQ-500Hz Gain"},
    {9, "GEQ-1000Hz Gain"},
    {10, "GEQ-2000Hz Gain"},
    {11, "GEQ-4000Hz Gain"},
    {12, "GEQ-8000Hz Gain"},
    {13, "GEQ-16000Hz Gain"},
};

// Pids 12 to 21 have no row here. The AURVOICE table is bound to the same key and uses 13 to 21,
// so an id in that range is already taken even though this list does not show it. A value stored
// under a name of one table is read back under the name with the same pid in the other.
constexpr ControlRow kVxlplus[] = {
    {0, "VXLPLUS-Process Enable"},
    {1, "VXLPLUS-Input Gain"},
    {2, "VXLPLUS-Output Gain"},
    {3, "VXLPLUS-Bypass Gain"},
    {4, "VXLPLUS-Fullband Enable"},
    {5, "VXLPLUS-Anti-Clip Enable"},
    {6, "VXLPLUS-VXL Level"},
    {7, "VXLPLUS-Plus Enable"},
    {8, "VXLPLUS-Environment Sensitivity Level"},
    {9, "VXLPLUS-Input Voice Sensitivity Level"},
    {10, "VXLPLUS-Extra VXL Processing Level"},
    {11, "VXLPLUS-Microphone Input Gain"},
    {22, "VXLPLUS-Mic Voice Detector Enable"},
    {23, "VXLPLUS-Voice Detector Enable"},
    {24, "VXLPLUS-Correlator Sensitivity"},
};

// The Voice editions' names for the same "VXL Plus" values, plus the
// enhancements only they use.
constexpr ControlRow kAurvoice[] = {
    {0, "AURVOICE-Process Enable"},
    {1, "AURVOICE-Input Gain"},
    {2, "AURVOICE-Output Gain"},
    {3, "AURVOICE-Bypass Gain"},
    {4, "AURVOICE-Fullband Enable"},
    {5, "AURVOICE-Anti-Clip Enable"},
    {6, "AURVOICE-VXL Level"},
    {7, "AURVOICE-Plus Enable"},
    {8, "AURVOICE-Environment Sensitivity Level"},
    {9, "AURVOICE-Input Voice Sensitivity Level"},
    {10, "AURVOICE-Extra VXL Processing Level"},
    {11, "AURVOICE-Microphone Input Gain"},
    {13, "AURVOICE-Enhancements Enable"},
    {14, "AURVOICE-Enhancements Input Gain"},
    {15, "AURVOICE-Enhancements Output Gain"},
    {16, "AURVOICE-Enhancements Bypass Gain"},
    {17, "AURVOICE-Basquo Enable"},
    {18, "AURVOICE-Basquo Speaker Size", E},
    {19, "AURVOICE-Basquo Level"},
    {20, "AURVOICE-Definition Level"},
    {21, "AURVOICE-RIVOV Level"},
    {22, "AURVOICE-Mic Voice Detector Enable"},
    {23, "AURVOICE-Voice Detector Enable"},
    {24, "AURVOICE-Correlator Sensitivity"},
};

// Mode and Speaker Size are held to their value names; the other rows take a range where the
// catalogue gives one.
constexpr ControlRow kLvw[] = {
    {0, "LVW-Process Enable"},
    {1, "LVW-Input Gain"},
    {2, "LVW-Output Gain"},
    {3, "LVW-Bypass Gain"},
    {4, "LVW-Reference Level"},
    {5, "LVW-Mode", E},
    {6, "LVW-Maximum Gain"},
    {7, "LVW-Speaker Size", E},
    {8, "LVW-Normalize Enable"},
    {9, "LVW-Front Weight"},
    {10, "LVW-Center Weight"},
    {11, "LVW-Surround Weight"},
    {12, "LVW-Surround Back Weight"},
    {13, "LVW-Back Mode Enable"},
};

// Three 12-byte filter records {enable, frequency, order}.
constexpr ControlRow kHpf[] = {
    {0, "HPF-Process Enable"},
    {5, "HPF-Front Enable", nullptr, HpfEnableConverter()},
    {5, "HPF-Front Frequency", nullptr, HpfFrequencyConverter()},
    {5, "HPF-Front Order", nullptr, HpfOrderConverter()},
    {7, "HPF-Center Enable", nullptr, HpfEnableConverter()},
    {7, "HPF-Center Frequency", nullptr, HpfFrequencyConverter()},
    {7, "HPF-Center Order", nullptr, HpfOrderConverter()},
    {8, "HPF-Surround Enable", nullptr, HpfEnableConverter()},
    {8, "HPF-Surround Frequency", nullptr, HpfFrequencyConverter()},
    {8, "HPF-Surround Order", nullptr, HpfOrderConverter()},
};

// The channel records (pids 4 to 8) are added by rule, see AddPeq51Channels.
constexpr ControlRow kPeq51[] = {
    {0, "PEQ51-Process Enable"},
};

// The six delay line rows all use pid 6 and differ only in the number passed to the converter, 0
// to 5. Swapping two numbers would exchange the controls without any error. The group has no
// technology, so Bind gets no value-name list, and the two enumerated rows name converters of
// their own.
constexpr ControlRow kRc3d[] = {
    {0, "RC3D-Process Enable"},
    {1, "RC3D-Input Gain"},
    {2, "RC3D-Output Gain"},
    {3, "RC3D-Bypass Gain"},
    {4, "RC3D-Mix Fade"},
    {5, "RC3D-Rendering Mode", Rc3dRenderingModeConverter},
    {6, "RC3D-Delay Line Aperture", nullptr, Rc3dDelayLineConverter(0)},
    {6, "RC3D-Delay Line Max Gain Limit", nullptr, Rc3dDelayLineConverter(1)},
    {6, "RC3D-Delay Line Total Depth", nullptr, Rc3dDelayLineConverter(2)},
    {6, "RC3D-Delay Line Initial Depth", nullptr, Rc3dDelayLineConverter(3)},
    {6, "RC3D-Delay Line Far Field Depth", nullptr, Rc3dDelayLineConverter(4)},
    {6, "RC3D-Delay Line Near Field Depth", nullptr, Rc3dDelayLineConverter(5)},
    {7, "RC3D-Basquo Enable"},
    {8, "RC3D-Basquo Speaker Size", BasquoSpeakerSizeConverter},
    {9, "RC3D-Basquo Level"},
    {10, "RC3D-Speechlift Enable"},
    {11, "RC3D-Speechlift Level"},
    {12, "RC3D-Definition Enable"},
    {13, "RC3D-Definition Level"},
    {14, "RC3D-Surround Level"},
};

// No row has a converter, so each control takes its range from HLRows when its name is found
// there.
constexpr ControlRow kHl[] = {
    {0, "HL-Process Enable"},
    {1, "HL-Input Gain"},
    {2, "HL-Output Gain"},
    {3, "HL-Bypass Gain"},
    {4, "HL-Boost Gain"},
    {5, "HL-Limiter Level"},
};

// The "RDII" and "RD Headphone" keys are opened but carry no control.
const ControlGroup kGroups[] = {
    {&NuvTech::GPAPO, kBaseKey, kGpapo},
    {&NuvTech::AURGLOB, kBaseKey, kAurglob},
    {&NuvTech::AMHD, kApoKeyAmbivoHd, kAmhd},
    {&NuvTech::ZYRAHD, kApoKeyZyraHd, kZyrahd},
    {&NuvTech::RDHP, kApoKeyRdhpAndSpheron, kRdhp},
    {&NuvTech::SPHR, kApoKeySpheron, kSphr},
    {&NuvTech::PEAKRA, kApoKeyPeakRa, kPeakra},
    {&NuvTech::GEQ, kApoKeyGraphicEq, kGeq},
    {&NuvTech::VXLPLUS, kApoKeyVxlPlus, kVxlplus},
    {&NuvTech::AURVOICE, kApoKeyVxlPlus, kAurvoice},
    {&NuvTech::LVW, kApoKeyLevelWise, kLvw},
    {&NuvTech::HPF, kApoKeyHpf, kHpf},
    {&NuvTech::PEQ51, kApoKeyPeq51, kPeq51},
    {nullptr, kApoKeyRc3d, kRc3d, NuvTech::RC3DRows},
    {nullptr, kApoKeyHl, kHl, NuvTech::HLRows},
};

// The catalogue index of a control, or -1.
int32_t CatalogueIndex(const TechnologyDescriptor* technology, const std::string& name)
{
    // The groups given by rows end here. The -1 also keeps them out of the half-DWORD rule in
    // TableBuilder::Add.
    if (!technology || !technology->init)
        return -1;
    TechnologyInfo info;
    technology->init(info);
    for (int32_t i = 0; i < info.controlCount; ++i)
    {
        // An entry without a name is passed over but still counted, so the indices after it stay
        // those of the catalogue.
        if (info.controlNames[i] && name == info.controlNames[i])
            return i;
    }
    return -1;
}

// The catalogue's bounds of a control, when it has any.
bool CatalogueRange(const ControlGroup& group, int32_t catalogueIndex, const std::string& name, int32_t& min,
                    int32_t& max)
{
    // A group with a technology is answered by its range function alone. The index is tested
    // first, so -1 for an unknown name never reaches that function.
    if (group.technology)
        return catalogueIndex >= 0 && group.technology->range && group.technology->range(catalogueIndex, min, max);
    if (!group.catalogueRows)
        return false;
    // These groups have no catalogue index, so the row is found by name. Without a match, min and
    // max stay as the caller set them.
    for (const TechControlDescriptor& row : group.catalogueRows())
    {
        if (row.name && name == row.name)
        {
            min = row.min;
            max = row.max;
            return true;
        }
    }
    return false;
}

const GUID& KeyTechnology(int key)
{
    // Any value other than kBaseKey is used as an index unchecked, so a group must name an
    // existing key row.
    return key == kBaseKey ? kNuvApoGlobalTechnology : kNuvApoTechnologyKeys[key].technology;
}

bool SameGuid(const GUID& a, const GUID& b)
{
    // A GUID is 16 bytes without padding, so comparing the bytes compares the values.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Writes into the map it was given and keeps only a reference, so it must not outlive that map.
class TableBuilder
{
public:
    explicit TableBuilder(std::map<std::string, NuvPAPOUTSControlValue>& bindings) : m_bindings(bindings) {}

    void Add(const ControlGroup& group, const std::string& name, uint32_t pid, NuvApoEnumConverter enumConverter,
             NuvApoBlobConverter blobConverter)
    {
        const GUID& technology = KeyTechnology(group.key);
        const int32_t catalogueIndex = CatalogueIndex(group.technology, name);
        const bool catalogueNames = NuvApoEnumConverterUsesCatalogue(enumConverter);
        // The PEAKRA equaliser shares each DWORD between the channels: the
        // left controls (catalogue 16 to 32) own the high half, the right
        // ones (33 to 49) the low half.
        int32_t half = NuvPAPOUTSControlValue::kWholeDword;
        // The key is checked as well because indices 16 to 49 mean other controls in other
        // technologies. Each side has one enable and 4 bands of 4 fields, 17 controls, which
        // exactly fills 16 to 32 and 33 to 49. Without the split, a left and a right control with
        // the same pid would both claim the whole DWORD.
        if (SameGuid(technology, kNuvApoTechnologyKeys[kApoKeyPeakRa].technology) && catalogueIndex >= 16 &&
            catalogueIndex <= 49)
            half = catalogueIndex <= 32 ? NuvPAPOUTSControlValue::kHighHalf : NuvPAPOUTSControlValue::kLowHalf;

        // Creates the entry on first use. A name added twice would rebind the same entry, and the
        // later row would win silently.
        NuvPAPOUTSControlValue& binding = m_bindings[name];
        // The key's GUID and the pid together name the registry value. Value names and index are
        // passed on only for a converter that uses the catalogue; other controls get null and -1.
        binding.Bind(NuvPropertyKeyText(PROPERTYKEY{technology, pid}), enumConverter, blobConverter,
                     catalogueNames && group.technology ? group.technology->valueNames : nullptr,
                     catalogueNames ? catalogueIndex : -1, half);
        // An enumerated control is held to its value names instead.
        int32_t min = 0;
        int32_t max = 0;
        // A control the catalogue does not know, or knows without bounds, is left without a range.
        if (!enumConverter && CatalogueRange(group, catalogueIndex, name, min, max))
            binding.SetRange(min, max);
    }

private:
    std::map<std::string, NuvPAPOUTSControlValue>& m_bindings;
};

// "PEAKRA-PEQ Left Enable" pid 15, then per band Enable, Q, Frequency, Gain
// at pids 16 + 4 (band - 1) onwards; Right shares every pid.
void AddPeakraEqualiser(TableBuilder& builder, const ControlGroup& group)
{
    // The order is that of the pids, since the position in this list is added to the band's first
    // pid.
    static const char* const kBandFields[] = {"Enable", "Q", "Frequency", "Gain"};
    // Both sides produce the same pids. Only the catalogue index found for the full name puts them
    // into different halves, so the names built here have to match the catalogue exactly.
    for (const char* side : {"Left", "Right"})
    {
        const std::string prefix = std::string("PEAKRA-PEQ ") + side;
        builder.Add(group, prefix + " Enable", 15, nullptr, {});
        for (uint32_t band = 1; band <= 4; ++band)
        {
            // Band 3 Frequency gets 16 + 4 * 2 + 2 = 26. The last one, band 4 Gain, gets 16 + 12 +
            // 3 = 31, just below pid 32, where the listed PEAKRA rows continue.
            for (uint32_t field = 0; field < 4; ++field)
                builder.Add(group, prefix + " Band " + std::to_string(band) + " " + kBandFields[field],
                            16 + 4 * (band - 1) + field, nullptr, {});
        }
    }
}

// One 84-byte record per channel, pids 4 (L) to 8 (RS), 17 controls each.
void AddPeq51Channels(TableBuilder& builder, const ControlGroup& group)
{
    // The order sets the pid: L is 4, R 5, C 6, LS 7 and RS 8.
    static const char* const kChannels[] = {"L", "R", "C", "LS", "RS"};
    for (uint32_t channel = 0; channel < 5; ++channel)
    {
        const uint32_t pid = 4 + channel;
        const std::string prefix = std::string("PEQ51-") + kChannels[channel];
        builder.Add(group, prefix + " Enable", pid, nullptr, PeqChannelEnableConverter());
        // Bands count from 1, both in the names and in the converter argument. "PEQ51-LS B2 Freq"
        // is bound to pid 7 with PeqBandFrequencyConverter(2).
        for (int32_t band = 1; band <= 4; ++band)
        {
            const std::string bandName = prefix + " B" + std::to_string(band);
            // All controls of a channel share its pid, so the converter alone selects the field of
            // the record. A converter paired with the wrong name would change another setting of
            // the same channel.
            builder.Add(group, bandName + " Enable", pid, nullptr, PeqBandEnableConverter(band));
            builder.Add(group, bandName + " Gain", pid, nullptr, PeqBandGainConverter(band));
            // The name ends in "Freq" here but in "Frequency" for PEAKRA. Lookups compare the
            // whole text, so callers have to use each spelling as it stands.
            builder.Add(group, bandName + " Freq", pid, nullptr, PeqBandFrequencyConverter(band));
            builder.Add(group, bandName + " Q", pid, nullptr, PeqBandQConverter(band));
        }
    }
}
} // namespace

NuvPAPOUTSControlMap::NuvPAPOUTSControlMap()
{
    TableBuilder builder(m_bindings);
    for (const ControlGroup& group : kGroups)
    {
        // The order of rows and groups does not affect lookups, since the map sorts by name.
        for (const ControlRow& row : group.rows)
            builder.Add(group, row.name, row.pid, row.enumConverter, row.blobConverter);
        // The group is recognised by the address of its row array, so a copy of the table would
        // not get the added controls. The 21 listed PEAKRA rows grow by 34 to 55, and the single
        // PEQ51 row grows by 85 to 86.
        if (group.rows.data() == kPeakra)
            AddPeakraEqualiser(builder, group);
        else if (group.rows.data() == kPeq51)
            AddPeq51Channels(builder, group);
    }
}

bool NuvPAPOUTSControlMap::SetControl(const std::string& name, const NuvUTSControlValue& value)
{
    const auto it = m_bindings.find(name);
    if (it == m_bindings.end())
        return false;
    // Store takes the value from the binding, so it has to be set first. The answer is that of
    // Store alone.
    it->second.SetValue(value);
    return it->second.Store(m_keys);
}

bool NuvPAPOUTSControlMap::GetControl(const std::string& name, NuvUTSControlValue& inout)
{
    const auto it = m_bindings.find(name);
    if (it == m_bindings.end())
        return false;
    // Read anew on each request, because the bindings stay while the keys may have been opened on
    // another path since. Returning here on failure keeps a value from an earlier path from
    // reaching the caller.
    if (!it->second.Load(m_keys))
        return false;
    return it->second.GetValue(inout);
}

void NuvPAPOUTSControlMap::GetControlNames(NuvStringList& out) const
{
    // Names are appended to what out already holds and come in the map's sorted order, not in that
    // of the tables.
    for (const auto& [name, binding] : m_bindings)
        out.push_back(name);
}

const NuvPAPOUTSControlValue* NuvPAPOUTSControlMap::FindBinding(const std::string& name) const
{
    const auto it = m_bindings.find(name);
    // The pointer leads into the map and must not be used after this object is gone. It stays
    // valid when other entries are added, since std::map does not move its elements.
    return it == m_bindings.end() ? nullptr : &it->second;
}
