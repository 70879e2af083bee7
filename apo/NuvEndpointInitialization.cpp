#include "NuvEndpointInitialization.h"

#include <sddl.h>

#include <algorithm>
#include <iterator>

#include "CVerInfo.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvModulePath.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"
#include "NuvWriteApoValue.h"

const wchar_t* const kNuvApoAdministeredKeys[4] = {L"Devices", L"Nuv Aurel Sound", L"Nuv Aurel Voice",
                                                   L"Nuv Aurel Voice Pro"};

namespace
{
constexpr wchar_t kStampName[] = L"NuvEndpointIsInitialized";
constexpr wchar_t kRenderEndpoints[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render";

uint32_t g_programVersion = 0;
bool g_overwrite = false;

// Also for listing the subkeys whose rights are set below it. A link at the
// root's path (an old install, an administrator's mistake) would take the
// rights to its target.
LSTATUS OpenRootForDac(HKEY* key)
{
    return NuvOpenApoKey(kNuvApoSettingsRoot, WRITE_DAC | READ_CONTROL | KEY_ENUMERATE_SUB_KEYS, true, key);
}
NuvApoRootDacOpener g_openRootForDac = &OpenRootForDac;

// The technology template keys below the root, in copying order, and the
// technology ids that name the matching keys of an endpoint.
struct TechnologyTemplate
{
    int technologyId;
    NuvApoTechnologyKeyRow key;
};
constexpr TechnologyTemplate kTemplates[] = {
    {0, kApoKeyAmbivoHd},  {1, kApoKeyZyraHd},          {2, kApoKeyRdii},      {3, kApoKeyRdHeadphone},
    {10, kApoKeySpheron},  {11, kApoKeyRdhpAndSpheron}, {8, kApoKeyGraphicEq}, {13, kApoKeyPeakRa},
    {12, kApoKeyLevelWise}, {15, kApoKeyVxlPlus},       {16, kApoKeyPeq51},    {17, kApoKeyHpf},
    {18, kApoKeyRc3d},     {19, kApoKeyHl},
};

const std::wstring& TechnologyValueName()
{
    static const NuvPropertyKeyText name(PROPERTYKEY{kNuvApoGlobalTechnology, 5});
    return name.GetText();
}

// The DACL of each direct subkey of the root, held as root: setting a key's
// DACL pushes nothing into its existing subkeys. A key whose DACL cannot be
// set keeps the one it has. Under a hold the rights are the hold's to give,
// when it ends.
void ApplySubkeyDacls(HKEY root, NuvApoTreeHold* hold)
{
    // Each name by its counted length: a user may make a subkey whose name
    // holds a NUL, which as a C string would name another key.
    std::vector<std::wstring> names;
    if (NuvEnumerateSubkeyNames(root, names) != ERROR_SUCCESS)
        return;
    for (const std::wstring& name : names)
    {
        // A user may have made the subkey a link to any key: the link itself
        // takes the rights, not a key of the user's choosing.
        nuv::ScopedRegKey subkey;
        if (NuvOpenSubkey(root, name, REG_OPTION_OPEN_LINK, WRITE_DAC | READ_CONTROL, subkey.Receive()) !=
            ERROR_SUCCESS)
            continue;
        const wchar_t* const dacl = IsApoEndpointKeyName(name) ? kNuvApoEndpointKeyDacl : kNuvApoOtherKeyDacl;
        if (hold)
            hold->Keep(subkey.Get(), dacl);
        else
            (void)NuvSetKeyDacl(subkey.Get(), dacl);
    }
}

bool KeyExists(const wchar_t* path)
{
    nuv::ScopedRegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS;
}

// A 4-byte value of any type; 0 when missing, the high bytes 0 when shorter.
DWORD ReadFourBytes(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

LSTATUS WriteDword(HKEY key, const std::wstring& path, const std::wstring& name, DWORD value)
{
    return NuvWriteApoValue(key, path, name, REG_DWORD, &value, sizeof value);
}
} // namespace

uint32_t MakeProgramVersion(DWORD productVersionMs, DWORD productVersionLs)
{
    return (HIWORD(productVersionMs) & 0xFFu) << 24 | (LOWORD(productVersionMs) & 0xFFu) << 16 |
           (HIWORD(productVersionLs) & 0xFFu) << 8 | (LOWORD(productVersionLs) & 0xFFu);
}

uint32_t GetProgramVersion()
{
    return g_programVersion;
}

void SetApoRootDacOpenerForTesting(NuvApoRootDacOpener opener)
{
    g_openRootForDac = opener ? opener : &OpenRootForDac;
}

void CreateAdministeredApoKeys()
{
    // A key a standard user makes is its own, and its readers ignore it.
    if (!NuvIsElevatedProcess())
        return;
    nuv::ScopedRegKey root;
    if (NuvOpenApoKey(kNuvApoSettingsRoot, KEY_QUERY_VALUE, true, root.Receive()) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> names(std::begin(kNuvApoAdministeredKeys), std::end(kNuvApoAdministeredKeys));
    for (const TechnologyTemplate& row : kTemplates)
        names.push_back(kNuvApoTechnologyKeys[row.key].folder);
    for (const std::wstring& name : names)
    {
        nuv::ScopedRegKey key;
        (void)NuvOpenApoKey(root.Get(), kNuvApoSettingsRoot, name, KEY_QUERY_VALUE, true, key.Receive());
    }
}

bool InitializeAPOEndpoints(bool overwrite, bool force)
{
    g_programVersion = 0;
    const std::wstring module = nuv::GetModulePath(nullptr);
    if (!module.empty())
    {
        CVerInfo version;
        version.Load(module);
        DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
        if (version.GetFixedVersion(productMs, productLs, fileMs, fileLs))
            g_programVersion = MakeProgramVersion(productMs, productLs);
    }
    g_overwrite = overwrite;

    if (NuvApoTreeHold* const hold = NuvApoTreeHold::Current())
    {
        // The hold has shut the root; giving it its rights now would open
        // the tree to every user while the work goes on.
        nuv::ScopedRegKey root;
        const LSTATUS status = NuvOpenApoKey(kNuvApoSettingsRoot, KEY_ENUMERATE_SUB_KEYS, false, root.Receive());
        if (status != ERROR_SUCCESS)
        {
            ::SetLastError(static_cast<DWORD>(status));
            return false;
        }
        ApplySubkeyDacls(root.Get(), hold);
    }
    else
    {
        nuv::ScopedRegKey root;
        const LSTATUS status = g_openRootForDac(root.Receive());
        if (status == ERROR_SUCCESS)
        {
            const LSTATUS applied = NuvSetKeyDacl(root.Get(), kNuvApoRootDacl);
            if (applied != ERROR_SUCCESS)
            {
                ::SetLastError(static_cast<DWORD>(applied));
                return false;
            }
            ApplySubkeyDacls(root.Get(), nullptr);
        }
        // An unelevated caller may not change the rights, yet may use a tree
        // that exists.
        else if (status != ERROR_ACCESS_DENIED || !KeyExists(kNuvApoSettingsRoot))
        {
            ::SetLastError(static_cast<DWORD>(status));
            return false;
        }
    }
    return InitializeEndpointKeys(force);
}

bool InitializeEndpointKeys(bool force)
{
    nuv::ScopedCom com;
    // Every endpoint Windows knows, whatever it carries: the APO may be added
    // to any of them later.
    SelectedApoClsid = NuvGuidText();
    std::vector<NuvEndpointInfo> endpoints;
    const HRESULT hr = EnumerateRenderEndpoints(endpoints, true, NuvGuidText());
    if (FAILED(hr))
    {
        ::SetLastError(static_cast<DWORD>(hr));
        return false;
    }
    return InitializeEndpointKeyIfNeeded(endpoints, force);
}

bool InitializeEndpointKeyIfNeeded(const std::vector<NuvEndpointInfo>& endpoints, bool force)
{
    // Creating endpoint keys needs KEY_CREATE_SUB_KEY on the handle they are
    // created under.
    nuv::ScopedRegKey root;
    constexpr REGSAM kRootRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_CREATE_SUB_KEY;
    if (NuvOpenApoKey(kNuvApoSettingsRoot, kRootRights, false, root.Receive()) != ERROR_SUCCESS)
        return true;
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        if (endpoint.m_hostedState == 1)
            continue;
        const std::wstring& name = endpoint.m_endpointGuid.GetText();
        if (name.empty())
            continue;
        bool needed = true;
        nuv::ScopedRegKey key;
        const LSTATUS opened =
            NuvOpenApoKey(root.Get(), kNuvApoSettingsRoot, name, KEY_QUERY_VALUE | KEY_SET_VALUE, false, key.Receive());
        if (opened == ERROR_SUCCESS)
            needed = ReadFourBytes(key.Get(), kStampName) < GetProgramVersion();
        // The creator may set its new key's rights, elevated or not: it is
        // made with them, before anything is written there.
        else if (opened == ERROR_FILE_NOT_FOUND)
            (void)NuvOpenApoKey(root.Get(), kNuvApoSettingsRoot, name, KEY_QUERY_VALUE | KEY_SET_VALUE, true,
                                key.Receive());
        if (needed || force)
            InitializeEndpointKey(endpoint.m_endpointGuid, ReadEndpointTechnologyValue(endpoint.m_endpointGuid));
    }
    return true;
}

DWORD ReadEndpointTechnologyValue(const NuvGuidText& endpointGuid)
{
    nuv::ScopedRegKey render;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRenderEndpoints, 0, KEY_QUERY_VALUE, render.Receive()) != ERROR_SUCCESS)
        return 0;
    nuv::ScopedRegKey fx;
    const std::wstring path = endpointGuid.GetText() + L"\\FxProperties";
    if (::RegOpenKeyExW(render.Get(), path.c_str(), 0, KEY_QUERY_VALUE, fx.Receive()) != ERROR_SUCCESS)
        return 0;
    return ReadFourBytes(fx.Get(), TechnologyValueName().c_str());
}

