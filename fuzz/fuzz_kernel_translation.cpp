// The kernel control translation's text rule: a number text that parses
// agrees with a plain saturating reading, and printed and parsed again gives
// the same value; a control set by text sends exactly the requests of the
// same control set by the index or number the text stands for. Reads go
// through driver answers made of fuzz bytes.

#include <climits>
#include <string>

#include "KernelFuzzSupport.h"
#include "NuvKernelControlMap.h"
#include "NuvStringControlDriverMap.h"

namespace
{
// White space, a sign, digits; saturated at the 32-bit limits.
bool ReferenceNumber(const std::string& text, int32_t& value)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return false;
    int64_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        number = std::min<int64_t>(number * 10 + (text[at] - '0'), int64_t{INT32_MAX} + 1);
    number = negative ? -number : std::min<int64_t>(number, INT32_MAX);
    value = static_cast<int32_t>(number);
    return true;
}

const NuvStringControlDriverMap& Map()
{
    static const NuvStringControlDriverMap* map = [] {
        auto* built = new NuvStringControlDriverMap;
        built->BuildControlMap({});
        return built;
    }();
    return *map;
}

bool SameRequests(const std::vector<fuzz::KernelRequest>& a, const std::vector<fuzz::KernelRequest>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].in != b[i].in || a[i].sentOut != b[i].sentOut)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const NuvStringControlDriverMap& map = Map();
    const uint8_t pick = input.Byte();
    auto entry = map.m_controlMap.begin();
    std::advance(entry, pick % map.m_controlMap.size());
    // Now and then a name the map lacks, which must send nothing.
    const std::string name = pick == 0xFF ? std::string("AURGLOB-Nothing") : entry->first;
    const std::string text = input.Narrow();
    HANDLE device = reinterpret_cast<HANDLE>(static_cast<intptr_t>(9));

    int32_t number = 0x1234;
    int32_t reference = 0;
    const bool parsed = ReadLeadingInteger(text, number);
    FUZZ_CHECK(parsed == ReferenceNumber(text, reference));
    if (parsed)
    {
        FUZZ_CHECK(number == reference);
        int32_t again = 0;
        FUZZ_CHECK(ReadLeadingInteger(std::to_string(number), again) && again == number);
    }
    else
        FUZZ_CHECK(number == 0x1234);

    // The driver's answers come from the rest of the input, the same for both runs.
    const size_t answersAt = size - std::min(size, size_t{64});
    fuzz::Input textAnswers(data + answersAt, size - answersAt);
    fuzz::Input intAnswers(data + answersAt, size - answersAt);
    std::vector<fuzz::KernelRequest> byText;
    bool textSent = false;
    {
        fuzz::FuzzKsDriver driver(textAnswers);
        textSent = SetKernelControlText(map, device, name, text);
        byText = driver.requests;
    }
    int32_t index = -1;
    const bool named = EnumTextToIndex(name, text, index);
    if (!map.m_controlMap.count(name) || (!named && !parsed))
        FUZZ_CHECK(!textSent && byText.empty());
    else
    {
        fuzz::FuzzKsDriver driver(intAnswers);
        const bool intSent = SetKernelControlInt(map, device, name, named ? index : number);
        FUZZ_CHECK(intSent == textSent);
        FUZZ_CHECK(SameRequests(byText, driver.requests));
    }

    fuzz::FuzzKsDriver driver(input);
    NuvUTSControlValue value(name, int32_t{0});
    if (GetKernelControl(map, device, value) && value.m_kind != NuvUTSControlValue::kInteger)
    {
        int32_t back = -1;
        FUZZ_CHECK(EnumTextToIndex(name, value.m_textValue, back) && back == value.m_intValue);
    }
    return 0;
}
