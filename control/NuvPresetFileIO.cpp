#include "NuvPresetFileIO.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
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
constexpr char kSideSuffix[] = ".unsaved";
// The longest name always written beside the file: the first side file,
// ".unsaved" (8), is longer than the last copy, ".bad999" (7). A path that
// fits the first copy but not a later one would refuse every save once
// ".bad" is taken.
constexpr size_t kBesideSuffixChars = 8;
static_assert(sizeof kSideSuffix - 1 <= kBesideSuffixChars);
// Side files tell the file they were laid over in a comment of their own
// after the declaration, which every reader of the format passes over.
constexpr char kSideBaseStart[] = "<!--base ";
constexpr char kSideBaseEnd[] = "-->";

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

std::string Fingerprint(std::string_view bytes)
{
    // FNV-1a: tells two versions of one file apart, nothing more is asked
    // of it.
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char byte : bytes)
    {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

NuvPresetFileRead ReadAndParse(const std::string& path, int32_t wanted, INuvPresetListLoader& loader,
                               std::string* bytes)
{
    // A path that does not convert names no file: nothing can be kept or saved there.
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return NuvPresetFileRead::NotThere;
    std::string document;
    DWORD error = ERROR_SUCCESS;
    if (!nuv::ReadWholeFile(widePath, document, &error))
        return IsNotThere(error) ? NuvPresetFileRead::NotThere : NuvPresetFileRead::Unreadable;
    const bool parsed = ParsePresetList(document, wanted, loader);
    if (bytes)
        *bytes = std::move(document);
    return parsed ? NuvPresetFileRead::Read : NuvPresetFileRead::Damaged;
}
} // namespace

bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader, NuvPresetFileRead* how,
                    std::string* fingerprint)
{
    std::string bytes;
    const NuvPresetFileRead outcome = ReadAndParse(path, wanted, loader, fingerprint ? &bytes : nullptr);
    if (how)
        *how = outcome;
    if (fingerprint)
        *fingerprint = outcome == NuvPresetFileRead::Read || outcome == NuvPresetFileRead::Damaged
                           ? Fingerprint(bytes)
                           : std::string();
    return outcome == NuvPresetFileRead::Read;
}

