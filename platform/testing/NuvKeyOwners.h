#pragma once
// Owners for SetKeyOwnerReaderForTesting: Wine answers Administrators for
// every key, so a test that needs a key a user made names its owner here.
//
//   nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, &nuv::testing::OwnedByUser);
//
// And the registry links a user may lay below a key that lets users create
// subkeys, with the owners and paths that go with them, and keys whose names
// hold a NUL.

#include <windows.h>
#include <sddl.h>

#include <string>

#include "NuvScopedWin.h"

namespace nuv::testing
{
// A plain user's SID, as a key a standard user created carries.
inline constexpr const wchar_t* kUserSid = L"S-1-5-21-1004336348-1177238915-682003330-1001";

inline bool OwnedByUser(HKEY, std::wstring& owner)
{
    owner = kUserSid;
    return true;
}

inline bool OwnerUnreadable(HKEY, std::wstring&)
{
    return false;
}

// The owner a test wrote into the key's value "TestOwner" (which needs the key
// opened for query); unreadable without one.
inline bool OwnerFromTestValue(HKEY key, std::wstring& owner)
{
    wchar_t text[128] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = REG_NONE;
    if (::RegQueryValueExW(key, L"TestOwner", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    owner = text;
    return true;
}

// The NT path of HKEY_CURRENT_USER\relative (of the real one: a redirected
// HKLM has no NT path of its own to name). Empty when the user is unknown.
inline std::wstring CurrentUserNtPath(const std::wstring& relative)
{
    nuv::ScopedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return {};
    BYTE buffer[256] = {};
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size))
        return {};
    nuv::ScopedLocalMemory sid;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid,
                                  reinterpret_cast<LPWSTR*>(sid.Receive())))
        return {};
    return L"\\Registry\\User\\" + std::wstring(static_cast<const wchar_t*>(sid.Get())) + L"\\" + relative;
}

// root\path made a volatile link to the key of NT path target.
inline bool MakeRegistryLink(HKEY root, const std::wstring& path, const std::wstring& target)
{
    nuv::ScopedRegKey link;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK,
                          KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link.Receive(), nullptr) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(link.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                            reinterpret_cast<const BYTE*>(target.c_str()),
                            static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The NT path of the existing key root\path, wherever a redirect puts it (a
// link's target is named so). Empty when the key cannot be opened.
inline std::wstring RegistryNtPath(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return {};
    using QueryKey = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto queryKey = reinterpret_cast<QueryKey>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    constexpr int kKeyNameInformation = 3;
    BYTE buffer[4096] = {};
    ULONG size = 0;
    if (!queryKey || queryKey(key.Get(), kKeyNameInformation, buffer, sizeof buffer, &size) < 0)
        return {};
    const ULONG length = *reinterpret_cast<const ULONG*>(buffer);
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer + sizeof(ULONG)), length / sizeof(wchar_t));
}

// Gives the key an owner, as its maker would have (Wine keeps an owner set so,
// not one given at creation).
inline bool SetRegistryKeyOwner(HKEY root, const std::wstring& path, const wchar_t* ownerSid)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, WRITE_OWNER, key.Receive()) != ERROR_SUCCESS)
        return false;
    nuv::ScopedLocalMemory descriptor;
    const std::wstring sddl = std::wstring(L"O:") + ownerSid;
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
               sddl.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()),
               nullptr) &&
           ::RegSetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, descriptor.Get()) == ERROR_SUCCESS;
}

// Whether root\path itself is a registry link: a plain open of the path lands
// on another key than the link itself, or on none. Its values tell nothing:
// anyone who may set them may name one "SymbolicLinkValue".
inline bool IsRegistryLink(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    using QueryKey = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto queryKey = reinterpret_cast<QueryKey>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    const auto name = [queryKey](HKEY of) {
        BYTE buffer[4096] = {};
        ULONG size = 0;
        if (!queryKey || queryKey(of, 3 /* KeyNameInformation */, buffer, sizeof buffer, &size) < 0)
            return std::wstring();
        return std::wstring(reinterpret_cast<const wchar_t*>(buffer + sizeof(ULONG)),
                            *reinterpret_cast<const ULONG*>(buffer) / sizeof(wchar_t));
    };
    nuv::ScopedRegKey landed;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, landed.Receive()) != ERROR_SUCCESS)
        return true;
    return _wcsicmp(name(key.Get()).c_str(), name(landed.Get()).c_str()) != 0;
}

