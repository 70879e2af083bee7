#include "NuvAtomicFile.h"

#include "NuvModulePath.h"
#include "NuvScopedWin.h"

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <mutex>

namespace nuv
{
namespace
{
std::atomic<AtomicWriteFaultHook> g_faultHook{nullptr};
std::atomic<ReadFaultHook> g_readFaultHook{nullptr};

std::mutex g_readOnlyLock;
bool g_readOnly = false;
std::wstring g_readOnlyRoot;

bool IsReparsePoint(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether a folder between root and the file is a junction or a link. Only
// the part below root is the user's to lay; the profile's own folders above
// it are the system's.
bool PassesThroughLink(const std::wstring& path, const std::wstring& root)
{
    if (path.size() <= root.size() || ::_wcsnicmp(path.c_str(), root.c_str(), root.size()) != 0 ||
        (path[root.size()] != L'\\' && path[root.size()] != L'/'))
        return false;
    for (size_t at = path.find_first_of(L"\\/", root.size() + 1); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1))
    {
        if (IsReparsePoint(::GetFileAttributesW(path.substr(0, at).c_str())))
            return true;
    }
    return false;
}

constexpr wchar_t kTemporaryPrefix[] = L"~nuv";
constexpr size_t kTemporaryNameChars = 4 + 8;
// Names already taken (another writer's temporary, or one a crash left) are
// passed over; this many in a row means something else is wrong.
constexpr int kTemporaryAttempts = 16;

// Distinct for every temporary this process makes; started apart from
// other processes' so that two writers in one folder rarely meet at all.
std::atomic<uint32_t> g_nextTemporary{static_cast<uint32_t>(::GetCurrentProcessId()) * 0x9E3779B1u ^
                                      static_cast<uint32_t>(::GetTickCount())};

// The target's folder part with its closing separator ("C:" for a path
// relative to a drive's current folder); empty for a bare name.
std::wstring FolderPart(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring NextTemporaryPath(const std::wstring& folder)
{
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08X", static_cast<unsigned>(g_nextTemporary.fetch_add(1)));
    return folder + kTemporaryPrefix + digits;
}

// Creates a new temporary in folder for writing; *temp receives its path.
ScopedFile CreateTemporary(const std::wstring& folder, std::wstring* temp)
{
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt)
    {
        *temp = NextTemporaryPath(folder);
        ScopedFile file(::CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (file)
            return file;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return ScopedFile();
}

bool Injected(AtomicWriteStep step)
{
    const AtomicWriteFaultHook hook = g_faultHook.load();
    return hook && hook(step);
}

bool Fail(DWORD* error, DWORD code)
{
    if (error)
        *error = code;
    return false;
}

// Whether the file open on handle is the entry of that name in its folder,
// and not what a link of that name points at. Wine follows a Unix link to a
// file whatever the flags and reports no reparse point for it; the final
// path of what was opened still names the target.
bool IsOpenedByItsOwnName(HANDLE handle, const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size())
    {
        full.assign(length + 1, L'\0');
        length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 >= full.size())
        return false;
    const ScopedFile folder(::CreateFileW(full.substr(0, separator + 1).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder)
        return false;
    std::wstring expected = FinalPathOf(folder.Get());
    const std::wstring opened = FinalPathOf(handle);
    if (expected.empty() || opened.empty())
        return false;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += full.substr(separator + 1);
    return ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), opened.c_str(),
                                  static_cast<int>(opened.size()), TRUE) == CSTR_EQUAL;
}
} // namespace

void SetAtomicWriteFaultHookForTesting(AtomicWriteFaultHook hook)
{
    g_faultHook.store(hook);
}

void SetReadFaultHookForTesting(ReadFaultHook hook)
{
    g_readFaultHook.store(hook);
}

bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size, DWORD* error)
{
    if (path.empty() || size > MAXDWORD)
        return Fail(error, ERROR_INVALID_PARAMETER);
    if (AreUserFilesReadOnly())
        return Fail(error, ERROR_WRITE_PROTECT);
    // The temporary sits beside the target so the final move stays on one volume.
    std::wstring temp;
    {
        ScopedFile file = CreateTemporary(FolderPart(path), &temp);
        if (!file)
            return Fail(error, ::GetLastError());
        DWORD written = 0;
        bool ok = false;
        if (Injected(AtomicWriteStep::Write))
            ::SetLastError(ERROR_DISK_FULL);
        else
            ok = (size == 0 || ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr)) &&
                 written == size && ::FlushFileBuffers(file.Get());
        if (!ok)
        {
            const DWORD code = ::GetLastError();
            file.Reset();
            ::DeleteFileW(temp.c_str());
            return Fail(error, code ? code : ERROR_WRITE_FAULT);
        }
        // A network share or a full quota may only refuse the data at the close,
        // so the close is checked like a write.
        const BOOL closed = ::CloseHandle(file.Release());
        if (!closed || Injected(AtomicWriteStep::Close))
        {
            const DWORD code = closed ? ERROR_WRITE_FAULT : ::GetLastError();
            ::DeleteFileW(temp.c_str());
            return Fail(error, code ? code : ERROR_WRITE_FAULT);
        }
    }
    const bool moveRefused = Injected(AtomicWriteStep::Move);
    if (moveRefused ||
        !::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        const DWORD code = moveRefused ? ERROR_ACCESS_DENIED : ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return Fail(error, code);
    }
    return true;
}

