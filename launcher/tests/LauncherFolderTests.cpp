// Where the private folder lies, elevated or not, what the setup program is
// started in, and a private folder swapped for another while the launcher
// works. Whole launches over the test setup programs, told apart by their log.
#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "LauncherWindowsFolder.h"
#include "NuvAtomicFile.h"
#include "NuvLauncher.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

#include <algorithm>

using namespace launchertest;

namespace
{
constexpr uint16_t kAmd64 = 9;

bool Elevated()
{
    return true;
}

bool NotElevated()
{
    return false;
}

std::wstring ParentOf(const std::wstring& path)
{
    const size_t separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

bool FolderExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the private folder, except in a folder named "SystemTemp", which
// refuses it as it refuses a token that may not write there.
NTSTATUS NTAPI RefusingSystemTemp(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                  PIO_STATUS_BLOCK status, PLARGE_INTEGER allocationSize, ULONG fileAttributes,
                                  ULONG share, ULONG disposition, ULONG options, PVOID extended, ULONG extendedLength)
{
    wchar_t parent[MAX_PATH];
    const DWORD length = ::GetFinalPathNameByHandleW(attributes->RootDirectory, parent, MAX_PATH, 0);
    if (length > 0 && length < MAX_PATH && Lower(std::wstring(parent, length)).ends_with(L"\\systemtemp"))
        return static_cast<NTSTATUS>(0xC0000022L); // access denied
    static const auto create = reinterpret_cast<NuvFileCreator>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return create(handle, access, attributes, status, allocationSize, fileAttributes, share, disposition, options,
                  extended, extendedLength);
}

// Puts this process in folder for one scope, as a launcher started from a
// download folder is.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const std::wstring& folder)
    {
        wchar_t old[MAX_PATH];
        const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, old);
        m_old.assign(old, length < MAX_PATH ? length : 0);
        ::SetCurrentDirectoryW(folder.c_str());
    }
    ~ScopedCurrentFolder() { ::SetCurrentDirectoryW(m_old.c_str()); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::wstring m_old;
};

// A whole launch with the test setup programs as payloads (102 is the one
// run), the setup log and the user's TEMP and TMP the test's own.
class PrivateFolderLaunch : public ::testing::Test
{
protected:
    PrivateFolderLaunch()
        : m_log(m_user.scratch.Path() + L"\\setup.log"), m_logVariable(L"NUV_FAKE_SETUP_LOG", m_log)
    {
        // The build passes a Unix path; relative to the current drive it
        // names the same file under Wine.
        std::wstring path = L"" NUV_LAUNCHER_TEST_PAYLOADS;
        std::replace(path.begin(), path.end(), L'/', L'\\');
        m_payloads.Reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    }

    int Launch() const
    {
        const LauncherEnvironment environment{m_payloads.Get(), kAmd64, {}, nullptr};
        return RunLauncher(environment);
    }

    // What the setup program logged; a log of mark "none" when it did not run.
    SetupLog Ran() const
    {
        std::optional<SetupLog> log = ReadSetupLog(m_log);
        if (!log)
        {
            SetupLog none;
            none.mark = L"none";
            return none;
        }
        ::DeleteFileW(m_log.c_str());
        return *log;
    }

    TestTempFolder m_user;
    std::wstring m_log;
    ScopedEnvironmentVariable m_logVariable;
    nuv::ScopedModule m_payloads;
};
} // namespace

