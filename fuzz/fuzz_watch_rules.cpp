// The shell watchers' text rules and the restored window's clamp: a companion
// entry splits back into its text, a name matches itself in any case inside a
// longer process name, a plain file name holds no path character, and a
// stored window position of any value (the INI file's) lands inside the
// bounds when the window fits.

#include "FuzzSupport.h"
#include "NuvWatchRules.h"

#include <cwctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    NuvPixelRect bounds;
    bounds.left = static_cast<int16_t>(input.Word());
    bounds.top = static_cast<int16_t>(input.Word());
    bounds.right = bounds.left + static_cast<int32_t>(input.Word() % 8192);
    bounds.bottom = bounds.top + static_cast<int32_t>(input.Word() % 8192);
    const int32_t width = static_cast<int32_t>(input.Word() % 10000);
    const int32_t height = static_cast<int32_t>(input.Word() % 10000);
    int32_t x = static_cast<int32_t>(input.Word());
    int32_t y = static_cast<int32_t>(input.Word());
    ClampPointToBounds(bounds, width, height, x, y);
    if (width <= bounds.right - bounds.left)
        FUZZ_CHECK(x >= bounds.left && int64_t(x) + width <= bounds.right);
    if (height <= bounds.bottom - bounds.top)
        FUZZ_CHECK(y >= bounds.top && int64_t(y) + height <= bounds.bottom);

    const std::wstring text = input.Wide();
    const NuvWatchEntry entry = ParseWatchEntry(text);
    FUZZ_CHECK(entry.executableName.find(L';') == std::wstring::npos);
    if (text.find(L';') == std::wstring::npos)
        FUZZ_CHECK(entry.executableName == text && entry.windowClass.empty());
    else
        FUZZ_CHECK(entry.executableName + L";" + entry.windowClass == text);

    std::wstring upper = entry.executableName;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    FUZZ_CHECK(ProcessNameMatches(L"C:\\x\\" + upper + L".exe", entry.executableName));
    FUZZ_CHECK(!ProcessNameMatches(upper, upper + L"x"));

    const std::wstring title = input.Wide();
    if (IsPlainFileName(title))
    {
        FUZZ_CHECK(!title.empty() && title != L"." && title != L"..");
        FUZZ_CHECK(title.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos);
        for (wchar_t c : title)
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }

    NuvMutexDebounce debounce;
    while (!input.Empty())
    {
        const uint8_t b = input.Byte();
        const int before = debounce.state;
        const int result = debounce.Take((b & 1) ? kWatchPresent : kWatchAbsent, (b & 2) != 0);
        FUZZ_CHECK(result == kWatchNoChange || (result == debounce.state && result != before));
        FUZZ_CHECK(debounce.counter > -NuvMutexDebounce::kFlipCount && debounce.counter < NuvMutexDebounce::kFlipCount);
    }
    return 0;
}
