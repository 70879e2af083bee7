// rand_s is only declared when this comes before the first C runtime header.
#define _CRT_RAND_S
#include <stdlib.h>

#include "NuvLauncher.h"

#include "NuvLauncherArguments.h"
#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"
#include "NuvTrustedKey.h"

#include <sddl.h>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{
constexpr wchar_t kPayloadType[] = L"INSTEXE";
constexpr wchar_t kTempPrefix[] = L"Nuv";
// "Nuv" and 16 hex digits under the temporary folder, then "\NuvXXXX.tmp" from
// GetTempFileNameW: the whole file path has to stay within MAX_PATH.
constexpr size_t kPrivateFolderNameLength = 3 + 16;
constexpr size_t kTempFileNameLength = 1 + 3 + 4 + 4;
constexpr int kFolderNameAttempts = 8;
// After the child's exit the system may still hold its image for a moment.
constexpr int kDeleteAttempts = 20;
constexpr DWORD kDeleteRetryMs = 50;
constexpr DWORD kProductValueLength = 1024;
constexpr DWORD kVerifyChunk = 64 * 1024;

// The payload's bytes inside the launcher's image; they live as long as the module.
bool FindPayload(HMODULE module, uint16_t id, const void*& data, DWORD& size)
{
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), kPayloadType);
    if (!resource)
        return false;
    size = ::SizeofResource(module, resource);
    HGLOBAL loaded = size ? ::LoadResource(module, resource) : nullptr;
    data = loaded ? ::LockResource(loaded) : nullptr;
    return data != nullptr;
}

// The token's user as a SID text: what a launcher that is not elevated grants
// its own folder to, so the user can still use it.
bool CurrentUserSid(std::wstring& sid)
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return false;
    DWORD length = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &length);
    std::vector<BYTE> user(length);
    if (length == 0 || !::GetTokenInformation(token.Get(), TokenUser, user.data(), length, &length))
        return false;
    LPWSTR sidText = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sidText))
        return false;
    nuv::ScopedLocalMemory sidOwner(sidText);
    sid = sidText;
    return true;
}

// What the private folder (its entries inherit it) or the payload is made
// with: a protected DACL that grants SYSTEM and the Administrators full access
// and nobody else anything, so no other account can swap the program or plant
// a DLL beside it.
//
// Elevated with consent, the token's user is the account its unelevated
// programs run as, so it is granted nothing, owns nothing (an owner may always
// rewrite the DACL) and the high label keeps lower integrity out on top. The
// label comes first and may be refused (a system whose descriptors know no
// label, a creation that will not take one); the DACL alone already shuts out
// the unelevated token, in which Administrators only ever denies, so the
// descriptor without it is the one tried next. Not elevated, the user is also
// granted what it needs to use its own folder.
class PrivateSecurity
{
public:
    [[nodiscard]] bool Build(bool folder)
    {
        const std::wstring inherit = folder ? L"OICI" : L"";
        const auto grant = [&](const std::wstring& sid) { return L"(A;" + inherit + L";FA;;;" + sid + L")"; };
        std::vector<std::wstring> texts;
        if (NuvIsElevatedProcess())
        {
            const std::wstring dacl = L"O:BAD:P" + grant(L"SY") + grant(L"BA");
            texts = {dacl + L"S:(ML;" + inherit + L";NWNRNX;;;HI)", dacl};
        }
        else
        {
            std::wstring user;
            if (!CurrentUserSid(user))
                return false;
            texts = {L"D:P" + grant(user) + grant(L"SY") + grant(L"BA")};
        }
        for (const std::wstring& text : texts)
        {
            PSECURITY_DESCRIPTOR created = nullptr;
            if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &created,
                                                                       nullptr))
                m_descriptors.emplace_back(created);
        }
        return !m_descriptors.empty();
    }

    size_t Count() const { return m_descriptors.size(); }

    SECURITY_ATTRIBUTES Attributes(size_t index) const
    {
        return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), m_descriptors[index].Get(), FALSE};
    }

private:
    std::vector<nuv::ScopedLocalMemory> m_descriptors;
};

NuvFolderCreator g_createFolder = &::CreateDirectoryW;
NuvFileCreator g_createFile = &::CreateFileW;
NuvPayloadStageHook g_payloadStage = nullptr;

void TellStage(NuvPayloadStage stage, const std::wstring& path)
{
    if (g_payloadStage)
        g_payloadStage(stage, path);
}

