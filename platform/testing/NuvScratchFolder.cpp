/*
 * Builds each scratch path from the temp folder, the process id and a counter, clears leftovers
 * and creates the folder; the destructor deletes the tree only when that creation succeeded.
 * FolderEntries serves both the recursive removal and Entries. RefusedRead works through one
 * global path and a read hook, so the path is stored before the hook is set and cleared after it
 * is gone.
 */
#include "NuvScratchFolder.h"

#include <algorithm>
#include <atomic>

#include "NuvAtomicFile.h"
#include "NuvScopedWin.h"

namespace nuv::testing
{
namespace
{
std::atomic<unsigned> g_made{0};
// The path RefusedRead refuses; only read while one is alive.
std::wstring g_refusedPath;

// Compares the text exactly: another spelling of the same file, such as different case, is not
// refused.
DWORD RefuseOnePath(const std::wstring& path)
{
    return path == g_refusedPath ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

void RemoveTree(const std::wstring& path)
{
    // The names are collected and the find handle closed before the first deletion, so no
    // enumeration runs over a folder that is being emptied.
    for (const std::wstring& name : FolderEntries(path))
    {
        const std::wstring child = path + L"\\" + name;
        const DWORD attributes = ::GetFileAttributesW(child.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveTree(child);
        else
            ::DeleteFileW(child.c_str());
    }
    ::RemoveDirectoryW(path.c_str());
}
} // namespace

ScratchFolder::ScratchFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    // When the buffer is too small the call returns the size it needs, not a path. Leaving here
    // keeps m_path empty and m_ready false.
    if (length == 0 || length >= MAX_PATH)
        return;
    m_path = std::wstring(temp, length) + L"nuv-" + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(++g_made);
    // CreateDirectoryW fails on a folder that exists, so a leftover would make this one not ready.
    RemoveTree(m_path);
    m_ready = ::CreateDirectoryW(m_path.c_str(), nullptr) != FALSE;
}

ScratchFolder::~ScratchFolder()
{
    if (m_ready)
        RemoveTree(m_path);
}

std::wstring ScratchFolder::Make(const std::wstring& name) const
{
    const std::wstring path = File(name);
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

std::vector<std::wstring> ScratchFolder::Entries() const
{
    return FolderEntries(m_path);
}

ScratchFile::ScratchFile(const std::wstring& name, const std::string& bytes)
    : m_folder(L"file"), m_path(m_folder.File(name))
{
    // The write is skipped without a folder: m_path could then be just "\name", at the root of the
    // current drive.
    m_ready = m_folder.IsReady() && nuv::WriteFileAtomically(m_path, bytes);
}

nuv::ScopedFile HoldWithoutSharing(const std::wstring& path)
{
    return nuv::ScopedFile(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

RefusedRead::RefusedRead(const std::wstring& path)
{
    g_refusedPath = path;
    nuv::SetReadFaultHookForTesting(&RefuseOnePath);
}

RefusedRead::~RefusedRead()
{
    nuv::SetReadFaultHookForTesting(nullptr);
    g_refusedPath.clear();
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    nuv::ScopedFindFile find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return names;
    do
    {
        if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
            names.emplace_back(data.cFileName);
    } while (::FindNextFileW(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace nuv::testing
