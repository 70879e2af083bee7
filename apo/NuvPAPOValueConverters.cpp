/*
 * Translates between the APO's registry forms and control values, in two families. Enum converters
 * are free functions that turn a raw DWORD into a value name on read and a name into a DWORD on
 * write, using the catalogue's names or a list of their own. NuvApoBlobConverter handles one field
 * of a fixed little-endian record: its field and member select a layout and an offset, and Convert
 * then validates, reads or merges at that place. A merge does not check its result, so a caller
 * that writes has to validate the merged record itself. Failure is reported by returning false.
 */
#include "NuvPAPOValueConverters.h"

#include <cmath>
#include <cstring>
#include <span>

#include "NuvAsciiText.h"

namespace
{
// --- enumeration family ---------------------------------------------------

const char* NameAt(const TechEnumNames& list, int32_t position)
{
    // The position is not checked here; callers keep it within 0 and count - 1. A null entry
    // becomes an empty string, so the comparisons get a valid pointer.
    const char* name = list.valueNames ? list.valueNames[position] : nullptr;
    return name ? name : "";
}

// The control's value list from the catalogue; empty without a names source.
TechEnumNames CatalogueList(NuvApoValueNamesFn names, int32_t index)
{
    TechEnumNames list;
    if (names)
        names(index, list);
    // A negative count must not get out: EnumIndexConverter casts the count to unsigned, where -1
    // would let nearly any raw value through.
    if (list.count < 0 || !list.valueNames)
        list = TechEnumNames{};
    return list;
}

// The integer is the position in the catalogue's list. For a remapped control that can differ from
// the raw registry value.
void SetName(NuvUTSControlValue& value, int32_t position, const char* name)
{
    value.m_kind = NuvUTSControlValue::kText;
    value.m_intValue = position;
    value.m_textValue = name;
}

// One raw value the APO knows for a remapped control, and the value name of
// the control's catalogue list it stands for.
struct RemapRow
{
    uint32_t raw;
    const char* name;
    // False for a raw value that can be shown but not chosen: a write skips the row, so setting
    // its name fails.
    bool writable;
};

// A read goes from raw value to table row to the catalogue position of the row's name; a write
// goes from name straight to the row's raw value. Raw 11 in kTechnologyTypes, for example, yields
// AURGLOB-RDHP with whatever position the catalogue gives that name.
bool Remap(std::span<const RemapRow> table, int direction, uint32_t& raw, NuvUTSControlValue& value,
           NuvApoValueNamesFn names, int32_t index)
{
    const TechEnumNames list = CatalogueList(names, index);
    // Without a catalogue list both directions fail, although a write takes its names from the
    // table alone.
    if (list.count == 0)
        return false;
    if (direction == kNuvApoRead)
    {
        for (const RemapRow& row : table)
        {
            if (row.raw != raw)
                continue;
            for (int32_t position = 0; position < list.count; ++position)
            {
                if (std::strcmp(NameAt(list, position), row.name) == 0)
                {
                    SetName(value, position, row.name);
                    return true;
                }
            }
            // Raw values are unique within each table, so no later row can match; the name is
            // simply absent from this control's list.
            return false;
        }
        return false;
    }
    if (direction == kNuvApoWrite)
    {
        for (const RemapRow& row : table)
        {
            // Case is ignored for a name being set, while the read above compares table and
            // catalogue names exactly.
            if (row.writable && AsciiEqualsNoCase(value.GetText(), row.name))
            {
                raw = row.raw;
                return true;
            }
        }
    }
    return false;
}

// Converters with their own name lists: raw = position, exact names.
bool OwnList(std::span<const char* const> list, int direction, uint32_t& raw, NuvUTSControlValue& value)
{
    if (direction == kNuvApoRead)
    {
        // With the eight speaker sizes, raw 2 reads as Basquo-100Hz and raw 8 is refused.
        if (raw >= list.size())
            return false;
        // The position is not passed on: m_intValue keeps what it held before, so the text is the
        // result here.
        value.m_kind = NuvUTSControlValue::kText;
        value.m_textValue = list[raw];
        return true;
    }
    if (direction == kNuvApoWrite)
    {
        for (size_t position = 0; position < list.size(); ++position)
        {
            if (value.m_textValue == list[position])
            {
                raw = static_cast<uint32_t>(position);
                return true;
            }
        }
    }
    return false;
}

// In this and the following remap tables a name must be spelt as in the catalogue, case included,
// or reading its raw value fails.
constexpr RemapRow kAmhdOutputModes[] = {
    {0, "AMHD-2-0-0", true},
    {1, "AMHD-Headphone", true},
    {2, "AMHD-3-2-1", true},
};
constexpr RemapRow kNuv3DModes[] = {
    {0, "NUV3D-Stereo", true},
    {1, "NUV3D-Extreme", true},
    {2, "NUV3D-Single Speaker", true},
};
constexpr RemapRow kRondelSurroundModes[] = {
    {0, "RDII-Cinema", true},
    {1, "RDII-Music", true},
};
// Over the GPAPO speaker mode: 5 is the line out, which the panels show as custom.
constexpr RemapRow kSpeakerTypes[] = {
    {0, "AURGLOB-Custom", false},
    {1, "AURGLOB-Internal", true},
    {2, "AURGLOB-Headphone", true},
    {3, "AURGLOB-External", true},
    {4, "AURGLOB-External Surround", true},
    {5, "AURGLOB-Custom", false},
    {6, "AURGLOB-Internal Surround", true},
};
// Over the GPAPO content type.
constexpr RemapRow kContentTypes[] = {
    {0, "AURGLOB-Custom", false},
    {1, "AURGLOB-Music", true},
    {2, "AURGLOB-Movie", true},
    {3, "AURGLOB-Voice", true},
    {4, "AURGLOB-Game", true},
    {5, "AURGLOB-3D", true},
};
// Over the GPAPO current technology, which numbers all twenty technologies.
constexpr RemapRow kTechnologyTypes[] = {
    {0, "AURGLOB-AMHD", true},
    {1, "AURGLOB-ZYRAHD", true},
    {2, "AURGLOB-RDII", true},
    {11, "AURGLOB-RDHP", true},
    {14, "AURGLOB-AMHD4", true},
    {15, "AURGLOB-AURVOICE", true},
    {18, "AURGLOB-RC3D", true},
};

// The position in the list is the stored number, so inserting or moving an entry changes the
// meaning of values already in the registry. New names belong at the end.
constexpr const char* kBasquoSpeakerSizes[] = {
    "Basquo-40Hz",  "Basquo-60Hz",  "Basquo-100Hz", "Basquo-150Hz",
    "Basquo-200Hz", "Basquo-250Hz", "Basquo-300Hz", "Basquo-400Hz",
};
constexpr const char* kRc3dRenderingModes[] = {"RC3D-User", "RC3D-Music", "RC3D-Movie", "RC3D-Game"};

// --- blob family ----------------------------------------------------------

enum class Layout
{
    Hpf,
    PeqChannel,
    DelayLine,
};

// Three DWORDs: enable, frequency and order.
constexpr size_t kHpfLength = 12;
// The channel enable lies at 0 and the band count at 16. Four bands of 16 bytes follow from offset
// 20, each with enable, gain, frequency and Q: 20 + 4 * 16 = 84.
constexpr size_t kPeqChannelLength = 84;
// Six floats of four bytes, one for each member from 0 to 5.
constexpr size_t kDelayLineLength = 24;
constexpr size_t kPeqBandCountOffset = 16;

// The caller must have checked that four bytes exist at offset. Bytes E8 03 00 00 give 1000; each
// is widened to unsigned first, so that a high top byte does not shift into an int's sign bit.
uint32_t ReadU32(const NuvApoBlob& blob, size_t offset)
{
    return static_cast<uint32_t>(blob[offset]) | static_cast<uint32_t>(blob[offset + 1]) << 8 |
           static_cast<uint32_t>(blob[offset + 2]) << 16 | static_cast<uint32_t>(blob[offset + 3]) << 24;
}

void WriteU32(NuvApoBlob& blob, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        blob[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

float ReadFloat(const NuvApoBlob& blob, size_t offset)
{
    const uint32_t bits = ReadU32(blob, offset);
    // The bit pattern is copied, not the number converted; a pointer cast would break the aliasing
    // rules and could be misaligned.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteFloat(NuvApoBlob& blob, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(blob, offset, bits);
}

size_t LayoutLength(Layout layout)
{
    switch (layout)
    {
    case Layout::Hpf:
        return kHpfLength;
    case Layout::PeqChannel:
        return kPeqChannelLength;
    case Layout::DelayLine:
        return kDelayLineLength;
    }
    return 0;
}

NuvApoBlob DefaultBlob(Layout layout)
{
    // Fields not written below stay 0, which leaves the filters disabled and the band gains at 0.
    // The values that are written must pass IsWellFormed, because Load uses a default blob without
    // validating it.
    NuvApoBlob blob(LayoutLength(layout), 0);
    switch (layout)
    {
    case Layout::Hpf:
        WriteU32(blob, 4, 1000); // frequency
        WriteU32(blob, 8, 2);    // order
        break;
    case Layout::PeqChannel:
        WriteU32(blob, kPeqBandCountOffset, 4);
        for (size_t band = 0; band < 4; ++band)
        {
            // These offsets must agree with Place, where the same band is member band + 1.
            WriteU32(blob, 28 + 16 * band, 1000); // frequency
            WriteU32(blob, 32 + 16 * band, 100);  // Q
        }
        break;
    case Layout::DelayLine:
        // Reads back as 50 hundredths.
        for (size_t k = 0; k < 6; ++k)
            WriteFloat(blob, 4 * k, 0.5f);
        break;
    }
    return blob;
}

bool IsWellFormed(Layout layout, const NuvApoBlob& blob)
{
    switch (layout)
    {
    case Layout::Hpf:
    {
        // The size test has to come before the reads, which do not check bounds themselves.
        if (blob.size() < kHpfLength)
            return false;
        const uint32_t frequency = ReadU32(blob, 4);
        const uint32_t order = ReadU32(blob, 8);
        // The comparison is unsigned, so a merged -1 arrives as 4294967295 and fails the upper
        // bound.
        return frequency >= 20 && frequency <= 20000 && order >= 1 && order <= 6;
    }
    case Layout::PeqChannel:
        return blob.size() >= kPeqChannelLength;
    case Layout::DelayLine:
        // An exact length, unlike the other two layouts, which accept longer records. The floats
        // are not examined here; a NaN passes and is refused when the field is read.
        return blob.size() == kDelayLineLength;
    }
    return false;
}

struct FieldPlace
{
    Layout layout;
    size_t offset; // SIZE_MAX for a member outside its family
};

constexpr size_t kNoOffset = static_cast<size_t>(-1);

// Bands count from 1 and delay line members from 0; the HPF fields and the channel enable ignore
// the member. The frequency of band 3 lies at 28 + 16 * 2 = 60.
FieldPlace Place(NuvApoBlobConverter::Field field, int32_t member)
{
    using Field = NuvApoBlobConverter::Field;
    const bool band = member >= 1 && member <= 4;
    const size_t bandBase = band ? 16 * static_cast<size_t>(member - 1) : 0;
    switch (field)
    {
    case Field::HpfEnable:
        return {Layout::Hpf, 0};
    case Field::HpfFrequency:
        return {Layout::Hpf, 4};
    case Field::HpfOrder:
        return {Layout::Hpf, 8};
    case Field::PeqChannelEnable:
        return {Layout::PeqChannel, 0};
    case Field::PeqBandEnable:
        return {Layout::PeqChannel, band ? 20 + bandBase : kNoOffset};
    case Field::PeqBandGain:
        return {Layout::PeqChannel, band ? 24 + bandBase : kNoOffset};
    case Field::PeqBandFrequency:
        return {Layout::PeqChannel, band ? 28 + bandBase : kNoOffset};
    case Field::PeqBandQ:
        return {Layout::PeqChannel, band ? 32 + bandBase : kNoOffset};
    case Field::Rc3dDelayLine:
        return {Layout::DelayLine, member >= 0 && member <= 5 ? 4 * static_cast<size_t>(member) : kNoOffset};
    case Field::None:
        break;
    }
    // The layout is a mere filler here; Convert gives up on kNoOffset before using it.
    return {Layout::Hpf, kNoOffset};
}

// The delay line holds its floats in hundredths on the panels' side. The 0.01
// lifts values such as 0.53f, which is a hair below 0.53, back to 53.
bool DelayLineToInteger(float x, int32_t& out)
{
    if (!std::isfinite(x))
        return false;
    const float scaled = x * 100.0f + 0.01f;
    // A float outside the 32-bit range has no integer to truncate to.
    if (!(scaled > -2147483904.0f && scaled < 2147483648.0f))
        return false;
    // The bounds above are exclusive, and -2147483904 is the next float below -2147483648, so the
    // smallest int32_t still passes. Casting a float beyond the range is undefined in C++.
    out = static_cast<int32_t>(scaled);
    return true;
}
} // namespace

// The raw value is the position in the catalogue's list itself, with no table between. On a write
// the first name that matches, ignoring case, wins.
bool EnumIndexConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                        int32_t index)
{
    if (!names)
        return false;
    const TechEnumNames list = CatalogueList(names, index);
    if (direction == kNuvApoRead)
    {
        // An empty list has count 0 and so refuses every raw value.
        if (raw >= static_cast<uint32_t>(list.count))
            return false;
        SetName(value, static_cast<int32_t>(raw), NameAt(list, static_cast<int32_t>(raw)));
        return true;
    }
    if (direction == kNuvApoWrite)
    {
        for (int32_t position = 0; position < list.count; ++position)
        {
            if (AsciiEqualsNoCase(value.GetText(), NameAt(list, position)))
            {
                raw = static_cast<uint32_t>(position);
                return true;
            }
        }
    }
    return false;
}

bool AmhdOutputModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                             int32_t index)
{
    return Remap(kAmhdOutputModes, direction, raw, value, names, index);
}

