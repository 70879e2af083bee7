// The APO back end over the rig's endpoints A, B and C: device selection,
// properties, events, the hidden window and the settings events.
//
// Every test here constructs the back end, which reads the prefix's Windows
// default (winealsa.drv "DefaultOutput", HKCU) and the endpoints' meter
// objects, both shared by the whole prefix; CTest runs them under one lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ApoChildProcess.h"
#include "ApoRegistryFixture.h"
#include "ApoTestScene.h"
#include "NuvAPOAudioSystem.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvFakePolicyConfig.h"
#include "NuvMessagePump.h"
#include "NuvPolicyConfig.h"
#include "NuvPresetStore.h"
#include "NuvUTSControlHive.h"
#include "NuvUTSControllerEnumeratorPAPO.h"
#include "NuvWaitFor.h"
#include "NuvWriteApoValue.h"

namespace
{
const std::wstring kRoot = L"Software\\Nuv Labs\\APO";
// "GPAPO-Bypass Gain": a plain number in the endpoint settings key itself.
const std::wstring kBypassGain = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},3";
constexpr wchar_t kWineAlsa[] = L"Software\\Wine\\Drivers\\winealsa.drv";
// Long enough for a notification to travel from the registry to the window
// under a loaded Wine; a test waits this long for something that must come.
constexpr DWORD kArrivalMs = 5000;
// How long a test watches for something that must not come.
constexpr DWORD kQuietMs = 600;

std::wstring SettingsKey(const wchar_t* guid)
{
    return kRoot + L"\\" + guid;
}

// The settings key as another process reaches this test's HKLM.
std::wstring OutsidePath(const wchar_t* guid)
{
    return apotest::ScratchHklmPath() + L"\\" + SettingsKey(guid);
}

std::wstring TextOf(const NuvVariant& value)
{
    return V_VT(&value.v) == VT_BSTR ? std::wstring(V_BSTR(&value.v)) : L"(not text)";
}

// ---- Seams -------------------------------------------------------------------

class FakeVolume : public IAudioEndpointVolume
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioEndpointVolume))
        {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override
    {
        m_callback = callback;
        ++m_registrations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override
    {
        if (callback == m_callback)
            m_callback = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override
    {
        // Every call is recorded, also one a real endpoint would refuse: the
        // back end must not rely on the refusal.
        m_set.push_back(level);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override
    {
        *level = m_level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* muted) override
    {
        *muted = m_muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

    float m_level = 0.0f;
    BOOL m_muted = FALSE;
    std::vector<float> m_set;
    IAudioEndpointVolumeCallback* m_callback = nullptr;
    int m_registrations = 0;
};

FakeVolume* g_volume = nullptr;

HRESULT ActivateFake(IMMDevice*, IAudioEndpointVolume** out)
{
    if (!g_volume)
        return E_NOINTERFACE;
    *out = g_volume;
    return S_OK;
}

FakePolicyConfig* g_policy = nullptr;
CLSID g_policyClass{};
IID g_policyInterface{};

HRESULT CreateFakePolicy(REFCLSID classId, REFIID interfaceId, void** out)
{
    g_policyClass = classId;
    g_policyInterface = interfaceId;
    if (!g_policy)
        return REGDB_E_CLASSNOTREG;
    *out = static_cast<INuvPolicyConfigVista*>(g_policy);
    return S_OK;
}

// ---- Listeners -----------------------------------------------------------------

struct Heard
{
    const void* listener;
    NuvAudioSystemEvent event;
    int32_t value;
};

class Listener : public INuvAudioSystemNotify
{
public:
    explicit Listener(std::vector<Heard>& log) : m_log(log) {}
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override
    {
        m_log.push_back({this, event, value});
        if (m_answer)
            m_answer(event, value);
    }
    std::function<void(NuvAudioSystemEvent, int32_t)> m_answer;

private:
    std::vector<Heard>& m_log;
};

class RecordingHandler : public NuvBasicUTSControlHandler
{
public:
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override
    {
        m_batches.push_back(batch);
        m_sources.push_back(source);
        return true;
    }
    std::vector<NuvUTSControlSettings> m_batches;
    std::vector<const void*> m_sources;
};

// Messages posted to the back end's window, seen as this thread takes them.
std::vector<MSG>* g_seenMessages = nullptr;

LRESULT CALLBACK SeeMessages(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && g_seenMessages && message->message >= kNuvMsgDefaultDeviceChanged &&
        message->message <= kNuvMsgSettingsChanged)
        g_seenMessages->push_back(*message);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// A device notification client of the test's own: what Windows reported as
// the new default, to every client alike.
class DefaultWitness : public IMMNotificationClient
{
public:
    DefaultWitness()
    {
        if (SUCCEEDED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                         IID_PPV_ARGS(&m_enumerator))) &&
            FAILED(m_enumerator->RegisterEndpointNotificationCallback(this)))
            m_enumerator.Reset();
    }
    ~DefaultWitness()
    {
        if (m_enumerator)
            (void)m_enumerator->UnregisterEndpointNotificationCallback(this);
    }
    bool Listens() const { return static_cast<bool>(m_enumerator); }
    bool Heard(const std::wstring& id)
    {
        nuv::ScopedLock lock(m_lock);
        return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR id) override
    {
        nuv::ScopedLock lock(m_lock);
        if (id)
            m_ids.emplace_back(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> m_enumerator;
    nuv::CriticalSection m_lock;
    std::vector<std::wstring> m_ids;
};

// ---- The fixture -----------------------------------------------------------------

class ApoAudioSystem : public ApoSceneTest
{
protected:
    void SetUp() override
    {
        ApoSceneTest::SetUp();
        CreateKey(L"Software\\Nuv Labs");
        CreateKey(SettingsKey(kNuvSceneGuidA));
        CreateKey(SettingsKey(kNuvSceneGuidB));
        g_volume = &m_volume;
        g_policy = &m_policy;
        SetEndpointVolumeActivatorForTesting(&ActivateFake);
        SetPolicyConfigFactoryForTesting(&CreateFakePolicy);
    }

    void TearDown() override
    {
        if (m_hive)
            NuvUTSControlHive::Instance().RemoveController(m_system.get());
        m_system.reset();
        if (m_defaultChanged)
            WriteDefaultOutput(kNuvSceneGuidA);
        SetEndpointVolumeActivatorForTesting(nullptr);
        SetPolicyConfigFactoryForTesting(nullptr);
        g_volume = nullptr;
        g_policy = nullptr;
        ApoSceneTest::TearDown();
    }

    NuvAPOAudioSystem& Make(bool listen = true)
    {
        m_system = std::make_unique<NuvAPOAudioSystem>();
        if (listen)
        {
            m_system->Advise(&m_listener);
            m_log.clear();
        }
        return *m_system;
    }

    static void WriteDefaultOutput(const wchar_t* guid)
    {
        const std::wstring id = NuvSceneDeviceId(guid);
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kWineAlsa, L"DefaultOutput", REG_SZ, id.c_str(),
                          static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
    }
    // The prefix's Windows default; the fixture's (A) comes back at the end.
    void SetDefaultOutput(const wchar_t* guid)
    {
        m_defaultChanged = true;
        WriteDefaultOutput(guid);
    }

    std::wstring Current()
    {
        NuvVariant id;
        return m_system->GetProperty(NuvAudioProperty::CurrentDevice, id.v) ? TextOf(id) : L"(none)";
    }

    std::vector<std::wstring> ListedIds()
    {
        std::vector<NuvAudioDeviceEntry> list;
        m_system->GetDevices(list, false);
        std::vector<std::wstring> ids;
        for (const NuvAudioDeviceEntry& entry : list)
            ids.push_back(V_BSTR(&entry.m_id));
        return ids;
    }

    int IndexOf(const wchar_t* guid)
    {
        const std::vector<std::wstring> ids = ListedIds();
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (ids[i] == guid)
                return static_cast<int>(i);
        }
        return -1;
    }

    size_t Count(NuvAudioSystemEvent event) const
    {
        size_t count = 0;
        for (const Heard& heard : m_log)
            count += heard.event == event ? 1 : 0;
        return count;
    }

    // Pumps until count events of that kind arrived or kArrivalMs passed,
    // then kQuietMs more, so that one too many shows too.
    void PumpUntil(NuvAudioSystemEvent event, size_t count)
    {
        const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
        while (Count(event) < count && ::GetTickCount64() < end)
            apotest::PumpFor(20);
        apotest::PumpFor(kQuietMs);
    }

    void UseHive()
    {
        NuvUTSControlHive::Instance().AddController(m_system.get());
        m_hive = true;
    }

    FakeVolume m_volume;
    FakePolicyConfig m_policy;
    std::vector<Heard> m_log;
    Listener m_listener{m_log};
    std::unique_ptr<NuvAPOAudioSystem> m_system;
    bool m_defaultChanged = false;
    bool m_hive = false;
};

int CountingCallback(HKEY*, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    return 1;
}

// Another program's flood: the step again and again on a thread of its own
// until the test ends it, at most kFloodMs.
class Flood
{
public:
    static constexpr DWORD kFloodMs = 30000;
    explicit Flood(std::function<void(DWORD round)> step)
        : m_thread([this, step] {
              const ULONGLONG end = ::GetTickCount64() + kFloodMs;
              for (DWORD round = 1; !m_stop.load() && ::GetTickCount64() < end; ++round)
              {
                  step(round);
                  m_rounds.store(round);
              }
              m_ended.store(true);
          })
    {
    }
    ~Flood() { Stop(); }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    DWORD Rounds() const { return m_rounds.load(); }
    bool Ended() const { return m_ended.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::atomic<DWORD> m_rounds{0};
    std::thread m_thread;
};

// The panel's quit: PostQuitMessage, then its message loop; true when the
// loop ends within kArrivalMs.
bool QuitLands()
{
    ::PostQuitMessage(0);
    const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
    MSG message;
    while (::GetTickCount64() < end)
    {
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_QUIT)
            return true;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return false;
}
} // namespace

// ---- Event 5 -----------------------------------------------------------------------

TEST_F(ApoAudioSystem, OutsideWriteGivesExactlyOneSettingsEvent)
{
    Make();
    ASSERT_EQ(Current(), kNuvSceneGuidA);
    ASSERT_EQ(apotest::RunChild({L"write", OutsidePath(kNuvSceneGuidA), kBypassGain, L"41"}, false), 0);
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.back().value, 0);
}

TEST_F(ApoAudioSystem, OwnWriteOfChangedDataGivesNoEvent)
{
    NuvAPOAudioSystem& system = Make();
    // A watcher of the test's own proves that Wine did report the write.
    std::atomic<int> reported{0};
    NuvRegistryWatcher witness(SettingsKey(kNuvSceneGuidA).c_str());
    ASSERT_TRUE(witness.SetCallback(&CountingCallback, &reported));

    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -5)));
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidA), kBypassGain).IsDword(static_cast<DWORD>(-5)));
    const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
    while (reported.load() == 0 && ::GetTickCount64() < end)
        apotest::PumpFor(20);
    apotest::PumpFor(kQuietMs);
    EXPECT_GE(reported.load(), 1);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 0u);
}

