#pragma once
// The audio back end over the Windows render endpoints that carry the Dazedi
// APO.
//
// It lists those endpoints, makes one of them current and opens for it the
// APO controller that writes control values into the endpoint's settings key.
// It follows the current endpoint's volume and mute, reads its meter block and
// watches its settings key. As a control handler it passes every value of a
// batch to the current controller; as the hive's process controller it
// answers for that controller's values.
//
// Threads: everything runs on the GUI thread that created it. Core Audio's
// threads only put a copy of what they were given on the back end's notice
// queue and post a bare wake-up to the hidden window, whose procedure takes
// the notices off the queue and turns them into events for the listeners;
// the settings watcher only posts. The window is found by its class from
// other processes, so nothing a message carries is trusted: a private
// message from outside finds nothing queued, or delivers what Windows did
// report a little early. deviceLock is always taken before listenerLock;
// listeners run with both held, and may call back in (the critical sections
// are re-entrant). Core Audio's threads take only the notice lock, held for
// no call.
//
// Floods: another program can write the watched key, or drag the volume,
// far faster than the GUI thread answers. The first report is answered at
// once; while reports keep coming, the window answers them at most once per
// spacing, from a timer, so a click and a quit always get their turn
// (nuv::SpacedNotice). Core Audio's notices of one kind are merged while
// they wait: only the latest volume matters, and a device that came or went
// makes the panels read the list afresh.
//
// A settings key deleted and made again (a driver update re-makes an
// endpoint's keys) is opened again by the watcher; the back end then opens
// the controller's keys again too and sends event 5, so the panels read what
// the new key holds and their next writes land there.
//
// Settings events: Windows reports every write to the watched key, the
// program's own and those of unchanged data included, and the panels answer
// an event 5 by writing every setting again. So the back end keeps a snapshot
// of the watched key, updated in place by the program's own writes (it is the
// observer of NuvWriteApoValue), and sends event 5 only when the key differs
// from it.

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvAudioSystemWindow.h"
#include "NuvOwnedWindow.h"
#include "NuvRegistryKeySnapshot.h"
#include "NuvRegistryWatcher.h"
#include "NuvScopedWin.h"
#include "NuvSharedMeterBlock.h"
#include "NuvSpacedNotice.h"
#include "NuvUTSControlHandler.h"
#include "NuvUTSControllerEnumeratorPAPO.h"
#include "NuvWriteApoValue.h"

// The private messages of the hidden window. 1045 to 1047 are wake-ups for
// the queued notices, the first notice's kind; their parameters are 0 and
// never read.
enum : UINT
{
    // Windows changed its default render endpoint.
    kNuvMsgDefaultDeviceChanged = 1045,
    // The current endpoint's volume or mute changed.
    kNuvMsgVolumeChanged = 1046,
    // An endpoint's state changed.
    kNuvMsgDeviceStateChanged = 1047,
    // wParam: 5 (DeviceSettingsChanged), and never read: the message always
    // gives the panels event 5. Posted by the settings watcher at the first
    // write; the writes that follow it closely are read by the timer below.
    kNuvMsgSettingsChanged = 1048,
};

// The hidden window's timers: while another program keeps writing the key,
// or Core Audio keeps reporting, what came is answered once per spacing.
constexpr UINT_PTR kNuvSettingsTimer = 1;
constexpr UINT_PTR kNuvNoticeTimer = 2;
constexpr UINT kNuvSettingsSpacingMs = 250;
constexpr UINT kNuvNoticeSpacingMs = 100;

// What a Core Audio thread reported, kept for the GUI thread.
struct NuvAPONotice
{
    UINT kind = 0;          // the wake-up message of the report
    float masterVolume = 0; // kNuvMsgVolumeChanged: 0.0 to 1.0
    bool muted = false;     // kNuvMsgVolumeChanged
    DWORD state = 0;        // kNuvMsgDeviceStateChanged: the new device state
};

// The hidden window's class, by which another process finds the back end.
constexpr wchar_t kNuvAPOAudioSystemClass[] = L"NuvAPOAudioSystemClass";

// One entry of the device list, with the endpoint's Core Audio objects.
struct NuvAPODeviceRecord
{
    NuvAudioDeviceEntry entry;
    Microsoft::WRL::ComPtr<IMMDevice> device;
    // Only the current device's copy holds one.
    Microsoft::WRL::ComPtr<IAudioEndpointVolume> volume;
};

// How the current endpoint's volume interface is obtained; by default
// IMMDevice::Activate with CLSCTX_ALL.
using NuvEndpointVolumeActivator = HRESULT (*)(IMMDevice* device, IAudioEndpointVolume** volume);
// Null puts IMMDevice::Activate back.
void SetEndpointVolumeActivatorForTesting(NuvEndpointVolumeActivator activator);

// Whether the back ends made from now on let a process of lower integrity
// select a device by copied data (true by default). An elevated start that
// offers no panel keeps its windows closed to them.
void SetCopiedDataFromLowerIntegrity(bool allowed);
bool IsCopiedDataFromLowerIntegrityAllowed();

