#include "NuvAPOAudioSystem.h"

#include <cmath>
#include <algorithm>
#include <cwchar>

#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInfo.h"
#include "NuvEndpointInitialization.h"
#include "NuvGuidText.h"
#include "NuvMessageFilter.h"
#include "NuvOwnedWindow.h"
#include "NuvPolicyConfig.h"
#include "NuvUTSControlHive.h"

using Microsoft::WRL::ComPtr;

namespace
{
HRESULT ActivateOnDevice(IMMDevice* device, IAudioEndpointVolume** volume)
{
    return device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(volume));
}

NuvEndpointVolumeActivator g_volumeActivator = &ActivateOnDevice;

// Two notices that wait as one: the GUI thread answers both by the same
// events, and only the later volume is still true.
bool SameKind(const NuvAPONotice& a, const NuvAPONotice& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind != kNuvMsgDeviceStateChanged)
        return true;
    auto activated = [](DWORD state) { return state == DEVICE_STATE_ACTIVE; };
    return activated(a.state) == activated(b.state);
}

// The part of an endpoint id after its last '.': the endpoint GUID text.
std::wstring EndpointGuidPart(const wchar_t* id)
{
    const wchar_t* dot = std::wcsrchr(id, L'.');
    return dot ? std::wstring(dot + 1) : std::wstring(id);
}

// Registry paths as the registry compares them: without case, and a closing
// backslash makes no other key.
bool SameKeyPath(const std::wstring& a, const std::wstring& b)
{
    auto trimmed = [](const std::wstring& path) {
        size_t length = path.size();
        while (length > 0 && path[length - 1] == L'\\')
            --length;
        return static_cast<int>(length);
    };
    const int lengthA = trimmed(a);
    const int lengthB = trimmed(b);
    return lengthA > 0 && ::CompareStringOrdinal(a.c_str(), lengthA, b.c_str(), lengthB, TRUE) == CSTR_EQUAL;
}

// A render endpoint's id: the endpoint GUID text after this.
constexpr wchar_t kRenderEndpointIdPrefix[] = L"{0.0.0.00000000}.";

// The endpoints the device list holds: the APO flag set, or the APO as the
// local effect.
bool IsListedEndpoint(const NuvEndpointInfo& endpoint)
{
    const NuvGuidText apo(kNuvDazediApoClsid);
    return endpoint.m_apoFlag == 1 || (endpoint.m_lfxClsid.IsSet() && endpoint.m_lfxClsid == apo);
}

// 0 to 255, linear in dB from -30 dB to +6 dB over the APO's full scale.
uint32_t MeterByte(uint32_t level)
{
    float dB = -30.0f;
    if (level != 0)
        dB = 20.0f * std::log10(static_cast<float>(level) / 32767.0f);
    if (dB < -30.0f)
        dB = -30.0f;
    if (dB > 6.0f)
        dB = 6.0f;
    return static_cast<uint32_t>((dB - 6.0f) / 36.0f * 255.0f + 255.0f);
}

void SetUi4(VARIANT& value, ULONG number)
{
    ::VariantClear(&value);
    V_VT(&value) = VT_UI4;
    V_UI4(&value) = number;
}

void SetI4(VARIANT& value, LONG number)
{
    ::VariantClear(&value);
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
}

std::wstring TextOf(const VARIANT& value)
{
    return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? std::wstring(V_BSTR(&value), ::SysStringLen(V_BSTR(&value)))
                                                     : std::wstring();
}
} // namespace

namespace
{
std::atomic<bool> g_copiedDataFromLowerIntegrity{true};
} // namespace

void SetCopiedDataFromLowerIntegrity(bool allowed)
{
    g_copiedDataFromLowerIntegrity.store(allowed);
}

bool IsCopiedDataFromLowerIntegrityAllowed()
{
    return g_copiedDataFromLowerIntegrity.load();
}

void SetEndpointVolumeActivatorForTesting(NuvEndpointVolumeActivator activator)
{
    g_volumeActivator = activator ? activator : &ActivateOnDevice;
}