TEST_F(ApoAudioSystem, OwnWriteOfUnchangedDataGivesNoEvent)
{
    NuvAPOAudioSystem& system = Make();
    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -6)));
    apotest::PumpFor(kQuietMs);
    // Windows reports the second, unchanged write too; Wine does not, so the
    // test posts what Windows would.
    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -6)));
    ASSERT_TRUE(::PostMessageW(system.Window(), kNuvMsgSettingsChanged, 5, 0));
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 0u);
}

TEST_F(ApoAudioSystem, OutsideRewriteOfTheSameDataCountsByTime)
{
    NuvAPOAudioSystem& system = Make();
    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -7)));
    apotest::PumpFor(kQuietMs);
    // Written and put back before this thread looks: the values are what the
    // program wrote, only the key's time tells.
    ASSERT_EQ(apotest::RunChild({L"write", OutsidePath(kNuvSceneGuidA), kBypassGain, L"70", L"restore"}, false), 0);
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidA), kBypassGain).IsDword(static_cast<DWORD>(-7)));
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
}

TEST_F(ApoAudioSystem, ReapplyingListenerCausesNoStorm)
{
    Make();
    UseHive();
    int reapplied = 0;
    // As the panels do: every event 5 sends settings through the hive again,
    // one of them changed so that Wine reports those writes as well.
    m_listener.m_answer = [&](NuvAudioSystemEvent event, int32_t) {
        if (event != NuvAudioSystemEvent::DeviceSettingsChanged)
            return;
        ++reapplied;
        const NuvUTSControlSettings batch{{"GPAPO-Bypass Gain", -100 - reapplied}, {"GPAPO-Process Enable", 1}};
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
    };
    ASSERT_EQ(apotest::RunChild({L"write", OutsidePath(kNuvSceneGuidA), L"T", L"1"}, false), 0);
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    EXPECT_EQ(reapplied, 1);
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidA), kBypassGain).IsDword(static_cast<DWORD>(-101)));
}

TEST_F(ApoAudioSystem, ABurstOfOutsideWritesQueuesOneNoticeAndCostsOneReadPerSpacing)
{
    NuvAPOAudioSystem& system = Make();
    std::atomic<int> reported{0};
    NuvRegistryWatcher witness(SettingsKey(kNuvSceneGuidA).c_str());
    ASSERT_TRUE(witness.SetCallback(&CountingCallback, &reported));
    // Another program writing the key in a loop while this thread is busy;
    // the pauses let the registry report the writes one by one.
    auto burst = [&](DWORD first) {
        for (DWORD i = 0; i < 30; ++i)
        {
            ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", first + i));
            ::Sleep(5);
        }
    };
    // Each notice the window takes is one full read of the key.
    int notices = 0;
    auto takeNotices = [&] {
        MSG message;
        while (::PeekMessageW(&message, system.Window(), 0, 0, PM_REMOVE))
        {
            notices += message.message == kNuvMsgSettingsChanged ? 1 : 0;
            ::DispatchMessageW(&message);
        }
    };
    auto events = [&] { return Count(NuvAudioSystemEvent::DeviceSettingsChanged); };
    burst(1);
    EXPECT_TRUE(nuv::WaitFor([&] { return reported.load() >= 5; }, kArrivalMs))
        << "the registry reported too few writes to tell";
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return events() >= 1; }, kArrivalMs, takeNotices));
    // The notice queued while this thread was busy (or the back end's spaced
    // read on its timer, should writes just before have kept it spacing), and
    // at most one more for the burst's tail that the registry reported after
    // the read.
    nuv::PumpMessagesFor(kQuietMs, takeNotices);
    EXPECT_LE(notices, 2);
    EXPECT_EQ(events(), 1u);
    // The next burst is read once too: by a notice again, or, while the
    // writes still come within the spacing, by the window's timer.
    notices = 0;
    burst(100);
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return events() >= 2; }, kArrivalMs, takeNotices));
    nuv::PumpMessagesFor(kQuietMs, takeNotices);
    EXPECT_LE(notices, 2);
    EXPECT_EQ(events(), 2u);
    // And a write after the quiet is answered too.
    ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", 1000));
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 3);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 3u);
}

// A listener that answers each event of that kind with work of the panels'
// size (a re-apply writes every setting).
static void AnswerSlowly(Listener& listener, NuvAudioSystemEvent answered, DWORD ms)
{
    listener.m_answer = [answered, ms](NuvAudioSystemEvent event, int32_t) {
        if (event == answered)
            ::Sleep(ms);
    };
}

