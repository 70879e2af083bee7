/*
 * Makes Windows play through the driver once a device has been selected, and finds the driver's
 * waveOut device. Both selection routes begin with RunPlaybackTest and return its failure code
 * before any Windows setting is touched. After that, ApplyDeviceSelection works on Core Audio
 * endpoints matched by device path, while ApplyDeviceSelectionLegacy uses the wave mapper and a
 * mixer matched by name. The waveOut device is the one whose product GUID equals the controller's
 * device type. Callers come in through KernelActivation, whose built-in object forwards to the
 * free functions here and can be swapped for tests.
 */
#include "NuvKernelActivation.h"

#include <endpointvolume.h>
#include <mmsystem.h>
#include <propidl.h>

#include <cwchar>
#include <vector>

#include "NuvCoreAudio.h"
#include "NuvDefaultEndpoint.h"
#include "NuvDeviceActivation.h"
#include "NuvKernelPathMatch.h"
#include "NuvScopedVariant.h"
#include "NuvUTSControllerKernel.h"
#include "NuvWaveApi.h"
#include "NuvWavePlayback.h"

using Microsoft::WRL::ComPtr;

namespace
{
// The same number as WAVE_MAPPER, so it must be screened out before any playback: passed on as a
// device, it would let Windows pick one, and the test could pass without the driver.
constexpr uint32_t kNoWaveOut = 0xFFFFFFFF;
constexpr int kPlaybackAttempts = 5;
constexpr DWORD kAttemptPauseMilliseconds = 1000;
// Not in mingw-w64's headers: the wave mapper's "set preferred device".
constexpr UINT kDrvmMapperPreferredSet = 0x2016;
constexpr float kVolumeFloor = 0.8f;
// About half of the mixer's 0 to 0xFFFF volume range.
constexpr DWORD kMixerVolumeFloor = 0x7FFF;

// {233164C8-1B2C-4C7D-BC68-B671687A2567},1: the endpoint's device interface path.
constexpr PROPERTYKEY kEndpointDevicePathKey = {
    {0x233164C8, 0x1B2C, 0x4C7D, {0xBC, 0x68, 0xB6, 0x71, 0x68, 0x7A, 0x25, 0x67}}, 1};

// The test format: stereo 16-bit PCM at 44.1 kHz, its extra-size field 18, so
// the 18 bytes a driver may read after the header are there and zero.
struct TestFormat
{
    WAVEFORMATEX format{};
    BYTE extra[18] = {};
};

// The path the driver reports as served now. An index of -1 or one past the list gives an empty
// string, which EndpointMatches refuses, so no endpoint is found for it.
std::wstring SelectedPath(NuvUTSControllerKernel& controller)
{
    std::vector<std::wstring> paths;
    int32_t index = -1;
    controller.GetDevicePaths(paths, index);
    return index >= 0 && static_cast<size_t>(index) < paths.size() ? paths[index] : std::wstring();
}

// Reads or writes one DWORD of a control: value receives the reading, or supplies what is set. The
// object is an open mixer handle, which is why both calls carry MIXER_OBJECTF_HMIXER.
MMRESULT MixerDetails(INuvWaveApi& wave, HMIXER mixer, DWORD control, DWORD& value, bool set)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control;
    // One channel makes a set apply to all channels of the line alike.
    details.cChannels = 1;
    details.cbDetails = sizeof(DWORD);
    details.paDetails = &value;
    const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    return set ? wave.MixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
               : wave.MixerGetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
}

// Asks the mixer for the single control of this type on the line. control is written only on
// success, so a line without a mute or volume control leaves the caller's value alone.
bool FindLineControl(INuvWaveApi& wave, HMIXER mixer, DWORD line, DWORD type, DWORD& control)
{
    MIXERCONTROLW found{};
    found.cbStruct = sizeof(found);
    MIXERLINECONTROLSW controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(found);
    controls.pamxctrl = &found;
    if (wave.MixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
        return false;
    control = found.dwControlID;
    return true;
}

// Raises destination line 0's volume to the floor and clears its mute; every
// failure only ends the steps.
void RaiseMixerLine(INuvWaveApi& wave, HMIXER mixer)
{
    MIXERLINEW line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = 0;
    if (wave.MixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
        (line.fdwLine & MIXERLINE_LINEF_DISCONNECTED))
        return;
    DWORD volume = 0;
    if (!FindLineControl(wave, mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, volume))
        return;
    DWORD level = 0;
    if (MixerDetails(wave, mixer, volume, level, false) != MMSYSERR_NOERROR)
        return;
    // A level of 0x2000 becomes 0x7FFF; one of 0xC000 is left as it is and nothing is written.
    if (level < kMixerVolumeFloor)
    {
        level = kMixerVolumeFloor;
        if (MixerDetails(wave, mixer, volume, level, true) != MMSYSERR_NOERROR)
            return;
    }
    DWORD mute = 0;
    DWORD muted = 0;
    if (FindLineControl(wave, mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, mute) &&
        MixerDetails(wave, mixer, mute, muted, false) == MMSYSERR_NOERROR)
    {
        // Written whatever the reading was; the read before it only shows that the control
        // answers.
        muted = 0;
        (void)MixerDetails(wave, mixer, mute, muted, true);
    }
}

// The methods bear the same names as the free functions, so the leading :: is needed: without it
// each would call itself.
class RealKernelActivation final : public INuvKernelActivation
{
public:
    int GetWindowsVersionClass() override { return ::GetWindowsVersionClass(); }
    int ApplyDeviceSelection(NuvUTSControllerKernel& controller) override
    {
        return ::ApplyDeviceSelection(controller);
    }
    int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel& controller) override
    {
        return ::ApplyDeviceSelectionLegacy(controller);
    }
    uint32_t GetDriverWaveOutId(NuvUTSControllerKernel* controller) override
    {
        return ::GetDriverWaveOutId(controller);
    }
};

