// rand_s is only declared when this comes before the first C runtime header.
#define _CRT_RAND_S
#include <stdlib.h>

#include "NuvLauncher.h"

#include "NuvLauncherArguments.h"
#include "NuvModulePath.h"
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
// "Nuv" and 16 hex digits under the temporary folder, then "\NuvXXXX.tmp": the
// whole file path has to stay within MAX_PATH.
constexpr size_t kPrivateFolderNameLength = 3 + 16;
constexpr size_t kTempFileNameLength = 1 + 3 + 4 + 4;
constexpr int kFolderNameAttempts = 8;
// After the child's exit the system may still hold its image for a moment.
constexpr int kDeleteAttempts = 20;
constexpr DWORD kDeleteRetryMs = 50;
// The private folder: what holds it after the child's end lets go within
// seconds (see NuvPrivateFolder::Remove).
constexpr int kFolderRemoveAttempts = 200;
constexpr DWORD kProductValueLength = 1024;
constexpr DWORD kVerifyChunk = 64 * 1024;
// A result file the profile call would still edit; a larger one is refused.
constexpr LONGLONG kResultFileMaxBytes = 16 * 1024 * 1024;
constexpr NTSTATUS kStatusUnsuccessful = static_cast<NTSTATUS>(0xC0000001L);
constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kStatusDeletePending = static_cast<NTSTATUS>(0xC0000056L);
// What the private folder is held with: enough to list, make and open its
// entries; no delete access, which the setup program's current folder (opened
// by the system shared for reading and writing only) would refuse.
constexpr ACCESS_MASK kFolderHolderAccess =
    FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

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

    PSECURITY_DESCRIPTOR Descriptor(size_t index) const { return m_descriptors[index].Get(); }

private:
    std::vector<nuv::ScopedLocalMemory> m_descriptors;
};

NuvFileCreator g_createFolder = nullptr;
NuvFileCreator g_createPayload = nullptr;
NuvWindowsFolderReader g_readWindowsFolder = &::GetSystemWindowsDirectoryW;
NuvPayloadStageHook g_payloadStage = nullptr;

void TellStage(NuvPayloadStage stage, const std::wstring& path)
{
    if (g_payloadStage)
        g_payloadStage(stage, path);
}

// ntdll is in every process from its first instruction, so nothing is loaded
// by name, and the launcher's imports stay those of the system it had.
NuvFileCreator SystemFileCreator()
{
    static const auto create = reinterpret_cast<NuvFileCreator>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return create;
}

// An entry of folder by its name alone: relative to the handle, so whatever
// the folder's path names meanwhile plays no part.
NTSTATUS CreateRelative(NuvFileCreator create, HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                        ULONG share, ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security,
                        nuv::ScopedFile& made)
{
    if (!create)
        create = SystemFileCreator();
    if (!create)
        return kStatusUnsuccessful;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result = create(&handle, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                   disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result >= 0)
        made.Reset(handle);
    return result;
}

// Whether the entry of folder is on its way out: deleted while something
// still holds it open.
bool IsDeletePending(HANDLE folder, const std::wstring& name)
{
    nuv::ScopedFile entry;
    const NTSTATUS status = CreateRelative(nullptr, folder, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                           FILE_OPEN_REPARSE_POINT, nullptr, entry);
    if (status == kStatusDeletePending)
        return true;
    FILE_STANDARD_INFO information{};
    return status >= 0 &&
           ::GetFileInformationByHandleEx(entry.Get(), FileStandardInfo, &information, sizeof information) &&
           information.DeletePending;
}

