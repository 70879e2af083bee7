/*
 * Splits watch-list text into entries, matches process names, filters presence readings, vets file
 * names and keeps a rectangle inside bounds. The functions don't call each other, and only the
 * debounce keeps state between calls.
 */
#include "NuvWatchRules.h"

#include <cwctype>

NuvWatchEntry ParseWatchEntry(const std::wstring& text)
{
    NuvWatchEntry entry;
    const size_t split = text.find(L';');
    // Without a semicolon windowClass stays as constructed; otherwise the first one splits, so
    // later ones remain in windowClass.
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

// Tries executableName at each offset, ignoring case, so "play.exe" also matches "MyPlay.EXE".
bool ProcessNameMatches(const std::wstring& processName, const std::wstring& executableName)
{
    if (executableName.size() > processName.size())
        return false;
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
    // Readings equal to state returned above without touching counter, so differing ones add up
    // even when not consecutive.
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
        // Refusing separators and the colon keeps an accepted name to one path component.
        if (std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos)
            return false;
    }
    return true;
}

void ClampPointToBounds(const NuvPixelRect& bounds, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    // With right 100 and width 30, x 80 becomes 70.
    if (x + width >= bounds.right)
        x = bounds.right - width;
    else if (x < bounds.left)
        x = bounds.left;
    if (y + height >= bounds.bottom)
        y = bounds.bottom - height;
    else if (y < bounds.top)
        y = bounds.top;
}
