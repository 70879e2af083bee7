// The kernel value converters on any 32-bit value, both ways: results stay
// in their documented ranges without overflow, the content type round-trips,
// the reference level grows with the driver's decibels; and the controls of
// several requests (speaker type, technology type, GEQ bands) over driver
// answers made of fuzz bytes: the speaker type always sends both requests and
// reads as one of its five values, a GEQ band names a band the driver has.

#include <climits>

#include "KernelFuzzSupport.h"
#include "NuvKernelValueConverters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int32_t a = static_cast<int32_t>(input.Word());
    const int32_t b = static_cast<int32_t>(input.Word());

    int32_t control = a, driver = b;
    FUZZ_CHECK(ConvertInverted(true, control, driver) && control == a && driver == (a == 0 ? 1 : 0));
    FUZZ_CHECK(ConvertInverted(false, control, driver) && control == (driver == 0 ? 1 : 0));

    control = a, driver = b;
    if (ConvertContentType(true, control, driver))
    {
        FUZZ_CHECK(driver >= 0 && driver <= 3 && control == a);
        int32_t back = -1;
        FUZZ_CHECK(ConvertContentType(false, back, driver) && back == a);
    }
    else
        FUZZ_CHECK(driver == b);
    control = a, driver = b;
    if (ConvertContentType(false, control, driver))
    {
        FUZZ_CHECK(control >= 1 && control <= 4);
        int32_t back = -1;
        FUZZ_CHECK(ConvertContentType(true, control, back) && back == b);
    }

    control = a, driver = b;
    FUZZ_CHECK(ConvertReferenceLevel(true, control, driver));
    // 1 % is -40 dB; INT32_MAX % is about +146 dB.
    FUZZ_CHECK(driver >= -40 && driver <= 147);
    if (a >= 1 && a <= 100)
        FUZZ_CHECK(driver <= 0);
    control = a, driver = b;
    FUZZ_CHECK(ConvertReferenceLevel(false, control, driver) && control >= 1);
    if (b <= 0)
        FUZZ_CHECK(control <= 100);
    if (b < INT32_MAX)
    {
        int32_t louder = 0, next = b + 1;
        FUZZ_CHECK(ConvertReferenceLevel(false, louder, next) && louder >= control);
    }

    HANDLE device = reinterpret_cast<HANDLE>(static_cast<intptr_t>(5));
    fuzz::FuzzKsDriver fake(input);
    const bool set = input.Byte() & 1;
    int32_t speaker = a;
    const bool speakerOk = KernelSpeakerType(device, set, speaker);
    FUZZ_CHECK(fake.requests.size() == 2);
    if (!set)
        FUZZ_CHECK(speaker >= 1 && speaker <= 5);
    else
        FUZZ_CHECK(speaker == a);
    (void)speakerOk;
    fake.requests.clear();

    int32_t technology = a;
    (void)KernelTechnologyType(device, set, technology);
    FUZZ_CHECK(fake.requests.size() <= 2);
    if (!set && technology != a)
        FUZZ_CHECK(technology >= 1 && technology <= 5);
    fake.requests.clear();

    KernelControlEntry entry;
    entry.controlIndex = static_cast<int32_t>(input.Byte() % 28);
    entry.kernelTechnologyId = 7;
    entry.propertyId = 6;
    int32_t band = b;
    const bool bandOk = KernelGeqBand(device, set, entry, band);
    FUZZ_CHECK(!fake.requests.empty() && fake.requests.size() <= 2);
    if (fake.requests.size() == 2)
    {
        uint16_t word = 0;
        std::memcpy(&word, fake.requests[1].in.data() + 24, 2);
        FUZZ_CHECK(word < 10);
    }
    else
        FUZZ_CHECK(!bandOk);
    return 0;
}
