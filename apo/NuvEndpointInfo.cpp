#include "NuvEndpointInfo.h"

#include "NuvEndpointStore.h"

using Microsoft::WRL::ComPtr;

NuvGuidText SelectedApoClsid;

namespace
{
// The APO's own endpoint properties, written by its installer. The first is
// also read from FxProperties, as a REG_DWORD, when the store does not set it.
constexpr wchar_t kApoFlagName[] = L"{59CB4A93-050A-4246-925E-AFD78F2D081A},0";
constexpr wchar_t kApoDataPathName[] = L"{59CB4A93-050A-4246-925E-AFD78F2D081A},1";
// When the store holds it, it decides over the flag above: 0 clears the flag,
// and FxProperties is consulted instead.
constexpr wchar_t kApoEnableName[] = L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},5";
constexpr wchar_t kInterfacePathName[] = L"{233164c8-1b2c-4c7d-bc68-b671687a2567},1";
constexpr wchar_t kInstanceName[] = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},2";
constexpr wchar_t kAdapterName[] = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},6";
constexpr wchar_t kDescriptionName[] = L"{a45c254e-df1c-4efd-8020-67d146a850e0},2";

// {1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E}: the audio endpoint property set.
constexpr GUID kAudioEndpointFormat = {0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}};
constexpr PROPERTYKEY kPhysicalSpeakersKey = {kAudioEndpointFormat, 3};
constexpr PROPERTYKEY kEndpointGuidKey = {kAudioEndpointFormat, 4};
// {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D}: the effect CLSIDs of FxProperties.
constexpr GUID kFxFormat = {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}};
constexpr PROPERTYKEY kLfxKey = {kFxFormat, 1};
constexpr PROPERTYKEY kGfxKey = {kFxFormat, 2};

// Registry limits the APO's installer and Windows keep to.
constexpr size_t kMaxClsidChars = 99;
constexpr size_t kMaxNameChars = 259;
constexpr DWORD kMaxPathChars = MAX_PATH;

PROPERTYKEY KeyOf(const wchar_t* text)
{
    return NuvPropertyKeyText(text).GetKey();
}

bool ReadUi4(IPropertyStore* store, const PROPERTYKEY& key, uint32_t& out)
{
    nuv::ScopedPropVariant value;
    if (!NuvReadProperty(store, key, value) || !value.IsUi4())
        return false;
    out = value.Ui4();
    return true;
}

// The data path expanded, or empty. A path whose expansion does not fit is
// dropped rather than cut: a cut path can name another, existing file.
std::wstring ExpandExistingPath(const wchar_t* path)
{
    wchar_t expanded[kMaxPathChars];
    const DWORD needed = ::ExpandEnvironmentStringsW(path, expanded, kMaxPathChars);
    if (needed == 0 || needed > kMaxPathChars)
        return std::wstring();
    if (::GetFileAttributesW(expanded) == INVALID_FILE_ATTRIBUTES)
        return std::wstring();
    return expanded;
}

bool PassesFilter(const NuvEndpointInfo& record, const NuvGuidText& wanted, const NuvGuidText& filter)
{
    if (record.m_lfxClsid == wanted || record.m_gfxClsid == wanted || !wanted.IsSet())
        return true;
    // The flag and hosting count only for the process-wide filter: an explicit
    // CLSID asks for endpoints carrying exactly that effect.
    return !filter.IsSet() && (record.m_apoFlag != 0 || record.m_hostedState == 1);
}
} // namespace

