#include "NuvKernelAudioSystem.h"

#include <algorithm>
#include <cmath>

#include "NuvDeviceTypeTable.h"
#include "NuvKernelActivation.h"
#include "NuvUTSControlHive.h"

namespace
{
bool IsNullGuid(const GUID& guid)
{
    static const GUID kNull{};
    return ::IsEqualGUID(guid, kNull) != FALSE;
}

// 0 to 255, linear in dB from -50 dB to 0 dB of the driver's full scale.
uint32_t MeterByte(int32_t percent)
{
    float dB = -50.0f;
    if (percent > 0)
        dB = 20.0f * std::log10(static_cast<float>(percent) / 100.0f);
    if (dB < -50.0f)
        dB = -50.0f;
    if (dB > 0.0f)
        dB = 0.0f;
    return static_cast<uint32_t>(dB / 50.0f * 255.0f + 255.0f);
}

std::wstring TextOf(const VARIANT& value)
{
    return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? std::wstring(V_BSTR(&value), ::SysStringLen(V_BSTR(&value)))
                                                     : std::wstring();
}
} // namespace

NuvKernelAudioSystem::NuvKernelAudioSystem()
{
    (void)Open(GUID{});
    (void)CreateHiddenWindow();
}

NuvKernelAudioSystem::~NuvKernelAudioSystem()
{
    // As the APO back end: the window goes first, detached, so that what it
    // still receives while it goes finds no back end.
    m_window.Reset();
    m_currentController = nullptr;
    // The enumerator, a member, then closes every driver device (method 1
    // to each); the locks go last.
}

bool NuvKernelAudioSystem::Open(GUID type)
{
    if (IsNullGuid(type))
        type = kAurelSoundDeviceType;
    std::vector<std::wstring> names;
    (void)m_controllerEnumerator.Enumerate(names, false);
    NuvUTSControllerKernel* found = nullptr;
    if (!m_controllerEnumerator.FindById(type, found))
    {
        m_currentController = nullptr;
        return false;
    }
    m_controllerEnumerator.StartAll();
    m_currentController = found;
    // The devices a selection from outside is answered from.
    std::vector<NuvAudioDeviceEntry> listed;
    GetDevices(listed, false);
    NuvVariant served;
    (void)GetProperty(NuvAudioProperty::CurrentDevice, served.v);
    return V_VT(&served.v) != VT_EMPTY;
}

// --- INuvAudioSystem ---------------------------------------------------------

bool NuvKernelAudioSystem::SetProperty(NuvAudioProperty property, const VARIANT& value)
{
    return property == NuvAudioProperty::CurrentDevice && SelectDevice(value);
}

bool NuvKernelAudioSystem::SelectDevice(const VARIANT& value)
{
    nuv::ScopedLock device(m_deviceLock);
    const int index = NuvFindDeviceEntry(m_devices, value);
    if (index < 0)
        return false;
    nuv::ScopedLock listeners(m_listenerLock);
    if (!m_currentController)
        return true;
    // The entry is copied: a listener may list the devices again meanwhile.
    const NuvAudioDeviceEntry entry = m_devices[static_cast<size_t>(index)];
    (void)m_currentController->SetDevicePath(TextOf(entry.m_id));
    INuvKernelActivation& activation = KernelActivation();
    const int result = activation.GetWindowsVersionClass() != 0
                           ? activation.ApplyDeviceSelection(*m_currentController)
                           : activation.ApplyDeviceSelectionLegacy(*m_currentController);
    // The selection stands either way: the driver already serves the device.
    if (result == INuvKernelActivation::kPlaybackTestFailed)
        m_testFailed = 1;
    m_currentDevice = entry;
    FireEvent(NuvAudioSystemEvent::CurrentDeviceChanged, index);
    return true;
}

bool NuvKernelAudioSystem::GetProperty(NuvAudioProperty property, VARIANT& value)
{
    switch (property)
    {
    case NuvAudioProperty::CurrentDevice:
        return GetServedDevice(value);
    case NuvAudioProperty::CurrentDeviceHasApo:
    {
        nuv::ScopedLock device(m_deviceLock);
        return m_currentController != nullptr;
    }
    case NuvAudioProperty::MeterLevels:
        return GetMeterPair(false, value);
    case NuvAudioProperty::MeterLevels2:
        return GetMeterPair(true, value);
    default:
        return false;
    }
}

