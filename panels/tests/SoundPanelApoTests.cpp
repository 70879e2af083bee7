// The Sound panel over the real APO back end, in this process's hermetic HKLM
// with the standard scene: settings written from outside, device choices by
// the system menu and by copied data, a device gone, the USB check over the
// real enumeration, and the meters read from the APO's shared block.
//
// The back end reads the prefix's Windows default and opens the endpoints'
// meter objects, both shared by the whole prefix: CTest runs these cases
// under the wine-audio-default lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApoChildProcess.h"
#include "ApoRegistryFixture.h"
#include "ApoTestScene.h"
#include "FakeSoundAdvancedPanel.h"
#include "NuvAPOAudioSystem.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvMessagePump.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvPanelSelection.h"
#include "NuvPanelShellCalls.h"
#include "NuvPanelWindows.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"
#include "WindowActions.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const kHklm =
    ::testing::AddGlobalTestEnvironment(new apotest::ApoHklmEnvironment(L"panels_apo_tests"));
[[maybe_unused]] ::testing::Environment* const kPanels =
    ::testing::AddGlobalTestEnvironment(new PanelTestEnvironment);

const std::wstring kRoot = L"Software\\Nuv Labs\\APO";
// The endpoint settings key's global values, as the APO names them.
const std::wstring kJackPluggedValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},8";
const std::wstring kSpeakerValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},9";
const std::wstring kTechnologyValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},1";
// The endpoint's device instance text, which Wine hands back from the
// registry at every enumeration after the process's first.
const std::wstring kInstanceValue = L"{B3F8FA53-0004-438E-9003-51A46E139BFC},2";
// A notification travels from the registry to the window within this even
// under a loaded Wine.
constexpr DWORD kArrivalMs = 3000;
// How long a case watches for an event that must not come.
constexpr DWORD kQuietMs = 2000;

std::wstring SettingsKey(const wchar_t* guid)
{
    return kRoot + L"\\" + guid;
}

std::wstring OutsidePath(const wchar_t* guid)
{
    return apotest::ScratchHklmPath() + L"\\" + SettingsKey(guid);
}

// Counts the back end's events as the panel hears them.
class EventCounter : public INuvAudioSystemNotify
{
public:
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t) override { m_events.push_back(event); }
    size_t Count(NuvAudioSystemEvent event) const
    {
        size_t count = 0;
        for (NuvAudioSystemEvent heard : m_events)
            count += heard == event ? 1 : 0;
        return count;
    }
    std::vector<NuvAudioSystemEvent> m_events;
};

