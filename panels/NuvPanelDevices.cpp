/*
 * Keeps a popup of audio devices in a window's system menu in step with the audio system's list,
 * and holds one record of the device in use. Build fills the command map and the popup from the
 * same list, and SelectCommand looks a picked command up in that map and hands the device's id to
 * the audio system. A pick changes neither the record nor the check marks: the record changes only
 * in TakeCurrent, and CheckCurrent then moves the mark. The device list is read afresh in each
 * method that needs it, so an index holds only for the list as it stands at that moment.
 */
#include "NuvPanelDevices.h"

#include <algorithm>
#include <string>
#include <vector>

#include "NuvGuidText.h"
#include "NuvListPanelEndpoints.h"
#include "NuvPanelMessages.h"
#include "NuvPanelWindows.h"
#include "NuvStringHandler.h"
#include "NuvTuningTable.h"

void NuvSelectTableDevice(NuvTuningTable& table, const VARIANT& id)
{
    // Stays unset when id holds no string; the table is told to select it all the same, so an
    // earlier selection does not linger.
    NuvGuidText device;
    if (id.vt == VT_BSTR && id.bstrVal)
        device.SetText(id.bstrVal);
    table.SelectDevice(device);
}

void NuvSelectTableDevice(NuvTuningTable& table, INuvAudioSystem& audio)
{
    // Initialised before the call because VariantClear runs on both outcomes and needs a valid
    // variant.
    VARIANT id;
    ::VariantInit(&id);
    if (audio.GetProperty(NuvAudioProperty::CurrentDevice, id))
        NuvSelectTableDevice(table, id);
    ::VariantClear(&id);
}

NuvPanelDevices::NuvPanelDevices(EmptyList emptyList) : m_emptyList(emptyList) {}

NuvPanelDevices::~NuvPanelDevices()
{
    Remove(nullptr);
}

void NuvPanelDevices::Build(HWND window, INuvAudioSystem* audio, const std::function<void()>& onListed)
{
    std::map<int32_t, NuvAudioDeviceEntry> commands;
    if (audio)
    {
        std::vector<NuvAudioDeviceEntry> devices;
        audio->GetDevices(devices, false);
        // The command counts from the position in the full list, skipped entries included: with
        // devices 0 and 2 usable the commands are 2100 and 2102. This keeps command minus 2100
        // equal to the index TakeCurrent expects.
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].m_usable && !devices[i].m_name.empty())
                commands.emplace(static_cast<int32_t>(kNuvDeviceCommandFirst + i), devices[i]);
    }
    // On a first run without devices, ReportAgain makes this false and the empty set is posted
    // again; Compare finds 0 entries equal to 0 and returns below.
    const bool compared = m_emptyList == EmptyList::Compare || (audio && !commands.empty());
    // The sizes are compared first because std::equal reads as many stored entries as the new map
    // has.
    const bool same = compared && commands.size() == m_commands.size() &&
                      std::equal(commands.begin(), commands.end(), m_commands.begin(),
                                 [](const auto& a, const auto& b)
                                 { return a.first == b.first && DeviceEntryEquals(a.second, b.second); });
    if (same)
        return;
    // The old popup leaves the system menu before the new one is inserted, so the menu never holds
    // both.
    Remove(window);
    m_commands.clear();
    if (!commands.empty() && window)
    {
        // Stored only when a popup is built. After a call without a window the map stays empty, so
        // a later call with a window sees a difference and builds.
        m_commands = commands;
        m_menu = ::CreatePopupMenu();
        for (const auto& [command, entry] : m_commands)
            ::InsertMenuW(m_menu, 0, MF_BYPOSITION | MF_STRING, UINT_PTR(command), entry.m_name.c_str());
        HMENU menu = ::GetSystemMenu(window, FALSE);
        // With 7 items the popup goes in at position 6, pushing the last item to 7; an empty menu
        // gets it appended through UINT(-1).
        const int count = ::GetMenuItemCount(menu);
        ::InsertMenuW(menu, count > 0 ? UINT(count - 1) : UINT(-1), MF_BYPOSITION | MF_POPUP | MF_STRING,
                      reinterpret_cast<UINT_PTR>(m_menu), NuvStringHandler::Instance().GetString(L"Menu Devices"));
        NuvStringHandler::Instance().SetMenuDirection(m_menu);
        // Runs once the map and popup are complete, so a CheckCurrent called from it finds both.
        if (onListed)
            onListed();
    }
    if (window)
        ::PostMessageW(window, NUVPM_DEVICESTANDBY, commands.empty() ? 1 : 0, 0);
}