NuvAPOAudioSystem::NuvAPOAudioSystem()
{
    NuvAddApoWriteObserver(this);
    // Nobody listens yet: its event reaches no one.
    (void)SelectInitialDevice();
    (void)CreateHiddenWindow();
    if (SUCCEEDED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                     IID_PPV_ARGS(&m_notificationSource))) &&
        FAILED(m_notificationSource->RegisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this))))
        m_notificationSource.Reset();
}

NuvAPOAudioSystem::~NuvAPOAudioSystem()
{
    // Detached before anything else: taking the queue below also dispatches
    // what other threads and processes sent meanwhile, and copied data then
    // would select a device, with a new volume registration and watcher, on
    // an object going away. A late Core Audio callback finds no window and
    // queues nothing.
    m_window.store(nullptr);
    nuv::DetachWindowOwner(m_hiddenWindow.Get());
    // First silence every source that could still post or call in, then
    // drop what they already posted, and only then the window and the rest;
    // the locks go last, with the members.
    if (m_notificationSource)
        (void)m_notificationSource->UnregisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this));
    m_notificationSource.Reset();
    UnregisterVolumeCallback();
    NuvRemoveApoWriteObserver(this);
    m_settingsWatcher.reset();
    if (m_hiddenWindow)
        DiscardQueuedMessages(m_hiddenWindow.Get());
    m_hiddenWindow.Reset();
    {
        nuv::ScopedLock notices(m_noticeLock);
        m_notices.clear();
    }
    m_meterBlock.Close();
    m_current = NuvAPODeviceRecord{};
    m_devices.clear();
    m_currentController = nullptr;
}

bool NuvAPOAudioSystem::SelectInitialDevice()
{
    std::vector<std::wstring> names;
    (void)m_controllerEnumerator.Enumerate(names, false);
    NuvVariant defaultId;
    (void)GetProperty(NuvAudioProperty::DefaultDevice, defaultId.v);
    std::vector<NuvAudioDeviceEntry> list;
    GetDevices(list, false);

    NuvVariant candidate;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (!list[i].m_carriesApo)
            continue;
        if (FAILED(::VariantCopy(&candidate.v, &list[i].m_id)))
            continue;
        if (V_VT(&defaultId.v) == V_VT(&list[i].m_id) &&
            NuvDeviceEntryMatches(list[i], static_cast<uint32_t>(i), defaultId.v))
            break;
    }
    if (V_VT(&candidate.v) == VT_EMPTY)
        return false;
    return SetProperty(NuvAudioProperty::CurrentDevice, candidate.v);
}

// --- INuvAudioSystem ---------------------------------------------------------

bool NuvAPOAudioSystem::SetProperty(NuvAudioProperty property, const VARIANT& value)
{
    switch (property)
    {
    case NuvAudioProperty::MasterVolume:
    {
        nuv::ScopedLock device(m_deviceLock);
        if (!m_current.volume)
            return false;
        // A number of another type is taken by its value; what is no number
        // is no volume. The range is checked here: whatever implements the
        // interface need not refuse a fraction outside 0 to 1.
        NuvVariant percent;
        if (FAILED(::VariantChangeType(&percent.v, const_cast<VARIANT*>(&value), 0, VT_UI4)) ||
            V_UI4(&percent.v) > 100)
            return false;
        const float level = static_cast<float>(V_UI4(&percent.v)) / 100.0f;
        return SUCCEEDED(m_current.volume->SetMasterVolumeLevelScalar(level, nullptr));
    }
    case NuvAudioProperty::DefaultDevice:
        return SetDefaultDevice(value);
    case NuvAudioProperty::CurrentDevice:
        return SelectDevice(value);
    default:
        return false;
    }
}

