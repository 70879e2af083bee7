/*
 * Talks to one driver device through KsDeviceIo(), with requests built as a kernel streaming
 * header of set GUID, id and flags. Initialize opens the handle and fills the record, which the
 * control calls hand to the translation; Close gives up both. Calls that send on the handle go
 * through Opened() first, because SendMethod and ReadPeak use the record unchecked. Listing and
 * naming the render devices needs no handle and works without one.
 */
#include "NuvUTSControllerKernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "KsDeviceIo.h"
#include "NuvKernelControlMap.h"
#include "NuvKernelDisplayNameTable.h"
#include "NuvKernelGuids.h"
#include "NuvKernelPathMatch.h"
#include "NuvKernelStreaming.h"

namespace
{
// The driver's device-path property in its global set.
constexpr uint32_t kDevicePathPropertyId = 2;
// The get buffer: 512 UTF-16 code units, zero-filled; the driver need not
// end a path that fills it.
constexpr size_t kDevicePathUnits = 512;
// The set GUID takes 16 bytes, the id and the flags 4 each: 16 + 4 + 4 = 24.
constexpr size_t kKsHeaderSize = 24;
// The 24-byte header, then node, a reserved word, channel and another reserved word of 4 bytes
// each: 24 + 16 = 40.
constexpr size_t kNodeChannelRequestSize = 40;
// Channels asked per node: the driver is never asked for channel 8.
constexpr int32_t kPeakChannels = 8;
// GetMeterLevels pairs these with its two lists by index, so the order here must match the order
// there.
constexpr uint32_t kPeakNodes[2] = {0, 3};

std::array<uint8_t, kKsHeaderSize> GlobalHeader(uint32_t id, uint32_t flags)
{
    std::array<uint8_t, kKsHeaderSize> request{};
    std::memcpy(request.data(), &kKernelGlobalSet, sizeof(GUID));
    std::memcpy(request.data() + 16, &id, 4);
    std::memcpy(request.data() + 20, &flags, 4);
    return request;
}

void ReceivePath(void* context, const std::wstring& path)
{
    *static_cast<std::wstring*>(context) = path;
}
} // namespace

NuvUTSControllerKernel::~NuvUTSControllerKernel()
{
    // Inside a destructor the virtual call resolves to this class's own Close; an override in a
    // derived class does not run.
    Close();
}

const NuvStringControlDriverMap* NuvUTSControllerKernel::Opened() const
{
    return m_record && m_record->m_device != INVALID_HANDLE_VALUE ? m_record.get() : nullptr;
}

bool NuvUTSControllerKernel::SendMethod(uint32_t id)
{
    // The request is the header alone and no output buffer is given, so the call's success is the
    // only answer.
    const auto request = GlobalHeader(id, kKsMethodTypeSend);
    DWORD returned = 0;
    return KsDeviceIo().Control(m_record->m_device, kIoctlKsMethod, request.data(),
                                static_cast<DWORD>(request.size()), nullptr, 0, &returned);
}

bool NuvUTSControllerKernel::Initialize(const GUID* type, const wchar_t* name)
{
    if (!type)
        return false;
    if (!m_record)
        m_record = std::make_unique<NuvStringControlDriverMap>();
    if (m_record->m_device != INVALID_HANDLE_VALUE)
    {
        KsDeviceIo().Close(m_record->m_device);
        m_record->m_device = INVALID_HANDLE_VALUE;
    }
    m_record->m_deviceType = *type;
    m_record->m_device = OpenKernelDevice(*type, &ReceivePath, &m_record->m_devicePath);
    m_record->m_name = name ? name : L"Unnamed Controller";
    if (m_record->m_device == INVALID_HANDLE_VALUE)
        return false;
    // Reached only with an open handle: a controller that finds no device skips the map.
    m_record->BuildControlMap(NuvStringList());
    return true;
}

