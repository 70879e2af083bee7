#pragma once
// The media side of the simulated driver: the waveOut devices, Core Audio
// render endpoints, mixers, Windows version and policy-configuration object a
// device activation meets, served through the kernel back end's seams
// (WaveApi(), WaitClock(), the device enumerator factory and the policy
// factory). Its clock is simulated: a pause only advances it. Every call it
// answers adds a line to the log it was given, so a test reads the driver's
// requests and the media calls in the order they happened.
//
// Scene statements (global, anywhere in a scene):
//   waveout <product {GUID}|-> [never-ends]   one per waveOut number, in order
//   endpoint <id> <level> <muted 0|1> <path property|->
//   mixer <0xvolume> <muted 0|1> <product name...>
//   version <0|1|2>

#include <windows.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <mmsystem.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NuvCoreAudio.h"
#include "NuvFakePolicyConfig.h"
#include "NuvScopedSeam.h"
#include "NuvWaveApi.h"

class SimKsMedia;

// The policy objects of the scene: each setter call logs its line.
class SimVistaPolicy final : public NuvUnusedPolicySlots<INuvPolicyConfigVista>
{
public:
    SimKsMedia* m_media = nullptr;
    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR id, ERole role) override;
};
class SimLaterPolicy final : public NuvUnusedPolicySlots<INuvPolicyConfig>
{
public:
    SimKsMedia* m_media = nullptr;
    HRESULT STDMETHODCALLTYPE Slot12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR id, ERole role) override;
};

struct SimWaveOut
{
    // Absent: the product GUID of the capabilities stays zero.
    std::optional<GUID> product;
    // The buffer never comes back: every unprepare reports it still playing.
    bool neverEnds = false;
    bool capsFail = false;
    bool openFails = false;
    bool prepareFails = false;
    bool writeFails = false;
    // Unprepares that report the buffer still playing before it is done.
    int playingPolls = 0;
    // Answered by the first unprepare after a write instead of the end.
    MMRESULT unprepareError = MMSYSERR_NOERROR;
};

struct SimEndpoint
{
    std::wstring id;
    float level = 1.0f;
    bool muted = false;
    // The device interface path property; absent: not a text.
    std::optional<std::wstring> pathProperty;
    bool volumeFails = false; // Activate(IAudioEndpointVolume)
    bool readFails = false;   // GetMasterVolumeLevelScalar
    bool storeFails = false;  // OpenPropertyStore
    bool idFails = false;     // GetId
};

struct SimMixer
{
    std::wstring name;
    DWORD volume = 0xFFFF;
    bool muted = false;
    bool capsFail = false;
    bool openFails = false;
    bool noDestination = false;
    bool lineFails = false;
    bool disconnected = false;
    bool noVolume = false;
    bool noMute = false;
    bool volumeReadFails = false;
    bool volumeSetFails = false;
    bool muteReadFails = false;
};

// The statements of one scene, committed only when the whole scene reads.
struct SimKsMediaScene
{
    std::vector<SimWaveOut> waveOuts;
    std::vector<SimEndpoint> endpoints;
    std::vector<SimMixer> mixers;
    std::optional<int> version;
};

class SimKsMedia final : public INuvWaveApi, public INuvWaitClock
{
public:
    using LineSink = std::function<void(const std::string&)>;

    explicit SimKsMedia(LineSink sink);

    static bool IsStatement(const std::string& word);
    // An error text, or empty when the statement went into scene.
    static std::string ParseStatement(const std::string& word, const std::string& rest, SimKsMediaScene& scene);
    void Add(SimKsMediaScene scene);

    std::vector<SimWaveOut>& WaveOuts() { return m_waveOuts; }
    std::vector<SimEndpoint>& Endpoints() { return m_endpoints; }
    std::vector<SimMixer>& Mixers() { return m_mixers; }
    std::optional<int>& Version() { return m_version; }
    SimEndpoint* FindEndpoint(const std::wstring& id);
    SimMixer* FindMixer(const std::wstring& name);