bool NuvAPOAudioSystem::GetProperty(NuvAudioProperty property, VARIANT& value)
{
    switch (property)
    {
    case NuvAudioProperty::MasterVolume:
    {
        float level = 0.0f;
        if (!m_current.volume || FAILED(m_current.volume->GetMasterVolumeLevelScalar(&level)))
            return false;
        SetUi4(value, static_cast<ULONG>(level * 100.0f));
        return true;
    }
    case NuvAudioProperty::Mute:
    {
        nuv::ScopedLock device(m_deviceLock);
        BOOL muted = FALSE;
        if (!m_current.volume || FAILED(m_current.volume->GetMute(&muted)))
            return false;
        SetI4(value, muted ? 1 : 0);
        return true;
    }
    case NuvAudioProperty::DefaultDevice:
        return GetDefaultDevice(value);
    case NuvAudioProperty::CurrentDevice:
    {
        nuv::ScopedLock device(m_deviceLock);
        if (!m_current.device)
            return false;
        ::VariantClear(&value);
        return SUCCEEDED(::VariantCopy(&value, &m_current.entry.m_id));
    }
    case NuvAudioProperty::CurrentDeviceHasApo:
    {
        nuv::ScopedLock device(m_deviceLock);
        if (!m_current.device)
            return false;
        SetI4(value, m_current.entry.m_usable ? 1 : 0);
        return true;
    }
    case NuvAudioProperty::MeterLevels:
        return GetMeterPair(false, value);
    case NuvAudioProperty::MeterLevels2:
        return GetMeterPair(true, value);
    default:
        return false;
    }
}

bool NuvAPOAudioSystem::GetDefaultDevice(VARIANT& value)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> endpoint;
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&enumerator))) ||
        FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &endpoint)))
        return false;
    LPWSTR id = nullptr;
    if (FAILED(endpoint->GetId(&id)) || !id)
        return false;
    NuvGuidText guid;
    guid.SetText(EndpointGuidPart(id).c_str());
    ::CoTaskMemFree(id);
    return NuvSetVariantText(value, guid.IsSet() ? guid.GetText() : std::wstring());
}

bool NuvAPOAudioSystem::SetDefaultDevice(const VARIANT& value)
{
    nuv::ScopedLock device(m_deviceLock);
    const NuvAPODeviceRecord* record = nullptr;
    if (V_VT(&value) == VT_UI4)
    {
        const size_t index = V_UI4(&value) & 0xFFFF;
        if (index < m_devices.size())
            record = &m_devices[index];
    }
    else if (V_VT(&value) == VT_BSTR)
    {
        for (size_t i = 0; i < m_devices.size() && !record; ++i)
        {
            if (NuvDeviceEntryMatches(m_devices[i].entry, static_cast<uint32_t>(i), value))
                record = &m_devices[i];
        }
    }
    if (!record || !record->device)
        return false;
    // The policy object wants the endpoint's full id, not the GUID text the
    // list keeps.
    LPWSTR id = nullptr;
    if (FAILED(record->device->GetId(&id)) || !id)
        return false;
    const HRESULT set = NuvSetDefaultEndpoint(kNuvPolicyConfigClassVista, NuvPolicyConfigInterface::Vista, id, eConsole);
    ::CoTaskMemFree(id);
    return SUCCEEDED(set);
}