class SoundPanelOverApo : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        CreateKey(L"Software\\Nuv Labs");
        CreateKey(SettingsKey(kNuvSceneGuidA));
        CreateKey(SettingsKey(kNuvSceneGuidB));
        ResetPanelProcessState();
        const std::wstring skin = NUV_SKINS_DIR L"/AurelSound.zip";
        ASSERT_TRUE(m_layout.OpenFile(skin.c_str(), L"AurelSound.xml"));
        ASSERT_TRUE(m_globals.OpenFile(skin.c_str(), L"Nuv_Global_Strings.xml"));
        NuvStringHandler::Instance().LoadStrings(&m_globals);
        NuvStringHandler::Instance().LoadStrings(&m_layout);
        SetAuSoundAdvancedPanelFactory([] { return std::make_unique<FakeSoundAdvancedPanel>(); });
        SetHelpShowerForTesting([](const std::wstring&) {});
        SetLinkOpenerForTesting([](const std::wstring&) {});

        m_system = std::make_unique<NuvAPOAudioSystem>();
        ASSERT_TRUE(m_system->SelectInitialDevice());
        m_controller = std::make_unique<ScopedHiveController>(m_system.get());
    }

    void TearDown() override
    {
        if (m_panel)
        {
            NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
            m_panel.reset();
        }
        if (m_system)
            m_system->Unadvise(&m_counter);
        apotest::PumpFor(20);
        m_controller.reset();
        m_system.reset();
        SetHelpShowerForTesting(nullptr);
        SetLinkOpenerForTesting(nullptr);
        ResetPanelProcessState();
        ApoSceneTest::TearDown();
    }

    NuvAuSoundMainPanel& MakePanel()
    {
        m_panel = std::make_unique<NuvAuSoundMainPanel>();
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        m_panel->SetAudioSystem(m_system.get());
        EXPECT_TRUE(m_panel->Initialize(&m_layout, L"Application Window"));
        EXPECT_TRUE(m_panel->Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION));
        m_panel->SetTuningTable(&m_table);
        m_system->Advise(&m_counter);
        apotest::PumpFor(100);
        m_counter.m_events.clear();
        m_table.selected.clear();
        return *m_panel;
    }

    void Configure(const NuvUTSControlSettings& settings)
    {
        m_table.configuration = settings;
        m_panel->LoadConfiguration();
        apotest::PumpFor(100);
    }

    // Pumps until the event came count times or kArrivalMs passed.
    void PumpUntil(NuvAudioSystemEvent event, size_t count)
    {
        const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
        while (m_counter.Count(event) < count && ::GetTickCount64() < end)
            apotest::PumpFor(20);
    }

    std::wstring CurrentId() const
    {
        const VARIANT& id = m_panel->CurrentDevice().m_id;
        return id.vt == VT_BSTR && id.bstrVal ? std::wstring(id.bstrVal) : L"(none)";
    }

    // What the back end lists now, as GUID texts.
    std::vector<std::wstring> ListedDevices() const
    {
        std::vector<NuvAudioDeviceEntry> devices;
        m_system->GetDevices(devices, false);
        std::vector<std::wstring> ids;
        for (const NuvAudioDeviceEntry& entry : devices)
            ids.push_back(entry.m_id.vt == VT_BSTR ? std::wstring(entry.m_id.bstrVal) : L"(not text)");
        return ids;
    }

    // The devices popup's entries, as GUID texts.
    std::vector<std::wstring> PopupDevices() const
    {
        std::vector<std::wstring> ids;
        for (const auto& [command, entry] : m_panel->DeviceCommands())
            ids.push_back(entry.m_id.vt == VT_BSTR ? std::wstring(entry.m_id.bstrVal) : L"(not text)");
        return ids;
    }

    int32_t CommandOf(const wchar_t* guid) const
    {
        for (const auto& [command, entry] : m_panel->DeviceCommands())
            if (entry.m_id.vt == VT_BSTR && std::wstring(entry.m_id.bstrVal) == guid)
                return command;
        return -1;
    }

    std::string HiveText(const char* name)
    {
        NuvUTSControlValue value(name, "");
        NuvUTSControlHive::Instance().GetControl(value);
        return value.m_textValue;
    }

    // A choice ends in posted messages, which a loaded machine takes late:
    // waited for until the device is current with a technology of its own.
    void WaitUntilChosen(const wchar_t* guid)
    {
        (void)nuv::PumpMessagesUntil(
            [&] {
                return CurrentId() == guid && m_table.selected == std::vector<std::wstring>{guid} &&
                       apotest::Read(SettingsKey(guid), kTechnologyValue).type == REG_DWORD;
            },
            kArrivalMs);
    }

    // The device is current, the tuning table follows it, and the panel gave
    // it the technology of the panel's selection.
    void ExpectChosenWithItsTechnology(const wchar_t* guid)
    {
        WaitUntilChosen(guid);
        EXPECT_EQ(CurrentId(), guid);
        EXPECT_EQ(m_table.selected, std::vector<std::wstring>{guid});
        EXPECT_EQ(HiveText("AURGLOB-Technology Type"),
                  TechnologyBySelection(m_panel->GetSpeakerIndex(), m_panel->GetContentIndex()));
        EXPECT_EQ(apotest::Read(SettingsKey(guid), kTechnologyValue).type, REG_DWORD);
    }

    bool InternalHidden() { return (m_panel->FindBoundButton(kSoundInternal)->GetState() & SkinStateHidden) != 0; }

    NuvSkinningXMLSource m_layout;
    NuvSkinningXMLSource m_globals;
    ConfigurationTable m_table;
    EventCounter m_counter;
    std::unique_ptr<NuvAPOAudioSystem> m_system;
    std::unique_ptr<ScopedHiveController> m_controller;
    std::unique_ptr<NuvAuSoundMainPanel> m_panel;
};
} // namespace