void NuvPanelDevices::Remove(HWND window)
{
    if (!m_menu)
        return;
    while (::GetMenuItemCount(m_menu) > 0)
        ::RemoveMenu(m_menu, 0, MF_BYPOSITION);
    // The popup is detached before it is destroyed, or the system menu would keep an entry with a
    // dead handle. It is found by handle, since other insertions may have shifted its position.
    if (HMENU menu = window ? ::GetSystemMenu(window, FALSE) : nullptr)
    {
        const int count = ::GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i)
            if (::GetSubMenu(menu, i) == m_menu)
            {
                ::RemoveMenu(menu, UINT(i), MF_BYPOSITION);
                break;
            }
    }
    ::DestroyMenu(m_menu);
    m_menu = nullptr;
}

bool NuvPanelDevices::SelectCommand(INuvAudioSystem* audio, int32_t command) const
{
    if (!audio)
        return false;
    // Looks in the map behind the popup, not in a fresh list, so the user gets the device whose
    // name was shown even if the list has changed since.
    const auto found = m_commands.find(command);
    if (found == m_commands.end())
        return false;
    audio->SetProperty(NuvAudioProperty::CurrentDevice, found->second.m_id);
    return true;
}

void NuvPanelDevices::ReselectIfGone(INuvAudioSystem* audio) const
{
    if (!audio)
        return;
    std::vector<NuvAudioDeviceEntry> devices;
    audio->GetDevices(devices, false);
    const bool currentListed = std::any_of(devices.begin(), devices.end(), [this](const NuvAudioDeviceEntry& entry)
                                           { return DeviceEntryEquals(entry, m_current); });
    // An empty list leaves everything as it is. The record m_current is not touched here either;
    // it waits for TakeCurrent.
    if (!devices.empty() && !currentListed)
        audio->SetProperty(NuvAudioProperty::CurrentDevice, devices.front().m_id);
}

bool NuvPanelDevices::TakeCurrent(INuvAudioSystem* audio, int32_t index, NuvTuningTable* table, bool evenIfSame)
{
    if (!audio)
        return false;
    std::vector<NuvAudioDeviceEntry> devices;
    audio->GetDevices(devices, false);
    if (index < 0 || static_cast<size_t>(index) >= devices.size())
        return false;
    if (!evenIfSame && DeviceEntryEquals(devices[size_t(index)], m_current))
        return false;
    m_current = devices[size_t(index)];
    if (table)
        NuvSelectTableDevice(*table, m_current.m_id);
    return true;
}

std::wstring NuvPanelDevices::CurrentIdText() const
{
    return m_current.m_id.vt == VT_BSTR && m_current.m_id.bstrVal ? std::wstring(m_current.m_id.bstrVal)
                                                                  : std::wstring();
}

bool NuvPanelDevices::CheckCurrent() const
{
    if (!m_menu || m_current.m_id.vt == VT_EMPTY)
        return false;
    // Each entry's state is written, not just the current one's, which clears the mark of the
    // device used before.
    for (const auto& [command, entry] : m_commands)
    {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE;
        // Only the ids are compared, so the mark does not depend on the rest of the record.
        info.fState = NuvDeviceIdsEqual(entry.m_id, m_current.m_id) ? MFS_CHECKED : MFS_UNCHECKED;
        ::SetMenuItemInfoW(m_menu, UINT(command), FALSE, &info);
    }
    return true;
}

std::optional<bool> NuvPanelDevices::CurrentEndpointIsUsb() const
{
    NuvGuidText current;
    if (m_current.m_id.vt == VT_BSTR && m_current.m_id.bstrVal)
        current.SetText(m_current.m_id.bstrVal);
    // An id that gives no GUID cannot be matched to an endpoint, so the answer is unknown rather
    // than false.
    if (!current.IsSet())
        return std::nullopt;
    std::vector<NuvEndpointInfo> endpoints;
    NuvListPanelEndpoints(endpoints, true, NuvGuidText());
    for (const NuvEndpointInfo& endpoint : endpoints)
        if (endpoint.m_endpointGuid == current)
            return endpoint.m_secondInterfaceName.find(L"USB\\") != std::wstring::npos;
    return std::nullopt;
}