bool NuvEndpointInfo::ReadFromDevice(IMMDevice* device)
{
    if (!device)
        return false;
    DWORD state = 0;
    if (SUCCEEDED(device->GetState(&state)))
        m_state = state;
    m_hostedState = kHostedUnknown;

    ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store)))
        return false;

    m_apoFlag = 0;
    uint32_t number = 0;
    if (ReadUi4(store.Get(), KeyOf(kApoFlagName), number))
        m_apoFlag = number;
    if (ReadUi4(store.Get(), KeyOf(kApoEnableName), number))
        m_apoFlag = number != 0 ? 1 : 0;

    nuv::ScopedPropVariant value;
    m_apoDataPath.clear();
    if (NuvReadProperty(store.Get(), KeyOf(kApoDataPathName), value) && value.Text())
        m_apoDataPath = ExpandExistingPath(value.Text());

    m_speakerMask = 0;
    ReadUi4(store.Get(), kPhysicalSpeakersKey, m_speakerMask);

    if (NuvReadProperty(store.Get(), KeyOf(kInterfacePathName), value) && value.Text())
    {
        const std::wstring path = value.Text();
        const size_t slash = path.rfind(L'\\');
        m_interfaceName = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    }

    // A property the store does not hold reads as VT_EMPTY: that leaves the
    // field alone, only a value of another type is "Unavailable".
    if (NuvReadProperty(store.Get(), KeyOf(kInstanceName), value) && value.Get().vt != VT_EMPTY)
        m_secondInterfaceName = value.Text() ? value.Text() : L"Unavailable";

    if (!NuvReadProperty(store.Get(), kEndpointGuidKey, value) || !value.Text())
        return false;
    // The GUID text names the endpoint's registry keys and is its device id:
    // one that does not parse cannot be used for either.
    m_endpointGuid.SetText(value.Text());
    if (m_endpointGuid.GetText().empty())
        return false;
    m_device = device;

    const std::wstring fxPath = NuvEndpointFxPropertiesPath(m_endpointGuid.GetText());
    std::wstring text;
    if (NuvReadRegistryString(HKEY_LOCAL_MACHINE, fxPath, NuvPropertyKeyText(kLfxKey).GetText(), kMaxClsidChars,
                              text))
        m_lfxClsid.SetText(text.c_str());
    if (NuvReadRegistryString(HKEY_LOCAL_MACHINE, fxPath, NuvPropertyKeyText(kGfxKey).GetText(), kMaxClsidChars,
                              text))
        m_gfxClsid.SetText(text.c_str());
    if (m_apoFlag == 0)
    {
        DWORD flag = 0;
        if (NuvReadRegistryDword(HKEY_LOCAL_MACHINE, fxPath, kApoFlagName, flag))
            m_apoFlag = flag;
    }

    const std::wstring propertiesPath = NuvEndpointPropertiesPath(m_endpointGuid.GetText());
    NuvReadRegistryString(HKEY_LOCAL_MACHINE, propertiesPath, kAdapterName, kMaxNameChars, m_adapterName);
    NuvReadRegistryString(HKEY_LOCAL_MACHINE, propertiesPath, kDescriptionName, kMaxNameChars, m_description);

    DetectHostedApo();
    return true;
}

HRESULT EnumerateRenderEndpoints(std::vector<NuvEndpointInfo>& list, bool includeAllStates, NuvGuidText filter)
{
    const NuvGuidText wanted = filter.IsSet() ? filter : SelectedApoClsid;

    ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&enumerator));
    if (FAILED(hr))
        return hr;
    ComPtr<IMMDeviceCollection> collection;
    hr = enumerator->EnumAudioEndpoints(eRender, includeAllStates ? DEVICE_STATEMASK_ALL : DEVICE_STATE_ACTIVE,
                                        &collection);
    if (FAILED(hr))
        return hr;
    UINT count = 0;
    hr = collection->GetCount(&count);
    if (FAILED(hr))
        return hr;
    list.reserve(list.size() + count);

    for (UINT i = 0; i < count; ++i)
    {
        ComPtr<IMMDevice> device;
        hr = collection->Item(i, &device);
        if (FAILED(hr))
            return hr;
        NuvEndpointInfo record;
        if (record.ReadFromDevice(device.Get()) && PassesFilter(record, wanted, filter))
            list.push_back(std::move(record));
    }
    return hr;
}
