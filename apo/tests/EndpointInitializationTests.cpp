#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "ApoPlantedLinks.h"
#include "ApoRegistryFixture.h"
#include "ApoTestScene.h"
#include "NuvBackupRestoreOpener.h"
#include "NuvKeyOwners.h"
#include "NuvEndpointInitialization.h"
#include "NuvModulePath.h"
#include "NuvPAPOParameterStore.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"
#include "NuvWriteApoValue.h"

namespace
{
const std::wstring kRoot = L"Software\\Nuv Labs\\APO";
const std::wstring kStamp = L"NuvEndpointIsInitialized";
const std::wstring kTechnologyValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},5";
const std::wstring kInstallValue = L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},";
const std::wstring kGlobalControl = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},0";
// The test program's own product version, 1.2.300.4 (ApoTestsVersion.rc).
constexpr DWORD kProgramVersion = 0x01022C04;

// The rights the tree must end up with, written out here rather than taken
// from the product, so that a wrong right there shows. All protected, all
// with full control for SYSTEM and Administrators, read for Users, and for
// LOCAL SERVICE (the APO's audio service) query, set, create, list, notify
// and read control. Interactive users may set values and create keys on the
// root itself (endpoint keys), and in and below every endpoint key; nothing
// in the other keys ("Devices", the edition keys).
constexpr wchar_t kExpectedRootDacl[] =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)(A;;DCLC;;;IU)";
constexpr wchar_t kExpectedEndpointKeyDacl[] =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)(A;CI;DCLC;;;IU)";
constexpr wchar_t kExpectedOtherKeyDacl[] =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;CCDCLCSWRPRC;;;LS)(A;CI;KR;;;BU)";

std::wstring EndpointKey(const wchar_t* guid)
{
    return kRoot + L"\\" + guid;
}

std::wstring Under(const std::wstring& base, int row)
{
    return base + L"\\" + kNuvApoTechnologyKeys[row].folder;
}

// Every value of the key, by name.
std::map<std::wstring, apotest::Stored> Values(const std::wstring& path)
{
    std::map<std::wstring, apotest::Stored> values;
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[1024];
        DWORD length = 1024;
        if (::RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        values[name] = apotest::Read(path, name);
    }
    return values;
}

// The key's DACL as SDDL text, the way Windows prints it back.
std::wstring DaclOf(HKEY root, const std::wstring& path)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, READ_CONTROL, key.Receive()) != ERROR_SUCCESS)
        return L"(no key)";
    DWORD size = 0;
    ::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    if (::RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return L"(unreadable)";
    nuv::ScopedLocalMemory text;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION,
                                                                reinterpret_cast<LPWSTR*>(text.Receive()), nullptr))
        return L"(unconvertible)";
    return static_cast<const wchar_t*>(text.Get());
}

std::wstring DaclOf(const std::wstring& path)
{
    return DaclOf(HKEY_LOCAL_MACHINE, path);
}

// The owner of a key opened with READ_CONTROL, as a SID text.
std::wstring OwnerOf(HKEY key)
{
    DWORD size = 0;
    ::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    nuv::ScopedLocalMemory text;
    if (::RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS ||
        !::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner ||
        !::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(text.Receive())))
        return L"(unreadable)";
    return static_cast<const wchar_t*>(text.Get());
}

std::wstring Printed(const wchar_t* sddl)
{
    nuv::ScopedLocalMemory descriptor;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr));
    nuv::ScopedLocalMemory text;
    EXPECT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, reinterpret_cast<LPWSTR*>(text.Receive()),
        nullptr));
    return static_cast<const wchar_t*>(text.Get());
}

LSTATUS DenyWriteDac(HKEY*)
{
    return ERROR_ACCESS_DENIED;
}

class EndpointInitialization : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        CreateKey(L"Software\\Nuv Labs");
        CreateKey(L"Software\\Qyntra");
        SetApoRootDacOpenerForTesting(nullptr);
    }
    void TearDown() override
    {
        SetApoRootDacOpenerForTesting(nullptr);
        ApoSceneTest::TearDown();
    }

    // The templates provisioning leaves: root values, the 14 technology
    // templates (one holding 2,000 bytes, one a 300-character name), "Devices"
    // and an edition key; A's FxProperties technology value 14, B's 0.
    void Templates()
    {
        SetString(kRoot, L"ProductCode", L"{CAE489F9-EB02-48A8-BFE6-2A8667B3B928}");
        for (int i = 0; i < 3; ++i)
            SetDword(kRoot, kInstallValue + std::to_wstring(i), 10 + i);
        SetDword(kRoot, kGlobalControl, 1);
        for (int row = 0; row < kApoTechnologyKeyCount; ++row)
        {
            const std::wstring guid = NuvGuidToText(kNuvApoTechnologyKeys[row].technology);
            SetDword(Under(kRoot, row), guid + L",1", 100 + row);
            const std::vector<uint8_t> blob = apotest::Fields({row, 2, 3});
            SetRaw(Under(kRoot, row), guid + L",2", REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
        }
        const std::vector<uint8_t> big(2000, 0x5A);
        SetRaw(Under(kRoot, kApoKeyHpf), L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550},9", REG_BINARY, big.data(),
               static_cast<DWORD>(big.size()));
        SetDword(Under(kRoot, kApoKeyAmbivoHd), std::wstring(300, L'N'), 7);
        SetString(kRoot + L"\\Devices", L"media", L"presets_media.xml");
        SetString(kRoot + L"\\Nuv Aurel Sound", L"ControlPanelArg", L"/h");
        SetDword(FxProperties(kNuvSceneGuidA), kTechnologyValue, 14);
        SetDword(FxProperties(kNuvSceneGuidB), kTechnologyValue, 0);
    }

    // Every root and template value is in the endpoint's keys.
    void ExpectTemplatesIn(const wchar_t* guid)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(guid)));
        const auto endpoint = Values(EndpointKey(guid));
        for (const auto& [name, value] : Values(kRoot))
        {
            ASSERT_TRUE(endpoint.count(name)) << testing::PrintToString(name);
            EXPECT_EQ(endpoint.at(name).bytes, value.bytes);
            EXPECT_EQ(endpoint.at(name).type, value.type);
        }
        for (int row = 0; row < kApoTechnologyKeyCount; ++row)
        {
            const auto templateValues = Values(Under(kRoot, row));
            EXPECT_EQ(Values(Under(EndpointKey(guid), row)).size(), templateValues.size());
            for (const auto& [name, value] : templateValues)
                EXPECT_EQ(apotest::Read(Under(EndpointKey(guid), row), name).bytes, value.bytes);
        }
    }
};
} // namespace

