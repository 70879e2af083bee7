#include <gtest/gtest.h>

#include "LauncherTestSupport.h"
#include "NuvAtomicFile.h"
#include "LauncherWindowsFolder.h"
#include "NuvLauncher.h"
#include "NuvLauncherArguments.h"
#include "NuvRecordingLoader.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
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

constexpr wchar_t kSystem[] = L"S-1-5-18";
constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
constexpr wchar_t kHighLabel[] = L"S-1-16-12288";
constexpr DWORD kFileAllAccess = 0x1F01FF;
constexpr DWORD kNoWriteReadExecuteUp = SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP |
                                        SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP;

std::wstring SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text))
        return {};
    nuv::ScopedLocalMemory owner(text);
    return text;
}

// One entry of an ACL: "SID mask flags", the flags as "OICI" where it is inherited.
std::wstring EntryText(PSID sid, DWORD mask, BYTE flags)
{
    wchar_t maskText[16];
    std::swprintf(maskText, 16, L"0x%lx", mask);
    std::wstring text = SidText(sid) + L" " + maskText + L" ";
    if (flags & OBJECT_INHERIT_ACE)
        text += L"OI";
    if (flags & CONTAINER_INHERIT_ACE)
        text += L"CI";
    return text;
}

std::wstring Entry(const std::wstring& sid, DWORD mask, const wchar_t* flags)
{
    wchar_t maskText[16];
    std::swprintf(maskText, 16, L"0x%lx", mask);
    return sid + L" " + maskText + L" " + flags;
}

// What a descriptor given at creation asks for. Wine keeps none of it on a
// file or folder, so the cases read it where it is handed over.
struct AskedSecurity
{
    std::wstring owner; // empty: none named, the token's default
    bool protectedDacl = false;
    std::vector<std::wstring> allowed; // sorted; a denying entry shows as "deny ..."
    std::vector<std::wstring> labels;
};

AskedSecurity ReadAsked(const OBJECT_ATTRIBUTES* attributes)
{
    AskedSecurity asked;
    if (!attributes || !attributes->SecurityDescriptor)
        return asked;
    PSECURITY_DESCRIPTOR descriptor = attributes->SecurityDescriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        asked.owner = SidText(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision))
        asked.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE;
    PACL acl = nullptr;
    if (::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl)
    {
        for (DWORD i = 0; i < acl->AceCount; ++i)
        {
            ACE_HEADER* header = nullptr;
            if (!::GetAce(acl, i, reinterpret_cast<void**>(&header)))
                continue;
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            const std::wstring text = EntryText(&ace->SidStart, ace->Mask, header->AceFlags);
            asked.allowed.push_back(header->AceType == ACCESS_ALLOWED_ACE_TYPE ? text : L"deny " + text);
        }
        std::sort(asked.allowed.begin(), asked.allowed.end());
    }
    PACL sacl = nullptr;
    if (::GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted) && present && sacl)
    {
        for (DWORD i = 0; i < sacl->AceCount; ++i)
        {
            ACE_HEADER* header = nullptr;
            if (::GetAce(sacl, i, reinterpret_cast<void**>(&header)) &&
                header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            {
                auto* ace = reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(header);
                asked.labels.push_back(EntryText(&ace->SidStart, ace->Mask, header->AceFlags));
            }
        }
    }
    return asked;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::wstring CurrentUser()
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return {};
    BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD length = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &length))
        return {};
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// The security each private folder and payload file was made with, in order
// of the attempts; with sRefuseLabels a creation that asks for a label fails
// as a system that will not set one fails it.
std::vector<AskedSecurity> sFolderAsks, sPayloadAsks;
bool sRefuseLabels = false;

constexpr NTSTATUS kPrivilegeNotHeld = static_cast<NTSTATUS>(0xC0000061L);

// Records what one creation asks for in asks, refuses it as asked, else makes it.
NTSTATUS RecordCreation(std::vector<AskedSecurity>& asks, PHANDLE handle, ACCESS_MASK access,
                        POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK status, PLARGE_INTEGER allocationSize,
                        ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options, PVOID extended,
                        ULONG extendedLength)
{
    asks.push_back(ReadAsked(attributes));
    if (sRefuseLabels && !asks.back().labels.empty())
        return kPrivilegeNotHeld;
    static const auto create = reinterpret_cast<NuvFileCreator>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return create(handle, access, attributes, status, allocationSize, fileAttributes, share, disposition, options,
                  extended, extendedLength);
}

