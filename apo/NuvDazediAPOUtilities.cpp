/*
 * Turns one endpoint GUID and one APO CLSID into the paths and object names that belong to them.
 * Init stores both and resolves the hosted key once; the getters then join strings from that
 * state, so Init has to run first and again for another endpoint. A technology's path is built on
 * the endpoint's path, so a hosted endpoint moves both below the plug-in key.
 */
#include "NuvDazediAPOUtilities.h"

#include "NuvHostedApo.h"
#include "NuvPAPOUTSRegPath.h"

namespace
{
constexpr wchar_t kApoSettingsRoot[] = L"Software\\Nuv Labs\\APO";
constexpr wchar_t kDataFolderPart[] = L"System32\\NuvLabs\\";
// The APO creates its meter objects under these names followed directly by
// the endpoint GUID text.
constexpr wchar_t kMeterBlockPrefix[] = L"Global\\NuvSharedMeterLevels";
constexpr wchar_t kMeterMutexPrefix[] = L"Global\\NuvSharedMeterLevelsMutex";
constexpr size_t kMaxObjectNameChars = 259;

struct TechnologyFolder
{
    int technologyId;
    // Index into kNuvApoTechnologyKeys, which holds the folder's name.
    NuvApoTechnologyKeyRow row;
};

// Ids 4 to 7 and 9 have no folder; 0 and 14 share one.
constexpr TechnologyFolder kTechnologyFolders[] = {
    {0, kApoKeyAmbivoHd},   {1, kApoKeyZyraHd},          {2, kApoKeyRdii},      {3, kApoKeyRdHeadphone},
    {8, kApoKeyGraphicEq},  {10, kApoKeySpheron},        {11, kApoKeyRdhpAndSpheron},
    {12, kApoKeyLevelWise}, {13, kApoKeyPeakRa},         {14, kApoKeyAmbivoHd}, {15, kApoKeyVxlPlus},
    {16, kApoKeyPeq51},     {17, kApoKeyHpf},            {18, kApoKeyRc3d},     {19, kApoKeyHl},
};

std::wstring ObjectName(const wchar_t* prefix, const std::wstring& guidText)
{
    std::wstring name = prefix + guidText;
    // With a braced GUID of 38 characters the longer prefix gives 32 + 38 = 70, so the cut does
    // not apply to such names.
    if (name.size() > kMaxObjectNameChars)
        name.resize(kMaxObjectNameChars);
    return name;
}
} // namespace

bool NuvDazediAPOUtilities::Init(const NuvGuidText& endpointGuid, const NuvGuidText& apoClsid)
{
    m_endpointGuid = endpointGuid;
    m_apoClsid = apoClsid;
    // Reads m_endpointGuid, so it must follow the assignments above.
    ResolveHostedKey();
    // False rules out only the data folder: the registry paths and meter names need just the
    // endpoint GUID.
    return m_apoClsid.IsSet();
}

void NuvDazediAPOUtilities::ResolveHostedKey()
{
    // Cleared before any early return, or a second Init could keep the previous endpoint's plug-in
    // key.
    m_hostedKey.clear();
    if (!m_endpointGuid.IsSet())
        return;
    std::wstring path;
    if (FindHostPluginKey(m_endpointGuid, path))
        m_hostedKey = std::move(path);
}

bool NuvDazediAPOUtilities::GetDataFolder(std::wstring& out) const
{
    if (!m_apoClsid.IsSet())
        return false;
    wchar_t windows[MAX_PATH];
    // On success the length excludes the terminating null; for a buffer too small it is the size
    // needed, hence the >= below.
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Without the Windows directory the folder would be relative, and the APO
    // library would be looked for below the current directory.
    if (length == 0 || length >= MAX_PATH)
        return false;
    out = std::wstring(windows, length) + L"\\" + kDataFolderPart + m_apoClsid.GetText() + L"\\";
    return true;
}

bool NuvDazediAPOUtilities::GetRegistryPath(std::wstring& out) const
{
    if (!m_hostedKey.empty())
    {
        out = m_hostedKey;
        return true;
    }
    if (!m_endpointGuid.IsSet())
        return false;
    out = std::wstring(kApoSettingsRoot) + L"\\" + m_endpointGuid.GetText();
    return true;
}

bool NuvDazediAPOUtilities::GetTechnologyName(int technologyId, std::wstring& out)
{
    out.clear();
    for (const TechnologyFolder& folder : kTechnologyFolders)
    {
        if (folder.technologyId == technologyId)
        {
            out = kNuvApoTechnologyKeys[folder.row].folder;
            return true;
        }
    }
    return false;
}

bool NuvDazediAPOUtilities::GetTechnologyRegistryPath(int technologyId, std::wstring& out) const
{
    if (!m_endpointGuid.IsSet())
        return false;
    // Gathered in locals because GetTechnologyName empties its argument even when it fails, while
    // out must stay as it was.
    std::wstring folder;
    std::wstring base;
    if (!GetTechnologyName(technologyId, folder) || !GetRegistryPath(base))
        return false;
    out = base + L"\\" + folder;
    return true;
}

bool NuvDazediAPOUtilities::GetMeterBlockNames(std::wstring& blockName, std::wstring& mutexName) const
{
    if (!m_endpointGuid.IsSet())
        return false;
    blockName = ObjectName(kMeterBlockPrefix, m_endpointGuid.GetText());
    mutexName = ObjectName(kMeterMutexPrefix, m_endpointGuid.GetText());
    return true;
}