TEST(ProgramVersion, OneBytePerPart)
{
    EXPECT_EQ(MakeProgramVersion(MAKELONG(2, 1), MAKELONG(4, 300)), 0x01022C04u);
    EXPECT_EQ(MakeProgramVersion(MAKELONG(0x1FF, 0x102), MAKELONG(0xFFFF, 0)), 0x02FF00FFu);
}

TEST_F(EndpointInitialization, AFreshEndpointGetsEveryTemplate)
{
    Templates();
    ASSERT_TRUE(InitializeAPOEndpoints(false, false));
    EXPECT_EQ(GetProgramVersion(), kProgramVersion);

    for (const wchar_t* guid : {kNuvSceneGuidA, kNuvSceneGuidB, kNuvSceneGuidC, kSceneGuidD})
    {
        ExpectTemplatesIn(guid);
        EXPECT_TRUE(apotest::Read(EndpointKey(guid), kStamp).IsDword(kProgramVersion));
    }
    EXPECT_EQ(apotest::Read(Under(EndpointKey(kNuvSceneGuidA), kApoKeyHpf),
                            L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550},9")
                  .bytes.size(),
              2000u);
    EXPECT_TRUE(apotest::Read(Under(EndpointKey(kNuvSceneGuidA), kApoKeyAmbivoHd), std::wstring(300, L'N')).IsDword(7));
    EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidA), kTechnologyValue).IsDword(14));
    EXPECT_EQ(apotest::Read(EndpointKey(kNuvSceneGuidB), kTechnologyValue).type, static_cast<DWORD>(REG_NONE));
    // Only values travel: the root's own subkeys stay where they are.
    EXPECT_FALSE(apotest::KeyExists(EndpointKey(kNuvSceneGuidA) + L"\\Devices"));
}

TEST_F(EndpointInitialization, TheStampDecidesWhatIsRefreshed)
{
    const std::wstring installTwo = kInstallValue + L"2";
    const std::wstring zyra = NuvGuidToText(kNuvApoTechnologyKeys[kApoKeyZyraHd].technology) + L",1";
    const struct
    {
        const char* what;
        DWORD stamp;
        bool overwrite, force;
        bool added;      // the missing root value comes back
        bool replaced;   // the user's changes give way to the templates
        DWORD stampAfter;
    } cases[] = {
        {"same stamp", kProgramVersion, false, false, false, false, kProgramVersion},
        {"older stamp", kProgramVersion - 1, false, false, true, false, kProgramVersion},
        {"newer stamp", kProgramVersion + 0x10000, false, false, false, false, kProgramVersion + 0x10000},
        {"newer stamp, forced", kProgramVersion + 0x10000, false, true, true, false, kProgramVersion},
        {"provisioning", kProgramVersion, true, true, true, true, kProgramVersion},
    };
    Templates();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(InitializeAPOEndpoints(false, true));
        const std::wstring a = EndpointKey(kNuvSceneGuidA);
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, a.c_str(), installTwo.c_str());
        ASSERT_TRUE(apotest::WriteDword(a, kGlobalControl, 0));
        ASSERT_TRUE(apotest::WriteDword(Under(a, kApoKeyZyraHd), zyra, 55));
        ASSERT_TRUE(apotest::WriteDword(a, kStamp, c.stamp));
        // A technology value the APO keeps, while FxProperties has none.
        ASSERT_TRUE(apotest::WriteDword(EndpointKey(kNuvSceneGuidB), kTechnologyValue, 3));

        ASSERT_TRUE(InitializeAPOEndpoints(c.overwrite, c.force));
        EXPECT_EQ(apotest::Read(a, installTwo).IsDword(12), c.added);
        EXPECT_TRUE(apotest::Read(a, kGlobalControl).IsDword(c.replaced ? 1 : 0));
        EXPECT_TRUE(apotest::Read(Under(a, kApoKeyZyraHd), zyra).IsDword(c.replaced ? 101 : 55));
        EXPECT_TRUE(apotest::Read(a, kStamp).IsDword(c.stampAfter));
        EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidB), kTechnologyValue).IsDword(3));
    }
}