RealKernelActivation g_real;
// Never null, because the setter turns null into the built-in object; KernelActivation can
// therefore dereference it unchecked. The pointer is not owned, so a test's object must outlive
// its stay here.
INuvKernelActivation* g_activation = &g_real;
} // namespace

INuvKernelActivation& KernelActivation()
{
    return *g_activation;
}

void SetKernelActivationForTesting(INuvKernelActivation* activation)
{
    g_activation = activation ? activation : &g_real;
}

uint32_t NuvFindWaveOutByProduct(const GUID& product)
{
    // A device that reports no product GUID leaves the zero-filled field equal to GUID_NULL, so
    // searching for the null GUID would pick that device.
    if (IsEqualGUID(product, GUID_NULL))
        return kNoWaveOut;
    INuvWaveApi& wave = WaveApi();
    const UINT count = wave.WaveOutGetNumDevs();
    for (UINT device = 0; device < count; ++device)
    {
        // Zero-filled for every read: Wine leaves ProductGuid as it finds it.
        WAVEOUTCAPS2W caps{};
        // A device that cannot be read is passed over, and the first match in device order wins.
        if (wave.WaveOutGetDevCaps(device, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            continue;
        if (IsEqualGUID(caps.ProductGuid, product))
            return device;
    }
    return kNoWaveOut;
}

uint32_t GetDriverWaveOutId(NuvUTSControllerKernel* controller)
{
    if (!controller)
        return kNoWaveOut;
    // Starts null, so a controller that supplies no type ends in "no device" instead of a
    // comparison with garbage.
    GUID type = GUID_NULL;
    controller->GetDeviceTypeId(&type);
    return NuvFindWaveOutByProduct(type);
}

// Plays a short silent buffer on the driver's waveOut device, up to five times. The device is
// looked up again on each attempt, so one that appears late, or changes its number, is still
// found.
int RunPlaybackTest(NuvUTSControllerKernel& controller)
{
    TestFormat test;
    test.format.wFormatTag = WAVE_FORMAT_PCM;
    test.format.nChannels = 2;
    test.format.nSamplesPerSec = 44100;
    // Derived from the fields around it: 2 channels of 16 bits make a 4-byte frame, and 44100
    // frames of 4 bytes make 176400 bytes a second.
    test.format.nAvgBytesPerSec = 176400;
    test.format.nBlockAlign = 4;
    test.format.wBitsPerSample = 16;
    test.format.cbSize = 18;
    // 512 frames of silence, about 12 ms.
    const std::vector<uint8_t> silence(2048, 0);
    for (int attempt = 0; attempt < kPlaybackAttempts; ++attempt)
    {
        const uint32_t device = GetDriverWaveOutId(&controller);
        if (device != kNoWaveOut && NuvPlayWaveBuffer(device, test.format, silence.data(),
                                                      static_cast<DWORD>(silence.size())) == NuvWavePlayResult::Played)
            return INuvKernelActivation::kDone;
        // Follows every failed attempt, the fifth included, so a complete failure asks for five
        // pauses of one second.
        WaitClock().Sleep(kAttemptPauseMilliseconds);
    }
    return INuvKernelActivation::kPlaybackTestFailed;
}

// Two endpoints may be involved: the one at the driver's own path becomes the Windows default, and
// the one at the selected path gets its volume raised and its mute cleared.
int ApplyDeviceSelection(NuvUTSControllerKernel& controller)
{
    const std::wstring selected = SelectedPath(controller);
    std::wstring driverPath;
    controller.GetDevicePath(driverPath);
    if (RunPlaybackTest(controller) == INuvKernelActivation::kPlaybackTestFailed)
        return INuvKernelActivation::kPlaybackTestFailed;

    if (ComPtr<IMMDevice> driverEndpoint = FindRenderEndpoint(driverPath))
    {
        // Not reported: the volume step runs whatever Windows said.
        (void)SetDefaultAudioEndpoint(driverEndpoint.Detach(), ::GetWindowsVersionClass() == 1
                                                                   ? NuvPolicyVariant::Vista
                                                                   : NuvPolicyVariant::Later);
    }

    // No active endpoint for the selected path still counts as done, since the playback test has
    // passed and there is merely no volume to raise.
    const ComPtr<IMMDevice> chosen = FindRenderEndpoint(selected);
    if (!chosen)
        return INuvKernelActivation::kDone;
    ComPtr<IAudioEndpointVolume> volume;
    if (FAILED(chosen->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(volume.GetAddressOf()))) ||
        !volume)
        return INuvKernelActivation::kSwitchFailed;
    float level = 0.0f;
    // A level that could not be read is none to set: the endpoint is only
    // unmuted.
    const bool read = SUCCEEDED(volume->GetMasterVolumeLevelScalar(&level));
    // A level of 0.35 is raised to 0.8, while 0.9 stays and is written back unchanged.
    if (read && level < kVolumeFloor)
        level = kVolumeFloor;
    (void)volume->SetMute(FALSE, nullptr);
    if (read)
        (void)volume->SetMasterVolumeLevelScalar(level, nullptr);
    return INuvKernelActivation::kDone;
}

// The route without Core Audio: test, make the driver's waveOut device the preferred one, then
// raise the mixer line of the selected device. The mixer is found by the display name of the
// selected path, not by product GUID.
int ApplyDeviceSelectionLegacy(NuvUTSControllerKernel& controller)
{
    if (RunPlaybackTest(controller) == INuvKernelActivation::kPlaybackTestFailed)
        return INuvKernelActivation::kPlaybackTestFailed;
    GUID type = GUID_NULL;
    controller.GetDeviceTypeId(&type);
    const std::wstring selected = SelectedPath(controller);
    std::wstring name;
    if (!selected.empty())
        controller.GetDisplayName(selected, name);

    const uint32_t device = NuvFindWaveOutByProduct(type);
    if (device == kNoWaveOut)
        return INuvKernelActivation::kSwitchFailed;
    INuvWaveApi& wave = WaveApi();
    // Device 0 is taken as preferred already, so the mapper is told only about higher numbers.
    if (device != 0 &&
        wave.WaveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), kDrvmMapperPreferredSet,
                            device, 0) != MMSYSERR_NOERROR)
        return INuvKernelActivation::kSwitchFailed;

    const UINT mixers = wave.MixerGetNumDevs();
    UINT mixer = 0;
    // Declared outside the loop because the destination count of the matching mixer is read after
    // the break.
    MIXERCAPS2W caps{};
    for (; mixer < mixers; ++mixer)
    {
        caps = MIXERCAPS2W{};
        if (wave.MixerGetDevCaps(mixer, &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
            NuvKernelTextEqualsNoCase(caps.szPname, name))
            break;
    }
    // Also true when there are no mixers at all.
    if (mixer == mixers)
        return INuvKernelActivation::kSwitchFailed;
    HMIXER handle = nullptr;
    // A mixer that will not open is not reported; the preferred device has been dealt with by
    // then.
    if (wave.MixerOpen(&handle, mixer, 0, 0, 0) == MMSYSERR_NOERROR)
    {
        if (caps.cDestinations >= 1)
            RaiseMixerLine(wave, handle);
        (void)wave.MixerClose(handle);
    }
    return INuvKernelActivation::kDone;
}

