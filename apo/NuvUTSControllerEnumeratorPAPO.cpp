/*
 * Turns the render endpoints that carry the APO into controllers held in a map. Enumerate runs
 * Rebuild when the map is empty or a refresh is asked for; Rebuild collects an endpoint's paths,
 * names and lists into one descriptor and hands it to a new controller. The Find methods search
 * that map and never rebuild it, so they find nothing before the first Enumerate. The pointers
 * they give out stay owned by the map and must not be kept across a refresh.
 */
#include "NuvUTSControllerEnumeratorPAPO.h"

#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInfo.h"
#include "NuvGuidText.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvScopedWin.h"

namespace
{
// The APO's technology ids (the values of "GPAPO-Current Tech") and the
// names the panels know them by.
struct TechnologyName
{
    int technologyId;
    const char* name;
};
constexpr TechnologyName kTechnologyNames[] = {
    {0, "GPAPO-AMHD"},      {2, "GPAPO-RDII"},      {3, "GPAPO-RDHP"},        {1, "GPAPO-ZYRAHD"},
    {10, "GPAPO-SPHR"},     {11, "GPAPO-RDSPHR"},   {8, "GPAPO-GEQ"},         {12, "GPAPO-Steadvol"},
    {13, "GPAPO-Peak-Ra"},  {14, "GPAPO-AMHD4"},    {15, "GPAPO-VXL+"},       {18, "GPAPO-RC3D"},
};

// Bits 0 to 2 of the feature value.
constexpr const char* kFeatureNames[] = {"GPAPO-GEQ", "GPAPO-Steadvol", "GPAPO-Peak-Ra"};
} // namespace

// The listing follows this order, not that of the name table. 17, 16 and 19 have no row there, so
// these 15 ids give 12 names.
const int kNuvEndpointTechnologyIds[15] = {0, 2, 3, 1, 10, 11, 8, 12, 13, 14, 15, 17, 16, 18, 19};

void BuildTechnologyList(const int* ids, size_t count, NuvStringList& out)
{
    out.clear();
    for (size_t i = 0; i < count; ++i)
    {
        // The whole table is scanned for each id: an id without a row adds nothing, and one with
        // two rows would add both names.
        for (const TechnologyName& row : kTechnologyNames)
        {
            if (row.technologyId == ids[i])
                out.push_back(row.name);
        }
    }
}

void ReadFeatureList(const std::wstring& registryPath, NuvStringList& out)
{
    out.clear();
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, registryPath.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return;
    static const NuvPropertyKeyText name(PROPERTYKEY{kNuvApoGlobalTechnology, 6});
    // Any type of up to 4 bytes counts; a shorter value leaves the high bits 0.
    DWORD features = 0;
    // On input this is the room in features: a longer value fails with ERROR_MORE_DATA and leaves
    // the list empty.
    DWORD size = sizeof features;
    if (::RegQueryValueExW(key.Get(), name.GetText().c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&features),
                           &size) != ERROR_SUCCESS)
        return;
    // A value of 5 (binary 101) gives "GPAPO-GEQ" and "GPAPO-Peak-Ra"; bits from 3 up are ignored.
    // The bound must match the length of kFeatureNames.
    for (DWORD bit = 0; bit < 3; ++bit)
    {
        if (features & (1u << bit))
            out.push_back(kFeatureNames[bit]);
    }
}

void ListApoBinaries(const std::wstring& folder, std::vector<std::wstring>& out)
{
    out.clear();
    WIN32_FIND_DATAW found{};
    nuv::ScopedHandleT<nuv::FindFileTraits> search(::FindFirstFileW((folder + L"*.dll").c_str(), &found));
    if (!search)
        return;
    // FindFirstFileW has already filled found with the first match, so it is stored before the
    // next is asked for.
    do
        out.push_back(folder + found.cFileName);
    while (::FindNextFileW(search.Get(), &found));
}

NuvUTSControllerEnumeratorPAPO::NuvUTSControllerEnumeratorPAPO(std::wstring dataFolder)
    : m_dataFolder(std::move(dataFolder))
{
    // ListApoBinaries joins folder and pattern as they are, so a missing backslash is added. An
    // empty folder stays empty, which tells Rebuild to ask the utilities for one.
    if (!m_dataFolder.empty() && m_dataFolder.back() != L'\\')
        m_dataFolder += L'\\';
}

