// The edition selectors, the technology each allows, the help file, the
// version texts, the settings copy, the right-to-left rule and the relaunch
// of a start without a back end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "FakeAudioSystem.h"
#include "NuvAurelPreferences.h"
#include "NuvEditionSelection.h"
#include "NuvModulePath.h"
#include "NuvPanelPersistence.h"
#include "NuvScopedSeam.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvSettingsManager.h"
#include "NuvShellCaptureWatch.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStartActions.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"
#include "NuvStringHandler.h"
#include "NuvTestMainPanel.h"
#include "NuvVoiceMainPanel.h"
#include "NuvUTSControlHive.h"
#include "NuvWriteApoValue.h"
#include "PanelTestSupport.h"
#include "StartFixture.h"

namespace
{
// Checks how a start turns an edition name into a panel, with its settings file, registry root,
// technology and version texts, how the skin's settings entry is copied or read, and when a start
// relaunches itself. Most tests call one function directly; those on RelaunchTest go through
// RunStart as a whole. Devices, launches and pauses are replaced by seams that read or fill
// fixture members. What these functions steer is largely process-wide, so the tests reset it
// before and after, and keys written below HKEY_LOCAL_MACHINE are deleted again.
std::wstring SamplePath(const wchar_t* name)
{
    return std::wstring(NUV_SKINS_DIR L"/") + name;
}

// Fixture for edition selection with the sample Sound skin open as the layout. A test sets
// m_devices and m_firstRun to choose what the program is told, then reads m_built and
// m_soundDevices to see which panels were asked for and with which devices.
class EditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        ASSERT_TRUE(m_layout.OpenFile(SamplePath(L"AurelSound.zip").c_str(), L"AurelSound.xml"));
        ASSERT_TRUE(m_folder.IsReady());
        SetShellProgramFolder(m_folder.Path());
        // The lambda reads m_devices at the time of the call, so a test can change the list after
        // SetUp.
        SetSoundDeviceListerForTesting([this](std::vector<NuvAudioDeviceEntry>& devices) { devices = m_devices; });
        SetFirstRunCheckForTesting([this] { return m_firstRun; });
    }
    void TearDown() override
    {
        // Both seams hold a pointer to this fixture and must be gone before it is destroyed.
        SetSoundDeviceListerForTesting(nullptr);
        SetFirstRunCheckForTesting(nullptr);
        // An empty name drops the override, and the folder is taken from the program's own path
        // again.
        SetShellProgramFolder(L"");
        ResetPanelProcessState();
    }

    // Every slot a test panel of its edition's class; records what the
    // factories were asked.
    NuvEditionPanelFactories Factories()
    {
        NuvEditionPanelFactories factories;
        // Two steps: make binds a window class and returns the factory, and only running that
        // factory adds to m_built. A slot that is filled but never asked therefore leaves no
        // trace.
        auto make = [this](const wchar_t* windowClass) {
            return [this, windowClass](const NuvEditionPanelFactories::DeviceLister&) -> std::unique_ptr<NuvSkinnableWindow> {
                m_built.push_back(windowClass);
                return std::make_unique<NuvTestMainPanel>(windowClass);
            };
        };
        factories.byEdition[kEditionVoice] = make(L"NuvSkinVoiceWindow");
        factories.byEdition[kEditionZyraHd] = make(L"NuvSkinZYRAHDWindow");
        factories.byEdition[kEditionVoicePro] = make(L"NuvSkinAuVoiceProWindow");
        auto sound = make(L"NuvSkinAuSoundWindow");
        // Only this slot calls the device lister it is given; it notes the names before passing
        // the lister on, so a test can tell what the Sound panel would have received.
        factories.byEdition[kEditionSound] = [this, sound](const NuvEditionPanelFactories::DeviceLister& devices) {
            m_soundDevices.clear();
            for (const NuvAudioDeviceEntry& device : devices())
                m_soundDevices.push_back(device.m_name);
            return sound(devices);
        };
        return factories;
    }

    NuvSkinningXMLSource m_layout;
    nuv::testing::ScratchFolder m_folder{L"shell-edition"};
    std::vector<NuvAudioDeviceEntry> m_devices;
    bool m_firstRun = false;
    std::vector<std::wstring> m_built;
    std::vector<std::wstring> m_soundDevices;
};

// One edition with one technology (kernel false means APO) and what selecting it must leave
// behind: the last two parts of the preferences path, the whole registry root and the class of the
// panel built.
struct SelectorCase
{
    const wchar_t* edition;
    bool kernel;
    const wchar_t* ini;
    const wchar_t* subFolder;
    const wchar_t* root;
    const wchar_t* windowClass;
};

