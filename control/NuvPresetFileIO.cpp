#include "NuvPresetFileIO.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "NuvAtomicFile.h"

bool WritePresetFile(const NuvXMLPresetFile& store, const std::string& path)
{
    if (path.empty())
        return false;
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return nuv::WriteFileAtomically(widePath, FormatPresetList(store.Presets()));
}

namespace
{
constexpr wchar_t kKeptSuffix[] = L".bad";
// Far more than a user's file is ever found damaged; a bound all the same,
// so a folder full of copies cannot hold a save up for long.
constexpr unsigned kMaxKeptCopies = 999;
constexpr char kUnsavedSuffix[] = ".unsaved";
// The longest name written beside the file: ".unsaved" (8) is longer than
// the last copy, ".bad999" (7). A path that fits the first copy but not a
// later one would refuse every save once ".bad" is taken.
constexpr size_t kBesideSuffixChars = 8;
static_assert(sizeof kUnsavedSuffix - 1 <= kBesideSuffixChars);

KeepBrokenFaultHook g_keepBrokenFault = nullptr;
std::vector<std::string>& UnkeptFiles()
{
    static std::vector<std::string> files;
    return files;
}

// The only failures that say nothing is there to lose.
bool IsNotThere(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

NuvPresetFileRead ReadAndParse(const std::string& path, int32_t wanted, INuvPresetListLoader& loader)
{
    // A path that does not convert names no file: nothing can be kept or saved there.
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return NuvPresetFileRead::NotThere;
    std::string document;
    DWORD error = ERROR_SUCCESS;
    if (!nuv::ReadWholeFile(widePath, document, &error))
        return IsNotThere(error) ? NuvPresetFileRead::NotThere : NuvPresetFileRead::Unreadable;
    return ParsePresetList(document, wanted, loader) ? NuvPresetFileRead::Read : NuvPresetFileRead::Damaged;
}
} // namespace

bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader, NuvPresetFileRead* how)
{
    const NuvPresetFileRead outcome = ReadAndParse(path, wanted, loader);
    if (how)
        *how = outcome;
    return outcome == NuvPresetFileRead::Read;
}

namespace
{
// Copies source aside as "<path>.bad", "<path>.bad2", ...
bool KeepAside(const std::wstring& source, const std::wstring& widePath)
{
    for (unsigned copy = 1; copy <= kMaxKeptCopies; ++copy)
    {
        const std::wstring kept = widePath + kKeptSuffix + (copy == 1 ? std::wstring() : std::to_wstring(copy));
        const DWORD injected = g_keepBrokenFault ? g_keepBrokenFault(kept) : ERROR_SUCCESS;
        // Made only when no file has the name: an earlier copy may be the
        // one that still holds what the user saved.
        if (!injected && ::CopyFileW(source.c_str(), kept.c_str(), TRUE))
            return true;
        const DWORD error = injected ? injected : ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    // Only a file that is not there has nothing to keep. The copy's own
    // error cannot tell: a copy name over the path limit fails as a missing
    // path too.
    if (::GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return IsNotThere(::GetLastError());
}
} // namespace

bool KeepBrokenPresetFile(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return KeepAside(widePath, widePath);
}

bool KeepBrokenUnsavedPresetFile(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return KeepAside(widePath + Utf8ToWide(kUnsavedSuffix), widePath);
}

void SetKeepBrokenFaultHookForTesting(KeepBrokenFaultHook hook)
{
    g_keepBrokenFault = hook;
}

std::string UnsavedPresetFilePath(const std::string& path)
{
    return path + kUnsavedSuffix;
}

bool RemoveUnsavedPresetFile(const std::string& path)
{
    const std::wstring unsaved = Utf8ToWide(UnsavedPresetFilePath(path));
    if (unsaved.empty())
        return false;
    if (::DeleteFileW(unsaved.c_str()) || IsNotThere(::GetLastError()))
        return true;
    ::OutputDebugStringW((L"cannot remove \"" + unsaved + L"\" after its changes were saved\n").c_str());
    return false;
}

bool PresetFileWrittenBefore(const std::string& first, const std::string& second)
{
    const auto written = [](const std::string& path, FILETIME& time) {
        const std::wstring widePath = Utf8ToWide(path);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // Asks the folder, not the file: a file held open without sharing
        // tells its time too.
        if (widePath.empty() || !::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &data))
            return false;
        time = data.ftLastWriteTime;
        return time.dwLowDateTime != 0 || time.dwHighDateTime != 0;
    };
    FILETIME firstTime{};
    FILETIME secondTime{};
    return written(first, firstTime) && written(second, secondTime) && ::CompareFileTime(&firstTime, &secondTime) < 0;
}

bool PresetFilePathFits(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return std::max(widePath.size() + kBesideSuffixChars, nuv::AtomicWriteTemporaryPathLength(widePath)) <=
           nuv::kMaxPlainPathChars;
}

void TracePresetFileWriteFailure(const char* who, const std::string& path)
{
    const std::wstring text = Utf8ToWide(std::string(who) + ": cannot write the preset file \"" + path + "\"\n");
    ::OutputDebugStringW(text.c_str());
}

void NoteUnkeptPresetFile(const std::string& path)
{
    std::vector<std::string>& files = UnkeptFiles();
    if (std::find(files.begin(), files.end(), path) == files.end())
        files.push_back(path);
}

std::vector<std::string> TakeUnkeptPresetFiles()
{
    return std::exchange(UnkeptFiles(), {});
}