void NuvUTSControllerKernel::Close()
{
    if (!m_record)
        return;
    // Method 1 needs the handle, and the record's destructor does not close it, so the order is
    // send, close, reset. The reset also makes a second Close, such as the destructor's, return at
    // once.
    InvokeDriverMethod1();
    if (m_record->m_device != INVALID_HANDLE_VALUE)
        KsDeviceIo().Close(m_record->m_device);
    m_record.reset();
}

void NuvUTSControllerKernel::InvokeDriverMethod0()
{
    if (!Opened() || m_record->m_ready)
        return;
    // A refusal leaves m_ready false, so the next call sends the request again.
    m_record->m_ready = SendMethod(0);
}

void NuvUTSControllerKernel::InvokeDriverMethod1()
{
    // Sent even if method 0 was never accepted. The result is dropped because Close goes on either
    // way.
    if (Opened())
        (void)SendMethod(1);
}

void NuvUTSControllerKernel::GetName(std::wstring& name)
{
    name = m_record ? m_record->m_name : std::wstring();
}

bool NuvUTSControllerKernel::SetControl(const NuvUTSControlValue& value)
{
    const NuvStringControlDriverMap* record = Opened();
    if (!record)
        return false;
    // The kind decides which member of the value is read; any other kind is refused without a
    // request.
    switch (value.m_kind)
    {
    case NuvUTSControlValue::kInteger:
        return SetKernelControlInt(*record, record->m_device, value.m_name, value.m_intValue);
    case NuvUTSControlValue::kText:
        return SetKernelControlText(*record, record->m_device, value.m_name, value.m_textValue);
    default:
        return false;
    }
}

bool NuvUTSControllerKernel::GetControl(NuvUTSControlValue& value)
{
    const NuvStringControlDriverMap* record = Opened();
    return record && GetKernelControl(*record, record->m_device, value);
}

bool NuvUTSControllerKernel::GetControlNames(NuvStringList& names)
{
    const NuvStringControlDriverMap* record = Opened();
    if (!record)
        return false;
    // The caller's list may hold names already (the hive gathers every
    // controller's): only a name of this device counts.
    const size_t before = names.size();
    GetKernelControlNames(*record, record->m_device, names);
    // With 12 names before and 12 after, the result is false although the list is not empty.
    return names.size() > before;
}

void NuvUTSControllerKernel::GetDevicePaths(std::vector<std::wstring>& paths, int32_t& index)
{
    (void)FindKernelRenderDevices(paths, nullptr);
    // Set before the handle is checked, so without an open device the caller still gets the render
    // paths, with -1.
    index = -1;
    if (!Opened())
        return;
    const auto request = GlobalHeader(kDevicePathPropertyId, kKsPropertyTypeGet);
    // One unit more than the driver gets, so the text always ends.
    std::array<wchar_t, kDevicePathUnits + 1> served{};
    DWORD returned = 0;
    (void)KsDeviceIo().Control(m_record->m_device, kIoctlKsProperty, request.data(),
                               static_cast<DWORD>(request.size()), served.data(),
                               static_cast<DWORD>(kDevicePathUnits * sizeof(wchar_t)), &returned);
    // Reads up to the first NUL. The request's result is not tested: if the driver wrote nothing,
    // the zero-filled buffer gives an empty text.
    const std::wstring text(served.data());
    // The position in the caller's whole list; callers pass an empty one.
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // The first match wins. If the caller's list already held two entries, a match on the
        // first appended one gives index 2.
        if (NuvKernelTextEqualsNoCase(paths[i], text))
        {
            index = static_cast<int32_t>(i);
            return;
        }
    }
}

