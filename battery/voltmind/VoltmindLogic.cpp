/*
 * Decides from plain values, with no window or shared state, what the dialogs then carry out. The
 * hook and the dialog filter the same key events in two stages: the hook's test lets presses and
 * releases through, the dialog's accepts the release alone.
 */
#include "VoltmindLogic.h"

#include <climits>

namespace nuv::voltmind
{
namespace
{
bool IsBlank(wchar_t c)
{
    // The C runtime's white space for a decimal conversion.
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}
} // namespace

int ParseIniStatus(std::wstring_view text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
    {
        negative = text[at] == L'-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
    {
        // The cap after each digit keeps the next multiplication far inside long long, however
        // many digits follow. It lies one above INT_MAX so that "-2147483648" still comes out
        // exactly; without a minus sign the check below brings it down to INT_MAX.
        value = value * 10 + (text[at] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

ReconcileStep ReconcileIniWithMode(int iniStatus, bool smartMode)
{
    if (iniStatus == 1 || iniStatus == 0)
    {
        const bool iniSaysSmart = iniStatus == 1;
        if (iniSaysSmart == smartMode)
            return {false, false};
        return {true, true};
    }
    return {false, true};
}

HotkeyAction HotkeyActionOf(std::uint32_t flags, std::uint32_t scanCode)
{
    if (flags != kReleasedExtendedFlags)
        return HotkeyAction::None;
    if (scanCode == kSmartScanCode)
        return HotkeyAction::SetSmart;
    if (scanCode == kFullScanCode)
        return HotkeyAction::SetFull;
    return HotkeyAction::None;
}

bool HookForwardsKey(std::uint32_t flags, std::uint32_t scanCode)
{
    return (flags & kExtendedFlag) != 0 && (scanCode == kSmartScanCode || scanCode == kFullScanCode);
}

ControlSize FitControlInPopup(int left, int top, ControlSize control, int popupWidth, int popupHeight)
{
    ControlSize fitted = control;
    if (top + control.height > popupHeight)
        fitted = {control.width, popupHeight - top};
    if (left + control.width > popupWidth)
        fitted = {popupWidth - left, control.height};
    return fitted;
}

// A path may have 259 characters. The name takes 12 and an added backslash one, so a folder of 246
// characters without a trailing separator just fits and one of 247 gives an empty path.
std::wstring MakeIniPath(std::wstring_view folder)
{
    if (folder.empty())
        return {};
    std::wstring path(folder);
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    path += L"Voltmind.ini";
    // Room for the terminating null of a MAX_PATH buffer.
    if (path.size() >= kMaxIniPath)
        return {};
    return path;
}
TextRun BlankRun(std::wstring_view text, int n)
{
    constexpr size_t kShortestRun = 3;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t first = text.find(L' ', at);
        if (first == std::wstring_view::npos)
            break;
        size_t end = first;
        while (end < text.size() && text[end] == L' ')
            ++end;
        // Shorter runs are ordinary word gaps and do not count n down. In "a  b   c" with n = 0
        // the two blanks at 1 are passed over and the result is {4, 3}.
        if (end - first >= kShortestRun && n-- == 0)
            return {static_cast<int>(first), static_cast<int>(end - first)};
        at = end;
    }
    return {0, 0};
}
} // namespace nuv::voltmind
