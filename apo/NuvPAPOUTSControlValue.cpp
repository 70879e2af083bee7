/*
 * Moves one control's value between the caller's text or number and the DWORD, 16-bit half or blob
 * field that holds it in the registry. Two forms are kept, m_value for the caller and m_raw or
 * m_blob for the registry, and m_state tells which of them are current. Load fills the registry
 * form and GetValue converts it on first demand; SetValue fills the caller's form, and Store
 * converts, checks and writes it. GetValue and Store fail while neither form has been filled.
 */
#include "NuvPAPOUTSControlValue.h"

// Set at most one of the two converters: Load and Store test for the blob converter first,
// GetValue for the enum converter. With neither, the DWORD is the number itself.
void NuvPAPOUTSControlValue::Bind(const NuvPropertyKeyText& key, NuvApoEnumConverter enumConverter,
                                  NuvApoBlobConverter blobConverter, NuvApoValueNamesFn namesSource,
                                  int32_t controlIndex, int32_t half)
{
    m_key = key;
    m_enumConverter = enumConverter;
    m_blobConverter = blobConverter;
    m_namesSource = namesSource;
    m_controlIndex = controlIndex;
    m_half = half;
}

// The range is applied on the way to the registry, to numbers but not to enumerated names. A
// stored number outside it is still returned by GetValue.
void NuvPAPOUTSControlValue::SetRange(int32_t min, int32_t max)
{
    m_hasRange = true;
    m_min = min;
    m_max = max;
}

bool NuvPAPOUTSControlValue::GetRange(int32_t& min, int32_t& max) const
{
    if (!m_hasRange)
        return false;
    min = m_min;
    max = m_max;
    return true;
}

bool NuvPAPOUTSControlValue::HoldableNumber(int32_t& number) const
{
    // An unset value or a text without digits names no number; writing 0 for
    // it would turn a gain to its loudest end.
    if (!ReadControlNumber(m_value, number))
        return false;
    // Both ends count as inside. The half check that follows stops 40000, which would be stored as
    // 0x9C40 and read back as -25536.
    if (m_hasRange && (number < m_min || number > m_max))
        return false;
    // A half reads back widened with its sign.
    if (m_half != kWholeDword && (number < INT16_MIN || number > INT16_MAX))
        return false;
    return true;
}

bool NuvPAPOUTSControlValue::MergeField(const NuvApoBlob& stored, int32_t number, NuvApoBlob& merged) const
{
    NuvUTSControlValue field(m_value.m_name, number);
    if (!m_blobConverter.Convert(kNuvApoBlobMerge, merged, field, stored))
        return false;
    // A record the APO finds malformed switches the whole filter to its
    // defaults, and the delay line's float cannot hold every integer.
    NuvUTSControlValue readBack;
    NuvApoBlob unused;
    // Validation comes before the read back. An HPF frequency of 5 fails the first, being below
    // 20; a delay of 16777217 fails the second, because it turns into 16777216 as a float.
    return m_blobConverter.Convert(kNuvApoBlobValidate, merged, readBack, unused) &&
           m_blobConverter.Convert(kNuvApoBlobRead, merged, readBack, unused) && readBack.m_intValue == number;
}

NuvApoBlob NuvPAPOUTSControlValue::DefaultBlob() const
{
    // Merging into an empty stored blob yields the layout's default record and ignores the value,
    // so an unset one will do.
    NuvApoBlob blob;
    NuvUTSControlValue unset;
    (void)m_blobConverter.Convert(kNuvApoBlobMerge, blob, unset, NuvApoBlob());
    return blob;
}