class NuvAPOAudioSystem : public INuvAudioSystem,
                          public IAudioEndpointVolumeCallback,
                          public IMMNotificationClient,
                          public NuvBasicUTSControlHandler,
                          public INuvUTSProcessController,
                          private INuvApoWriteObserver,
                          private INuvAudioSystemWindowOwner
{
public:
    // Selects the initial device, then creates the hidden window and
    // registers for device notifications. COM must be started on the thread.
    NuvAPOAudioSystem();
    ~NuvAPOAudioSystem() override;
    NuvAPOAudioSystem(const NuvAPOAudioSystem&) = delete;
    NuvAPOAudioSystem& operator=(const NuvAPOAudioSystem&) = delete;

    // The Windows default endpoint when it is listed, else the last listed
    // one; false when none carries the APO. Harmless to call again.
    bool SelectInitialDevice();

    // INuvAudioSystem
    bool SetProperty(NuvAudioProperty property, const VARIANT& value) override;
    bool GetProperty(NuvAudioProperty property, VARIANT& value) override;
    void RefreshControls(const NuvStringList& names) override;
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive) override;
    void Advise(INuvAudioSystemNotify* listener) override;
    void Unadvise(INuvAudioSystemNotify* listener) override;
    bool TakeDeviceTestFailed(bool clear) override;

    // IUnknown of both COM faces. The owner keeps the object alive; it
    // unregisters both faces before it dies, so no count is kept.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IAudioEndpointVolumeCallback (Core Audio thread)
    HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) override;

    // IMMNotificationClient (Core Audio thread)
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

    // NuvBasicUTSControlHandler
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // INuvUTSProcessController: the current controller's answers; no lock
    // (workers post to the GUI thread and never call the hive).
    void GetName(std::wstring& name) override;
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    bool GetControlNames(NuvStringList& names) override;

    // The hidden window; null before construction ends.
    HWND Window() const { return m_window.load(); }

private:
    // INuvAudioSystemWindowOwner: the hidden window's selection from outside
    // and the notices' wake-ups.
    LRESULT SelectListedDevice(const VARIANT& id) override;
    bool IsCurrentDevice(const VARIANT& id) override;
    bool IsDeviceThere(const VARIANT& id) override;
    NuvDeferredDeviceSelection& DeferredSelection() override { return m_deferredSelection; }
    bool OnBackEndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnSettingsChanged();
    static int SettingsCallback(HKEY* key, void* userData);
    bool CreateHiddenWindow();
    static void DiscardQueuedMessages(HWND window);
    // Core Audio threads: queue the notice, or merge it into a waiting one
    // of its kind, and wake the window.
    void QueueNotice(const NuvAPONotice& notice);
    // GUI thread: delivers every queued notice, oldest first.
    void DeliverNotices();

    bool SelectDevice(const VARIANT& value);
    bool SetDefaultDevice(const VARIANT& value);
    bool GetDefaultDevice(VARIANT& value);
    bool GetMeterPair(bool secondGroup, VARIANT& value);
    void FireEvent(NuvAudioSystemEvent event, int32_t value);
    void UnregisterVolumeCallback();

    // INuvApoWriteObserver: the program's own write, on the writing thread.
    void OnApoValueWritten(const NuvApoValueWrite& write) override;

    // Declared first, destroyed last: a late caller finds them still there.
    nuv::CriticalSection m_deviceLock;
    nuv::CriticalSection m_listenerLock;
    nuv::CriticalSection m_noticeLock;
    // Under noticeLock. At most one of each kind waits (a volume, a device
    // activated, a device removed, a default change): a later one is merged
    // into it, so a flood cannot fill the memory.
    std::deque<NuvAPONotice> m_notices;
    nuv::SpacedNotice m_noticeWake{kNuvNoticeTimer, kNuvNoticeSpacingMs};

    NuvUTSControllerEnumeratorPAPO m_controllerEnumerator;
    NuvUTSControllerPAPO* m_currentController = nullptr;
    std::unique_ptr<NuvRegistryWatcher> m_settingsWatcher;
    // The watcher's KeyOpenings when the key was last read: another count
    // means the key was deleted and made again.
    unsigned m_settingsKeyOpenings = 0;
    // The watcher's notice: another program writing the key in a loop costs
    // one read per spacing.
    nuv::SpacedNotice m_settingsNotice{kNuvSettingsTimer, kNuvSettingsSpacingMs};
    std::map<INuvAudioSystemNotify*, bool> m_listeners;
    std::vector<NuvAPODeviceRecord> m_devices;
    NuvAPODeviceRecord m_current;
    std::wstring m_settingsKeyPath;
    NuvRegistryKeySnapshot m_settingsSnapshot;
    NuvSharedMeterBlock m_meterBlock;
    std::wstring m_meterBlockName;
    std::wstring m_meterMutexName;
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> m_notificationSource;
    // The hidden window, made and destroyed on the thread of the back end
    // (the GUI thread); m_window is its handle for the threads that post to
    // it, null from the moment the back end starts going.
    nuv::ScopedOwnedWindow m_hiddenWindow;
    std::atomic<HWND> m_window{nullptr};
    // A selection from outside that came during a batch of control values.
    NuvDeferredDeviceSelection m_deferredSelection;
};