TEST_F(PrivateFolderLaunch, ElevatedTheFolderLiesUnderTheMachinesTemporaryFolderNeverTheUsers)
{
    ASSERT_TRUE(m_payloads);
    using Holds = ScopedWindowsFolder::Holds;
    enum class Where
    {
        SystemTemp,
        WindowsTemp,
        UserTemp,
        Nowhere,
    };
    const struct
    {
        bool elevated;
        Holds holds;
        bool systemTempRefuses;
        Where where;
    } cases[] = {
        {true, Holds::TempAndSystemTemp, false, Where::SystemTemp},
        {true, Holds::Temp, false, Where::WindowsTemp},
        {true, Holds::TempAndSystemTemp, true, Where::WindowsTemp},
        // No machine temporary folder: the user's is no stand-in for it.
        {true, Holds::Nothing, false, Where::Nowhere},
        {false, Holds::TempAndSystemTemp, false, Where::UserTemp},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index);
        ScopedWindowsFolder windows(m_user.scratch, L"windows" + std::to_wstring(index++), c.holds);
        nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, c.elevated ? &Elevated : &NotElevated);
        nuv::testing::ScopedSeam creator(&SetPrivateFolderCreatorForTesting,
                                         c.systemTempRefuses ? &RefusingSystemTemp : NuvFileCreator{});
        const std::wstring expected = c.where == Where::SystemTemp    ? windows.SystemTemp()
                                      : c.where == Where::WindowsTemp ? windows.Temp()
                                      : c.where == Where::UserTemp    ? m_user.temp
                                                                      : std::wstring();

        const int exitCode = Launch();
        const SetupLog log = Ran();
        if (c.where == Where::Nowhere)
        {
            EXPECT_EQ(exitCode, -1);
            EXPECT_EQ(log.mark, L"none");
        }
        else
        {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(log.mark, L"102");
            EXPECT_EQ(Lower(ParentOf(ParentOf(log.module))), Lower(expected)) << log.module;
            EXPECT_FALSE(FolderExists(ParentOf(log.module)));
        }
        for (const std::wstring& temp : {m_user.temp, windows.Temp(), windows.SystemTemp()})
            EXPECT_TRUE(FolderEntries(temp).empty()) << temp;
    }
}

TEST_F(PrivateFolderLaunch, ElevatedTheMachinesTemporaryFolderComesFromTheSystemNotTheEnvironment)
{
    ASSERT_TRUE(m_payloads);
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    const std::wstring windows(system, length);
    const std::wstring machineTemp =
        FolderExists(windows + L"\\SystemTemp") ? windows + L"\\SystemTemp" : windows + L"\\Temp";

    // Every variable a user sets that could name the place, pointed at a
    // Windows folder of the user's own, both temporary folders in it.
    const std::wstring usersWindows = m_user.scratch.Make(L"windows");
    const std::wstring usersTemp = m_user.scratch.Make(L"windows\\Temp");
    const std::wstring usersSystemTemp = m_user.scratch.Make(L"windows\\SystemTemp");
    ScopedEnvironmentVariable windir(L"windir", usersWindows), systemRoot(L"SystemRoot", usersWindows);

    EXPECT_EQ(Launch(), 0);
    const SetupLog log = Ran();
    EXPECT_EQ(log.mark, L"102");
    EXPECT_EQ(Lower(ParentOf(ParentOf(log.module))), Lower(machineTemp)) << log.module;
    EXPECT_FALSE(FolderExists(ParentOf(log.module)));
    for (const std::wstring& temp : {m_user.temp, usersTemp, usersSystemTemp})
        EXPECT_TRUE(FolderEntries(temp).empty()) << temp;
}

TEST_F(PrivateFolderLaunch, ElevatedTheSetupProgramStartsInItsPrivateFolderNotTheLaunchers)
{
    ASSERT_TRUE(m_payloads);
    ScopedWindowsFolder windows(m_user.scratch, L"windows");
    const std::wstring downloads = m_user.scratch.Make(L"Downloads");
    ScopedCurrentFolder started(downloads);
    for (const bool elevated : {true, false})
    {
        SCOPED_TRACE(elevated);
        nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, elevated ? &Elevated : &NotElevated);
        EXPECT_EQ(Launch(), 0);
        const SetupLog log = Ran();
        ASSERT_EQ(log.mark, L"102");
        // Not elevated the folder a user started the launcher in stays the
        // setup program's, as ever.
        EXPECT_EQ(Lower(log.currentFolder), Lower(elevated ? ParentOf(log.module) : downloads)) << log.module;
        // What it extracts goes there too, elevated; not elevated, to the
        // user's own temporary folder.
        const std::wstring temp = Lower(elevated ? ParentOf(log.module) : m_user.temp);
        EXPECT_EQ(Lower(log.temp), temp);
        EXPECT_EQ(Lower(log.tmp), temp);
    }
}

