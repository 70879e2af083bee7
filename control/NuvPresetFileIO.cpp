#include "NuvPresetFileIO.h"

#include <windows.h>

#include <algorithm>
#include <string>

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
constexpr size_t kKeptSuffixChars = 4;
// Far more than a user's file is ever found damaged; a bound all the same,
// so a folder full of copies cannot hold a save up for long.
constexpr unsigned kMaxKeptCopies = 999;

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

bool KeepBrokenPresetFile(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    for (unsigned copy = 1; copy <= kMaxKeptCopies; ++copy)
    {
        const std::wstring kept = widePath + kKeptSuffix + (copy == 1 ? std::wstring() : std::to_wstring(copy));
        // Made only when no file has the name: an earlier copy may be the
        // one that still holds what the user saved.
        if (::CopyFileW(widePath.c_str(), kept.c_str(), TRUE))
            return true;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    // Only a file that is not there has nothing to keep. The copy's own
    // error cannot tell: a copy name over the path limit fails as a missing
    // path too.
    if (::GetFileAttributesW(widePath.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return IsNotThere(::GetLastError());
}

bool PresetFilePathFits(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return std::max(widePath.size() + kKeptSuffixChars, nuv::AtomicWriteTemporaryPathLength(widePath)) <=
           nuv::kMaxPlainPathChars;
}

void TracePresetFileWriteFailure(const char* who, const std::string& path)
{
    const std::wstring text = Utf8ToWide(std::string(who) + ": cannot write the preset file \"" + path + "\"\n");
    ::OutputDebugStringW(text.c_str());
}
