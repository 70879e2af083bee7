#include "NuvTrustedKey.h"

#include <ntsecapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"

namespace
{
constexpr const wchar_t* kTrustedOwners[] = {
    L"S-1-5-18",     // SYSTEM
    L"S-1-5-32-544", // Administrators
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", // TrustedInstaller
};

bool ReadKeyOwner(HKEY key, std::wstring& ownerSid)
{
    DWORD size = 0;
    if (::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER ||
        size == 0)
        return false;
    std::vector<BYTE> descriptor(size);
    if (::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return false;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    nuv::ScopedLocalMemory text;
    if (!::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(text.Receive())))
        return false;
    ownerSid = static_cast<const wchar_t*>(text.Get());
    return true;
}

NuvKeyOwnerReader g_readOwner = &ReadKeyOwner;

void Trace(const std::wstring& text)
{
    const std::wstring line = L"NuvTrustedKey: " + text + L"\n";
    ::OutputDebugStringW(line.c_str());
}

// ---- Keys opened without following a link.

// What a link taken over for deletion gets: only the elevated may touch it.
constexpr wchar_t kAdministratorsOnlyDacl[] = L"D:P(A;;KA;;;SY)(A;;KA;;;BA)";

NuvElevationReader g_readElevation = nullptr;
NuvKeyCreator g_createKey = &::RegCreateKeyExW;

bool TokenIsElevated()
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

// The native registry calls, which take and give key names by their counted
// length; the Win32 ones take C strings.
struct NativeRegistry
{
    using OpenKeyEx = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, ULONG);
    using OpenKey = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
    using EnumerateKey = LONG(NTAPI*)(HANDLE, ULONG, int, void*, ULONG, ULONG*);
    using QueryKey = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    using StatusToError = ULONG(NTAPI*)(LONG);

    OpenKeyEx openKeyEx = nullptr; // Windows 7 and later: options
    OpenKey openKey = nullptr;
    EnumerateKey enumerateKey = nullptr;
    QueryKey queryKey = nullptr;
    DeleteKey deleteKey = nullptr;
    StatusToError statusToError = nullptr;
};

template <typename Function>
Function NtdllFunction(HMODULE ntdll, const char* name)
{
    return ntdll ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name))) : nullptr;
}

const NativeRegistry& Native()
{
    static const NativeRegistry native = [] {
        // Held for the process's life, as ntdll is anyway.
        const HMODULE ntdll = nuv::LoadSystemLibrary(L"ntdll.dll");
        NativeRegistry loaded;
        loaded.openKeyEx = NtdllFunction<NativeRegistry::OpenKeyEx>(ntdll, "NtOpenKeyEx");
        loaded.openKey = NtdllFunction<NativeRegistry::OpenKey>(ntdll, "NtOpenKey");
        loaded.enumerateKey = NtdllFunction<NativeRegistry::EnumerateKey>(ntdll, "NtEnumerateKey");
        loaded.queryKey = NtdllFunction<NativeRegistry::QueryKey>(ntdll, "NtQueryKey");
        loaded.deleteKey = NtdllFunction<NativeRegistry::DeleteKey>(ntdll, "NtDeleteKey");
        loaded.statusToError = NtdllFunction<NativeRegistry::StatusToError>(ntdll, "RtlNtStatusToDosError");
        return loaded;
    }();
    return native;
}

LSTATUS ErrorOf(LONG status)
{
    if (status >= 0)
        return ERROR_SUCCESS;
    const auto toError = Native().statusToError;
    return toError ? static_cast<LSTATUS>(toError(status)) : ERROR_ACCESS_DENIED;
}

// HKEY_LOCAL_MACHINE and its kind are advapi32's own handles (a test may
// redirect one), which no native call takes.
bool IsPredefinedKey(HKEY key)
{
    for (const HKEY predefined : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                                  HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA})
    {
        if (key == predefined)
            return true;
    }
    return false;
}

// NtDeleteKey: RegDeleteKey opens what it deletes by name, following links.
LSTATUS DeleteOpenKey(HKEY key)
{
    const auto deleteKey = Native().deleteKey;
    return deleteKey ? ErrorOf(deleteKey(key)) : ERROR_PROC_NOT_FOUND;
}