NTSTATUS NTAPI RecordingCreateFolder(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                     PIO_STATUS_BLOCK status, PLARGE_INTEGER allocationSize, ULONG fileAttributes,
                                     ULONG share, ULONG disposition, ULONG options, PVOID extended,
                                     ULONG extendedLength)
{
    return RecordCreation(sFolderAsks, handle, access, attributes, status, allocationSize, fileAttributes, share,
                          disposition, options, extended, extendedLength);
}

NTSTATUS NTAPI RecordingCreatePayload(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                      PIO_STATUS_BLOCK status, PLARGE_INTEGER allocationSize, ULONG fileAttributes,
                                      ULONG share, ULONG disposition, ULONG options, PVOID extended,
                                      ULONG extendedLength)
{
    return RecordCreation(sPayloadAsks, handle, access, attributes, status, allocationSize, fileAttributes, share,
                          disposition, options, extended, extendedLength);
}

// The error of opening the file for writing or deleting, sharing everything;
// 0 when it opened.
DWORD OpenError(const std::wstring& path, DWORD access)
{
    nuv::ScopedFile file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 0 : ::GetLastError();
}

// A whole launch inside the test program: the test setup programs as its
// payloads (102, a run on x86_64, is the one started), the setup log, the
// user's temporary folder and the Windows folder the test's own, and the
// private folder's and payload's making recorded.
class LauncherLaunch : public ::testing::Test
{
protected:
    LauncherLaunch()
        : m_log(m_folder.scratch.Path() + L"\\setup.log"),
          m_logVariable(L"NUV_FAKE_SETUP_LOG", m_log),
          m_windows(m_folder.scratch, L"windows"),
          m_folderCreator(&SetPrivateFolderCreatorForTesting, &RecordingCreateFolder),
          m_payloadCreator(&SetPayloadCreatorForTesting, &RecordingCreatePayload)
    {
        sFolderAsks.clear();
        sPayloadAsks.clear();
        sRefuseLabels = false;
        // The build passes a Unix path; relative to the current drive it
        // names the same file under Wine.
        std::wstring path = L"" NUV_LAUNCHER_TEST_PAYLOADS;
        std::replace(path.begin(), path.end(), L'/', L'\\');
        m_payloads.Reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    }
    ~LauncherLaunch() override { sRefuseLabels = false; }

    int Launch() const
    {
        const LauncherEnvironment environment{m_payloads.Get(), kAmd64, {}, FakeProductInfo};
        return RunLauncher(environment);
    }

    // The setup program's mark when it ran, empty when it did not.
    std::wstring RanMark() const
    {
        const std::optional<SetupLog> log = ReadSetupLog(m_log);
        return log ? log->mark : std::wstring();
    }

    TestTempFolder m_folder;
    std::wstring m_log;
    ScopedEnvironmentVariable m_logVariable;
    ScopedWindowsFolder m_windows;
    nuv::testing::ScopedSeam<NuvFileCreator> m_folderCreator;
    nuv::testing::ScopedSeam<NuvFileCreator> m_payloadCreator;
    nuv::ScopedModule m_payloads;
};

bool Elevated()
{
    return true;
}

