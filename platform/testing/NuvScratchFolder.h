#pragma once
// Test support: scratch folders and files of one test process under %TEMP%.
//
// ctest runs test processes in parallel, so every name holds the process id,
// and a count of this process's own so that two scratch folders of the same
// name can live at once. A process id is reused: whatever a crashed earlier
// process left under the same name is removed before the folder is made.

#include <windows.h>

#include <string>
#include <vector>

#include "NuvScopedWin.h"

namespace nuv::testing
{
// A new empty folder "%TEMP%\nuv-<name>-<pid>-<n>", removed with everything
// in it on destruction.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when the folder could not be made.
    bool IsReady() const { return m_ready; }
    const std::wstring& Path() const { return m_path; }
    // The path of an entry of the folder; nothing is made.
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    // A subfolder, created.
    std::wstring Make(const std::wstring& name) const;
    // The folder's entry names, sorted.
    std::vector<std::wstring> Entries() const;

private:
    std::wstring m_path;
    bool m_ready = false;
};

// A file holding the given bytes, named exactly name, in a scratch folder of
// its own (so its name and extension are the caller's); removed at the end.
class ScratchFile
{
public:
    ScratchFile(const std::wstring& name, const std::string& bytes);

    // False when the file could not be written.
    bool IsReady() const { return m_ready; }
    const std::wstring& Path() const { return m_path; }
    const wchar_t* c_str() const { return m_path.c_str(); }

private:
    ScratchFolder m_folder;
    std::wstring m_path;
    bool m_ready = false;
};

// The file opened for reading with no sharing at all, as a virus scanner, a
// backup or an indexer may hold it: every other open fails with
// ERROR_SHARING_VIOLATION until the handle closes (Wine enforces share
// modes). Empty when the file cannot be opened.
nuv::ScopedFile HoldWithoutSharing(const std::wstring& path);

// For its lifetime, every nuv::ReadWholeFile of one path fails with
// ERROR_ACCESS_DENIED, as on Windows for a user whom the file's DACL denies
// reading: Wine does not enforce DACLs on files, and the tests run as root.
// One at a time; other calls (copies, attributes) still reach the file.
class RefusedRead
{
public:
    explicit RefusedRead(const std::wstring& path);
    ~RefusedRead();
    RefusedRead(const RefusedRead&) = delete;
    RefusedRead& operator=(const RefusedRead&) = delete;
};

// The entry names of a folder without "." and "..", sorted; none when it
// cannot be read.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
bool FileExists(const std::wstring& path);
} // namespace nuv::testing