LSTATUS OpenNatively(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key);
NuvKeyOpener g_openKey = &OpenNatively;

// The key's full name as the registry knows it ("\REGISTRY\MACHINE\...");
// empty when it cannot be read.
std::wstring KeyNtName(HKEY key)
{
    const auto queryKey = Native().queryKey;
    constexpr int kKeyNameInformation = 3;
    std::vector<BYTE> buffer(1024);
    for (int attempt = 0; queryKey && attempt < 3; ++attempt)
    {
        ULONG size = 0;
        const LONG status = queryKey(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size);
        if (status >= 0 && size >= sizeof(ULONG))
        {
            const ULONG length = std::min<ULONG>(*reinterpret_cast<const ULONG*>(buffer.data()),
                                                 static_cast<ULONG>(buffer.size() - sizeof(ULONG)));
            return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)),
                                length / sizeof(wchar_t));
        }
        if (size <= buffer.size())
            break;
        buffer.resize(size);
    }
    return {};
}

enum class LinkLook
{
    realKey,
    link,
    unknown,
};

// Whether parent\name, held as key (opened with REG_OPTION_OPEN_LINK), is a
// registry link. A link is a key made as one: any user who may set values on
// a key may give it a REG_LINK "SymbolicLinkValue" without making it a link,
// so that value says nothing. A plain open of the same name is asked where
// it lands: a real key is itself, a link another key (or none, when its
// target is missing). Windows and Wine both answer the name; Wine answers no
// query of the key's flags.
LinkLook LookAt(HKEY parent, const std::wstring& name, HKEY key)
{
    const std::wstring own = KeyNtName(key);
    if (own.empty())
        return LinkLook::unknown;
    nuv::ScopedRegKey landed;
    // The key itself was just opened with at least this access, so only a
    // link's target can refuse it.
    if (g_openKey(parent, name, 0, KEY_QUERY_VALUE, landed.Receive()) != ERROR_SUCCESS)
        return LinkLook::link;
    const std::wstring target = KeyNtName(landed.Get());
    if (target.empty())
        return LinkLook::unknown;
    return ::CompareStringOrdinal(own.c_str(), -1, target.c_str(), -1, TRUE) == CSTR_EQUAL ? LinkLook::realKey
                                                                                          : LinkLook::link;
}

enum class Volatility
{
    lasting,
    volatileKey,
    unknown,
};

// How many fresh probe names are tried before a key's volatility counts as
// unknown: a name nobody can guess is taken only by chance.
constexpr int kProbeNames = 3;

std::wstring FreshProbeName()
{
    // 128 bits of the system's random source, as hex: advapi32's, so the
    // launcher, which opens keys through here, imports no COM library.
    unsigned char random[16] = {};
    if (!::RtlGenRandom(random, sizeof random))
        return std::wstring();
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring name = L"NuvLastingKeyProbe ";
    for (const unsigned char byte : random)
    {
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0F];
    }
    return name;
}

Volatility VolatilityOf(HKEY key)
{
    // A volatile key refuses a lasting subkey (ERROR_CHILD_MUST_BE_VOLATILE),
    // Windows and Wine alike; Wine answers no query of the key's flags. Only
    // a probe the call itself made answers: a subkey a user laid at a name
    // known beforehand would open as "lasting" under a volatile key. The
    // probe goes at once.
    nuv::ScopedRegKey creator;
    if (::RegOpenKeyExW(key, L"", REG_OPTION_OPEN_LINK, KEY_CREATE_SUB_KEY, creator.Receive()) != ERROR_SUCCESS)
        return Volatility::unknown;
    for (int attempt = 0; attempt < kProbeNames; ++attempt)
    {
        const std::wstring name = FreshProbeName();
        if (name.empty())
            return Volatility::unknown;
        nuv::ScopedRegKey probe;
        DWORD disposition = 0;
        const LSTATUS status =
            ::RegCreateKeyExW(creator.Get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                              DELETE, nullptr, probe.Receive(), &disposition);
        if (status == ERROR_CHILD_MUST_BE_VOLATILE)
            return Volatility::volatileKey;
        if (status != ERROR_SUCCESS)
            return Volatility::unknown;
        if (disposition == REG_CREATED_NEW_KEY)
        {
            (void)DeleteOpenKey(probe.Get());
            return Volatility::lasting;
        }
    }
    return Volatility::unknown;
}

