// The kernel-streaming request images: a request built for (tech, id, value)
// decodes back by the driver's byte offsets (set GUID at 0, id at 16, flags
// at 20, the word or indices at 24 and 32) to the same fields, an id the
// driver has no set for sends nothing, and a get hands back exactly what the
// driver answered. The pin walk then reads driver answers made of fuzz bytes.

#include "KernelFuzzSupport.h"
#include "NuvKernelGuids.h"
#include "NuvKernelStreaming.h"

namespace
{
using fuzz::KernelRequest;
using fuzz::Read32;

// The header every parameter request starts with, and the value slot the
// output buffer carries both ways.
void CheckHeader(const KernelRequest& request, int32_t tech, uint32_t id, bool set, size_t size)
{
    FUZZ_CHECK(request.code == kIoctlKsProperty);
    FUZZ_CHECK(request.in.size() == size);
    FUZZ_CHECK(std::memcmp(request.in.data(), KernelPropertySetGuid(tech), 16) == 0);
    FUZZ_CHECK(Read32(request.in, 16) == id);
    FUZZ_CHECK(Read32(request.in, 20) == (set ? kKsPropertyTypeSet : kKsPropertyTypeGet));
    FUZZ_CHECK(request.outSize == 4);
}

void CheckValueSlot(const KernelRequest& request, bool set, int32_t value)
{
    FUZZ_CHECK(static_cast<int32_t>(Read32(request.sentOut, 0)) == (set ? value : 0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int32_t tech = static_cast<int32_t>(input.Byte() % 16) - 1;
    const uint32_t id = input.Byte() % 2 ? input.Byte() % 24 : input.Word();
    const int32_t sent = static_cast<int32_t>(input.Word());
    const uint16_t word = static_cast<uint16_t>(input.Word());
    const uint32_t first = input.Word();
    const uint32_t second = input.Word();
    const bool set = input.Byte() & 1;
    const bool known = KernelPropertySetGuid(tech) != nullptr;
    HANDLE device = reinterpret_cast<HANDLE>(static_cast<intptr_t>(7));

    fuzz::FuzzKsDriver driver(input);
    {
        const bool ok = KernelPropertySet(device, tech, id, sent);
        FUZZ_CHECK(driver.requests.size() == (known ? 1u : 0u));
        if (known)
        {
            CheckHeader(driver.requests[0], tech, id, true, 24);
            CheckValueSlot(driver.requests[0], true, sent);
        }
        FUZZ_CHECK(known || !ok);
        driver.requests.clear();
    }
    {
        int32_t value = 0x5A5A5A5A;
        const bool ok = KernelPropertyGet(device, tech, id, value);
        FUZZ_CHECK(driver.requests.size() == (known ? 1u : 0u));
        if (known)
        {
            CheckHeader(driver.requests[0], tech, id, false, 24);
            CheckValueSlot(driver.requests[0], false, 0);
        }
        if (ok)
            FUZZ_CHECK(static_cast<int32_t>(Read32(driver.requests[0].answer, 0)) == value);
        else
            FUZZ_CHECK(value == 0x5A5A5A5A);
        driver.requests.clear();
    }
    {
        int32_t value = sent;
        const bool takesWord = id == 4 || id == 7 || id == 16 || id == 21;
        (void)KernelPropertyWithWord(set, device, tech, id, word, value);
        FUZZ_CHECK(driver.requests.size() == (known && takesWord ? 1u : 0u));
        if (!driver.requests.empty())
        {
            const KernelRequest& request = driver.requests[0];
            CheckHeader(request, tech, id, set, 32);
            CheckValueSlot(request, set, sent);
            uint16_t carried = 0;
            std::memcpy(&carried, request.in.data() + 24, 2);
            FUZZ_CHECK(carried == word);
            FUZZ_CHECK(request.in[26] == 0 && request.in[27] == 0 && Read32(request.in, 28) == 0);
        }
        driver.requests.clear();
    }
    {
        int32_t value = sent;
        (void)KernelPropertyWithIndex(set, device, tech, id, first, second, value);
        FUZZ_CHECK(driver.requests.size() == (known ? 1u : 0u));
        if (known)
        {
            const KernelRequest& request = driver.requests[0];
            // Property 13 carries the first index only.
            CheckHeader(request, tech, id, set, id == 13 ? 32 : 40);
            CheckValueSlot(request, set, sent);
            FUZZ_CHECK(Read32(request.in, 24) == first && Read32(request.in, 28) == 0);
            if (id != 13)
                FUZZ_CHECK(Read32(request.in, 32) == second && Read32(request.in, 36) == 0);
        }
        driver.requests.clear();
    }

    // The pin walk and the component id, over whatever the driver returns.
    (void)HasAudioPin(device);
    for (const KernelRequest& request : driver.requests)
    {
        FUZZ_CHECK(request.code == kIoctlKsProperty);
        FUZZ_CHECK(std::memcmp(request.in.data(), &kKsPropSetPin, 16) == 0);
        FUZZ_CHECK(Read32(request.in, 20) == kKsPropertyTypeGet);
    }
    driver.requests.clear();
    const GUID wanted = kKsDataFormatTypeAudio;
    (void)ReadKernelComponentId(device, &wanted);
    FUZZ_CHECK(driver.requests.size() == 1);
    FUZZ_CHECK(ReadKernelComponentId(device, nullptr));
    FUZZ_CHECK(driver.requests.size() == 1);
    return 0;
}