// Other programs find a panel by its edition's class: the panel each
// edition's own maker makes is of the class the editions table names.
TEST_F(EditionTest, EachEditionsPanelHasTheTablesWindowClass)
{
    // The program's own factories, not the recording ones of the fixture, since the class must
    // come from the real panels.
    const NuvEditionPanelFactories factories = MakeEditionPanelFactories();
    for (const wchar_t* name : {kEditionVoice, kEditionZyraHd, kEditionSound, kEditionVoicePro})
    {
        const NuvEditionInfo* edition = FindEditionInfo(name);
        ASSERT_NE(edition, nullptr) << name;
        const NuvEditionPanelFactories::Factory* make = factories.Find(name);
        ASSERT_NE(make, nullptr) << name;
        // The lister returns no device, so every maker has to manage without an endpoint.
        const std::unique_ptr<NuvSkinnableWindow> panel = (*make)([] { return std::vector<NuvAudioDeviceEntry>{}; });
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(panel->WindowClassName(), edition->windowClass) << name;
    }
}

TEST_F(EditionTest, EachSelectorConfiguresItsEditionAndBindsItsPanel)
{
    // The settings file takes " APO" before its extension for the APO technology, while the folder
    // is the same for both. The roots follow no such simple rule: Zyra HD with the APO shares the
    // root of Aurel Sound, but has one of its own with the kernel back end.
    const SelectorCase cases[] = {
        {L"Aurel Voice", false, L"Nuv Aurel Voice APO.ini", L"Nuv Aurel Voice", L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice",
         L"NuvSkinVoiceWindow"},
        {L"Aurel Voice", true, L"Nuv Aurel Voice.ini", L"Nuv Aurel Voice", L"Software\\Nuv Labs\\Nuv Aurel Voice",
         L"NuvSkinVoiceWindow"},
        {L"Zyra HD", false, L"Nuv Zyra HD APO.ini", L"Nuv Zyra HD", L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound",
         L"NuvSkinZYRAHDWindow"},
        {L"Zyra HD", true, L"Nuv Zyra HD.ini", L"Nuv Zyra HD", L"Software\\Nuv Labs\\Nuv Zyra HD",
         L"NuvSkinZYRAHDWindow"},
        {L"Aurel Sound", false, L"Nuv Aurel Sound APO.ini", L"Nuv Aurel Sound",
         L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound", L"NuvSkinAuSoundWindow"},
        {L"Aurel Sound", true, L"Nuv Aurel Sound.ini", L"Nuv Aurel Sound", L"Software\\Nuv Labs\\Nuv Aurel Sound",
         L"NuvSkinAuSoundWindow"},
        {L"Aurel Voice Pro", false, L"Nuv Aurel Voice Pro APO.ini", L"Nuv Aurel Voice Pro",
         L"Software\\Nuv Labs\\APO\\Nuv Aurel Voice Pro", L"NuvSkinAuVoiceProWindow"},
        {L"Aurel Voice Pro", true, L"Nuv Aurel Voice Pro.ini", L"Nuv Aurel Voice Pro",
         L"Software\\Nuv Labs\\Nuv Aurel Voice Pro", L"NuvSkinAuVoiceProWindow"},
    };
    for (const SelectorCase& c : cases)
    {
        // Without the reset, a registry root or preferences path left by the row before could
        // satisfy this one.
        ResetPanelProcessState();
        m_built.clear();
        NuvShellState::Instance().SetEditionName(c.edition);
        NuvShellState::Instance().m_kernelController = c.kernel;
        std::unique_ptr<NuvSkinnableWindow> panel;
        const NuvEditionInfo* edition = SelectEditionPanel(&m_layout, Factories(), panel);
        ASSERT_NE(edition, nullptr) << c.edition;
        EXPECT_STREQ(edition->name, c.edition);
        // Comparing the whole list also shows that no second factory was asked.
        EXPECT_EQ(m_built, std::vector<std::wstring>{c.windowClass}) << c.edition;
        INuvSkinningItem* item = nullptr;
        // Finding its window item proves that the panel is bound to the layout, not merely built.
        ASSERT_TRUE(panel && panel->GetWindowItem(item)) << c.edition;
        EXPECT_STREQ(item->GetName(), L"Application Window");
        EXPECT_EQ(EditionRegistryKey, c.root) << c.edition;
        NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
        ASSERT_NE(user, nullptr);
        // Only the end of the path is compared, as the folder in front of it depends on the user's
        // profile.
        const std::wstring expected = std::wstring(L"\\") + c.subFolder + L"\\" + c.ini;
        const std::wstring& path = user->GetFilePath();
        // Guards the subtraction below, which is unsigned and would wrap around for a shorter
        // path.
        ASSERT_GE(path.size(), expected.size());
        EXPECT_EQ(path.substr(path.size() - expected.size()), expected) << c.edition;
    }
}

TEST_F(EditionTest, EditionNamesAreExact)
{
    // A different case, a trailing blank, nothing at all and a mere prefix: none may select an
    // edition.
    for (const wchar_t* name : {L"aurel sound", L"Aurel Sound ", L"", L"Aurel"})
    {
        NuvShellState::Instance().SetEditionName(name);
        std::unique_ptr<NuvSkinnableWindow> panel;
        EXPECT_EQ(SelectEditionPanel(&m_layout, Factories(), panel), nullptr) << name;
        EXPECT_EQ(panel, nullptr);
    }
    EXPECT_TRUE(m_built.empty());
    // Having no preferences at all is fine, and so is a path without an edition's folder; only a
    // path already naming one would show that the refused name had configured something.
    EXPECT_EQ(NuvAurelPreferences::Instance().GetUserPreferences() != nullptr &&
                  NuvAurelPreferences::Instance().GetUserPreferences()->GetFilePath().find(L"Nuv Aurel") !=
                      std::wstring::npos,
              false);
}

TEST_F(EditionTest, SoundGetsTheApoEndpointsAndZyraFollowsTheFirstRun)
{
    m_devices = {MakeFakeDevice(L"{A}", L"A"), MakeFakeDevice(L"{B}", L"B")};
    // The Sound panel gets the same list with either technology.
    for (const bool kernel : {false, true})
    {
        NuvShellState::Instance().SetEditionName(L"Aurel Sound");
        NuvShellState::Instance().m_kernelController = kernel;
        std::unique_ptr<NuvSkinnableWindow> panel;
        ASSERT_NE(SelectEditionPanel(&m_layout, Factories(), panel), nullptr);
        EXPECT_EQ(m_soundDevices, (std::vector<std::wstring>{L"A", L"B"}));
    }
    // True comes first and false second, so an answer kept from the earlier round would be
    // noticed.
    for (const bool firstRun : {true, false})
    {
        m_firstRun = firstRun;
        NuvShellState::Instance().SetEditionName(L"Zyra HD");
        std::unique_ptr<NuvSkinnableWindow> panel;
        ASSERT_NE(SelectEditionPanel(&m_layout, Factories(), panel), nullptr);
        EXPECT_EQ(IsZyraHdFirstRun(), firstRun);
    }
    // The check answers true again, yet the result is false, because the edition name is no longer
    // Zyra HD.
    m_firstRun = true;
    NuvShellState::Instance().SetEditionName(L"Aurel Sound");
    EXPECT_FALSE(IsZyraHdFirstRun());
}

TEST_F(EditionTest, AnEmptySlotBuildsNoPanelAndTheProgramsVoiceSlotTheVoicePanel)
{
    NuvShellState::Instance().SetEditionName(L"Aurel Voice");
    std::unique_ptr<NuvSkinnableWindow> panel;
    // With no factory in its slot even a valid name yields null, so the caller sees the same
    // result as for an unknown edition.
    EXPECT_EQ(SelectEditionPanel(&m_layout, NuvEditionPanelFactories{}, panel), nullptr);
    EXPECT_NE(SelectEditionPanel(&m_layout, MakeEditionPanelFactories(), panel), nullptr);
    EXPECT_NE(dynamic_cast<NuvVoiceMainPanel*>(panel.get()), nullptr);
}

TEST_F(EditionTest, TheHelpFileIsABareNameInTheProgramFolder)
{
    EXPECT_EQ(ResolveHelpFile(L"Guide.chm"), m_folder.Path() + L"\\Guide.chm");
    // Whatever could lead out of the folder is refused with an empty result: separators of either
    // kind, a drive, a network path and two dots in a row, even inside a bare name such as
    // "x..chm".
    for (const wchar_t* refused : {L"..\\x.chm", L"C:\\x.chm", L"sub/x.chm", L"\\\\host\\x.chm", L"x..chm", L""})
        EXPECT_EQ(ResolveHelpFile(refused), L"") << refused;
}

TEST_F(EditionTest, TheTechnologyIsCorrectedToWhatTheEditionAllows)
{
    // Null means that the edition allows the starting value and nothing is to be written;
    // otherwise the text is the value expected in its place.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"Aurel Sound", nullptr}, {L"Aurel Voice Pro", "AURGLOB-AURVOICE"}, {L"Zyra HD", "AURGLOB-ZYRAHD"}};
    for (const auto& [name, corrected] : cases)
    {
        FakeAudioSystem fake;
        fake.SetValue("AURGLOB-Technology Type", std::string("AURGLOB-AMHD"));
        // Makes the fake the hive's controller for this round, so that a correction arrives in its
        // list of writes.
        ScopedHiveController controller(&fake);
        EnforceEditionTechnology(*FindEditionInfo(name));
        if (!corrected)
        {
            // Not even the same value may be written again.
            EXPECT_TRUE(fake.Writes().empty()) << name;
            continue;
        }
        // Asserted, not just expected, because the next lines index the first write.
        ASSERT_EQ(fake.Writes().size(), 1u) << name;
        EXPECT_EQ(fake.Writes()[0].name, "AURGLOB-Technology Type");
        EXPECT_EQ(fake.Writes()[0].text, corrected);
    }
}

TEST(RightToLeft, ByThePrimarySubtag)
{
    EXPECT_TRUE(IsRightToLeftLanguage(L"he-IL"));
    EXPECT_TRUE(IsRightToLeftLanguage(L"ar-SA"));
    EXPECT_TRUE(IsRightToLeftLanguage(L"ar"));
    // Begins with "ar", but the primary subtag is "arn"; comparing only two letters would get this
    // wrong.
    EXPECT_FALSE(IsRightToLeftLanguage(L"arn-CL"));
    EXPECT_FALSE(IsRightToLeftLanguage(L"de-DE"));
    // Here "he" is the second subtag, which has no say.
    EXPECT_FALSE(IsRightToLeftLanguage(L"ch-he"));
}

// Fixture for the version texts: it sets the labels they are put together from and provides an
// empty folder that can play the APO's data folder.
class VersionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        NuvShellState::Instance().m_moduleInstance = ::GetModuleHandleW(nullptr);
        NuvStringHandler::Instance().SetString(L"About Panel Version", L"Panel version");
        NuvStringHandler::Instance().SetString(L"About Product Version", L"Product version");
        ASSERT_TRUE(m_library.IsReady());
    }
    void TearDown() override
    {
        // The folder override and the key deleted next would otherwise be found by a later test.
        SetApoDataFolderForTesting(L"");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs\\Aurel Voice");
        ResetPanelProcessState();
    }
    nuv::testing::ScratchFolder m_library{L"shell-apo-data"};
};