bool NuvPAPOUTSControlValue::Load(const NuvPAPOUTSRegPath& path, NuvApoBlob* outputBlob)
{
    if (!IsBlob())
    {
        DWORD stored = 0;
        if (!path.GetDword(m_key, stored))
            return false;
        // A stored 0x0005FFFA gives -6 for the low half and 5 for the high half.
        if (m_half == kLowHalf)
            m_raw = static_cast<int16_t>(stored & 0xFFFF);
        else if (m_half == kHighHalf)
            m_raw = static_cast<int16_t>(stored >> 16);
        else
            m_raw = static_cast<int32_t>(stored);
        m_blob.clear();
        m_state = kRawValid;
        return true;
    }

    // Only a missing value reads as the default blob; a technology whose key
    // is not there at all has no values to read.
    if (!path.HasKey(m_key.GetFormatId()))
        return false;
    // Read into a local, so that a call with outputBlob leaves m_blob and m_state alone; Store
    // relies on this to keep its pending value.
    NuvApoBlob blob;
    NuvUTSControlValue unused;
    if (!path.GetBinary(m_key, blob) || !m_blobConverter.Convert(kNuvApoBlobValidate, blob, unused, NuvApoBlob()))
        blob = DefaultBlob();
    if (outputBlob)
    {
        *outputBlob = std::move(blob);
        return true;
    }
    m_blob = std::move(blob);
    m_state = kRawValid;
    return true;
}

bool NuvPAPOUTSControlValue::GetValue(NuvUTSControlValue& inout)
{
    if (!(m_state & kValueValid))
    {
        if (m_state == 0)
            return false;
        // Work on a copy: a failed conversion then leaves m_value, m_state and inout as they were.
        NuvUTSControlValue converted = m_value;
        if (m_enumConverter)
        {
            uint32_t raw = static_cast<uint32_t>(m_raw);
            if (!m_enumConverter(kNuvApoRead, raw, converted, m_namesSource, m_controlIndex))
                return false;
        }
        else if (IsBlob())
        {
            if (!m_blobConverter.Convert(kNuvApoBlobRead, m_blob, converted, NuvApoBlob()))
                return false;
        }
        else
        {
            converted.m_kind = NuvUTSControlValue::kInteger;
            converted.m_intValue = m_raw;
        }
        m_value = std::move(converted);
    }
    m_value.m_name = inout.m_name;
    inout.m_kind = m_value.m_kind;
    inout.m_intValue = m_value.m_intValue;
    inout.m_textValue = m_value.m_textValue;
    m_state |= kValueValid;
    return true;
}

void NuvPAPOUTSControlValue::SetValue(const NuvUTSControlValue& value)
{
    m_value.m_kind = value.m_kind;
    m_value.m_intValue = value.m_intValue;
    m_value.m_textValue = value.m_textValue;
    m_value.m_name = value.m_name;
    // Dropping kRawValid makes Store convert the new value instead of writing the old raw form
    // again.
    m_state = kValueValid;
    m_blob.clear();
}

bool NuvPAPOUTSControlValue::Store(NuvPAPOUTSRegPath& path)
{
    if (m_state == 0)
        return false;

    if (IsBlob())
    {
        int32_t number = 0;
        if (!(m_state & kRawValid) && !HoldableNumber(number))
            return false;
        // The blob is read, merged and written back whole, so the other
        // controls of the same record keep what the registry held.
        NuvApoBlob stored;
        if (!Load(path, &stored))
            return false;
        if (!(m_state & kRawValid))
        {
            NuvApoBlob merged;
            if (!MergeField(stored, number, merged))
                return false;
            m_blob = std::move(merged);
            if (!m_blob.empty())
                m_state |= kRawValid;
        }
        return path.SetBinary(m_key, m_blob);
    }

    if (!(m_state & kRawValid))
    {
        if (m_enumConverter)
        {
            uint32_t raw = static_cast<uint32_t>(m_raw);
            if (!m_enumConverter(kNuvApoWrite, raw, m_value, m_namesSource, m_controlIndex))
                return false;
            m_raw = static_cast<int32_t>(raw);
        }
        else
        {
            int32_t number = 0;
            if (!HoldableNumber(number))
                return false;
            m_raw = number;
        }
        m_state |= kRawValid;
    }

    const uint32_t raw = static_cast<uint32_t>(m_raw);
    DWORD dword = raw;
    if (m_half != kWholeDword)
    {
        // The other half must survive the write. With 0x00050003 stored, -6 gives 0x0005FFFA as
        // the low half and 0xFFFA0003 as the high half. A missing DWORD counts as 0.
        DWORD current = 0;
        if (!path.GetDword(m_key, current))
            current = 0;
        if (m_half == kLowHalf)
            dword = (raw & 0xFFFFu) | (current & 0xFFFF0000u);
        else
            dword = (raw << 16) | (current & 0xFFFFu);
    }
    return path.SetDword(m_key, dword);
}