// Run by apo.LongProgramPath from a copy of this program in a folder whose
// path is longer than MAX_PATH, named in NUV_EXPECT_PROGRAM_PATH: the version
// still comes from the program's file, so an endpoint of an older program is
// refreshed and a new one is stamped with it.
TEST_F(EndpointInitialization, DISABLED_FromADeepFolderTheProgramsVersionStillStampsTheEndpoints)
{
    std::vector<wchar_t> buffer(32768);
    ASSERT_GT(::GetEnvironmentVariableW(L"NUV_EXPECT_PROGRAM_PATH", buffer.data(), DWORD(buffer.size())), 0u);
    const std::wstring expected = buffer.data();
    ASSERT_GT(expected.size(), size_t(MAX_PATH)) << "the copy is not deep enough to tell";
    ASSERT_EQ(nuv::GetModulePath(nullptr), expected) << "not run from the deep copy";

    Templates();
    const std::wstring installTwo = kInstallValue + L"2";
    ASSERT_TRUE(apotest::WriteDword(EndpointKey(kNuvSceneGuidA), kStamp, kProgramVersion - 1));
    ASSERT_TRUE(InitializeAPOEndpoints(false, false));
    EXPECT_EQ(GetProgramVersion(), kProgramVersion);
    EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidA), kStamp).IsDword(kProgramVersion));
    EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidA), installTwo).IsDword(12)) << "not refreshed";
    EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidB), kStamp).IsDword(kProgramVersion));
}

TEST_F(EndpointInitialization, AHostedEndpointKeepsTheVendorsKeyAlone)
{
    Templates();
    HostOn(kNuvSceneGuidB, true, L"NuvOnB");
    ASSERT_TRUE(InitializeAPOEndpoints(false, false));
    EXPECT_FALSE(apotest::KeyExists(EndpointKey(kNuvSceneGuidB)));
    EXPECT_TRUE(Values(L"SOFTWARE\\Qyntra\\APO\\LFX\\NuvOnB\\plugins\\Nuv").empty());
    EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidA), kStamp).IsDword(kProgramVersion));
}

TEST_F(EndpointInitialization, WithoutRightsOnTheRootTheEndpointsStillGetTheirKeys)
{
    SetApoRootDacOpenerForTesting(&DenyWriteDac);
    // No root: nothing is created, and the caller learns why.
    ::SetLastError(0);
    EXPECT_FALSE(InitializeAPOEndpoints(false, false));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(apotest::KeyExists(kRoot));

    Templates();
    EXPECT_TRUE(InitializeAPOEndpoints(false, false));
    ExpectTemplatesIn(kNuvSceneGuidA);
    // The new key carries its rights even though the root's could not be set.
    EXPECT_EQ(DaclOf(EndpointKey(kNuvSceneGuidA)), Printed(kExpectedEndpointKeyDacl));
    EXPECT_NE(DaclOf(kRoot), Printed(kExpectedRootDacl));
}

TEST_F(EndpointInitialization, AnElevatedRunSetsTheTreesRights)
{
    Templates();
    // Keys of an earlier run, created before the rights were applied.
    CreateKey(EndpointKey(kNuvSceneGuidA));
    ASSERT_TRUE(InitializeAPOEndpoints(false, false));

    EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedRootDacl));
    for (const wchar_t* guid : {kNuvSceneGuidA, kNuvSceneGuidB, kSceneGuidD})
        EXPECT_EQ(DaclOf(EndpointKey(guid)), Printed(kExpectedEndpointKeyDacl)) << testing::PrintToString(std::wstring(guid));
    for (const wchar_t* other : {L"\\Ambivo HD", L"\\HL", L"\\Devices", L"\\Nuv Aurel Sound"})
        EXPECT_EQ(DaclOf(kRoot + other), Printed(kExpectedOtherKeyDacl)) << testing::PrintToString(std::wstring(other));
    // Protected: nothing inherited from above the tree.
    EXPECT_EQ(DaclOf(kRoot).rfind(L"D:P", 0), 0u);
}

TEST_F(EndpointInitialization, ALinkAUserLaidBelowTheRootTakesTheRightsItself)
{
    Templates();
    // Any key the user names; here one of the user's own, with rights of its own.
    const std::wstring target = L"Software\\Nuv Tests\\link-target-" + std::to_wstring(::GetCurrentProcessId());
    nuv::ScopedRegKey targetKey;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, target.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, targetKey.Receive(), nullptr),
              ERROR_SUCCESS);
    nuv::ScopedLocalMemory own;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KA;;;SY)(A;;KA;;;BA)", SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(own.Receive()),
        nullptr));
    ASSERT_EQ(::RegSetKeySecurity(targetKey.Get(), DACL_SECURITY_INFORMATION, own.Get()), ERROR_SUCCESS);
    const std::wstring before = DaclOf(HKEY_CURRENT_USER, target);
    ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, kRoot + L"\\Planted",
                                               nuv::testing::CurrentUserNtPath(target)));

    ASSERT_TRUE(InitializeAPOEndpoints(false, false));
    EXPECT_EQ(DaclOf(HKEY_CURRENT_USER, target), before);
    EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, kRoot + L"\\Planted"));
    ::RegDeleteKeyW(HKEY_CURRENT_USER, target.c_str());
}

namespace
{
// What each key made through the unlinked open is made with: owner and DACL
// as SDDL, empty when no descriptor was given.
struct Creation
{
    std::wstring name, owner, dacl;
};
std::vector<Creation> g_creations;

LSTATUS WINAPI RecordingCreate(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    Creation made{name, L"", L""};
    if (security && security->lpSecurityDescriptor)
    {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        nuv::ScopedLocalMemory ownerText, daclText;
        if (::GetSecurityDescriptorOwner(security->lpSecurityDescriptor, &owner, &defaulted) && owner &&
            ::ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(ownerText.Receive())))
            made.owner = static_cast<const wchar_t*>(ownerText.Get());
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(security->lpSecurityDescriptor, SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION,
                                                                   reinterpret_cast<LPWSTR*>(daclText.Receive()),
                                                                   nullptr))
            made.dacl = static_cast<const wchar_t*>(daclText.Get());
    }
    g_creations.push_back(made);
    return ::RegCreateKeyExW(parent, name, reserved, keyClass, options, access, security, key, disposition);
}