TEST_F(ApoAudioSystem, AQuitPassesAFloodOfOutsideWrites)
{
    Make();
    AnswerSlowly(m_listener, NuvAudioSystemEvent::DeviceSettingsChanged, 30);
    // As fast as it can, new data each time (Wine reports no unchanged one).
    Flood writer([](DWORD round) { (void)apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", round); });
    // The first write is answered at once.
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    ASSERT_GE(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    EXPECT_TRUE(QuitLands());
    EXPECT_FALSE(writer.Ended()) << "the flood was over before the quit landed";
    // The writes still coming are read, spaced.
    const size_t heard = Count(NuvAudioSystemEvent::DeviceSettingsChanged);
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, heard + 1);
    EXPECT_GT(Count(NuvAudioSystemEvent::DeviceSettingsChanged), heard);
    EXPECT_FALSE(writer.Ended());
}

TEST_F(ApoAudioSystem, AQuitPassesAFloodOfVolumeNoticesAndTheLatestVolumeArrives)
{
    NuvAPOAudioSystem& system = Make();
    AnswerSlowly(m_listener, NuvAudioSystemEvent::VolumeChanged, 2);
    Flood slider([&](DWORD round) {
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        data.nChannels = 1;
        data.fMasterVolume = static_cast<float>(round % 100) / 100.0f;
        (void)system.OnNotify(&data);
        // A slider dragged as fast as Core Audio reports it: a spinning
        // thread would only starve the notice lock.
        ::Sleep(1);
    });
    PumpUntil(NuvAudioSystemEvent::VolumeChanged, 1);
    ASSERT_GE(Count(NuvAudioSystemEvent::VolumeChanged), 1u);
    EXPECT_TRUE(QuitLands());
    EXPECT_FALSE(slider.Ended()) << "the flood was over before the quit landed";
    slider.Stop();
    // Where the slider stopped is what the listeners hear last.
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    data.nChannels = 1;
    data.fMasterVolume = 0.77f;
    (void)system.OnNotify(&data);
    auto lastVolume = [&] {
        for (auto it = m_log.rbegin(); it != m_log.rend(); ++it)
            if (it->event == NuvAudioSystemEvent::VolumeChanged)
                return it->value;
        return -1;
    };
    EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return lastVolume() == 77; }, kArrivalMs)) << lastVolume();
}

TEST_F(ApoAudioSystem, CopiedDataForTheCurrentDeviceChangesNothing)
{
    NuvAPOAudioSystem& system = Make();
    ASSERT_EQ(Current(), kNuvSceneGuidA);
    EXPECT_EQ(apotest::RunChild({L"copydata", L"949", L"terminated", kNuvSceneGuidA}, true), 1);
    // A write after it is heard by the watcher of A as it was, and whatever
    // the choice queued comes before that write's event.
    ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", 3));
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return !m_log.empty(); }, kArrivalMs));
    // No switch: no event but the write's, the volume as it was.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].event, NuvAudioSystemEvent::DeviceSettingsChanged);
    EXPECT_EQ(m_volume.m_registrations, 1);
    EXPECT_EQ(Current(), kNuvSceneGuidA);
    (void)system;
}

// Another program's choice by copied data, from a thread of this process:
// a sent message all the same. The answer.
LRESULT SendChoice(HWND window, const std::wstring& text)
{
    std::wstring id = text;
    COPYDATASTRUCT data{};
    data.dwData = kNuvSelectDeviceCopyDataId;
    data.cbData = static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t));
    data.lpData = id.data();
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &answer)
               ? static_cast<LRESULT>(answer)
               : -1;
}

TEST_F(ApoAudioSystem, AQuitPassesAFloodOfChoicesOfOtherDevicesOrOfNone)
{
    const struct
    {
        const char* name;
        std::function<std::wstring(DWORD round)> id;
        LRESULT answer;
    } cases[] = {
        {"A and B in turn", [](DWORD round) { return round % 2 ? kNuvSceneGuidB : kNuvSceneGuidA; }, 1},
        {"an endpoint nobody lists", [](DWORD) { return std::wstring(kSceneGuidD); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NuvAPOAudioSystem& system = Make();
        // The panels answer a new device slowly, as the real ones do.
        AnswerSlowly(m_listener, NuvAudioSystemEvent::CurrentDeviceChanged, 30);
        const HWND window = system.Window();
        std::atomic<int> wrongAnswers{0};
        const ULONGLONG started = ::GetTickCount64();
        {
            std::vector<std::unique_ptr<Flood>> senders;
            for (int thread = 0; thread < 2; ++thread)
                senders.push_back(std::make_unique<Flood>([&](DWORD round) {
                    if (SendChoice(window, c.id(round)) != c.answer)
                        ++wrongAnswers;
                }));
            // Each switch lists the devices again first: on a loaded machine
            // twenty rounds of the flood can take longer than one arrival.
            ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return senders[0]->Rounds() > 20; }, 3 * kArrivalMs));
            EXPECT_TRUE(QuitLands());
            for (const auto& sender : senders)
                EXPECT_FALSE(sender->Ended()) << "the flood was over before the quit landed";
            // The senders wait on this thread: it answers them while they stop.
            std::atomic<bool> stopped{false};
            std::thread stopper([&] {
                senders.clear();
                stopped.store(true);
            });
            EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return stopped.load(); }, kArrivalMs));
            stopper.join();
        }
        const ULONGLONG spacings = (::GetTickCount64() - started) / kNuvOutsideChoiceSpacingMs;
        EXPECT_EQ(wrongAnswers.load(), 0);
        // One switch at once, then at most one per spacing, however many came.
        EXPECT_LE(Count(NuvAudioSystemEvent::CurrentDeviceChanged), spacings + 2);
        // The latest choice wins, at the window's next turn.
        ASSERT_EQ(SendChoice(window, kNuvSceneGuidB), 1);
        EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return Current() == kNuvSceneGuidB; }, kArrivalMs)) << Current();
        m_system.reset();
    }
}

TEST_F(ApoAudioSystem, AChoiceByCopiedDataIsAnsweredFromWhatIsThereNow)
{
    // What a driver change does under the running back end, after its last
    // listing and with no device notice.
    const struct
    {
        const char* name;
        std::function<void()> change;
        const wchar_t* chosen;
        LRESULT answer;
        const wchar_t* current;
    } cases[] = {
        {"C given the APO: answered 1 at the first try",
         [&] { SetDword(Properties(kNuvSceneGuidC), kValueApoFlag, 1); }, kNuvSceneGuidC, 1, kNuvSceneGuidC},
        {"B's APO taken away: answered 0, A kept",
         [&] { SetDword(Properties(kNuvSceneGuidB), kValueApoFlag, 0); }, kNuvSceneGuidB, 0, kNuvSceneGuidA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NuvAPOAudioSystem& system = Make();
        ASSERT_EQ(Current(), kNuvSceneGuidA);
        c.change();
        EXPECT_EQ(SendChoice(system.Window(), c.chosen), c.answer);
        const size_t switches = c.answer == 1 ? 1u : 0u;
        EXPECT_TRUE(nuv::PumpMessagesUntil(
            [&] { return Current() == c.current && Count(NuvAudioSystemEvent::CurrentDeviceChanged) == switches; },
            kArrivalMs))
            << Current();
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(Count(NuvAudioSystemEvent::CurrentDeviceChanged), switches);
        m_system.reset();
    }
}

TEST_F(ApoAudioSystem, ASettingsNoticeCarryingAnotherEventGivesTheSettingsEvent)
{
    // Another program's notice with wParam 4 (a device choice) while B is
    // current: the panels hear of B's settings, not of a device.
    NuvAPOAudioSystem& system = Make();
    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidB).v));
    PumpUntil(NuvAudioSystemEvent::CurrentDeviceChanged, 1);
    ASSERT_EQ(Current(), kNuvSceneGuidB);
    m_log.clear();
    ASSERT_TRUE(::PostMessageW(system.Window(), kNuvMsgSettingsChanged, 4, 0));
    ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidB), L"T", 4));
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_GE(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    EXPECT_EQ(Count(NuvAudioSystemEvent::CurrentDeviceChanged), 0u);
    EXPECT_EQ(Current(), kNuvSceneGuidB);
}

