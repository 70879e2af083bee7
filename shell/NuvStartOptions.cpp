/*
 * Turns the program's command line into the start options and the shell's start flags.
 * ReadStartOptions drives it: the applicable line is chosen from the given and the stored ones,
 * split into switches and parsed, then a default skin is searched for if no switch gave one.
 * Results go two ways, into the caller's option map and into the process-wide NuvShellState.
 * Message sink, debug output flag and program folder are function-level statics that must be set
 * before the start reads its line to affect it.
 */
#include "NuvStartOptions.h"

#include <algorithm>
#include <vector>

#include "NuvCommandLineText.h"
#include "NuvEndpointStore.h"
#include "NuvModelIdentification.h"
#include "NuvModulePath.h"
#include "NuvScopedWin.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvTrustedKey.h"

namespace
{
ShellMessageSink& MessageSink()
{
    static ShellMessageSink sink;
    return sink;
}

bool& MessagesToDebugOutput()
{
    static bool toDebugOutput = false;
    return toDebugOutput;
}

std::wstring& ProgramFolderOverride()
{
    static std::wstring folder;
    return folder;
}

bool IsExistingFile(const std::wstring& path)
{
    // An empty path skips the system call and counts as missing; a folder of that name does not
    // count as a file either.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWithZip(const std::wstring& name)
{
    // The search pattern also matches short names and longer extensions
    // (".zipx"); only a name ending in ".zip" counts.
    return name.size() > 4 && ::CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".zip", 4, TRUE) == CSTR_EQUAL;
}

void ShowKorviaModels()
{
    BuildModelTable();
    std::wstring text;
    for (const NuvModelTableRow& row : GetModelTable())
    {
        text += row.modelName;
        text += L"\n";
    }
    ShowShellMessage(text, L"Korvia Models", MB_OK);
}

void TakeTuningFile(const std::wstring& token)
{
    // Cleared first, so a switch naming a missing file leaves no path from an earlier one.
    TuningFilePath.clear();
    const std::wstring path = SwitchValue(token, 2);
    if (IsExistingFile(path))
        TuningFilePath = path;
    else
        ShowShellMessage(kMissingTuningFileMessage, L"Error", MB_ICONERROR);
}
} // namespace

bool ReadControlPanelArgs(std::wstring& arg, std::wstring& argAv)
{
    arg.clear();
    argAv.clear();
    // Every user's panel starts with these lines: an edition key a user made
    // (the root lets users create subkeys) counts as no key at all.
    nuv::ScopedRegKey key;
    if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, kControlPanelArgKey, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    // The result is dropped on purpose: a missing second line only leaves argAv empty, and the
    // first line alone decides the return value.
    NuvReadRegistryString(key.Get(), std::wstring(), kControlPanelArgAvValue, kStoredCommandLineMax, argAv);
    return NuvReadRegistryString(key.Get(), std::wstring(), kControlPanelArgValue, kStoredCommandLineMax, arg);
}

bool GetEffectiveCommandLine(std::wstring& line)
{
    std::wstring arg;
    std::wstring argAv;
    if (!ReadControlPanelArgs(arg, argAv))
        return false;
    // Filled in before the checks below, so the stored line reaches the caller even when this
    // returns false because there is no second line to switch to.
    if (line.empty())
        line = arg;
    else if (HoldsWindowlessSwitch(line))
        return false;
    if (arg.empty() || argAv.empty())
        return false;

    // Started before the lock is taken: the first reading runs the callback on this thread, and
    // that takes the same lock. The reading is then already stored when the presence is tested
    // below.
    StartShellCaptureWatch();
    NuvShellState& state = NuvShellState::Instance();
    nuv::ScopedLock lock(state.ApplicationLock());
    if (state.IsCaptureApoPresent())
        line = argAv;
    return true;
}

void ParseCommandLine(const std::wstring& line, StartOptionMap& options)
{
    NuvShellState& state = NuvShellState::Instance();
    // Set before the loop, so that one windowless switch anywhere in the line clears it for good,
    // whatever switches follow.
    state.SetAgent(true);
    for (const std::wstring& piece : SplitCommandLineSwitches(line))
    {
        // The first key that begins the token decides, and each value is
        // taken from a fixed offset after its key. A key inside a value (the
        // "p=" of "t=Z:\shop=1\tuning.xml") is part of that value.
        const std::wstring token = TrimBlanks(piece);
        const StartSwitch* found = FindStartSwitch(token);
        if (!found)
            continue;
        const size_t keyLength = wcslen(found->key);
        switch (found->kind)
        {
        case StartSwitchKind::SkinArchive:
        {
            // Passed on raw, since ResolveResourcePaths trims and unquotes it itself.
            std::wstring path = token.substr(keyLength);
            ResolveResourcePaths(path, options);
            break;
        }
        case StartSwitchKind::ListModels: ShowKorviaModels(); break;
        case StartSwitchKind::Option: options[found->option] = SwitchValue(token, keyLength); break;
        case StartSwitchKind::Hidden: state.SetStartHidden(true); break;
        case StartSwitchKind::TuningFile: TakeTuningFile(token); break;
        }
        // An installer's step must end, not wait for an endpoint, nor give
        // way to whoever holds the agent's name.
        if (found->windowless)
            state.SetAgent(false);
    }
}

