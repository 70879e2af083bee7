/*
 * Serves one endpoint's settings, lists and meter levels from the device that Initialize creates,
 * so Initialize must come first. Control reads and writes go straight to the parameter store, and
 * a successful write is followed by NotifyEndpoint when notifying is on. The notification sets a
 * property in the endpoint's Core Audio store, found by comparing its GUID text with the device
 * id. Meter reads open the shared block on demand and turn its levels into percentages.
 */
#include "NuvUTSControllerPAPO.h"

#include <mmdeviceapi.h>
#include <propidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwchar>

#include "NuvEndpointStore.h"
#include "NuvGuidText.h"
#include "NuvScopedWin.h"

using Microsoft::WRL::ComPtr;

namespace
{
// The APO re-reads its registry parameters when this property is set.
const NuvPropertyKeyText& ReloadNotificationKey()
{
    static const NuvPropertyKeyText key(L"{162A2B5E-9315-49d5-85E8-C3EC28DD5FC9},512");
    return key;
}

// {1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},4
constexpr PROPERTYKEY kEndpointGuidKey = {
    {0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 4};

// {BCDE0395-E52F-467C-8E3D-C4579291692E}, {A95664D2-9614-4F35-A746-DE8DB63617E6}
constexpr CLSID kMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID kIMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
} // namespace

// The division rounds down: 16384 gives 50, 327 gives 0 and 328 gives 1. 65535 would give 200 and
// is held at 100.
int32_t NuvMeterPercent(uint32_t level)
{
    // 64 bits: the APO's words are not bounded, and level * 100 must not wrap.
    return static_cast<int32_t>(std::min<uint64_t>(100, static_cast<uint64_t>(level) * 100 / 32767));
}

void NuvUTSControllerPAPO::GetName(std::wstring& name)
{
    name.clear();
    if (m_device)
        name = m_device->name;
}

bool NuvUTSControllerPAPO::SetControl(const NuvUTSControlValue& value)
{
    if (!m_device || !m_device->parameterStore.ControlMap())
        return false;
    // The value must be in the store before the APO is told to reload, and a failed write sends no
    // notification.
    if (!m_device->parameterStore.ControlMap()->SetControl(value.m_name, value))
        return false;
    // The result is dropped because the value is already stored: true means written, not that the
    // APO was told.
    if (m_device->notifyEnabled)
        (void)NotifyEndpoint();
    return true;
}

bool NuvUTSControllerPAPO::GetControl(NuvUTSControlValue& value)
{
    if (!m_device || !m_device->parameterStore.ControlMap())
        return false;
    // value is both question and answer: its m_name picks the control, and the same object
    // receives the result.
    return m_device->parameterStore.ControlMap()->GetControl(value.m_name, value);
}

bool NuvUTSControllerPAPO::GetControlNames(NuvStringList& names)
{
    if (!m_device || !m_device->parameterStore.ControlMap())
        return false;
    // Names are appended, and the caller's list may hold some already, so only growth counts as
    // success.
    const size_t before = names.size();
    m_device->parameterStore.ControlMap()->GetControlNames(names);
    return names.size() > before;
}

bool NuvUTSControllerPAPO::GetDeviceId(std::wstring& id)
{
    if (!m_device)
        return false;
    id = m_device->deviceId;
    return true;
}

bool NuvUTSControllerPAPO::GetTechnologyList(NuvStringList& list)
{
    if (!m_device)
    {
        // Cleared so that the caller is not left with another endpoint's entries.
        list.clear();
        return false;
    }
    list = m_device->technologyList;
    return !list.empty();
}

bool NuvUTSControllerPAPO::GetFeatureList(NuvStringList& list)
{
    if (!m_device)
    {
        list.clear();
        return false;
    }
    list = m_device->featureList;
    return !list.empty();
}

bool NuvUTSControllerPAPO::CanNotifyEndpoint()
{
    return m_device && m_device->notifySupported;
}

namespace
{
// The store of an active endpoint whose endpoint GUID is deviceId exactly;
// null for any other.
ComPtr<IPropertyStore> OpenStoreOfDevice(IMMDevice* endpoint, const std::wstring& deviceId)
{
    DWORD state = 0;
    // GetDevice also returns endpoints that are unplugged or disabled, so a remembered id needs
    // this check; those from the active-only search normally pass it.
    if (FAILED(endpoint->GetState(&state)) || state != DEVICE_STATE_ACTIVE)
        return nullptr;
    ComPtr<IPropertyStore> store;
    // Read and write: the endpoint GUID is read from the same store, and
    // a write-only store refuses reads (STG_E_ACCESSDENIED under Wine).
    if (FAILED(endpoint->OpenPropertyStore(STGM_READWRITE, &store)))
        return nullptr;
    nuv::ScopedPropVariant guid;
    // GetValue succeeds with VT_EMPTY when the property is absent, so the type is checked before
    // the string is used.
    if (FAILED(store->GetValue(kEndpointGuidKey, guid.Receive())) || guid.Get().vt != VT_LPWSTR ||
        !guid.Get().pwszVal)
        return nullptr;
    // Exactly: the device id is the upper-case text Windows gives.
    if (std::wcscmp(guid.Get().pwszVal, deviceId.c_str()) != 0)
        return nullptr;
    return store;
}
} // namespace

bool NuvUTSControllerPAPO::NotifyEndpoint()
{
    // Asks only whether the endpoint supports it, not notifyEnabled: a direct call notifies even
    // while automatic notification is off.
    if (!CanNotifyEndpoint())
        return false;
    // Declared before the interface pointers, so it is destroyed after them and they are released
    // while COM is still up.
    nuv::ScopedCom com;
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(::CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                  reinterpret_cast<void**>(enumerator.GetAddressOf()))))
        return false;
    PROPVARIANT reload{};
    reload.vt = VT_UI4;
    reload.ulVal = 0;

    // Every control change notifies: the endpoint found last time is tried
    // first, and only when it no longer fits are all endpoints searched.
    ComPtr<IPropertyStore> store;
    if (!m_device->notifiedEndpointId.empty())
    {
        ComPtr<IMMDevice> endpoint;
        if (SUCCEEDED(enumerator->GetDevice(m_device->notifiedEndpointId.c_str(), &endpoint)))
            store = OpenStoreOfDevice(endpoint.Get(), m_device->deviceId);
        // A remembered id that no longer leads to this device is forgotten, and the search below
        // may set a new one.
        if (!store)
            m_device->notifiedEndpointId.clear();
    }
    if (!store)
    {
        ComPtr<IMMDeviceCollection> endpoints;
        if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &endpoints)))
            return false;
        UINT count = 0;
        if (FAILED(endpoints->GetCount(&count)))
            return false;
        // Stops at the first endpoint whose store matches, which leaves store set for the write
        // below.
        for (UINT index = 0; index < count && !store; ++index)
        {
            ComPtr<IMMDevice> endpoint;
            if (FAILED(endpoints->Item(index, &endpoint)))
                return false;
            store = OpenStoreOfDevice(endpoint.Get(), m_device->deviceId);
            LPWSTR id = nullptr;
            // If the id cannot be read, the store found is still used; the next call just searches
            // again. CoTaskMemFree accepts the null id.
            if (store && SUCCEEDED(endpoint->GetId(&id)) && id)
                m_device->notifiedEndpointId = id;
            ::CoTaskMemFree(id);
        }
    }
    // No Commit: the endpoint's store saves the value as it is set.
    return store && SUCCEEDED(store->SetValue(ReloadNotificationKey().GetKey(), reload));
}

