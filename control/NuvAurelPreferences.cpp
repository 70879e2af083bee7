#include "NuvAurelPreferences.h"

#include <shlobj.h>

namespace
{
constexpr const wchar_t* kSection = L"GENERAL";
// Device ids are interface paths or braced GUIDs; this is the longest kept.
constexpr DWORD kDefaultDeviceChars = 1024;

bool ShellLocalAppData(std::wstring& folder)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                  path)))
        return false;
    folder = path;
    return !folder.empty();
}
} // namespace

void NuvUserPreferences::Configure(const std::wstring& filePath, const std::wstring& section, HINSTANCE instance)
{
    m_filePath = filePath;
    m_section = section;
    m_instance = instance;
}

bool NuvUserPreferences::GetInt(const wchar_t* key, int& value, int defaultValue) const
{
    value = defaultValue;
    if (!m_filePath.empty() && key)
        value = static_cast<int>(
            ::GetPrivateProfileIntW(m_section.c_str(), key, defaultValue, m_filePath.c_str()));
    return true;
}

void NuvUserPreferences::SetInt(const wchar_t* key, int value)
{
    if (m_filePath.empty() || !key)
        return;
    ::WritePrivateProfileStringW(m_section.c_str(), key, std::to_wstring(value).c_str(), m_filePath.c_str());
}

bool NuvUserPreferences::GetDefaultDevice(std::wstring& device) const
{
    device.clear();
    if (m_filePath.empty())
        return true;
    std::wstring buffer(kDefaultDeviceChars + 1, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(m_section.c_str(), kPrefDefaultDevice, L"", buffer.data(),
                                                    kDefaultDeviceChars + 1, m_filePath.c_str());
    device.assign(buffer.data(), length);
    return true;
}

void NuvUserPreferences::SetDefaultDevice(const std::wstring& device)
{
    if (m_filePath.empty())
        return;
    ::WritePrivateProfileStringW(m_section.c_str(), kPrefDefaultDevice, device.c_str(), m_filePath.c_str());
}

bool NuvUserPreferences::GetText(const wchar_t* key, std::wstring& text, DWORD maxChars) const
{
    text.clear();
    if (m_filePath.empty() || !key)
        return false;
    // A default no text of ours can be tells a missing key from an empty one.
    constexpr const wchar_t* kMissing = L"\x01";
    std::wstring buffer(size_t(maxChars) + 2, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(m_section.c_str(), key, kMissing, buffer.data(), maxChars + 2,
                                                    m_filePath.c_str());
    buffer.resize(length);
    if (buffer == kMissing || length > maxChars)
        return false;
    text = buffer;
    return true;
}

void NuvUserPreferences::SetText(const wchar_t* key, const std::wstring& text)
{
    if (m_filePath.empty() || !key)
        return;
    ::WritePrivateProfileStringW(m_section.c_str(), key, text.c_str(), m_filePath.c_str());
}

NuvAurelPreferences& NuvAurelPreferences::Instance()
{
    static NuvAurelPreferences preferences;
    return preferences;
}

void NuvAurelPreferences::ResetForTesting()
{
    NuvAurelPreferences& preferences = Instance();
    preferences.m_userPreferences.reset();
    preferences.m_folder.clear();
    preferences.m_subFolder.clear();
    preferences.m_lookup = nullptr;
}

bool NuvAurelPreferences::GetFolder(std::wstring& folder)
{
    if (m_folder.empty())
    {
        std::wstring base;
        const bool found = m_lookup ? m_lookup(base) : ShellLocalAppData(base);
        if (found && !base.empty())
        {
            m_folder = base + m_subFolder;
            // Nested folders in one call; one that exists already is fine.
            ::SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
        }
    }
    folder = m_folder;
    return !folder.empty();
}

void NuvAurelPreferences::Configure(const std::wstring& iniFileName, const std::wstring& subFolder,
                                    HINSTANCE instance)
{
    m_folder.clear();
    m_subFolder = subFolder;
    // Without a per-user folder the INI path stays empty rather than becoming
    // "\<file>" at the root of whatever drive is current.
    std::wstring iniPath;
    if (GetFolder(iniPath))
        iniPath += L"\\" + iniFileName;
    if (!m_userPreferences)
        m_userPreferences = std::make_unique<NuvUserPreferences>();
    m_userPreferences->Configure(iniPath, kSection, instance);
}

void NuvAurelPreferences::SetLocalAppDataLookup(LocalAppDataLookup lookup)
{
    m_lookup = std::move(lookup);
}