size_t AtomicWriteTemporaryPathLength(const std::wstring& path)
{
    return FolderPart(path).size() + kTemporaryNameChars;
}

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, DWORD* error)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD* error)
{
    bytes.clear();
    if (const ReadFaultHook hook = g_readFaultHook.load())
    {
        if (const DWORD code = hook(path))
            return Fail(error, code);
    }
    bool plainOnly = false;
    std::wstring readOnlyRoot;
    {
        const std::lock_guard<std::mutex> lock(g_readOnlyLock);
        plainOnly = g_readOnly;
        readOnlyRoot = g_readOnlyRoot;
    }
    // Wine follows a Unix link and reports the target through the handle:
    // only the path's own attributes tell it. Windows tells both ways.
    if (plainOnly && (IsReparsePoint(::GetFileAttributesW(path.c_str())) ||
                      (!readOnlyRoot.empty() && PassesThroughLink(path, readOnlyRoot))))
        return Fail(error, ERROR_CANT_ACCESS_FILE);
    ScopedFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | (plainOnly ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!file)
        return Fail(error, ::GetLastError());
    if (plainOnly)
    {
        // The link itself is what was opened; a second name is a hard link,
        // which may name a file only administrators should read.
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(file.Get(), &information) ||
            IsReparsePoint(information.dwFileAttributes) || information.nNumberOfLinks != 1 ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsOpenedByItsOwnName(file.Get(), path))
            return Fail(error, ERROR_CANT_ACCESS_FILE);
    }
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(file.Get(), &length) || length.QuadPart > 0x7FFFFFFF)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    bytes.resize(static_cast<size_t>(length.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
    {
        bytes.clear();
        return Fail(error, ::GetLastError());
    }
    return true;
}

void SetUserFilesReadOnly(bool readOnly, const std::wstring& profileRoot)
{
    const std::lock_guard<std::mutex> lock(g_readOnlyLock);
    g_readOnly = readOnly;
    g_readOnlyRoot = readOnly ? profileRoot : std::wstring();
    while (g_readOnlyRoot.size() > 1 && (g_readOnlyRoot.back() == L'\\' || g_readOnlyRoot.back() == L'/'))
        g_readOnlyRoot.pop_back();
}

bool AreUserFilesReadOnly()
{
    const std::lock_guard<std::mutex> lock(g_readOnlyLock);
    return g_readOnly;
}
} // namespace nuv