LSTATUS SetKeySecurityText(HKEY key, const std::wstring& sddl, SECURITY_INFORMATION what)
{
    nuv::ScopedLocalMemory descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr))
        return static_cast<LSTATUS>(::GetLastError());
    return ::RegSetKeySecurity(key, what, descriptor.Get());
}

// Enables, for its lifetime, the privileges that let an administrator take a
// key whatever its DACL says: the key's maker may have granted itself alone,
// denied Administrators, or limited what any owner gets with an OWNER RIGHTS
// entry, which taking the ownership alone would not get past. Take-ownership
// grants WRITE_OWNER; backup and restore grant every right to a key opened
// for backup and restore.
class BackupPrivileges
{
public:
    BackupPrivileges()
    {
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, m_token.Receive()))
            return;
        struct
        {
            DWORD count;
            LUID_AND_ATTRIBUTES privileges[3];
        } wanted{};
        for (const wchar_t* name : {L"SeTakeOwnershipPrivilege", L"SeBackupPrivilege", L"SeRestorePrivilege"})
        {
            LUID_AND_ATTRIBUTES& privilege = wanted.privileges[wanted.count];
            if (::LookupPrivilegeValueW(nullptr, name, &privilege.Luid))
            {
                privilege.Attributes = SE_PRIVILEGE_ENABLED;
                ++wanted.count;
            }
        }
        DWORD size = sizeof m_previous;
        // ERROR_NOT_ALL_ASSIGNED: the token lacks one; the others still count.
        m_adjusted = ::AdjustTokenPrivileges(m_token.Get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted),
                                             sizeof m_previous, reinterpret_cast<TOKEN_PRIVILEGES*>(&m_previous),
                                             &size) != FALSE;
    }
    ~BackupPrivileges()
    {
        if (m_adjusted)
            (void)::AdjustTokenPrivileges(m_token.Get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&m_previous), 0,
                                          nullptr, nullptr);
    }
    BackupPrivileges(const BackupPrivileges&) = delete;
    BackupPrivileges& operator=(const BackupPrivileges&) = delete;

private:
    nuv::ScopedHandle m_token;
    struct
    {
        DWORD count;
        LUID_AND_ATTRIBUTES privileges[3];
    } m_previous{};
    bool m_adjusted = false;
};

