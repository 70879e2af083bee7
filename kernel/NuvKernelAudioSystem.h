#pragma once
// The audio back end over the maker's kernel-mode driver.
//
// It holds the kernel controllers (one per present device type), picks the
// one of the edition's device type, lists the render devices the driver can
// serve, lets the user choose one (the driver is told its path, then the
// activation makes Windows play through the driver), reads the driver's
// peak meters and carries control values between the control hive and the
// driver. It fires only CurrentDeviceChanged.
//
// Threads: none of its own. Everything runs on the GUI thread that created
// it, the hidden window's messages included. Built on the APO back end's
// patterns (NuvAPOAudioSystem): deviceLock is always taken before
// listenerLock, listeners run with both held and may call back in (the
// critical sections are re-entrant); the window is found by its class from
// other processes, so what a message carries is trusted for nothing.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvAudioSystemWindow.h"
#include "NuvOwnedWindow.h"
#include "NuvScopedWin.h"
#include "NuvUTSControlHandler.h"
#include "NuvUTSControllerEnumeratorKernel.h"

// The hidden window's class, by which another process finds the back end.
constexpr wchar_t kNuvKernelAudioSystemClass[] = L"NuvKernelAudioSystemClass";

// Private message of the hidden window: wParam is an index into the device
// list of the last listing; selects that device as a selection message with
// its path would.
constexpr UINT kNuvKernelMsgSelectByIndex = 1045;

class NuvKernelAudioSystem : public INuvAudioSystem,
                             public NuvBasicUTSControlHandler,
                             public INuvUTSProcessController,
                             private INuvAudioSystemWindowOwner
{
public:
    // Builds the controllers, opens the default device type (selecting no
    // device) and creates the hidden window. The window keeps Windows'
    // message filter: no process of lower integrity selects a device here.
    NuvKernelAudioSystem();
    ~NuvKernelAudioSystem() override;
    NuvKernelAudioSystem(const NuvKernelAudioSystem&) = delete;
    NuvKernelAudioSystem& operator=(const NuvKernelAudioSystem&) = delete;

    // Makes the controller of the device type (the null GUID: the Sound
    // device type) current and starts the driver devices. True when it was
    // found and a render device is listed. Takes no lock and selects nothing.
    bool Open(GUID type);

    // INuvAudioSystem
    bool SetProperty(NuvAudioProperty property, const VARIANT& value) override;
    bool GetProperty(NuvAudioProperty property, VARIANT& value) override;
    void RefreshControls(const NuvStringList& names) override;
    // Appends to list; includeInactive is not used.
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive) override;
    uint32_t GetWaveOutDeviceId() override;
    void Advise(INuvAudioSystemNotify* listener) override;
    void Unadvise(INuvAudioSystemNotify* listener) override;
    bool TakeDeviceTestFailed(bool clear) override;

    // NuvBasicUTSControlHandler: every value of another's batch to the driver.
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // INuvUTSProcessController: the current controller's answers; no lock.
    void GetName(std::wstring& name) override;
    // While the back end's own refresh batch is in the hive, true with
    // nothing sent: the hive gives that batch back to every controller, and
    // the driver's read and write mappings are not inverse, so writing back
    // what was just read would change the driver.
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    bool GetControlNames(NuvStringList& names) override;

    // The hidden window; null when it could not be made.
    HWND Window() const { return m_window.Get(); }

private:
    // INuvAudioSystemWindowOwner: the hidden window's selection from outside
    // and the index message.
    LRESULT SelectListedDevice(const VARIANT& id) override;
    bool IsCurrentDevice(const VARIANT& id) override;
    bool IsDeviceThere(const VARIANT& id) override;
    NuvDeferredDeviceSelection& DeferredSelection() override { return m_deferredSelection; }
    bool OnBackEndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool CreateHiddenWindow();

    bool SelectDevice(const VARIANT& value);
    bool GetServedDevice(VARIANT& value);
    bool GetMeterPair(bool secondGroup, VARIANT& value);
    void FireEvent(NuvAudioSystemEvent event, int32_t value);

    // Declared first, destroyed last: a late caller finds them still there.
    nuv::CriticalSection m_deviceLock;
    nuv::CriticalSection m_listenerLock;

    NuvUTSControllerEnumeratorKernel m_controllerEnumerator;
    NuvUTSControllerKernel* m_currentController = nullptr;
    int32_t m_testFailed = 0;
    std::map<INuvAudioSystemNotify*, bool> m_listeners;
    std::vector<NuvAudioDeviceEntry> m_devices;
    NuvAudioDeviceEntry m_currentDevice;
    // The batch RefreshControls is handing round: the hive gives its values
    // back to this back end as a controller, and what the driver just reported
    // is not sent to it again. Null outside a refresh.
    const NuvUTSControlSettings* m_ownRefresh = nullptr;
    // A selection from outside that came during a batch of control values.
    NuvDeferredDeviceSelection m_deferredSelection;
    nuv::ScopedOwnedWindow m_window;
};
