// The windowless starts in process: the program's own start with the real
// Sound panel built windowless on the sample skin, fake back ends for the
// start and the temporary one; the skin-string dump on inline skins; the
// user presets without a per-user folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <shlobj.h>

#include "ApoPlantedLinks.h"
#include "FakeAudioSystem.h"
#include "NuvAtomicFile.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionPanels.h"
#include "NuvEditionSelection.h"
#include "NuvEndpointInitialization.h"
#include "NuvKeyOwners.h"
#include "NuvPAPOParameterStore.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvPanelAgent.h"
#include "NuvPresetFileIO.h"
#include "NuvSystemLibrary.h"
#include "NuvAPOAudioSystem.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvShellValues.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStartActions.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"
#include "NuvTestMainPanel.h"
#include "NuvTrustedKey.h"
#include "NuvTuningTable.h"
#include "NuvWindowlessModes.h"
#include "PanelTestSupport.h"
#include "RecordingFake.h"
#include "SkinArchiveWriter.h"
#include "StartFixture.h"

namespace
{
const std::wstring kApoRoot = L"Software\\Nuv Labs\\APO";
const std::wstring kA = L"{AAAAAAAA-0000-0000-0000-000000000001}";
const std::wstring kB = L"{BBBBBBBB-0000-0000-0000-000000000002}";
const std::wstring kC = L"{CCCCCCCC-0000-0000-0000-000000000003}";

std::string FileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Text(const FakeAudioSystem::Write& write)
{
    return write.name + "=" + (write.kind == NuvUTSControlValue::kText ? write.text : std::to_string(write.intValue));
}

std::string ReadControlText(const std::wstring& path, const char* name)
{
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, path);
    NuvUTSControlValue value(name, "<missing>");
    (void)store.GetControl(name, value);
    return value.IsText() ? value.m_textValue : std::to_string(value.m_intValue);
}

std::vector<std::wstring> SubKeys(const std::wstring& path)
{
    std::vector<std::wstring> names;
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i)
    {
        DWORD length = 256;
        if (::RegEnumKeyExW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

// Every value below a key as "path|name" and its bytes.
using RegistryDump = std::map<std::wstring, std::vector<BYTE>>;
void DumpKey(const std::wstring& path, RegistryDump& out)
{
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    wchar_t name[512];
    BYTE data[8192];
    for (DWORD i = 0;; ++i)
    {
        DWORD length = 512, size = sizeof data, type = 0;
        if (::RegEnumValueW(key.Get(), i, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out[path + L"|" + name] = std::vector<BYTE>(data, data + size);
    }
    for (const std::wstring& child : SubKeys(path))
        DumpKey(path + L"\\" + child, out);
}

// The program's start on a copy of a sample skin, its back ends fakes over
// endpoints A and B (usable) and C (not), whose records outlive the start.
class WindowlessStart : public StartFixture
{
protected:
    WindowlessStart() : StartFixture(L"Windowless") {}

    void SetUp() override
    {
        StartFixture::SetUp();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
        for (const NuvApoTechnologyKey& key : kNuvApoTechnologyKeys)
        {
            const DWORD marker = 7;
            ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (kApoRoot + L"\\" + key.folder).c_str(), L"Marker",
                                        REG_DWORD, &marker, sizeof marker),
                      ERROR_SUCCESS);
        }
        // The agent's wait ends at once: an endpoint carries the APO.
        m_agent.SetDevices({MakeFakeDevice(kA, L"A")});
    }
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
        StartFixture::TearDown();
    }

    static std::unique_ptr<INuvAudioSystem> MakeFake(std::vector<FakeAudioSystem::Write>& sink)
    {
        auto fake = std::make_unique<RecordingFake>(sink);
        fake->SetDevices({MakeFakeDevice(kA, L"A"), MakeFakeDevice(kB, L"B"), MakeFakeDevice(kC, L"C", false)});
        (void)fake->SelectInitialDevice();
        return fake;
    }

    int Run(const std::wstring& line)
    {
        NuvPanelHooks hooks = BaseHooks();
        hooks.panels = MakeEditionPanelFactories();
        hooks.apo = [this] { return MakeFake(m_startWrites); };
        hooks.temporaryApo = [this] {
            ++m_temporaries;
            return MakeFake(m_temporaryWrites);
        };
        hooks.pause = [this](DWORD ms) { m_pauses.push_back(ms); };
        return RunStart(line, hooks);
    }

    // The temporary back end's writes, by the device current at each.
    std::map<std::wstring, std::vector<std::string>> TemporaryWritesByDevice() const
    {
        std::map<std::wstring, std::vector<std::string>> byDevice;
        for (const FakeAudioSystem::Write& write : m_temporaryWrites)
            byDevice[write.device].push_back(Text(write));
        return byDevice;
    }

    std::vector<FakeAudioSystem::Write> m_startWrites, m_temporaryWrites;
    int m_temporaries = 0;
    std::vector<DWORD> m_pauses;
};
} // namespace