TEST_F(SoundPanelOverApo, OutsideJackWriteGivesOneSettingsEventAndTheHeadphones)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    Configure({{"CONFIG-Unlock Speakers", 2}, {"CONFIG-Default Jack Speaker", "AURGLOB-Headphone"}});
    ASSERT_EQ(panel.GetSpeakerUnlockMode(), NuvSpeakerUnlockMode::JackDriven);
    ASSERT_EQ(panel.GetDefaultJackSpeaker(), "AURGLOB-Headphone");
    m_counter.m_events.clear();

    ASSERT_EQ(apotest::RunChild({L"write", OutsidePath(kNuvSceneGuidA), kJackPluggedValue, L"1"}, false), 0);
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_EQ(m_counter.Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidA), kSpeakerValue).IsDword(2));
    EXPECT_EQ(HiveText("AURGLOB-Speaker Type"), "AURGLOB-Headphone");

    // The re-apply writes every control again; the back end knows its own
    // writes, so none of them comes back as another event.
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(m_counter.Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
}

TEST_F(SoundPanelOverApo, BurstsOfOutsideWritesCostOneReadEachAndOneReapply)
{
    constexpr DWORD kStrangeTechnology = 0x7777;
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    // Another program writing A's key in a loop while this thread is busy;
    // the pauses let the registry report the writes one by one.
    auto burst = [&](DWORD first) {
        for (DWORD i = 0; i < 30; ++i)
        {
            ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", first + i));
            ::Sleep(5);
        }
        // And a technology the panel's selection does not give: the re-apply
        // writes the panel's own back, a change that the registry reports.
        ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), kTechnologyValue, kStrangeTechnology));
    };
    // Each notice the back end's window takes is one full read of the key;
    // each re-apply the panel's window takes writes every control again.
    const HWND backEnd = m_system->Window();
    const HWND window = panel.GetWindow();
    int reads = 0;
    int reapplies = 0;
    auto dispatch = [&](HWND only) {
        MSG message;
        while (::PeekMessageW(&message, only, 0, 0, PM_REMOVE))
        {
            reads += message.hwnd == backEnd && message.message == kNuvMsgSettingsChanged ? 1 : 0;
            reapplies += message.hwnd == window && message.message == NUVPM_REAPPLYSETTINGS ? 1 : 0;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    };
    auto backEndOnly = [&] { dispatch(backEnd); };
    auto everyWindow = [&] { dispatch(nullptr); };
    auto events = [&] { return m_counter.Count(NuvAudioSystemEvent::DeviceSettingsChanged); };

    // Each burst is news once. The second is read before the panel's window
    // turns, so its event finds the re-apply of the first still queued.
    burst(1);
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return events() >= 1; }, kArrivalMs, backEndOnly));
    EXPECT_EQ(events(), 1u);
    burst(100);
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return events() >= 2; }, kArrivalMs, backEndOnly));
    EXPECT_EQ(events(), 2u);
    // Sixty writes, a handful of notices: each burst is read by a notice
    // queued while this thread was busy or, when writes just before it (the
    // panel's own, at its start) keep the back end spacing its reads, by its
    // timer; at most one more for a burst's tail that the registry reported
    // after the read.
    EXPECT_LE(reads, 4);

    EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return reapplies >= 1; }, kArrivalMs, everyWindow));
    // The re-apply's own writes come back as no event, and the two events
    // cost that one re-apply.
    nuv::PumpMessagesFor(kQuietMs, everyWindow);
    EXPECT_FALSE(apotest::Read(SettingsKey(kNuvSceneGuidA), kTechnologyValue).IsDword(kStrangeTechnology))
        << "the re-apply wrote nothing that the registry would report";
    EXPECT_EQ(events(), 2u);
    EXPECT_EQ(reapplies, 1);
}

TEST_F(SoundPanelOverApo, SystemMenuAndCopiedDataChooseTheDeviceAndItsTechnology)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    ASSERT_EQ(PopupDevices(), (std::vector<std::wstring>{kNuvSceneGuidA, kNuvSceneGuidB}));

    // By the system menu.
    DeleteValue(SettingsKey(kNuvSceneGuidB), kTechnologyValue);
    const int32_t commandB = CommandOf(kNuvSceneGuidB);
    ASSERT_GE(commandB, 0);
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, WPARAM(commandB), 0);
    ExpectChosenWithItsTechnology(kNuvSceneGuidB);

    // Back to A by the system menu, then B by copied data from another
    // program.
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, WPARAM(CommandOf(kNuvSceneGuidA)), 0);
    (void)nuv::PumpMessagesUntil(
        [&] { return CurrentId() == kNuvSceneGuidA && !m_table.selected.empty() && m_table.selected.back() == kNuvSceneGuidA; },
        kArrivalMs);
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    DeleteValue(SettingsKey(kNuvSceneGuidB), kTechnologyValue);
    m_table.selected.clear();
    EXPECT_EQ(apotest::RunChild({L"copydata", L"949", L"terminated", kNuvSceneGuidB}, true), 1);
    ExpectChosenWithItsTechnology(kNuvSceneGuidB);
}