bool Nuv3DModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                        int32_t index)
{
    return Remap(kNuv3DModes, direction, raw, value, names, index);
}

bool RondelSurroundModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value,
                                 NuvApoValueNamesFn names, int32_t index)
{
    return Remap(kRondelSurroundModes, direction, raw, value, names, index);
}

// Raw 0 and 5 both read as AURGLOB-Custom if the catalogue lists that name. Setting it is refused,
// since neither row is writable.
bool SpeakerTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                          int32_t index)
{
    return Remap(kSpeakerTypes, direction, raw, value, names, index);
}

bool ContentTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                          int32_t index)
{
    return Remap(kContentTypes, direction, raw, value, names, index);
}

// A raw value without a row, such as 3, fails the read and leaves the value unchanged.
bool TechnologyTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                             int32_t index)
{
    return Remap(kTechnologyTypes, direction, raw, value, names, index);
}

// The names source and index are ignored, so this works for a binding that has neither.
bool BasquoSpeakerSizeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn,
                                int32_t)
{
    return OwnList(kBasquoSpeakerSizes, direction, raw, value);
}

bool Rc3dRenderingModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn,
                                int32_t)
{
    return OwnList(kRc3dRenderingModes, direction, raw, value);
}

namespace
{
struct EnumConverterName
{
    NuvApoEnumConverter converter;
    const char* name;
    // Must match the function: true where it looks names up through CatalogueList, false where it
    // brings its own list.
    bool usesCatalogue;
};

// The function's address is the key. A converter without a row here still converts, but has no
// name and is reported as not using the catalogue.
constexpr EnumConverterName kEnumConverterNames[] = {
    {EnumIndexConverter, "EnumIndexConverter", true},
    {AmhdOutputModeConverter, "AmhdOutputModeConverter", true},
    {Nuv3DModeConverter, "Nuv3DModeConverter", true},
    {RondelSurroundModeConverter, "RondelSurroundModeConverter", true},
    {SpeakerTypeConverter, "SpeakerTypeConverter", true},
    {ContentTypeConverter, "ContentTypeConverter", true},
    {TechnologyTypeConverter, "TechnologyTypeConverter", true},
    {BasquoSpeakerSizeConverter, "BasquoSpeakerSizeConverter", false},
    {Rc3dRenderingModeConverter, "Rc3dRenderingModeConverter", false},
};

// A null converter matches no row, so both lookups below accept one.
const EnumConverterName* FindEnumConverter(NuvApoEnumConverter converter)
{
    for (const EnumConverterName& row : kEnumConverterNames)
    {
        if (row.converter == converter)
            return &row;
    }
    return nullptr;
}
} // namespace

