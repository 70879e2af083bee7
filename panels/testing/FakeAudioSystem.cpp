/*
 * Plays a scripted audio back end in memory, with a device list, tables of control values and a
 * record of the calls made on it. Control reads, writes and refreshes go through Values, which
 * picks the current device's own table or else the shared one, so a change of device can change
 * what they see. SetControl records a write, then refuses or stores it. RefreshControls hands
 * stored values to the hive, while Notify carries events to the listeners, at once or through a
 * message-only window. ClearRecords empties the records but keeps the script, the values and the
 * listeners.
 */
#include "FakeAudioSystem.h"

#include <algorithm>

#include "NuvUTSControlHive.h"

namespace
{
constexpr UINT kFireLaterMessage = WM_APP + 1;
const wchar_t kLaterClass[] = L"NuvFakeAudioSystemLater";

template <class Values>
auto Find(Values& values, const std::string& name)
{
    return std::find_if(values.begin(), values.end(), [&](const auto& known) { return known.m_name == name; });
}

// Replaces in place, so a control keeps its position in the table and its name is not entered
// twice.
void Put(std::vector<NuvUTSControlValue>& values, const NuvUTSControlValue& value)
{
    const auto found = Find(values, value.m_name);
    if (found == values.end())
        values.push_back(value);
    else
        *found = value;
}
} // namespace

NuvAudioDeviceEntry MakeFakeDevice(const std::wstring& id, const std::wstring& name, bool usable)
{
    NuvAudioDeviceEntry entry;
    entry.SetId(id);
    entry.m_name = name;
    entry.m_usable = usable;
    entry.m_carriesApo = usable;
    return entry;
}