TEST_F(SoundPanelOverApo, CopiedDataDuringABatchGivesTheDeviceThePanelsSettings)
{
    MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    DeleteValue(SettingsKey(kNuvSceneGuidB), kTechnologyValue);

    // Another program's selection arrives while a batch is in the hive: the
    // GUI thread takes sent messages while a listener waits on another
    // program, as the tray icon's update waits on Explorer.
    class WaitingListener : public NuvBasicUTSControlHandler
    {
    public:
        bool OnSetValues(const NuvUTSControlSettings& batch, const void*) override
        {
            if (m_answer < 0 && batch.Find("AURGLOB-Global Enable"))
                m_answer = apotest::RunChild({L"copydata", L"949", L"terminated", kNuvSceneGuidB}, true);
            return true;
        }
        int m_answer = -1;
    } listener;
    NuvUTSControlHive::Instance().RegisterHandler(&listener);
    NuvUTSControlHive::Instance().SetControlValues({NuvUTSControlValue("AURGLOB-Global Enable", 1)}, nullptr);
    NuvUTSControlHive::Instance().UnregisterHandler(&listener);
    EXPECT_EQ(listener.m_answer, 1);

    ExpectChosenWithItsTechnology(kNuvSceneGuidB);
}

TEST_F(SoundPanelOverApo, APowerClickTheDeviceRefusesLeavesPowerAsTheDeviceHoldsIt)
{
    ASSERT_TRUE(m_system->SetControl(NuvUTSControlValue("AURGLOB-Global Enable", 1)));
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    auto powerOn = [&] { return (panel.FindBoundButton(kSoundPower)->GetState() & SkinStateOn) != 0; };
    auto deviceEnable = [&] {
        NuvUTSControlValue value("AURGLOB-Global Enable", -1);
        return NuvUTSControlHive::Instance().GetControl(value) ? value.m_intValue : -1;
    };
    ASSERT_TRUE(powerOn());

    // A write the device takes shows at once.
    ASSERT_TRUE(ClickItem(panel, L"Power Button"));
    EXPECT_FALSE(powerOn());
    EXPECT_EQ(deviceEnable(), 0);

    // A's key is deleted and not made again: the write fails, and Power
    // still shows the 0 the device took last.
    const std::wstring keyA = SettingsKey(kNuvSceneGuidA);
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyA.c_str()), ERROR_SUCCESS);
    apotest::PumpFor(300);
    ASSERT_TRUE(ClickItem(panel, L"Power Button"));
    apotest::PumpFor(100);
    EXPECT_FALSE(powerOn());
    EXPECT_FALSE(apotest::KeyExists(keyA));
}

TEST_F(SoundPanelOverApo, AnOddPowerValueShowsAlikeWhetherItWasThereAtTheStartOrCameLater)
{
    const std::wstring kProcessEnableValue = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},0";
    const std::wstring keyA = SettingsKey(kNuvSceneGuidA);
    const struct
    {
        const char* name;
        DWORD type;
        BYTE bytes[4];
    } values[] = {
        {"REG_BINARY 01000000", REG_BINARY, {1, 0, 0, 0}},
        {"REG_DWORD 7", REG_DWORD, {7, 0, 0, 0}},
    };
    auto powerOn = [&] { return (m_panel->FindBoundButton(kSoundPower)->GetState() & SkinStateOn) != 0; };
    auto drop = [&]
    {
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
        apotest::PumpFor(20);
    };
    for (const auto& value : values)
    {
        SCOPED_TRACE(value.name);
        // There before the start.
        ASSERT_TRUE(apotest::Write(keyA, kProcessEnableValue, value.type, value.bytes, sizeof value.bytes));
        MakePanel();
        ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
        const bool atStart = powerOn();
        drop();

        // Written by another program while the panel shows Power on.
        ASSERT_TRUE(apotest::WriteDword(keyA, kProcessEnableValue, 1));
        MakePanel();
        ASSERT_TRUE(powerOn());
        ASSERT_TRUE(apotest::Write(keyA, kProcessEnableValue, value.type, value.bytes, sizeof value.bytes));
        PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
        ASSERT_EQ(m_counter.Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
        (void)nuv::PumpMessagesUntil([&] { return powerOn() == atStart; }, kArrivalMs,
                                     [] { apotest::PumpFor(10); });
        EXPECT_EQ(powerOn(), atStart);
        drop();
    }
}