const char* NuvApoEnumConverterName(NuvApoEnumConverter converter)
{
    const EnumConverterName* row = FindEnumConverter(converter);
    return row ? row->name : nullptr;
}

bool NuvApoEnumConverterUsesCatalogue(NuvApoEnumConverter converter)
{
    const EnumConverterName* row = FindEnumConverter(converter);
    return row && row->usesCatalogue;
}

// Validate looks at blob alone, read takes blob and fills value, and merge builds blob anew from
// stored and value. An unknown operation, or a member outside its family, fails and changes
// nothing.
bool NuvApoBlobConverter::Convert(int operation, NuvApoBlob& blob, NuvUTSControlValue& value,
                                  const NuvApoBlob& stored) const
{
    const FieldPlace place = Place(m_field, m_member);
    if (place.offset == kNoOffset)
        return false;
    const size_t length = LayoutLength(place.layout);
    switch (operation)
    {
    case kNuvApoBlobValidate:
        return IsWellFormed(place.layout, blob);
    case kNuvApoBlobRead:
        // Guards the unchecked reads below. Only the length is tested, so a frequency outside its
        // limits is still returned unless the caller validated first.
        if (blob.size() < length)
            return false;
        if (place.layout == Layout::DelayLine)
        {
            int32_t hundredths = 0;
            if (!DelayLineToInteger(ReadFloat(blob, place.offset), hundredths))
                return false;
            value.m_kind = NuvUTSControlValue::kInteger;
            value.m_intValue = hundredths;
            return true;
        }
        value.m_kind = NuvUTSControlValue::kInteger;
        // The cast restores the sign: a band gain stored as FA FF FF FF reads as -6.
        value.m_intValue = static_cast<int32_t>(ReadU32(blob, place.offset));
        return true;
    case kNuvApoBlobMerge:
        // A record that is too short is replaced by the default one and the value is not applied.
        // To set a field, pass a stored blob of full length, as Load supplies.
        if (stored.size() < length)
        {
            blob = DefaultBlob(place.layout);
            return true;
        }
        // A longer stored blob keeps its extra bytes: a newer APO may have
        // grown the record.
        blob = stored;
        // The integer counts hundredths, so 53 is stored as 0.53f. The other layouts store the
        // integer's bits as they are.
        if (place.layout == Layout::DelayLine)
            WriteFloat(blob, place.offset, static_cast<float>(value.m_intValue) / 100.0f);
        else
            WriteU32(blob, place.offset, static_cast<uint32_t>(value.m_intValue));
        return true;
    default:
        return false;
    }
}

const char* NuvApoBlobConverter::GetName() const
{
    switch (m_field)
    {
    case Field::HpfEnable:
        return "HpfEnableConverter";
    case Field::HpfFrequency:
        return "HpfFrequencyConverter";
    case Field::HpfOrder:
        return "HpfOrderConverter";
    case Field::PeqChannelEnable:
        return "PeqChannelEnableConverter";
    case Field::PeqBandEnable:
        return "PeqBandEnableConverter";
    case Field::PeqBandGain:
        return "PeqBandGainConverter";
    case Field::PeqBandFrequency:
        return "PeqBandFrequencyConverter";
    case Field::PeqBandQ:
        return "PeqBandQConverter";
    case Field::Rc3dDelayLine:
        return "Rc3dDelayLineConverter";
    case Field::None:
        break;
    }
    // An unset converter has an empty name, not a null one, unlike NuvApoEnumConverterName.
    return "";
}

size_t NuvApoBlobConverter::GetBlobLength() const
{
    // None needs its own test because Place answers it with the HPF layout, which would give 12.
    // Member 0 is outside the band fields, but the layout comes back correctly all the same and
    // the offset is not used.
    return m_field == Field::None ? 0 : LayoutLength(Place(m_field, 0).layout);
}