TEST_F(WindowlessStart, ProvisioningWritesTheTreesAndEachDeviceThroughTheTemporaryBackEnd)
{
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /p=Internal_Music_Default"), -1);

    // The keys only an administrator may make exist, none left for a user.
    for (const wchar_t* name : {L"Devices", L"Nuv Aurel Sound", L"Nuv Aurel Voice", L"Nuv Aurel Voice Pro"})
    {
        nuv::ScopedRegKey key;
        EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kApoRoot + L"\\" + name).c_str(), 0, KEY_READ, key.Receive()),
                  ERROR_SUCCESS)
            << testing::PrintToString(std::wstring(name));
    }
    const std::wstring base = kApoRoot + L"\\Nuv Aurel Sound";
    const std::vector<std::wstring> trees = SubKeys(base);
    EXPECT_NE(std::find(trees.begin(), trees.end(), L"Internal_Music_Default"), trees.end());
    for (const std::wstring& tree : trees)
    {
        EXPECT_EQ(tree.substr(tree.size() - 8), L"_Default") << tree;
        EXPECT_EQ(SubKeys(base + L"\\" + tree).size(), 10u) << tree;
    }
    EXPECT_EQ(ReadControlText(kApoRoot, "AURGLOB-Speaker Type"), "AURGLOB-Internal");
    EXPECT_EQ(ReadControlText(kApoRoot, "AURGLOB-Content Type"), "AURGLOB-Music");
    EXPECT_EQ(ReadControlText(kApoRoot, "AURGLOB-Technology Type"), "AURGLOB-ZYRAHD");

    // One temporary back end; after the pause A and B get the preset, C nothing.
    EXPECT_EQ(m_temporaries, 1);
    EXPECT_EQ(m_pauses, std::vector<DWORD>{1000});
    const auto byDevice = TemporaryWritesByDevice();
    std::set<std::wstring> devices;
    for (const auto& entry : byDevice)
        devices.insert(entry.first);
    EXPECT_EQ(devices, (std::set<std::wstring>{kA, kB}));
    for (const std::wstring& device : {kA, kB})
    {
        const std::vector<std::string>& writes = byDevice.count(device) ? byDevice.at(device) : std::vector<std::string>();
        EXPECT_NE(std::find(writes.begin(), writes.end(), "AURGLOB-Technology Type=AURGLOB-ZYRAHD"), writes.end())
            << "device " << std::string(device.begin(), device.end());
    }
    // The start's back end hears only the edition's technology, which every
    // start sends before the modes; none of the preset.
    std::vector<std::string> start;
    for (const FakeAudioSystem::Write& write : m_startWrites)
        start.push_back(Text(write));
    EXPECT_EQ(start, std::vector<std::string>{"AURGLOB-Technology Type=AURGLOB-ZYRAHD"});
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WindowlessStart, ApplyAndExitSendsThePanelsSettingsToThatEndpointOnly)
{
    // An endpoint that cannot be selected: the panel applies nothing, and the
    // start's back end gets only what every start sends it.
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /r={DDDDDDDD-0000-0000-0000-000000000004}"), -1);
    EXPECT_EQ(m_temporaries, 1);
    EXPECT_TRUE(m_temporaryWrites.empty());
    const size_t everyStart = m_startWrites.size();

    ResetPanelProcessState();
    m_startWrites.clear();
    m_temporaries = 0;
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /r=" + kB), -1);
    EXPECT_EQ(m_temporaries, 1);
    ASSERT_FALSE(m_temporaryWrites.empty());
    for (const FakeAudioSystem::Write& write : m_temporaryWrites)
        EXPECT_EQ(write.device, kB) << Text(write);
    EXPECT_EQ(m_startWrites.size(), everyStart);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WindowlessStart, TheCodecOptionNeedsTheApoBackEndAndTheSoundPanel)
{
    // Endpoint A's settings as the codec option would change them.
    const std::wstring endpoint = kApoRoot + L"\\" + kA;
    for (const NuvApoTechnologyKey& key : kNuvApoTechnologyKeys)
    {
        const DWORD marker = 1;
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (endpoint + L"\\" + key.folder).c_str(), L"Marker",
                                    REG_DWORD, &marker, sizeof marker),
                  ERROR_SUCCESS);
    }
    {
        NuvPAPOParameterStore store;
        store.Open(HKEY_LOCAL_MACHINE, endpoint);
        ASSERT_TRUE(store.SetControl("GPAPO-Speaker Mode", NuvUTSControlValue("GPAPO-Speaker Mode", "GPAPO-Headphone")));
        ASSERT_TRUE(store.SetControl("GPAPO-Content Type", NuvUTSControlValue("GPAPO-Content Type", "GPAPO-Music")));
    }
    RegistryDump before;
    DumpKey(endpoint, before);

    // The Sound skin over a back end that is no APO back end (as the kernel
    // one is not), and the Voice skin, which has no Sound panel.
    // The first did not do its job, which the installer hears; the option
    // is not for the second.
    for (const auto& [skin, exitCode] : {std::pair<const wchar_t*, int>{L"AurelSound.zip", kInstallerStartNotDone},
                                         {L"AurelVoice.zip", -1}})
    {
        SCOPED_TRACE(std::string(skin, skin + wcslen(skin)));
        m_temporaryWrites.clear();
        m_temporaries = 0;
        EXPECT_EQ(Run(L"/f=" + CopySample(skin) + L" /codec_option=quillbook_U_series"), exitCode);
        RegistryDump after;
        DumpKey(endpoint, after);
        // Every start but a provisioning one marks the endpoints it sets up.
        after.erase(endpoint + L"|NuvEndpointIsInitialized");
        EXPECT_EQ(after, before);
        EXPECT_EQ(m_temporaries, 0);
        EXPECT_TRUE(m_temporaryWrites.empty());
        ResetPanelProcessState();
    }
}

namespace
{
// The stamp a user's program lays so that no start sets the key up again.
constexpr DWORD kUsersStamp = 0x7fffffff;

// Endpoint A made volatile by a user before the install: stamped, with a
// value of the user's, the codec option's speaker and content, and a
// volatile child at the name the volatility question was once asked with.
void LayVolatileA(const std::wstring& path)
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    nuv::ScopedRegKey users, child;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, users.Receive(), nullptr),
              ERROR_SUCCESS);
    const DWORD setting = 7;
    ASSERT_EQ(::RegSetValueExW(users.Get(), L"OtherUsersSetting", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&setting), sizeof setting),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(users.Get(), L"NuvEndpointIsInitialized", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&kUsersStamp), sizeof kUsersStamp),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegCreateKeyExW(users.Get(), L"NuvLastingKeyProbe {6C1D4F1E-92B7-4E0B-A3C5-0F7E2D9B8A41}", 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, child.Receive(), nullptr),
              ERROR_SUCCESS);
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, path);
    ASSERT_TRUE(store.SetControl("GPAPO-Speaker Mode", NuvUTSControlValue("GPAPO-Speaker Mode", "GPAPO-Headphone")));
    ASSERT_TRUE(store.SetControl("GPAPO-Content Type", NuvUTSControlValue("GPAPO-Content Type", "GPAPO-Music")));
}

DWORD StampOf(const std::wstring& path)
{
    DWORD stamp = 0, size = sizeof stamp;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"NuvEndpointIsInitialized", RRF_RT_REG_DWORD, nullptr,
                       &stamp, &size) != ERROR_SUCCESS)
        return 0;
    return stamp;
}
} // namespace