    // Switches of the whole media side.
    bool enumeratorFails = false;
    bool enumerationFails = false;
    bool preferredFails = false;
    bool policyMissing = false;
    HRESULT policyResult = S_OK;
    // The class and interface of the last policy object made, and how many were.
    const CLSID& PolicyClass() const { return m_policyClass; }
    const IID& PolicyInterface() const { return m_policyInterface; }
    int PolicyCreations() const { return m_policyCreations; }
    const SimVistaPolicy& VistaPolicy() const { return m_vistaPolicy; }
    const SimLaterPolicy& LaterPolicy() const { return m_laterPolicy; }

    // A new endpoint object (one reference, the caller's); null for an unknown id.
    IMMDevice* NewDevice(const std::wstring& id);
    // References on endpoint objects not yet released, over all of them.
    long LiveDevices() const { return m_liveDevices; }
    // Open waveOut handles and mixers.
    size_t OpenWaveOuts() const { return m_openWaves.size(); }
    size_t OpenMixers() const { return m_openMixers.size(); }

    // The simulated clock, in milliseconds.
    ULONGLONG Clock() const { return m_now; }

    // Routes the seams here for a scope (and the scene's version class), then
    // back to the real layers.
    class Scope
    {
    public:
        explicit Scope(SimKsMedia& media);
        ~Scope();

    private:
        // Put in in this order, put back in the reverse one.
        nuv::testing::ScopedSeam<INuvWaveApi*> m_waveApi;
        nuv::testing::ScopedSeam<INuvWaitClock*> m_clock;
        nuv::testing::ScopedSeam<NuvDeviceEnumeratorFactory> m_enumerator;
        nuv::testing::ScopedSeam<NuvPolicyConfigFactory> m_policy;
    };

    // INuvWaveApi
    UINT WaveOutGetNumDevs() override;
    MMRESULT WaveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS2W* caps, UINT size) override;
    MMRESULT WaveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                         DWORD_PTR instance, DWORD flags) override;
    MMRESULT WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override;
    MMRESULT WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size) override;
    MMRESULT WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) override;
    MMRESULT WaveOutReset(HWAVEOUT wave) override;
    MMRESULT WaveOutClose(HWAVEOUT wave) override;
    MMRESULT WaveOutMessage(HWAVEOUT wave, UINT message, DWORD_PTR first, DWORD_PTR second) override;
    UINT MixerGetNumDevs() override;
    MMRESULT MixerGetDevCaps(UINT_PTR mixer, MIXERCAPS2W* caps, UINT size) override;
    MMRESULT MixerOpen(HMIXER* out, UINT mixer, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) override;
    MMRESULT MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags) override;
    MMRESULT MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags) override;
    MMRESULT MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) override;
    MMRESULT MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) override;
    MMRESULT MixerClose(HMIXER mixer) override;

    // INuvWaitClock
    void Sleep(DWORD milliseconds) override;
    ULONGLONG Now() override { return m_now; }

    // For the Core Audio objects.
    void Log(const std::string& line);
    void DeviceCreated() { ++m_liveDevices; }
    void DeviceDestroyed() { --m_liveDevices; }
    HRESULT CreatePolicy(REFCLSID classId, REFIID interfaceId, void** out);
    HRESULT PolicySet(LPCWSTR id, ERole role, int slot, HRESULT result);
    HRESULT CreateEnumerator(IMMDeviceEnumerator** out);

private:
    struct OpenWave
    {
        size_t device = 0;
        bool written = false;
        int polls = 0;
        bool errorGiven = false;
        bool reset = false;
    };
    OpenWave* FindWave(HWAVEOUT wave);
    SimMixer* FindOpenMixer(HMIXEROBJ mixer, DWORD flags);

    LineSink m_sink;
    std::vector<SimWaveOut> m_waveOuts;
    std::vector<SimEndpoint> m_endpoints;
    std::vector<SimMixer> m_mixers;
    std::optional<int> m_version;
    std::vector<std::pair<HWAVEOUT, OpenWave>> m_openWaves;
    std::vector<std::pair<HMIXER, size_t>> m_openMixers;
    uintptr_t m_nextHandle = 0x7100;
    ULONGLONG m_now = 1000000;
    long m_liveDevices = 0;
    SimVistaPolicy m_vistaPolicy;
    SimLaterPolicy m_laterPolicy;
    CLSID m_policyClass{};
    IID m_policyInterface{};
    int m_policyCreations = 0;
};