bool NotElevated()
{
    return false;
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

namespace
{
std::string FileText(const std::wstring& path)
{
    std::string bytes;
    return nuv::ReadWholeFile(path, bytes) ? bytes : std::string("<missing>");
}

bool WriteText(const std::wstring& path, const std::string& bytes)
{
    nuv::ScopedFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Links the build laid in the build tree (Wine makes none from
// CreateSymbolicLinkW): the Windows form of its Unix path.
std::wstring BuildTreeLinks()
{
    std::wstring path = L"" NUV_LAUNCHER_TEST_LINKS;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}
} // namespace

TEST(Launcher, ResultFileKeepsItsOtherSectionsAndIsWrittenOnlyWhereItsNameSays)
{
    ScratchFolder scratch(L"resultlinks");
    const std::string installers = "[Setup]\r\nStep=3\r\n[ResponseResult]\r\nResultCode=7\r\nOther=x\r\n";
    const std::string elsewhere = "[boot loader]\r\ntimeout=30\r\n";
    const std::wstring plain = scratch.File(L"plain.log");
    const std::wstring outside = scratch.File(L"win.ini");
    const std::wstring second = scratch.File(L"second.log");
    ASSERT_TRUE(WriteText(plain, installers));
    ASSERT_TRUE(WriteText(outside, elsewhere));
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), outside.c_str(), nullptr));
    // Behind the build's links: a folder and a file of its own.
    const std::wstring links = BuildTreeLinks();
    const std::wstring behind = links + L"\\behind\\result.log";
    ASSERT_TRUE(WriteText(behind, elsewhere));

    sAnswer = 1605;
    const struct
    {
        std::wstring path;
        bool written;
        std::wstring protectedFile; // what must stay as it was
    } cases[] = {
        {plain, true, {}},
        {second, false, outside},                               // a second name of a file elsewhere
        {links + L"\\file-link.log", false, behind},           // the file a link
        {links + L"\\folder-link\\result.log", false, behind}, // a folder on the way a link
        {L"\\\\?\\" + plain, false, plain},                   // no drive path
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.path));
        const std::string before = c.protectedFile.empty() ? std::string() : FileText(c.protectedFile);
        EXPECT_EQ(WriteResultCode(c.path, FakeProductInfo), c.written);
        if (!c.protectedFile.empty())
        {
            EXPECT_EQ(FileText(c.protectedFile), before);
        }
    }
    // The installer's other keys and sections stay, the code takes the old one's place.
    EXPECT_EQ(FileText(plain), "[Setup]\r\nStep=3\r\n[ResponseResult]\r\nResultCode=1605\r\nOther=x\r\n");
    // A file that is not there yet is made.
    const std::wstring fresh = scratch.File(L"fresh.log");
    EXPECT_TRUE(WriteResultCode(fresh, FakeProductInfo));
    EXPECT_EQ(FileText(fresh), "[ResponseResult]\r\nResultCode=1605\r\n");
}

TEST(Launcher, DllsLoadedByNameComeOnlyFromTheSystemFolderOnceLimited)
{
    // A DLL in the folder the launcher was started from (the current one):
    // found by name before, not after.
    std::wstring payloads = L"" NUV_LAUNCHER_TEST_PAYLOADS;
    std::replace(payloads.begin(), payloads.end(), L'/', L'\\');
    const size_t slash = payloads.rfind(L'\\');
    ASSERT_NE(slash, std::wstring::npos);
    wchar_t old[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    ASSERT_TRUE(::SetCurrentDirectoryW(payloads.substr(0, slash).c_str()));
    const std::wstring name = payloads.substr(slash + 1);
    {
        nuv::ScopedModule found(::LoadLibraryW(name.c_str()));
        EXPECT_TRUE(found) << "the current folder is searched by default";
    }
    EXPECT_TRUE(LimitDllSearchToSystem());
    nuv::ScopedModule found(::LoadLibraryW(name.c_str()));
    EXPECT_FALSE(found);
    ::SetCurrentDirectoryW(old);
}

TEST(Launcher, MissingPayloadRunsNothingAndWritesNoResultFile)
{
    TestTempFolder folder;
    ScopedWindowsFolder windows(folder.scratch, L"windows");
    const std::wstring result = folder.scratch.Path() + L"\\r.ini";
    sAnswer = 0;

    // This test program carries payload 101 only.
    LauncherEnvironment environment{::GetModuleHandleW(nullptr), kAmd64, {L"/f2" + result}, FakeProductInfo};
    EXPECT_EQ(RunLauncher(environment), -1);
    EXPECT_FALSE(FileExists(result));
    EXPECT_TRUE(FolderEntries(folder.temp).empty());
    EXPECT_TRUE(FolderEntries(windows.Temp()).empty());
}

TEST(Launcher, PayloadThatIsNoProgramFailsAndLeavesNoFolderButTheResult)
{
    TestTempFolder folder;
    ScopedWindowsFolder windows(folder.scratch, L"windows");
    const std::wstring result = folder.scratch.Path() + L"\\r.ini";
    sAnswer = 0;

    LauncherEnvironment environment{::GetModuleHandleW(nullptr), kIntel, {L"x", L"-F2" + result}, FakeProductInfo};
    EXPECT_EQ(RunLauncher(environment), -1);
    EXPECT_TRUE(FolderEntries(folder.temp).empty());
    EXPECT_TRUE(FolderEntries(windows.Temp()).empty());
    // The command line was built, so the installer still gets its answer.
    EXPECT_EQ(ReadResultCode(result), L"0");
}

TEST(Launcher, TempFileLivesInAFreshPrivateFolderEachTime)
{
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &NotElevated);
    TestTempFolder place;
    const std::wstring& temp = place.temp;

    NuvPrivateFolder firstHeld, secondHeld;
    nuv::ScopedFile firstPayload, secondPayload;
    const std::wstring first = MakeTempFileName(firstHeld, firstPayload);
    const std::wstring second = MakeTempFileName(secondHeld, secondPayload);
    const std::wstring firstFolder = firstHeld.Path(), secondFolder = secondHeld.Path();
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
    // The file shares reading alone, from its making on.
    EXPECT_EQ(OpenError(first, GENERIC_WRITE), DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(OpenError(first, DELETE), DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_TRUE(firstPayload && secondPayload);
}

TEST(Launcher, TempFilePathMustFitInMaxPath)
{
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &NotElevated);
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

        NuvPrivateFolder folder;
        nuv::ScopedFile payload;
        const std::wstring file = MakeTempFileName(folder, payload);
        EXPECT_EQ(!file.empty(), c.fits) << c.tempLength;
        if (c.fits)
            EXPECT_LT(file.size(), size_t{MAX_PATH});
        else
            EXPECT_TRUE(FolderEntries(temp).empty());
    }
}

