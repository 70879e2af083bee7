#pragma once
// The text rules of the control panel's command line, free of Windows calls
// so they build natively too.

#include <string>
#include <vector>

// The switches of a command line: the pieces between "/" characters. Runs of
// "/" count as one separator; a piece keeps the blanks before the next "/".
// Only empty pieces are dropped; the text before the first "/" is a piece too.
std::vector<std::wstring> SplitCommandLineSwitches(const std::wstring& line);

// Removes spaces (the space character only) at both ends.
std::wstring TrimBlanks(const std::wstring& text);
// Removes one pair of enclosing double quotes.
std::wstring UnquoteText(const std::wstring& text);
// The value rule of most switches: the token from offset on, trimmed, then
// unquoted. An offset past the end gives the empty text.
std::wstring SwitchValue(const std::wstring& token, size_t offset);

// A switch's key counts only where its token begins, blanks aside: a value
// may hold another key ("t=Z:\shop=1\tuning.xml" holds "p=").
bool SwitchBeginsWith(const std::wstring& token, const wchar_t* key);

// The hidden-start switch: the token is "h" once trimmed. A substring test
// would take the "h" in "/t=Z:\home\t.xml" for a hidden start.
bool IsHiddenSwitch(const std::wstring& token);

// The switches that run a windowless mode (provisioning, apply-and-exit, the
// codec option); a given line holding one of them is never replaced by a
// stored line, or the mode would become a panel. Read as the parse reads
// them: a key counts where a switch begins, blanks aside.
bool HoldsWindowlessSwitch(const std::wstring& line);

// Whether the line, parsed, starts one of the installer's starts: a "p=" or
// "r=" with a value, or the codec option of that series, the last of each
// switch counting as it does in the parse. Known before the parse shows
// anything, so that nothing of such a start waits for a person.
bool NamesInstallerStart(const std::wstring& line, const std::wstring& codecSeries);

// The base name of an archive path: its file name without folder and
// extension ("Z:\a b\Skin.zip" gives "Skin").
std::wstring ArchiveBaseName(const std::wstring& path);
// The file-name part of a path: what follows the last "\" (or ":" of a drive).
std::wstring PathFileNamePart(const std::wstring& path);
