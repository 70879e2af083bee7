#include "NuvPresetFileIO.h"

#include <windows.h>

#include <algorithm>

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

// The only failures that say nothing is there to lose.
bool IsNotThere(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
} // namespace

bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader, bool* mustKeep)
{
    if (mustKeep)
        *mustKeep = false;
    // A path that does not convert names no file: nothing can be kept or saved there.
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    std::string document;
    DWORD error = ERROR_SUCCESS;
    if (nuv::ReadWholeFile(widePath, document, &error))
    {
        if (ParsePresetList(document, wanted, loader))
            return true;
        error = ERROR_INVALID_DATA;
    }
    if (mustKeep)
        *mustKeep = !IsNotThere(error);
    return false;
}

bool KeepBrokenPresetFile(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    if (::CopyFileW(widePath.c_str(), (widePath + kKeptSuffix).c_str(), FALSE))
        return true;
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
