/*
 * Stands in for the Windows audio interfaces (Core Audio endpoints, the default-endpoint policy,
 * waveOut and mixer calls), so that tests can run against scripted devices. Text statements are
 * parsed into a scene, scenes are added to one SimKsMedia, and a Scope then routes the code under
 * test to that object. The COM objects hold only a reference to the SimKsMedia and an endpoint id
 * or a list of ids, and look the endpoint up again when they need it, so a change made through one
 * object shows in the others. The waveOut and mixer calls work on lists of devices and of open
 * handles in the same SimKsMedia. Successful changes are written as text lines to the sink, and
 * per-device flags make chosen calls fail. The SimKsMedia must outlive the Scope and every COM
 * object it hands out.
 */
#include "SimKsMedia.h"

#include <propidl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "NuvCoreAudio.h"
#include "NuvDefaultEndpoint.h"
#include "NuvPolicyConfig.h"
#include "NuvUTSControl.h"
#include "SimKsText.h"

namespace
{
// {233164C8-1B2C-4C7D-BC68-B671687A2567},1: the endpoint's device interface path.
constexpr PROPERTYKEY kSimPathKey = {{0x233164C8, 0x1B2C, 0x4C7D, {0xBC, 0x68, 0xB6, 0x71, 0x68, 0x7A, 0x25, 0x67}},
                                     1};

// The simulation that the two factory functions below reach. There is a single slot, so a second
// Scope replaces the first one's entry, and the end of either Scope empties it.
SimKsMedia* g_current = nullptr;

// Gives the form used in the log for mixer volumes: uppercase digits without padding, so 32768
// becomes "0x8000" and 0 becomes "0x0".
std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%lX", static_cast<unsigned long>(value));
    return text;
}

// A COM object with a real reference count: the test watches it reach zero.
template <typename Face>
class SimObject : public Face
{
public:
    // Virtual, so that the delete in Release also runs the destructor of the derived class.
    // SimDevice needs this to report its end to the SimKsMedia.
    virtual ~SimObject() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Only IUnknown and the one interface given as Face are answered. A base interface between
        // them, or any other, gets E_NOINTERFACE and a null pointer.
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Face)))
        {
            *out = static_cast<Face*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because m_refs no longer exists once the object has
        // deleted itself.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 1: the code that calls new owns that first reference, so factories hand the object
    // out without another AddRef.
    std::atomic<ULONG> m_refs{1};
};

// Volume control of one endpoint. It stores the id and not a pointer to the endpoint, so each call
// works on the current scene entry, and two controls for the same id share level and mute.
class SimVolume final : public SimObject<IAudioEndpointVolume>
{
public:
    SimVolume(SimKsMedia& media, std::wstring id) : m_media(media), m_id(std::move(id)) {}