// parent\name (never a link's target) owned by Administrators, and given
// dacl in the same call; without dacl the rights stay. The key is opened for
// backup and restore, so nothing its DACL holds stands in the way.
LSTATUS Reclaim(HKEY parent, const std::wstring& name, const wchar_t* dacl)
{
    const BackupPrivileges privileges;
    nuv::ScopedRegKey key;
    const LSTATUS status = g_openKey(parent, name, REG_OPTION_OPEN_LINK | REG_OPTION_BACKUP_RESTORE,
                                     WRITE_OWNER | WRITE_DAC | READ_CONTROL, key.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    // One call: Wine gives a key whose DACL alone is set another owner, and
    // drops the DACL's protection when the owner alone is set.
    return SetKeySecurityText(key.Get(), std::wstring(L"O:BA") + (dacl ? dacl : L""),
                              OWNER_SECURITY_INFORMATION | (dacl ? DACL_SECURITY_INFORMATION : 0));
}

// The key's owner, read through a handle of its own that asks READ_CONTROL
// (Windows answers no owner through a handle without it; Wine does). False
// when it cannot be read, which a key whose DACL shuts Administrators out
// gives.
bool ReadOwnerOf(HKEY key, std::wstring& owner)
{
    nuv::ScopedRegKey reader;
    return g_openKey(key, std::wstring(), REG_OPTION_OPEN_LINK, READ_CONTROL | KEY_QUERY_VALUE, reader.Receive()) ==
               ERROR_SUCCESS &&
           g_readOwner(reader.Get(), owner);
}

// Deletes parent\name itself when it is a link, and (with realKeys) with
// every key below it when it is not, following no link on the way:
// RegDeleteKey and RegDeleteTree open what they delete following links, and
// would delete their targets, and take names as C strings, which a name
// holding a NUL cuts short. A key its maker closed to everyone else is taken
// back first.
// Passes over a key's subkeys before its emptying gives up, and the subkeys
// the first pass takes: a program of the user's that keeps adding subkeys
// (through a handle it opened before the key was taken) must not hold the
// start up. Each later pass must find fewer than the one before: a key
// filled as fast as it is emptied is never done with.
constexpr int kEmptyingPasses = 8;
constexpr size_t kSubkeysPerPass = 100000;

LSTATUS DeleteUnlinked(HKEY parent, const std::wstring& name, bool realKeys, int depth = 0)
{
    constexpr REGSAM kRights = DELETE | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
    nuv::ScopedRegKey key;
    LSTATUS status = g_openKey(parent, name, REG_OPTION_OPEN_LINK, kRights, key.Receive());
    if (status == ERROR_ACCESS_DENIED && Reclaim(parent, name, kAdministratorsOnlyDacl) == ERROR_SUCCESS)
        status = g_openKey(parent, name, REG_OPTION_OPEN_LINK, kRights, key.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    const LinkLook look = LookAt(parent, name, key.Get());
    // A link a user swapped for a real key since the walk looked is left.
    if (look == LinkLook::unknown || (look == LinkLook::realKey && !realKeys))
        return ERROR_ACCESS_DENIED;
    // The registry nests no deeper than 512 keys.
    if (look == LinkLook::realKey && depth < 512)
    {
        size_t before = kSubkeysPerPass;
        for (int pass = 0;; ++pass)
        {
            std::vector<std::wstring> children;
            status = NuvEnumerateSubkeyNames(key.Get(), children, before);
            if (status != ERROR_SUCCESS)
                return status;
            if (children.empty())
                break;
            if (pass == kEmptyingPasses || (pass > 0 && children.size() >= before))
                return ERROR_DIR_NOT_EMPTY;
            before = children.size();
            for (const std::wstring& child : children)
            {
                // One gone meanwhile (its maker deleted it) needs no delete.
                status = DeleteUnlinked(key.Get(), child, true, depth + 1);
                if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_KEY_DELETED)
                    return status;
            }
        }
    }
    return DeleteOpenKey(key.Get());
}

struct Value
{
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// The key's values, for the lasting key that takes a volatile one's place.
std::vector<Value> ReadValues(HKEY key)
{
    std::vector<Value> values;
    DWORD count = 0, longestName = 0, longestData = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                           &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD index = 0; index < count; ++index)
    {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        if (::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        values.push_back(
            {std::wstring(name.data(), nameLength), type, std::vector<BYTE>(data.begin(), data.begin() + size)});
    }
    return values;
}

struct Walk
{
    const std::wstring& path; // for the traces
    const NuvUnlinkedKeyRules& rules;
    bool elevated;
};

// How often an elevated walk makes a key again after finding one at its
// name, before it gives the key up.
constexpr int kMakeAttempts = 3;

INuvKeyHold* HoldOf(const Walk& walk)
{
    return walk.elevated ? walk.rules.hold : nullptr;
}

LSTATUS MakeKey(const Walk& walk, HKEY parent, const std::wstring& name, REGSAM access, nuv::ScopedRegKey& key)
{
    // The walk holds each key with query rights, which every reader has;
    // making a subkey needs KEY_CREATE_SUB_KEY on the handle it is made under.
    nuv::ScopedRegKey creator;
    LSTATUS status = ::RegOpenKeyExW(parent, L"", 0, KEY_CREATE_SUB_KEY, creator.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    INuvKeyHold* const hold = HoldOf(walk);
    // Under a hold the key is made shut, and gets its own rights when the
    // hold ends.
    const wchar_t* const madeDacl = hold ? hold->ShutDacl() : walk.rules.newKeyDacl;
    nuv::ScopedLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    if (madeDacl)
    {
        // Given at creation, so the key never has other rights, not even for
        // a moment; a standard user's token can name no owner but itself.
        const std::wstring sddl = (walk.elevated ? L"O:BA" : L"") + std::wstring(madeDacl);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()),
                nullptr))
            return static_cast<LSTATUS>(::GetLastError());
        attributes.lpSecurityDescriptor = descriptor.Get();
        access |= WRITE_DAC | READ_CONTROL;
    }
    // Elevated, in a tree users write in, the key must be the one this call
    // made: a key found at the name was made by someone else since the walk
    // looked (or deleted), and whatever it is (volatile, stamped, its maker's
    // rights) would pass for an administrator's.
    const bool mustBeNew = walk.elevated && (walk.rules.reclaim || hold);
    DWORD disposition = 0;
    for (int attempt = 1;; ++attempt)
    {
        status = g_createKey(creator.Get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                             access, madeDacl ? &attributes : nullptr, key.Receive(), &disposition);
        if (status != ERROR_SUCCESS)
            return status;
        if (disposition == REG_CREATED_NEW_KEY)
            break;
        if (!mustBeNew)
        {
            if (LookAt(parent, name, key.Get()) == LinkLook::realKey)
                return ERROR_SUCCESS;
            // Laid since the walk looked: given up rather than chased.
            key.Reset();
            Trace(L"\"" + walk.path + L"\": a registry link appeared at \"" + name + L"\"; nothing is written there");
            return ERROR_ACCESS_DENIED;
        }
        key.Reset();
        if (attempt == kMakeAttempts)
        {
            Trace(L"\"" + walk.path + L"\": a key keeps being made at \"" + name + L"\" by another; it is given up");
            return ERROR_ACCESS_DENIED;
        }
        status = DeleteUnlinked(parent, name, true);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        {
            Trace(L"\"" + walk.path + L"\": the key another made at \"" + name + L"\" cannot be removed");
            return status;
        }
        Trace(L"\"" + walk.path + L"\": another made \"" + name + L"\" first; it is removed and made again");
    }
    // Wine keeps no descriptor given at creation.
    if (madeDacl)
        (void)NuvSetKeyDacl(key.Get(), madeDacl);
    if (hold)
        hold->Keep(key.Get(), walk.rules.newKeyDacl);
    return ERROR_SUCCESS;
}