namespace
{
// What a console host does after a console setup program's end: it keeps
// the folder as its current one (shared for reading and writing only) a
// moment longer, here until the launcher's removal was refused once, then
// lets go.
std::wstring sHeldFolder;
HANDLE sRefused = nullptr;
bool sSawRefusal = false;
DWORD WINAPI LetGoLater(void* handle)
{
    (void)::WaitForSingleObject(sRefused, 10000);
    ::CloseHandle(handle);
    return 0;
}

void HoldTheFolderAMoment(NuvPayloadStage stage, const std::wstring& path)
{
    if (stage == NuvPayloadStage::RemoveRefused)
    {
        sSawRefusal = true;
        ::SetEvent(sRefused);
        return;
    }
    if (stage != NuvPayloadStage::Ended)
        return;
    sHeldFolder = ParentOf(path);
    HANDLE held = ::CreateFileW(sHeldFolder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return;
    HANDLE thread = ::CreateThread(nullptr, 0, &LetGoLater, held, 0, nullptr);
    if (thread)
        ::CloseHandle(thread);
    else
        ::CloseHandle(held);
}
} // namespace

TEST_F(PrivateFolderLaunch, TheFolderGoesOnceWhatHeldItAfterTheSetupProgramLetsGo)
{
    ASSERT_TRUE(m_payloads);
    ScopedWindowsFolder windows(m_user.scratch, L"windows");
    for (const bool elevated : {true, false})
    {
        SCOPED_TRACE(elevated);
        nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, elevated ? &Elevated : &NotElevated);
        sHeldFolder.clear();
        sSawRefusal = false;
        nuv::ScopedHandle refused(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(refused);
        sRefused = refused.Get();
        nuv::testing::ScopedSeam hook(&SetPayloadStageHookForTesting, &HoldTheFolderAMoment);
        EXPECT_EQ(Launch(), 0);
        ASSERT_FALSE(sHeldFolder.empty());
        EXPECT_TRUE(sSawRefusal);
        EXPECT_FALSE(FolderExists(sHeldFolder));
        EXPECT_TRUE(FolderEntries(windows.Temp()).empty());
        EXPECT_TRUE(FolderEntries(m_user.temp).empty());
    }
}

namespace
{
// What a program of the user's does at one step of a launch: renames the
// private folder away and puts a folder of the same name in its place, with a
// DLL planted in it and, under the payload's own name, a copy of the setup
// program (anyone can take it from the launcher), so that its bytes check out.
NuvPayloadStage sSwapAt = NuvPayloadStage::FolderMade;
bool sTried = false;
bool sSwapped = false;
bool sStartedBesideThePlantedDll = false;
std::wstring sReplacement, sBait;
std::string sSetupProgram;

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    nuv::ScopedFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(bytes.size());
    return file && ::WriteFile(file.Get(), bytes.data(), size, &written, nullptr) && written == size;
}

void SwapTheFolder(NuvPayloadStage stage, const std::wstring& path)
{
    const std::wstring folder = ParentOf(path);
    if (stage == NuvPayloadStage::Starting && FileExists(folder + L"\\planted.dll"))
        sStartedBesideThePlantedDll = true;
    if (stage != sSwapAt || sTried)
        return;
    sTried = true;
    if (!::MoveFileW(folder.c_str(), (folder + L".moved").c_str()))
        return;
    sSwapped = ::CreateDirectoryW(folder.c_str(), nullptr) && WriteBytes(folder + L"\\planted.dll", "MZ") &&
               WriteBytes(path, sSetupProgram);
    sReplacement = folder;
    sBait = path;
}
} // namespace