TEST_F(ApoAudioSystem, SubkeyWritesAndStaleNotificationsGiveNoEvent)
{
    NuvAPOAudioSystem& system = Make();
    const std::wstring subkey = SettingsKey(kNuvSceneGuidA) + L"\\Ambivo HD";
    CreateKey(subkey);
    ASSERT_TRUE(apotest::WriteDword(subkey, L"{548FF929-057B-46F1-8FB8-5019BF2ED146},1", 3));
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 0u);

    // A notification of A's watcher still queued when B becomes current is
    // checked against B's key, which nobody wrote.
    ASSERT_TRUE(::PostMessageW(system.Window(), kNuvMsgSettingsChanged, 5, 0));
    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidB).v));
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 0u);
    EXPECT_EQ(Count(NuvAudioSystemEvent::CurrentDeviceChanged), 1u);
}

TEST_F(ApoAudioSystem, ASettingsKeyDeletedAndMadeAgainIsTakenUpAgain)
{
    // As a driver update re-makes an endpoint's keys: A's key saved, deleted
    // and made again from the copy while A is current.
    NuvAPOAudioSystem& system = Make();
    ASSERT_EQ(Current(), kNuvSceneGuidA);
    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -5)));
    const std::wstring keyA = SettingsKey(kNuvSceneGuidA);
    const std::wstring saved = L"Software\\Nuv Tests Saved Endpoint";
    CreateKey(saved);
    {
        nuv::ScopedRegKey from;
        nuv::ScopedRegKey to;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyA.c_str(), 0, KEY_READ, from.Receive()), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, saved.c_str(), 0, KEY_ALL_ACCESS, to.Receive()), ERROR_SUCCESS);
        ASSERT_EQ(::RegCopyTreeW(from.Get(), nullptr, to.Get()), ERROR_SUCCESS);
    }
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyA.c_str()), ERROR_SUCCESS);
    ASSERT_FALSE(apotest::KeyExists(keyA));
    apotest::PumpFor(kQuietMs);
    m_log.clear();
    CreateKey(keyA);
    {
        nuv::ScopedRegKey from;
        nuv::ScopedRegKey to;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, saved.c_str(), 0, KEY_READ, from.Receive()), ERROR_SUCCESS);
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyA.c_str(), 0, KEY_ALL_ACCESS, to.Receive()), ERROR_SUCCESS);
        ASSERT_EQ(::RegCopyTreeW(from.Get(), nullptr, to.Get()), ERROR_SUCCESS);
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, saved.c_str());
    // The panels hear that the key is another: they read it again.
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_GE(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    NuvUTSControlValue gain("GPAPO-Bypass Gain", 0);
    EXPECT_TRUE(system.GetControl(gain));
    EXPECT_EQ(gain.m_intValue, -5);

    // The watch is on the new key: another program's write is heard, and
    // read as the panels would read it.
    m_log.clear();
    ASSERT_TRUE(apotest::WriteDword(keyA, kBypassGain, 41));
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
    gain.m_intValue = 0;
    EXPECT_TRUE(system.GetControl(gain));
    EXPECT_EQ(gain.m_intValue, 41);

    // The next write lands in the new key, and is no outside news.
    m_log.clear();
    EXPECT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -12)));
    EXPECT_TRUE(apotest::Read(keyA, kBypassGain).IsDword(static_cast<DWORD>(-12)));
    apotest::PumpFor(kQuietMs);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 0u);
}

TEST_F(ApoAudioSystem, AWriteToAKeyDeletedAndNotMadeAgainFails)
{
    NuvAPOAudioSystem& system = Make();
    const std::wstring keyA = SettingsKey(kNuvSceneGuidA);
    ASSERT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -5)));
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyA.c_str()), ERROR_SUCCESS);
    ASSERT_FALSE(apotest::KeyExists(keyA));
    // Not done, and nothing made where the endpoint set-up makes the keys.
    EXPECT_FALSE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -12)));
    NuvUTSControlValue gain("GPAPO-Bypass Gain", 77);
    EXPECT_FALSE(system.GetControl(gain));
    EXPECT_EQ(gain.m_intValue, 77);
    EXPECT_FALSE(apotest::KeyExists(keyA));
}

// ---- Selection -----------------------------------------------------------------------

TEST_F(ApoAudioSystem, SelectsTheWindowsDefaultWhenItCarriesTheApo)
{
    Make();
    EXPECT_EQ(Current(), kNuvSceneGuidA);
    NuvVariant hasApo;
    ASSERT_TRUE(m_system->GetProperty(NuvAudioProperty::CurrentDeviceHasApo, hasApo.v));
    EXPECT_EQ(V_VT(&hasApo.v), VT_I4);
    EXPECT_EQ(V_I4(&hasApo.v), 1);
}

TEST_F(ApoAudioSystem, SelectsTheLastApoEndpointWhenTheDefaultHasNone)
{
    SetDefaultOutput(kNuvSceneGuidC);
    Make();
    const std::vector<std::wstring> ids = ListedIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(Current(), ids.back());
}

TEST_F(ApoAudioSystem, WithoutApoEndpointsNothingIsCurrent)
{
    DeleteValue(FxProperties(kNuvSceneGuidA), kValueLfx);
    SetDword(Properties(kNuvSceneGuidB), kValueApoFlag, 0);
    NuvAPOAudioSystem& system = Make(false);
    EXPECT_FALSE(system.SelectInitialDevice());
    NuvVariant value;
    EXPECT_FALSE(system.GetProperty(NuvAudioProperty::CurrentDevice, value.v));
    EXPECT_FALSE(system.GetProperty(NuvAudioProperty::CurrentDeviceHasApo, value.v));
    // Nothing current: no event from Advise, no name, no control, no meters.
    system.Advise(&m_listener);
    EXPECT_TRUE(m_log.empty());
    std::wstring name = L"stale";
    system.GetName(name);
    EXPECT_EQ(name, L"");
    EXPECT_FALSE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -1)));
    ASSERT_TRUE(system.GetProperty(NuvAudioProperty::MeterLevels, value.v));
    EXPECT_EQ(V_VT(&value.v), VT_UI8);
    EXPECT_EQ(V_UI8(&value.v), 0u);
}

TEST_F(ApoAudioSystem, RefusedSelectionsChangeNothingAndReselectingRepeatsTheSwitch)
{
    NuvAPOAudioSystem& system = Make();
    const std::vector<std::wstring> ids = ListedIds();
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kSceneGuidD).v));
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(static_cast<ULONG>(ids.size())).v));
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(Current(), kNuvSceneGuidA);
    EXPECT_EQ(m_volume.m_registrations, 1);

    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidA).v));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].event, NuvAudioSystemEvent::CurrentDeviceChanged);
    EXPECT_EQ(m_log[0].value, IndexOf(kNuvSceneGuidA));
    EXPECT_EQ(m_volume.m_registrations, 2);
    // The new watcher sees a write that bypasses the program's writer.
    ASSERT_TRUE(apotest::WriteDword(SettingsKey(kNuvSceneGuidA), L"T", 2));
    PumpUntil(NuvAudioSystemEvent::DeviceSettingsChanged, 1);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceSettingsChanged), 1u);
}

