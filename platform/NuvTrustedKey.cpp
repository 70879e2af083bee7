#include "NuvTrustedKey.h"

#include <sddl.h>

#include <vector>

#include "NuvScopedWin.h"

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
