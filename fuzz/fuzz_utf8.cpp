// The UTF-8 conversions where narrow control and preset names meet wide
// texts: valid UTF-8 converts to UTF-16 and back unchanged, invalid input
// converts to nothing, and UTF-16 that converts comes back the same.

#include "FuzzSupport.h"
#include "NuvUTSControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::string narrow = input.Narrow();
    const std::wstring wide = Utf8ToWide(narrow);
    if (!wide.empty())
        FUZZ_CHECK(WideToUtf8(wide) == narrow);

    // The rest as UTF-16 units (surrogate pairs and lone halves included).
    std::wstring units;
    for (char32_t unit; !input.Empty();)
    {
        unit = input.Byte();
        unit |= static_cast<char32_t>(input.Byte()) << 8;
        if (unit == 0)
            break;
        if (sizeof(wchar_t) == 4 && unit >= 0xD800 && unit <= 0xDBFF && !input.Empty())
        {
            // A native wchar_t holds code points: a pair becomes one.
            char32_t low = input.Byte();
            low |= static_cast<char32_t>(input.Byte()) << 8;
            if (low >= 0xDC00 && low <= 0xDFFF)
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        units.push_back(static_cast<wchar_t>(unit));
    }
    const std::string utf8 = WideToUtf8(units);
    if (!utf8.empty())
        FUZZ_CHECK(Utf8ToWide(utf8) == units);
    return 0;
}