// Whether the folder open on handle (for listing) holds an entry other than
// those named, which are the launcher's own on their way out (deleted, still
// held). One that cannot be listed counts as holding one.
bool HoldsOtherEntries(HANDLE folder, const std::vector<std::wstring>& own)
{
    std::vector<LONGLONG> buffer(16 * 1024);
    const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;)
    {
        if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), size))
            return ::GetLastError() != ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;)
        {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            const bool ours = std::any_of(own.begin(), own.end(), [&name](const std::wstring& mine) {
                return ::CompareStringOrdinal(mine.c_str(), static_cast<int>(mine.size()), name.c_str(),
                                              static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
            });
            if (name != L"." && name != L".." && (!ours || !IsDeletePending(folder, name)))
                return true;
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

// The launcher's environment with TEMP and TMP naming folder, as a block
// for CreateProcessW; empty when the launcher's cannot be read.
std::vector<wchar_t> EnvironmentWithTemporaryFolder(const std::wstring& folder)
{
    std::vector<wchar_t> block;
    LPWCH strings = ::GetEnvironmentStringsW();
    if (!strings)
        return block;
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
    {
        // A name is compared up to its "=" ignoring case; entries of drives'
        // current folders ("=C:=...") begin with "=".
        const wchar_t* equals = wcschr(entry + 1, L'=');
        const size_t nameLength = equals ? static_cast<size_t>(equals - entry) : wcslen(entry);
        const auto named = [&](const wchar_t* name) {
            return nameLength == wcslen(name) && ::CompareStringOrdinal(entry, static_cast<int>(nameLength), name,
                                                                        -1, TRUE) == CSTR_EQUAL;
        };
        if (named(L"TEMP") || named(L"TMP"))
            continue;
        block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    ::FreeEnvironmentStringsW(strings);
    for (const wchar_t* name : {L"TEMP=", L"TMP="})
    {
        const std::wstring entry = name + folder;
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

bool MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// Elevated, the machine's own temporary folders, each with a trailing
// backslash, in the order they are tried: the Windows folder as the system
// gives it (no variable of the user's can move it), "SystemTemp" there where
// it exists (only SYSTEM and the Administrators may enter it), then "Temp"
// there, where a user may make entries but not touch ours. None when neither
// is there.
std::vector<std::wstring> MachineTempFolders()
{
    wchar_t windows[MAX_PATH];
    const UINT length = g_readWindowsFolder(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring folder(windows, length);
    if (folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> folders;
    for (const wchar_t* name : {L"SystemTemp", L"Temp"})
    {
        const DWORD attributes = ::GetFileAttributesW((folder + name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folders.push_back(folder + name + L"\\");
    }
    return folders;
}

// Not elevated, the user's temporary folder, with a trailing backslash; none
// when it does not fit in MAX_PATH.
std::vector<std::wstring> UserTempFolders()
{
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH)
        return {};
    return {std::wstring(temp, length)};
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
        m_path = MakeTempFileName(m_folder, m_writer);
        return !m_path.empty();
    }

    [[nodiscard]] bool Write(const void* data, DWORD size)
    {
        DWORD written = 0;
        if (!m_writer || !::WriteFile(m_writer.Get(), data, size, &written, nullptr) || written != size)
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
        nuv::ScopedFile handOver(::ReOpenFile(m_writer.Get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
        m_writer.Reset();
        if (!handOver)
            return false;
        TellStage(NuvPayloadStage::HandedOver, m_path);
        m_readHandle.Reset(::ReOpenFile(handOver.Get(), GENERIC_READ, FILE_SHARE_READ, 0));
        handOver.Reset();
        return m_readHandle && HoldsExactly(m_readHandle.Get(), data, size);
    }

    const std::wstring& Path() const { return m_path; }
    const std::wstring& Folder() const { return m_folder.Path(); }

    void Remove()
    {
        m_writer.Reset();
        m_readHandle.Reset();
        if (!m_path.empty())
        {
            const std::wstring name = m_path.substr(m_path.rfind(L'\\') + 1);
            for (int attempt = 0; attempt < kDeleteAttempts && !m_folder.DeleteEntry(name); ++attempt)
                ::Sleep(kDeleteRetryMs);
            m_path.clear();
        }
        m_folder.Remove();
    }

private:
    NuvPrivateFolder m_folder;
    std::wstring m_path;
    nuv::ScopedFile m_writer;
    nuv::ScopedFile m_readHandle;
};

// Whether what handle has open is the entry named in that folder itself: no
// reparse point (a link, junction or mount point, opened as itself) and
// found where its name says. Wine follows a Unix link whatever the flags;
// what it opened then lies elsewhere.
bool IsEntryItself(HANDLE handle, const std::wstring& folderPath, const std::wstring& name, bool isFile)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == isFile)
        return false;
    // A second name may be one in a folder the user may not write.
    if (isFile && information.nNumberOfLinks != 1)
        return false;
    std::wstring expected = folderPath;
    if (expected.empty() || expected.back() != L'\\')
        expected += L'\\';
    expected += name;
    const std::wstring opened = nuv::FinalPathOf(handle);
    return !opened.empty() && ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()),
                                                     opened.c_str(), static_cast<int>(opened.size()),
                                                     TRUE) == CSTR_EQUAL;
}

// The result file's full path: a bare name lies in the Windows folder, as
// the profile call has it; anything else is taken from the current folder.
// Only a path on a drive ("X:\...") is kept.
std::wstring ResultFileFullPath(const std::wstring& path)
{
    std::wstring full;
    if (path.find_first_of(L"\\/:") == std::wstring::npos)
    {
        wchar_t windows[MAX_PATH];
        const UINT length = g_readWindowsFolder(windows, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return {};
        full.assign(windows, length);
        if (full.back() != L'\\')
            full += L'\\';
        full += path;
    }
    else
    {
        const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (length == 0)
            return {};
        full.assign(length, L'\0');
        const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
        if (written == 0 || written >= length)
            return {};
        full.resize(written);
    }
    const bool onDrive = full.size() > 3 && ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z')) &&
                         full[1] == L':' && full[2] == L'\\';
    return onDrive ? full : std::wstring();
}

// The result file opened once for reading and writing, made when missing:
// from its drive's root down, each folder relative to the one before and
// the file relative to the last, none of them a link, junction or mount
// point, the file of one name. Invalid when refused.
nuv::ScopedFile OpenResultFile(const std::wstring& path)
{
    const std::wstring full = ResultFileFullPath(path);
    if (full.empty())
        return nuv::ScopedFile();
    constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    nuv::ScopedFile folder(::CreateFileW(full.substr(0, 3).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                         shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder)
        return nuv::ScopedFile();
    std::wstring folderPath = nuv::FinalPathOf(folder.Get());
    if (folderPath.empty())
        return nuv::ScopedFile();
    for (size_t begin = 3;;)
    {
        const size_t end = full.find(L'\\', begin);
        const std::wstring name = full.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        if (name.empty())
            return nuv::ScopedFile();
        nuv::ScopedFile next;
        if (end == std::wstring::npos)
        {
            if (CreateRelative(nullptr, folder.Get(), name,
                               FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ,
                               FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, next) < 0 ||
                !IsEntryItself(next.Get(), folderPath, name, true))
                return nuv::ScopedFile();
            return next;
        }
        if (CreateRelative(nullptr, folder.Get(), name, FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, shareAll,
                           FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, next) < 0 ||
            !IsEntryItself(next.Get(), folderPath, name, false))
            return nuv::ScopedFile();
        folderPath = nuv::FinalPathOf(next.Get());
        folder = std::move(next);
        begin = end + 1;
    }
}

// The result file's whole text, changed as the profile call would change
// it, written back through the one handle.
bool WriteProfileValueThrough(HANDLE file, const std::string& value)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart > kResultFileMaxBytes)
        return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        return false;
    const std::string edited = WithProfileValue(bytes, "ResponseResult", "ResultCode", value);
    LARGE_INTEGER start{};
    DWORD written = 0;
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
           ::WriteFile(file, edited.data(), static_cast<DWORD>(edited.size()), &written, nullptr) &&
           written == edited.size() && ::SetEndOfFile(file);
}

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

bool NuvPrivateFolder::Make(const std::wstring& parent)
{
    Remove();
    PrivateSecurity security;
    if (!security.Build(true))
        return false;
    // The parent is only the place to make the folder in; it is opened
    // sharing everything, as any folder on the way is.
    nuv::ScopedFile parentHandle(::CreateFileW(parent.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!parentHandle)
        return false;
    for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt)
    {
        unsigned int high = 0, low = 0;
        if (rand_s(&high) != 0 || rand_s(&low) != 0)
            return false;
        wchar_t name[kPrivateFolderNameLength + 1];
        std::swprintf(name, kPrivateFolderNameLength + 1, L"%ls%08X%08X", kTempPrefix, high, low);
        NTSTATUS status = kStatusUnsuccessful;
        for (size_t i = 0; i < security.Count(); ++i)
        {
            // Made and opened in one step: no moment lies between the folder's
            // making and its holding in which it could be swapped.
            status = CreateRelative(g_createFolder, parentHandle.Get(), name, kFolderHolderAccess,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE,
                                    security.Descriptor(i), m_handle);
            if (status >= 0)
            {
                m_path = parent + name;
                return true;
            }
            if (status == kStatusObjectNameCollision)
                break;
        }
        if (status != kStatusObjectNameCollision)
            break;
    }
    return false;
}

nuv::ScopedFile NuvPrivateFolder::CreateEntry(const std::wstring& name, ACCESS_MASK access, ULONG share)
{
    nuv::ScopedFile file;
    PrivateSecurity security;
    if (!m_handle || !security.Build(false))
        return file;
    for (size_t i = 0; i < security.Count(); ++i)
    {
        const NTSTATUS status = CreateRelative(g_createPayload, m_handle.Get(), name, access | SYNCHRONIZE, share,
                                               FILE_CREATE, FILE_NON_DIRECTORY_FILE, security.Descriptor(i), file);
        if (status >= 0)
            m_entries.push_back(name);
        if (status >= 0 || status == kStatusObjectNameCollision)
            break;
    }
    return file;
}

bool NuvPrivateFolder::DeleteEntry(const std::wstring& name)
{
    if (!m_handle)
        return false;
    nuv::ScopedFile file;
    const NTSTATUS status = CreateRelative(nullptr, m_handle.Get(), name, DELETE | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                           FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, file);
    if (status == kStatusObjectNameNotFound)
        return true;
    // The system may still hold the ended child's image for a moment.
    return status >= 0 && MarkForDeletion(file.Get());
}

void NuvPrivateFolder::Remove()
{
    if (!m_handle)
        return;
    // Deleting takes delete access, which neither the held handle can have
    // (see the class) nor any handle opened while it refuses delete sharing.
    // So the folder is opened again from the held handle, never by its path:
    // first by a handle that shares deleting and cannot delete, then, the held
    // one let go, by one that can. Whatever the path names by then, only the
    // folder held is removed.
    constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    nuv::ScopedFile sharing;
    if (CreateRelative(nullptr, m_handle.Get(), L"", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       shareAll, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr, sharing) >= 0)
    {
        m_handle.Reset();
        // For a moment after the setup program's end something may still
        // hold the folder: a console host started for a console program
        // keeps it as its current folder until it ends too, and the deleted
        // payload stays in it while the system still holds the image. Each
        // keeps the folder from going (shared access, or not empty), so the
        // removal is tried until nothing holds it, within a bound. What the
        // setup program left there keeps it for good; that is not ours.
        for (int attempt = 0; attempt < kFolderRemoveAttempts; ++attempt)
        {
            nuv::ScopedFile deleter;
            if (CreateRelative(nullptr, sharing.Get(), L"", DELETE | SYNCHRONIZE, shareAll, FILE_OPEN,
                               FILE_DIRECTORY_FILE, nullptr, deleter) >= 0 &&
                MarkForDeletion(deleter.Get()))
                break;
            if (HoldsOtherEntries(sharing.Get(), m_entries))
                break;
            TellStage(NuvPayloadStage::RemoveRefused, m_path);
            ::Sleep(kDeleteRetryMs);
        }
    }
    m_handle.Reset();
    m_path.clear();
    m_entries.clear();
}

std::wstring MakeTempFileName(NuvPrivateFolder& folder, nuv::ScopedFile& payload)
{
    payload.Reset();
    folder.Remove();
    unsigned int number = 0;
    if (rand_s(&number) != 0)
        return {};
    // A "SystemTemp" this token may not make a folder in (an elevated token
    // that is not an administrator's, say) leaves the machine's "Temp".
    for (const std::wstring& parent : NuvIsElevatedProcess() ? MachineTempFolders() : UserTempFolders())
    {
        if (parent.size() + kPrivateFolderNameLength + kTempFileNameLength < MAX_PATH && folder.Make(parent))
            break;
    }
    if (folder.Path().empty())
        return {};
    wchar_t name[kTempFileNameLength + 1];
    std::swprintf(name, kTempFileNameLength + 1, L"%ls%04X.tmp", kTempPrefix, number & 0xFFFFu);
    const std::wstring path = folder.Path() + L"\\" + name;
    TellStage(NuvPayloadStage::FolderMade, path);
    // Writers and deleters are shut out from the first byte on.
    payload = folder.CreateEntry(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    if (!payload)
    {
        folder.Remove();
        return {};
    }
    return path;
}

int RunChildAndWait(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                    std::wstring& installerResultFile, const std::wstring& workingFolder,
                    const std::wstring& temporaryFolder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    const std::wstring commandLine = BuildChildCommandLine(tempPath, arguments, installerResultFile);
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');

    std::vector<wchar_t> environment;
    if (!temporaryFolder.empty())
    {
        environment = EnvironmentWithTemporaryFolder(temporaryFolder);
        if (environment.empty())
            return -1;
    }
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE,
                          environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                          environment.empty() ? nullptr : environment.data(),
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started))
        return -1;
    nuv::ScopedHandle process(started.hProcess);
    nuv::ScopedHandle thread(started.hThread);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.Get(), &exitCode))
        return -1;
    return static_cast<int>(exitCode);
}

void SetPrivateFolderCreatorForTesting(NuvFileCreator creator)
{
    g_createFolder = creator;
}

void SetPayloadCreatorForTesting(NuvFileCreator creator)
{
    g_createPayload = creator;
}

void SetWindowsFolderReaderForTesting(NuvWindowsFolderReader reader)
{
    g_readWindowsFolder = reader ? reader : &::GetSystemWindowsDirectoryW;
}

void SetPayloadStageHookForTesting(NuvPayloadStageHook hook)
{
    g_payloadStage = hook;
}

bool WriteResultCode(const std::wstring& installerResultFile, NuvProductInfoQuery query)
{
    const UINT code = query ? QueryProductInstalled(query) : QueryProductInstalledFromSystem();
    // The path is the installer's, run elevated, and the user may have laid
    // anything along it for the whole run of the setup program: the file is
    // written only where its name says, or not at all.
    const nuv::ScopedFile file = OpenResultFile(installerResultFile);
    if (!file)
    {
        ::OutputDebugStringW((L"NuvUIAPO: result file refused: " + installerResultFile + L"\n").c_str());
        return false;
    }
    return WriteProfileValueThrough(file.Get(), boost::lexical_cast<std::string>(code));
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
            // Elevated, the setup program does not start in the folder the
            // launcher was started in (a download folder, as often as not),
            // where a user's DLLs would be searched: its own folder is one no
            // standard user can write.
            // Nor does it extract to the user's TEMP, where a user's program
            // could change what it then runs elevated.
            const std::wstring own = NuvIsElevatedProcess() ? file.Folder() : std::wstring();
            exitCode = RunChildAndWait(file.Path(), environment.arguments, installerResultFile, own, own);
        }
        if (!file.Path().empty())
            TellStage(NuvPayloadStage::Ended, file.Path());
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

bool LimitDllSearchToSystem()
{
    // Looked up, not imported: a system without the call (Windows 7 before
    // KB2533623) must still start the launcher, and there at least the
    // current folder leaves the search.
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD flags);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    (void)::SetDllDirectoryW(L"");
    return false;
}

int LauncherMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // First of all: whatever the system loads by name while the launcher
    // runs comes from System32, never from the download folder it was
    // started from.
    (void)LimitDllSearchToSystem();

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