void InitializeEndpointKey(const NuvGuidText& endpointGuid, DWORD technologyValue)
{
    NuvDazediAPOUtilities utilities;
    if (!utilities.Init(endpointGuid, NuvGuidText(kNuvDazediApoClsid)))
        return;
    // Only the endpoint's own key below the root: the codec vendor's plug-in
    // key of a hosted endpoint belongs to the vendor.
    std::wstring path;
    if (!utilities.GetRegistryPath(path) || path != std::wstring(kNuvApoSettingsRoot) + L"\\" + endpointGuid.GetText())
        return;

    {
        nuv::ScopedRegKey endpointKey;
        nuv::ScopedRegKey root;
        if (NuvOpenApoKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE, true, endpointKey.Receive()) == ERROR_SUCCESS &&
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, 0, KEY_QUERY_VALUE, root.Receive()) ==
                ERROR_SUCCESS)
        {
            CopyMissingValues(endpointKey.Get(), path, root.Get());
            // Stamped before the technology keys are filled. Never a volatile
            // key, which a user may have made so and which is gone at the
            // next boot: its stamp would stop every start until then from
            // setting it up. An elevated start has made it lasting.
            if (NuvIsLastingKey(endpointKey.Get()))
                (void)WriteDword(endpointKey.Get(), path, kStampName, GetProgramVersion());
            if (technologyValue != 0)
                (void)WriteDword(endpointKey.Get(), path, TechnologyValueName(), technologyValue);
        }
    }

    for (const TechnologyTemplate& row : kTemplates)
    {
        std::wstring technologyPath;
        if (!utilities.GetTechnologyRegistryPath(row.technologyId, technologyPath))
            continue;
        nuv::ScopedRegKey technologyKey;
        if (NuvOpenApoKey(technologyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, true, technologyKey.Receive()) !=
            ERROR_SUCCESS)
            continue;
        // Only a template an administrator made: a user may make a missing
        // one, and its values would land in every endpoint's key.
        const std::wstring templatePath =
            std::wstring(kNuvApoSettingsRoot) + L"\\" + kNuvApoTechnologyKeys[row.key].folder;
        nuv::ScopedRegKey templateKey;
        if (NuvOpenTrustedKey(HKEY_LOCAL_MACHINE, templatePath, KEY_READ, templateKey.Receive()) == ERROR_SUCCESS)
            CopyMissingValues(technologyKey.Get(), technologyPath, templateKey.Get());
    }
}