bool NuvAPOAudioSystem::SelectDevice(const VARIANT& value)
{
    nuv::ScopedLock device(m_deviceLock);
    int index = -1;
    for (size_t i = 0; i < m_devices.size() && index < 0; ++i)
    {
        if (NuvDeviceEntryMatches(m_devices[i].entry, static_cast<uint32_t>(i), value))
            index = static_cast<int>(i);
    }
    if (index < 0)
        return false;
    nuv::ScopedLock listeners(m_listenerLock);

    UnregisterVolumeCallback();
    m_meterBlock.Close();
    m_current.entry = m_devices[index].entry;
    m_current.device = m_devices[index].device;
    m_current.volume.Reset();

    const std::wstring id = TextOf(m_current.entry.m_id);
    m_currentController = nullptr;
    NuvUTSControllerPAPO* controller = nullptr;
    if (!m_controllerEnumerator.FindByDeviceId(id, controller))
    {
        // An endpoint that came after the controllers were built: give it
        // its settings key, then build them again.
        (void)InitializeAPOEndpoints(false, false);
        std::vector<std::wstring> names;
        (void)m_controllerEnumerator.Enumerate(names, true);
        controller = nullptr;
        if (!m_controllerEnumerator.FindByDeviceId(id, controller))
            controller = nullptr;
    }
    m_currentController = controller;

    NuvDazediAPOUtilities utilities;
    (void)utilities.Init(NuvGuidText(id.c_str()), NuvGuidText(kNuvDazediApoClsid));
    m_meterBlockName.clear();
    m_meterMutexName.clear();
    m_settingsKeyPath.clear();
    (void)utilities.GetMeterBlockNames(m_meterBlockName, m_meterMutexName);
    (void)utilities.GetRegistryPath(m_settingsKeyPath);

    m_settingsWatcher.reset();
    // The key may be in the gap of its making again (a driver update): then
    // it is waited for.
    m_settingsWatcher = std::make_unique<NuvRegistryWatcher>(m_settingsKeyPath.c_str(),
                                                             NuvRegistryWatcher::MissingKey::WaitedFor);
    m_settingsKeyOpenings = 0;
    (void)m_settingsWatcher->SetCallback(&NuvAPOAudioSystem::SettingsCallback, this);
    // Read after the watch is armed: a write from here on either is in the
    // snapshot or signals again.
    (void)m_settingsSnapshot.Read(m_settingsKeyPath);

    if (m_current.device)
    {
        ComPtr<IAudioEndpointVolume> volume;
        if (SUCCEEDED(g_volumeActivator(m_current.device.Get(), &volume)) && volume)
        {
            m_current.volume = volume;
            (void)m_current.volume->RegisterControlChangeNotify(static_cast<IAudioEndpointVolumeCallback*>(this));
        }
    }
    FireEvent(NuvAudioSystemEvent::CurrentDeviceChanged, index);
    return true;
}

void NuvAPOAudioSystem::UnregisterVolumeCallback()
{
    if (m_current.volume)
        (void)m_current.volume->UnregisterControlChangeNotify(static_cast<IAudioEndpointVolumeCallback*>(this));
}

void NuvAPOAudioSystem::RefreshControls(const NuvStringList& names)
{
    NuvUTSControlSettings batch;
    for (const std::string& name : names)
    {
        NuvUTSControlValue value(name, 0);
        if (GetControl(value))
            batch.push_back(std::move(value));
    }
    // What the device holds, handed round: nobody asked for it.
    NuvUTSControlHive::Instance().ReportControlValues(batch, this);
}

void NuvAPOAudioSystem::GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive)
{
    SelectedApoClsid = NuvGuidText();
    std::vector<NuvEndpointInfo> endpoints;
    (void)EnumerateRenderEndpoints(endpoints, includeInactive, NuvGuidText());

    nuv::ScopedLock device(m_deviceLock);
    list.clear();
    m_devices.clear();
    for (const NuvEndpointInfo& endpoint : endpoints)
    {
        if (!IsListedEndpoint(endpoint))
            continue;
        NuvAPODeviceRecord record;
        record.entry.SetId(endpoint.m_endpointGuid.GetText());
        record.entry.m_name = endpoint.m_adapterName + L" " + endpoint.m_description;
        record.entry.m_usable = record.entry.m_carriesApo = true;
        record.device = endpoint.m_device;
        list.push_back(record.entry);
        m_devices.push_back(std::move(record));
    }
}

void NuvAPOAudioSystem::Advise(INuvAudioSystemNotify* listener)
{
    nuv::ScopedLock device(m_deviceLock);
    nuv::ScopedLock listeners(m_listenerLock);
    m_listeners[listener] = true;
    if (!m_current.device)
        return;
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        const VARIANT& id = m_devices[i].entry.m_id;
        if (V_VT(&id) == V_VT(&m_current.entry.m_id) &&
            NuvDeviceEntryMatches(m_devices[i].entry, static_cast<uint32_t>(i), m_current.entry.m_id))
        {
            FireEvent(NuvAudioSystemEvent::CurrentDeviceChanged, static_cast<int32_t>(i));
            return;
        }
    }
}

