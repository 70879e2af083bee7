#pragma once
// One control bound to one APO registry value.
//
// A binding knows the value's name (the text of its property key), its form
// (a whole DWORD, one 16-bit half of a DWORD another control shares, or one
// field of a blob) and its converter. Reading is Load then GetValue, writing
// SetValue then Store; every Load goes to the registry, so nothing of a
// previous endpoint's path survives into the next one.

#include <cstdint>

#include "NuvApoBlob.h"
#include "NuvGuidText.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvPAPOValueConverters.h"
#include "NuvUTSControl.h"

class NuvPAPOUTSControlValue
{
public:
    static constexpr int32_t kWholeDword = -1;
    static constexpr int32_t kLowHalf = 0;  // bits 0-15
    static constexpr int32_t kHighHalf = 1; // bits 16-31

    static constexpr int32_t kValueValid = 1; // the cached value is current
    static constexpr int32_t kRawValid = 2;   // the raw DWORD or the blob holds the registry form

    NuvPAPOUTSControlValue() = default;
    virtual ~NuvPAPOUTSControlValue() = default;

    // Set once by the control table.
    void Bind(const NuvPropertyKeyText& key, NuvApoEnumConverter enumConverter, NuvApoBlobConverter blobConverter,
              NuvApoValueNamesFn namesSource, int32_t controlIndex, int32_t half);
    // The catalogue's inclusive bounds of a number control; a number outside
    // them is refused.
    void SetRange(int32_t min, int32_t max);

    // Reads the registry form. A blob that is missing or malformed reads as
    // the default blob; a DWORD that is missing or not REG_DWORD fails. With
    // outputBlob the stored blob goes there and the binding keeps its state.
    bool Load(const NuvPAPOUTSRegPath& path, NuvApoBlob* outputBlob = nullptr);
    // Converts the registry form into inout, keeping inout's name; on failure
    // inout is unchanged.
    bool GetValue(NuvUTSControlValue& inout);
    void SetValue(const NuvUTSControlValue& value);
    // Converts the set value and writes it with one registry call: a half
    // keeps the other half of the stored DWORD, a blob field the other fields
    // of the stored blob. A number control takes an integer or a text's
    // leading number (ReadLeadingInteger). Refused, with nothing written: a
    // value without a number, one outside the range, one a half cannot hold,
    // and one that would leave the blob malformed or read back as another.
    [[nodiscard]] bool Store(NuvPAPOUTSRegPath& path);

    // Read-only view of the binding.
    const NuvPropertyKeyText& GetKey() const { return m_key; }
    NuvApoEnumConverter GetEnumConverter() const { return m_enumConverter; }
    const NuvApoBlobConverter& GetBlobConverter() const { return m_blobConverter; }
    NuvApoValueNamesFn GetNamesSource() const { return m_namesSource; }
    int32_t GetControlIndex() const { return m_controlIndex; }
    int32_t GetHalf() const { return m_half; }
    // False for a control without a range.
    bool GetRange(int32_t& min, int32_t& max) const;
    int32_t GetState() const { return m_state; }

private:
    bool IsBlob() const { return static_cast<bool>(m_blobConverter); }
    NuvApoBlob DefaultBlob() const;
    // The number the set value puts into the registry, when the control can
    // hold it.
    bool HoldableNumber(int32_t& number) const;
    // stored with this control's field set to number; false when the record
    // would be malformed or the field would read back as another number.
    bool MergeField(const NuvApoBlob& stored, int32_t number, NuvApoBlob& merged) const;

    NuvPropertyKeyText m_key;
    NuvApoEnumConverter m_enumConverter = nullptr;
    NuvApoBlobConverter m_blobConverter;
    NuvApoValueNamesFn m_namesSource = nullptr;
    int32_t m_controlIndex = -1;
    int32_t m_state = 0;
    NuvUTSControlValue m_value;
    int32_t m_raw = 0;
    NuvApoBlob m_blob;
    int32_t m_half = kWholeDword;
    bool m_hasRange = false;
    int32_t m_min = 0;
    int32_t m_max = 0;
};