TEST_F(WindowlessStart, TheInstallersStartsMakeAVolatileEndpointKeyTheirOwnBeforeTheyTrustIt)
{
    const std::wstring a = kApoRoot + L"\\" + kA;
    // Provisioning: A ends lasting, set up with its folders and the
    // program's stamp, the user's child gone.
    LayVolatileA(a);
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /p=Internal_Music_Default"), -1);
    EXPECT_FALSE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, a));
    EXPECT_NE(StampOf(a), kUsersStamp);
    EXPECT_EQ(StampOf(a), GetProgramVersion());
    EXPECT_EQ(SubKeys(a).size(), static_cast<size_t>(kApoTechnologyKeyCount));
    EXPECT_TRUE(m_boxes.empty());
    ResetPanelProcessState();

    // The codec option: the key it writes is taken the same way, so what
    // it writes outlasts the boot, and the user's stamp and value are gone.
    LayVolatileA(a);
    EXPECT_EQ(ApplyCodecOptionToEndpoint(a), NuvCodecOptionResult::Written);
    EXPECT_FALSE(nuv::testing::IsVolatileRegistryKey(HKEY_LOCAL_MACHINE, a));
    EXPECT_EQ(StampOf(a), 0u);
    EXPECT_NE(::RegGetValueW(HKEY_LOCAL_MACHINE, a.c_str(), L"OtherUsersSetting", RRF_RT_ANY, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadControlText(a, "GPAPO-Content Type"), "GPAPO-Game");
    EXPECT_EQ(ReadControlText(a, "GPAPO-Process Enable"), "0");
}

namespace
{
// A user's program that makes endpoint A again, volatile and stamped, in the
// moment before the start makes it, every time.
LSTATUS WINAPI UserAlwaysMakesAFirst(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR keyClass, DWORD options,
                                     REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key,
                                     LPDWORD disposition)
{
    if (::_wcsicmp(name, kA.c_str()) == 0)
    {
        nuv::ScopedRegKey users;
        if (::RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, users.Receive(),
                              nullptr) == ERROR_SUCCESS)
            (void)::RegSetValueExW(users.Get(), L"NuvEndpointIsInitialized", 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&kUsersStamp), sizeof kUsersStamp);
    }
    return ::RegCreateKeyExW(parent, name, reserved, keyClass, options, access, security, key, disposition);
}
} // namespace

TEST_F(WindowlessStart, AnInstallerStartThatLostAKeyToAUserSaysItDidNotDoItsJob)
{
    // The user's program is there first at A's name after every delete: the
    // start gives A up, and says so in its exit code, not with the -1 of a
    // start that did its job.
    const std::wstring a = kApoRoot + L"\\" + kA;
    const std::wstring sample = CopySample(L"AurelSound.zip");
    for (const wchar_t* start : {L" /p=Internal_Music_Default", L" /codec_option=quillbook_U_series"})
    {
        LayVolatileA(a);
        {
            const nuv::testing::ScopedSeam<NuvKeyCreator> remaker(&SetKeyCreatorForTesting, &UserAlwaysMakesAFirst);
            EXPECT_EQ(Run(L"/f=" + sample + start), kInstallerStartNotDone) << testing::PrintToString(start);
        }
        EXPECT_NE(StampOf(a), GetProgramVersion()) << testing::PrintToString(start);
        EXPECT_TRUE(m_boxes.empty());
        ResetPanelProcessState();
    }
}

TEST_F(WindowlessStart, ElevatedStartsWriteNothingThroughTheLinksAUserLays)
{
    // Before the install the user made the Sound edition's key, its own,
    // with a command line of its choosing for the Voice panel to take over,
    // and laid a link where the default preset's tree goes.
    const std::wstring sound = kApoRoot + L"\\Nuv Aurel Sound";
    const std::wstring usersLine = L"/f=C:\\users\\Public\\evil.zip";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, sound.c_str(), L"ControlPanelArg", REG_SZ, usersLine.c_str(),
                                DWORD((usersLine.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_TRUE(nuv::testing::SetRegistryKeyOwner(HKEY_LOCAL_MACHINE, sound, nuv::testing::kUserSid));
    apotest::PlantedLinks planted(kB);
    const std::wstring tree = sound + L"\\Internal_Music_Default";
    planted.LinkToAdministratorsOnly(tree);
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /p=Internal_Music_Default"), -1);
    planted.ExpectTargetsUntouched();
    EXPECT_FALSE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, tree)) << "the link is not replaced";
    EXPECT_EQ(SubKeys(tree).size(), 10u);
    EXPECT_EQ(apotest::PlantedLinks::Values(kApoRoot + L"\\Nuv Aurel Voice").count(L"ControlPanelArg"), 0u)
        << "the user's own key was trusted";
    ResetPanelProcessState();

    // After it, the user takes B's key again and drops its stamp, so that the
    // next start sets B up once more; then the codec option's start, and what
    // the option writes on each endpoint.
    const apotest::PlantedLinks again(kB);
    ASSERT_EQ(::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, again.Endpoint().c_str(), L"NuvEndpointIsInitialized"),
              ERROR_SUCCESS);
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /codec_option=quillbook_U_series"),
              kInstallerStartNotDone);
    (void)ApplyCodecOptionToEndpoint(again.Endpoint());
    again.ExpectTargetsUntouched();
    for (const wchar_t* folder : {L"Spheron", L"Zyra HD"})
    {
        EXPECT_FALSE(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, again.Link(folder)));
        EXPECT_EQ(apotest::PlantedLinks::Values(again.Link(folder)).count(L"Debugger"), 0u);
    }
    ResetPanelProcessState();
}

