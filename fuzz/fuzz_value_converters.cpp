// The APO value converters on raw registry values and blobs: a value read
// from a raw number writes back to a raw number that reads the same again,
// and a merged blob has the layout's length and validates.

#include "FuzzSupport.h"
#include "NuvPAPOValueConverters.h"
#include "NuvTechCatalogue.h"

namespace
{
constexpr NuvApoEnumConverter kEnumConverters[] = {
    EnumIndexConverter,   AmhdOutputModeConverter, Nuv3DModeConverter,         RondelSurroundModeConverter,
    SpeakerTypeConverter, ContentTypeConverter,    TechnologyTypeConverter,    BasquoSpeakerSizeConverter,
    Rc3dRenderingModeConverter};

const TechnologyDescriptor* const kTechnologies[] = {
    &NuvTech::AURGLOB, &NuvTech::AURVOICE, &NuvTech::AMHD,   &NuvTech::ZYRAHD, &NuvTech::RDII,  &NuvTech::RDHP,
    &NuvTech::SPHR,    &NuvTech::LVW,      &NuvTech::PEAKRA, &NuvTech::VXL,    &NuvTech::VXLPLUS, &NuvTech::NUV3D,
    &NuvTech::BQ,      &NuvTech::GEQ,      &NuvTech::PEQ51,  &NuvTech::HPF,    &NuvTech::GKERN, &NuvTech::GPAPO};

// The modulus must equal the number of cases, default included: nine now. With a smaller one the
// last cases would never be picked. The first four converters take no member.
NuvApoBlobConverter BlobConverter(uint8_t pick, int32_t member)
{
    switch (pick % 9)
    {
    case 0: return HpfEnableConverter();
    case 1: return HpfFrequencyConverter();
    case 2: return HpfOrderConverter();
    case 3: return PeqChannelEnableConverter();
    case 4: return PeqBandEnableConverter(member);
    case 5: return PeqBandGainConverter(member);
    case 6: return PeqBandFrequencyConverter(member);
    case 7: return PeqBandQConverter(member);
    default: return Rc3dDelayLineConverter(member);
    }
}
} // namespace

// Three passes share one input: an enum round trip, a write from text, then the blob operations.
// Each takes its bytes in sequence, so moving a read changes what all later ones get.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t pick = input.Byte();
    const NuvApoEnumConverter converter = kEnumConverters[pick % std::size(kEnumConverters)];
    const TechnologyDescriptor& technology = *kTechnologies[input.Byte() % std::size(kTechnologies)];
    // Runs from -2 to 61, so negative indexes are tried too: byte 0 gives -2, byte 63 gives 61,
    // and byte 64 wraps to -2.
    const int32_t index = static_cast<int32_t>(input.Byte() % 64) - 2;
    uint32_t raw = input.Word();

    NuvUTSControlValue value("fuzz", static_cast<int32_t>(input.Word()));
    if (converter(kNuvApoRead, raw, value, technology.valueNames, index))
    {
        // Kept apart from value, which goes through the write call, so the comparison below rests
        // on what the first read gave.
        NuvUTSControlValue read = value;
        uint32_t written = 0;
        if (converter(kNuvApoWrite, written, value, technology.valueNames, index))
        {
            NuvUTSControlValue again = read;
            FUZZ_CHECK(converter(kNuvApoRead, written, again, technology.valueNames, index));
            // Only the readings must agree. The written number may differ from raw, as several raw
            // numbers can read as the same value.
            FUZZ_CHECK(again.m_kind == read.m_kind && again.m_textValue == read.m_textValue);
        }
    }
    // Arbitrary text may or may not be writable, so the result is not checked; the call only has
    // to survive it.
    NuvUTSControlValue text("fuzz", input.Narrow());
    uint32_t fromText = 0;
    (void)converter(kNuvApoWrite, fromText, text, technology.valueNames, index);

    // The member runs from -1 to 6, so a negative one is tried as well.
    const NuvApoBlobConverter blobConverter = BlobConverter(input.Byte(), static_cast<int32_t>(input.Byte() % 8) - 1);
    NuvUTSControlValue field("fuzz", static_cast<int32_t>(input.Word()));
    if (input.Byte() & 1)
        field.SetText(input.Narrow().c_str());
    // Takes all that is left of the input, so it has to be the last read. The blob may be empty or
    // of any length.
    NuvApoBlob stored;
    while (!input.Empty())
        stored.push_back(input.Byte());
    // A copy, so that validating and reading leave field as it was for the merge below.
    NuvUTSControlValue readBack = field;
    NuvApoBlob unused;
    (void)blobConverter.Convert(kNuvApoBlobValidate, stored, readBack, unused);
    if (blobConverter.Convert(kNuvApoBlobRead, stored, readBack, unused))
        FUZZ_CHECK(stored.size() >= blobConverter.GetBlobLength());
    NuvApoBlob merged;
    // The stored blob is the base here and merged receives the result, which must have full length
    // even when the base is shorter.
    if (blobConverter.Convert(kNuvApoBlobMerge, merged, field, stored))
    {
        FUZZ_CHECK(merged.size() >= blobConverter.GetBlobLength());
        // The merged field reads back as written (the delay line goes through a float).
        NuvUTSControlValue check("fuzz", 0);
        // The read-back is asked for only when the base already had the full length; with a
        // shorter one, just the length check above applies.
        if (stored.size() >= blobConverter.GetBlobLength() &&
            blobConverter.GetField() != NuvApoBlobConverter::Field::Rc3dDelayLine)
        {
            FUZZ_CHECK(blobConverter.Convert(kNuvApoBlobRead, merged, check, unused));
            FUZZ_CHECK(check.m_intValue == field.m_intValue);
        }
    }
    return 0;
}
