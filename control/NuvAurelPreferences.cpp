/*
 * Serves the user's settings in one of two modes: live, where each read or write goes to the
 * Windows profile functions on the INI file, or copy, where the file's bytes are parsed once into
 * a map that answers the reads. NuvAurelPreferences resolves the per-user folder, builds the INI
 * path from it and picks the mode when its Configure runs. The read-only flag and the folder
 * lookup therefore have to be set before that call, as an accessor already configured does not
 * follow them. An empty file path marks both copy mode and a folder that was not found, and it
 * turns every write into a no-op.
 */
#include "NuvAurelPreferences.h"

#include <shlobj.h>

#include <cwctype>

#include "NuvAtomicFile.h"

namespace
{
constexpr const wchar_t* kSection = L"GENERAL";
// Device ids are interface paths or braced GUIDs; this is the longest kept.
constexpr DWORD kDefaultDeviceChars = 1024;

bool ShellLocalAppData(std::wstring& folder, bool create)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                                  SHGFP_TYPE_CURRENT, path)))
        return false;
    folder = path;
    // A success code that comes with no path still counts as not found.
    return !folder.empty();
}
// Applied to the stored names and to the one looked for alike, which is what makes section and key
// matching ignore case.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The second search cannot fail once a first character was found. For L"  a b " first is 2 and the
// last match is 4, so 3 characters are kept, the inner blank included.
std::wstring Trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A profile file's bytes as text: UTF-16 or UTF-8 after their byte-order
// marks, else the ANSI code page, as WritePrivateProfileStringW writes a new file.
std::wstring ProfileText(const std::string& bytes)
{
    // Each character takes two bytes here, so an odd last byte is dropped: 7 bytes give (7 - 2) /
    // 2 = 2 characters.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    UINT codePage = CP_ACP;
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        codePage = CP_UTF8;
        start = 3;
    }
    // An empty file, or one holding only the mark, ends here, because MultiByteToWideChar treats a
    // zero length as an error.
    const int length = static_cast<int>(bytes.size() - start);
    if (length <= 0)
        return std::wstring();
    // One wchar_t per byte is enough room, since even a four-byte UTF-8 sequence becomes only two
    // units. The text is then cut to the count really written; a failed conversion returns 0 and
    // so leaves it empty.
    std::wstring text(static_cast<size_t>(length), L'\0');
    text.resize(static_cast<size_t>(
        ::MultiByteToWideChar(codePage, 0, bytes.data() + start, length, text.data(), length)));
    return text;
}

// The keys of every "[section]" of that name, the first of a name kept; a
// value's blanks are trimmed and one pair of enclosing quotes removed, as the
// profile calls read it.
std::map<std::wstring, std::wstring> ParseProfileSection(const std::wstring& text, const std::wstring& section)
{
    std::map<std::wstring, std::wstring> keys;
    const std::wstring wanted = Upper(section);
    bool inSection = false;
    for (size_t start = 0; start < text.size();)
    {
        // Either character ends a line, so "\r\n" yields an extra empty line, which is skipped
        // below for having no '='.
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == L'[')
        {
            // For "[GENERAL]" close is 8 and the 7 characters from index 1 are the name. Without a
            // closing bracket the rest of the line is taken as the name.
            const size_t close = line.find(L']');
            inSection = Upper(Trimmed(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1))) ==
                        wanted;
            continue;
        }
        // The first '=' splits the line; later ones belong to the value.
        const size_t equals = line.find(L'=');
        if (!inSection || equals == std::wstring::npos)
            continue;
        std::wstring value = Trimmed(line.substr(equals + 1));
        // The size test keeps a lone quote as it is. Blanks inside the quotes survive, because
        // trimming came first.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        keys.emplace(Upper(Trimmed(line.substr(0, equals))), value);
    }
    return keys;
}

// The profile-integer rule: an optional sign and decimal digits; a text that
// starts otherwise reads 0.
int ProfileInt(const std::wstring& text)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+'))
        ++at;
    // Unsigned, so that too many digits wrap instead of overflowing a signed value. L"-12x" stops
    // at the x with 12 and gives -12.
    unsigned value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
        value = value * 10u + static_cast<unsigned>(text[at] - L'0');
    return static_cast<int>(negative ? 0u - value : value);
}
} // namespace

void NuvUserPreferences::ConfigureCopy(const std::string& fileBytes, const std::wstring& section, HINSTANCE instance)
{
    // With no path the setters do nothing, and GetDefaultDevice stops before its profile call.
    m_filePath.clear();
    m_section = section;
    m_instance = instance;
    m_copy = true;
    m_copied = ParseProfileSection(ProfileText(fileBytes), section);
}

// Null in live mode too, so callers may ask without checking the mode. The pointer leads into
// m_copied and lasts only until the next Configure or ConfigureCopy.
const std::wstring* NuvUserPreferences::CopiedText(const wchar_t* key) const
{
    if (!m_copy || !key)
        return nullptr;
    const auto found = m_copied.find(Upper(key));
    return found == m_copied.end() ? nullptr : &found->second;
}