TEST_F(ApoAudioSystem, SelectingANewEndpointInitialisesItsSettingsKey)
{
    // B gains the APO after the controllers were built, and has no key yet.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, SettingsKey(kNuvSceneGuidB).c_str());
    SetDword(Properties(kNuvSceneGuidB), kValueApoFlag, 0);
    NuvAPOAudioSystem& system = Make();
    SetDword(Properties(kNuvSceneGuidB), kValueApoFlag, 1);
    ASSERT_GE(IndexOf(kNuvSceneGuidB), 0);
    ASSERT_FALSE(apotest::KeyExists(SettingsKey(kNuvSceneGuidB)));

    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidB).v));
    EXPECT_TRUE(apotest::KeyExists(SettingsKey(kNuvSceneGuidB)));
    EXPECT_EQ(apotest::Read(SettingsKey(kNuvSceneGuidB), L"NuvEndpointIsInitialized").type, REG_DWORD);
    std::wstring name;
    system.GetName(name);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(system.SetControl(NuvUTSControlValue("GPAPO-Bypass Gain", -12)));
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidB), kBypassGain).IsDword(static_cast<DWORD>(-12)));
}

TEST_F(ApoAudioSystem, GfxOnlyEndpointHasAControllerButIsNeverListed)
{
    SetString(FxProperties(kNuvSceneGuidC), kValueGfx, kDazediApoText);
    NuvAPOAudioSystem& system = Make();
    const std::vector<std::wstring> ids = ListedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), std::wstring(kNuvSceneGuidC)), 0);
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidC).v));
    EXPECT_EQ(Current(), kNuvSceneGuidA);

    NuvUTSControllerEnumeratorPAPO enumerator;
    std::vector<std::wstring> names;
    (void)enumerator.Enumerate(names, false);
    NuvUTSControllerPAPO* controller = nullptr;
    EXPECT_TRUE(enumerator.FindByDeviceId(kNuvSceneGuidC, controller));
}

// ---- Properties ------------------------------------------------------------------------

TEST_F(ApoAudioSystem, MasterVolumeAndMuteGoThroughTheEndpointVolume)
{
    NuvAPOAudioSystem& system = Make();
    EXPECT_TRUE(system.SetProperty(NuvAudioProperty::MasterVolume, NuvVariant(50ul).v));
    ASSERT_EQ(m_volume.m_set.size(), 1u);
    EXPECT_EQ(m_volume.m_set[0], 0.5f);

    // 0 to 100 percent, of whatever number type; anything else never
    // reaches the endpoint.
    const struct
    {
        VARTYPE type;
        double number;
        bool taken;
        float level;
    } cases[] = {
        {VT_UI4, 0, true, 0.0f},     {VT_UI4, 100, true, 1.0f},   {VT_I4, 25, true, 0.25f},
        {VT_R8, 99.4, true, 0.99f},  {VT_UI4, 101, false, 0.0f},  {VT_I4, -1, false, 0.0f},
        {VT_R8, 100.6, false, 0.0f}, {VT_UI4, 0xFFFFFFFF, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << ":" << c.number);
        NuvVariant value;
        V_VT(&value.v) = VT_R8;
        V_R8(&value.v) = c.number;
        ASSERT_EQ(::VariantChangeType(&value.v, &value.v, 0, c.type), S_OK);
        m_volume.m_set.clear();
        EXPECT_EQ(system.SetProperty(NuvAudioProperty::MasterVolume, value.v), c.taken);
        EXPECT_EQ(m_volume.m_set, c.taken ? std::vector<float>{c.level} : std::vector<float>{});
    }
    m_volume.m_set.clear();
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::MasterVolume, NuvVariant(L"loud").v));
    EXPECT_TRUE(m_volume.m_set.empty());

    m_volume.m_level = 0.5f;
    m_volume.m_muted = TRUE;
    NuvVariant value;
    ASSERT_TRUE(system.GetProperty(NuvAudioProperty::MasterVolume, value.v));
    EXPECT_EQ(V_VT(&value.v), VT_UI4);
    EXPECT_EQ(V_UI4(&value.v), 50u);
    ASSERT_TRUE(system.GetProperty(NuvAudioProperty::Mute, value.v));
    EXPECT_EQ(V_VT(&value.v), VT_I4);
    EXPECT_EQ(V_I4(&value.v), 1);
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::Mute, value.v));
    EXPECT_EQ(m_volume.m_callback, static_cast<IAudioEndpointVolumeCallback*>(&system));

    // An endpoint without a volume interface: still selectable, no volume.
    g_volume = nullptr;
    ASSERT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidA).v));
    EXPECT_EQ(m_volume.m_callback, nullptr);
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::MasterVolume, NuvVariant(50ul).v));
    EXPECT_FALSE(system.GetProperty(NuvAudioProperty::MasterVolume, value.v));
    EXPECT_FALSE(system.GetProperty(NuvAudioProperty::Mute, value.v));
}

TEST_F(ApoAudioSystem, DefaultDeviceIsReadAndSetByTheFullEndpointId)
{
    NuvAPOAudioSystem& system = Make();
    NuvVariant value;
    ASSERT_TRUE(system.GetProperty(NuvAudioProperty::DefaultDevice, value.v));
    EXPECT_EQ(TextOf(value), kNuvSceneGuidA);

    const int b = IndexOf(kNuvSceneGuidB);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(static_cast<ULONG>(b)).v));
    EXPECT_TRUE(system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(kNuvSceneGuidA).v));
    EXPECT_EQ(m_policy.m_ids,
              (std::vector<std::wstring>{NuvSceneDeviceId(kNuvSceneGuidB), NuvSceneDeviceId(kNuvSceneGuidA)}));
    EXPECT_EQ(m_policy.m_roles, (std::vector<int>{0, 0}));
    EXPECT_TRUE(IsEqualGUID(g_policyClass, kNuvPolicyConfigClassVista));
    EXPECT_TRUE(IsEqualGUID(g_policyInterface, kNuvPolicyConfigVistaIid));

    m_policy.m_result = E_FAIL;
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(static_cast<ULONG>(b)).v));
    g_policy = nullptr;
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(static_cast<ULONG>(b)).v));
    m_policy.m_result = S_OK;
    g_policy = &m_policy;
    EXPECT_FALSE(
        system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(static_cast<ULONG>(ListedIds().size())).v));
    EXPECT_FALSE(system.SetProperty(NuvAudioProperty::DefaultDevice, NuvVariant(kSceneGuidD).v));
    EXPECT_EQ(m_policy.m_ids.size(), 3u);
}

TEST_F(ApoAudioSystem, MeterPairsFromTheApoBlock)
{
    NuvAPOAudioSystem& system = Make();
    NuvDazediAPOUtilities utilities;
    (void)utilities.Init(NuvGuidText(kNuvSceneGuidA), NuvGuidText(kNuvDazediApoClsid));
    std::wstring block, mutex;
    ASSERT_TRUE(utilities.GetMeterBlockNames(block, mutex));
    NuvVariant value;
    // The first read creates the block, as the APO has not.
    ASSERT_TRUE(system.GetProperty(NuvAudioProperty::MeterLevels, value.v));
    EXPECT_EQ(V_UI8(&value.v), 0u);

    const struct
    {
        const wchar_t* first;
        const wchar_t* second;
        bool secondGroup;
        ULONGLONG pair;
    } cases[] = {
        {L"0", L"0", false, 0},
        {L"16384", L"0", false, 169},
        {L"32767", L"32767", false, 0xD4D4},
        {L"65379", L"0", false, 255},
        {L"0", L"32767", true, 0xD400},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.first) + L"/" + c.second));
        const std::vector<std::wstring> levels = c.secondGroup
                                                     ? std::vector<std::wstring>{L"0", L"0", c.first, c.second}
                                                     : std::vector<std::wstring>{c.first, c.second, L"0", L"0"};
        ASSERT_EQ(apotest::RunChild({L"meter", block, levels[0], levels[1], levels[2], levels[3]}, false), 0);
        ASSERT_TRUE(system.GetProperty(c.secondGroup ? NuvAudioProperty::MeterLevels2 : NuvAudioProperty::MeterLevels,
                                       value.v));
        EXPECT_EQ(V_VT(&value.v), VT_UI8);
        EXPECT_EQ(V_UI8(&value.v), c.pair);
    }
}