void NuvAPOAudioSystem::Unadvise(INuvAudioSystemNotify* listener)
{
    nuv::ScopedLock listeners(m_listenerLock);
    m_listeners[listener] = false;
}

bool NuvAPOAudioSystem::TakeDeviceTestFailed(bool)
{
    return false;
}

void NuvAPOAudioSystem::FireEvent(NuvAudioSystemEvent event, int32_t value)
{
    nuv::ScopedLock device(m_deviceLock);
    nuv::ScopedLock listeners(m_listenerLock);
    // A listener may Advise another from inside its event: map insertion
    // keeps the walk's iterator valid.
    for (const auto& [listener, enabled] : m_listeners)
    {
        if (enabled && listener)
            listener->OnAudioSystemEvent(event, value);
    }
}

bool NuvAPOAudioSystem::GetMeterPair(bool secondGroup, VARIANT& value)
{
    uint32_t levels[NuvSharedMeterBlock::kLevelCount] = {};
    // Without a current endpoint there is no name; an empty one would make
    // an unnamed mapping of our own.
    if (!m_meterBlockName.empty() && !m_meterMutexName.empty() &&
        m_meterBlock.Open(m_meterBlockName, m_meterMutexName))
    {
        if (!m_meterBlock.Take(levels))
            std::fill(std::begin(levels), std::end(levels), 0u);
    }
    const size_t first = secondGroup ? 8 : 0;
    ::VariantClear(&value);
    V_VT(&value) = VT_UI8;
    V_UI8(&value) = MeterByte(levels[first]) | (MeterByte(levels[first + 1]) << 8);
    return true;
}

// --- COM faces ---------------------------------------------------------------

HRESULT NuvAPOAudioSystem::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_NOINTERFACE;
    if (iid == __uuidof(IAudioEndpointVolumeCallback))
        *out = static_cast<IAudioEndpointVolumeCallback*>(this);
    else if (iid == __uuidof(IMMNotificationClient) || iid == __uuidof(IUnknown))
        *out = static_cast<IMMNotificationClient*>(this);
    else
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT NuvAPOAudioSystem::OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data)
{
    if (!data)
        return S_OK;
    NuvAPONotice notice;
    notice.kind = kNuvMsgVolumeChanged;
    notice.masterVolume = data->fMasterVolume;
    notice.muted = data->bMuted != FALSE;
    QueueNotice(notice);
    return S_OK;
}

HRESULT NuvAPOAudioSystem::OnDeviceStateChanged(LPCWSTR, DWORD newState)
{
    NuvAPONotice notice;
    notice.kind = kNuvMsgDeviceStateChanged;
    notice.state = newState;
    QueueNotice(notice);
    return S_OK;
}

HRESULT NuvAPOAudioSystem::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR deviceId)
{
    // No lookup here: the GUI thread may hold deviceLock while it waits for
    // Core Audio in a device switch. The back end does not follow the
    // Windows default, so the notice carries no endpoint.
    if (!deviceId)
        return S_OK;
    NuvAPONotice notice;
    notice.kind = kNuvMsgDefaultDeviceChanged;
    QueueNotice(notice);
    return S_OK;
}

void NuvAPOAudioSystem::QueueNotice(const NuvAPONotice& notice)
{
    // No exception may leave a COM callback.
    try
    {
        HWND window = m_window.load();
        if (!window)
            return;
        {
            nuv::ScopedLock notices(m_noticeLock);
            auto waiting = std::find_if(m_notices.begin(), m_notices.end(),
                                        [&](const NuvAPONotice& queued) { return SameKind(queued, notice); });
            if (waiting != m_notices.end())
                *waiting = notice;
            else
                m_notices.push_back(notice);
        }
        // A wake-up that cannot be posted leaves the notice for the next one.
        (void)m_noticeWake.Notify(window, notice.kind);
    }
    catch (...)
    {
    }
}