void ResolveResourcePaths(std::wstring& path, StartOptionMap& options)
{
    path = UnquoteText(TrimBlanks(path));
    if (!path.empty() && (path.front() == L'\\' || path.front() == L'.'))
    {
        // Returns before any option is written, so an earlier skin's options stay, or with none
        // the default search in ReadStartOptions still runs.
        ShowShellMessage(kRelativeResourceMessage, NuvShellState::Instance().m_applicationTitle, MB_ICONERROR);
        return;
    }
    const std::wstring name = PathFileNamePart(path);
    std::wstring full = path;
    // The name part equals the whole path only when there is no folder in it: "Blue.zip" goes
    // below the program's folder, while "C:\Skins\Blue.zip" is kept as given.
    if (::CompareStringOrdinal(name.c_str(), int(name.size()), path.c_str(), int(path.size()), TRUE) == CSTR_EQUAL)
        full = GetShellProgramFolder() + L"\\" + name;

    // The five options are written together so they describe the same skin. A base of "Blue" gives
    // "Blue.xml", "Blue_Settings.xml", "Blue_User%s.xml" and "Blue_App.xml"; the "%s" is left in
    // place for the device GUID.
    const std::wstring base = ArchiveBaseName(full);
    options[kStartOptionArchivePath] = full;
    options[kStartOptionLayoutEntry] = base + L".xml";
    options[kStartOptionSettingsFile] = base + L"_Settings.xml";
    options[kStartOptionUserPattern] = base + L"_User%s.xml";
    options[kStartOptionAppControls] = base + L"_App.xml";
}

bool FindDefaultSkinArchive(std::wstring& path)
{
    path.clear();
    const std::wstring folder = GetShellProgramFolder();
    WIN32_FIND_DATAW data = {};
    nuv::ScopedFindFile find(::FindFirstFileW((folder + L"\\*.zip").c_str(), &data));
    if (!find)
        return false;
    std::wstring first;
    do
    {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring name = data.cFileName;
        if (!EndsWithZip(name))
            continue;
        // Keeps the smallest name so far, so the listing order does not matter: "b.zip", "A.zip",
        // "c.zip" ends with "A.zip".
        if (first.empty() || ::CompareStringOrdinal(name.c_str(), int(name.size()), first.c_str(),
                                                    int(first.size()), TRUE) == CSTR_LESS_THAN)
            first = name;
    } while (::FindNextFileW(find.Get(), &data));
    if (first.empty())
        return false;
    path = folder + L"\\" + first;
    return nuv::PathExists(path);
}

bool ReadStartOptions(std::wstring& line, StartOptionMap& options)
{
    NuvShellState& state = NuvShellState::Instance();
    // Noted before the next call, which may fill an empty line from the registry; afterwards the
    // two cases look alike.
    const bool given = !line.empty();
    const bool watching = GetEffectiveCommandLine(line);
    if (given || !line.empty())
    {
        ParseCommandLine(line, options);
        // Has to follow the parse, which may just have set the flag from a hidden switch in the
        // stored line.
        if (!given)
            state.SetStartHidden(false);
    }
    if (!options.Get(kStartOptionCustomerModel).empty())
    {
        state.m_customerModel = options.Get(kStartOptionCustomerModel);
        SetModelOverride(state.m_customerModel);
    }
    // The layout entry ends in ".xml" and so is not empty once a skin was resolved; empty means
    // that none was named or that its path was refused.
    if (options.Get(kStartOptionLayoutEntry).empty())
    {
        std::wstring archive;
        (void)FindDefaultSkinArchive(archive);
        ResolveResourcePaths(archive, options);
    }
    return watching;
}

std::wstring GetUILanguageTag()
{
    NuvShellState& state = NuvShellState::Instance();
    if (!state.m_language.empty())
        return state.m_language;
    const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    // Zeroed, so a failed lookup leaves its part of the tag empty.
    wchar_t language[256] = {};
    wchar_t country[256] = {};
    ::GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, language, 256);
    ::GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, country, 256);
    state.m_language = std::wstring(language) + L"-" + country;
    return state.m_language;
}

int ShowShellMessage(const std::wstring& text, const std::wstring& caption, UINT flags)
{
    if (MessagesToDebugOutput())
    {
        ::OutputDebugStringW((caption + L": " + text + L"\n").c_str());
        return IDOK;
    }
    if (MessageSink())
        return MessageSink()(text, caption, flags);
    // Blocks the start until someone answers, which the debug output branch avoids.
    return ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), flags);
}

void SetShellMessageSink(ShellMessageSink sink)
{
    // A null sink is an empty function and tests false in ShowShellMessage, which then falls
    // through to MessageBoxW.
    MessageSink() = std::move(sink);
}

void SetShellMessagesToDebugOutput(bool toDebugOutput)
{
    MessagesToDebugOutput() = toDebugOutput;
}

std::wstring GetShellProgramFolder()
{
    // Looked up on each call, so bare skin names and the default search both follow a changed
    // folder at once.
    if (!ProgramFolderOverride().empty())
        return ProgramFolderOverride();
    return nuv::GetModuleFolder(nullptr);
}

void SetShellProgramFolder(const std::wstring& folder)
{
    ProgramFolderOverride() = folder;
}
