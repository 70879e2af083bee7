/*
 * Decides, from text and numbers alone, what the watchers and the saved window position need. A
 * skin's text goes through ParseWatchEntry, and ProcessNameMatches then compares a name with a
 * process. NuvMutexDebounce is the only part that keeps state between calls.
 */
#include "NuvWatchRules.h"

#include <cstdint>
#include <cwctype>

NuvWatchEntry ParseWatchEntry(const std::wstring& text)
{
    NuvWatchEntry entry;
    const size_t split = text.find(L';');
    if (split == std::wstring::npos)
    {
        entry.executableName = text;
        return entry;
    }
    entry.executableName = text.substr(0, split);
    entry.windowClass = text.substr(split + 1);
    return entry;
}

namespace
{
wchar_t Fold(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}
} // namespace

bool ProcessNameMatches(const std::wstring& processName, const std::wstring& executableName)
{
    if (executableName.size() > processName.size())
        return false;
    // An empty executable name matches every process at offset 0.
    for (size_t start = 0; start + executableName.size() <= processName.size(); ++start)
    {
        size_t i = 0;
        while (i < executableName.size() && Fold(processName[start + i]) == Fold(executableName[i]))
            ++i;
        if (i == executableName.size())
            return true;
    }
    return false;
}

int NuvMutexDebounce::Take(int reading, bool debounce)
{
    if (reading == state)
        return kWatchNoChange;
    // While the state is unknown both readings differ from it, so they cancel out: present then
    // absent brings the counter back to 0.
    counter += reading == kWatchPresent ? 1 : -1;
    if (debounce && counter < kFlipCount && counter > -kFlipCount)
        return kWatchNoChange;
    counter = 0;
    state = reading;
    return reading;
}

bool IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (wchar_t c : name)
    {
        if (c < 0x20 || c == 0x7F)
            return false;
        if (std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos)
            return false;
    }
    return true;
}

namespace
{
// One axis in 64 bits: a stored position is any 32-bit number the INI file
// holds, and at + size must not overflow.
int32_t ClampAxis(int32_t low, int32_t high, int32_t size, int32_t at)
{
    // The far edge is tested first, so it wins for a window larger than the bounds: 0 to 1024 with
    // size 1200 gives -176. With size 200, 900 becomes 824.
    if (int64_t(at) + size >= high)
    {
        const int64_t end = int64_t(high) - size;
        return end < INT32_MIN ? INT32_MIN : end > INT32_MAX ? INT32_MAX : int32_t(end);
    }
    return at < low ? low : at;
}
} // namespace

void ClampPointToBounds(const NuvPixelRect& bounds, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    x = ClampAxis(bounds.left, bounds.right, width, x);
    y = ClampAxis(bounds.top, bounds.bottom, height, y);
}
