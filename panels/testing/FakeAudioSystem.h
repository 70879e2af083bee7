#pragma once
// A scripted audio back end for the panel tests: an INuvAudioSystem and the
// hive's process controller, with a control-handler face like the APO back
// end's. It answers the way the back end does (selecting a device and Advise
// report event 4 at once; RefreshControls sends the known values to the
// hive) and records every call the panels make. The devices share one table
// of values, except those given values of their own (SetDeviceValue), which
// keep them apart as the APO's endpoints do.

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvScopedWin.h"
#include "NuvUTSControlHandler.h"

class FakeAudioSystem : public INuvAudioSystem, public INuvUTSProcessController, public NuvBasicUTSControlHandler
{
public:
    struct Write
    {
        std::string name;
        int32_t kind = NuvUTSControlValue::kUnset;
        int32_t intValue = 0;
        std::string text;
        DWORD threadId = 0;
        // The id text of the device current at the write (or written to from
        // outside); empty without one.
        std::wstring device;
        // Another program's write (WriteFromOutside), not the panel's.
        bool outside = false;
        // Refused by the device (LoseDeviceValue): nothing changed.
        bool refused = false;
    };
    struct PropertySet
    {
        NuvAudioProperty property;
        // The VARIANT's text (VT_BSTR) or its number (VT_UI4, VT_I4).
        std::wstring text;
        uint32_t number = 0;
        VARTYPE type = VT_EMPTY;
    };

    FakeAudioSystem();
    ~FakeAudioSystem() override;

    // Script.
    void SetDevices(const std::vector<NuvAudioDeviceEntry>& devices);
    // -1: none current. Sends nothing.
    void SetCurrent(int index);
    int GetCurrent() const { return m_current; }
    void SetSelectInitialResult(bool result) { m_selectInitialResult = result; }
    // The result set; on true the first usable device (else the first) becomes current.
    bool SelectInitialDevice();
    void SetValue(const std::string& name, int32_t value);
    void SetValue(const std::string& name, const std::string& text);
    // The control becomes unknown again, as on a back end that never had it.
    void ForgetValue(const std::string& name);
    // The device (by id text) keeps a table of its own from now on: while it
    // is current, reads, writes and refreshes see only that table.
    void SetDeviceValue(const std::wstring& device, const std::string& name, int32_t value);
    void SetDeviceValue(const std::wstring& device, const std::string& name, const std::string& text);
    // What the device's table holds of the control; false when it holds none.
    bool GetDeviceValue(const std::wstring& device, NuvUTSControlValue& value) const;
    // Another program writes the device's value: recorded among the writes
    // (outside), and no event follows (Fire it when the device is current).
    void WriteFromOutside(const std::wstring& device, const std::string& name, int32_t value);
    // The device refuses writes of the control (recorded as refused) until
    // another program writes it again, and still names it: its value kept,
    // as an endpoint's key made read-only, or gone, as one whose key was
    // deleted.
    void RefuseDeviceWrites(const std::wstring& device, const std::string& name, bool keepValue);
    void SetMeterLevels(uint64_t first, uint64_t second);
    void FailProperty(NuvAudioProperty property) { m_failed.insert(property); }
    void SetDeviceTestFailed(bool failed) { m_deviceTestFailed = failed; }

    // Inject: now, or when the thread next pumps its messages.
    void Fire(NuvAudioSystemEvent event, int32_t value);
    void FireLater(NuvAudioSystemEvent event, int32_t value);

    // Records.
    const std::vector<Write>& Writes() const { return m_writes; }
    const std::vector<PropertySet>& PropertySets() const { return m_propertySets; }
    const std::vector<INuvAudioSystemNotify*>& Listeners() const { return m_listeners; }
    int AdviseCount() const { return m_adviseCount; }
    int UnadviseCount() const { return m_unadviseCount; }
    int GetControlCount() const { return m_getControlCount; }
    // The reads of one control: with the kernel back end each is a driver request.
    int GetControlCount(const std::string& name) const;
    const std::vector<NuvStringList>& Refreshes() const { return m_refreshes; }
    void ClearRecords();

    // INuvAudioSystem
    bool SetProperty(NuvAudioProperty property, const VARIANT& value) override;
    bool GetProperty(NuvAudioProperty property, VARIANT& value) override;
    void RefreshControls(const NuvStringList& names) override;
    void GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive) override;
    void Advise(INuvAudioSystemNotify* listener) override;
    void Unadvise(INuvAudioSystemNotify* listener) override;
    bool TakeDeviceTestFailed(bool clear) override;

    // INuvUTSProcessController
    void GetName(std::wstring& name) override { name = L"FakeAudioSystem"; }
    bool SetControl(const NuvUTSControlValue& value) override;
    bool GetControl(NuvUTSControlValue& value) override;
    bool GetControlNames(NuvStringList& names) override;

    // NuvBasicUTSControlHandler: passes every batch on.
    bool OnSetValues(const NuvUTSControlSettings&, const void*) override { return true; }

private:
    static LRESULT CALLBACK LaterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Notify(NuvAudioSystemEvent event, int32_t value);
    // The table of the device (its own, else the shared one); of the
    // current device when device is empty.
    std::vector<NuvUTSControlValue>& Values(const std::wstring& device = std::wstring());
    const std::vector<NuvUTSControlValue>& Values(const std::wstring& device = std::wstring()) const;
    std::wstring CurrentId() const;

    std::vector<NuvAudioDeviceEntry> m_devices;
    int m_current = -1;
    bool m_selectInitialResult = true;
    bool m_deviceTestFailed = false;
    uint64_t m_meters[2] = {0, 0};
    std::set<NuvAudioProperty> m_failed;
    // Name order is table order for GetControlNames.
    std::vector<NuvUTSControlValue> m_values;
    std::map<std::wstring, std::vector<NuvUTSControlValue>> m_deviceValues;
    std::map<std::wstring, std::set<std::string>> m_lostValues;

    std::vector<Write> m_writes;
    std::vector<PropertySet> m_propertySets;
    std::vector<INuvAudioSystemNotify*> m_listeners;
    int m_adviseCount = 0;
    int m_unadviseCount = 0;
    int m_getControlCount = 0;
    std::map<std::string, int> m_getControlCounts;
    std::vector<NuvStringList> m_refreshes;

    HWND m_laterWindow = nullptr;
};

// Builds a device entry with a VT_BSTR id.
NuvAudioDeviceEntry MakeFakeDevice(const std::wstring& id, const std::wstring& name, bool usable = true);
