#pragma once
// The control panel's command line: which line applies (the given one or one
// stored by the installer), its switches, and the start options and flags
// they give. The start-up reads the options once, before the skin is opened.

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "NuvCommandLineText.h"

// An absent key reads as the empty text.
class StartOptionMap : public std::map<int, std::wstring>
{
public:
    std::wstring Get(int key) const
    {
        const auto found = find(key);
        return found == end() ? std::wstring() : found->second;
    }
};

// Where the installer stores the lines, below HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* kControlPanelArgKey = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";
inline constexpr const wchar_t* kControlPanelArgValue = L"ControlPanelArg";
inline constexpr const wchar_t* kControlPanelArgAvValue = L"ControlPanelArg_AV";
// The longest stored line taken, terminator not counted.
inline constexpr size_t kStoredCommandLineMax = 259;

// Reads "ControlPanelArg" into arg and "ControlPanelArg_AV" into argAv; a value
// that is not a terminated REG_SZ of at most 259 characters leaves its output
// empty. Both come only from a key that SYSTEM, Administrators or
// TrustedInstaller owns; any other key reads as missing. True only when
// "ControlPanelArg" was read.
bool ReadControlPanelArgs(std::wstring& arg, std::wstring& argAv);

// The line the start parses. An empty line becomes the stored
// "ControlPanelArg"; while the capture APO is present any line becomes
// "ControlPanelArg_AV". A line holding "/p=", "/r=" or "/codec_option=" stays
// as given. True when the capture watch was started.
bool GetEffectiveCommandLine(std::wstring& line);

// Fills options and the start flags from the line's switches.
void ParseCommandLine(const std::wstring& line, StartOptionMap& options);

// Options 1, 2, 3, 5 and 6 from an archive path (trimmed and unquoted in
// place). A bare file name is taken from the program's folder; a path
// beginning with "\" or "." is refused with a box and changes nothing.
void ResolveResourcePaths(std::wstring& path, StartOptionMap& options);

// The "*.zip" beside the program whose name sorts first (ordinal, ignoring
// case): Windows lists a folder in that order on NTFS, Wine in hash order.
// Empty when there is none; true when the found path exists.
bool FindDefaultSkinArchive(std::wstring& path);

// The start's options from its command line, as the start reads them before
// it opens the skin: a given line through GetEffectiveCommandLine and then
// ParseCommandLine; an empty one replaced by the stored line, which is parsed
// when there is one and never starts hidden. Then the customer model override,
// and the first archive beside the program when no "f=" named a skin. line
// ends as the line parsed; the result is GetEffectiveCommandLine's.
bool ReadStartOptions(std::wstring& line, StartOptionMap& options);

// The shell's language: the one the start took from "l=", else the user's UI
// language as "ll-CC" ("en-US"), which is stored then.
std::wstring GetUILanguageTag();

// The start-up's one message box: no owner. Tests and shellopts replace the
// sink; null restores MessageBoxW.
using ShellMessageSink = std::function<int(const std::wstring& text, const std::wstring& caption, UINT flags)>;
int ShowShellMessage(const std::wstring& text, const std::wstring& caption, UINT flags);
void SetShellMessageSink(ShellMessageSink sink);
// The installer's starts wait for nobody: while set, every message of the
// start goes to the debug output (caption, text), no box and no sink shows
// it, and ShowShellMessage answers IDOK. The start sets it from its command
// line before anything else is shown.
void SetShellMessagesToDebugOutput(bool toDebugOutput);

// The folder of the program, without a trailing "\". Tests point it
// elsewhere; an empty text restores the module's own folder.
std::wstring GetShellProgramFolder();
void SetShellProgramFolder(const std::wstring& folder);

// The messages of this Part, as the shell shows them.
inline constexpr const wchar_t* kRelativeResourceMessage = L"Relative paths to the resource are not permitted.";
inline constexpr const wchar_t* kMissingTuningFileMessage =
    L"The tuning file passed in the command line doesn't exist.";