// A folder of a fresh random name: an existing one (perhaps planted) is never
// taken over.
bool CreatePrivateFolder(const std::wstring& tempPath, std::wstring& folder)
{
    PrivateSecurity security;
    if (!security.Build(true))
        return false;
    for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt)
    {
        unsigned int high = 0, low = 0;
        if (rand_s(&high) != 0 || rand_s(&low) != 0)
            return false;
        wchar_t name[kPrivateFolderNameLength + 1];
        std::swprintf(name, kPrivateFolderNameLength + 1, L"%ls%08X%08X", kTempPrefix, high, low);
        folder = tempPath + name;
        DWORD error = ERROR_SUCCESS;
        for (size_t i = 0; i < security.Count(); ++i)
        {
            SECURITY_ATTRIBUTES attributes = security.Attributes(i);
            if (g_createFolder(folder.c_str(), &attributes))
                return true;
            error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS)
                break;
        }
        if (error != ERROR_ALREADY_EXISTS)
            break;
    }
    folder.clear();
    return false;
}

// The payload's file made anew with the private security; GetTempFileNameW's
// empty file, made with the defaults, only reserved the name.
nuv::ScopedFile CreatePayloadFile(const std::wstring& path)
{
    PrivateSecurity security;
    if (!security.Build(false) || !::DeleteFileW(path.c_str()))
        return {};
    for (size_t i = 0; i < security.Count(); ++i)
    {
        SECURITY_ATTRIBUTES attributes = security.Attributes(i);
        // Writers and deleters are shut out from the first byte on.
        nuv::ScopedFile file(g_createFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || ::GetLastError() == ERROR_FILE_EXISTS)
            return file;
    }
    return {};
}

// Whether the file holds exactly these bytes, read from its start.
bool HoldsExactly(HANDLE file, const void* data, DWORD size)
{
    LARGE_INTEGER fileSize{};
    if (!::GetFileSizeEx(file, &fileSize) || fileSize.QuadPart != size)
        return false;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    const BYTE* expected = static_cast<const BYTE*>(data);
    std::vector<BYTE> chunk(kVerifyChunk);
    for (DWORD done = 0; done < size;)
    {
        const DWORD wanted = std::min<DWORD>(kVerifyChunk, size - done);
        DWORD read = 0;
        if (!::ReadFile(file, chunk.data(), wanted, &read, nullptr) || read != wanted ||
            std::memcmp(chunk.data(), expected + done, wanted) != 0)
            return false;
        done += wanted;
    }
    return true;
}

// The payload on disk for the life of the child: written through a handle
// that shares only reading, then held open for reading, so that nobody can
// change or delete the program until the child has ended.
class NuvTempPayload
{
public:
    NuvTempPayload() = default;
    NuvTempPayload(const NuvTempPayload&) = delete;
    NuvTempPayload& operator=(const NuvTempPayload&) = delete;
    ~NuvTempPayload() { Remove(); }

    [[nodiscard]] bool Create()
    {
        m_path = MakeTempFileName(m_folder);
        return !m_path.empty();
    }

