#pragma once
// The value converters between control values and the forms the APO reads.
//
// A control value is an integer or a text; the APO reads DWORD numbers and
// fixed-layout records (REG_BINARY, little-endian 32-bit fields). Every
// converter is pure value logic over bytes and names: no Windows header, so
// it can be built and fuzzed natively.
//
// Enumeration family: direction 1 reads (raw DWORD -> control value), 0 writes
// (control value's text -> raw DWORD). Blob family: operation 0 validates a
// stored blob, 1 reads this converter's field from it, 2 merges the control
// value into a copy of the stored blob (or builds the default blob when the
// stored one is too short). Nothing is clamped: the APO is the peer that
// judges the values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "NuvApoBlob.h"
#include "NuvTechCatalogue.h"
#include "NuvUTSControl.h"

inline constexpr int kNuvApoWrite = 0;
inline constexpr int kNuvApoRead = 1;

inline constexpr int kNuvApoBlobValidate = 0;
inline constexpr int kNuvApoBlobRead = 1;
inline constexpr int kNuvApoBlobMerge = 2;

// A technology's value-names function of the catalogue.
using NuvApoValueNamesFn = decltype(TechnologyDescriptor::valueNames);

using NuvApoEnumConverter = bool (*)(int direction, uint32_t& raw, NuvUTSControlValue& value,
                                     NuvApoValueNamesFn names, int32_t index);

// raw = position in the control's own value list; names match without regard
// to ASCII case on writing.
bool EnumIndexConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                        int32_t index);
// The remappings below read a few raw values as names of the control's list
// and write only those names back (ASCII case ignored). Read values carry the
// name's position in the list as their integer.
bool AmhdOutputModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                             int32_t index);
bool Nuv3DModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                        int32_t index);
bool RondelSurroundModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value,
                                 NuvApoValueNamesFn names, int32_t index);
// The AURGLOB views of the GPAPO speaker mode, content type and current
// technology. "AURGLOB-Custom" is read-only.
bool SpeakerTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                          int32_t index);
bool ContentTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                          int32_t index);
bool TechnologyTypeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value, NuvApoValueNamesFn names,
                             int32_t index);
// Own name lists, no names source; names must match exactly, case included,
// and reading leaves the value's integer as it was.
bool BasquoSpeakerSizeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value,
                                NuvApoValueNamesFn names, int32_t index);
bool Rc3dRenderingModeConverter(int direction, uint32_t& raw, NuvUTSControlValue& value,
                                NuvApoValueNamesFn names, int32_t index);

// One field of one of the APO's three blob layouts.
class NuvApoBlobConverter
{
public:
    enum class Field : uint8_t
    {
        None,
        HpfEnable,
        HpfFrequency,
        HpfOrder,
        PeqChannelEnable,
        PeqBandEnable,
        PeqBandGain,
        PeqBandFrequency,
        PeqBandQ,
        Rc3dDelayLine,
    };

    constexpr NuvApoBlobConverter() = default;
    // member: the band 1 to 4 of the PEQ band fields, the float 0 to 5 of the
    // delay line, 0 otherwise.
    constexpr NuvApoBlobConverter(Field field, int32_t member) : m_field(field), m_member(member) {}

    bool Convert(int operation, NuvApoBlob& blob, NuvUTSControlValue& value, const NuvApoBlob& stored) const;

    explicit operator bool() const { return m_field != Field::None; }
    Field GetField() const { return m_field; }
    int32_t GetMember() const { return m_member; }
    // The converter's name ("PeqBandGainConverter"), without the member.
    const char* GetName() const;
    // The length of a well-formed blob of this field's layout: 12, 84 or 24.
    size_t GetBlobLength() const;

    friend bool operator==(const NuvApoBlobConverter&, const NuvApoBlobConverter&) = default;

private:
    Field m_field = Field::None;
    int32_t m_member = 0;
};

constexpr NuvApoBlobConverter HpfEnableConverter() { return {NuvApoBlobConverter::Field::HpfEnable, 0}; }
constexpr NuvApoBlobConverter HpfFrequencyConverter() { return {NuvApoBlobConverter::Field::HpfFrequency, 0}; }
constexpr NuvApoBlobConverter HpfOrderConverter() { return {NuvApoBlobConverter::Field::HpfOrder, 0}; }
constexpr NuvApoBlobConverter PeqChannelEnableConverter() { return {NuvApoBlobConverter::Field::PeqChannelEnable, 0}; }
constexpr NuvApoBlobConverter PeqBandEnableConverter(int32_t band) { return {NuvApoBlobConverter::Field::PeqBandEnable, band}; }
constexpr NuvApoBlobConverter PeqBandGainConverter(int32_t band) { return {NuvApoBlobConverter::Field::PeqBandGain, band}; }
constexpr NuvApoBlobConverter PeqBandFrequencyConverter(int32_t band) { return {NuvApoBlobConverter::Field::PeqBandFrequency, band}; }
constexpr NuvApoBlobConverter PeqBandQConverter(int32_t band) { return {NuvApoBlobConverter::Field::PeqBandQ, band}; }
constexpr NuvApoBlobConverter Rc3dDelayLineConverter(int32_t index) { return {NuvApoBlobConverter::Field::Rc3dDelayLine, index}; }

// The name of an enumeration converter ("EnumIndexConverter"), or null.
const char* NuvApoEnumConverterName(NuvApoEnumConverter converter);
// Whether the converter takes its names from the catalogue (the index and
// remapping converters) rather than from a list of its own.
bool NuvApoEnumConverterUsesCatalogue(NuvApoEnumConverter converter);