bool NuvKernelAudioSystem::GetServedDevice(VARIANT& value)
{
    nuv::ScopedLock device(m_deviceLock);
    if (!m_currentController)
        return false;
    std::vector<std::wstring> paths;
    int32_t index = -1;
    m_currentController->GetDevicePaths(paths, index);
    if (index >= 0 && static_cast<size_t>(index) < paths.size())
        return NuvSetVariantText(value, paths[static_cast<size_t>(index)]);
    // The driver serves none of them: the first is offered, and false says
    // it is no choice. Open counts on the value.
    if (!paths.empty())
        (void)NuvSetVariantText(value, paths.front());
    return false;
}

bool NuvKernelAudioSystem::GetMeterPair(bool secondGroup, VARIANT& value)
{
    if (!m_currentController)
        return false;
    std::vector<int32_t> node0, node3;
    (void)m_currentController->GetMeterLevels(node0, node3);
    const std::vector<int32_t>& source = !secondGroup && node0.size() >= 2 ? node0 : node3;
    uint64_t packed = 0;
    if (source.size() >= 2)
        packed = MeterByte(source[0]) | (static_cast<uint64_t>(MeterByte(source[1])) << 8);
    ::VariantClear(&value);
    V_VT(&value) = VT_UI8;
    V_UI8(&value) = packed;
    return true;
}

void NuvKernelAudioSystem::RefreshControls(const NuvStringList& names)
{
    NuvUTSControlSettings batch;
    for (const std::string& name : names)
    {
        NuvUTSControlValue value;
        value.m_name = name;
        if (GetControl(value))
            batch.push_back(value);
    }
    // Restored however the hive leaves (a listener may throw), and to the
    // outer batch when a listener refreshes again from inside.
    struct OwnRefresh
    {
        OwnRefresh(const NuvUTSControlSettings*& slot, const NuvUTSControlSettings& batch)
            : slot(slot), previous(slot)
        {
            slot = &batch;
        }
        ~OwnRefresh() { slot = previous; }
        const NuvUTSControlSettings*& slot;
        const NuvUTSControlSettings* previous;
    } own(m_ownRefresh, batch);
    // What the device holds, handed round: nobody asked for it.
    NuvUTSControlHive::Instance().ReportControlValues(batch, this);
}

void NuvKernelAudioSystem::GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool)
{
    nuv::ScopedLock device(m_deviceLock);
    m_devices.clear();
    if (!m_currentController)
        return;
    std::vector<std::wstring> paths;
    int32_t served = -1;
    m_currentController->GetDevicePaths(paths, served);
    for (const std::wstring& path : paths)
    {
        NuvAudioDeviceEntry entry;
        entry.SetId(path);
        m_currentController->GetDisplayName(path, entry.m_name);
        entry.m_usable = true;
        entry.m_carriesApo = false;
        list.push_back(entry);
        m_devices.push_back(std::move(entry));
    }
}

uint32_t NuvKernelAudioSystem::GetWaveOutDeviceId()
{
    return KernelActivation().GetDriverWaveOutId(m_currentController);
}

void NuvKernelAudioSystem::Advise(INuvAudioSystemNotify* listener)
{
    nuv::ScopedLock device(m_deviceLock);
    nuv::ScopedLock listeners(m_listenerLock);
    m_listeners[listener] = true;
    const VARIANT& current = m_currentDevice.m_id;
    if (V_VT(&current) == VT_EMPTY)
        return;
    // Every Advise tells every enabled listener again, the new one included.
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        if (V_VT(&m_devices[i].m_id) == V_VT(&current) &&
            NuvDeviceEntryMatches(m_devices[i], static_cast<uint32_t>(i), current))
            FireEvent(NuvAudioSystemEvent::CurrentDeviceChanged, static_cast<int32_t>(i));
    }
}