// ---- Handler and controller faces --------------------------------------------------------

TEST_F(ApoAudioSystem, BatchesReachTheControllerUnlessTheyComeFromItself)
{
    NuvAPOAudioSystem& system = Make();
    const NuvUTSControlSettings batch{{"GPAPO-Bypass Gain", -9}};
    EXPECT_TRUE(system.SetControlValues(batch, &system));
    EXPECT_EQ(apotest::Read(SettingsKey(kNuvSceneGuidA), kBypassGain).type, REG_NONE);
    EXPECT_TRUE(system.SetControlValues(batch, nullptr));
    EXPECT_TRUE(apotest::Read(SettingsKey(kNuvSceneGuidA), kBypassGain).IsDword(static_cast<DWORD>(-9)));

    // What RefreshControls hands the hive: known names only, from the back end.
    RecordingHandler panel;
    NuvUTSControlHive::Instance().RegisterHandler(&panel);
    system.RefreshControls({"GPAPO-Bypass Gain", "GPAPO-No Such Control"});
    NuvUTSControlHive::Instance().UnregisterHandler(&panel);
    ASSERT_EQ(panel.m_batches.size(), 1u);
    ASSERT_EQ(panel.m_batches[0].size(), 1u);
    EXPECT_EQ(panel.m_batches[0][0].m_name, "GPAPO-Bypass Gain");
    EXPECT_EQ(panel.m_batches[0][0].m_intValue, -9);
    EXPECT_EQ(panel.m_sources[0], static_cast<const void*>(&system));
    std::wstring name;
    system.GetName(name);
    EXPECT_FALSE(name.empty());
}

// A user preset as the preset reader gives it: a value with a leading blank
// is a text, and so is an empty one. Through the hive the back end writes the
// text's number and leaves a value without one as the registry held it.
TEST_F(ApoAudioSystem, PresetTextsAreWrittenAsTheirNumbersOrNotAtAll)
{
    const std::wstring rdhp = SettingsKey(kNuvSceneGuidA) + L"\\RDHP and Spheron";
    CreateKey(rdhp);
    const std::wstring level = L"{8713EEBC-12EE-4CCC-9357-FB195FEA8161},4";
    const std::wstring definition = L"{8713EEBC-12EE-4CCC-9357-FB195FEA8161},6";
    ASSERT_TRUE(apotest::WriteDword(rdhp, definition, 35));
    NuvXMLPresetFile presets;
    ASSERT_TRUE(presets.LoadDocument("<presetlist><preset><name>Mine</name><controls>"
                                     "<control name=\"RDHP-Basquo Level\"> 80</control>"
                                     "<control name=\"RDHP-Definition Level\"></control>"
                                     "</controls></preset></presetlist>"));
    NuvUTSControlSettings batch;
    ASSERT_TRUE(presets.GetPreset("Mine", batch));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_TRUE(batch[0].IsText());
    EXPECT_TRUE(batch[1].IsText());

    Make();
    UseHive();
    RecordingHandler panel;
    NuvUTSControlHive::Instance().RegisterHandler(&panel);
    EXPECT_FALSE(NuvUTSControlHive::Instance().SetControlValues(batch, nullptr));
    NuvUTSControlHive::Instance().UnregisterHandler(&panel);
    EXPECT_TRUE(apotest::Read(rdhp, level).IsDword(80));
    EXPECT_TRUE(apotest::Read(rdhp, definition).IsDword(35));
    // The panels are shown what the registry holds of both: the number
    // written, and the value kept of the refused one.
    ASSERT_EQ(panel.m_batches.size(), 1u);
    ASSERT_EQ(panel.m_batches[0].size(), 2u);
    EXPECT_EQ(panel.m_batches[0][0].m_name, "RDHP-Basquo Level");
    EXPECT_TRUE(panel.m_batches[0][0].IsInteger());
    EXPECT_EQ(panel.m_batches[0][0].m_intValue, 80);
    EXPECT_EQ(panel.m_batches[0][1].m_name, "RDHP-Definition Level");
    EXPECT_TRUE(panel.m_batches[0][1].IsInteger());
    EXPECT_EQ(panel.m_batches[0][1].m_intValue, 35);

    // Taken alone, the text is shown as the number written too.
    panel.m_batches.clear();
    NuvUTSControlHive::Instance().RegisterHandler(&panel);
    EXPECT_TRUE(NuvUTSControlHive::Instance().SetControlValues({NuvUTSControlValue("RDHP-Basquo Level", " 60")}, nullptr));
    NuvUTSControlHive::Instance().UnregisterHandler(&panel);
    EXPECT_TRUE(apotest::Read(rdhp, level).IsDword(60));
    ASSERT_EQ(panel.m_batches.size(), 1u);
    ASSERT_EQ(panel.m_batches[0].size(), 1u);
    EXPECT_TRUE(panel.m_batches[0][0].IsInteger());
    EXPECT_EQ(panel.m_batches[0][0].m_intValue, 60);
}

// ---- Events ------------------------------------------------------------------------------

TEST_F(ApoAudioSystem, VolumeNotificationReachesEnabledListenersInAddressOrder)
{
    NuvAPOAudioSystem& system = Make(false);
    std::vector<Heard> log;
    std::vector<Listener> listeners(3, Listener(log));
    for (Listener& listener : listeners)
        system.Advise(&listener);
    system.Unadvise(&listeners[1]);
    log.clear();

    // Two channels: the copy must be the record's true size.
    std::vector<BYTE> record(offsetof(AUDIO_VOLUME_NOTIFICATION_DATA, afChannelVolumes) + 2 * sizeof(float));
    auto* data = reinterpret_cast<AUDIO_VOLUME_NOTIFICATION_DATA*>(record.data());
    data->bMuted = TRUE;
    data->fMasterVolume = 0.42f;
    data->nChannels = 2;
    EXPECT_EQ(system.OnNotify(data), S_OK);
    EXPECT_TRUE(log.empty());
    apotest::PumpFor(100);
    ASSERT_EQ(log.size(), 4u);
    const void* first = &listeners[0];
    const void* third = &listeners[2];
    EXPECT_EQ(log[0].listener, first);
    EXPECT_EQ(log[1].listener, third);
    EXPECT_EQ(log[0].event, NuvAudioSystemEvent::VolumeChanged);
    EXPECT_EQ(log[1].event, NuvAudioSystemEvent::VolumeChanged);
    EXPECT_EQ(log[0].value, 42);
    EXPECT_EQ(log[2].listener, first);
    EXPECT_EQ(log[3].listener, third);
    EXPECT_EQ(log[2].event, NuvAudioSystemEvent::MuteChanged);
    EXPECT_EQ(log[3].value, 1);
    for (Listener& listener : listeners)
        system.Unadvise(&listener);
}

