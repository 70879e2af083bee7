#pragma once
// The battery utility's rules that need no window: the INI status text, the
// reconciliation of the INI with the library's mode, the hotkey's key codes,
// the popups' fit check and the INI path. No Windows header here, so the
// rules can be tested and fuzzed natively.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::voltmind
{
// The decimal value of the INI's "Status" text: leading white space and a
// sign are accepted, digits are read up to the first other character, and a
// text that does not start with a digit reads 0. Saturates at the int range.
int ParseIniStatus(std::wstring_view text);

// What the INI's status means next to the library's mode.
struct ReconcileStep
{
    // The INI holds the other mode: the user sees the current one.
    bool showStatusPopup;
    // The INI is rewritten with the current mode.
    bool write;
};
// 1 (Smart) or 0 (Full) that disagrees with the mode: popup and write; that
// agrees: nothing; any other value (a missing key reads -1): write only.
ReconcileStep ReconcileIniWithMode(int iniStatus, bool smartMode);

// The INI status of a mode: "1" Smart, "0" Full.
constexpr int IniStatusOf(bool smartMode)
{
    return smartMode ? 1 : 0;
}

// Scan codes of the two hardware keys, and the key-event flags of an
// extended key being released (LLKHF_EXTENDED | LLKHF_UP).
constexpr std::uint32_t kSmartScanCode = 0x39;
constexpr std::uint32_t kFullScanCode = 0x34;
constexpr std::uint32_t kExtendedFlag = 0x01;
constexpr std::uint32_t kReleasedExtendedFlags = 0x81;

enum class HotkeyAction
{
    None,
    SetSmart,
    SetFull,
};
// The receiver's check: only a release of the extended key, with no other
// flag (an injected release carries 0x10 as well and is ignored).
HotkeyAction HotkeyActionOf(std::uint32_t flags, std::uint32_t scanCode);
// The hook's filter: only the two scan codes of an extended key reach the
// dialog's queue; every other keystroke of the desktop stays out of it.
bool HookForwardsKey(std::uint32_t flags, std::uint32_t scanCode);

// The library's answer to the mode query: 0 is Smart, anything else Full.
constexpr bool AnswerMeansSmart(unsigned char answer)
{
    return answer == 0;
}
// The byte the query starts from, so that a library that writes no answer
// leaves the mode as it was.
constexpr unsigned char AnswerOf(bool smartMode)
{
    return smartMode ? 0 : 1;
}

// A popup text control's size after the fit check: cut at the popup's
// bottom edge (width kept); then, when it passes the right edge, cut there
// with the height as it was read.
struct ControlSize
{
    int width;
    int height;
    bool operator==(const ControlSize&) const = default;
};
ControlSize FitControlInPopup(int left, int top, ControlSize control, int popupWidth, int popupHeight);

// A run of characters of a text.
struct TextRun
{
    int first;
    int count;
};
// The n-th run (from 0) of three or more blanks in a text, where the help
// page puts a picture; {0, 0} when there is none.
TextRun BlankRun(std::wstring_view text, int n);

// The profile path functions take at most this many characters.
constexpr std::size_t kMaxIniPath = 260;
// "<folder>\Voltmind.ini"; empty when the folder is unknown (empty) or the
// path would not fit.
std::wstring MakeIniPath(std::wstring_view folder);
} // namespace nuv::voltmind