void NuvKernelAudioSystem::Unadvise(INuvAudioSystemNotify* listener)
{
    nuv::ScopedLock listeners(m_listenerLock);
    m_listeners[listener] = false;
}

bool NuvKernelAudioSystem::TakeDeviceTestFailed(bool clear)
{
    const bool failed = m_testFailed != 0;
    if (clear)
        m_testFailed = 0;
    return failed;
}

void NuvKernelAudioSystem::FireEvent(NuvAudioSystemEvent event, int32_t value)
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

// --- Control handler and process controller faces ----------------------------

bool NuvKernelAudioSystem::OnSetValues(const NuvUTSControlSettings& batch, const void* source)
{
    if (source == static_cast<const void*>(this))
        return true;
    for (const NuvUTSControlValue& value : batch)
        (void)SetControl(value);
    return true;
}

void NuvKernelAudioSystem::GetName(std::wstring& name)
{
    name.clear();
    if (m_currentController)
        m_currentController->GetName(name);
}

bool NuvKernelAudioSystem::SetControl(const NuvUTSControlValue& value)
{
    // Only the refreshed values themselves: a panel reacting to the refresh
    // may set another from inside its hook, and that one must reach the
    // driver or fail. No other thread comes in meanwhile: every call here is
    // the GUI thread's, so the batch on its stack is still there.
    if (m_ownRefresh && std::any_of(m_ownRefresh->begin(), m_ownRefresh->end(), [&](const NuvUTSControlValue& own) {
            return own.m_name == value.m_name && own.m_kind == value.m_kind && own.m_intValue == value.m_intValue &&
                   own.m_textValue == value.m_textValue;
        }))
        return true;
    return m_currentController && m_currentController->SetControl(value);
}

bool NuvKernelAudioSystem::GetControl(NuvUTSControlValue& value)
{
    return m_currentController && m_currentController->GetControl(value);
}

bool NuvKernelAudioSystem::GetControlNames(NuvStringList& names)
{
    return m_currentController && m_currentController->GetControlNames(names);
}

// --- Hidden window ------------------------------------------------------------

bool NuvKernelAudioSystem::CreateHiddenWindow()
{
    m_window = NuvCreateAudioSystemWindow(kNuvKernelAudioSystemClass, static_cast<INuvAudioSystemWindowOwner*>(this));
    return static_cast<bool>(m_window);
}

LRESULT NuvKernelAudioSystem::SelectListedDevice(const VARIANT& id)
{
    // Listed again first: a device that went since the last listing is
    // refused.
    std::vector<NuvAudioDeviceEntry> listed;
    GetDevices(listed, false);
    return NuvFindDeviceEntry(listed, id) >= 0 && SetProperty(NuvAudioProperty::CurrentDevice, id) ? 1 : 0;
}

bool NuvKernelAudioSystem::IsCurrentDevice(const VARIANT& id)
{
    nuv::ScopedLock device(m_deviceLock);
    return V_VT(&m_currentDevice.m_id) != VT_EMPTY && NuvDeviceIdsEqual(m_currentDevice.m_id, id);
}

bool NuvKernelAudioSystem::IsDeviceThere(const VARIANT& id)
{
    // The driver's paths as it reports them now; the list is left as it is.
    nuv::ScopedLock device(m_deviceLock);
    if (!m_currentController || V_VT(&id) != VT_BSTR)
        return false;
    std::vector<std::wstring> paths;
    int32_t served = -1;
    m_currentController->GetDevicePaths(paths, served);
    const std::wstring text = TextOf(id);
    return std::find(paths.begin(), paths.end(), text) != paths.end();
}

bool NuvKernelAudioSystem::OnBackEndMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    if (message != kNuvKernelMsgSelectByIndex)
        return false;
    std::wstring path;
    {
        nuv::ScopedLock device(m_deviceLock);
        if (wParam >= m_devices.size())
        {
            result = 0;
            return true;
        }
        path = TextOf(m_devices[wParam].m_id);
    }
    // Chosen as if another program had sent that path.
    result = NuvSelectDeviceFromOutside(Window(), *this, path);
    return true;
}