    // Registration succeeds, but the callback is not kept, so a later volume or mute change
    // notifies nobody.
    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override
    {
        *count = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override
    {
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        // Both limits are allowed: 0.0 and 1.0 pass, 1.01 is refused with E_INVALIDARG. A refused
        // call neither changes the level nor writes a log line.
        if (!endpoint || level < 0.0f || level > 1.0f)
            return E_INVALIDARG;
        endpoint->level = level;
        char text[32];
        // Only the log is rounded to two places. A level of 0.256 is logged as "0.26" while the
        // endpoint keeps the exact float.
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(level));
        m_media.Log("endpoint " + WideToUtf8(m_id) + " volume " + text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override
    {
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        // readFails affects reading alone; setting the level still works, so a test can fail one
        // direction without the other.
        if (!endpoint || endpoint->readFails)
            return E_FAIL;
        *level = endpoint->level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID) override
    {
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        if (!endpoint)
            return E_FAIL;
        // Any nonzero BOOL counts as muted, and the log line shows 1 for it, never the raw number.
        endpoint->muted = mute != FALSE;
        m_media.Log("endpoint " + WideToUtf8(m_id) + " mute " + (mute ? "1" : "0"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override
    {
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        if (!endpoint)
            return E_FAIL;
        *mute = endpoint->muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    SimKsMedia& m_media;
    std::wstring m_id;
};

// Read-only store with at most one property, the device path. The path is taken by value when the
// store is opened, so this object keeps its own copy.
class SimPropertyStore final : public SimObject<IPropertyStore>
{
public:
    explicit SimPropertyStore(std::optional<std::wstring> path) : m_path(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override
    {
        *count = m_path ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        // The caller's value is set to VT_EMPTY before anything else, so both a missing key and a
        // failed allocation leave a valid, empty PROPVARIANT.
        PropVariantInit(value);
        if (m_path && IsEqualGUID(key.fmtid, kSimPathKey.fmtid) && key.pid == kSimPathKey.pid)
        {
            // The extra element is the terminating null, which the copy below includes. A path of
            // 3 characters needs 4 elements, 8 bytes with the 2-byte wchar_t of Windows.
            const size_t bytes = (m_path->size() + 1) * sizeof(wchar_t);
            // A VT_LPWSTR string must come from the COM task allocator, because the caller
            // releases it with PropVariantClear or CoTaskMemFree.
            auto* text = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
            if (!text)
                return E_OUTOFMEMORY;
            std::copy(m_path->c_str(), m_path->c_str() + m_path->size() + 1, text);
            value->vt = VT_LPWSTR;
            value->pwszVal = text;
            return S_OK;
        }
        return S_OK; // VT_EMPTY, as Windows answers a missing key
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

private:
    std::optional<std::wstring> m_path;
};

// One endpoint as a device object. Constructor and destructor report to the SimKsMedia, which lets
// it notice devices that the code under test never released.
class SimDevice final : public SimObject<IMMDevice>
{
public:
    SimDevice(SimKsMedia& media, std::wstring id) : m_media(media), m_id(std::move(id)) { m_media.DeviceCreated(); }
    ~SimDevice() override { m_media.DeviceDestroyed(); }

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override
    {
        *out = nullptr;
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        // The interface is checked before volumeFails, so that flag gives E_FAIL only to a request
        // for IAudioEndpointVolume. Other interfaces get E_NOINTERFACE either way.
        if (!endpoint || !IsEqualIID(iid, __uuidof(IAudioEndpointVolume)))
            return E_NOINTERFACE;
        if (endpoint->volumeFails)
            return E_FAIL;
        *out = static_cast<IAudioEndpointVolume*>(new SimVolume(m_media, m_id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** out) override
    {
        *out = nullptr;
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        // Only STGM_READ is accepted. Asking for write access fails in the same way as an endpoint
        // whose storeFails is set.
        if (!endpoint || endpoint->storeFails || access != STGM_READ)
            return E_ACCESSDENIED;
        *out = new SimPropertyStore(endpoint->pathProperty);
        return S_OK;
    }
    // Returns a copy of the id from the COM task allocator, which the caller must free with
    // CoTaskMemFree. On every failure the output stays null.
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* out) override
    {
        *out = nullptr;
        SimEndpoint* endpoint = m_media.FindEndpoint(m_id);
        if (!endpoint || endpoint->idFails)
            return E_FAIL;
        const size_t bytes = (m_id.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
        if (!*out)
            return E_OUTOFMEMORY;
        std::copy(m_id.c_str(), m_id.c_str() + m_id.size() + 1, *out);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override
    {
        *state = m_media.FindEndpoint(m_id) ? DEVICE_STATE_ACTIVE : DEVICE_STATE_NOTPRESENT;
        return S_OK;
    }

private:
    SimKsMedia& m_media;
    std::wstring m_id;
};

// The ids are fixed when the enumeration is made, but device objects are created only on request.
// Each call to Item makes a new device with its own reference, even for the same index.
class SimCollection final : public SimObject<IMMDeviceCollection>
{
public:
    SimCollection(SimKsMedia& media, std::vector<std::wstring> ids) : m_media(media), m_ids(std::move(ids)) {}
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override
    {
        *count = static_cast<UINT>(m_ids.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** out) override
    {
        *out = index < m_ids.size() ? m_media.NewDevice(m_ids[index]) : nullptr;
        return *out ? S_OK : E_INVALIDARG;
    }

private:
    SimKsMedia& m_media;
    std::vector<std::wstring> m_ids;
};

class SimEnumerator final : public SimObject<IMMDeviceEnumerator>
{
public:
    explicit SimEnumerator(SimKsMedia& media) : m_media(media) {}
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD mask, IMMDeviceCollection** out) override
    {
        *out = nullptr;
        if (m_media.enumerationFails)
            return E_FAIL;
        std::vector<std::wstring> ids;
        // The scene's endpoints count as active playback devices. A request for capture devices,
        // or a mask without DEVICE_STATE_ACTIVE, succeeds with an empty collection and does not
        // fail.
        if ((flow == eRender || flow == eAll) && (mask & DEVICE_STATE_ACTIVE))
        {
            for (const SimEndpoint& endpoint : m_media.Endpoints())
                ids.push_back(endpoint.id);
        }
        *out = new SimCollection(m_media, std::move(ids));
        return S_OK;
    }
    // No endpoint is ever reported as the default, whatever was set through the policy objects.
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** out) override
    {
        *out = nullptr;
        return E_NOTFOUND;
    }
    // A null id is caught here, before it would be turned into a std::wstring, and gets E_NOTFOUND
    // just like an unknown id.
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** out) override
    {
        *out = id ? m_media.NewDevice(id) : nullptr;
        return *out ? S_OK : E_NOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override
    {
        return S_OK;
    }

private:
    SimKsMedia& m_media;
};

// A plain function that receives no object, so it finds the simulation through g_current. Without
// an active Scope it answers as if the class were not registered.
HRESULT CreateCurrentPolicy(REFCLSID classId, REFIID interfaceId, void** out)
{
    *out = nullptr;
    return g_current ? g_current->CreatePolicy(classId, interfaceId, out) : REGDB_E_CLASSNOTREG;
}

HRESULT CreateCurrentEnumerator(IMMDeviceEnumerator** out)
{
    *out = nullptr;
    return g_current ? g_current->CreateEnumerator(out) : REGDB_E_CLASSNOTREG;
}

// Strict on purpose of the scene format: only "0" and "1" pass, so "true" or "01" is an error. On
// failure flag keeps its old value.
bool ReadFlag(const std::string& word, bool& flag)
{
    if (word != "0" && word != "1")
        return false;
    flag = word == "1";
    return true;
}
} // namespace

HRESULT STDMETHODCALLTYPE SimVistaPolicy::SetDefaultEndpoint(LPCWSTR id, ERole role)
{
    // Record runs first, since its result is an argument here, so it sees the call even when
    // PolicySet goes on to return a failure. The 12 marks this interface in the log;
    // SimLaterPolicy passes 13.
    return m_media->PolicySet(id, role, 12, Record(id, role));
}

HRESULT STDMETHODCALLTYPE SimLaterPolicy::SetDefaultEndpoint(LPCWSTR id, ERole role)
{
    return m_media->PolicySet(id, role, 13, Record(id, role));
}

SimKsMedia::SimKsMedia(LineSink sink) : m_sink(std::move(sink))
{
    // The policy objects are members and call back through this pointer, so it has to be set
    // before CreatePolicy can hand them out.
    m_vistaPolicy.m_media = this;
    m_laterPolicy.m_media = this;
}

// Must list the same words as the branches of ParseStatement, whose last branch takes any unlisted
// word for "version".
bool SimKsMedia::IsStatement(const std::string& word)
{
    return word == "waveout" || word == "endpoint" || word == "mixer" || word == "version";
}

// Turns one statement into a scene entry and returns an empty string, or else the error text. Each
// branch changes the scene only after all its checks, so a bad statement adds nothing. Call it
// only with a word that IsStatement accepts.
std::string SimKsMedia::ParseStatement(const std::string& word, const std::string& rest, SimKsMediaScene& scene)
{
    std::istringstream words(rest);
    if (word == "waveout")
    {
        std::string product, flag, extra;
        if (!(words >> product))
            return "waveout needs a product GUID or -";
        SimWaveOut wave;
        if (product != "-")
        {
            GUID guid{};
            if (!SimParseGuid(product, guid))
                return "bad GUID \"" + product + "\"";
            wave.product = guid;
        }
        if (words >> flag)
        {
            // The optional second word must be exactly never-ends, and the read into extra
            // succeeds only if a third word follows, which is refused too.
            if (flag != "never-ends" || (words >> extra))
                return "waveout takes only never-ends after the GUID";
            wave.neverEnds = true;
        }
        scene.waveOuts.push_back(wave);
    }
    else if (word == "endpoint")
    {
        std::string id, level, muted, path;
        if (!(words >> id >> level >> muted >> path))
            return "endpoint needs an id, a level, a muted flag and a path property";
        SimEndpoint endpoint;
        endpoint.id = Utf8ToWide(id);
        // strtod sets errno on a range error but does not clear it on success, so an old error
        // would otherwise reject a good level.
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(level.c_str(), &end);
        // The test on end demands that the whole word was a number: "0.5" passes, "0.5x" stops at
        // the x and is refused.
        if (errno != 0 || *end != '\0' || value < 0.0 || value > 1.0)
            return "bad level \"" + level + "\"";
        endpoint.level = static_cast<float>(value);
        if (!ReadFlag(muted, endpoint.muted))
            return "muted is 0 or 1";
        std::string more;
        // The stream read stops at the first blank, so the rest of the line is joined on again.
        // For "a b" path holds "a" and more holds " b", which gives back "a b". A lone "-" means
        // that the endpoint has no path property.
        std::getline(words, more);
        path += more;
        if (path != "-")
            endpoint.pathProperty = Utf8ToWide(path);
        scene.endpoints.push_back(std::move(endpoint));
    }
    else if (word == "mixer")
    {
        std::string volume, muted;
        if (!(words >> volume >> muted))
            return "mixer needs a volume, a muted flag and a name";
        SimMixer mixer;
        errno = 0;
        char* end = nullptr;
        const unsigned long value = std::strtoul(volume.c_str(), &end, 16);
        // strtoul in base 16 would also take "8000", so the 0x prefix is checked separately.
        // "0x8000" gives 32768; "0x10000" is one above the limit and is refused.
        if (volume.rfind("0x", 0) != 0 || errno != 0 || *end != '\0' || value > 0xFFFF)
            return "bad mixer volume \"" + volume + "\"";
        mixer.volume = static_cast<DWORD>(value);
        if (!ReadFlag(muted, mixer.muted))
            return "muted is 0 or 1";
        std::string name;
        // The name is the rest of the line and may contain blanks. From "0x8000 0 Front Out"
        // getline gets " Front Out", and the search below skips the leading blank. A line with
        // only blanks left counts as having no name.
        std::getline(words, name);
        const size_t begin = name.find_first_not_of(" \t");
        if (begin == std::string::npos)
            return "mixer needs a name";
        mixer.name = Utf8ToWide(name.substr(begin));
        scene.mixers.push_back(std::move(mixer));
    }
    else // version
    {
        // Compares the whole rest of the line, so a trailing blank or a second word is refused.
        // This also ensures that the digit below lies between 0 and 2.
        if (rest != "0" && rest != "1" && rest != "2")
            return "version is 0, 1 or 2";
        scene.version = rest[0] - '0';
    }
    return std::string();
}

// Appends to what is already there, so several scenes can be combined and earlier device indexes
// stay the same. With two waveOut devices present, the next one becomes device 2. A version in the
// new scene replaces the earlier one; without one the earlier stays.
void SimKsMedia::Add(SimKsMediaScene scene)
{
    for (SimWaveOut& wave : scene.waveOuts)
        m_waveOuts.push_back(wave);
    for (SimEndpoint& endpoint : scene.endpoints)
        m_endpoints.push_back(std::move(endpoint));
    for (SimMixer& mixer : scene.mixers)
        m_mixers.push_back(std::move(mixer));
    if (scene.version)
        m_version = scene.version;
}

// Returns a pointer to the stored entry, so writing through it changes the scene. Ids are compared
// exactly, and with duplicates the first one added wins.
SimEndpoint* SimKsMedia::FindEndpoint(const std::wstring& id)
{
    for (SimEndpoint& endpoint : m_endpoints)
    {
        if (endpoint.id == id)
            return &endpoint;
    }
    return nullptr;
}

SimMixer* SimKsMedia::FindMixer(const std::wstring& name)
{
    for (SimMixer& mixer : m_mixers)
    {
        if (mixer.name == name)
            return &mixer;
    }
    return nullptr;
}

// Returns null for an unknown id, which callers turn into their own error code. Otherwise the
// caller receives the device's first reference and must release it.
IMMDevice* SimKsMedia::NewDevice(const std::wstring& id)
{
    if (!FindEndpoint(id))
        return nullptr;
    return new SimDevice(*this, id);
}

void SimKsMedia::Log(const std::string& line)
{
    if (m_sink)
        m_sink(line);
}

SimKsMedia::Scope::Scope(SimKsMedia& media)
    : m_waveApi(&SetWaveApiForTesting, &media),
      m_clock(&SetWaitClockForTesting, &media),
      m_enumerator(&SetDeviceEnumeratorFactoryForTesting, &CreateCurrentEnumerator),
      m_policy(&SetPolicyConfigFactoryForTesting, &CreateCurrentPolicy)
{
    // The factories ask for it only when the code under test calls them.
    g_current = &media;
    // The version is read once, here. A version added to the SimKsMedia while the Scope is alive
    // does not reach the code under test through it.
    if (media.m_version)
        SetWindowsVersionClassForTesting(*media.m_version);
}

SimKsMedia::Scope::~Scope()
{
    // Forgotten whether the scene fixed it or a test did: the next call asks
    // the reader again.
    SetWindowsVersionClassForTesting(-1);
    // The destructor body runs before the members are destroyed, so for a short time the factories
    // may still be installed while g_current is null. They check for that.
    g_current = nullptr;
}

HRESULT SimKsMedia::CreateEnumerator(IMMDeviceEnumerator** out)
{
    if (enumeratorFails)
        return REGDB_E_CLASSNOTREG;
    *out = new SimEnumerator(*this);
    return S_OK;
}

// Notes the requested class and interface and counts the attempt before any failure, so a test can
// inspect refused requests as well. The returned policy objects are members of this SimKsMedia,
// not new allocations, and live only as long as it does.
HRESULT SimKsMedia::CreatePolicy(REFCLSID classId, REFIID interfaceId, void** out)
{
    m_policyClass = classId;
    m_policyInterface = interfaceId;
    ++m_policyCreations;
    if (policyMissing)
        return REGDB_E_CLASSNOTREG;
    if (IsEqualIID(interfaceId, kNuvPolicyConfigVistaIid))
        *out = static_cast<INuvPolicyConfigVista*>(&m_vistaPolicy);
    else if (IsEqualIID(interfaceId, kNuvPolicyConfigIid))
        *out = static_cast<INuvPolicyConfig*>(&m_laterPolicy);
    else
        return E_NOINTERFACE;
    return S_OK;
}

HRESULT SimKsMedia::PolicySet(LPCWSTR id, ERole role, int slot, HRESULT result)
{
    (void)result;
    // Only a successful setting is logged; the outcome comes from policyResult alone. A null id
    // appears in the line as an empty string.
    if (SUCCEEDED(policyResult))
        Log("default endpoint " + WideToUtf8(id ? id : L"") + " role " + std::to_string(role) + " slot " +
            std::to_string(slot));
    return policyResult;
}

// ---- waveOut ------------------------------------------------------------------

UINT SimKsMedia::WaveOutGetNumDevs()
{
    return static_cast<UINT>(m_waveOuts.size());
}

MMRESULT SimKsMedia::WaveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS2W* caps, UINT size)
{
    // A device number is an index into m_waveOuts, so WAVE_MAPPER, the highest value, is refused
    // here as well.
    if (device >= m_waveOuts.size() || !caps || size < sizeof(WAVEOUTCAPS2W))
        return MMSYSERR_BADDEVICEID;
    const SimWaveOut& wave = m_waveOuts[device];
    if (wave.capsFail)
        return MMSYSERR_NODRIVER;
    // Like Wine, the product GUID is left as the caller filled it when the
    // device has none.
    const std::wstring name = L"Sim waveOut " + std::to_wstring(device);
    name.copy(caps->szPname, MAXPNAMELEN - 1);
    caps->wChannels = 2;
    if (wave.product)
        caps->ProductGuid = *wave.product;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::WaveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR, DWORD_PTR,
                                 DWORD flags)
{
    if (device >= m_waveOuts.size() || !format || !out)
        return MMSYSERR_BADDEVICEID;
    // Only opening without a callback is supported. Any callback type is answered like a device
    // that is in use.
    if (m_waveOuts[device].openFails || (flags & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_ALLOCATED;
    // A driver takes only a consistent PCM format.
    const DWORD block = static_cast<DWORD>(format->nChannels) * format->wBitsPerSample / 8;
    // The derived fields must agree with the basic ones. With 2 channels of 16 bits the block is 2
    // * 16 / 8 = 4 bytes, so at 44100 samples per second nAvgBytesPerSec must be 176400.
    if (format->wFormatTag != WAVE_FORMAT_PCM || block == 0 || format->nBlockAlign != block ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * block)
        return WAVERR_BADFORMAT;
    // Handles are made from a counter that MixerOpen shares. Numbers are not reused after closing,
    // so a stale handle is not mistaken for a newer one.
    const HWAVEOUT handle = reinterpret_cast<HWAVEOUT>(m_nextHandle++);
    m_openWaves.emplace_back(handle, OpenWave{device});
    *out = handle;
    Log("waveout open " + std::to_string(device) + " " + std::to_string(format->nChannels) + " " +
        std::to_string(format->nSamplesPerSec) + " " + std::to_string(format->wBitsPerSample));
    return MMSYSERR_NOERROR;
}

SimKsMedia::OpenWave* SimKsMedia::FindWave(HWAVEOUT wave)
{
    for (auto& entry : m_openWaves)
    {
        if (entry.first == wave)
            return &entry.second;
    }
    return nullptr;
}

MMRESULT SimKsMedia::WaveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size)
{
    OpenWave* open = FindWave(wave);
    if (!open || !header || size != sizeof(WAVEHDR))
        return MMSYSERR_INVALHANDLE;
    if (m_waveOuts[open->device].prepareFails)
        return MMSYSERR_NOMEM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::WaveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size)
{
    OpenWave* open = FindWave(wave);
    if (!open || !header || size != sizeof(WAVEHDR))
        return MMSYSERR_INVALHANDLE;
    // Follows the waveOut order of calls: a header must go through WaveOutPrepareHeader before it
    // can be written.
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (m_waveOuts[open->device].writeFails)
        return MMSYSERR_ERROR;
    open->written = true;
    // Each write starts a fresh playback, so the effects of an earlier reset, poll count or
    // reported error must not carry over. These values belong to the open handle, not to the
    // header.
    open->reset = false;
    open->polls = 0;
    open->errorGiven = false;
    header->dwFlags |= WHDR_INQUEUE;
    Log("waveout write " + std::to_string(open->device) + " " + std::to_string(header->dwBufferLength));
    return MMSYSERR_NOERROR;
}

// Playback advances by these calls and not by time. A queued header first gives the scripted
// error, then WAVERR_STILLPLAYING for the set number of polls, and then finishes. A header that is
// not queued is unprepared at once.
MMRESULT SimKsMedia::WaveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size)
{
    OpenWave* open = FindWave(wave);
    if (!open || !header || size != sizeof(WAVEHDR))
        return MMSYSERR_INVALHANDLE;
    const SimWaveOut& device = m_waveOuts[open->device];
    if (header->dwFlags & WHDR_INQUEUE)
    {
        // The scripted error is given once per write. It counts no poll and leaves the header
        // queued, so a retry goes on to the normal playing phase.
        if (device.unprepareError != MMSYSERR_NOERROR && !open->errorGiven)
        {
            open->errorGiven = true;
            return device.unprepareError;
        }
        // With playingPolls at 2, the first two calls return WAVERR_STILLPLAYING and the third
        // completes. A neverEnds device keeps playing until WaveOutReset, which ends the wait for
        // other devices too.
        if (!open->reset && (device.neverEnds || open->polls < device.playingPolls))
        {
            ++open->polls;
            return WAVERR_STILLPLAYING;
        }
        header->dwFlags &= ~WHDR_INQUEUE;
        header->dwFlags |= WHDR_DONE;
    }
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::WaveOutReset(HWAVEOUT wave)
{
    OpenWave* open = FindWave(wave);
    if (!open)
        return MMSYSERR_INVALHANDLE;
    // Only the flag is set. The header stays marked as queued until the next
    // WaveOutUnprepareHeader sees the flag and completes it.
    open->reset = true;
    Log("waveout reset " + std::to_string(open->device));
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::WaveOutClose(HWAVEOUT wave)
{
    const auto found = std::find_if(m_openWaves.begin(), m_openWaves.end(),
                                    [&](const auto& entry) { return entry.first == wave; });
    if (found == m_openWaves.end())
        return MMSYSERR_INVALHANDLE;
    // From here on the handle is unknown, so later calls with it, including a second close, return
    // MMSYSERR_INVALHANDLE.
    m_openWaves.erase(found);
    return MMSYSERR_NOERROR;
}

// Accepts one message, sent to the mapper and not to an open device, with the index of the wanted
// device in first. The choice is only logged; the order of the devices does not change.
MMRESULT SimKsMedia::WaveOutMessage(HWAVEOUT wave, UINT message, DWORD_PTR first, DWORD_PTR)
{
    constexpr UINT kPreferredSet = 0x2016;
    if (wave != reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)) || message != kPreferredSet)
        return MMSYSERR_NOTSUPPORTED;
    if (preferredFails || first >= m_waveOuts.size())
        return MMSYSERR_NOTSUPPORTED;
    Log("waveout preferred " + std::to_string(first));
    return MMSYSERR_NOERROR;
}

// ---- Mixers: one destination line with a volume and a mute control ----------

namespace
{
// MixerGetLineControls gives out these ids, and the two ControlDetails methods recognise them, so
// all three must use the same constants.
constexpr DWORD kVolumeControlId = 1;
constexpr DWORD kMuteControlId = 2;
} // namespace

UINT SimKsMedia::MixerGetNumDevs()
{
    return static_cast<UINT>(m_mixers.size());
}

MMRESULT SimKsMedia::MixerGetDevCaps(UINT_PTR mixer, MIXERCAPS2W* caps, UINT size)
{
    if (mixer >= m_mixers.size() || !caps || size < sizeof(MIXERCAPS2W))
        return MMSYSERR_BADDEVICEID;
    const SimMixer& sim = m_mixers[mixer];
    if (sim.capsFail)
        return MMSYSERR_NODRIVER;
    sim.name.copy(caps->szPname, MAXPNAMELEN - 1);
    caps->cDestinations = sim.noDestination ? 0 : 1;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::MixerOpen(HMIXER* out, UINT mixer, DWORD_PTR, DWORD_PTR, DWORD flags)
{
    if (mixer >= m_mixers.size() || !out)
        return MMSYSERR_BADDEVICEID;
    if (m_mixers[mixer].openFails || flags != 0)
        return MMSYSERR_ALLOCATED;
    const HMIXER handle = reinterpret_cast<HMIXER>(m_nextHandle++);
    m_openMixers.emplace_back(handle, mixer);
    *out = handle;
    return MMSYSERR_NOERROR;
}

// Only real handles from MixerOpen are accepted. The top four bits of flags say what kind of
// object is passed, and a device index or any other kind gives null.
SimMixer* SimKsMedia::FindOpenMixer(HMIXEROBJ mixer, DWORD flags)
{
    if ((flags & 0xF0000000) != MIXER_OBJECTF_HMIXER)
        return nullptr;
    for (const auto& entry : m_openMixers)
    {
        if (reinterpret_cast<HMIXEROBJ>(entry.first) == mixer)
            return &m_mixers[entry.second];
    }
    return nullptr;
}

MMRESULT SimKsMedia::MixerGetLineInfo(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags)
{
    SimMixer* sim = FindOpenMixer(mixer, flags);
    if (!sim || !line || line->cbStruct != sizeof(MIXERLINEW))
        return MMSYSERR_INVALHANDLE;
    // The only line is destination 0, and it can be queried only by destination number.
    if ((flags & MIXER_GETLINEINFOF_QUERYMASK) != MIXER_GETLINEINFOF_DESTINATION || line->dwDestination != 0 ||
        sim->noDestination)
        return MIXERR_INVALLINE;
    if (sim->lineFails)
        return MMSYSERR_ERROR;
    // The line id that MixerGetLineControls expects back; both places must hold the same value.
    line->dwLineID = 0xFFFF0000;
    line->fdwLine = MIXERLINE_LINEF_ACTIVE | (sim->disconnected ? MIXERLINE_LINEF_DISCONNECTED : 0);
    line->cChannels = 2;
    // Counts the controls that exist: 2 normally, 1 if either noVolume or noMute is set, 0 with
    // both.
    line->cControls = (sim->noVolume ? 0 : 1) + (sim->noMute ? 0 : 1);
    return MMSYSERR_NOERROR;
}

// Finds one control by its type, the only query supported. The caller provides room for exactly
// one MIXERCONTROLW, and receives the id that it then passes to the ControlDetails methods.
MMRESULT SimKsMedia::MixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags)
{
    SimMixer* sim = FindOpenMixer(mixer, flags);
    if (!sim || !controls || controls->cbStruct != sizeof(MIXERLINECONTROLSW) || !controls->pamxctrl ||
        controls->cbmxctrl != sizeof(MIXERCONTROLW) || controls->cControls != 1)
        return MMSYSERR_INVALPARAM;
    if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE ||
        controls->dwLineID != 0xFFFF0000)
        return MMSYSERR_INVALFLAG;
    MIXERCONTROLW& control = *controls->pamxctrl;
    control.cbStruct = sizeof(MIXERCONTROLW);
    control.dwControlType = controls->dwControlType;
    if (controls->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !sim->noVolume)
        control.dwControlID = kVolumeControlId;
    else if (controls->dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !sim->noMute)
        control.dwControlID = kMuteControlId;
    else
        return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::MixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    SimMixer* sim = FindOpenMixer(mixer, flags);
    // Exactly one channel with one DWORD is accepted, so a single value stands for both channels
    // of the line. paDetails must point to at least that DWORD.
    if (!sim || !details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || details->cChannels != 1 ||
        details->cbDetails != sizeof(DWORD) || !details->paDetails)
        return MMSYSERR_INVALPARAM;
    DWORD& value = *static_cast<DWORD*>(details->paDetails);
    if (details->dwControlID == kVolumeControlId && !sim->noVolume)
    {
        if (sim->volumeReadFails)
            return MMSYSERR_ERROR;
        value = sim->volume;
    }
    else if (details->dwControlID == kMuteControlId && !sim->noMute)
    {
        if (sim->muteReadFails)
            return MMSYSERR_ERROR;
        value = sim->muted ? 1 : 0;
    }
    else
        return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::MixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    SimMixer* sim = FindOpenMixer(mixer, flags);
    if (!sim || !details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || details->cChannels != 1 ||
        details->cbDetails != sizeof(DWORD) || !details->paDetails)
        return MMSYSERR_INVALPARAM;
    const DWORD value = *static_cast<const DWORD*>(details->paDetails);
    if (details->dwControlID == kVolumeControlId && !sim->noVolume)
    {
        // Fails before the volume is stored or logged, so the scene keeps its old value.
        if (sim->volumeSetFails)
            return MMSYSERR_ERROR;
        sim->volume = value;
        Log("mixer " + WideToUtf8(sim->name) + " volume " + Hex(value));
    }
    else if (details->dwControlID == kMuteControlId && !sim->noMute)
    {
        // The state keeps only muted or not, while the log shows the number as passed, so a value
        // of 2 mutes and is logged as 2.
        sim->muted = value != 0;
        Log("mixer " + WideToUtf8(sim->name) + " mute " + std::to_string(value));
    }
    else
        return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

MMRESULT SimKsMedia::MixerClose(HMIXER mixer)
{
    const auto found = std::find_if(m_openMixers.begin(), m_openMixers.end(),
                                    [&](const auto& entry) { return entry.first == mixer; });
    if (found == m_openMixers.end())
        return MMSYSERR_INVALHANDLE;
    m_openMixers.erase(found);
    return MMSYSERR_NOERROR;
}

// Moves the simulated time forward without waiting, so tests of long pauses finish at once. The
// log line lets a test check the length and place of each pause.
void SimKsMedia::Sleep(DWORD milliseconds)
{
    m_now += milliseconds;
    Log("pause " + std::to_string(milliseconds));
}