bool NotElevated()
{
    return false;
}
} // namespace

TEST_F(EndpointInitialization, TheKeysEveryPanelTrustsAreMadeOwnedByAdministrators)
{
    // A key a user made first stays as it was: its readers ignore it while
    // the user owns it, and deleting down a user's tree would follow its links.
    SetString(kRoot + L"\\Devices", L"", L"\\\\host\\share\\presets.xml");
    g_creations.clear();
    {
        const nuv::testing::ScopedSeam creator(&SetKeyCreatorForTesting, &RecordingCreate);
        CreateAdministeredApoKeys();
    }
    EXPECT_EQ(apotest::Read(kRoot + L"\\Devices", L"").type, DWORD(REG_SZ));

    // Wine keeps no descriptor given at creation, so what is asked for is
    // what counts: Administrators own them, and users only read them.
    std::vector<std::wstring> expected = {L"Nuv Aurel Sound", L"Nuv Aurel Voice", L"Nuv Aurel Voice Pro"};
    for (const wchar_t* folder : {L"Ambivo HD", L"Zyra HD", L"RDII", L"RD Headphone", L"Spheron", L"RDHP and Spheron",
                                  L"GraphicEQ", L"PeakRa", L"LevelWise", L"VXL Plus", L"PEQ51", L"HPF", L"RC3D", L"HL"})
        expected.push_back(folder);
    std::vector<std::wstring> made;
    for (const Creation& creation : g_creations)
    {
        made.push_back(creation.name);
        EXPECT_EQ(creation.owner, L"S-1-5-32-544") << testing::PrintToString(creation.name);
        EXPECT_EQ(creation.dacl, Printed(kExpectedOtherKeyDacl)) << testing::PrintToString(creation.name);
    }
    EXPECT_EQ(made, expected);
    for (const std::wstring& name : expected)
        EXPECT_TRUE(apotest::KeyExists(kRoot + L"\\" + name)) << testing::PrintToString(name);

    // A standard user's start makes none: they would be its own.
    for (const std::wstring& name : expected)
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kRoot + L"\\" + name).c_str());
    const nuv::testing::ScopedSeam user(&SetElevationReaderForTesting, &NotElevated);
    CreateAdministeredApoKeys();
    for (const std::wstring& name : expected)
        EXPECT_FALSE(apotest::KeyExists(kRoot + L"\\" + name)) << testing::PrintToString(name);
}

TEST_F(EndpointInitialization, NothingIsWrittenThroughTheLinksAUserLays)
{
    for (const bool elevated : {true, false})
    {
        SCOPED_TRACE(elevated ? "elevated" : "a standard user's start");
        Templates();
        std::optional<nuv::testing::ScopedSeam<NuvElevationReader>> user;
        if (!elevated)
            user.emplace(&SetElevationReaderForTesting, &NotElevated);
        {
            const apotest::PlantedLinks planted(kNuvSceneGuidB);
            // What provisioning asks: every template over every endpoint key.
            EXPECT_TRUE(InitializeAPOEndpoints(true, true));
            // And what the APO's writers do on B's key.
            NuvPAPOParameterStore store;
            store.Open(HKEY_LOCAL_MACHINE, planted.Endpoint());
            for (const char* control : {"SPHR-Process Enable", "ZYRAHD-Process Enable"})
                (void)store.SetControl(control, NuvUTSControlValue(control, 1));

            planted.ExpectTargetsUntouched();
            // No template a user made is copied.
            EXPECT_EQ(apotest::PlantedLinks::Values(planted.Link(L"Spheron")).count(L"Debugger"), 0u);
            for (const wchar_t* folder : {L"Spheron", L"Zyra HD"})
                EXPECT_EQ(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, planted.Link(folder)), !elevated)
                    << "an elevated start puts a real key in the link's place; a user's leaves it";
            nuv::ScopedRegKey endpoint;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, planted.Endpoint().c_str(), 0, READ_CONTROL,
                                      endpoint.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(OwnerOf(endpoint.Get()), elevated ? L"S-1-5-32-544" : nuv::testing::kUserSid);
            if (elevated)
            {
                EXPECT_EQ(DaclOf(planted.Endpoint()), Printed(kExpectedEndpointKeyDacl));
            }
            // The other endpoints are set up as ever, from the templates an
            // administrator made.
            const std::wstring a = EndpointKey(kNuvSceneGuidA);
            EXPECT_TRUE(apotest::Read(a, kStamp).IsDword(kProgramVersion));
            const std::wstring zyra = NuvGuidToText(kNuvApoTechnologyKeys[kApoKeyZyraHd].technology) + L",1";
            EXPECT_TRUE(apotest::Read(Under(a, kApoKeyZyraHd), zyra).IsDword(100 + kApoKeyZyraHd));
            EXPECT_EQ(apotest::PlantedLinks::Values(Under(a, kApoKeySpheron)).count(L"Debugger"), 0u);
        }
    }
}

namespace
{
// Does to the source what another program may do while a copy runs, right
// after the copy's first write (or every write) into the destination.
class SourceMeddler : public INuvApoWriteObserver
{
public:
    enum class Act
    {
        None,
        DeleteSource, // an uninstall removing the template folder
        GrowSource,   // another writer adding values
    };
    SourceMeddler(std::wstring destination, std::wstring source, Act act)
        : m_destination(std::move(destination)), m_source(std::move(source)), m_act(act)
    {
        NuvAddApoWriteObserver(this);
    }
    ~SourceMeddler() override { NuvRemoveApoWriteObserver(this); }