TEST_F(PrivateFolderLaunch, FolderRenamedAndReplacedWhileTheLauncherWorksIsNeitherRunFromNorTouched)
{
    ASSERT_TRUE(m_payloads);
    HRSRC resource = ::FindResourceW(m_payloads.Get(), MAKEINTRESOURCEW(102), L"INSTEXE");
    const DWORD size = resource ? ::SizeofResource(m_payloads.Get(), resource) : 0;
    const void* bytes = size ? ::LockResource(::LoadResource(m_payloads.Get(), resource)) : nullptr;
    ASSERT_TRUE(bytes);
    sSetupProgram.assign(static_cast<const char*>(bytes), size);
    ScopedWindowsFolder windows(m_user.scratch, L"windows");
    nuv::testing::ScopedSeam hook(&SetPayloadStageHookForTesting, &SwapTheFolder);
    // Before the payload's file is made, and after the child's end before the
    // clean-up, which by path would delete in the user's folder.
    for (const NuvPayloadStage stage : {NuvPayloadStage::FolderMade, NuvPayloadStage::Ended})
    {
        SCOPED_TRACE(static_cast<int>(stage));
        sSwapAt = stage;
        sTried = sSwapped = sStartedBesideThePlantedDll = false;
        sReplacement.clear();
        sBait.clear();

        const int exitCode = Launch();
        const SetupLog log = Ran();
        ASSERT_TRUE(sTried);
        EXPECT_FALSE(sStartedBesideThePlantedDll);
        if (sSwapped)
        {
            // Whatever the launcher did then, the user's folder is not its to
            // write or delete in.
            std::string bait;
            EXPECT_TRUE(nuv::ReadWholeFile(sBait, bait) && bait == sSetupProgram) << sBait;
            EXPECT_TRUE(FileExists(sReplacement + L"\\planted.dll"));
        }
        else
        {
            // The folder could not be renamed: the launcher stayed on its own,
            // ran from it and removed it.
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(log.mark, L"102");
            EXPECT_TRUE(FolderEntries(windows.Temp()).empty());
        }
    }
}

namespace
{
std::wstring sLeftIn;

// What a setup program may leave in the folder it ran in.
void LeaveALog(NuvPayloadStage stage, const std::wstring& path)
{
    if (stage == NuvPayloadStage::Ended && WriteBytes(ParentOf(path) + L"\\setup-left.log", "kept"))
        sLeftIn = ParentOf(path);
}
} // namespace

TEST_F(PrivateFolderLaunch, WhatTheSetupProgramLeftInItsFolderStaysAndOnlyThePayloadGoes)
{
    ASSERT_TRUE(m_payloads);
    ScopedWindowsFolder windows(m_user.scratch, L"windows");
    sLeftIn.clear();
    nuv::testing::ScopedSeam hook(&SetPayloadStageHookForTesting, &LeaveALog);
    EXPECT_EQ(Launch(), 0);
    ASSERT_FALSE(sLeftIn.empty());
    EXPECT_EQ(FolderEntries(windows.Temp()), std::vector<std::wstring>{sLeftIn.substr(sLeftIn.rfind(L'\\') + 1)});
    EXPECT_EQ(FolderEntries(sLeftIn), std::vector<std::wstring>{L"setup-left.log"});
}

TEST_F(PrivateFolderLaunch, ElevatedTheFilePathMustFitInMaxPathUnderTheMachinesTemporaryFolder)
{
    ASSERT_TRUE(m_payloads);
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
    // "Nuv" + 16 hex digits + "\NuvXXXX.tmp" after "<Windows>\Temp\".
    const struct
    {
        size_t tempLength;
        bool fits;
    } cases[] = {{MAX_PATH - 32, true}, {MAX_PATH - 31, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tempLength);
        const size_t windowsLength = c.tempLength - std::wstring(L"\\Temp\\").size();
        const size_t padding = windowsLength - m_user.scratch.Path().size() - 1;
        ScopedWindowsFolder windows(m_user.scratch, std::wstring(padding, c.fits ? L'f' : L'l'));
        ASSERT_EQ(windows.Temp().size() + 1, c.tempLength);

        const int exitCode = Launch();
        const SetupLog log = Ran();
        EXPECT_EQ(exitCode, c.fits ? 0 : -1);
        EXPECT_EQ(log.mark, c.fits ? L"102" : L"none");
        EXPECT_LT(log.module.size(), size_t{MAX_PATH});
        EXPECT_TRUE(FolderEntries(windows.Temp()).empty());
        EXPECT_TRUE(FolderEntries(m_user.temp).empty());
    }
}