TEST_F(LauncherLaunch, ElevatedFolderAndPayloadAreSystemsAndAdministratorsOnlyWithAHighLabel)
{
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
    ASSERT_TRUE(m_payloads);
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(RanMark(), L"102");

    // The user is neither granted anything nor the owner, who could always
    // give itself the rest.
    ASSERT_EQ(sFolderAsks.size(), 1u);
    const AskedSecurity& folder = sFolderAsks[0];
    EXPECT_EQ(folder.owner, kAdministrators);
    EXPECT_TRUE(folder.protectedDacl);
    EXPECT_EQ(folder.allowed, Sorted({Entry(kSystem, kFileAllAccess, L"OICI"),
                                      Entry(kAdministrators, kFileAllAccess, L"OICI")}));
    EXPECT_EQ(folder.labels, std::vector<std::wstring>{Entry(kHighLabel, kNoWriteReadExecuteUp, L"OICI")});

    ASSERT_EQ(sPayloadAsks.size(), 1u);
    const AskedSecurity& payload = sPayloadAsks[0];
    EXPECT_EQ(payload.owner, kAdministrators);
    EXPECT_TRUE(payload.protectedDacl);
    EXPECT_EQ(payload.allowed,
              Sorted({Entry(kSystem, kFileAllAccess, L""), Entry(kAdministrators, kFileAllAccess, L"")}));
    EXPECT_EQ(payload.labels, std::vector<std::wstring>{Entry(kHighLabel, kNoWriteReadExecuteUp, L"")});
    EXPECT_TRUE(FolderEntries(m_folder.temp).empty());
    EXPECT_TRUE(FolderEntries(m_windows.Temp()).empty());
}

TEST_F(LauncherLaunch, ElevatedWithoutALabelKeepsTheDaclAndRuns)
{
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &Elevated);
    sRefuseLabels = true;
    ASSERT_TRUE(m_payloads);
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(RanMark(), L"102");

    for (const std::vector<AskedSecurity>* asks : {&sFolderAsks, &sPayloadAsks})
    {
        ASSERT_EQ(asks->size(), 2u);
        EXPECT_FALSE(asks->front().labels.empty());
        const AskedSecurity& made = asks->back();
        EXPECT_TRUE(made.labels.empty());
        EXPECT_EQ(made.owner, kAdministrators);
        EXPECT_TRUE(made.protectedDacl);
        EXPECT_EQ(made.allowed, asks->front().allowed);
    }
    EXPECT_TRUE(FolderEntries(m_folder.temp).empty());
    EXPECT_TRUE(FolderEntries(m_windows.Temp()).empty());
}