TEST_F(VersionTest, ThePanelsOwnVersionAndTheApoLibrarys)
{
    // The fixture library is copied under the file name by which the APO is looked up.
    ASSERT_TRUE(::CopyFileW(NUV_APO_FIXTURE_LIBRARY, m_library.File(L"kvxapo64.dll").c_str(), FALSE));
    SetApoDataFolderForTesting(m_library.Path() + L"\\");
    BuildAPOVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_versionText, L"Panel version: " NUV_PANEL_FILE_VERSION L"  APO: 2.0.9.0");
    EXPECT_EQ(ApoProductVersion, 0x00020000u);

    // Clears what the first build stored, so that the second is judged by its own result.
    ResetShellValues();
    // The folder does not exist. The text then leaves out the APO part altogether, and the version
    // number stays 0.
    SetApoDataFolderForTesting(m_library.Path() + L"\\none\\");
    BuildAPOVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_versionText, L"Panel version: " NUV_PANEL_FILE_VERSION);
    EXPECT_EQ(ApoProductVersion, 0u);

    // Without a label the text still has its colon and the version.
    NuvStringHandler::Instance().ClearForTesting();
    BuildAPOVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_versionText, L": " NUV_PANEL_FILE_VERSION);
}

// Run by shell.LongProgramPath from a copy of this program in a folder whose
// path is longer than MAX_PATH, named in NUV_EXPECT_PROGRAM_PATH.
TEST_F(VersionTest, DISABLED_EveryReaderOfTheProgramsPathTakesItWholeFromADeepFolder)
{
    // Room for 32767 characters and the terminator, the longest value an environment variable can
    // have.
    std::vector<wchar_t> buffer(32768);
    // Zero means that the variable is not set, as when this test is started by hand.
    ASSERT_GT(::GetEnvironmentVariableW(L"NUV_EXPECT_PROGRAM_PATH", buffer.data(), DWORD(buffer.size())), 0u);
    const std::wstring expected = buffer.data();
    // A path that fits MAX_PATH would pass even with a reader that cuts at that length, and the
    // test would prove nothing.
    ASSERT_GT(expected.size(), size_t(MAX_PATH)) << "the copy is not deep enough to tell";
    const std::wstring folder = expected.substr(0, expected.find_last_of(L'\\'));

    EXPECT_EQ(nuv::GetModulePath(nullptr), expected);
    // Removes any override, so that the folder is worked out from the long path itself.
    SetShellProgramFolder(L"");
    EXPECT_EQ(GetShellProgramFolder(), folder);
    EXPECT_EQ(GetProgramPath(), expected);
    // No library can be found there, which keeps the expected text to the panel's own version,
    // read through the long path.
    SetApoDataFolderForTesting(m_library.Path() + L"\\none\\");
    BuildAPOVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_versionText, L"Panel version: " NUV_PANEL_FILE_VERSION);

    std::vector<std::wstring> launched;
    // Notes the path instead of starting a process. The lambda refers to a local vector, so it is
    // taken out right after the call.
    SetShellLauncherForTesting([&launched](const std::wstring& path, int) { launched.push_back(path); });
    RelaunchSelfMinimized();
    SetShellLauncherForTesting(nullptr);
    EXPECT_EQ(launched, std::vector<std::wstring>{expected});
}