FakeAudioSystem::FakeAudioSystem()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &FakeAudioSystem::LaterProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kLaterClass;
    ::RegisterClassExW(&windowClass);
    // The window belongs to the creating thread, so FireLater's events arrive there whichever
    // thread posts them. For a second instance the class already exists; its registration fails,
    // but the window is still created from the class name.
    m_laterWindow = ::CreateWindowExW(0, kLaterClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
    ::SetWindowLongPtrW(m_laterWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

FakeAudioSystem::~FakeAudioSystem()
{
    if (m_laterWindow)
        ::DestroyWindow(m_laterWindow);
}

void FakeAudioSystem::SetDevices(const std::vector<NuvAudioDeviceEntry>& devices)
{
    m_devices = devices;
    // The index is kept, not the device: with 1 current, a new list of two makes its second entry
    // current, and a list of one leaves none.
    if (m_current >= int(m_devices.size()))
        m_current = -1;
}

void FakeAudioSystem::SetCurrent(int index)
{
    m_current = index >= 0 && index < int(m_devices.size()) ? index : -1;
}

bool FakeAudioSystem::SelectInitialDevice()
{
    if (!m_selectInitialResult)
        return false;
    // An unusable device followed by a usable one gives 1, two unusable ones give 0, and an empty
    // list gives -1 with the result still true.
    int chosen = -1;
    for (size_t i = 0; i < m_devices.size() && chosen < 0; ++i)
        if (m_devices[i].m_usable)
            chosen = int(i);
    if (chosen < 0 && !m_devices.empty())
        chosen = 0;
    m_current = chosen;
    return true;
}

std::wstring FakeAudioSystem::CurrentId() const
{
    if (m_current >= 0 && m_current < int(m_devices.size()) && m_devices[size_t(m_current)].m_id.vt == VT_BSTR &&
        m_devices[size_t(m_current)].m_id.bstrVal)
        return m_devices[size_t(m_current)].m_id.bstrVal;
    return std::wstring();
}

std::vector<NuvUTSControlValue>& FakeAudioSystem::Values(const std::wstring& device)
{
    // A device without its own table gets the shared one by reference, so a write through it shows
    // on the other devices that share it.
    const auto own = m_deviceValues.find(device.empty() ? CurrentId() : device);
    return own == m_deviceValues.end() ? m_values : own->second;
}

const std::vector<NuvUTSControlValue>& FakeAudioSystem::Values(const std::wstring& device) const
{
    const auto own = m_deviceValues.find(device.empty() ? CurrentId() : device);
    return own == m_deviceValues.end() ? m_values : own->second;
}

void FakeAudioSystem::SetValue(const std::string& name, int32_t value)
{
    Put(Values(), NuvUTSControlValue(name, value));
}

void FakeAudioSystem::SetValue(const std::string& name, const std::string& text)
{
    Put(Values(), NuvUTSControlValue(name, text));
}

void FakeAudioSystem::ForgetValue(const std::string& name)
{
    std::vector<NuvUTSControlValue>& values = Values();
    if (const auto found = Find(values, name); found != values.end())
        values.erase(found);
}

void FakeAudioSystem::SetDeviceValue(const std::wstring& device, const std::string& name, int32_t value)
{
    // The first value creates the device's table empty. Shared values are not copied into it, so
    // controls set only there become unknown for this device.
    Put(m_deviceValues[device], NuvUTSControlValue(name, value));
}

void FakeAudioSystem::SetDeviceValue(const std::wstring& device, const std::string& name, const std::string& text)
{
    Put(m_deviceValues[device], NuvUTSControlValue(name, text));
}

bool FakeAudioSystem::GetDeviceValue(const std::wstring& device, NuvUTSControlValue& value) const
{
    const std::vector<NuvUTSControlValue>& values = Values(device);
    const auto found = Find(values, value.m_name);
    if (found == values.end())
        return false;
    value = *found;
    return true;
}

void FakeAudioSystem::WriteFromOutside(const std::wstring& device, const std::string& name, int32_t value)
{
    Write write{name, NuvUTSControlValue::kInteger, value, {}, ::GetCurrentThreadId(), device};
    write.outside = true;
    m_writes.push_back(write);
    Put(Values(device), NuvUTSControlValue(name, value));
    // Lifts a refusal set by RefuseDeviceWrites, so SetControl stores this control again.
    m_lostValues[device].erase(name);
}

void FakeAudioSystem::RefuseDeviceWrites(const std::wstring& device, const std::string& name, bool keepValue)
{
    std::vector<NuvUTSControlValue>& values = Values(device);
    if (const auto found = Find(values, name); found != values.end() && !keepValue)
        values.erase(found);
    // The name is held here even when its value is erased; SetControl refuses by it and
    // GetControlNames can still list it.
    m_lostValues[device].insert(name);
}

void FakeAudioSystem::SetMeterLevels(uint64_t first, uint64_t second)
{
    m_meters[0] = first;
    m_meters[1] = second;
}

void FakeAudioSystem::Notify(NuvAudioSystemEvent event, int32_t value)
{
    // A listener may unadvise itself while it hears the event.
    const std::vector<INuvAudioSystemNotify*> listeners = m_listeners;
    // The loop runs over the copy but checks the live list before each call, so a listener removed
    // earlier in the same round is skipped. One added during the round waits for the next event.
    for (INuvAudioSystemNotify* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->OnAudioSystemEvent(event, value);
}

void FakeAudioSystem::Fire(NuvAudioSystemEvent event, int32_t value)
{
    Notify(event, value);
}

void FakeAudioSystem::FireLater(NuvAudioSystemEvent event, int32_t value)
{
    ::PostMessageW(m_laterWindow, kFireLaterMessage, WPARAM(event), LPARAM(value));
}

LRESULT CALLBACK FakeAudioSystem::LaterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFireLaterMessage)
    {
        // The pointer is set only after the window exists, so it is null for messages sent during
        // creation.
        if (auto* self = reinterpret_cast<FakeAudioSystem*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->Notify(NuvAudioSystemEvent(wParam), int32_t(lParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void FakeAudioSystem::ClearRecords()
{
    m_writes.clear();
    m_propertySets.clear();
    m_adviseCount = 0;
    m_unadviseCount = 0;
    m_getControlCount = 0;
    m_getControlCounts.clear();
    m_refreshes.clear();
}

bool FakeAudioSystem::SetProperty(NuvAudioProperty property, const VARIANT& value)
{
    PropertySet record{property, {}, 0, value.vt};
    if (value.vt == VT_BSTR && value.bstrVal)
        record.text = value.bstrVal;
    else if (value.vt == VT_UI4 || value.vt == VT_I4)
        record.number = value.ulVal;
    // Recorded before the checks below, so a set that fails, by script or for an unknown device,
    // is listed too.
    m_propertySets.push_back(record);
    if (m_failed.count(property))
        return false;
    if (property == NuvAudioProperty::CurrentDevice)
    {
        const int index = NuvFindDeviceEntry(m_devices, value);
        if (index < 0)
            return false;
        // The index moves before the event goes out, so a listener that asks for CurrentDevice
        // while handling it gets the new device. Selecting the device already current sends the
        // event again.
        m_current = index;
        Notify(NuvAudioSystemEvent::CurrentDeviceChanged, index);
    }
    return true;
}

bool FakeAudioSystem::GetProperty(NuvAudioProperty property, VARIANT& value)
{
    if (m_failed.count(property))
        return false;
    switch (property)
    {
    case NuvAudioProperty::CurrentDevice:
        if (m_current < 0)
            return false;
        return SUCCEEDED(::VariantCopy(&value, &m_devices[size_t(m_current)].m_id));
    case NuvAudioProperty::MeterLevels:
    case NuvAudioProperty::MeterLevels2:
        ::VariantClear(&value);
        // The variant is cleared before its type changes, because a string it still held would
        // leak once marked VT_UI8.
        value.vt = VT_UI8;
        value.ullVal = m_meters[property == NuvAudioProperty::MeterLevels ? 0 : 1];
        return true;
    default:
        return false;
    }
}

void FakeAudioSystem::RefreshControls(const NuvStringList& names)
{
    m_refreshes.push_back(names);
    NuvUTSControlSettings batch;
    // An empty name list asks for every value. Names the table does not hold are left out, and if
    // nothing remains the hive is not called.
    for (const NuvUTSControlValue& value : Values())
        if (names.empty() || names.Contains(value.m_name))
            batch.push_back(value);
    // With several base classes the address depends on the face, so the cast fixes the sender as
    // the INuvAudioSystem one.
    if (!batch.empty())
        NuvUTSControlHive::Instance().ReportControlValues(batch, static_cast<INuvAudioSystem*>(this));
}

void FakeAudioSystem::GetDevices(std::vector<NuvAudioDeviceEntry>& list, bool includeInactive)
{
    // Entries are appended; what the caller's list already holds stays.
    for (const NuvAudioDeviceEntry& device : m_devices)
        if (includeInactive || device.m_usable)
            list.push_back(device);
}

void FakeAudioSystem::Advise(INuvAudioSystemNotify* listener)
{
    ++m_adviseCount;
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    // A repeated Advise adds no second entry but still sends the event, and it goes to every
    // listener, not just the one advising.
    if (m_current >= 0)
        Notify(NuvAudioSystemEvent::CurrentDeviceChanged, m_current);
}

void FakeAudioSystem::Unadvise(INuvAudioSystemNotify* listener)
{
    ++m_unadviseCount;
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool FakeAudioSystem::TakeDeviceTestFailed(bool clear)
{
    const bool failed = m_deviceTestFailed;
    // With clear set, a failure is reported once, and later calls return false until the test sets
    // it again.
    if (clear)
        m_deviceTestFailed = false;
    return failed;
}

bool FakeAudioSystem::SetControl(const NuvUTSControlValue& value)
{
    // The write is recorded before the refusal check, which then marks that last record as
    // refused.
    m_writes.push_back(
        {value.m_name, value.m_kind, value.m_intValue, value.m_textValue, ::GetCurrentThreadId(), CurrentId()});
    if (const auto lost = m_lostValues.find(CurrentId());
        lost != m_lostValues.end() && lost->second.count(value.m_name) != 0)
    {
        m_writes.back().refused = true;
        return false;
    }
    // A value that is neither integer nor text changes no table, yet the call succeeds.
    if (value.m_kind == NuvUTSControlValue::kInteger)
        SetValue(value.m_name, value.m_intValue);
    else if (value.m_kind == NuvUTSControlValue::kText)
        SetValue(value.m_name, value.m_textValue);
    return true;
}

bool FakeAudioSystem::GetControl(NuvUTSControlValue& value)
{
    // Reads are counted even when the control is unknown and the call returns false.
    ++m_getControlCount;
    ++m_getControlCounts[value.m_name];
    return GetDeviceValue(CurrentId(), value);
}

int FakeAudioSystem::GetControlCount(const std::string& name) const
{
    const auto found = m_getControlCounts.find(name);
    return found == m_getControlCounts.end() ? 0 : found->second;
}

bool FakeAudioSystem::GetControlNames(NuvStringList& names)
{
    for (const NuvUTSControlValue& value : Values())
        names.push_back(value.m_name);
    // Only refused controls whose value is gone are added here; those that kept it were listed by
    // the loop above and would otherwise appear twice.
    if (const auto lost = m_lostValues.find(CurrentId()); lost != m_lostValues.end())
        for (const std::string& name : lost->second)
            if (Find(Values(), name) == Values().end())
                names.push_back(name);
    return true;
}