// A volatile key, and everything below it, is gone at the next boot, while
// a stamp in it says it was set up for good. The lasting key made in its
// place takes over only the values the rules keep (those a standard user may
// write there anyway): the key is made by an elevated process and trusted for
// it, so a value its maker laid there would pass for an administrator's. Its
// subkeys are volatile too, and the writer makes again what it needs.
LSTATUS ReplaceVolatile(const Walk& walk, HKEY parent, const std::wstring& name, REGSAM access, nuv::ScopedRegKey& key)
{
    std::vector<Value> values;
    if (walk.rules.keepValue)
    {
        for (Value& value : ReadValues(key.Get()))
        {
            if (walk.rules.keepValue(value.name, value.type))
                values.push_back(std::move(value));
        }
    }
    key.Reset();
    LSTATUS status = DeleteUnlinked(parent, name, true);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    {
        Trace(L"\"" + walk.path + L"\": the volatile key \"" + name + L"\" cannot be removed");
        // Not "missing": the walk would make a key where this one still is.
        return status == ERROR_KEY_DELETED ? ERROR_ACCESS_DENIED : status;
    }
    status = MakeKey(walk, parent, name, access, key);
    if (status != ERROR_SUCCESS)
        return status;
    nuv::ScopedRegKey writer;
    if (::RegOpenKeyExW(key.Get(), L"", REG_OPTION_OPEN_LINK, KEY_SET_VALUE, writer.Receive()) == ERROR_SUCCESS)
    {
        for (const Value& value : values)
            (void)::RegSetValueExW(writer.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                                   static_cast<DWORD>(value.data.size()));
    }
    Trace(L"\"" + walk.path + L"\": the volatile key \"" + name + L"\" is replaced by a lasting one");
    return ERROR_SUCCESS;
}