    void OnApoValueWritten(const NuvApoValueWrite& write) override
    {
        if (write.keyPath != m_destination)
            return;
        ++m_writes;
        if (m_act == Act::DeleteSource)
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_source.c_str());
        else if (m_act == Act::GrowSource)
            (void)apotest::WriteDword(m_source, L"Z" + std::to_wstring(m_writes), 1);
    }
    int Writes() const { return m_writes; }

private:
    std::wstring m_destination, m_source;
    Act m_act;
    int m_writes = 0;
};
} // namespace

TEST(CopyRegistryValues, EndsWithinTheValuesTheSourceHeldWhateverBefallsIt)
{
    const std::wstring source = L"Software\\Nuv Tests\\Copy\\Source";
    const std::wstring destination = L"Software\\Nuv Tests\\Copy\\Destination";
    const struct
    {
        const char* what;
        REGSAM sourceAccess;
        SourceMeddler::Act act;
        std::vector<std::wstring> copied;
    } cases[] = {
        {"an undisturbed copy", KEY_READ, SourceMeddler::Act::None, {L"A", L"B", L"C"}},
        // Every later index then answers ERROR_KEY_DELETED.
        {"a source deleted after the first value", KEY_READ, SourceMeddler::Act::DeleteSource, {L"A"}},
        // Every index answers ERROR_ACCESS_DENIED, though the key's counts
        // are read.
        {"a source handle that may not read values", KEY_ENUMERATE_SUB_KEYS, SourceMeddler::Act::None, {}},
        // Each value copied adds one to the source: the values added are
        // not chased.
        {"a source that grows while it is copied", KEY_READ, SourceMeddler::Act::GrowSource, {L"A", L"B", L"C"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests\\Copy");
        for (const wchar_t* name : {L"A", L"B", L"C"})
            ASSERT_TRUE(apotest::WriteDword(source, name, 7));
        nuv::ScopedRegKey from, to;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, source.c_str(), 0, c.sourceAccess, from.Receive()),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, destination.c_str(), 0, nullptr, 0,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, to.Receive(), nullptr),
                  ERROR_SUCCESS);
        SourceMeddler meddler(destination, source, c.act);
        CopyRegistryValues(to.Get(), destination, from.Get(), false);

        std::vector<std::wstring> copied;
        for (const auto& [name, value] : Values(destination))
        {
            copied.push_back(name);
            EXPECT_TRUE(value.IsDword(7)) << testing::PrintToString(name);
        }
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(meddler.Writes(), static_cast<int>(c.copied.size()));
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Tests\\Copy");
}