TEST_F(ApoAudioSystem, DeviceStatesBecomeActivatedOrRemoved)
{
    NuvAPOAudioSystem& system = Make();
    const std::wstring id = NuvSceneDeviceId(kNuvSceneGuidB);
    const struct
    {
        const wchar_t* id;
        DWORD state;
        std::vector<NuvAudioSystemEvent> events;
    } cases[] = {
        {id.c_str(), 1u, {NuvAudioSystemEvent::DeviceActivated}},
        {id.c_str(), 2u, {NuvAudioSystemEvent::DeviceRemoved}},
        {id.c_str(), 4u, {NuvAudioSystemEvent::DeviceRemoved}},
        {id.c_str(), 8u, {NuvAudioSystemEvent::DeviceRemoved}},
        {id.c_str(), 3u, {}},
        {nullptr, 1u, {NuvAudioSystemEvent::DeviceActivated}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        m_log.clear();
        EXPECT_EQ(system.OnDeviceStateChanged(c.id, c.state), S_OK);
        // A volume notice after it tells when it has been delivered.
        AUDIO_VOLUME_NOTIFICATION_DATA marker{};
        marker.nChannels = 1;
        EXPECT_EQ(system.OnNotify(&marker), S_OK);
        EXPECT_TRUE(nuv::PumpMessagesUntil([&] { return Count(NuvAudioSystemEvent::VolumeChanged) > 0; }, kArrivalMs));
        std::vector<NuvAudioSystemEvent> events;
        for (const Heard& heard : m_log)
        {
            if (heard.event == NuvAudioSystemEvent::VolumeChanged)
                break;
            events.push_back(heard.event);
        }
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(ApoAudioSystem, DeviceStatesThatCameTogetherArriveOncePerEvent)
{
    NuvAPOAudioSystem& system = Make();
    const std::wstring id = NuvSceneDeviceId(kNuvSceneGuidB);
    // An endpoint that comes and goes many times before the GUI thread
    // turns: the panels read the device list afresh on each event, so each
    // event once is all they need.
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ(system.OnDeviceStateChanged(id.c_str(), i % 2 ? DEVICE_STATE_UNPLUGGED : DEVICE_STATE_ACTIVE), S_OK);
    }
    AUDIO_VOLUME_NOTIFICATION_DATA marker{};
    marker.nChannels = 1;
    EXPECT_EQ(system.OnNotify(&marker), S_OK);
    ASSERT_TRUE(nuv::PumpMessagesUntil([&] { return Count(NuvAudioSystemEvent::VolumeChanged) > 0; }, kArrivalMs));
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceActivated), 1u);
    EXPECT_EQ(Count(NuvAudioSystemEvent::DeviceRemoved), 1u);
}

TEST_F(ApoAudioSystem, AdviseAnswersWithTheCurrentDevice)
{
    NuvAPOAudioSystem& system = Make(false);
    system.Advise(&m_listener);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].event, NuvAudioSystemEvent::CurrentDeviceChanged);
    EXPECT_EQ(m_log[0].value, IndexOf(kNuvSceneGuidA));

    system.Unadvise(&m_listener);
    EXPECT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidB).v));
    EXPECT_EQ(m_log.size(), 1u);
    system.Advise(&m_listener);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].value, IndexOf(kNuvSceneGuidB));
    // A listener that was never registered is just recorded as off.
    Listener stranger(m_log);
    system.Unadvise(&stranger);
    EXPECT_TRUE(system.SetProperty(NuvAudioProperty::CurrentDevice, NuvVariant(kNuvSceneGuidA).v));
    EXPECT_EQ(m_log.size(), 3u);
}

TEST_F(ApoAudioSystem, WindowsDefaultChangeSelectsNothing)
{
    std::vector<MSG> seen;
    g_seenMessages = &seen;
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &SeeMessages, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    Make();
    DefaultWitness witness;
    ASSERT_TRUE(witness.Listens());
    // Wine's watcher of the default starts with the first registered client
    // and misses a change made before it is waiting: change it until one is
    // reported.
    const std::wstring idB = NuvSceneDeviceId(kNuvSceneGuidB);
    const ULONGLONG end = ::GetTickCount64() + 2 * kArrivalMs;
    while (!witness.Heard(idB) && ::GetTickCount64() < end)
    {
        SetDefaultOutput(kNuvSceneGuidB);
        (void)nuv::PumpMessagesUntil([&] { return witness.Heard(idB); }, 1000);
        if (!witness.Heard(idB))
        {
            WriteDefaultOutput(kNuvSceneGuidA);
            apotest::PumpFor(200);
        }
    }
    // The back end hears it on Wine's thread of its own, not always before
    // the witness: its wake-up is waited for, then a pause for a selection
    // that must not come.
    const auto isWakeUp = [](const MSG& m) { return m.message == kNuvMsgDefaultDeviceChanged; };
    (void)nuv::PumpMessagesUntil([&] { return std::any_of(seen.begin(), seen.end(), isWakeUp); }, kArrivalMs);
    apotest::PumpFor(kQuietMs);
    ::UnhookWindowsHookEx(hook);
    g_seenMessages = nullptr;

    EXPECT_TRUE(witness.Heard(idB));
    // The back end heard it too and woke its window, with a bare message.
    const auto wakeUp = std::find_if(seen.begin(), seen.end(), isWakeUp);
    ASSERT_NE(wakeUp, seen.end());
    EXPECT_EQ(wakeUp->wParam, 0u);
    EXPECT_EQ(wakeUp->lParam, 0);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(Current(), kNuvSceneGuidA);
}

TEST_F(ApoAudioSystem, MessagesQueuedAtDestructionReachNobody)
{
    NuvAPOAudioSystem& system = Make();
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    data.nChannels = 1;
    data.fMasterVolume = 0.3f;
    EXPECT_EQ(system.OnNotify(&data), S_OK);
    EXPECT_EQ(system.OnDeviceStateChanged(L"{0.0.0.00000000}.{X}", 1), S_OK);
    EXPECT_EQ(system.OnDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{X}"), S_OK);
    const HWND window = system.Window();
    m_system.reset();
    EXPECT_FALSE(::IsWindow(window));
    apotest::PumpFor(100);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ApoAudioSystem, CopiedDataSentDuringDestructionSelectsNothing)
{
    NuvAPOAudioSystem& system = Make();
    struct Send
    {
        HWND window;
        LRESULT answer;
    } send{system.Window(), -1};
    // Another thread's selection, waiting in this thread's queue while the
    // back end goes: taking the queue at destruction dispatches it.
    nuv::ScopedHandle sender(::CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* s = static_cast<Send*>(parameter);
            std::wstring id = kNuvSceneGuidB;
            COPYDATASTRUCT data{};
            data.dwData = kNuvSelectDeviceCopyDataId;
            data.cbData = static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t));
            data.lpData = id.data();
            s->answer = ::SendMessageW(s->window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            return 0;
        },
        &send, 0, nullptr));
    ASSERT_TRUE(sender);
    const ULONGLONG end = ::GetTickCount64() + kArrivalMs;
    bool waiting = false;
    while (!(waiting = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0) &&
           ::GetTickCount64() < end)
        ::Sleep(10);
    EXPECT_TRUE(waiting);
    m_system.reset();
    EXPECT_EQ(::WaitForSingleObject(sender.Get(), kArrivalMs), WAIT_OBJECT_0);
    EXPECT_EQ(send.answer, 0);
    EXPECT_TRUE(m_log.empty());
    // No volume registration may outlive the object.
    EXPECT_EQ(m_volume.m_callback, nullptr);
}

TEST_F(ApoAudioSystem, ListenerExceptionsStayInsideTheWindow)
{
    NuvAPOAudioSystem& system = Make();
    m_listener.m_answer = [](NuvAudioSystemEvent event, int32_t) {
        if (event == NuvAudioSystemEvent::VolumeChanged)
            throw std::runtime_error("a panel failed");
    };
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    data.nChannels = 1;
    data.fMasterVolume = 0.25f;
    EXPECT_EQ(system.OnNotify(&data), S_OK);
    EXPECT_NO_THROW(apotest::PumpFor(100));
    EXPECT_EQ(Count(NuvAudioSystemEvent::VolumeChanged), 1u);

    // The window still serves.
    m_listener.m_answer = nullptr;
    EXPECT_EQ(system.OnNotify(&data), S_OK);
    apotest::PumpFor(100);
    EXPECT_EQ(Count(NuvAudioSystemEvent::VolumeChanged), 2u);
    EXPECT_EQ(Count(NuvAudioSystemEvent::MuteChanged), 1u);
}