void NuvAPOAudioSystem::DeliverNotices()
{
    // One at a time, each taken off before its events: a listener that
    // throws or pumps messages meanwhile leaves the later ones queued, in
    // order, for the next wake-up.
    for (;;)
    {
        NuvAPONotice notice;
        {
            nuv::ScopedLock notices(m_noticeLock);
            if (m_notices.empty())
                return;
            notice = m_notices.front();
            m_notices.pop_front();
        }
        switch (notice.kind)
        {
        case kNuvMsgVolumeChanged:
            FireEvent(NuvAudioSystemEvent::VolumeChanged, static_cast<int32_t>(notice.masterVolume * 100.0f));
            FireEvent(NuvAudioSystemEvent::MuteChanged, notice.muted ? 1 : 0);
            break;
        case kNuvMsgDeviceStateChanged:
        {
            // The list a selection from outside is answered from follows
            // the endpoints that come and go (the notices are spaced).
            std::vector<NuvAudioDeviceEntry> listed;
            GetDevices(listed, false);
            if (notice.state == DEVICE_STATE_ACTIVE)
                FireEvent(NuvAudioSystemEvent::DeviceActivated, 0);
            else if (notice.state == DEVICE_STATE_DISABLED || notice.state == DEVICE_STATE_NOTPRESENT ||
                     notice.state == DEVICE_STATE_UNPLUGGED)
                FireEvent(NuvAudioSystemEvent::DeviceRemoved, 0);
            break;
        }
        default:
            // A Windows default change: the panels keep the endpoint the
            // user chose.
            break;
        }
    }
}

// --- Control handler and process controller faces ----------------------------

bool NuvAPOAudioSystem::OnSetValues(const NuvUTSControlSettings& batch, const void* source)
{
    if (source == static_cast<const void*>(this))
        return true;
    for (const NuvUTSControlValue& value : batch)
        (void)SetControl(value);
    return true;
}

void NuvAPOAudioSystem::GetName(std::wstring& name)
{
    name.clear();
    if (m_currentController)
        m_currentController->GetName(name);
}

bool NuvAPOAudioSystem::SetControl(const NuvUTSControlValue& value)
{
    return m_currentController && m_currentController->SetControl(value);
}

bool NuvAPOAudioSystem::GetControl(NuvUTSControlValue& value)
{
    return m_currentController && m_currentController->GetControl(value);
}

bool NuvAPOAudioSystem::GetControlNames(NuvStringList& names)
{
    return m_currentController && m_currentController->GetControlNames(names);
}

// --- Own writes and the settings watcher --------------------------------------

void NuvAPOAudioSystem::OnApoValueWritten(const NuvApoValueWrite& write)
{
    nuv::ScopedLock device(m_deviceLock);
    if (m_current.device && SameKeyPath(write.keyPath, m_settingsKeyPath))
        m_settingsSnapshot.Record(write.valueName, write.type, write.data, write.size, write.lastWriteTime);
}

int NuvAPOAudioSystem::SettingsCallback(HKEY*, void* userData)
{
    if (!userData)
        return 0;
    auto* self = static_cast<NuvAPOAudioSystem*>(userData);
    HWND window = self->m_window.load();
    return window && self->m_settingsNotice.Notify(window, kNuvMsgSettingsChanged,
                                               static_cast<WPARAM>(NuvAudioSystemEvent::DeviceSettingsChanged))
               ? 1
               : 0;
}

void NuvAPOAudioSystem::OnSettingsChanged()
{
    nuv::ScopedLock device(m_deviceLock);
    if (!m_current.device)
        return;
    // The key was deleted and made again: the controller's keys are those
    // of the deleted one, and what the panels show is the old key's.
    const unsigned openings = m_settingsWatcher ? m_settingsWatcher->KeyOpenings() : 0;
    const bool remade = openings != m_settingsKeyOpenings;
    if (remade)
    {
        m_settingsKeyOpenings = openings;
        if (m_currentController)
            m_currentController->ReopenSettings();
    }
    // However many notifications a write raised, and from whichever watcher,
    // only a key that differs from what the program knows is news.
    NuvRegistryKeySnapshot now;
    (void)now.Read(m_settingsKeyPath);
    const bool changed = m_settingsSnapshot.Differs(now) || remade;
    m_settingsSnapshot = std::move(now);
    if (changed)
        FireEvent(NuvAudioSystemEvent::DeviceSettingsChanged, 0);
}