TEST_F(EndpointInitialization, WhatAUserDoesToAKeyOfTheTreeIsJudgedByWhatTheKeyIs)
{
    const std::wstring a = EndpointKey(kNuvSceneGuidA);
    const std::wstring ambivo = Under(a, kApoKeyAmbivoHd);
    const std::wstring devices = kRoot + L"\\Devices";
    // A control value the panel writes into an endpoint key, which no
    // template holds.
    const std::wstring usersControl = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},20";
    // A child named with a NUL in it: as a C string it names no key there.
    const std::wstring nulChild(L"Zyra HD\0x", 9);
    enum class Done
    {
        LinkValueOnTheRoot,      // a REG_LINK "SymbolicLinkValue" set on the root...
        LinkValueOnAKey,         // ...and on A's "Ambivo HD", beside another user's setting
        VolatileEndpointKey,     // A made volatile before the start, with a control value and one of its own
        VolatileDevicesWithRoot, // "Devices" made volatile, naming a file of the user's for the "ROOT" device
        NulInAChildsName,        // A made volatile, with a volatile child whose name holds a NUL
        DaclGrantingTheUserAlone, // A's DACL shuts Administrators out
    };
    const struct
    {
        const char* what;
        Done done;
        bool elevated;
    } cases[] = {
        {"the root's value, elevated", Done::LinkValueOnTheRoot, true},
        {"the root's value, a user's start", Done::LinkValueOnTheRoot, false},
        {"a technology key's value, elevated", Done::LinkValueOnAKey, true},
        {"a technology key's value, a user's start", Done::LinkValueOnAKey, false},
        {"a volatile endpoint key, elevated", Done::VolatileEndpointKey, true},
        {"a volatile endpoint key, a user's start", Done::VolatileEndpointKey, false},
        {"a volatile Devices key, elevated", Done::VolatileDevicesWithRoot, true},
        {"a volatile Devices key, a user's start", Done::VolatileDevicesWithRoot, false},
        {"a NUL in a child's name, elevated", Done::NulInAChildsName, true},
        {"a NUL in a child's name, a user's start", Done::NulInAChildsName, false},
        {"a DACL granting the user alone, elevated", Done::DaclGrantingTheUserAlone, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Templates();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, a.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, a.c_str());
        const std::wstring elsewhere = L"\\REGISTRY\\MACHINE\\SOFTWARE\\Nuv Tests\\Elsewhere";
        const DWORD setting = 7;
        if (c.done == Done::LinkValueOnTheRoot)
            SetRaw(kRoot, L"SymbolicLinkValue", REG_LINK, elsewhere.c_str(),
                   static_cast<DWORD>(elsewhere.size() * sizeof(wchar_t)));
        if (c.done == Done::LinkValueOnAKey)
        {
            SetRaw(ambivo, L"SymbolicLinkValue", REG_LINK, elsewhere.c_str(),
                   static_cast<DWORD>(elsewhere.size() * sizeof(wchar_t)));
            SetDword(ambivo, L"OtherUsersSetting", setting);
        }
        const bool volatileA = c.done == Done::VolatileEndpointKey || c.done == Done::NulInAChildsName;
        if (volatileA)
        {
            nuv::ScopedRegKey made;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, a.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                        nullptr, made.Receive(), nullptr),
                      ERROR_SUCCESS);
            for (const std::wstring& name : {std::wstring(L"OtherUsersSetting"), usersControl})
                ASSERT_EQ(::RegSetValueExW(made.Get(), name.c_str(), 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&setting), sizeof setting),
                          ERROR_SUCCESS);
        }
        if (c.done == Done::NulInAChildsName)
        {
            ASSERT_TRUE(nuv::testing::MakeKeyWithCountedName(HKEY_LOCAL_MACHINE, a, nulChild, true));
        }
        if (c.done == Done::VolatileDevicesWithRoot)
        {
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, devices.c_str());
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, devices.c_str());
            nuv::ScopedRegKey made;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, devices.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, made.Receive(), nullptr),
                      ERROR_SUCCESS);
            const std::wstring file = L"C:\\users\\Public\\presets.xml";
            ASSERT_EQ(::RegSetValueExW(made.Get(), L"ROOT", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                                       static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
        std::optional<nuv::testing::ScopedSeam<NuvKeyOpener>> windows;
        if (c.done == Done::DaclGrantingTheUserAlone)
        {
            SetDword(a, L"OtherUsersSetting", setting);
            ASSERT_TRUE(nuv::testing::ShutKeyToAdministrators(
                HKEY_LOCAL_MACHINE, a, std::wstring(L"D:P(A;CI;KA;;;") + nuv::testing::kUserSid + L")"));
            ASSERT_FALSE(apotest::KeyExists(a)) << "Wine let the test process in";
            windows.emplace(&SetKeyOpenerForTesting, &nuv::testing::OpenAsWindowsForBackupAndRestore);
        }
        {
            std::optional<nuv::testing::ScopedSeam<NuvElevationReader>> user;
            if (!c.elevated)
                user.emplace(&SetElevationReaderForTesting, &NotElevated);
            // What provisioning asks.
            CreateAdministeredApoKeys();
            EXPECT_TRUE(InitializeAPOEndpoints(true, true));
        }
        windows.reset();
        if (volatileA && !c.elevated)
        {
            // Gone at the next boot: not stamped, so a later start sets it up.
            EXPECT_TRUE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, a));
            EXPECT_EQ(apotest::Read(a, kStamp).type, static_cast<DWORD>(REG_NONE));
        }
        else
        {
            EXPECT_FALSE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, a));
            if (c.done != Done::LinkValueOnAKey)
            {
                ExpectTemplatesIn(kNuvSceneGuidA);
            }
            const std::wstring template1 = NuvGuidToText(kNuvApoTechnologyKeys[kApoKeyAmbivoHd].technology) + L",1";
            EXPECT_TRUE(apotest::Read(ambivo, template1).IsDword(100 + kApoKeyAmbivoHd));
            EXPECT_TRUE(apotest::Read(a, kStamp).IsDword(kProgramVersion));
        }
        if (c.done == Done::DaclGrantingTheUserAlone)
        {
            nuv::ScopedRegKey endpoint;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, a.c_str(), 0, READ_CONTROL, endpoint.Receive()),
                      ERROR_SUCCESS);
            EXPECT_EQ(OwnerOf(endpoint.Get()), L"S-1-5-32-544");
            EXPECT_EQ(DaclOf(a), Printed(kExpectedEndpointKeyDacl));
        }
        ExpectTemplatesIn(kNuvSceneGuidB);
        EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidB), kStamp).IsDword(kProgramVersion));
        // Nobody's setting is lost; of a volatile endpoint key an elevated
        // start keeps only what any user's panel may write there.
        if (c.done == Done::LinkValueOnAKey)
        {
            EXPECT_TRUE(apotest::Read(ambivo, L"OtherUsersSetting").IsDword(setting));
        }
        if (c.done == Done::DaclGrantingTheUserAlone)
        {
            EXPECT_TRUE(apotest::Read(a, L"OtherUsersSetting").IsDword(setting));
        }
        if (volatileA)
        {
            EXPECT_TRUE(apotest::Read(a, usersControl).IsDword(setting));
            EXPECT_EQ(apotest::Read(a, L"OtherUsersSetting").IsDword(setting), !c.elevated);
        }
        if (c.done == Done::NulInAChildsName)
        {
            nuv::ScopedRegKey endpoint;
            std::vector<std::wstring> children;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, a.c_str(), 0, KEY_READ, endpoint.Receive()), ERROR_SUCCESS);
            ASSERT_EQ(NuvEnumerateSubkeyNames(endpoint.Get(), children), ERROR_SUCCESS);
            EXPECT_EQ(std::count(children.begin(), children.end(), nulChild), c.elevated ? 0 : 1);
        }
        if (c.done == Done::VolatileDevicesWithRoot)
        {
            // An elevated start makes the key its readers trust: with none of
            // the values the user laid. A user's start leaves the user's key,
            // which its readers ignore.
            EXPECT_EQ(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, devices), !c.elevated);
            EXPECT_EQ(apotest::Read(devices, L"ROOT").type, c.elevated ? DWORD(REG_NONE) : DWORD(REG_SZ));
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, devices.c_str());
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, devices.c_str());
        }
        EXPECT_TRUE(nuv::testing::DeleteKeyWithCountedName(HKEY_LOCAL_MACHINE, a, nulChild));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, a.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, a.c_str());
        DeleteValue(kRoot, L"SymbolicLinkValue");
    }
}