// Returns the first active render endpoint whose device path matches, or null when none does or
// the enumeration fails. Callers can't tell these two apart.
ComPtr<IMMDevice> FindRenderEndpoint(const std::wstring& path)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDeviceCollection> endpoints;
    if (FAILED(NuvCreateDeviceEnumerator(enumerator.GetAddressOf())) || !enumerator ||
        FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, endpoints.GetAddressOf())) || !endpoints)
        return nullptr;
    UINT count = 0;
    if (FAILED(endpoints->GetCount(&count)))
        return nullptr;
    for (UINT i = 0; i < count; ++i)
    {
        ComPtr<IMMDevice> endpoint;
        DWORD state = 0;
        // The state is asked again although the listing was filtered, because an endpoint can go
        // inactive between the two calls.
        if (FAILED(endpoints->Item(i, endpoint.GetAddressOf())) || !endpoint || FAILED(endpoint->GetState(&state)) ||
            state != DEVICE_STATE_ACTIVE)
            continue;
        if (EndpointMatches(endpoint.Get(), path))
            return endpoint;
    }
    return nullptr;
}

// Compares the endpoint's stored device path with the given one, ignoring whatever precedes the
// first backslash: {1}.\\?\abc is compared as \\?\abc. A value without a backslash never matches.
bool EndpointMatches(IMMDevice* endpoint, const std::wstring& path)
{
    ComPtr<IPropertyStore> store;
    if (!endpoint || FAILED(endpoint->OpenPropertyStore(STGM_READ, store.GetAddressOf())) || !store)
        return false;
    if (path.empty())
        return false;
    nuv::ScopedPropVariant property;
    if (FAILED(store->GetValue(kEndpointDevicePathKey, property.Receive())) || property.Get().vt != VT_LPWSTR ||
        !property.Get().pwszVal)
        return false;
    // A view into the property's own string, so property must stay alive until the comparison is
    // over.
    const std::wstring_view text(property.Get().pwszVal);
    const size_t backslash = text.find(L'\\');
    if (backslash == std::wstring_view::npos)
        return false;
    return NuvKernelPathsMatch(text.substr(backslash), path);
}