// --- Hidden window ------------------------------------------------------------

bool NuvAPOAudioSystem::CreateHiddenWindow()
{
    m_hiddenWindow =
        NuvCreateAudioSystemWindow(kNuvAPOAudioSystemClass, static_cast<INuvAudioSystemWindowOwner*>(this));
    if (!m_hiddenWindow)
        return false;
    m_window.store(m_hiddenWindow.Get());
    // Let a process of lower integrity select a device, through this window
    // only; the process-wide filter is the fallback where Windows lacks the
    // per-window one.
    if (IsCopiedDataFromLowerIntegrityAllowed())
        nuv::AllowWindowMessage(m_hiddenWindow.Get(), WM_COPYDATA);
    return true;
}

void NuvAPOAudioSystem::DiscardQueuedMessages(HWND window)
{
    MSG message;
    while (::PeekMessageW(&message, window, kNuvMsgDefaultDeviceChanged, kNuvMsgSettingsChanged, PM_REMOVE))
    {
    }
}

LRESULT NuvAPOAudioSystem::SelectListedDevice(const VARIANT& id)
{
    // Listed again first: an endpoint whose APO was taken away since the
    // last listing (a driver change sends no device notice) is refused, and
    // the panels keep what they show.
    if (V_VT(&id) != VT_BSTR)
        return 0;
    std::vector<NuvAudioDeviceEntry> listed;
    GetDevices(listed, false);
    return NuvFindDeviceEntry(listed, id) >= 0 && SelectDevice(id) ? 1 : 0;
}

bool NuvAPOAudioSystem::IsCurrentDevice(const VARIANT& id)
{
    nuv::ScopedLock device(m_deviceLock);
    return m_current.device && NuvDeviceIdsEqual(m_current.entry.m_id, id);
}

bool NuvAPOAudioSystem::IsDeviceThere(const VARIANT& id)
{
    // That one endpoint opened by its id, as the listing would find it: the
    // sender waits for this, and another program may send in a loop.
    const std::wstring text = TextOf(id);
    const NuvGuidText guid(text.c_str());
    if (!guid.IsSet() || guid.GetText() != text)
        return false;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> endpoint;
    DWORD state = 0;
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&enumerator))) ||
        FAILED(enumerator->GetDevice((kRenderEndpointIdPrefix + text).c_str(), &endpoint)) || !endpoint ||
        FAILED(endpoint->GetState(&state)) || state != DEVICE_STATE_ACTIVE)
        return false;
    NuvEndpointInfo info;
    return info.ReadFromDevice(endpoint.Get()) && info.m_endpointGuid.GetText() == text && IsListedEndpoint(info);
}

bool NuvAPOAudioSystem::OnBackEndMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    result = 0;
    switch (message)
    {
    case kNuvMsgDefaultDeviceChanged:
    case kNuvMsgVolumeChanged:
    case kNuvMsgDeviceStateChanged:
        // A wake-up: what happened is on the queue, whoever posted this.
        // Another program's, while the notices are spaced, waits for the timer.
        if (m_noticeWake.Taken(m_hiddenWindow.Get()))
            DeliverNotices();
        return true;
    case kNuvMsgSettingsChanged:
        // Before the read: a write from here on is seen by the timer, and so
        // is another program's flood of this message. Whatever wParam another
        // program put in, this is news of the settings key: an event of
        // another number (a device choice) would make the panels take a
        // device the back end does not serve.
        if (m_settingsNotice.Taken(m_hiddenWindow.Get()))
            OnSettingsChanged();
        return true;
    case WM_TIMER:
        if (wParam == m_settingsNotice.Timer())
        {
            if (m_settingsNotice.Due(m_hiddenWindow.Get()))
                OnSettingsChanged();
            return true;
        }
        if (wParam == m_noticeWake.Timer())
        {
            if (m_noticeWake.Due(m_hiddenWindow.Get()))
                DeliverNotices();
            return true;
        }
        return false;
    default:
        return false;
    }
}
