#pragma once
// The text rules of the control panel's command line, free of Windows calls
// so they build natively too.

#include <span>
#include <string>
#include <vector>

// The keys of the start options.
enum StartOptionKey : int
{
    kStartOptionLanguage = 0,        // "l="
    kStartOptionArchivePath = 1,     // "f=" or the default archive
    kStartOptionLayoutEntry = 2,     // base name + ".xml"
    kStartOptionSettingsFile = 3,    // base name + "_Settings.xml"
    kStartOptionDumpFile = 4,        // "x="
    kStartOptionUserPattern = 5,     // base name + "_User%s.xml"
    kStartOptionAppControls = 6,     // base name + "_App.xml"
    kStartOptionProvisioning = 7,    // "p="
    kStartOptionApplyEndpoint = 8,   // "r="
    kStartOptionCustomerModel = 9,   // "korvia_model="
    kStartOptionCodecOption = 10,    // "codec_option="
};

// What a start switch does.
enum class StartSwitchKind
{
    SkinArchive, // the archive path: options 1, 2, 3, 5 and 6
    ListModels,  // the customer models' box
    Option,      // its value, by SwitchValue, into its option
    Hidden,      // a hidden start
    TuningFile,  // the tuning file, when it exists
};
struct StartSwitch
{
    // Where the token begins (blanks aside); the hidden switch is the whole
    // token.
    const wchar_t* key;
    StartSwitchKind kind;
    // The option an Option switch fills; -1 for the others.
    int option;
    // An installer's windowless step (provisioning, apply-and-exit, the codec
    // option): the start ends rather than wait for an endpoint or give way to
    // the agent, and a given line holding one is never replaced by a stored
    // line, or the step would become a panel.
    bool windowless;
};
// Every switch of the start, in the order the parse tries them: the first
// whose key begins the token decides. A start option is added here, with its
// key in StartOptionKey.
std::span<const StartSwitch> StartSwitches();
// The switch a token is, or null; its value follows the key.
const StartSwitch* FindStartSwitch(const std::wstring& token);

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

// Whether a switch of the line is a windowless one (StartSwitch::windowless),
// read as the parse reads them: a key counts where a switch begins, blanks
// aside.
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