// ---- The hidden window -----------------------------------------------------------------------

TEST_F(ApoAudioSystem, CopiedDataFromAnotherProcessSelectsListedDevices)
{
    NuvAPOAudioSystem& system = Make();
    std::wstring lower = kNuvSceneGuidB;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(::towlower(c));
    const struct
    {
        const wchar_t* dwData;
        const wchar_t* form;
        std::wstring id;
        int answer;
    } refused[] = {
        {L"949", L"terminated", lower, 0},
        {L"949", L"unterminated", kNuvSceneGuidB, 0},
        {L"950", L"terminated", kNuvSceneGuidB, 0},
        {L"949", L"terminated", kSceneGuidD, 0},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(testing::PrintToString(c.id + L" " + c.form + L" " + c.dwData));
        EXPECT_EQ(apotest::RunChild({L"copydata", c.dwData, c.form, c.id}, true), c.answer);
        EXPECT_TRUE(m_log.empty());
        EXPECT_EQ(Current(), kNuvSceneGuidA);
    }

    EXPECT_EQ(apotest::RunChild({L"copydata", L"949", L"terminated", kNuvSceneGuidB}, true), 1);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].event, NuvAudioSystemEvent::CurrentDeviceChanged);
    EXPECT_EQ(m_log[0].value, IndexOf(kNuvSceneGuidB));
    EXPECT_EQ(Current(), kNuvSceneGuidB);

    EXPECT_EQ(::SendMessageW(system.Window(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(system.Window(), WM_DEVICECHANGE, 0x8000, 0), 1);
    EXPECT_EQ(::SendMessageW(system.Window(), WM_DEVICECHANGE, 0x0007, 0), 0);
    EXPECT_EQ(::FindWindowW(kNuvAPOAudioSystemClass, nullptr), system.Window());
}

TEST_F(ApoAudioSystem, PrivateMessagesFromAnotherProcessFreeNothingAndTellNothing)
{
    NuvAPOAudioSystem& system = Make();
    // A live block of this process's heap, and addresses that are none.
    constexpr size_t kBlockSize = 64;
    void* block = ::HeapAlloc(::GetProcessHeap(), 0, kBlockSize);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBlockSize);
    const std::wstring live = std::to_wstring(reinterpret_cast<uintptr_t>(block));
    for (UINT message : {kNuvMsgDefaultDeviceChanged, kNuvMsgVolumeChanged, kNuvMsgDeviceStateChanged})
    {
        for (const std::wstring& lParam : {live, std::wstring(L"0x1"), std::wstring(L"0xDEADBEEF00")})
        {
            // wParam 1 would be an endpoint's state "active".
            SCOPED_TRACE(testing::PrintToString(std::to_wstring(message) + L" " + lParam));
            EXPECT_EQ(apotest::RunChild({L"post", std::to_wstring(message), L"1", lParam}, true), 0);
        }
    }
    apotest::PumpFor(kQuietMs);
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, block));
    EXPECT_EQ(::HeapSize(::GetProcessHeap(), 0, block), kBlockSize);
    EXPECT_EQ(static_cast<const unsigned char*>(block)[kBlockSize - 1], 0x5A);
    ::HeapFree(::GetProcessHeap(), 0, block);

    // What Windows reports still arrives, once.
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    data.nChannels = 1;
    data.fMasterVolume = 0.61f;
    EXPECT_EQ(system.OnNotify(&data), S_OK);
    apotest::PumpFor(100);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].event, NuvAudioSystemEvent::VolumeChanged);
    EXPECT_EQ(m_log[0].value, 61);
}

TEST_F(ApoAudioSystem, WritesOnAnotherThreadOutliveBackEndsComingAndGoing)
{
    // A worker writing the current endpoint's settings all the time, so
    // that a back end is inside its observer call whenever it can be.
    struct Writer
    {
        std::wstring path;
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
    } writer{SettingsKey(kNuvSceneGuidA)};
    nuv::ScopedHandle thread(::CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* w = static_cast<Writer*>(parameter);
            nuv::ScopedRegKey key;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, w->path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                key.Receive()) != ERROR_SUCCESS)
                return 1;
            for (DWORD value = 0; !w->stop.load(); ++value)
            {
                if (NuvWriteApoValue(key.Get(), w->path, kBypassGain, REG_DWORD, &value, sizeof value) ==
                    ERROR_SUCCESS)
                    w->writes.fetch_add(1);
            }
            return 0;
        },
        &writer, 0, nullptr));
    ASSERT_TRUE(thread);
    int rounds = 0;
    for (; rounds < 100; ++rounds)
    {
        Make(false);
        m_system.reset();
    }
    writer.stop.store(true);
    EXPECT_EQ(::WaitForSingleObject(thread.Get(), kArrivalMs), WAIT_OBJECT_0);
    DWORD code = 99;
    EXPECT_TRUE(::GetExitCodeThread(thread.Get(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(rounds, 100);
    EXPECT_GT(writer.writes.load(), 0);
}

TEST_F(ApoAudioSystem, ComFacesAnswerForThemselvesOnly)
{
    NuvAPOAudioSystem& system = Make(false);
    void* face = nullptr;
    EXPECT_EQ(system.QueryInterface(__uuidof(IAudioEndpointVolumeCallback), &face), S_OK);
    EXPECT_EQ(face, static_cast<IAudioEndpointVolumeCallback*>(&system));
    EXPECT_EQ(system.QueryInterface(__uuidof(IUnknown), &face), S_OK);
    EXPECT_EQ(face, static_cast<IMMNotificationClient*>(&system));
    EXPECT_EQ(system.QueryInterface(__uuidof(IAudioEndpointVolume), &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(system.QueryInterface(__uuidof(IUnknown), nullptr), E_NOINTERFACE);
}

// ---- The policy-configuration layer ---------------------------------------------------------

TEST(PolicyConfigLayout, SettersSitInTheSlotsWindowsHasThem)
{
    FakePolicyConfig vista;
    EXPECT_EQ(NuvCallPolicySlot(static_cast<INuvPolicyConfigVista*>(&vista), 12, L"{0.0.0.00000000}.{V}", eConsole),
              S_OK);
    EXPECT_EQ(vista.m_ids, std::vector<std::wstring>{L"{0.0.0.00000000}.{V}"});
    FakeLaterPolicyConfig later;
    later.m_result = S_FALSE;
    EXPECT_EQ(NuvCallPolicySlot(static_cast<INuvPolicyConfig*>(&later), 13, L"{0.0.0.00000000}.{L}", eMultimedia),
              S_FALSE);
    EXPECT_EQ(later.m_ids, std::vector<std::wstring>{L"{0.0.0.00000000}.{L}"});
    EXPECT_EQ(later.m_roles, std::vector<int>{eMultimedia});
}

TEST(PolicyConfigLayout, WithoutTheClassNothingIsSet)
{
    // Wine registers no policy-configuration class: the real creation fails.
    nuv::ScopedCom com;
    SetPolicyConfigFactoryForTesting(nullptr);
    EXPECT_TRUE(FAILED(NuvSetDefaultEndpoint(kNuvPolicyConfigClass, NuvPolicyConfigInterface::Later,
                                             L"{0.0.0.00000000}.{X}", eConsole)));
    EXPECT_EQ(NuvSetDefaultEndpoint(kNuvPolicyConfigClass, NuvPolicyConfigInterface::Later, nullptr, eConsole),
              E_INVALIDARG);
}