TEST_F(VersionTest, TheKernelProductVersionIsReadBounded)
{
    NuvShellState::Instance().SetEditionName(L"Aurel Voice");
    // The key does not exist yet: the text stays wholly empty, without even the label.
    BuildKernelVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_productVersionText, L"");

    const std::wstring key = L"Software\\Nuv Labs\\Aurel Voice";
    // ASSERT_EQ in a lambda leaves only the lambda. After a failed write the test goes on and
    // fails at the next comparison.
    auto store = [&](const std::wstring& text) {
        // The size is in bytes and counts the terminator: "3.1.4" is (5 + 1) * 2 = 12 bytes.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Version", REG_SZ, text.c_str(),
                                    DWORD((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    };
    store(L"3.1.4");
    BuildKernelVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_productVersionText, L"Product version: 3.1.4");
    // 150 characters are more than the read takes. The value is then dropped rather than cut
    // short, and the label stands alone.
    store(std::wstring(150, L'7'));
    BuildKernelVersionText();
    EXPECT_EQ(NuvShellState::Instance().m_productVersionText, L"Product version: ");
}

// A skin source that holds one entry of given bytes.
class OneEntrySource : public INuvSkinningSource
{
public:
    // Without bytes the source acts as an archive that lacks the entry.
    explicit OneEntrySource(std::optional<std::string> bytes) : m_bytes(std::move(bytes)) {}
    bool OpenResource(const NuvSkinResourceRef*, const wchar_t*) override { return false; }
    bool OpenFile(const wchar_t*, const wchar_t*) override { return false; }
    // Called twice for one entry: a null buffer asks for the size, then a buffer of that size
    // receives the bytes. The name is ignored, so any entry asked for is this one.
    bool ReadFile(const wchar_t*, int32_t& size, void* buffer) override
    {
        if (!m_bytes)
            return false;
        if (!buffer)
        {
            size = int32_t(m_bytes->size());
            return true;
        }
        // A buffer that is too small gets nothing, not a first part.
        if (size < int32_t(m_bytes->size()))
            return false;
        std::memcpy(buffer, m_bytes->data(), m_bytes->size());
        size = int32_t(m_bytes->size());
        return true;
    }
    bool FindImage(const wchar_t*, INuvSkinningImage*&) override { return false; }
    bool FindProperty(const wchar_t*, INuvSkinningProperty*&) override { return false; }
    bool GetItems(INuvSkinningItemCollection*&) override { return false; }
    bool FindItem(const wchar_t*, INuvSkinningItem*&) override { return false; }

private:
    std::optional<std::string> m_bytes;
};

