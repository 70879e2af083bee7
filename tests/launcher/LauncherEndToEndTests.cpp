// NuvUIAPO64.exe run as an installer runs it, with the test setup programs as
// its payloads. The user's temporary folder (TMP, TEMP) and the setup
// program's log are each test's own. Wine runs every process elevated, so the
// launcher extracts under the machine's temporary folder.
#include <gtest/gtest.h>

#include "LauncherTestSupport.h"

#include <algorithm>
#include <regex>

using namespace launchertest;

namespace
{
// The NuvUIAPO64.exe this test program was built with, as a Windows path.
std::wstring LauncherPath()
{
    // The build passes a Unix path; relative to the current drive it names
    // the same file under Wine.
    std::wstring path = L"" NUV_LAUNCHER_EXE;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

// Where an elevated launcher makes its private folder: "SystemTemp" in the
// Windows folder where it exists, else "Temp" there.
std::wstring MachineTemp()
{
    wchar_t windows[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    const std::wstring systemTemp = std::wstring(windows, length) + L"\\SystemTemp";
    const DWORD attributes = ::GetFileAttributesW(systemTemp.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return systemTemp;
    return std::wstring(windows, length) + L"\\Temp";
}

bool FolderExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class LauncherRun : public ::testing::Test
{
protected:
    LauncherRun()
        : m_scratch(m_folder.scratch),
          m_temp(m_folder.temp),
          m_log(m_scratch.Path() + L"\\setup.log"),
          m_logVariable(L"NUV_FAKE_SETUP_LOG", m_log)
    {
    }

    // The launcher's exit code for a command line written after its program
    // name, started in currentFolder (empty: this process's).
    std::optional<DWORD> Launch(const std::wstring& arguments, const std::wstring& currentFolder = {})
    {
        const std::wstring launcher = LauncherPath();
        return RunAndWait(launcher, L"\"" + launcher + L"\"" + (arguments.empty() ? L"" : L" " + arguments),
                          currentFolder);
    }

    // The arguments after the program name, as the shell splits them.
    static std::vector<std::wstring> ShellSplit(const std::wstring& commandLine)
    {
        std::vector<std::wstring> split = SplitLikeTheShell(commandLine);
        if (!split.empty())
            split.erase(split.begin());
        return split;
    }

    // The private folder the setup program ran from: "<machine temp>\Nuv<16 hex>".
    std::wstring RunFolder(const SetupLog& log)
    {
        const std::wregex form(L"(.*)\\\\Nuv[0-9A-F]{16}\\\\Nuv[0-9A-F]{1,4}\\.tmp", std::regex::icase);
        std::wsmatch match;
        if (!std::regex_match(log.module, match, form) || Lower(match[1].str()) != Lower(MachineTemp()))
            return {};
        return log.module.substr(0, log.module.rfind(L'\\'));
    }

    TestTempFolder m_folder;
    const ScratchFolder& m_scratch;
    const std::wstring& m_temp;
    std::wstring m_log;
    ScopedEnvironmentVariable m_logVariable;
};
} // namespace

TEST_F(LauncherRun, ChildGetsTheLauncherArgumentsLessTheResultSwitch)
{
    const std::wstring result = m_scratch.Path() + L"\\r.ini";
    // Written by hand as an installer would, so that the launcher's own split
    // is the C runtime's and not ours.
    const std::wstring arguments = L"exit=7 sleep=300 plain \"a b\" \"x\\\"y\" tr\\ \"C:\\Program Files\\X\\\\\" \"\" "
                                   L"\"p\\\\\\\\\\\"q r\" /f2ignored x/f2 /f \"-F2" +
                                   result + L"\" \u00fcn\u00efcode";
    const std::vector<std::wstring> expected = {L"exit=7", L"sleep=300", L"plain", L"a b", L"x\"y", L"tr\\",
                                                L"C:\\Program Files\\X\\", L"", L"p\\\\\"q r", L"x/f2", L"/f",
                                                L"\u00fcn\u00efcode"};

    EXPECT_EQ(Launch(arguments), 7u);
    const std::optional<SetupLog> log = ReadSetupLog(m_log);
    ASSERT_TRUE(log) << "the launcher ended before its child";
    EXPECT_EQ(log->mark, L"102");
    EXPECT_EQ(log->arguments, expected);
    EXPECT_EQ(ShellSplit(log->commandLine), expected);
    EXPECT_EQ(ReadResultCode(result), L"1605");
}

TEST_F(LauncherRun, ChildRunsLockedFromItsOwnPrivateFolderWhichIsThenRemoved)
{
    // Started from a download folder, as a user starts it.
    const std::wstring downloads = m_scratch.Make(L"Downloads");
    ASSERT_EQ(Launch(L"", downloads), 0u);
    const std::optional<SetupLog> first = ReadSetupLog(m_log);
    ASSERT_TRUE(first);
    // Wine gives the module path the case of the folder on disk.
    EXPECT_EQ(Lower(first->commandLine), Lower(L"\"" + first->module + L"\""));
    EXPECT_TRUE(first->arguments.empty());
    EXPECT_EQ(first->openForWrite, L"32");
    // A running image may still be renamed or deleted; only the launcher's
    // read handle, held while the child runs, refuses that.
    EXPECT_EQ(first->openForDelete, L"32");
    const std::wstring firstFolder = RunFolder(*first);
    EXPECT_FALSE(firstFolder.empty()) << first->module;
    // Its own folder is what it runs in, not the one the launcher was started in.
    EXPECT_EQ(Lower(first->currentFolder), Lower(firstFolder));
    EXPECT_FALSE(FolderExists(firstFolder));
    // Without "/f2" nothing but the log appears; the user's temporary folder is not used.
    EXPECT_TRUE(FolderEntries(m_temp).empty());
    EXPECT_TRUE(FolderEntries(downloads).empty());
    EXPECT_EQ(FolderEntries(m_scratch.Path()), (std::vector<std::wstring>{L"Downloads", L"setup.log", L"tmp"}));

    ASSERT_EQ(Launch(L""), 0u);
    const std::optional<SetupLog> second = ReadSetupLog(m_log);
    ASSERT_TRUE(second);
    const std::wstring secondFolder = RunFolder(*second);
    EXPECT_FALSE(secondFolder.empty()) << second->module;
    EXPECT_NE(Lower(secondFolder), Lower(firstFolder));
    EXPECT_FALSE(FolderExists(secondFolder));
    EXPECT_TRUE(FolderEntries(m_temp).empty());
}

TEST_F(LauncherRun, EndsWithTheChildExitCode)
{
    const std::pair<const wchar_t*, DWORD> cases[] = {{L"exit=0", 0}, {L"exit=7", 7}, {L"exit=-1", 0xFFFFFFFFu}};
    for (const auto& [argument, code] : cases)
        EXPECT_EQ(Launch(argument), code) << argument;
}

// Elevated, the user's TEMP and TMP name nothing the launcher uses: one too
// long for any temporary file (which, not elevated, runs nothing) is no matter.
TEST_F(LauncherRun, ElevatedTheUsersTemporaryFolderPlaysNoPart)
{
    const std::wstring longTemp = m_temp + L"\\" + std::wstring(270, L'x');
    ScopedEnvironmentVariable tmp(L"TMP", longTemp), temp(L"TEMP", longTemp);
    const std::wstring result = m_scratch.Path() + L"\\r.ini";

    EXPECT_EQ(Launch(L"/f2" + result), 0u);
    const std::optional<SetupLog> log = ReadSetupLog(m_log);
    ASSERT_TRUE(log);
    EXPECT_FALSE(RunFolder(*log).empty()) << log->module;
    EXPECT_EQ(ReadResultCode(result), L"1605");
    EXPECT_TRUE(FolderEntries(m_temp).empty());
}