TEST_F(WindowlessStart, ApplyAndExitTakesEverySoundPanelZyraHdsToo)
{
    const struct
    {
        const wchar_t* skin;
        bool applies; // a Sound panel or one derived from it
    } cases[] = {{L"AurelSound.zip", true}, {L"ZyraHD.zip", true}, {L"AurelVoice.zip", false},
                 {L"AurelVoicePro.zip", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.skin, c.skin + wcslen(c.skin)));
        ResetPanelProcessState();
        m_temporaryWrites.clear();
        m_temporaries = 0;
        EXPECT_EQ(Run(L"/f=" + CopySample(c.skin) + L" /r=" + kB), -1);
        EXPECT_EQ(m_temporaries, 1);
        EXPECT_EQ(!m_temporaryWrites.empty(), c.applies);
        for (const FakeAudioSystem::Write& write : m_temporaryWrites)
            EXPECT_EQ(write.device, kB) << Text(write);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WindowlessStart, ProvisioningAppliesTheDefaultPresetWithEveryEditionsPanel)
{
    for (const wchar_t* skin : {L"ZyraHD.zip", L"AurelVoice.zip", L"AurelVoicePro.zip"})
    {
        SCOPED_TRACE(std::string(skin, skin + wcslen(skin)));
        ResetPanelProcessState();
        m_temporaryWrites.clear();
        m_temporaries = 0;
        m_pauses.clear();
        EXPECT_EQ(Run(L"/f=" + CopySample(skin) + L" /p=Internal_Music_Default"), -1);
        EXPECT_EQ(m_temporaries, 1);
        EXPECT_EQ(m_pauses, std::vector<DWORD>{1000});
        // A and B hear the preset's types, C (no APO) nothing.
        const auto byDevice = TemporaryWritesByDevice();
        std::set<std::wstring> devices;
        for (const auto& entry : byDevice)
            devices.insert(entry.first);
        EXPECT_EQ(devices, (std::set<std::wstring>{kA, kB}));
        for (const std::wstring& device : {kA, kB})
        {
            const std::vector<std::string> none;
            const std::vector<std::string>& writes = byDevice.count(device) ? byDevice.at(device) : none;
            EXPECT_NE(std::find(writes.begin(), writes.end(), "AURGLOB-Speaker Type=AURGLOB-Internal"), writes.end())
                << "device " << std::string(device.begin(), device.end());
        }
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WindowlessStart, ADisabledPanelStillRunsTheInstallersModes)
{
    // The installer's modes come before the start withholds a disabled
    // panel: provisioning writes its trees, with the values of the skin's
    // settings, and the endpoints through its temporary back end. (The codec
    // option writes only through the real APO back end: the end-to-end
    // script runs it with a disabled panel.)
    const std::wstring skin = WriteFolderFile(
        L"AurelSound.zip", SampleSkinVariant("AurelSound", {"DisablePanel"}, {SkinProperty("DisablePanel", "true")}));
    EXPECT_EQ(Run(L"/f=" + skin + L" /p=Internal_Music_Default"), -1);
    EXPECT_EQ(m_temporaries, 1);
    const std::wstring tree = kApoRoot + L"\\Nuv Aurel Sound\\Internal_Music_Default";
    EXPECT_EQ(SubKeys(tree).size(), 10u);
    EXPECT_EQ(ReadControlText(tree, "ZYRAHD-Basquo Level"), "40");
    const auto byDevice = TemporaryWritesByDevice();
    ASSERT_EQ(byDevice.count(kA), 1u);
    EXPECT_NE(std::find(byDevice.at(kA).begin(), byDevice.at(kA).end(), "ZYRAHD-Basquo Level=40"),
              byDevice.at(kA).end());
    EXPECT_TRUE(m_boxes.empty());
}

namespace
{
// The Sound skin's settings as its archive holds them, and as a user's own
// copy of them: Internal_Music_Default's bass level 40 and 3D centre level
// 50 made 77 and 91.
std::string ArchivedSoundSettings()
{
    std::string settings;
    (void)SampleSkinVariant("AurelSound", {}, {}, [&](std::string& bytes) { settings = bytes; });
    return settings;
}

std::string CraftedSoundSettings(std::string settings)
{
    const size_t preset = settings.find("<name>Internal_Music_Default</name>");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\"ZYRAHD-Basquo Level\">40<", "\"ZYRAHD-Basquo Level\">77<"},
          {"\"ZYRAHD-Nuv 3D Center Level\">50<", "\"ZYRAHD-Nuv 3D Center Level\">91<"}})
    {
        const size_t at = preset == std::string::npos ? preset : settings.find(from, preset);
        if (at == std::string::npos)
            return std::string();
        settings.replace(at, from.size(), to);
    }
    return settings;
}

bool Wrote(const std::vector<std::string>& writes, const std::string& write)
{
    return std::find(writes.begin(), writes.end(), write) != writes.end();
}
} // namespace