    [[nodiscard]] bool Write(const void* data, DWORD size)
    {
        nuv::ScopedFile writer = CreatePayloadFile(m_path);
        DWORD written = 0;
        if (!writer || !::WriteFile(writer.Get(), data, size, &written, nullptr) || written != size)
            return false;
        TellStage(NuvPayloadStage::Written, m_path);
        // The system opens a program's image shared for reading and deleting
        // only: while a handle with write access is open, the child cannot
        // start. So the writer hands its open file over to a reader, which
        // has to share writing while the writer is still open, and that one
        // to the reader that shares reading alone. Handle to handle, the file
        // stays the one written; whatever slipped in while writing was shared
        // for that moment shows in the bytes, read back once writers are shut
        // out again.
        nuv::ScopedFile handOver(::ReOpenFile(writer.Get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
        writer.Reset();
        if (!handOver)
            return false;
        TellStage(NuvPayloadStage::HandedOver, m_path);
        m_readHandle.Reset(::ReOpenFile(handOver.Get(), GENERIC_READ, FILE_SHARE_READ, 0));
        handOver.Reset();
        return m_readHandle && HoldsExactly(m_readHandle.Get(), data, size);
    }

    const std::wstring& Path() const { return m_path; }

    // The folder goes only when it is empty: what the setup program left
    // there is not ours to delete.
    void Remove()
    {
        m_readHandle.Reset();
        if (!m_path.empty())
        {
            for (int attempt = 0; attempt < kDeleteAttempts; ++attempt)
            {
                if (::DeleteFileW(m_path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND)
                    break;
                ::Sleep(kDeleteRetryMs);
            }
            m_path.clear();
        }
        if (!m_folder.empty())
        {
            ::RemoveDirectoryW(m_folder.c_str());
            m_folder.clear();
        }
    }

private:
    std::wstring m_folder;
    std::wstring m_path;
    nuv::ScopedFile m_readHandle;
};

UINT QueryProductInstalled(NuvProductInfoQuery query)
{
    wchar_t value[kProductValueLength] = L"";
    DWORD length = kProductValueLength;
    return query(kLauncherProductCode, L"InstalledProductName", value, &length);
}

// msi.dll from System32 only, never by name: launchers run from download
// folders, where a DLL of that name beside the program would win.
UINT QueryProductInstalledFromSystem()
{
    nuv::ScopedModule msi(nuv::LoadSystemLibrary(L"msi.dll"));
    if (!msi)
        return ::GetLastError();
    auto query = reinterpret_cast<NuvProductInfoQuery>(
        reinterpret_cast<void*>(::GetProcAddress(msi.Get(), "MsiGetProductInfoW")));
    if (!query)
        return ::GetLastError();
    return QueryProductInstalled(query);
}
} // namespace

std::wstring MakeTempFileName(std::wstring& privateFolder)
{
    privateFolder.clear();
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH)
        return {};
    if (length + kPrivateFolderNameLength + kTempFileNameLength >= MAX_PATH)
        return {};
    std::wstring folder;
    if (!CreatePrivateFolder(std::wstring(temp, length), folder))
        return {};
    wchar_t path[MAX_PATH];
    if (!::GetTempFileNameW(folder.c_str(), kTempPrefix, 0, path))
    {
        ::RemoveDirectoryW(folder.c_str());
        return {};
    }
    privateFolder = folder;
    return path;
}

int RunChildAndWait(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                    std::wstring& installerResultFile)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    const std::wstring commandLine = BuildChildCommandLine(tempPath, arguments, installerResultFile);
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');

    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    nuv::ScopedHandle process(started.hProcess);
    nuv::ScopedHandle thread(started.hThread);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.Get(), &exitCode))
        return -1;
    return static_cast<int>(exitCode);
}

void SetPrivateFolderCreatorForTesting(NuvFolderCreator creator)
{
    g_createFolder = creator ? creator : &::CreateDirectoryW;
}

void SetPayloadCreatorForTesting(NuvFileCreator creator)
{
    g_createFile = creator ? creator : &::CreateFileW;
}

void SetPayloadStageHookForTesting(NuvPayloadStageHook hook)
{
    g_payloadStage = hook;
}

bool WriteResultCode(const std::wstring& installerResultFile, NuvProductInfoQuery query)
{
    const UINT code = query ? QueryProductInstalled(query) : QueryProductInstalledFromSystem();
    const std::wstring text = boost::lexical_cast<std::wstring>(code);
    return ::WritePrivateProfileStringW(L"ResponseResult", L"ResultCode", text.c_str(),
                                        installerResultFile.c_str()) != FALSE;
}

int RunLauncher(const LauncherEnvironment& environment)
{
    // Known only once the child's command line is built: a payload that cannot
    // be found or written leaves no result file.
    std::wstring installerResultFile;
    int exitCode = -1;
    const void* payload = nullptr;
    DWORD payloadSize = 0;
    if (FindPayload(environment.module, PayloadIdForArchitecture(environment.nativeArchitecture), payload,
                    payloadSize))
    {
        NuvTempPayload file;
        if (file.Create() && file.Write(payload, payloadSize))
        {
            TellStage(NuvPayloadStage::Starting, file.Path());
            exitCode = RunChildAndWait(file.Path(), environment.arguments, installerResultFile);
        }
        file.Remove();
    }
    if (!installerResultFile.empty())
    {
        // The installer reads the code from the file; a file that cannot be
        // written does not change the setup program's exit code.
        WriteResultCode(installerResultFile, environment.productQuery);
    }
    return exitCode;
}

int LauncherMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The native architecture, not GetSystemInfo's: under WOW64 this 32-bit
    // program would otherwise see INTEL and run the 32-bit setup on x64.
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);

    LauncherEnvironment environment;
    environment.module = instance;
    environment.nativeArchitecture = system.wProcessorArchitecture;
    if (__wargv)
    {
        for (int i = 1; i < __argc; ++i)
            environment.arguments.emplace_back(__wargv[i] ? __wargv[i] : L"");
    }
    return RunLauncher(environment);
}
