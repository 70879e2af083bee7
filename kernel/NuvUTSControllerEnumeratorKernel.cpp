/*
 * Walks the device type table, opens a kernel controller for each row and keeps those that found
 * their device. Enumerate fills the map that both lookups and StartAll read, so a lookup before
 * the first Enumerate finds nothing. The pointers the lookups hand out stay owned by the map and
 * end with the next rebuild.
 */
#include "NuvUTSControllerEnumeratorKernel.h"

#include <cstring>

#include "NuvDeviceTypeTable.h"

NuvUTSControllerEnumeratorKernel::~NuvUTSControllerEnumeratorKernel()
{
    DeleteControllers(m_controllers);
}

void NuvUTSControllerEnumeratorKernel::Rebuild()
{
    DeleteControllers(m_controllers);
    // A spare that found no device is reused for the next row: its next
    // Initialize overwrites type and name, and the last one goes with
    // nothing open, so nothing is sent.
    auto spare = std::make_unique<NuvUTSControllerKernel>();
    for (const NuvDeviceTypeEntry& row : BuildDeviceTypeTable())
    {
        if (!spare->Initialize(&row.deviceType, row.name))
            continue;
        // StartAll runs its loop only once, so a controller opened after it has to be started
        // here.
        if (m_started)
            spare->InvokeDriverMethod0();
        m_controllers[row.name] = std::move(spare);
        spare = std::make_unique<NuvUTSControllerKernel>();
    }
}

bool NuvUTSControllerEnumeratorKernel::Enumerate(std::vector<std::wstring>& names, bool refresh)
{
    names.clear();
    // With nothing held, every call searches for devices again, even without refresh.
    if (m_controllers.empty() || refresh)
        Rebuild();
    for (const auto& entry : m_controllers)
        names.push_back(entry.first);
    return !names.empty();
}

bool NuvUTSControllerEnumeratorKernel::FindByName(const std::wstring& name, INuvUTSProcessController*& out)
{
    const auto found = m_controllers.find(name);
    // A miss leaves out untouched, unlike FindById.
    if (found == m_controllers.end())
        return false;
    out = found->second.get();
    return true;
}

void NuvUTSControllerEnumeratorKernel::StartAll()
{
    if (m_started)
        return;
    m_started = true;
    for (const auto& entry : m_controllers)
        entry.second->InvokeDriverMethod0();
}

bool NuvUTSControllerEnumeratorKernel::FindById(const GUID& type, NuvUTSControllerKernel*& out)
{
    out = nullptr;
    for (const auto& entry : m_controllers)
    {
        GUID held{};
        entry.second->GetDeviceTypeId(&held);
        // A GUID has no padding, so comparing its 16 bytes is exact.
        if (std::memcmp(&held, &type, sizeof(GUID)) == 0)
        {
            out = entry.second.get();
            return true;
        }
    }
    return false;
}
