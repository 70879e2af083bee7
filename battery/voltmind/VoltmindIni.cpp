/*
 * Finds, creates, reads and writes the one-value INI file through the Windows profile functions.
 * An empty path stands for an unknown folder, and each function that takes a path turns it into a
 * plain failure result. Creating and writing are separate steps: a new file has no status until
 * the first write.
 */
#include "VoltmindIni.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "Function.h"
#include "NuvScopedWin.h"
#include "VoltmindLogic.h"

namespace nuv::voltmind
{
namespace
{
constexpr wchar_t kSection[] = L"VoltmindMode";
constexpr wchar_t kKey[] = L"Status";
constexpr wchar_t kScope[] = L"CVoltmindDlg::CreateIniFile";
} // namespace

std::wstring CommonAppDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return folder;
}

bool IniFileExists(const std::wstring& path)
{
    if (path.empty())
        return false;
    struct _stat64 status{};
    return _wstat64(path.c_str(), &status) == 0;
}

bool CreateIniFile(const std::wstring& path)
{
    // CREATE_NEW: the file is only made where none is, so a file that
    // appeared since the existence test keeps what it holds.
    nuv::ScopedFile file(path.empty() ? INVALID_HANDLE_VALUE
                                      : ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        Function::Trace(true, kScope, L"create error");
        return false;
    }
    Function::Trace(true, kScope, L"create ok");
    return true;
}

int ReadIniStatus(const std::wstring& path)
{
    if (path.empty())
        return -1;
    // A missing file, section or key yields the default "-1", which the reconciliation treats as
    // no known mode.
    wchar_t text[kMaxIniPath] = {};
    ::GetPrivateProfileStringW(kSection, kKey, L"-1", text, static_cast<DWORD>(kMaxIniPath), path.c_str());
    return ParseIniStatus(text);
}

bool WriteModeToIni(const std::wstring& path, int status)
{
    // The profile function would create a missing file by itself, so the test comes first.
    if (!IniFileExists(path))
        return false;
    // Room for any int: "-2147483648" takes 11 characters and the terminating null.
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%d", status);
    return ::WritePrivateProfileStringW(kSection, kKey, text, path.c_str()) != FALSE;
}
} // namespace nuv::voltmind
