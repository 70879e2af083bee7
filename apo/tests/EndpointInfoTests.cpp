/*
 * Checks which audio endpoints an enumeration lists and what each record takes from the registry.
 * The tests change values below the scene's endpoints and enumerate again, since records already
 * returned are snapshots. Listed gives the GUIDs alone, while Enumerate gives the records keyed by
 * GUID text. Endpoints can be narrowed by the SelectedApoClsid setting or by a class ID passed to
 * the call, and the two apply different rules.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ApoTestScene.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvScratchFolder.h"

namespace
{
// Registry value names are compared without regard to case, so the mixed case in these names does
// no harm.
constexpr wchar_t kApoEnable[] = L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},5";
constexpr wchar_t kApoDataPath[] = L"{59CB4A93-050A-4246-925E-AFD78F2D081A},1";
constexpr wchar_t kAdapter[] = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},6";
constexpr wchar_t kInstance[] = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},2";
constexpr wchar_t kInterfacePath[] = L"{233164c8-1b2c-4c7d-bc68-b671687a2567},1";

const std::wstring kA = kNuvSceneGuidA;
const std::wstring kB = kNuvSceneGuidB;
const std::wstring kC = kNuvSceneGuidC;
const std::wstring kD = kSceneGuidD;

using Guids = std::vector<std::wstring>;

class EndpointInfo : public ApoSceneTest
{
};
} // namespace

TEST_F(EndpointInfo, WithoutAnyFilterEveryEndpointIsListed)
{
    // D is missing because it is not present. Passing true, as below, brings it in.
    EXPECT_EQ(Listed(false), (Guids{kA, kB, kC}));

    auto all = Enumerate(true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[kD].m_state, NuvEndpointInfo::kStateNotPresent);
    for (const std::wstring& guid : {kA, kB, kC})
    {
        SCOPED_TRACE(testing::PrintToString(guid));
        const NuvEndpointInfo& endpoint = all[guid];
        EXPECT_EQ(endpoint.m_state, NuvEndpointInfo::kStateActive);
        EXPECT_EQ(endpoint.m_adapterName, L"Null Audio Device");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(endpoint.m_description.rfind(L"Out: ", 0), 0u) << testing::PrintToString(endpoint.m_description);
        EXPECT_NE(endpoint.m_device, nullptr);
        EXPECT_EQ(endpoint.m_hostedState, 0);
    }
    EXPECT_EQ(all[kA].m_lfxClsid.GetText(), kDazediApoText);
    EXPECT_EQ(all[kB].m_apoFlag, 1u);
    // C carries some other effect, so the filter tests must add something to C before it is
    // listed.
    EXPECT_EQ(all[kC].m_lfxClsid.GetText(), L"{11111111-2222-3333-4444-555555555555}");
}

TEST_F(EndpointInfo, SelectedApoClsidListsEndpointsCarryingTheApoAnyWay)
{
    SelectedApoClsid = NuvGuidText(kNuvDazediApoClsid);
    EXPECT_EQ(Listed(false), (Guids{kA, kB}));   // A by its LFX, B by its flag
    EXPECT_EQ(Listed(true), (Guids{kA, kB}));

    // Hosting is the third way to carry the APO: C joins the list although its own effect still
    // names another class.
    HostOn(kNuvSceneGuidC, true, L"NuvOnC");
    auto listed = Enumerate(false);
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[kC].m_hostedState, 1);
}

TEST_F(EndpointInfo, AnExplicitFilterMatchesOnlyTheEffects)
{
    HostOn(kNuvSceneGuidC, true, L"NuvOnC");
    // This setting matches none of the scene's endpoints, so a listed one shows that the class ID
    // passed to the call takes its place.
    SelectedApoClsid = NuvGuidText(L"{99999999-9999-9999-9999-999999999999}");
    const NuvGuidText apo(kNuvDazediApoClsid);
    // B's flag and C's hosting do not count here, although both did with SelectedApoClsid.
    EXPECT_EQ(Listed(true, apo), (Guids{kA}));

    // The class ID is matched even when stored in lower case, and in the GFX value as well as the
    // LFX one.
    SetString(FxProperties(kNuvSceneGuidC), kValueGfx, L"{176f4e15-8f7c-4833-aded-81fae8ccd186}");
    EXPECT_EQ(Listed(false, apo), (Guids{kA, kC}));
}

TEST_F(EndpointInfo, TheEnableValueOverridesTheApoFlag)
{
    // An empty optional means the value is absent from the registry, which is not the same as a
    // stored 0.
    struct Case
    {
        const char* what;
        std::optional<DWORD> enable;  // Properties {66E88EA2...},5
        std::optional<DWORD> fxFlag;  // FxProperties {59CB4A93...},0
        uint32_t apoFlag;
    };
    // With enable 0 the scene's own flag is dropped and the FxProperties value is passed on as
    // stored, so 7 stays 7. Any other enable value, such as 3, gives exactly 1 and the 7 is
    // ignored.
    const Case cases[] = {
        {"flag alone", std::nullopt, std::nullopt, 1},
        {"enable 0 clears the flag", 0, std::nullopt, 0},
        {"then FxProperties decides", 0, 7, 7},
        {"enable non-zero", 3, 7, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Absent values are deleted explicitly, because an earlier row may have left one behind.
        if (c.enable)
            SetDword(Properties(kNuvSceneGuidB), kApoEnable, *c.enable);
        else
            DeleteValue(Properties(kNuvSceneGuidB), kApoEnable);
        if (c.fxFlag)
            SetDword(FxProperties(kNuvSceneGuidB), kValueApoFlag, *c.fxFlag);
        else
            DeleteValue(FxProperties(kNuvSceneGuidB), kValueApoFlag);
        EXPECT_EQ(Enumerate(false)[kB].m_apoFlag, c.apoFlag);
    }
}

TEST_F(EndpointInfo, TheDataPathMustNameAnExistingFile)
{
    const nuv::testing::ScratchFolder scratch(L"datapath");
    ASSERT_TRUE(scratch.IsReady());
    const std::wstring& folder = scratch.Path();
    const std::wstring file = scratch.File(L"kvxapo64.dll");
    // The temporary handle closes at the end of the statement, leaving an empty file that only has
    // to exist.
    ASSERT_TRUE(nuv::ScopedFile(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    ::SetEnvironmentVariableW(L"NUV_DATA", folder.c_str());
    // Cut anywhere past the folder, this expansion names the folder itself.
    std::wstring overlong = L"%NUV_DATA%";
    // "%NUV_DATA%" has 10 characters and each round adds 2, so 145 rounds reach 300 and the stored
    // text ends at 312. An expansion cut to MAX_PATH would name the existing folder and be wrongly
    // accepted.
    while (overlong.size() < 300)
        overlong += L"\\.";
    overlong += L"\\missing.dll";

    struct Case
    {
        std::wstring stored;
        std::wstring expected;
    };
    // The third row shows that existence is what counts: a folder is accepted as well as a file.
    const Case cases[] = {
        {L"%NUV_DATA%\\kvxapo64.dll", file},
        {L"%NUV_DATA%\\missing.dll", L""},
        {L"%NUV_DATA%", folder},
        {overlong, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        SetString(Properties(kNuvSceneGuidA), kApoDataPath, c.stored, REG_EXPAND_SZ);
        EXPECT_EQ(Enumerate(false)[kA].m_apoDataPath, c.expected);
    }
}

TEST_F(EndpointInfo, RegistryTextsAreTakenOnlyWholeAndOfTheirType)
{
    // Stored without the terminator. A NUL right after the counted bytes
    // would be counted in by RegSetValueEx (NT does so), so a '#' follows.
    const auto setUnterminated = [this](const std::wstring& path, const wchar_t* name, const std::wstring& text) {
        const std::wstring stored = text + L"#";
        // The byte count stops before the '#', so the stored value ends without a terminator.
        SetRaw(path, name, REG_SZ, stored.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    };
    setUnterminated(Properties(kNuvSceneGuidA), kAdapter, L"Null Audio Device");
    setUnterminated(FxProperties(kNuvSceneGuidA), kValueLfx, kDazediApoText);
    // With its terminator this name takes 261 characters, one more than fits. It must come back
    // empty, not shortened.
    SetString(Properties(kNuvSceneGuidB), kAdapter, std::wstring(260, L'x'));
    // The text itself would be readable; the wrong type alone rules it out.
    SetString(Properties(kNuvSceneGuidC), kAdapter, L"Speakers", REG_BINARY);
    // A number in place of a GUID text leaves the class ID unset.
    SetDword(FxProperties(kNuvSceneGuidC), kValueLfx, 0x176F4E15);

    auto all = Enumerate(false);
    EXPECT_EQ(all[kA].m_adapterName, L"");
    EXPECT_EQ(all[kB].m_adapterName, L"");
    EXPECT_EQ(all[kC].m_adapterName, L"");
    EXPECT_FALSE(all[kA].m_lfxClsid.IsSet());
    EXPECT_FALSE(all[kC].m_lfxClsid.IsSet());

    // The longest name that fits is read.
    SetString(Properties(kNuvSceneGuidB), kAdapter, std::wstring(259, L'y'));
    EXPECT_EQ(Enumerate(false)[kB].m_adapterName, std::wstring(259, L'y'));
}

TEST_F(EndpointInfo, InterfaceNamesFromTheStore)
{
    // As Wine keeps them: no backslash in the interface path, an instance text.
    auto fresh = Enumerate(false);
    // The interface name is what follows the last backslash, so a path without one yields no name.
    EXPECT_EQ(fresh[kA].m_interfaceName, L"");
    EXPECT_EQ(fresh[kA].m_secondInterfaceName.rfind(L"{1}.ROOT\\MEDIA\\", 0), 0u);

    SetString(Properties(kNuvSceneGuidA), kInterfacePath, L"\\\\?\\ROOT#MEDIA#0001#{6994ad04}\\Speakers");
    // Nothing follows the last backslash, so the name is empty here too.
    SetString(Properties(kNuvSceneGuidB), kInterfacePath, L"trailing\\");
    // A value of the wrong type gives the text "Unavailable", unlike a missing value, which leaves
    // the name empty.
    SetDword(Properties(kNuvSceneGuidA), kInstance, 5);
    auto seeded = Enumerate(false);
    EXPECT_EQ(seeded[kA].m_interfaceName, L"Speakers");
    EXPECT_EQ(seeded[kB].m_interfaceName, L"");
    EXPECT_EQ(seeded[kA].m_secondInterfaceName, L"Unavailable");

    // Not held by the store at all: left as it was (empty).
    DeleteValue(Properties(kNuvSceneGuidA), kInstance);
    EXPECT_EQ(Enumerate(false)[kA].m_secondInterfaceName, L"");
}

TEST_F(EndpointInfo, RecordsKeepTheirDeviceWhenCopied)
{
    auto all = Enumerate(false);
    // The copy must hold its own COM reference. Clearing the map destroys the original record, and
    // a plain pointer copy could then refer to a released device.
    NuvEndpointInfo copy = all[kA];
    all.clear();
    ASSERT_NE(copy.m_device, nullptr);
    // GetId allocates this string and the caller must free it, so it is compared before
    // CoTaskMemFree.
    LPWSTR id = nullptr;
    ASSERT_EQ(copy.m_device->GetId(&id), S_OK);
    EXPECT_EQ(std::wstring(id), NuvSceneDeviceId(kNuvSceneGuidA));
    ::CoTaskMemFree(id);
}