TEST_F(WindowlessStart, TheInstallersModesTakeTheSettingsFromTheArchiveNotTheUsersFolder)
{
    // The user's folder holds a settings file of the user's own, held open
    // by a program of the user's so that no copy can replace it. The
    // installer runs elevated, as that user.
    const std::string archived = ArchivedSoundSettings();
    const std::string crafted = CraftedSoundSettings(archived);
    ASSERT_FALSE(crafted.empty());
    const std::wstring folder = PanelTestEnvironment::AppDataFolder() + FindEditionInfo(kEditionSound)->subFolder;
    (void)::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_NE(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring copy = folder + L"\\AurelSound_Settings.xml";
    ASSERT_TRUE(nuv::WriteFileAtomically(copy, crafted));
    const std::wstring skin = CopySample(L"AurelSound.zip");
    const std::wstring tree = kApoRoot + L"\\Nuv Aurel Sound\\Internal_Music_Default";
    {
        const nuv::ScopedFile held(::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(Run(L"/f=" + skin + L" /p=Internal_Music_Default"), -1);
    }
    // The preset tree, the root's template and each endpoint get the
    // archive's values.
    EXPECT_EQ(ReadControlText(tree, "ZYRAHD-Basquo Level"), "40");
    EXPECT_EQ(ReadControlText(tree, "ZYRAHD-Nuv 3D Center Level"), "50");
    EXPECT_EQ(ReadControlText(kApoRoot, "ZYRAHD-Basquo Level"), "40");
    EXPECT_EQ(ReadControlText(kApoRoot, "ZYRAHD-Nuv 3D Center Level"), "50");
    for (const auto& [device, writes] : TemporaryWritesByDevice())
    {
        SCOPED_TRACE(std::string(device.begin(), device.end()));
        EXPECT_TRUE(Wrote(writes, "ZYRAHD-Basquo Level=40"));
        EXPECT_TRUE(Wrote(writes, "ZYRAHD-Nuv 3D Center Level=50"));
        EXPECT_FALSE(Wrote(writes, "ZYRAHD-Basquo Level=77"));
        EXPECT_FALSE(Wrote(writes, "ZYRAHD-Nuv 3D Center Level=91"));
    }
    EXPECT_FALSE(TemporaryWritesByDevice().empty());

    // Nor is anything written there: not held, the user's file stays as it
    // is, through a repair and the codec option.
    for (const auto& [mode, exitCode] :
         {std::pair<const wchar_t*, int>{L" /p=Internal_Music_Default", -1},
          {L" /codec_option=quillbook_U_series", kInstallerStartNotDone}})
    {
        SCOPED_TRACE(std::string(mode, mode + wcslen(mode)));
        ResetPanelProcessState();
        EXPECT_EQ(Run(L"/f=" + skin + mode), exitCode);
        EXPECT_TRUE(FileBytes(copy) == crafted) << "the user's file was replaced";
    }
    EXPECT_EQ(ReadControlText(tree, "ZYRAHD-Basquo Level"), "40");
    ::DeleteFileW(copy.c_str());
}

TEST_F(WindowlessStart, TheInstallersModesRunWhileAPanelHoldsTheAppMutex)
{
    // The user's tray panel runs, or any program of the session holds the
    // name: a repair or an upgrade still does its work.
    const nuv::ScopedHandle running(::CreateMutexW(nullptr, TRUE, m_appMutex.c_str()));
    ASSERT_TRUE(running);
    EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + L" /p=Internal_Music_Default"), -1);
    EXPECT_EQ(SubKeys(kApoRoot + L"\\Nuv Aurel Sound\\Internal_Music_Default").size(), 10u);
    EXPECT_EQ(ReadControlText(kApoRoot, "AURGLOB-Speaker Type"), "AURGLOB-Internal");
    EXPECT_EQ(m_temporaries, 1);
    EXPECT_FALSE(TemporaryWritesByDevice().empty());

    // The codec option ends as when it runs alone (over these fakes, no APO
    // back end: not done); a plain second start still ends at the running
    // panel. "r=" is left to a panel only when a window of the edition
    // answers; a program merely holding the name gets it applied here.
    const std::wstring kB2 = L"{BBBBBBBB-0000-0000-0000-000000000002}";
    const struct
    {
        const wchar_t* arguments;
        const wchar_t* window; // a window of this class answers
        int exitCode;
        bool applied;
    } cases[] = {{L" /codec_option=quillbook_U_series", nullptr, kInstallerStartNotDone, false},
                 {L" /h", nullptr, 0, false},
                 {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", nullptr, -1, true},
                 {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", L"NuvNotAPanelWindow", -1, true},
                 {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", L"NuvSkinAuSoundWindow", 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)) +
                     (c.window ? " with " + WideToUtf8(c.window) : std::string()));
        ResetPanelProcessState();
        m_temporaryWrites.clear();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = c.window;
        if (c.window)
            (void)::RegisterClassExW(&windowClass);
        HWND window = c.window ? ::CreateWindowExW(0, c.window, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                                   windowClass.hInstance, nullptr)
                               : nullptr;
        if (c.window)
        {
            ASSERT_TRUE(window);
        }
        EXPECT_EQ(Run(L"/f=" + CopySample(L"AurelSound.zip") + c.arguments), c.exitCode);
        EXPECT_EQ(TemporaryWritesByDevice().count(kB2) == 1, c.applied);
        if (window)
            ::DestroyWindow(window);
        if (c.window)
            ::UnregisterClassW(c.window, windowClass.hInstance);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WindowlessStart, TheInstallersStartsShowNoBoxAndSayWhenTheyDidNotDoTheirJob)
{
    // A skin whose "Application" names no edition, one that is not there,
    // one given by a relative path.
    const std::wstring noEdition = WriteFolderFile(
        L"NoEdition.zip", SampleSkinVariant("AurelSound", {"Application"}, {SkinProperty("Application", "Nobody")}));
    const std::wstring sound = CopySample(L"AurelSound.zip");
    const std::wstring noDefaults = WriteFolderFile(
        L"NoDefaults.zip", SampleSkinVariant("AurelSound", {}, {}, [](std::string& settings) {
            for (size_t at = settings.find("_Default<"); at != std::string::npos; at = settings.find("_Default<"))
                settings.replace(at, 8, "_Factory");
        }));
    const std::wstring missing = m_folder.File(L"missing.zip");
    constexpr int kAnyExitCode = 12345;
    const struct
    {
        std::wstring line;
        int exitCode;
    } cases[] = {
        {L"/f=" + missing + L" /p=Internal_Music_Default", kInstallerStartNotDone},
        {L"/f=" + missing + L" /codec_option=quillbook_U_series", kInstallerStartNotDone},
        // Refused before the parse knows it is an installer's start; the
        // start goes on with the skin it finds, whatever that gives.
        {L"/f=.\\AurelSound.zip /p=Internal_Music_Default", kAnyExitCode},
        {L"/f=" + missing + L" /r=" + kB, -1},
        {L"/f=" + noEdition + L" /r=" + kB, -1},
        // Nothing found to write: no "_Default" preset at all. A name that
        // matches none leaves the root as it is, and is no failure.
        {L"/f=" + noDefaults + L" /p=Internal_Music_Default", kInstallerStartNotDone},
        {L"/f=" + sound + L" /p=Nobody_Nothing_Default", -1},
        {L"/f=" + sound + L" /p=Internal_Music_Default", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.line));
        ResetPanelProcessState();
        m_boxes.clear();
        const int exitCode = Run(c.line);
        if (c.exitCode != kAnyExitCode)
        {
            EXPECT_EQ(exitCode, c.exitCode);
        }
        EXPECT_TRUE(m_boxes.empty()) << WideToUtf8(m_boxes.empty() ? std::wstring() : m_boxes.front());
    }
    // A panel's start still shows its boxes.
    ResetPanelProcessState();
    m_boxes.clear();
    (void)Run(L"/f=" + missing);
    EXPECT_FALSE(m_boxes.empty());
}

TEST(WindowlessPanel, WhatThePanelIsDecidesNotItsEditionsName)
{
    const NuvEditionPanelFactories factories = MakeEditionPanelFactories();
    const auto panelOf = [&factories](const wchar_t* edition) {
        return (*factories.Find(edition))([] { return std::vector<NuvAudioDeviceEntry>{}; });
    };
    const struct
    {
        const char* what;
        std::unique_ptr<NuvSkinnableWindow> panel;
        bool sound;
    } cases[] = {
        {"Sound", panelOf(kEditionSound), true},
        {"Zyra HD", panelOf(kEditionZyraHd), true},
        {"Voice", panelOf(kEditionVoice), false},
        {"Voice Pro", panelOf(kEditionVoicePro), false},
        {"the rig's test panel", std::make_unique<NuvTestMainPanel>(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const NuvWindowlessPanel windowless = WindowlessPanelOf(c.panel.get());
        EXPECT_TRUE(windowless.IsSet());
        EXPECT_EQ(windowless.IsSoundPanel(), c.sound);
    }
    EXPECT_FALSE(WindowlessPanelOf(nullptr).IsSet());
    EXPECT_FALSE(WindowlessPanelOf(nullptr).IsSoundPanel());
}

namespace
{
// A layout of the given items, opened from an archive of its own.
class InlineSkin
{
public:
    explicit InlineSkin(const std::wstring& items)
        : m_archive(L"dump.zip", MakeStoredZip({{"Dump.xml", Layout(L"Aurel Sound", items)}}))
    {
        m_opened = m_archive.IsReady() && m_source.OpenFile(m_archive.c_str(), L"Dump.xml");
    }
    bool IsOpen() const { return m_opened; }
    INuvSkinningSource* Source() { return &m_source; }

private:
    ScratchArchive m_archive;
    NuvSkinningXMLSource m_source;
    bool m_opened = false;
};
} // namespace

TEST(SkinStringDump, EveryTextAndTooltipAsUtf8LinesEndingCrLf)
{
    struct Case
    {
        const char* what;
        std::wstring items;
        std::string lines; // after the byte-order mark
    };
    const Case cases[] = {
        {"text only", L"<Item Name=\"T\"><Text>a</Text></Item>", "T\ta\r\n"},
        {"tooltip only", L"<Item Name=\"P\"><ToolTip>tip</ToolTip></Item>", "P (Tip)\ttip\r\n"},
        {"both", L"<Item Name=\"B\"><Text>x</Text><ToolTip>y</ToolTip></Item>", "B\tx\r\nB (Tip)\ty\r\n"},
        {"neither", L"<Item Name=\"N\"/>", ""},
        {"a two-line text", L"<Item Name=\"About Info\"><Text>one\ntwo</Text></Item>", "About Info\tone\r\ntwo\r\n"},
        {"UTF-8", L"<Item Name=\"Gr\u00F6\u00DFe\"><Text>\u03A9</Text></Item>",
         "Gr\xC3\xB6\xC3\x9F" "e\t\xCE\xA9\r\n"},
        {"in collection order",
         L"<Item Name=\"First\"><Text>1</Text></Item><Item Name=\"Second\"><ToolTip>2</ToolTip></Item>",
         "First\t1\r\nSecond (Tip)\t2\r\n"},
    };
    nuv::testing::ScratchFolder folder(L"shell-dump");
    ASSERT_TRUE(folder.IsReady());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InlineSkin skin(c.items);
        ASSERT_TRUE(skin.IsOpen());
        const std::wstring path = folder.File(L"dump.txt");
        DumpSkinStrings(skin.Source(), path, false);
        EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBF" + c.lines);
    }
}

TEST(SkinStringDump, NestedItemsAreDumpedAsTheCollectionHoldsThem)
{
    InlineSkin skin(L"<Item Name=\"Outer\"><Text>o</Text><Item Name=\"Inner\"><Text>i</Text></Item></Item>");
    ASSERT_TRUE(skin.IsOpen());
    INuvSkinningItemCollection* items = nullptr;
    ASSERT_TRUE(skin.Source()->GetItems(items));
    std::string expected = "\xEF\xBB\xBF";
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        ASSERT_TRUE(items->GetItem(i, item));
        const std::wstring name = item->GetName();
        expected += std::string(name.begin(), name.end()) + "\t" + (name == L"Outer" ? "o" : "i") + "\r\n";
    }
    EXPECT_GE(items->GetCount(), 1);
    nuv::testing::ScratchFolder folder(L"shell-dump");
    DumpSkinStrings(skin.Source(), folder.File(L"dump.txt"), false);
    EXPECT_EQ(FileBytes(folder.File(L"dump.txt")), expected);
}

TEST(SkinStringDump, AppendAddsNoSecondMarkAndABadPathWritesNothing)
{
    nuv::testing::ScratchFolder folder(L"shell-dump");
    ASSERT_TRUE(folder.IsReady());
    InlineSkin layout(L"<Item Name=\"L\"><Text>layout</Text></Item>");
    InlineSkin globals(L"<Item Name=\"Application Title\"><Text>Aurel Sound</Text></Item>");
    InlineSkin empty(L"<Item Name=\"Silent\"/>");
    ASSERT_TRUE(layout.IsOpen() && globals.IsOpen() && empty.IsOpen());

    const std::wstring path = folder.File(L"dump.txt");
    DumpSkinStrings(layout.Source(), path, false);
    DumpSkinStrings(globals.Source(), path, true);
    EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBFL\tlayout\r\nApplication Title\tAurel Sound\r\n");

    // A new dump replaces the file; a skin without texts leaves the mark only.
    DumpSkinStrings(empty.Source(), path, false);
    EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBF");

    // Appending to a missing file starts it without the mark.
    const std::wstring fresh = folder.File(L"appended.txt");
    DumpSkinStrings(globals.Source(), fresh, true);
    EXPECT_EQ(FileBytes(fresh), "Application Title\tAurel Sound\r\n");

    // A folder that does not exist, and a path that is a folder.
    for (const std::wstring& bad : {folder.File(L"missing\\dump.txt"), folder.Path(), std::wstring()})
    {
        DumpSkinStrings(layout.Source(), bad, false);
        DumpSkinStrings(layout.Source(), bad, true);
    }
    EXPECT_EQ(nuv::testing::FolderEntries(folder.Path()), (std::vector<std::wstring>{L"appended.txt", L"dump.txt"}));
    // No source at all: the mark only.
    DumpSkinStrings(nullptr, path, false);
    EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBF");
}

namespace
{
// Records the user-file name and the loads.
class RecordingTuning : public NuvTuningTable
{
public:
    std::vector<std::wstring> userFiles;
    int loads = 0;
    void SetUserFileName(const std::wstring& pattern) override
    {
        userFiles.push_back(pattern);
        NuvTuningTable::SetUserFileName(pattern);
    }
    void Load() override
    {
        ++loads;
        NuvTuningTable::Load();
    }
};
} // namespace

TEST(UserTuning, WithoutAPreferencesFolderNoUserFileIsSetAndTheTableLoads)
{
    // Unconfigured, so no folder found earlier is remembered.
    NuvAurelPreferences::ResetForTesting();
    NuvAurelPreferences::Instance().SetLocalAppDataLookup([](std::wstring&) { return false; });
    RecordingTuning table;
    EXPECT_TRUE(LoadUserTuning(table, L"AurelSound_User%s.xml"));
    EXPECT_TRUE(table.userFiles.empty());
    EXPECT_EQ(table.loads, 1);
    NuvGuidText current;
    EXPECT_TRUE(table.GetCurrentDevice(current));

    // With the folder the pattern goes below it.
    ResetPanelProcessState();
    RecordingTuning withFolder;
    EXPECT_TRUE(LoadUserTuning(withFolder, L"AurelSound_User%s.xml"));
    std::wstring folder;
    ASSERT_TRUE(NuvAurelPreferences::Instance().GetFolder(folder));
    EXPECT_EQ(withFolder.userFiles, std::vector<std::wstring>{folder + L"\\AurelSound_User%s.xml"});
    ResetPanelProcessState();
}

namespace
{
// Every file below a folder by its path there, with what its bytes are; a
// folder of its own as a name ending "\".
using FolderDump = std::map<std::wstring, std::string>;
void DumpFolder(const std::wstring& folder, const std::wstring& below, FolderDump& out)
{
    for (const std::wstring& name : nuv::testing::FolderEntries(folder))
    {
        const std::wstring path = folder + L"\\" + name;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            out[below + name + L"\\"] = std::string();
            DumpFolder(path, below + name + L"\\", out);
        }
        else
        {
            // Its size and a digest: a failure names the file, not its bytes.
            const std::string bytes = FileBytes(path);
            out[below + name] = std::to_string(bytes.size()) + " bytes, digest " +
                                std::to_string(std::hash<std::string>()(bytes));
        }
    }
}

void RemoveTree(const std::wstring& folder)
{
    for (const std::wstring& name : nuv::testing::FolderEntries(folder))
    {
        const std::wstring path = folder + L"\\" + name;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveTree(path);
        else
            ::DeleteFileW(path.c_str());
    }
    ::RemoveDirectoryW(folder.c_str());
}

FolderDump DumpOf(const std::wstring& folder)
{
    FolderDump dump;
    if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        DumpFolder(folder, std::wstring(), dump);
    return dump;
}

// How often the start let copied data from lower integrity through to a
// window: the filter is the only user of user32 loaded by name.
int g_filterLoads = 0;
HMODULE WINAPI CountFilterLoads(LPCWSTR name, HANDLE reserved, DWORD flags)
{
    if (name && ::_wcsicmp(name, L"user32.dll") == 0)
        ++g_filterLoads;
    return ::LoadLibraryExW(name, reserved, flags);
}

// The paths the start read its files from.
std::vector<std::wstring> g_readPaths;
DWORD RecordRead(const std::wstring& path)
{
    g_readPaths.push_back(path);
    return ERROR_SUCCESS;
}

std::string AppControlsFile(const std::string& speaker)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PresetList><Preset Name=\"AppControlsPreset\"><Control "
           "Name=\"CUSTOAS-Override Speaker Type\" Type=\"string\">" +
           speaker + "</Control></Preset></PresetList>\n";
}
} // namespace