void CopyMissingValues(HKEY destination, const std::wstring& destinationPath, HKEY source)
{
    CopyRegistryValues(destination, destinationPath, source, g_overwrite);
}

void CopyRegistryValues(HKEY destination, const std::wstring& destinationPath, HKEY source, bool overwrite)
{
    // Sized and counted from the key itself: every value is copied, however
    // long its name or data, and values written to the key meanwhile are
    // not chased.
    DWORD count = 0, longestName = 0, longestData = 0;
    if (::RegQueryInfoKeyW(source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                           &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<wchar_t> name(longestName + 1, L'\0');
    std::vector<BYTE> data(longestData + 1, 0);
    int regrown = 0;
    for (DWORD index = 0; index < count;)
    {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        const LSTATUS status =
            ::RegEnumValueW(source, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
        if (status == ERROR_MORE_DATA)
        {
            // A value written since the key was sized: grow and read it again.
            if (++regrown <= 4)
            {
                name.resize(name.size() * 2);
                data.resize(std::max<size_t>(data.size() * 2, dataSize));
                continue;
            }
            // One that keeps outgrowing the buffer costs only itself.
            regrown = 0;
            ++index;
            continue;
        }
        // Anything else answers every later index alike: a key deleted while
        // it is open (an uninstall removing a template folder) gives
        // ERROR_KEY_DELETED, and a handle without KEY_QUERY_VALUE
        // ERROR_ACCESS_DENIED, for each one.
        if (status != ERROR_SUCCESS)
            return;
        regrown = 0;
        ++index;
        const bool present =
            ::RegQueryValueExW(destination, name.data(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        if (!present || overwrite)
            (void)NuvWriteApoValue(destination, destinationPath, name.data(), type, data.data(), dataSize);
    }
}