TEST_F(LauncherLaunch, NotElevatedTheUserKeepsItsOwnFolder)
{
    nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting, &NotElevated);
    const std::wstring user = CurrentUser();
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(m_payloads);
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(RanMark(), L"102");

    ASSERT_EQ(sFolderAsks.size(), 1u);
    EXPECT_EQ(sFolderAsks[0].owner, L"");
    EXPECT_TRUE(sFolderAsks[0].protectedDacl);
    EXPECT_EQ(sFolderAsks[0].allowed,
              Sorted({Entry(user, kFileAllAccess, L"OICI"), Entry(kSystem, kFileAllAccess, L"OICI"),
                      Entry(kAdministrators, kFileAllAccess, L"OICI")}));
    EXPECT_TRUE(sFolderAsks[0].labels.empty());
    ASSERT_EQ(sPayloadAsks.size(), 1u);
    EXPECT_EQ(sPayloadAsks[0].allowed,
              Sorted({Entry(user, kFileAllAccess, L""), Entry(kSystem, kFileAllAccess, L""),
                      Entry(kAdministrators, kFileAllAccess, L"")}));
    EXPECT_TRUE(sPayloadAsks[0].labels.empty());
    EXPECT_TRUE(FolderEntries(m_folder.temp).empty());
    EXPECT_TRUE(FolderEntries(m_windows.Temp()).empty());
}

// The steps by name in a failure's message.
void PrintTo(NuvPayloadStage stage, std::ostream* out)
{
    const char* names[] = {"FolderMade", "Written", "HandedOver", "Starting", "Ended"};
    *out << names[static_cast<int>(stage)];
}

namespace
{
// The errors of opening the payload for writing and for deleting, at each step told.
std::vector<std::pair<NuvPayloadStage, std::pair<DWORD, DWORD>>> sOpens;

void TryWritingThePayload(NuvPayloadStage stage, const std::wstring& path)
{
    if (stage != NuvPayloadStage::FolderMade && stage != NuvPayloadStage::HandedOver)
        sOpens.push_back({stage, {OpenError(path, GENERIC_WRITE), OpenError(path, DELETE)}});
}
} // namespace

TEST_F(LauncherLaunch, PayloadRefusesWritersAndDeletersFromItsWriteToTheCleanUp)
{
    sOpens.clear();
    nuv::testing::ScopedSeam hook(&SetPayloadStageHookForTesting, &TryWritingThePayload);
    ASSERT_TRUE(m_payloads);
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(RanMark(), L"102");
    const std::pair<DWORD, DWORD> refused{ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION};
    const decltype(sOpens) expected = {{NuvPayloadStage::Written, refused},
                                       {NuvPayloadStage::Starting, refused},
                                       {NuvPayloadStage::Ended, refused}};
    EXPECT_EQ(sOpens, expected);
}

namespace
{
// Puts payload 101's bytes in place of the written payload, as a writer that
// got in would swap the program.
HMODULE sSwapSource = nullptr;
bool sSwapped = false;

void SwapThePayload(NuvPayloadStage stage, const std::wstring& path)
{
    if (stage != NuvPayloadStage::HandedOver)
        return;
    HRSRC resource = ::FindResourceW(sSwapSource, MAKEINTRESOURCEW(101), L"INSTEXE");
    const DWORD size = resource ? ::SizeofResource(sSwapSource, resource) : 0;
    const void* bytes = size ? ::LockResource(::LoadResource(sSwapSource, resource)) : nullptr;
    nuv::ScopedFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    sSwapped = bytes && file && ::WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size &&
               ::SetEndOfFile(file.Get());
}
} // namespace

TEST_F(LauncherLaunch, PayloadChangedWhileHandedOverRunsNothing)
{
    ASSERT_TRUE(m_payloads);
    sSwapSource = m_payloads.Get();
    sSwapped = false;
    nuv::testing::ScopedSeam hook(&SetPayloadStageHookForTesting, &SwapThePayload);
    EXPECT_EQ(Launch(), -1);
    // The moment is open to a writer, so the swap went in; the bytes read
    // back with writers shut out again are what keep it from running.
    EXPECT_TRUE(sSwapped);
    EXPECT_EQ(RanMark(), L"");
    EXPECT_TRUE(FolderEntries(m_folder.temp).empty());
    EXPECT_TRUE(FolderEntries(m_windows.Temp()).empty());
}
