#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "NuvLauncher.h"
#include "NuvLauncherArguments.h"
#include "NuvRecordingLoader.h"
#include <regex>

using namespace launchertest;

namespace
{
constexpr uint16_t kIntel = 0;
constexpr uint16_t kAmd64 = 9;

// The stand-in Windows Installer: records what it was asked, answers sAnswer.
UINT sAnswer = 0;
std::wstring sProduct, sProperty;
DWORD sOfferedLength = 0;
UINT WINAPI FakeProductInfo(LPCWSTR product, LPCWSTR property, LPWSTR value, LPDWORD valueLength)
{
    sProduct = product;
    sProperty = property;
    sOfferedLength = *valueLength;
    if (*valueLength > 0)
        value[0] = L'\0';
    return sAnswer;
}

// A temporary folder whose GetTempPathW form is exactly length characters.
std::wstring TempFolderOfLength(const ScratchFolder& scratch, size_t length)
{
    const size_t padding = length - scratch.Path().size() - 2; // the separator and the trailing backslash
    return scratch.Make(std::wstring(padding, L'd'));
}
} // namespace

TEST(Launcher, ShellSplitsTheChildCommandLineBackIntoTheArguments)
{
    const std::wstring temp = L"C:\\Users\\me\\Temp\\Nuv0123456789ABCDEF\\Nuv1A2B.tmp";
    const std::vector<std::wstring> arguments = {
        L"plain", L"a b", L"x\"y", L"tr\\", L"C:\\Program Files\\X\\", L"", L"p\\\\\"q r",
        L"\\\\server\\share", L"\"", L"\\\"", L"end\\\\", L"tab\tand space ", L"\u00fcn\u00ef c\u00f6de"};
    std::wstring resultFile;
    const std::vector<std::wstring> split = SplitLikeTheShell(BuildChildCommandLine(temp, arguments, resultFile));
    ASSERT_FALSE(split.empty());
    EXPECT_EQ(split.front(), temp);
    EXPECT_EQ(std::vector<std::wstring>(split.begin() + 1, split.end()), arguments);
}

TEST(Launcher, ResultFileRecordsTheInstallerAnswerInDecimal)
{
    ScratchFolder scratch(L"result");
    const std::pair<UINT, const wchar_t*> cases[] = {{0, L"0"}, {1605, L"1605"}, {0xFFFFFFFFu, L"4294967295"}};
    for (const auto& [answer, text] : cases)
    {
        sAnswer = answer;
        sOfferedLength = 0;
        const std::wstring path = scratch.Path() + L"\\r" + text + L".ini";
        ASSERT_TRUE(WriteResultCode(path, FakeProductInfo));
        EXPECT_EQ(ReadResultCode(path), text);
        EXPECT_EQ(sProduct, L"{75A43A49-A6A1-4FCB-A41E-02D76E166691}");
        EXPECT_EQ(sProperty, L"InstalledProductName");
        EXPECT_EQ(sOfferedLength, 1024u);
    }
}

TEST(Launcher, ResultFileFromTheRealInstallerSaysUnknownProductUnderWine)
{
    ScratchFolder scratch(L"realmsi");
    const std::wstring path = scratch.Path() + L"\\r.ini";
    ASSERT_TRUE(WriteResultCode(path));
    EXPECT_EQ(ReadResultCode(path), L"1605");

    // Where the loader refuses the system-folder flag (Vista, Windows 7
    // without KB2533623), msi.dll comes by its full path in that folder.
    nuv::testing::RecordingLoader loader(true);
    ASSERT_TRUE(WriteResultCode(path));
    EXPECT_EQ(ReadResultCode(path), L"1605");
    ASSERT_EQ(loader.Requests().size(), 2u);
    EXPECT_EQ(loader.Requests()[1].name, nuv::testing::SystemFolderFile(L"msi.dll"));
}

TEST(Launcher, ResultFileInAMissingFolderIsReportedAsNotWritten)
{
    ScratchFolder scratch(L"nofolder");
    sAnswer = 0;
    EXPECT_FALSE(WriteResultCode(scratch.Path() + L"\\missing\\r.ini", FakeProductInfo));
}

TEST(Launcher, MissingPayloadRunsNothingAndWritesNoResultFile)
{
    TestTempFolder folder;
    const std::wstring result = folder.scratch.Path() + L"\\r.ini";
    sAnswer = 0;

    // This test program carries payload 101 only.
    LauncherEnvironment environment{::GetModuleHandleW(nullptr), kAmd64, {L"/f2" + result}, FakeProductInfo};
    EXPECT_EQ(RunLauncher(environment), -1);
    EXPECT_FALSE(FileExists(result));
    EXPECT_TRUE(FolderEntries(folder.temp).empty());
}

TEST(Launcher, PayloadThatIsNoProgramFailsAndLeavesNoFolderButTheResult)
{
    TestTempFolder folder;
    const std::wstring result = folder.scratch.Path() + L"\\r.ini";
    sAnswer = 0;

    LauncherEnvironment environment{::GetModuleHandleW(nullptr), kIntel, {L"x", L"-F2" + result}, FakeProductInfo};
    EXPECT_EQ(RunLauncher(environment), -1);
    EXPECT_TRUE(FolderEntries(folder.temp).empty());
    // The command line was built, so the installer still gets its answer.
    EXPECT_EQ(ReadResultCode(result), L"0");
}

TEST(Launcher, TempFileLivesInAFreshPrivateFolderEachTime)
{
    TestTempFolder place;
    const std::wstring& temp = place.temp;

    std::wstring firstFolder, secondFolder;
    const std::wstring first = MakeTempFileName(firstFolder);
    const std::wstring second = MakeTempFileName(secondFolder);
    const std::wregex folderName(L"Nuv[0-9A-F]{16}");
    const std::wregex fileName(L"Nuv[0-9A-Fa-f]{1,4}\\.tmp");
    for (const auto& [file, folder] : {std::pair{first, firstFolder}, std::pair{second, secondFolder}})
    {
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(Lower(folder.substr(0, temp.size() + 1)), Lower(temp + L"\\"));
        EXPECT_TRUE(std::regex_match(folder.substr(temp.size() + 1), folderName)) << folder;
        ASSERT_EQ(file.substr(0, folder.size() + 1), folder + L"\\");
        EXPECT_TRUE(std::regex_match(file.substr(folder.size() + 1), fileName)) << file;
        EXPECT_TRUE(FileExists(file));
    }
    EXPECT_NE(firstFolder, secondFolder);
    EXPECT_EQ(FolderEntries(temp).size(), 2u);
}

TEST(Launcher, TempFilePathMustFitInMaxPath)
{
    ScratchFolder scratch(L"templength");
    // "Nuv" + 16 hex digits + "\NuvXXXX.tmp" after the temporary folder.
    const struct
    {
        size_t tempLength;
        bool fits;
    } cases[] = {{MAX_PATH - 32, true}, {MAX_PATH - 31, false}};
    for (const auto& c : cases)
    {
        const std::wstring temp = TempFolderOfLength(scratch, c.tempLength);
        ScopedEnvironmentVariable tmp(L"TMP", temp), tempVariable(L"TEMP", temp);
        wchar_t reported[MAX_PATH];
        ASSERT_EQ(::GetTempPathW(MAX_PATH, reported), c.tempLength);

        std::wstring folder;
        const std::wstring file = MakeTempFileName(folder);
        EXPECT_EQ(!file.empty(), c.fits) << c.tempLength;
        if (c.fits)
            EXPECT_LT(file.size(), size_t{MAX_PATH});
        else
            EXPECT_TRUE(FolderEntries(temp).empty());
    }
}