TEST_F(SoundPanelOverApo, CurrentDeviceGoneSelectsTheOtherOne)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);

    // A loses its APO, and Core Audio reports it gone (Wine itself never
    // calls the notification client).
    DeleteValue(FxProperties(kNuvSceneGuidA), kValueLfx);
    const std::wstring idA = NuvSceneDeviceId(kNuvSceneGuidA);
    EXPECT_EQ(m_system->OnDeviceStateChanged(idA.c_str(), DEVICE_STATE_NOTPRESENT), S_OK);
    PumpUntil(NuvAudioSystemEvent::DeviceRemoved, 1);
    // The panel takes the other one at its window's next turns; then a
    // pause for a second removal that must not come.
    (void)nuv::PumpMessagesUntil([&] { return CurrentId() == kNuvSceneGuidB && PopupDevices().size() == 1; },
                                 kArrivalMs);
    apotest::PumpFor(300);
    EXPECT_EQ(m_counter.Count(NuvAudioSystemEvent::DeviceRemoved), 1u);
    EXPECT_EQ(CurrentId(), kNuvSceneGuidB);
    EXPECT_EQ(PopupDevices(), std::vector<std::wstring>{kNuvSceneGuidB});
    EXPECT_TRUE(panel.CurrentDevice().m_id.vt == VT_BSTR);
}

TEST_F(SoundPanelOverApo, UsbInstanceTextOfTheRealEnumerationLocksInternal)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    EXPECT_FALSE(panel.IsUsbDevice());

    ASSERT_EQ(PopupDevices(), (std::vector<std::wstring>{kNuvSceneGuidA, kNuvSceneGuidB}));

    SetString(Properties(kNuvSceneGuidB), kInstanceValue, L"USB\\VID_1234&PID_5678\\0001");
    ASSERT_EQ(ListedDevices(), (std::vector<std::wstring>{kNuvSceneGuidA, kNuvSceneGuidB}));
    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, WPARAM(CommandOf(kNuvSceneGuidB)), 0);
    EXPECT_EQ(m_counter.Count(NuvAudioSystemEvent::CurrentDeviceChanged), 1u) << "the back end did not switch";
    // The switch ends in posted messages: a loaded machine needs more than a
    // fixed pause to handle them.
    (void)nuv::PumpMessagesUntil([&] { return CurrentId() == kNuvSceneGuidB && panel.IsUsbDevice(); }, 5000);
    ASSERT_EQ(CurrentId(), kNuvSceneGuidB);
    EXPECT_TRUE(panel.IsUsbDevice());
    EXPECT_TRUE(InternalHidden());

    ::SendMessageW(panel.GetWindow(), WM_SYSCOMMAND, WPARAM(CommandOf(kNuvSceneGuidA)), 0);
    (void)nuv::PumpMessagesUntil([&] { return CurrentId() == kNuvSceneGuidA && !panel.IsUsbDevice(); }, 5000);
    ASSERT_EQ(CurrentId(), kNuvSceneGuidA);
    EXPECT_FALSE(panel.IsUsbDevice());
    EXPECT_FALSE(InternalHidden());
}

TEST_F(SoundPanelOverApo, MetersShowTheApoLevelsOfOneTake)
{
    NuvAuSoundMainPanel& panel = MakePanel();
    NuvDazediAPOUtilities utilities;
    (void)utilities.Init(NuvGuidText(kNuvSceneGuidA), NuvGuidText(kNuvDazediApoClsid));
    std::wstring block, mutex;
    ASSERT_TRUE(utilities.GetMeterBlockNames(block, mutex));
    // The first read makes the block, as the APO has not.
    ::SendMessageW(panel.GetWindow(), WM_TIMER, kNuvMeterTimerId, 0);

    ASSERT_EQ(apotest::RunChild({L"meter", block, L"0", L"0", L"32767", L"65379"}, false), 0);
    ::SendMessageW(panel.GetWindow(), WM_TIMER, kNuvMeterTimerId, 0);
    EXPECT_EQ(panel.LeftMeter().GetValue(), 83);
    EXPECT_EQ(panel.RightMeter().GetValue(), 100);
    // Each take zeroes the block.
    ::SendMessageW(panel.GetWindow(), WM_TIMER, kNuvMeterTimerId, 0);
    EXPECT_EQ(panel.LeftMeter().GetValue(), 0);
    EXPECT_EQ(panel.RightMeter().GetValue(), 0);
}