TEST_F(EndpointInitialization, ALinkAtTheRootsPathTakesNoRightsToItsTarget)
{
    // An old install's or an administrator's link, to a key with rights of its
    // own and a subkey named like an endpoint key.
    const std::wstring target = L"Software\\Nuv Tests\\Root elsewhere";
    const std::wstring guidKey = target + L"\\{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}";
    const wchar_t* ownDacl = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";
    for (const bool elevated : {true, false})
    {
        SCOPED_TRACE(elevated ? "elevated" : "a standard user's start");
        CreateKey(guidKey);
        for (const std::wstring& key : {target, guidKey})
        {
            nuv::ScopedRegKey opened;
            ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, WRITE_DAC | READ_CONTROL, opened.Receive()),
                      ERROR_SUCCESS);
            ASSERT_EQ(NuvSetKeyDacl(opened.Get(), ownDacl), ERROR_SUCCESS);
        }
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRoot.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRoot.c_str());
        ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, kRoot,
                                                   nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
        {
            std::optional<nuv::testing::ScopedSeam<NuvElevationReader>> user;
            if (!elevated)
                user.emplace(&SetElevationReaderForTesting, &NotElevated);
            (void)InitializeAPOEndpoints(false, false);
        }
        EXPECT_EQ(DaclOf(target), Printed(ownDacl));
        EXPECT_EQ(DaclOf(guidKey), Printed(ownDacl)) << "users were given a write on the target's subkey";
        for (const wchar_t* guid : {kNuvSceneGuidA, kNuvSceneGuidB})
            EXPECT_FALSE(apotest::KeyExists(target + L"\\" + guid)) << "an endpoint key was made in the target";
        // An elevated start puts a real root in the link's place; a user's
        // leaves it and writes nothing.
        EXPECT_EQ(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, kRoot), !elevated);
        if (elevated)
        {
            EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedRootDacl));
            EXPECT_TRUE(apotest::KeyExists(EndpointKey(kNuvSceneGuidA)));
        }
        else
            EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, kRoot));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRoot.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, target.c_str());
    }
}

namespace
{
// What a held tree's keys have while the installer's start works in it.
constexpr wchar_t kExpectedShutDacl[] = L"D:P(A;;KA;;;SY)(A;;KA;;;BA)";
// The stamp a user's program lays so that no start sets the key up again.
constexpr DWORD kUsersStamp = 0x7fffffff;

// A user's program that makes endpoint A again, volatile and stamped, in the
// moment before the start makes it: the first `g_remakes` times.
int g_remakes = 0;
LSTATUS WINAPI UserMakesAFirst(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    if (g_remakes > 0 && ::_wcsicmp(name, kNuvSceneGuidA) == 0)
    {
        --g_remakes;
        nuv::ScopedRegKey users;
        if (::RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, users.Receive(),
                              nullptr) == ERROR_SUCCESS)
            (void)::RegSetValueExW(users.Get(), L"NuvEndpointIsInitialized", 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&kUsersStamp), sizeof kUsersStamp);
    }
    return ::RegCreateKeyExW(parent, name, reserved, keyClass, options, access, security, key, disposition);
}
} // namespace

