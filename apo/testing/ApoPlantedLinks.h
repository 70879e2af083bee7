#pragma once
// What a standard user can lay in the APO settings tree, for the tests of the
// elevated writers: the root lets users create keys, and a user owns what it
// creates, so it may take an endpoint key for its own, lay registry links
// below it, and make a technology template before provisioning does.
//
// Planted on the test process's redirected HKLM: the endpoint's key owned by
// a user, its "Spheron" key a link to the Image File Execution Options key of
// osk.exe (a "Debugger" value there runs a program of the user's as SYSTEM at
// the logon screen), its "Zyra HD" key a link to a key only administrators
// may write, and a "Spheron" template of the user's naming that debugger.

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "NuvKeyOwners.h"
#include "NuvScopedWin.h"

namespace apotest
{
inline const std::wstring kImageOptions = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
inline const std::wstring kHijacked = kImageOptions + L"\\osk.exe";
inline const std::wstring kAdministratorsOnly = L"Software\\Nuv Tests\\Administrators only";
inline const std::wstring kDebugger = L"C:\\users\\Public\\evil.exe";

class PlantedLinks
{
public:
    explicit PlantedLinks(const std::wstring& endpointGuid)
        : m_endpoint(std::wstring(L"Software\\Nuv Labs\\APO\\") + endpointGuid)
    {
        nuv::ScopedRegKey made;
        for (const std::wstring& path : {kImageOptions, m_endpoint})
            EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        made.Receive(), nullptr),
                      ERROR_SUCCESS);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kHijacked.c_str());
        const DWORD kept = 1;
        EXPECT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kAdministratorsOnly.c_str(), L"Kept", REG_DWORD, &kept,
                                    sizeof kept),
                  ERROR_SUCCESS);
        // The key the user took for its own, and its links.
        for (const wchar_t* folder : {L"Spheron", L"Zyra HD"})
        {
            const std::wstring path = m_endpoint + L"\\" + folder;
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
        }
        const std::wstring options = nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, kImageOptions);
        const std::wstring adminOnly = nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, kAdministratorsOnly);
        EXPECT_FALSE(options.empty() || adminOnly.empty());
        EXPECT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, Link(L"Spheron"), options + L"\\osk.exe"));
        EXPECT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, Link(L"Zyra HD"), adminOnly));
        EXPECT_TRUE(nuv::testing::SetRegistryKeyOwner(HKEY_LOCAL_MACHINE, m_endpoint, nuv::testing::kUserSid));
        // The template the user made.
        const std::wstring userTemplate = L"Software\\Nuv Labs\\APO\\Spheron";
        EXPECT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, userTemplate.c_str(), L"Debugger", REG_SZ, kDebugger.c_str(),
                                    DWORD((kDebugger.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_TRUE(nuv::testing::SetRegistryKeyOwner(HKEY_LOCAL_MACHINE, userTemplate, nuv::testing::kUserSid));
    }
    ~PlantedLinks()
    {
        // The links go before any tree is deleted: deleting down a tree
        // follows them.
        for (const wchar_t* folder : {L"Spheron", L"Zyra HD"})
            m_links.push_back(Link(folder));
        for (const std::wstring& link : m_links)
            if (nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, link))
                (void)nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, link);
        (void)nuv::testing::SetRegistryKeyOwner(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs\\APO\\Spheron", L"BA");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdministratorsOnly.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kHijacked.c_str());
    }
    PlantedLinks(const PlantedLinks&) = delete;
    PlantedLinks& operator=(const PlantedLinks&) = delete;

    // One more link, at path (whose parent exists), to the key only
    // administrators may write.
    void LinkToAdministratorsOnly(const std::wstring& path)
    {
        EXPECT_TRUE(nuv::testing::MakeRegistryLink(
            HKEY_LOCAL_MACHINE, path, nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, kAdministratorsOnly)));
        m_links.push_back(path);
    }

    std::wstring Link(const wchar_t* folder) const { return m_endpoint + L"\\" + folder; }
    const std::wstring& Endpoint() const { return m_endpoint; }

    // Nothing reached the keys the links point to.
    void ExpectTargetsUntouched() const
    {
        nuv::ScopedRegKey key;
        EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHijacked.c_str(), 0, KEY_READ, key.Receive()),
                  ERROR_FILE_NOT_FOUND)
            << "the links' target osk.exe was made";
        EXPECT_EQ(Values(kAdministratorsOnly), (std::map<std::wstring, DWORD>{{L"Kept", REG_DWORD}}));
        nuv::ScopedRegKey child;
        DWORD subkeys = 1;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAdministratorsOnly.c_str(), 0, KEY_READ, child.Receive()) ==
            ERROR_SUCCESS)
            (void)::RegQueryInfoKeyW(child.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(subkeys, 0u);
    }

    // Each value name of root\path with its type.
    static std::map<std::wstring, DWORD> Values(const std::wstring& path)
    {
        std::map<std::wstring, DWORD> values;
        nuv::ScopedRegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, key.Receive()) !=
            ERROR_SUCCESS)
            return values;
        for (DWORD i = 0;; ++i)
        {
            wchar_t name[512];
            DWORD length = 512, type = 0;
            if (::RegEnumValueW(key.Get(), i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            values[name] = type;
        }
        return values;
    }

private:
    std::wstring m_endpoint;
    std::vector<std::wstring> m_links;
};
} // namespace apotest