// The padding goes into an XML comment, so a test can change the size of the file without changing
// the preset in it.
std::string PresetFile(const std::string& name, const std::string& padding = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!--" + padding + "-->\n<PresetList><Preset Name=\"" + name +
           "\"><Control Name=\"AURGLOB-Global Enable\" Type=\"int\">1</Control></Preset></PresetList>\n";
}

std::string ReadAll(const std::wstring& path)
{
    // Binary, so that line ends compare byte for byte. A file that cannot be opened reads as
    // empty, which no test here takes for a copy.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows one copy on disk through a series of sources, so the order matters: each check compares
// against what the step before left there. The results of most calls are dropped, because the file
// is what is judged.
TEST(SettingsCopy, CopiedWholeUpToOneMebibyteAndLoaded)
{
    ResetPanelProcessState();
    std::wstring folder;
    ASSERT_TRUE(NuvAurelPreferences::Instance().GetFolder(folder));
    const std::wstring path = folder + L"\\Skin_Settings.xml";
    ::DeleteFileW(path.c_str());

    // The 2000 characters of padding make this copy longer than the second one; if the file were
    // overwritten without being cut, the old tail would show.
    const std::string first = PresetFile("First", std::string(2000, 'x'));
    NuvSettingsManager store;
    OneEntrySource source(first);
    (void)ExtractArchiveEntry(&source, L"Skin_Settings.xml", store);
    EXPECT_EQ(ReadAll(path), first);

    // Too large, or missing: the earlier copy stays and is what loads.
    OneEntrySource large(std::string(kMaxSettingsEntryBytes + 1, ' '));
    (void)ExtractArchiveEntry(&large, L"Skin_Settings.xml", store);
    // One byte above the limit was refused before anything of it reached the file.
    EXPECT_EQ(ReadAll(path), first);
    OneEntrySource missing(std::nullopt);
    (void)ExtractArchiveEntry(&missing, L"Skin_Settings.xml", store);
    EXPECT_EQ(ReadAll(path), first);

    // Shorter than the earlier copy: nothing of it is left.
    const std::string second = PresetFile("Second");
    OneEntrySource shorter(second);
    (void)ExtractArchiveEntry(&shorter, L"Skin_Settings.xml", store);
    EXPECT_EQ(ReadAll(path), second);

    NuvAurelPreferences::ResetForTesting();
    // With no local application data folder there is no place for the copy, and the call fails
    // although the file from before still exists.
    NuvAurelPreferences::Instance().SetLocalAppDataLookup([](std::wstring&) { return false; });
    EXPECT_FALSE(ExtractArchiveEntry(&shorter, L"Skin_Settings.xml", store));
    ::DeleteFileW(path.c_str());
    // Also takes away the failing lookup set above, which later tests would otherwise inherit.
    ResetPanelProcessState();
}

// A source whose entry reads short: its size is told whole, but a read gives
// only the first bytes (an archive cut off or changed between the two asks).
class ShortReadSource : public OneEntrySource
{
public:
    // The base is initialised before the members, so it copies the bytes while they are still
    // whole and only then are they moved. The second copy is needed because the base keeps its own
    // private.
    ShortReadSource(std::string bytes, size_t delivered) : OneEntrySource(bytes), m_bytes(std::move(bytes)), m_delivered(delivered) {}
    bool ReadFile(const wchar_t* name, int32_t& size, void* buffer) override
    {
        // The size is answered by the base from the full bytes, so the caller prepares for more
        // than it will get.
        if (!buffer)
            return OneEntrySource::ReadFile(name, size, buffer);
        // Copies without asking for the buffer's size; delivered must be no more than the number
        // of bytes.
        std::memcpy(buffer, m_bytes.data(), m_delivered);
        // Reports success with a smaller size, and that size is the only sign of the short read.
        size = int32_t(m_delivered);
        return true;
    }

private:
    std::string m_bytes;
    size_t m_delivered;
};

TEST(SettingsCopy, AnEntryThatReadsShortIsRefused)
{
    ResetPanelProcessState();
    std::wstring folder;
    ASSERT_TRUE(NuvAurelPreferences::Instance().GetFolder(folder));
    const std::wstring path = folder + L"\\Skin_Settings.xml";
    const std::string earlier = PresetFile("Earlier");
    {
        NuvSettingsManager store;
        OneEntrySource whole(earlier);
        // Puts a good copy in place through the same function, so there is something the refused
        // one could have damaged.
        ASSERT_TRUE(ExtractArchiveEntry(&whole, L"Skin_Settings.xml", store));
    }
    // The first part of a document that parses whole: a short read taken for
    // the entry would be that document with the rest of its size blank.
    const std::string document = PresetFile("Later");
    // The size told is that of the document plus 200, the size delivered that of the document
    // alone. What arrives is valid XML, so parsing cannot reveal the loss; only comparing the two
    // sizes can.
    const std::string padded = document + std::string(200, ' ');
    ShortReadSource shortRead(padded, document.size());

    NuvSettingsManager copied;
    (void)ExtractArchiveEntry(&shortRead, L"Skin_Settings.xml", copied);
    EXPECT_EQ(ReadAll(path), earlier) << "the earlier copy stays";

    NuvSettingsManager inMemory;
    // Reading straight into memory has no earlier copy to fall back on, so it fails and the store
    // stays without presets.
    EXPECT_FALSE(LoadArchiveEntry(&shortRead, L"Skin_Settings.xml", inMemory));
    NuvStringList names;
    inMemory.GetPresetNames(names);
    EXPECT_TRUE(names.empty());
    ::DeleteFileW(path.c_str());
    ResetPanelProcessState();
}

// Two observers stand for two back ends alive at once. Removing one must not silence the other.
TEST(ApoWriteObservers, EveryLiveBackEndHearsTheProgramsOwnWrites)
{
    struct Counter : INuvApoWriteObserver
    {
        void OnApoValueWritten(const NuvApoValueWrite&) override { ++calls; }
        int calls = 0;
    } main, temporary;
    NuvAddApoWriteObserver(&main);
    NuvAddApoWriteObserver(&temporary);
    // Adding the same observer twice must count once: its total of 1 below shows that it was
    // neither called twice by the first write nor left registered by the single removal.
    NuvAddApoWriteObserver(&temporary);
    const std::wstring path = L"Software\\Nuv Tests Observers";
    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    const DWORD value = 1;
    EXPECT_EQ(NuvWriteApoValue(key.Get(), path, L"V", REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    // The temporary one goes; the main one still knows the writes.
    NuvRemoveApoWriteObserver(&temporary);
    EXPECT_EQ(NuvWriteApoValue(key.Get(), path, L"V", REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    // The observers are locals of this test and must be off the list before they go out of scope.
    NuvRemoveApoWriteObserver(&main);
    // A deleted key lingers until its last handle is closed, so the handle goes first.
    key.Reset();
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    // The main observer hears both writes, the temporary one only the write before its removal.
    EXPECT_EQ(main.calls, 2);
    EXPECT_EQ(temporary.calls, 1);
}

// Fixture for whole starts that find no APO back end. No process is launched: the seam records
// each launch with the state of the agent mutex and of the environment at that very moment, since
// both may change before RunStart returns.
class RelaunchTest : public StartFixture
{
protected:
    RelaunchTest() : StartFixture(L"Relaunch") {}

    void SetUp() override
    {
        StartFixture::SetUp();
        m_skin = CopySample(L"AurelSound.zip");
        SetShellLauncherForTesting([this](const std::wstring& path, int show) {
            // Asks for the mutex as a new instance would. The call succeeds either way, so the
            // last error decides, and the probe closes its handle on return to leave the name
            // free.
            nuv::ScopedHandle probe(::CreateMutexW(nullptr, TRUE, m_agentMutex.c_str()));
            const bool free = ::GetLastError() != ERROR_ALREADY_EXISTS;
            m_launches.push_back({path, show, free, Environment(kRelaunchCountVariable)});
        });
        // With this device the agent's wait ends at once; a test that needs a wait empties the
        // list.
        m_agent.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"A")});
    }
    void TearDown() override
    {
        SetShellLauncherForTesting(nullptr);
        StartFixture::TearDown();
    }

    struct Launch
    {
        std::wstring path;
        int show;
        bool agentMutexFree;
        std::wstring relaunchCount; // in the environment the new process inherits
    };

    static std::wstring Environment(const wchar_t* name)
    {
        wchar_t text[64] = {};
        // The call returns 0 for a missing variable and for an empty one, so both read as
        // "(unset)".
        return ::GetEnvironmentVariableW(name, text, 64) ? std::wstring(text) : std::wstring(L"(unset)");
    }

    NuvPanelHooks Hooks()
    {
        NuvPanelHooks hooks = BaseHooks();
        // The factory runs but returns nothing, the condition that leads to a relaunch.
        hooks.apo = [] { return std::unique_ptr<INuvAudioSystem>(); };
        hooks.pause = [this](DWORD ms) { m_pauses.push_back(ms); };
        return hooks;
    }

    std::wstring m_skin;
    std::vector<Launch> m_launches;
    std::vector<DWORD> m_pauses;
};

TEST_F(RelaunchTest, AnApoStartWithoutABackEndHandsTheAgentOverAndRelaunches)
{
    const std::wstring line = L"/f=" + m_skin;
    EXPECT_EQ(RunStart(line, Hooks()), 0);
    ASSERT_EQ(m_launches.size(), 1u);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(m_launches[0].path, self);
    EXPECT_EQ(m_launches[0].show, SW_MINIMIZE);
    // The agent must have let go before the launch, or the new instance would find another agent
    // waiting and give way.
    EXPECT_TRUE(m_launches[0].agentMutexFree);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(RelaunchTest, AStartThatCannotSelectTheAgentsEndpointRelaunchesThreeTimesInARowAtMost)
{
    // The agent sees an endpoint with the APO, the back end selects none.
    const struct
    {
        const wchar_t* handedOn; // the count a relaunch left this start; null: none
        const wchar_t* passed;   // the count the new process gets; null: no relaunch
    } cases[] = {{nullptr, L"1"}, {L"1", L"2"}, {L"2", L"3"}, {L"3", nullptr}, {L"junk", L"1"}};
    // Each round is a start that inherits a count and hands on the next one: 1 becomes 2, 2
    // becomes 3, and 3 ends the chain. Text that is no number counts as none, so "junk" leads to
    // 1. A null handedOn removes the variable before the start.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.handedOn ? c.handedOn : L"none")));
        ResetPanelProcessState();
        m_launches.clear();
        m_boxes.clear();
        m_pauses.clear();
        ::SetEnvironmentVariableW(kRelaunchCountVariable, c.handedOn);
        const std::wstring line = L"/f=" + m_skin;
        const int exitCode = RunStart(line, Hooks());
        // Nothing of it stays for a later program of this process.
        EXPECT_EQ(Environment(kRelaunchCountVariable), L"(unset)");
        if (c.passed)
        {
            EXPECT_EQ(exitCode, 0);
            ASSERT_EQ(m_launches.size(), 1u);
            EXPECT_EQ(m_launches[0].relaunchCount, c.passed);
            EXPECT_TRUE(m_launches[0].agentMutexFree);
            // One wait of a second for each relaunch keeps a chain of failing starts from
            // spinning.
            EXPECT_EQ(m_pauses, std::vector<DWORD>{1000}) << "a relaunch without a pause";
            EXPECT_TRUE(m_boxes.empty());
            continue;
        }
        // The chain ends: the start goes on without a back end, as a kernel
        // start without a device does (here to the missing panel).
        EXPECT_EQ(exitCode, -1);
        EXPECT_TRUE(m_launches.empty());
        EXPECT_EQ(m_boxes, (std::vector<std::wstring>{
                               L"Unable to load an appropriate resource.  Please check the path/installation.",
                               L"The resource/skin for the application is invalid."}));
    }
}

// Run by a thread timer inside the agent's loop until it answers true.
std::function<bool()> g_agentTick;

// Unlike StepTimer this one keeps firing, since it polls for something that happens on its own
// time; it stops when the function answers true or has been taken away.
VOID CALLBACK AgentTick(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!g_agentTick || g_agentTick())
        ::KillTimer(nullptr, id);
}

TEST_F(RelaunchTest, TheCaptureApoComingWhileTheSoundStartWaitsRelaunchesItOnceTheWaitIsOver)
{
    // Both stored lines: the start watches the capture APO, here through a
    // mutex of this process's own.
    const std::wstring captureMutex = L"Local\\NuvShellTestsCapture" + std::to_wstring(::GetCurrentProcessId());
    // The process id keeps two test runs at the same time from seeing each other's mutex.
    nuv::testing::ScopedSeam captureName(&SetCaptureMutexNameForTesting, captureMutex);
    {
        // The block closes the key before the start reads the values.
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kControlPanelArgKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    key.Receive(), nullptr),
                  ERROR_SUCCESS);
        const std::wstring sound = L"/f=" + m_skin;
        const std::wstring voice = L"/f=" + CopySample(L"AurelVoice.zip");
        const std::pair<const wchar_t*, std::wstring> lines[] = {{kControlPanelArgValue, sound},
                                                                  {kControlPanelArgAvValue, voice}};
        for (const auto& [name, line] : lines)
            ASSERT_EQ(::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                                       DWORD((line.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
    }
    // No endpoint with the APO yet: the Sound start waits. The capture APO
    // comes, the watcher reports it, then the endpoint does.
    m_agent.SetDevices({});
    // Held outside the timer function, because the mutex vanishes with its last handle and must
    // stay for as long as the start watches.
    nuv::ScopedHandle capture;
    bool reported = false;
    const ULONGLONG start = ::GetTickCount64();
    // Refers to locals of this test, so it is cleared as soon as RunStart is back. The first tick
    // creates the capture mutex, later ones wait for the report, and only then does the endpoint
    // come that ends the agent's wait; the other way round the start could go on before the
    // watcher had spoken.
    g_agentTick = [&] {
        if (!capture)
            capture.Reset(::CreateMutexW(nullptr, FALSE, captureMutex.c_str()));
        reported = NuvShellState::Instance().IsCaptureApoPresent();
        // After ten seconds the endpoint comes even without a report, so the start ends and the
        // test fails with its message instead of hanging.
        if (!reported && ::GetTickCount64() - start < 10000)
            return false;
        // The list first, then the event, as the agent looks for the device when the event
        // arrives.
        m_agent.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"A")});
        m_agent.Fire(NuvAudioSystemEvent::DeviceActivated, 0);
        return true;
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AgentTick);
    int backEnds = 0;
    NuvPanelHooks hooks = Hooks();
    hooks.apo = [&backEnds] {
        // Counts the requests for a back end; staying at 0 shows that the relaunch was decided
        // before one was asked for.
        ++backEnds;
        return std::unique_ptr<INuvAudioSystem>();
    };
    // The command line is empty, so the skin has to come from the stored lines.
    const int exitCode = RunStart(L"", hooks);
    ::KillTimer(nullptr, timer);
    g_agentTick = nullptr;
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kControlPanelArgKey);

    EXPECT_TRUE(reported) << "the watcher never saw the capture APO";
    // One relaunch, after the wait and with the agent mutex handed on, so the
    // new instance (the Voice edition) takes the agent's place; this start
    // ends there, before any back end.
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(m_launches.size(), 1u);
    EXPECT_TRUE(m_launches[0].agentMutexFree);
    EXPECT_EQ(m_launches[0].show, SW_MINIMIZE);
    // This relaunch hands on no count, so it uses up none of the three allowed for a missing back
    // end.
    EXPECT_EQ(m_launches[0].relaunchCount, L"(unset)");
    EXPECT_EQ(backEnds, 0);
    // The watcher must not outlive the start that set it going.
    EXPECT_FALSE(NuvShellWatchers::Instance().captureWatcher.IsWatching());
}

TEST_F(RelaunchTest, AWindowlessStartWithoutABackEndDoesNotRelaunch)
{
    // "r=" clears the agent flag: no wait, no relaunch; the test panel-less
    // factories end the start at the missing panel, telling nobody: an
    // installer's start waits for no person.
    const std::wstring line = L"/f=" + m_skin + L" /r={00000000-0000-0000-0000-0000000000A1}";
    // Ends at the same missing panel and with the same code as the exhausted chain above, but
    // without its two message boxes.
    EXPECT_EQ(RunStart(line, Hooks()), -1);
    EXPECT_TRUE(m_launches.empty());
    EXPECT_TRUE(m_boxes.empty());
}
} // namespace