TEST_F(EndpointInitialization, AHeldTreeIsTheStartsOwnBeforeAnythingInItIsAsked)
{
    const std::wstring a = EndpointKey(kNuvSceneGuidA);
    const std::wstring usersControl = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},20";
    // The name the volatility question was once asked with.
    const std::wstring oldProbe = L"NuvLastingKeyProbe {6C1D4F1E-92B7-4E0B-A3C5-0F7E2D9B8A41}";
    enum class Laid
    {
        ProbeChild,      // a volatile child at a probe name known beforehand
        MadeAgainOnce,   // A made again by the user right after the start deletes it, once
        MadeAgainAlways, // ...every time
        ChildRacer,      // a program adding children to A all the time
    };
    enum class Outcome
    {
        Provisioned, // A ends lasting, stamped by the program, set up
        Refused,     // the start says A is not provisioned
        Either,      // whichever: the racer may stop adding in time, or not
    };
    const struct
    {
        const char* what;
        Laid laid;
        Outcome outcome;
    } cases[] = {
        {"a child at the probe's name", Laid::ProbeChild, Outcome::Provisioned},
        {"A made again once after its delete", Laid::MadeAgainOnce, Outcome::Provisioned},
        {"A made again after every delete", Laid::MadeAgainAlways, Outcome::Refused},
        {"a program adding children to A", Laid::ChildRacer, Outcome::Either},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Templates();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, a.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, a.c_str());
        // Before the install a user made A volatile, with a control value, a
        // value of its own and the stamp that stops every later start.
        nuv::ScopedRegKey users;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, a.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                    nullptr, users.Receive(), nullptr),
                  ERROR_SUCCESS);
        const DWORD setting = 7;
        for (const std::wstring& name : {std::wstring(L"OtherUsersSetting"), usersControl})
            ASSERT_EQ(::RegSetValueExW(users.Get(), name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&setting), sizeof setting),
                      ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(users.Get(), kStamp.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&kUsersStamp), sizeof kUsersStamp),
                  ERROR_SUCCESS);
        if (c.laid == Laid::ProbeChild)
        {
            nuv::ScopedRegKey child;
            ASSERT_EQ(::RegCreateKeyExW(users.Get(), oldProbe.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, child.Receive(), nullptr),
                      ERROR_SUCCESS);
        }
        g_remakes = c.laid == Laid::MadeAgainOnce ? 1 : c.laid == Laid::MadeAgainAlways ? 1000 : 0;
        std::optional<nuv::testing::ScopedSeam<NuvKeyCreator>> remaker;
        if (g_remakes > 0)
            remaker.emplace(&SetKeyCreatorForTesting, &UserMakesAFirst);
        // The racer works through the handle it opened before the start took
        // A, which keeps its rights; it gives up after a minute.
        std::atomic<bool> stop{false};
        std::thread racer;
        if (c.laid == Laid::ChildRacer)
            racer = std::thread([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                for (unsigned n = 0; !stop && std::chrono::steady_clock::now() < until; ++n)
                {
                    nuv::ScopedRegKey child;
                    (void)::RegCreateKeyExW(users.Get(), (L"child" + std::to_wstring(n)).c_str(), 0, nullptr,
                                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, child.Receive(), nullptr);
                }
            });

        // What provisioning asks, held.
        HRESULT result = E_UNEXPECTED;
        const auto began = std::chrono::steady_clock::now();
        {
            const NuvApoTreeHold hold;
            EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedShutDacl)) << "the root is open while the start works";
            CreateAdministeredApoKeys();
            EXPECT_TRUE(InitializeAPOEndpoints(true, true));
            result = hold.Result();
        }
        const auto took = std::chrono::steady_clock::now() - began;
        stop = true;
        if (racer.joinable())
            racer.join();
        remaker.reset();
        EXPECT_LT(took, std::chrono::seconds(30)) << "the start waited for the user's program";

        const bool provisioned =
            c.outcome == Outcome::Provisioned || (c.outcome == Outcome::Either && SUCCEEDED(result));
        if (provisioned)
        {
            EXPECT_EQ(result, S_OK);
            EXPECT_FALSE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, a));
            ExpectTemplatesIn(kNuvSceneGuidA);
            EXPECT_TRUE(apotest::Read(a, kStamp).IsDword(kProgramVersion));
            // Only what any user's panel may write there is kept.
            EXPECT_TRUE(apotest::Read(a, usersControl).IsDword(setting));
            EXPECT_EQ(apotest::Read(a, L"OtherUsersSetting").type, DWORD(REG_NONE));
            EXPECT_FALSE(apotest::KeyExists(a + L"\\" + oldProbe));
            EXPECT_EQ(DaclOf(a), Printed(kExpectedEndpointKeyDacl));
            EXPECT_EQ(DaclOf(Under(a, kApoKeyAmbivoHd)), Printed(kExpectedEndpointKeyDacl));
        }
        else
        {
            // Not set up, and said so: the caller learns the endpoint is not
            // provisioned, and nothing claims it is.
            EXPECT_TRUE(FAILED(result)) << std::hex << result;
            EXPECT_FALSE(apotest::Read(a, kStamp).IsDword(kProgramVersion));
        }
        // The other endpoints are set up, and the tree has its rights again,
        // so every user's panel writes as before.
        ExpectTemplatesIn(kNuvSceneGuidB);
        EXPECT_TRUE(apotest::Read(EndpointKey(kNuvSceneGuidB), kStamp).IsDword(kProgramVersion));
        EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedRootDacl));
        EXPECT_EQ(DaclOf(EndpointKey(kNuvSceneGuidB)), Printed(kExpectedEndpointKeyDacl));
        EXPECT_EQ(DaclOf(Under(EndpointKey(kNuvSceneGuidB), kApoKeyZyraHd)), Printed(kExpectedEndpointKeyDacl));
        EXPECT_EQ(DaclOf(kRoot + L"\\Devices"), Printed(kExpectedOtherKeyDacl));
        users.Reset();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, a.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, a.c_str());
    }
}

TEST_F(EndpointInitialization, OnlyAnElevatedStartHoldsTheTree)
{
    Templates();
    ASSERT_TRUE(InitializeAPOEndpoints(false, false));
    const std::wstring a = EndpointKey(kNuvSceneGuidA);
    {
        // A standard user's start shuts nothing: it may not.
        const nuv::testing::ScopedSeam user(&SetElevationReaderForTesting, &NotElevated);
        const NuvApoTreeHold hold;
        EXPECT_EQ(NuvApoTreeHold::Current(), nullptr);
        EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedRootDacl));
        EXPECT_EQ(hold.Result(), S_OK);
    }
    {
        const NuvApoTreeHold hold;
        {
            // One inside another is the outer one's: the tree stays shut.
            const NuvApoTreeHold inner;
            EXPECT_EQ(NuvApoTreeHold::Current(), &hold);
        }
        EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedShutDacl));
        // A key the start opens is its own and shut while it works.
        nuv::ScopedRegKey key;
        ASSERT_EQ(NuvOpenApoKey(a, KEY_QUERY_VALUE, false, key.Receive()), ERROR_SUCCESS);
        EXPECT_EQ(DaclOf(a), Printed(kExpectedShutDacl));
        ASSERT_EQ(NuvOpenApoKey(Under(a, kApoKeyHl) + L"\\Made", KEY_QUERY_VALUE, true, key.Receive()), ERROR_SUCCESS);
        EXPECT_EQ(DaclOf(Under(a, kApoKeyHl) + L"\\Made"), Printed(kExpectedShutDacl));
    }
    EXPECT_EQ(DaclOf(kRoot), Printed(kExpectedRootDacl));
    for (const std::wstring& key : {a, Under(a, kApoKeyHl), Under(a, kApoKeyHl) + L"\\Made"})
        EXPECT_EQ(DaclOf(key), Printed(kExpectedEndpointKeyDacl)) << testing::PrintToString(key);
    nuv::ScopedRegKey endpoint;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, a.c_str(), 0, READ_CONTROL, endpoint.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(OwnerOf(endpoint.Get()), L"S-1-5-32-544");
}
