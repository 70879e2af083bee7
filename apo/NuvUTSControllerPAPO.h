#pragma once
// The process controller of one render endpoint that carries the Dazedi APO.
//
// It answers for the endpoint's control values through the APO's registry
// values (the parameter store on the endpoint settings key), names the
// endpoint, lists its technologies and features, reads its meter levels from
// the block the APO publishes, and can ask the APO through the endpoint's
// property store to reload its parameters. GUI thread only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NuvPAPOParameterStore.h"
#include "NuvSharedMeterBlock.h"
#include "NuvUTSControl.h"
#include "NuvUTSControlHandler.h"

// What the controller enumeration knows of one APO endpoint.
struct NuvPAPODeviceInfo
{
    std::wstring name;           // adapter name, " - ", endpoint description
    std::wstring registryPath;   // the endpoint settings key below HKLM (or the hosted plug-in key)
    std::wstring deviceId;       // the endpoint GUID, braced upper-case text
    std::wstring meterMutexName;
    std::wstring meterBlockName;
    NuvStringList technologyList;  // "GPAPO-<abbreviation>" of each technology offered
    NuvStringList featureList;     // the same of each feature switched on
    bool notifySupported = false;  // the APO accepts the reload notification
};

// A controller's state: the descriptor and what is opened on it.
struct NuvPAPODevice : NuvPAPODeviceInfo
{
    NuvPAPODevice() = default;
    NuvPAPODevice(const NuvPAPODevice&) = delete;
    NuvPAPODevice& operator=(const NuvPAPODevice&) = delete;
    ~NuvPAPODevice() { meterBlock.Close(); }

    bool notifyEnabled = false;
    // The Core Audio id of the endpoint the last notification went to: the
    // next one opens that store alone instead of every endpoint's.
    std::wstring notifiedEndpointId;
    NuvPAPOParameterStore parameterStore;
    NuvSharedMeterBlock meterBlock;
    bool meterBlockOpen = false;
};

class NuvUTSControllerPAPO : public INuvUTSProcessController
{
public:
    NuvUTSControllerPAPO() = default;
    NuvUTSControllerPAPO(const NuvUTSControllerPAPO&) = delete;
    NuvUTSControllerPAPO& operator=(const NuvUTSControllerPAPO&) = delete;
    ~NuvUTSControllerPAPO() override = default;

    // INuvUTSProcessController. Without a device: empty name, false, no effect.
    void GetName(std::wstring& name) override;
    // Writes the value at once; then, with notify enabled, tells the APO.
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    // Appends every name of the control table; true when names were added.
    bool GetControlNames(NuvStringList& names) override;

    virtual bool GetDeviceId(std::wstring& id);
    // Replace the list by the device's; true when not empty.
    virtual bool GetTechnologyList(NuvStringList& list);
    virtual bool GetFeatureList(NuvStringList& list);
    virtual bool CanNotifyEndpoint();
    // Sets the APO's reload property on the active endpoint whose
    // PKEY_AudioEndpoint_GUID text is the device id (case included).
    virtual bool NotifyEndpoint();
    // Enables the notification only where the descriptor said it is supported.
    virtual void SetNotifyEnabled(bool enable);
    // Appends 8 percentages of each bank; zeros without readable levels.
    virtual void GetMeterLevels(std::vector<int32_t>& first, std::vector<int32_t>& second);
    // Creates or refreshes the device and opens its parameter store; nothing
    // without a descriptor or with an empty registry path.
    virtual void Initialize(const NuvPAPODeviceInfo* info);
    // Opens the parameter store's keys again by their path: the endpoint's
    // settings key was made again (a driver update re-makes them).
    void ReopenSettings();

private:
    std::unique_ptr<NuvPAPODevice> m_device;
};

// A meter level (0 to 0x7FFF, more clipped) as a percentage.
int32_t NuvMeterPercent(uint32_t level);