bool NuvUTSControllerKernel::SetDevicePath(const std::wstring& path)
{
    if (!Opened())
        return false;
    const auto request = GlobalHeader(kDevicePathPropertyId, kKsPropertyTypeSet);
    // The code units and one NUL, in a buffer of the request's own: the path
    // travels in the output buffer, which the driver may write to.
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    DWORD returned = 0;
    // The size counts the NUL: a path of 10 units goes out as 11 units, 22 bytes.
    return KsDeviceIo().Control(m_record->m_device, kIoctlKsProperty, request.data(),
                                static_cast<DWORD>(request.size()), buffer.data(),
                                static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), &returned);
}

void NuvUTSControllerKernel::GetDisplayName(const std::wstring& path, std::wstring& name)
{
    std::vector<std::wstring> paths;
    (void)FindKernelRenderDevices(paths, nullptr);
    NuvKernelDisplayNameTable table;
    table.Build(paths);
    // The fallback depends on the lookup failing, not on the name being empty, so a listed device
    // without a description keeps its empty name.
    if (!table.Lookup(path, name))
        name = L"Unknown Device";
}

void NuvUTSControllerKernel::GetDeviceTypeId(GUID* type)
{
    if (type)
        *type = m_record ? m_record->m_deviceType : GUID{};
}

void NuvUTSControllerKernel::GetDevicePath(std::wstring& path)
{
    path.clear();
    if (m_record)
        path = m_record->m_devicePath;
}

int32_t NuvUTSControllerKernel::PeakPercent(int32_t level)
{
    // Widened before the multiplication, which would overflow 32 bits from a level of 21474837 on;
    // the negation below then also holds for the lowest 32-bit value. Level 16384 gives 1638400 /
    // 32767 = 50, and -32768 gives 100. Larger levels give more than 100: the result is not
    // limited to a percentage scale.
    int64_t scaled = static_cast<int64_t>(level) * 100;
    if (scaled < 0)
        scaled = -scaled;
    const int64_t percent = scaled / 32767;
    return static_cast<int32_t>(std::min<int64_t>(percent, std::numeric_limits<int32_t>::max()));
}

bool NuvUTSControllerKernel::ReadPeak(uint32_t node, int32_t channel, int32_t& level)
{
    std::array<uint8_t, kNodeChannelRequestSize> request{};
    const uint32_t id = kKsPropertyAudioPeakMeter;
    // The topology flag addresses the request to a node of the device, which is why a node number
    // follows the header.
    const uint32_t flags = kKsPropertyTypeGet | kKsPropertyTypeTopology;
    std::memcpy(request.data(), &kKsPropSetAudio, sizeof(GUID));
    std::memcpy(request.data() + 16, &id, 4);
    std::memcpy(request.data() + 20, &flags, 4);
    std::memcpy(request.data() + 24, &node, 4);
    // Bytes 28 to 31 and 36 to 39 are the reserved words and stay zero from the initialisation.
    std::memcpy(request.data() + 32, &channel, 4);
    int32_t answer = 0;
    DWORD returned = 0;
    if (!KsDeviceIo().Control(m_record->m_device, kIoctlKsProperty, request.data(),
                              static_cast<DWORD>(request.size()), &answer, sizeof answer, &returned))
        return false;
    level = answer;
    return true;
}

bool NuvUTSControllerKernel::GetMeterLevels(std::vector<int32_t>& node0, std::vector<int32_t>& node3)
{
    node0.clear();
    node3.clear();
    if (!Opened())
        return false;
    std::vector<int32_t>* lists[2] = {&node0, &node3};
    for (size_t n = 0; n < 2; ++n)
    {
        for (int32_t channel = 0; channel < kPeakChannels; ++channel)
        {
            int32_t level = 0;
            // Ends this node's walk only; the other node is still asked. Stopping at the first
            // refusal leaves no gaps, so a list index is the channel number: if channel 2 is
            // refused, the list holds channels 0 and 1.
            if (!ReadPeak(kPeakNodes[n], channel, level))
                break;
            lists[n]->push_back(PeakPercent(level));
        }
    }
    // On false one list may still hold levels.
    return !node0.empty() && !node3.empty();
}
