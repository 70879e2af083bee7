#pragma once
// Scratch folders, environment overrides, child processes and the test setup
// program's log, shared by the launcher's tests and the end-to-end runs of
// the launcher program (tests/launcher).

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "NuvScratchFolder.h"

namespace launchertest
{
using nuv::testing::FileExists;
using nuv::testing::FolderEntries;
using nuv::testing::ScratchFolder;

// Sets an environment variable of this process (and so of its children) and
// restores the old value on destruction.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const wchar_t* name, const std::wstring& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::wstring m_name;
    std::optional<std::wstring> m_old;
};

// A scratch folder named after the running test, with a folder "tmp" in it
// that TMP and TEMP name for this process and its children while it lives.
struct TestTempFolder
{
    TestTempFolder();

    ScratchFolder scratch;
    std::wstring temp;
    ScopedEnvironmentVariable tmp;
    ScopedEnvironmentVariable tempVariable;
};

std::wstring Lower(std::wstring text);

// A command line split as the shell and most programs split it, the
// program name included.
std::vector<std::wstring> SplitLikeTheShell(const std::wstring& commandLine);

// Runs program with the given command line (its first token included), in
// currentFolder (empty: this process's), and waits; the exit code, or nothing
// when it did not start or end in time.
std::optional<DWORD> RunAndWait(const std::wstring& program, const std::wstring& commandLine,
                                const std::wstring& currentFolder = {});

// What the test setup program wrote to NUV_FAKE_SETUP_LOG.
struct SetupLog
{
    std::wstring mark;
    std::wstring module;
    std::wstring commandLine;
    std::vector<std::wstring> arguments;
    std::wstring openForWrite;
    std::wstring openForDelete;
    std::wstring currentFolder;
    std::wstring temp; // its TEMP and TMP
    std::wstring tmp;
};
std::optional<SetupLog> ReadSetupLog(const std::wstring& path);

// The ResultCode a result file holds, "<none>" when it holds none.
std::wstring ReadResultCode(const std::wstring& path);
} // namespace launchertest