TEST_F(WindowlessStart, TheInstallersStartsLeaveTheUsersProfileAsItIs)
{
    // What a program of the user lays before the installer runs, elevated,
    // as that user: the INI and the settings copy as second names of files
    // outside the profile, the application controls and the changes waiting
    // beside them with values of their own, the agent's name held, no
    // endpoint carrying the APO; or no per-user folder at all.
    enum class Laid
    {
        NoFolder,
        Files,      // the INI and the copy second names of files outside
        PlainFiles, // the INI a file of its own, no copy
        AgentMutexHeld,
        NoApoEndpoint,
        // A skin naming the kernel controller, the app mutex held: a start
        // that went on as a panel's ends at the single instance, not in a
        // window's loop.
        KernelSkin
    };
    const struct
    {
        const wchar_t* arguments;
        Laid laid;
    } cases[] = {
        {L" /p=Internal_Music_Default", Laid::NoFolder},
        {L" /codec_option=quillbook_U_series", Laid::NoFolder},
        {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", Laid::NoFolder},
        {L" /p=Internal_Music_Default", Laid::Files},
        {L" /codec_option=quillbook_U_series", Laid::Files},
        {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", Laid::Files},
        {L" /r={BBBBBBBB-0000-0000-0000-000000000002}", Laid::PlainFiles},
        {L" /codec_option=quillbook_U_series", Laid::AgentMutexHeld},
        {L" /codec_option=quillbook_U_series", Laid::NoApoEndpoint},
        {L" /p=Internal_Music_Default", Laid::KernelSkin},
        {L" /codec_option=quillbook_U_series", Laid::KernelSkin},
    };
    const std::wstring profile = PanelTestEnvironment::AppDataFolder() + L"\\Nuv Labs";
    const std::wstring folder = PanelTestEnvironment::AppDataFolder() + FindEditionInfo(kEditionSound)->subFolder;
    const std::wstring outside = m_folder.Make(L"outside");
    const std::string outsideIni = "[GENERAL]\r\nSEL_MUSIC_INT=1\r\nSTANDBY_ENABLE_STATE=0\r\n";
    const std::string outsideSettings = CraftedSoundSettings(ArchivedSoundSettings());
    ASSERT_FALSE(outsideSettings.empty());
    const std::wstring apoSkin = CopySample(L"AurelSound.zip");
    (void)m_folder.Make(L"kernel");
    const std::wstring kernelSkin = WriteFolderFile(
        L"kernel\\AurelSound.zip",
        SampleSkinVariant("AurelSound", {"KernelController"}, {SkinProperty("KernelController", "true")}));
    // What each start writes to the endpoints without a profile: the
    // installer's own values, which nothing of the user's may change.
    std::map<std::wstring, std::vector<std::string>> written;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)) + " laid " +
                     std::to_string(static_cast<int>(c.laid)));
        ResetPanelProcessState();
        (void)TakeUnkeptPresetFiles();
        RemoveTree(profile);
        ASSERT_TRUE(nuv::WriteFileAtomically(outside + L"\\hosts", outsideIni));
        ASSERT_TRUE(nuv::WriteFileAtomically(outside + L"\\settings.xml", outsideSettings));
        const std::wstring skin = c.laid == Laid::KernelSkin ? kernelSkin : apoSkin;
        if (c.laid == Laid::Files || c.laid == Laid::PlainFiles || c.laid == Laid::KernelSkin)
        {
            ASSERT_EQ(::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
            if (c.laid == Laid::PlainFiles)
                ASSERT_TRUE(nuv::WriteFileAtomically(folder + L"\\Nuv Aurel Sound APO.ini", outsideIni));
            else
            {
                ASSERT_TRUE(::CreateHardLinkW((folder + L"\\Nuv Aurel Sound APO.ini").c_str(),
                                              (outside + L"\\hosts").c_str(), nullptr));
                ASSERT_TRUE(::CreateHardLinkW((folder + L"\\AurelSound_Settings.xml").c_str(),
                                              (outside + L"\\settings.xml").c_str(), nullptr));
            }
            ASSERT_TRUE(nuv::WriteFileAtomically(folder + L"\\AurelSound_App.xml", AppControlsFile("Headphone")));
            // The changes two runs left beside it: the later one wins.
            ASSERT_TRUE(
                nuv::WriteFileAtomically(folder + L"\\AurelSound_App.xml.unsaved", AppControlsFile("Internal")));
            ASSERT_TRUE(
                nuv::WriteFileAtomically(folder + L"\\AurelSound_App.xml.unsaved2", AppControlsFile("External")));
        }
        nuv::ScopedHandle agentMutex;
        if (c.laid == Laid::AgentMutexHeld)
            agentMutex.Reset(::CreateMutexW(nullptr, TRUE, m_agentMutex.c_str()));
        nuv::ScopedHandle appMutex;
        if (c.laid == Laid::KernelSkin)
            appMutex.Reset(::CreateMutexW(nullptr, TRUE, m_appMutex.c_str()));
        int kernelBackEnds = 0;
        if (c.laid == Laid::NoApoEndpoint)
            m_agent.SetDevices({});
        const FolderDump before = DumpOf(profile);
        m_startWrites.clear();
        m_temporaryWrites.clear();

        NuvPanelHooks hooks = BaseHooks();
        hooks.panels = MakeEditionPanelFactories();
        hooks.apo = [this, &c]() -> std::unique_ptr<INuvAudioSystem> {
            if (c.laid == Laid::NoApoEndpoint)
                return nullptr;
            return MakeFake(m_startWrites);
        };
        hooks.temporaryApo = [this] { return MakeFake(m_temporaryWrites); };
        hooks.kernel = [this, &kernelBackEnds](const GUID&) -> std::unique_ptr<INuvAudioSystem> {
            ++kernelBackEnds;
            return MakeFake(m_startWrites);
        };
        hooks.pause = [](DWORD) {};
        const bool applies = std::wstring(c.arguments).find(L"/r=") != std::wstring::npos;
        const bool codec = std::wstring(c.arguments).find(L"/codec_option=") != std::wstring::npos;
        g_readPaths.clear();
        g_filterLoads = 0;
        nuv::SetReadFaultHookForTesting(&RecordRead);
        nuv::SetLibraryLoaderForTesting(&CountFilterLoads);
        // Over these fakes the codec option finds no APO back end; with the
        // kernel one it has nothing to do.
        EXPECT_EQ(RunStart(L"/f=" + skin + c.arguments, hooks),
                  codec && c.laid != Laid::KernelSkin ? kInstallerStartNotDone : -1);
        // With the kernel back end there is nothing to provision or rewrite.
        EXPECT_EQ(kernelBackEnds, 0);
        nuv::SetLibraryLoaderForTesting(nullptr);
        nuv::SetReadFaultHookForTesting(nullptr);
        // The Sound selector lists the endpoints through a back end of its own.
        EXPECT_EQ(g_filterLoads, 0) << "a window took copied data from lower integrity";
        if (!applies)
        {
            for (const std::wstring& read : g_readPaths)
                EXPECT_NE(read.compare(0, profile.size(), profile), 0) << "read " << WideToUtf8(read);
        }
        // "r=" reads the user's saved choices, from a file of one name only.
        if (applies && c.laid != Laid::NoFolder)
        {
            NuvUserPreferences* preferences = NuvAurelPreferences::Instance().GetUserPreferences();
            ASSERT_TRUE(preferences);
            int enable = -1;
            (void)preferences->GetInt(kPrefStandbyEnableState, enable, 1);
            EXPECT_EQ(enable, c.laid == Laid::PlainFiles ? 0 : 1);
        }

        std::vector<std::string> writes;
        for (const auto* list : {&m_startWrites, &m_temporaryWrites})
        {
            for (const FakeAudioSystem::Write& write : *list)
                writes.push_back(WideToUtf8(write.device) + " " + Text(write));
        }
        if (c.laid == Laid::NoFolder)
        {
            written[c.arguments] = writes;
        }
        else if (c.laid == Laid::Files && !applies)
        {
            EXPECT_EQ(writes, written[c.arguments]) << "the user's files changed what the installer writes";
        }
        EXPECT_EQ(DumpOf(profile), before) << "the profile changed";
        EXPECT_TRUE(FileBytes(outside + L"\\hosts") == outsideIni) << "the file behind the INI changed";
        EXPECT_TRUE(FileBytes(outside + L"\\settings.xml") == outsideSettings) << "the file behind the copy changed";
        // Nothing left for the way out to tell.
        EXPECT_TRUE(TakeUnkeptPresetFiles().empty());
        EXPECT_TRUE(m_boxes.empty());
        m_agent.SetDevices({MakeFakeDevice(kA, L"A")});
    }
    ResetPanelProcessState();
    RemoveTree(profile);
    // The panel's own back end still takes the copied data its tools send.
    g_filterLoads = 0;
    nuv::SetLibraryLoaderForTesting(&CountFilterLoads);
    {
        NuvAPOAudioSystem lister;
    }
    nuv::SetLibraryLoaderForTesting(nullptr);
    EXPECT_EQ(g_filterLoads, 1);
}
