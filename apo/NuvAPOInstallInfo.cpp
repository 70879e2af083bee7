/*
 * Gathers which endpoints carry an APO controller and which APO libraries are present, and answers
 * questions about the two lists. Discover fills both from one enumerator; the version and status
 * getters only read what it left, so before the first Discover they report nothing installed.
 */
#include "NuvAPOInstallInfo.h"

#include "CVerInfo.h"
#include "NuvScopedWin.h"
#include "NuvUTSControllerEnumeratorPAPO.h"

namespace
{
// "GPAPO-AMHD" is shown as "AMHD".
std::wstring TechnologyShownName(const std::string& name)
{
    // Cuts at the first hyphen, whatever stands before it: "GPAPO-A-B" gives "A-B", and a name
    // without a hyphen stays whole.
    const size_t hyphen = name.find('-');
    return Utf8ToWide(hyphen == std::string::npos ? name : name.substr(hyphen + 1));
}
} // namespace

NuvAPOEndpointRecord NuvAPOInstallInfo::MakeEndpointRecord(NuvUTSControllerPAPO& controller)
{
    NuvAPOEndpointRecord record;
    // Set without a test, because the parameter's type already says that this is an APO
    // controller.
    record.apoFlag = true;
    (void)controller.GetDeviceId(record.deviceId);
    controller.GetName(record.name);
    NuvStringList technologies;
    (void)controller.GetTechnologyList(technologies);
    for (const std::string& technology : technologies)
        record.technologies.push_back(TechnologyShownName(technology));
    return record;
}

void NuvAPOInstallInfo::Discover()
{
    m_endpoints.clear();
    m_binaries.clear();
    // Declared before the enumerator and so destroyed after it, which keeps COM started while the
    // enumerator cleans up.
    nuv::ScopedCom com;

    NuvUTSControllerEnumeratorPAPO enumerator(m_dataFolder);
    std::vector<std::wstring> names;
    (void)enumerator.Enumerate(names, false);
    for (const std::wstring& name : names)
    {
        INuvUTSProcessController* found = nullptr;
        if (!enumerator.FindByName(name, found))
            continue;
        // Other kinds of controller fail the cast and are left out of the list.
        if (auto* controller = dynamic_cast<NuvUTSControllerPAPO*>(found))
            m_endpoints.push_back(MakeEndpointRecord(*controller));
    }

    std::vector<std::wstring> libraries;
    (void)enumerator.GetApoBinaryNames(libraries);
    for (const std::wstring& path : libraries)
    {
        NuvAPOBinaryRecord record;
        record.path = path;
        CVerInfo version;
        version.Load(path);
        (void)version.GetVersionText(record.versionText);
        // DWORD and uint32_t are different types on Windows, so the call fills these locals and
        // the fields are copied. If it fails, the record is still listed with its numbers at 0,
        // which Oldest ranks lowest.
        DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
        if (version.GetFixedVersion(productMs, productLs, fileMs, fileLs))
        {
            record.productVersionMs = productMs;
            record.productVersionLs = productLs;
            record.fileVersionMs = fileMs;
            record.fileVersionLs = fileLs;
        }
        m_binaries.push_back(std::move(record));
    }
}

// The Ms half holds major and minor, so 6.1.5 and 6.1.2 count as equal and the later in the list
// is taken. The pointer leads into m_binaries and holds until the next Discover; it is null for an
// empty list.
const NuvAPOBinaryRecord* NuvAPOInstallInfo::Oldest() const
{
    // Only major and minor count, and among equals the later file wins: the
    // report has always named the version this way.
    const NuvAPOBinaryRecord* oldest = nullptr;
    for (const NuvAPOBinaryRecord& record : m_binaries)
    {
        if (!oldest || record.productVersionMs <= oldest->productVersionMs)
            oldest = &record;
    }
    return oldest;
}

void NuvAPOInstallInfo::GetLowestVersion(uint32_t& productMs, uint32_t& productLs) const
{
    const NuvAPOBinaryRecord* oldest = Oldest();
    productMs = oldest ? oldest->productVersionMs : 0;
    productLs = oldest ? oldest->productVersionLs : 0;
}

void NuvAPOInstallInfo::GetVersionText(std::wstring& text) const
{
    const NuvAPOBinaryRecord* oldest = Oldest();
    text = oldest ? oldest->versionText : L"0.0.0.0";
}

bool NuvAPOInstallInfo::AnyEndpointHasApo() const
{
    // Endpoints alone don't count: without a library on disk the APO is reported as not installed.
    if (m_binaries.empty())
        return false;
    for (const NuvAPOEndpointRecord& record : m_endpoints)
    {
        if (record.apoFlag)
            return true;
    }
    return false;
}