NuvUTSControllerEnumeratorPAPO::~NuvUTSControllerEnumeratorPAPO()
{
    DeleteControllers(m_controllers);
}

bool NuvUTSControllerEnumeratorPAPO::Enumerate(std::vector<std::wstring>& names, bool refresh)
{
    names.clear();
    {
        nuv::ScopedCom com;
        if (m_controllers.empty() || refresh)
            Rebuild();
    }
    // A controller whose descriptor had no registry path has no device and so no name: it stays in
    // the map but is not listed.
    for (const auto& [id, controller] : m_controllers)
    {
        std::wstring name;
        controller->GetName(name);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return !names.empty();
}

void NuvUTSControllerEnumeratorPAPO::Rebuild()
{
    DeleteControllers(m_controllers);
    const NuvGuidText apoClsid(kNuvDazediApoClsid);
    // Active endpoints where the APO is the LFX or GFX effect, flagged, or
    // hosted by the codec vendor's APO.
    SelectedApoClsid = apoClsid;
    std::vector<NuvEndpointInfo> endpoints;
    (void)EnumerateRenderEndpoints(endpoints, false, NuvGuidText());

    NuvDazediAPOUtilities utilities;
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        (void)utilities.Init(endpoint.m_endpointGuid, apoClsid);
        // Made anew for each endpoint, so a query that fills in nothing leaves an empty field, not
        // the previous endpoint's value.
        NuvPAPODeviceInfo info;
        (void)utilities.GetRegistryPath(info.registryPath);
        (void)utilities.GetMeterBlockNames(info.meterBlockName, info.meterMutexName);
        // Once files are found the list is kept, across refreshes too; while it is empty, each
        // further endpoint tries again.
        if (m_apoBinaries.empty())
        {
            std::wstring folder = m_dataFolder;
            if (folder.empty())
                (void)utilities.GetDataFolder(folder);
            if (!folder.empty())
                ListApoBinaries(folder, m_apoBinaries);
        }
        BuildTechnologyList(kNuvEndpointTechnologyIds, std::size(kNuvEndpointTechnologyIds), info.technologyList);
        // An empty path would open HKEY_LOCAL_MACHINE itself.
        if (!info.registryPath.empty())
            ReadFeatureList(info.registryPath, info.featureList);
        info.name = endpoint.m_adapterName + L" - " + endpoint.m_description;
        info.deviceId = endpoint.m_endpointGuid.GetText();
        info.notifySupported = endpoint.m_hostedState == 1;

        auto controller = std::make_unique<NuvUTSControllerPAPO>();
        controller->Initialize(&info);
        // Should two endpoints give the same id, the later controller replaces the earlier.
        m_controllers[info.deviceId] = std::move(controller);
    }
}

bool NuvUTSControllerEnumeratorPAPO::FindByName(const std::wstring& name, INuvUTSProcessController*& out)
{
    // Endpoints may share a name: the first in device id order wins. Without a match out is left
    // as it was.
    for (const auto& [id, controller] : m_controllers)
    {
        std::wstring own;
        controller->GetName(own);
        if (own == name)
        {
            out = controller.get();
            return true;
        }
    }
    return false;
}

bool NuvUTSControllerEnumeratorPAPO::FindByDeviceId(const std::wstring& deviceId, NuvUTSControllerPAPO*& out)
{
    for (const auto& [id, controller] : m_controllers)
    {
        std::wstring own;
        // Compares the id the controller itself reports, so one without a device never matches,
        // even though the map has a key for it.
        if (controller->GetDeviceId(own) && own == deviceId)
        {
            out = controller.get();
            return true;
        }
    }
    return false;
}

bool NuvUTSControllerEnumeratorPAPO::GetApoBinaryNames(std::vector<std::wstring>& out)
{
    // Filled by Rebuild, so this is empty until an Enumerate has found an endpoint and files.
    out = m_apoBinaries;
    return !out.empty();
}