void NuvUTSControllerPAPO::SetNotifyEnabled(bool enable)
{
    // Asking for it on an endpoint without support leaves it off.
    if (m_device)
        m_device->notifyEnabled = enable && m_device->notifySupported;
}

void NuvUTSControllerPAPO::GetMeterLevels(std::vector<int32_t>& first, std::vector<int32_t>& second)
{
    if (!m_device)
        return;
    // Tried again at each call until it succeeds, so a block that cannot be opened yet is picked
    // up later; Open keeps the parts it already has.
    if (!m_device->meterBlockOpen)
        m_device->meterBlockOpen = m_device->meterBlock.Open(m_device->meterBlockName, m_device->meterMutexName);
    // A closed block, a missing mutex or a busy APO reads as silence.
    uint32_t levels[NuvSharedMeterBlock::kLevelCount] = {};
    // The result is not needed: when Take gets no levels, the array holds the zeros it started
    // with.
    if (m_device->meterBlockOpen)
        (void)m_device->meterBlock.Take(levels);
    // One pass fills both banks: i = 3 reads levels 3 and 11. The two vectors grow by 8 each, so a
    // caller reusing them must empty them first.
    for (uint32_t i = 0; i < 8; ++i)
    {
        first.push_back(NuvMeterPercent(levels[i]));
        second.push_back(NuvMeterPercent(levels[i + 8]));
    }
}

void NuvUTSControllerPAPO::Initialize(const NuvPAPODeviceInfo* info)
{
    if (!info || info->registryPath.empty())
        return;
    // A second call keeps the device, and with it the notify switch, the remembered endpoint and
    // the meter block.
    if (!m_device)
        m_device = std::make_unique<NuvPAPODevice>();
    // Assigns the descriptor base alone; the members NuvPAPODevice adds are not touched.
    static_cast<NuvPAPODeviceInfo&>(*m_device) = *info;
    m_device->parameterStore.Open(HKEY_LOCAL_MACHINE, m_device->registryPath);
}

void NuvUTSControllerPAPO::ReopenSettings()
{
    // Only the store is opened again, from the path kept in the device; the rest of its state
    // stays.
    if (m_device && !m_device->registryPath.empty())
        m_device->parameterStore.Open(HKEY_LOCAL_MACHINE, m_device->registryPath);
}