void NuvUserPreferences::Configure(const std::wstring& filePath, const std::wstring& section, HINSTANCE instance)
{
    m_filePath = filePath;
    m_section = section;
    m_instance = instance;
    // Leaves copy mode behind, so that no value of an earlier copy can hide what the file holds.
    m_copy = false;
    m_copied.clear();
}

bool NuvUserPreferences::GetInt(const wchar_t* key, int& value, int defaultValue) const
{
    value = defaultValue;
    if (m_copy)
    {
        // A key that is present but empty gives the default, while a text without leading digits,
        // such as "abc", gives 0.
        if (const std::wstring* text = CopiedText(key); text && !text->empty())
            value = ProfileInt(*text);
        return true;
    }
    if (!m_filePath.empty() && key)
        value = static_cast<int>(
            ::GetPrivateProfileIntW(m_section.c_str(), key, defaultValue, m_filePath.c_str()));
    return true;
}

void NuvUserPreferences::SetInt(const wchar_t* key, int value)
{
    // A null key must not get through: WritePrivateProfileStringW would delete the whole section.
    if (m_filePath.empty() || !key)
        return;
    ::WritePrivateProfileStringW(m_section.c_str(), key, std::to_wstring(value).c_str(), m_filePath.c_str());
}

bool NuvUserPreferences::GetDefaultDevice(std::wstring& device) const
{
    device.clear();
    // Finds something in copy mode only, where the empty path then ends the call. A longer text is
    // cut here, unlike in GetText.
    if (const std::wstring* text = CopiedText(kPrefDefaultDevice))
        device = text->substr(0, kDefaultDeviceChars);
    if (m_filePath.empty())
        return true;
    // The extra character is for the terminator, which the returned length leaves out.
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
    if (m_copy)
    {
        const std::wstring* copied = CopiedText(key);
        if (!copied || copied->size() > maxChars)
            return false;
        text = *copied;
        return true;
    }
    if (m_filePath.empty() || !key)
        return false;
    // A default no text of ours can be tells a missing key from an empty one.
    constexpr const wchar_t* kMissing = L"\x01";
    // Room for one character over the limit plus the terminator, so a text that is too long shows
    // itself instead of being cut to fit. With maxChars 4 the buffer takes 5 characters; a text of
    // 9 returns 5 and is refused.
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

// Destroys the accessor, so a pointer taken from GetUserPreferences before this call must not be
// used again.
void NuvAurelPreferences::ResetForTesting()
{
    NuvAurelPreferences& preferences = Instance();
    preferences.m_userPreferences.reset();
    preferences.m_folder.clear();
    preferences.m_subFolder.clear();
    preferences.m_lookup = nullptr;
    preferences.m_readOnly = false;
}

bool NuvAurelPreferences::GetFolder(std::wstring& folder)
{
    if (m_folder.empty())
    {
        std::wstring base;
        if (GetLocalAppData(base))
        {
            // Joined without a separator: the sub-folder has to start with its own backslash. The
            // result of creating it is not checked, so a true return means the path is known, not
            // that the folder exists.
            m_folder = base + m_subFolder;
            // Nested folders in one call; one that exists already is fine.
            if (!m_readOnly)
                ::SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
        }
    }
    folder = m_folder;
    return !folder.empty();
}

bool NuvAurelPreferences::GetLocalAppData(std::wstring& folder) const
{
    folder.clear();
    // A lookup that was set replaces the shell entirely and is not told of read-only mode.
    // Whatever a failed one left in folder is discarded.
    const bool found = m_lookup ? m_lookup(folder) : ShellLocalAppData(folder, !m_readOnly);
    if (!found)
        folder.clear();
    return !folder.empty();
}

void NuvAurelPreferences::Configure(const std::wstring& iniFileName, const std::wstring& subFolder,
                                    HINSTANCE instance)
{
    // Has to precede GetFolder, which would otherwise hand back the cached path built with the
    // previous sub-folder.
    m_folder.clear();
    m_subFolder = subFolder;
    // Without a per-user folder the INI path stays empty rather than becoming
    // "\<file>" at the root of whatever drive is current.
    std::wstring iniPath;
    if (GetFolder(iniPath))
        iniPath += L"\\" + iniFileName;
    // An existing accessor is configured again rather than replaced, so pointers already handed
    // out stay valid.
    if (!m_userPreferences)
        m_userPreferences = std::make_unique<NuvUserPreferences>();
    if (m_readOnly)
    {
        // A file that cannot be read, or is refused, reads as none.
        std::string bytes;
        if (iniPath.empty() || !nuv::ReadWholeFile(iniPath, bytes))
            bytes.clear();
        m_userPreferences->ConfigureCopy(bytes, kSection, instance);
        return;
    }
    m_userPreferences->Configure(iniPath, kSection, instance);
}

// A folder already found stays cached, so a new lookup reaches GetFolder only after the next
// Configure or reset.
void NuvAurelPreferences::SetLocalAppDataLookup(LocalAppDataLookup lookup)
{
    m_lookup = std::move(lookup);
}