// Whether root\path is volatile (gone at the next boot): it refuses a lasting
// subkey. The probe made under a lasting key is deleted again.
inline bool IsVolatileRegistryKey(HKEY root, const std::wstring& path)
{
    const std::wstring probe = path + L"\\Lasting probe";
    nuv::ScopedRegKey key;
    const LSTATUS status = ::RegCreateKeyExW(root, probe.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_QUERY_VALUE, nullptr, key.Receive(), nullptr);
    key.Reset();
    if (status == ERROR_SUCCESS)
        ::RegDeleteKeyW(root, probe.c_str());
    return status == ERROR_CHILD_MUST_BE_VOLATILE;
}

// A key's name by its counted length, as the native registry calls take it,
// and the object attributes naming it below an open key.
struct CountedKeyName
{
    struct Counted
    {
        USHORT length, maximumLength;
        PWSTR buffer;
    };
    struct Attributes
    {
        ULONG length;
        HANDLE root;
        Counted* name;
        ULONG attributes;
        PVOID descriptor, qualityOfService;
    };

    explicit CountedKeyName(const std::wstring& name)
        : counted{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                  static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<PWSTR>(name.data())}
    {
    }
    Attributes Below(HANDLE parent, ULONG flags) { return {sizeof(Attributes), parent, &counted, flags, nullptr, nullptr}; }

    Counted counted;
};

// Makes root\parent\name, name taken by its counted length, so that it may
// hold a NUL as a user's key may (reg.exe and the Win32 calls take C strings
// and can make no such key). Volatile or lasting.
inline bool MakeKeyWithCountedName(HKEY root, const std::wstring& parent, const std::wstring& name, bool isVolatile)
{
    nuv::ScopedRegKey parentKey;
    if (::RegOpenKeyExW(root, parent.c_str(), 0, KEY_CREATE_SUB_KEY, parentKey.Receive()) != ERROR_SUCCESS)
        return false;
    CountedKeyName counted(name);
    CountedKeyName::Attributes attributes = counted.Below(parentKey.Get(), 0x40 /* OBJ_CASE_INSENSITIVE */);
    using CreateKey = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, CountedKeyName::Attributes*, ULONG, void*, ULONG, ULONG*);
    const auto createKey = reinterpret_cast<CreateKey>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtCreateKey")));
    HANDLE made = nullptr;
    ULONG disposition = 0;
    if (!createKey || createKey(&made, KEY_ALL_ACCESS, &attributes, 0, nullptr,
                                isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE, &disposition) < 0)
        return false;
    ::RegCloseKey(static_cast<HKEY>(made));
    return true;
}

// Deletes root\parent\name (a key with no subkeys), name taken by its
// counted length; true when it is gone, or was never there.
inline bool DeleteKeyWithCountedName(HKEY root, const std::wstring& parent, const std::wstring& name)
{
    nuv::ScopedRegKey parentKey;
    if (::RegOpenKeyExW(root, parent.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, parentKey.Receive()) != ERROR_SUCCESS)
        return true;
    CountedKeyName counted(name);
    CountedKeyName::Attributes attributes =
        counted.Below(parentKey.Get(), 0x140 /* OBJ_CASE_INSENSITIVE | OBJ_OPENLINK */);
    using OpenKey = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, CountedKeyName::Attributes*);
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto openKey = reinterpret_cast<OpenKey>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtOpenKey")));
    const auto deleteKey = reinterpret_cast<DeleteKey>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtDeleteKey")));
    HANDLE key = nullptr;
    if (!openKey || !deleteKey || openKey(&key, DELETE, &attributes) < 0)
        return true;
    const bool deleted = deleteKey(key) >= 0;
    ::RegCloseKey(static_cast<HKEY>(key));
    return deleted;
}

// Deletes the link itself: RegDeleteKey and RegDeleteTree would follow it.
inline bool DeleteRegistryLink(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey link;
    if (::RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, DELETE, link.Receive()) != ERROR_SUCCESS)
        return false;
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    return deleteKey && deleteKey(link.Get()) == 0;
}
} // namespace nuv::testing