namespace
{
// Copies source aside as "<path>.bad", "<path>.bad2", ... unless a copy of
// the same bytes is there already.
bool KeepAside(const std::wstring& source, const std::wstring& widePath)
{
    // Nothing the user saved is followed or written by an elevated start.
    if (nuv::AreUserFilesReadOnly())
        return false;
    std::string bytes;
    DWORD readError = ERROR_SUCCESS;
    if (!nuv::ReadWholeFile(source, bytes, &readError))
        return IsNotThere(readError);
    for (unsigned copy = 1; copy <= kMaxKeptCopies; ++copy)
    {
        const std::wstring kept = widePath + kKeptSuffix + (copy == 1 ? std::wstring() : std::to_wstring(copy));
        std::string keptBytes;
        DWORD keptError = ERROR_SUCCESS;
        if (nuv::ReadWholeFile(kept, keptBytes, &keptError))
        {
            // Kept already: a file found damaged again at every run (one
            // that cannot be removed) is copied once.
            if (keptBytes == bytes)
                return true;
            continue;
        }
        if (!IsNotThere(keptError))
            continue;
        const DWORD injected = g_keepBrokenFault ? g_keepBrokenFault(kept) : ERROR_SUCCESS;
        // Made only when no file has the name: an earlier copy may be the
        // one that still holds what the user saved.
        if (!injected && ::CopyFileW(source.c_str(), kept.c_str(), TRUE))
            return true;
        const DWORD error = injected ? injected : ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}
} // namespace

bool KeepBrokenPresetFile(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    return KeepAside(widePath, widePath);
}

bool KeepBrokenSidePresetFile(const std::string& path, unsigned number)
{
    const std::wstring widePath = Utf8ToWide(path);
    if (widePath.empty())
        return false;
    // The last names stay free for the file's own copies, so that a user
    // file found damaged can always be kept aside and saved: side files
    // take at most this many of them.
    constexpr unsigned kSideCopies = kMaxKeptCopies - 99;
    const std::wstring last = widePath + kKeptSuffix + std::to_wstring(kSideCopies);
    if (::GetFileAttributesW(last.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return KeepAside(Utf8ToWide(SidePresetFilePath(path, number)), widePath);
}

void SetKeepBrokenFaultHookForTesting(KeepBrokenFaultHook hook)
{
    g_keepBrokenFault = hook;
}

std::string SidePresetFilePath(const std::string& path, unsigned number)
{
    return path + kSideSuffix + (number <= 1 ? std::string() : std::to_string(number));
}

namespace
{
// The number a side file's name tells after "<file>.unsaved", 0 for none.
unsigned SideNumber(const std::wstring& digits)
{
    if (digits.empty())
        return 1;
    // "2" to the bound, no leading zero: any other name is not ours.
    if (digits.size() > 2 || digits[0] == L'0' || (digits[0] == L'1' && digits.size() == 1) ||
        !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return 0;
    const unsigned number = static_cast<unsigned>(std::stoul(digits));
    return number <= kMaxSidePresetFiles ? number : 0;
}

std::wstring Lowered(std::wstring text)
{
    if (!text.empty())
        ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Every side file matching pattern, by the lowered name of its file.
using SideFileNames = std::map<std::wstring, std::vector<unsigned>>;
SideFileNames LookAt(const std::wstring& pattern)
{
    SideFileNames sides;
    WIN32_FIND_DATAW found{};
    // Names only: a side file held open without sharing is listed like any
    // other.
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return sides;
    const std::wstring suffix = Utf8ToWide(kSideSuffix);
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring name = Lowered(found.cFileName);
        const size_t at = name.rfind(suffix);
        if (at == std::wstring::npos || at == 0)
            continue;
        if (const unsigned number = SideNumber(name.substr(at + suffix.size())))
            sides[name.substr(0, at)].push_back(number);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (auto& [name, numbers] : sides)
    {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
    return sides;
}

// The looks of the living NuvSidePresetFileLook, by lowered folder.
std::map<std::wstring, SideFileNames>* g_folderLooks = nullptr;
} // namespace

NuvSidePresetFileLook::NuvSidePresetFileLook()
{
    if (!g_folderLooks)
        g_folderLooks = new std::map<std::wstring, SideFileNames>();
}

NuvSidePresetFileLook::~NuvSidePresetFileLook()
{
    delete g_folderLooks;
    g_folderLooks = nullptr;
}

std::vector<unsigned> ListSidePresetFiles(const std::string& path)
{
    const std::wstring widePath = Utf8ToWide(path);
    const size_t nameStart = widePath.find_last_of(L"\\/");
    if (widePath.empty() || nameStart == std::wstring::npos || nameStart + 1 == widePath.size())
        return {};
    const std::wstring folder = widePath.substr(0, nameStart + 1);
    const std::wstring name = Lowered(widePath.substr(nameStart + 1));
    const std::wstring suffix = Utf8ToWide(kSideSuffix);
    SideFileNames looked;
    const SideFileNames* sides = &looked;
    if (g_folderLooks)
    {
        const std::wstring key = Lowered(folder);
        auto found = g_folderLooks->find(key);
        if (found == g_folderLooks->end())
            found = g_folderLooks->emplace(key, LookAt(folder + L"*" + suffix + L"*")).first;
        sides = &found->second;
    }
    else
    {
        looked = LookAt(widePath + suffix + L"*");
    }
    const auto numbers = sides->find(name);
    return numbers == sides->end() ? std::vector<unsigned>() : numbers->second;
}

NuvPresetFileRead ReadSidePresetFile(const std::string& path, unsigned number, const NuvStringList& filter,
                                     NuvXMLPresetFile::PresetMap& presets, std::string& base)
{
    base.clear();
    const std::wstring widePath = Utf8ToWide(SidePresetFilePath(path, number));
    if (widePath.empty())
        return NuvPresetFileRead::NotThere;
    std::string document;
    DWORD error = ERROR_SUCCESS;
    if (!nuv::ReadWholeFile(widePath, document, &error))
        return IsNotThere(error) ? NuvPresetFileRead::NotThere : NuvPresetFileRead::Unreadable;
    // Before the first preset only: a damaged file's base is read if it is
    // whole.
    const size_t start = document.find(kSideBaseStart);
    if (start != std::string::npos && start < document.find("<preset", 0))
    {
        const size_t from = start + sizeof kSideBaseStart - 1;
        const size_t end = document.find(kSideBaseEnd, from);
        if (end != std::string::npos)
            base = document.substr(from, end - from);
    }
    NuvPresetRecordLoader loader(&filter);
    const bool parsed = ParsePresetList(document, kPresetListEverything, loader);
    presets = loader.Take();
    return parsed ? NuvPresetFileRead::Read : NuvPresetFileRead::Damaged;
}

bool WriteSidePresetFile(const std::string& path, unsigned number, const NuvXMLPresetFile::PresetMap& presets,
                         const std::string& base)
{
    if (path.empty() || number < 1 || number > kMaxSidePresetFiles)
        return false;
    const std::wstring widePath = Utf8ToWide(SidePresetFilePath(path, number));
    if (widePath.empty())
        return false;
    std::string document = FormatPresetList(presets);
    if (!base.empty())
    {
        const size_t declarationEnd = document.find("\r\n");
        document.insert(declarationEnd == std::string::npos ? 0 : declarationEnd + 2,
                        std::string(kSideBaseStart) + base + kSideBaseEnd + "\r\n");
    }
    return nuv::WriteFileAtomically(widePath, document);
}

bool RemoveSidePresetFile(const std::string& path, unsigned number)
{
    const std::wstring side = Utf8ToWide(SidePresetFilePath(path, number));
    if (side.empty())
        return false;
    if (::DeleteFileW(side.c_str()) || IsNotThere(::GetLastError()))
        return true;
    ::OutputDebugStringW((L"cannot remove \"" + side + L"\" after its changes were saved\n").c_str());
    return false;
}

std::string PresetFileFingerprint(std::string_view bytes)
{
    return Fingerprint(bytes);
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
