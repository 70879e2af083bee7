/*
 * Checks the text of the diagnostic report and the command line switch that asks for it.
 * Hand-written endpoint and library records stand in for a real installation and become visible
 * only once Discover has run. The report writer runs Discover itself, so only tests that question
 * the install info directly must call it first. Reports go either to a file, compared byte for
 * byte with a golden file, or to a string that is searched for a passage.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "NuvAPODiagnosticReport.h"
#include "NuvAPOInstallInfo.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvUTSControllerPAPO.h"

namespace
{
// An installation made of hand-written records.
class RecordedInstallInfo : public NuvAPOInstallInfo
{
public:
    RecordedInstallInfo(std::vector<NuvAPOEndpointRecord> endpoints, std::vector<NuvAPOBinaryRecord> binaries)
        : m_givenEndpoints(std::move(endpoints)), m_givenBinaries(std::move(binaries))
    {
    }
    // Copies the given records instead of moving them, so a repeated call yields the same
    // installation.
    void Discover() override
    {
        ++discovered;
        m_endpoints = m_givenEndpoints;
        m_binaries = m_givenBinaries;
    }
    // Shows whether a report got as far as discovery: 1 after a written report, 0 when its file
    // could not be made.
    int discovered = 0;

private:
    std::vector<NuvAPOEndpointRecord> m_givenEndpoints;
    std::vector<NuvAPOBinaryRecord> m_givenBinaries;
};

class TextSink : public INuvReportSink
{
public:
    // The parameter hides the member of the same name, hence the this->.
    void Write(const std::wstring& text) override { this->text += text; }
    std::wstring text;
};

NuvAPOBinaryRecord Library(const std::wstring& path, WORD major, WORD minor, WORD build, WORD patch)
{
    NuvAPOBinaryRecord record;
    record.path = path;
    record.versionText = std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build) +
                         L"." + std::to_wstring(patch);
    record.productVersionMs = MAKELONG(minor, major);
    record.productVersionLs = MAKELONG(patch, build);
    record.fileVersionMs = record.productVersionMs;
    // The last part is 17 whatever the patch, so code that took the file version for the product
    // version would return a different low DWORD.
    record.fileVersionLs = MAKELONG(17, build);
    return record;
}

const std::wstring kFolder = L"C:\\windows\\system32\\NuvLabs\\{176F4E15-8F7C-4833-ADED-81FAE8CCD186}\\";

// Binary mode keeps line ends and UTF-8 bytes as they are on disk. A file that cannot be opened
// reads as an empty string.
std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Report(NuvAPOInstallInfo& info, const wchar_t* name)
{
    const nuv::testing::ScratchFolder folder(L"report");
    const std::wstring file = folder.File(name);
    WriteAPODiagnosticReport(file, info);
    return ReadBytes(file);
}
} // namespace

TEST(DiagnosticReport, NothingInstalled)
{
    RecordedInstallInfo info({}, {});
    // The golden path is relative, so the tests must be started from the folder that contains
    // "tests".
    EXPECT_EQ(Report(info, L"empty.txt"), ReadBytes(L"tests\\data\\report-not-installed.txt"));
    EXPECT_EQ(info.discovered, 1);
}

TEST(DiagnosticReport, EndpointsLibrariesAndANonAsciiName)
{
    NuvAPOEndpointRecord speakers{true, L"{AAAAAAAA-0000-0000-0000-000000000001}", L"Null Audio Device - Out: nulltwo",
                                  {L"A", L"B"}};
    // The name needs two-byte and three-byte UTF-8 sequences, and the empty list covers an
    // endpoint without technologies.
    NuvAPOEndpointRecord headphones{true, L"{BBBBBBBB-0000-0000-0000-000000000002}",
                                    L"Haut-parleurs \u00C9couteurs \u2013 \u97F3\u58F0", {}};
    NuvAPOEndpointRecord plain{false, L"{CCCCCCCC-0000-0000-0000-000000000003}", L"Out: default", {L"GEQ"}};
    RecordedInstallInfo info({speakers, headphones, plain},
                             {Library(kFolder + L"kvxapo64.dll", 2, 0, 5, 0), Library(L"kvxhelper.dll", 2, 0, 9, 0)});
    // The golden file is UTF-8 with CR LF.
    EXPECT_EQ(Report(info, L"full.txt"), ReadBytes(L"tests\\data\\report-endpoints.txt"));
}

TEST(DiagnosticReport, LibrariesWithoutEndpointsAreNotAnInstallation)
{
    RecordedInstallInfo info({}, {Library(kFolder + L"kvxapo64.dll", 1, 2, 3, 4)});
    TextSink sink;
    WriteAPODiagnosticReport(info, sink);
    // The library is listed by file name alone, without its folder, and its presence does not
    // change the status.
    EXPECT_NE(sink.text.find(L"APO Status: _NOT_ INSTALLED\n\nAPO Binaries Discovered (1.2.3.4):\n"
                             L"    kvxapo64.dll 1.2.3.4\n\nEndpoint(s) Found: 0\n"),
              std::wstring::npos)
        << testing::PrintToString(sink.text);

    // And endpoints without a library neither.
    RecordedInstallInfo noLibrary({NuvAPOEndpointRecord{true, L"{A}", L"x", {}}}, {});
    // No report is written here, so the records must be loaded by hand. The endpoint's flag is
    // set, yet without a library it does not count.
    noLibrary.Discover();
    EXPECT_FALSE(noLibrary.AnyEndpointHasApo());
}

TEST(DiagnosticReport, TheOldestLibraryByMajorAndMinorNamesTheVersion)
{
    const struct
    {
        std::vector<NuvAPOBinaryRecord> libraries;
        const wchar_t* shown;
    } cases[] = {
        {{Library(L"a.dll", 2, 1, 0, 0), Library(L"b.dll", 2, 0, 5, 0)}, L"2.0.5.0"},
        // Among equal major and minor the later file wins, whatever its build.
        {{Library(L"a.dll", 2, 0, 5, 0), Library(L"b.dll", 2, 0, 9, 0)}, L"2.0.9.0"},
        {{Library(L"a.dll", 2, 0, 9, 0), Library(L"b.dll", 2, 0, 5, 0), Library(L"c.dll", 3, 0, 0, 0)}, L"2.0.5.0"},
        {{}, L"0.0.0.0"},
    };
    for (const auto& c : cases)
    {
        RecordedInstallInfo info({}, c.libraries);
        info.Discover();
        std::wstring text;
        info.GetVersionText(text);
        EXPECT_EQ(text, c.shown);
        // Start at 1, so that the zeros expected for an empty list must really have been written.
        uint32_t high = 1, low = 1;
        info.GetLowestVersion(high, low);
        // Finds the library by the expected text, so the numbers are checked against the same file
        // that names the version. It stays null for the empty list.
        const NuvAPOBinaryRecord* oldest = nullptr;
        for (const NuvAPOBinaryRecord& library : c.libraries)
            oldest = library.versionText == c.shown ? &library : oldest;
        EXPECT_EQ(high, oldest ? oldest->productVersionMs : 0u);
        EXPECT_EQ(low, oldest ? oldest->productVersionLs : 0u);
    }
}

TEST(DiagnosticReport, EachEndpointShowsOnlyItsOwnTechnologies)
{
    NuvPAPODeviceInfo first;
    first.name = L"First";
    first.registryPath = L"Software\\Nuv Tests\\report-first";
    first.deviceId = L"{AAAAAAAA-0000-0000-0000-000000000001}";
    // Only a leading "GPAPO-" is cut off: "GPAPO-Peak-Ra" becomes "Peak-Ra" with its own hyphen
    // kept, and "PLAIN" passes unchanged.
    first.technologyList = {"GPAPO-A", "GPAPO-B", "GPAPO-Peak-Ra", "PLAIN"};
    // The copy keeps the device ID and registry path, so technologies looked up by either of them
    // would be mixed up between the two endpoints.
    NuvPAPODeviceInfo second = first;
    second.name = L"Second";
    second.technologyList = {"GPAPO-C"};

    NuvUTSControllerPAPO a, b;
    // Both controllers are initialized before either record is made. A list shared between them
    // would then show the second device's technologies in the first record.
    a.Initialize(&first);
    b.Initialize(&second);
    const NuvAPOEndpointRecord ra = NuvAPOInstallInfo::MakeEndpointRecord(a);
    const NuvAPOEndpointRecord rb = NuvAPOInstallInfo::MakeEndpointRecord(b);
    EXPECT_EQ(ra.technologies, (std::vector<std::wstring>{L"A", L"B", L"Peak-Ra", L"PLAIN"}));
    EXPECT_EQ(rb.technologies, (std::vector<std::wstring>{L"C"}));
    EXPECT_EQ(ra.deviceId, first.deviceId);
    EXPECT_EQ(rb.name, L"Second");
    EXPECT_TRUE(ra.apoFlag);

    RecordedInstallInfo info({ra, rb}, {Library(L"x.dll", 1, 0, 0, 0)});
    TextSink sink;
    WriteAPODiagnosticReport(info, sink);
    // The passage runs from the end of the first endpoint's block through the second's, which
    // proves both the separation and the order.
    EXPECT_NE(sink.text.find(L"      Allowed Tech: A, B, Peak-Ra, PLAIN\n\n  {AAAAAAAA-0000-0000-0000-000000000001} *\n"
                             L"      Name:         Second\n      Nuv APO:      YES\n      Allowed Tech: C\n"),
              std::wstring::npos)
        << testing::PrintToString(sink.text);
}

TEST(DiagnosticReport, AFileThatCannotBeMadeGetsNoReport)
{
    RecordedInstallInfo info({}, {});
    const nuv::testing::ScratchFolder folder(L"report");
    // The parent folder does not exist, so creating the file fails.
    const std::wstring file = folder.File(L"no-such-folder\\report.txt");
    WriteAPODiagnosticReport(file, info);
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // Zero means the file is opened before discovery starts, and discovery is skipped when that
    // fails.
    EXPECT_EQ(info.discovered, 0);
}

TEST(DiagnosticSwitch, TheLastSwitchDecides)
{
    // Position matters: "/h /d=C:\\report.txt" asks for a report, but "/d /h" does not because /h
    // comes last. Spaces and quotes around the file name are removed, and an empty name still
    // counts as the switch.
    const struct
    {
        const wchar_t* line;
        bool isSwitch;
        const wchar_t* file;
    } cases[] = {
        {L"/d", true, L""},
        {L"/d ", true, L""},
        {L"/h /d=C:\\report.txt", true, L"C:\\report.txt"},
        {L"/d=  report.txt  ", true, L"report.txt"},
        {L"/d=\"C:\\a b.txt\"", true, L"C:\\a b.txt"},
        {L"/d=", true, L""},
        {L"/d /h", false, L""},
        {L"/dx", false, L""},
        {L"/f=d", false, L""},
        {L"", false, L""},
        {L"d=report.txt", false, L""},
        // A path with forward slashes ends the switch at its last one.
        {L"/d=C:/tmp/report.txt", false, L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        // A leftover value must be replaced on every outcome, including lines that are not the
        // switch.
        std::wstring file = L"stale";
        EXPECT_EQ(ParseDiagnosticSwitch(c.line, file), c.isSwitch);
        EXPECT_EQ(file, c.file);
    }
    EXPECT_FALSE(RunDiagnosticSwitch(nullptr));
    EXPECT_FALSE(RunDiagnosticSwitch(L"/h /f=\"C:\\skin.zip\""));
}