LSTATUS OpenOne(const Walk& walk, HKEY parent, const std::wstring& name, REGSAM access, nuv::ScopedRegKey& key)
{
    const bool reclaim = walk.elevated && walk.rules.reclaim;
    INuvKeyHold* const hold = HoldOf(walk);
    // Under a hold the key is the process's own before anything is asked of
    // it: until then its maker may change what any answer was drawn from.
    const bool takeFirst = reclaim && hold;
    LSTATUS status = ERROR_SUCCESS;
    if (takeFirst)
    {
        status = Reclaim(parent, name, hold->ShutDacl());
        if (status != ERROR_SUCCESS)
        {
            if (status != ERROR_FILE_NOT_FOUND)
                Trace(L"\"" + walk.path + L"\": \"" + name + L"\" cannot be taken; nothing is written there");
            return status;
        }
    }
    status = g_openKey(parent, name, REG_OPTION_OPEN_LINK, access, key.Receive());
    // A key its maker closed to everyone else is taken back first.
    if (status == ERROR_ACCESS_DENIED && reclaim && !takeFirst &&
        Reclaim(parent, name, walk.rules.newKeyDacl) == ERROR_SUCCESS)
        status = g_openKey(parent, name, REG_OPTION_OPEN_LINK, access, key.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    const LinkLook look = LookAt(parent, name, key.Get());
    if (look == LinkLook::unknown)
    {
        key.Reset();
        Trace(L"\"" + walk.path + L"\": whether \"" + name +
              L"\" is a registry link cannot be told; nothing is written there");
        return ERROR_ACCESS_DENIED;
    }
    if (look == LinkLook::link)
    {
        key.Reset();
        if (!walk.elevated)
        {
            Trace(L"\"" + walk.path + L"\": \"" + name + L"\" is a registry link; nothing is written through it");
            return ERROR_ACCESS_DENIED;
        }
        status = DeleteUnlinked(parent, name, false);
        if (status != ERROR_SUCCESS)
        {
            Trace(L"\"" + walk.path + L"\": the registry link \"" + name + L"\" cannot be removed");
            return status;
        }
        Trace(L"\"" + walk.path + L"\": the registry link \"" + name + L"\" is replaced by a key");
        return MakeKey(walk, parent, name, access, key);
    }
    if (takeFirst)
        hold->Keep(key.Get(), walk.rules.newKeyDacl);
    else if (reclaim)
    {
        // Taken back before it is asked whether it is volatile: a DACL that
        // lets Administrators read but not make subkeys would answer for it.
        // An owner that cannot be read is no owner to trust.
        std::wstring owner = L"an owner that cannot be read";
        if (!ReadOwnerOf(key.Get(), owner) || !NuvIsTrustedKeyOwner(owner))
        {
            status = Reclaim(parent, name, walk.rules.newKeyDacl);
            if (status != ERROR_SUCCESS)
            {
                key.Reset();
                Trace(L"\"" + walk.path + L"\": \"" + name + L"\", owned by " + owner + L", cannot be taken back");
                return status;
            }
            Trace(L"\"" + walk.path + L"\": \"" + name + L"\", owned by " + owner + L", is Administrators' again");
        }
    }
    if (walk.elevated && walk.rules.lasting && (walk.rules.create || hold))
    {
        const Volatility volatility = VolatilityOf(key.Get());
        if (volatility == Volatility::unknown)
        {
            key.Reset();
            Trace(L"\"" + walk.path + L"\": whether \"" + name +
                  L"\" outlasts a boot cannot be told; nothing is written there");
            return ERROR_ACCESS_DENIED;
        }
        if (volatility == Volatility::volatileKey)
            return ReplaceVolatile(walk, parent, name, access, key);
    }
    return ERROR_SUCCESS;
}
} // namespace

