#pragma once
// The render endpoints as the panel knows them.
//
// Everything the panel knows about a Windows render endpoint comes from one
// enumeration: its names, its effect CLSIDs, its endpoint GUID, whether the
// maker's APO is configured on it and whether that APO runs hosted inside the
// codec vendor's APO. The device list, the controller enumeration, the
// endpoint set-up, the tuning table and the panels all read these records.
// Callers have COM started on their thread.

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvGuidText.h"

struct NuvEndpointInfo
{
    // Device state values of IMMDevice::GetState.
    static constexpr uint32_t kStateActive = DEVICE_STATE_ACTIVE;
    static constexpr uint32_t kStateNotPresent = DEVICE_STATE_NOTPRESENT;
    // hostedState while ReadFromDevice is filling the record.
    static constexpr int32_t kHostedUnknown = 2;

    // Fills the record from device; true when the endpoint GUID could be read,
    // the condition for the record to be used at all. Every other field is read
    // on its own: one that is missing or of another type keeps its initial value.
    bool ReadFromDevice(IMMDevice* device);
    // Sets m_hostedState to 1 when the endpoint's APO runs as the plug-in of
    // the codec vendor's APO, else 0. Needs m_device, m_endpointGuid and the
    // effect CLSIDs read first.
    void DetectHostedApo();

    std::wstring m_adapterName;  // Properties "{b3f8fa53-0004-438e-9003-51a46e139bfc},6"
    std::wstring m_description;  // Properties "{a45c254e-df1c-4efd-8020-67d146a850e0},2"
    NuvGuidText m_lfxClsid;      // FxProperties {D04E05A6-...},1: the local effect
    NuvGuidText m_gfxClsid;      // FxProperties {D04E05A6-...},2: the global effect
    NuvGuidText m_endpointGuid;  // the endpoint's GUID; names its keys and is its device id
    uint32_t m_speakerMask = 0;  // physical speaker mask
    uint32_t m_state = 0;        // 1 active, 2 disabled, 4 not present, 8 unplugged
    // Null until the endpoint GUID has been read.
    Microsoft::WRL::ComPtr<IMMDevice> m_device;
    std::wstring m_interfaceName;        // the interface path's part after its last backslash
    std::wstring m_secondInterfaceName;  // "Unavailable" when the property has another type
    int32_t m_hostedState = 0;           // 1 hosted, 0 not
    uint32_t m_apoFlag = 0;              // non-zero: the maker's APO is configured here
    std::wstring m_apoDataPath;          // expanded; empty unless it names an existing file or folder
};

// The default APO filter of EnumerateRenderEndpoints, unset at start. The
// controller enumeration sets it to the APO CLSID, the device listing and the
// endpoint set-up unset it, each before it enumerates. GUI thread only.
extern NuvGuidText SelectedApoClsid;

// Appends a record for each render endpoint (active ones, or every state when
// includeAllStates) whose GUID can be read and that passes the filter, in the
// order of the system's collection. The wanted CLSID is filter, or
// SelectedApoClsid when filter is unset. A record passes when its LFX or GFX
// CLSID is the wanted one, when nothing is wanted, or, with an unset filter
// argument only, when its APO flag is set or its APO runs hosted. Returns the
// last HRESULT; records appended before a failure stay in the list.
HRESULT EnumerateRenderEndpoints(std::vector<NuvEndpointInfo>& list, bool includeAllStates, NuvGuidText filter);
