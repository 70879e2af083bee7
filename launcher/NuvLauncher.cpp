// rand_s is only declared when this comes before the first C runtime header.
#define _CRT_RAND_S
#include <stdlib.h>

#include "NuvLauncher.h"

#include "NuvLauncherArguments.h"
#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"

#include <sddl.h>

#include <boost/lexical_cast.hpp>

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

// A protected DACL that grants the current user, SYSTEM and the Administrators
// full access and nobody else anything, inherited by the payload file: no
// other account can swap the program or plant a DLL beside it.
bool MakePrivateFolderSecurity(nuv::ScopedLocalMemory& descriptor)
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
    const std::wstring sddl =
        std::wstring(L"D:P(A;OICI;FA;;;") + sidText + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR created = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &created, nullptr))
        return false;
    descriptor.Reset(created);
    return true;
}

// A folder of a fresh random name: an existing one (perhaps planted) is never
// taken over.
bool CreatePrivateFolder(const std::wstring& tempPath, std::wstring& folder)
{
    nuv::ScopedLocalMemory descriptor;
    if (!MakePrivateFolderSecurity(descriptor))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.Get(), FALSE};
    for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt)
    {
        unsigned int high = 0, low = 0;
        if (rand_s(&high) != 0 || rand_s(&low) != 0)
            return false;
        wchar_t name[kPrivateFolderNameLength + 1];
        std::swprintf(name, kPrivateFolderNameLength + 1, L"%ls%08X%08X", kTempPrefix, high, low);
        folder = tempPath + name;
        if (::CreateDirectoryW(folder.c_str(), &attributes))
            return true;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    folder.clear();
    return false;
}

// The payload on disk for the life of the child: written through a handle
// that shares nothing, then held open for reading only, so that nobody can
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
        {
            nuv::ScopedFile file(::CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            if (!file || !::WriteFile(file.Get(), data, size, &written, nullptr) || written != size)
                return false;
        }
        m_readHandle.Reset(::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        return m_readHandle.IsValid();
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
            exitCode = RunChildAndWait(file.Path(), environment.arguments, installerResultFile);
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