bool NuvIsTrustedKeyOwner(const std::wstring& ownerSid)
{
    for (const wchar_t* trusted : kTrustedOwners)
    {
        if (::CompareStringOrdinal(ownerSid.c_str(), -1, trusted, -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

bool NuvIsLastingKey(HKEY key)
{
    return VolatilityOf(key) == Volatility::lasting;
}

LSTATUS NuvTakeKey(HKEY key, const wchar_t* dacl)
{
    return Reclaim(key, std::wstring(), dacl);
}

std::wstring NuvKeyFullName(HKEY key)
{
    return KeyNtName(key);
}

void SetKeyOwnerReaderForTesting(NuvKeyOwnerReader reader)
{
    g_readOwner = reader ? reader : &ReadKeyOwner;
}

LSTATUS NuvOpenTrustedKey(HKEY root, const std::wstring& path, REGSAM access, HKEY* key)
{
    *key = nullptr;
    nuv::ScopedRegKey opened;
    // A user may make the key a link to one an administrator owns and the
    // user may write (the APO root takes every user's values): the link
    // itself, owned by its maker, is what is checked and read.
    const LSTATUS status =
        ::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, access | READ_CONTROL, opened.Receive());
    if (status != ERROR_SUCCESS)
        return status;
    std::wstring owner;
    if (!g_readOwner(opened.Get(), owner))
    {
        Trace(L"the owner of \"" + path + L"\" cannot be read; the key is not used");
        return ERROR_ACCESS_DENIED;
    }
    if (!NuvIsTrustedKeyOwner(owner))
    {
        Trace(L"\"" + path + L"\" is owned by " + owner + L", not by an administrator; the key is not used");
        return ERROR_ACCESS_DENIED;
    }
    *key = opened.Release();
    return ERROR_SUCCESS;
}

LSTATUS NuvSetKeyDacl(HKEY key, const wchar_t* dacl)
{
    std::wstring before;
    const bool known = ReadKeyOwner(key, before);
    const LSTATUS status = SetKeySecurityText(key, dacl, DACL_SECURITY_INFORMATION);
    if (status != ERROR_SUCCESS || !known)
        return status;
    // Wine gives a key whose DACL alone is set the token's primary group as
    // owner; Windows never touches the owner. Put back what it was, with the
    // DACL in the same call: Wine drops its protection when the owner alone
    // is set.
    nuv::ScopedRegKey again;
    std::wstring after;
    if (::RegOpenKeyExW(key, L"", REG_OPTION_OPEN_LINK, READ_CONTROL | WRITE_OWNER | WRITE_DAC, again.Receive()) ==
            ERROR_SUCCESS &&
        ReadKeyOwner(again.Get(), after) && after != before)
        (void)SetKeySecurityText(again.Get(), L"O:" + before + dacl,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    return status;
}

bool NuvIsElevatedProcess()
{
    if (g_readElevation)
        return g_readElevation();
    static const bool elevated = TokenIsElevated();
    return elevated;
}

void SetElevationReaderForTesting(NuvElevationReader reader)
{
    g_readElevation = reader;
}

LSTATUS NuvOpenSubkey(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key)
{
    return g_openKey(parent, name, options, access, key);
}

namespace
{
LSTATUS OpenNatively(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key)
{
    *key = nullptr;
    constexpr DWORD kKnownOptions = REG_OPTION_OPEN_LINK | REG_OPTION_BACKUP_RESTORE;
    if ((options & ~kKnownOptions) != 0)
        return ERROR_INVALID_PARAMETER;
    if (IsPredefinedKey(parent))
    {
        // The program's own paths only: a name read from the registry is
        // opened below a key the walk holds.
        if (name.find(L'\0') != std::wstring::npos)
            return ERROR_INVALID_NAME;
        return ::RegOpenKeyExW(parent, name.c_str(), options, access, key);
    }
    if (name.size() > 0x7FFF)
        return ERROR_INVALID_NAME;
    const NativeRegistry& native = Native();
    UNICODE_STRING counted;
    counted.Buffer = const_cast<wchar_t*>(name.data());
    counted.Length = counted.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    constexpr ULONG kOpenLink = 0x100; // OBJ_OPENLINK
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &counted,
                               OBJ_CASE_INSENSITIVE | ((options & REG_OPTION_OPEN_LINK) ? kOpenLink : 0), parent,
                               nullptr);
    HANDLE opened = nullptr;
    LONG status;
    if (native.openKeyEx)
        status = native.openKeyEx(&opened, access, &attributes, options & REG_OPTION_BACKUP_RESTORE);
    // Vista has no open with options; the take-ownership privilege still
    // grants WRITE_OWNER there.
    else if (native.openKey)
        status = native.openKey(&opened, access, &attributes);
    else
        return ERROR_PROC_NOT_FOUND;
    if (status < 0)
        return ErrorOf(status);
    *key = static_cast<HKEY>(opened);
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS NuvEnumerateSubkeyNames(HKEY key, std::vector<std::wstring>& names, size_t limit)
{
    names.clear();
    const auto enumerateKey = Native().enumerateKey;
    if (IsPredefinedKey(key) || !enumerateKey)
    {
        // RegEnumKeyExW counts the name it gives too.
        std::vector<wchar_t> name(256);
        for (DWORD index = 0; names.size() < limit; ++index)
        {
            DWORD length = static_cast<DWORD>(name.size());
            const LSTATUS status =
                ::RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS)
                return ERROR_SUCCESS;
            if (status != ERROR_SUCCESS)
                return status;
            names.emplace_back(name.data(), length);
        }
        return ERROR_SUCCESS;
    }
    // KEY_BASIC_INFORMATION: last write time, title index, the name's length
    // in bytes, then the name.
    constexpr int kKeyBasicInformation = 0;
    constexpr size_t kNameOffset = sizeof(LARGE_INTEGER) + 2 * sizeof(ULONG);
    constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);
    std::vector<BYTE> buffer(kNameOffset + 256 * sizeof(wchar_t));
    for (ULONG index = 0; names.size() < limit;)
    {
        ULONG size = 0;
        const LONG status =
            enumerateKey(key, index, kKeyBasicInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size);
        if (status == kNoMoreEntries)
            return ERROR_SUCCESS;
        if (status < 0 || size > buffer.size())
        {
            // A name longer than the buffer: the registry says how long.
            if (size > buffer.size() && buffer.size() < 0x20000)
            {
                buffer.resize(size);
                continue;
            }
            return ErrorOf(status < 0 ? status : static_cast<LONG>(0xC0000023));
        }
        ULONG length = 0;
        std::memcpy(&length, buffer.data() + sizeof(LARGE_INTEGER) + sizeof(ULONG), sizeof length);
        length = std::min<ULONG>(length, static_cast<ULONG>(buffer.size() - kNameOffset));
        names.emplace_back(reinterpret_cast<const wchar_t*>(buffer.data() + kNameOffset), length / sizeof(wchar_t));
        ++index;
    }
    return ERROR_SUCCESS;
}

void SetKeyOpenerForTesting(NuvKeyOpener opener)
{
    g_openKey = opener ? opener : &OpenNatively;
}

void SetKeyCreatorForTesting(NuvKeyCreator creator)
{
    g_createKey = creator ? creator : &::RegCreateKeyExW;
}

LSTATUS NuvOpenUnlinkedKey(HKEY base, const std::wstring& path, REGSAM access, const NuvUnlinkedKeyRules& rules,
                           HKEY* key)
{
    *key = nullptr;
    std::vector<std::wstring> names;
    for (size_t start = 0; start <= path.size();)
    {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (names.empty())
        return ::RegOpenKeyExW(base, L"", 0, access | KEY_QUERY_VALUE, key);

    const Walk walk{path, rules, NuvIsElevatedProcess()};
    // Every key is read for being a link; the owners, where they count,
    // through a handle of their own.
    const REGSAM walking = KEY_QUERY_VALUE;
    nuv::ScopedRegKey current;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const HKEY parent = current ? current.Get() : base;
        const REGSAM wanted = walking | (i + 1 == names.size() ? access : 0);
        nuv::ScopedRegKey next;
        LSTATUS status = OpenOne(walk, parent, names[i], wanted, next);
        if (status == ERROR_FILE_NOT_FOUND && rules.create)
            status = MakeKey(walk, parent, names[i], wanted, next);
        if (status != ERROR_SUCCESS)
        {
            if (INuvKeyHold* const hold = HoldOf(walk); hold && status != ERROR_FILE_NOT_FOUND)
                hold->Refuse(path, status);
            return status;
        }
        current = std::move(next);
    }
    *key = current.Release();
    return ERROR_SUCCESS;
}
