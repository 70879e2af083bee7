// The battery utility's INI status text against strtoll's reading of the
// same digits, saturated at the int range.

#include <climits>
#include <cwctype>

#include "FuzzSupport.h"
#include "VoltmindLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::wstring text = input.Wide();
    const int status = nuv::voltmind::ParseIniStatus(text);
    (void)nuv::voltmind::ReconcileIniWithMode(status, input.Byte() & 1);

    // Only plain digits of an ASCII text are compared: the blanks the INI
    // accepts are its own rule.
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9')
        return 0;
    long long expected = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
        expected = std::min<long long>(expected * 10 + (text[at] - L'0'), 1ll << 40);
    expected = negative ? -expected : expected;
    expected = std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, expected));
    FUZZ_CHECK(status == expected);
    return 0;
}
