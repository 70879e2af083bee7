#include "NuvKernelStreaming.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>
#include <utility>

#include "KsDeviceIo.h"
#include "NuvKernelGuids.h"

namespace
{
// Request header (KSPROPERTY / KSMETHOD) and the argument slots after it.
constexpr size_t kHeaderSize = 24;
constexpr size_t kPinRequestSize = 32;
constexpr size_t kWordRequestSize = 32;
constexpr size_t kIndexRequestSize = 40;
constexpr size_t kIndex13RequestSize = 32;
constexpr uint32_t kIndexWithoutSecond = 13;

constexpr size_t kComponentIdSize = 72;
constexpr size_t kComponentIdProductOffset = 16;
constexpr size_t kDataRangesBufferSize = 16384;
constexpr size_t kMultipleItemSize = 8;
constexpr size_t kDataRangeSize = 64;
constexpr size_t kDataRangeMajorOffset = 16;
constexpr size_t kDataRangeSubOffset = 32;
// Far above the pin types of any real filter. The walk runs on the GUI thread
// (the back end's construction, every display name, every listing) and asks
// three requests per pin, so a driver that reports billions of pins and
// refuses them must not be believed: such a device has no audio pin.
constexpr uint32_t kMaxPinCount = 256;

template <size_t N>
using Request = std::array<uint8_t, N>;

template <size_t N>
Request<N> Header(const GUID& set, uint32_t id, uint32_t flags)
{
    Request<N> request{};
    std::memcpy(request.data(), &set, sizeof(GUID));
    std::memcpy(request.data() + 16, &id, 4);
    std::memcpy(request.data() + 20, &flags, 4);
    return request;
}

template <size_t N>
void Put32(Request<N>& request, size_t offset, uint32_t value)
{
    std::memcpy(request.data() + offset, &value, 4);
}

uint32_t Read32(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

bool SameGuid(const uint8_t* bytes, const GUID& guid)
{
    return std::memcmp(bytes, &guid, sizeof(GUID)) == 0;
}

// A parameter request: the 4-byte value travels in the output buffer both
// ways, on a set as well as on a get. A get the driver completes with fewer
// bytes than the value has not answered it.
template <size_t N>
bool SendParameter(HANDLE device, const Request<N>& request, bool set, int32_t& value)
{
    int32_t buffer = set ? value : 0;
    DWORD returned = 0;
    if (!KsDeviceIo().Control(device, kIoctlKsProperty, request.data(), static_cast<DWORD>(N), &buffer,
                              sizeof(buffer), &returned))
        return false;
    if (!set)
    {
        if (returned < sizeof(buffer))
            return false;
        value = buffer;
    }
    return true;
}

uint32_t Flags(bool set)
{
    return set ? kKsPropertyTypeSet : kKsPropertyTypeGet;
}

bool GetPinValue(HANDLE device, uint32_t id, uint32_t pin, uint32_t& value)
{
    auto request = Header<kPinRequestSize>(kKsPropSetPin, id, kKsPropertyTypeGet);
    Put32(request, 24, pin);
    DWORD returned = 0;
    return KsDeviceIo().Control(device, kIoctlKsProperty, request.data(), kPinRequestSize, &value, sizeof(value),
                                &returned);
}

// Only bytes the driver returned are read: the Count and each FormatSize are
// the driver's word, and a record is looked at only when all of it came back.
bool HasPcmRange(HANDLE device, uint32_t pin)
{
    auto request = Header<kPinRequestSize>(kKsPropSetPin, kKsPropertyPinDataRanges, kKsPropertyTypeGet);
    Put32(request, 24, pin);
    std::vector<uint8_t> ranges(kDataRangesBufferSize, 0);
    DWORD returned = 0;
    if (!KsDeviceIo().Control(device, kIoctlKsProperty, request.data(), kPinRequestSize, ranges.data(),
                              static_cast<DWORD>(ranges.size()), &returned))
        return false;
    const size_t valid = std::min<size_t>(returned, ranges.size());
    if (valid < kMultipleItemSize)
        return false;
    const uint32_t count = Read32(ranges.data() + 4);
    size_t offset = kMultipleItemSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (valid - offset < kDataRangeSize)
            return false;
        const uint8_t* record = ranges.data() + offset;
        if (SameGuid(record + kDataRangeMajorOffset, kKsDataFormatTypeAudio) &&
            SameGuid(record + kDataRangeSubOffset, kKsDataFormatSubtypePcm))
            return true;
        const uint32_t formatSize = Read32(record);
        if (formatSize == 0 || formatSize > valid - offset)
            return false;
        offset += formatSize;
    }
    return false;
}

bool PinQualifies(HANDLE device, uint32_t pin)
{
    uint32_t dataFlow = 0;
    if (!GetPinValue(device, kKsPropertyPinDataFlow, pin, dataFlow) || dataFlow != kKsPinDataFlowIn)
        return false;
    uint32_t communication = 0;
    if (!GetPinValue(device, kKsPropertyPinCommunication, pin, communication) ||
        (communication != kKsPinCommunicationSink && communication != kKsPinCommunicationBoth))
        return false;
    return HasPcmRange(device, pin);
}

// Buses whose render devices a user may choose from, tested on the
// upper-cased path in this order.
constexpr const wchar_t* kBusWords[] = {L"1394",        L"USB",
                                        L"PCI",         L"NVAX",
                                        L"HDAUDIO",     L"HERON_COAST",
                                        L"{95C7A0A0-3094-11D7-A202-00508B9D7D5A}", L"BTHENUM"};

bool OnListedBus(const std::wstring& path)
{
    std::wstring upper(path);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
    return std::any_of(std::begin(kBusWords), std::end(kBusWords),
                       [&](const wchar_t* word) { return upper.find(word) != std::wstring::npos; });
}

// FriendlyName, else the device description, else empty; the text up to the
// first NUL of the buffer, at most 259 characters.
std::wstring DisplayName(const KsInterfaceInfo& info)
{
    const std::optional<std::wstring>& read = info.friendlyName ? info.friendlyName : info.description;
    if (!read)
        return std::wstring();
    const size_t end = std::min({read->find(L'\0'), read->size(), kKsNameBufferChars - 1});
    return read->substr(0, end);
}

// Closes a handle of KsDeviceIo() unless it is handed on.
class ScopedKsHandle
{
public:
    explicit ScopedKsHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedKsHandle()
    {
        if (IsValid())
            KsDeviceIo().Close(m_handle);
    }
    ScopedKsHandle(const ScopedKsHandle&) = delete;
    ScopedKsHandle& operator=(const ScopedKsHandle&) = delete;

    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    HANDLE Release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};
} // namespace

bool KernelPropertySet(HANDLE device, int32_t tech, uint32_t id, int32_t value)
{
    const GUID* set = KernelPropertySetGuid(tech);
    if (!set)
        return false;
    return SendParameter(device, Header<kHeaderSize>(*set, id, kKsPropertyTypeSet), true, value);
}

bool KernelPropertyGet(HANDLE device, int32_t tech, uint32_t id, int32_t& value)
{
    const GUID* set = KernelPropertySetGuid(tech);
    if (!set)
        return false;
    return SendParameter(device, Header<kHeaderSize>(*set, id, kKsPropertyTypeGet), false, value);
}

bool KernelPropertyWithWord(bool set, HANDLE device, int32_t tech, uint32_t id, uint16_t word, int32_t& value)
{
    const GUID* propertySet = KernelPropertySetGuid(tech);
    // Only these ids take a word; a request for any other would name no
    // property at all, so none is sent.
    if (!propertySet || (id != 4 && id != 7 && id != 16 && id != 21))
        return false;
    auto request = Header<kWordRequestSize>(*propertySet, id, Flags(set));
    std::memcpy(request.data() + 24, &word, sizeof(word));
    return SendParameter(device, request, set, value);
}

bool KernelPropertyWithIndex(bool set, HANDLE device, int32_t tech, uint32_t id, uint32_t first, uint32_t second,
                             int32_t& value)
{
    const GUID* propertySet = KernelPropertySetGuid(tech);
    if (!propertySet)
        return false;
    if (id == kIndexWithoutSecond)
    {
        auto request = Header<kIndex13RequestSize>(*propertySet, id, Flags(set));
        Put32(request, 24, first);
        return SendParameter(device, request, set, value);
    }
    auto request = Header<kIndexRequestSize>(*propertySet, id, Flags(set));
    Put32(request, 24, first);
    Put32(request, 32, second);
    return SendParameter(device, request, set, value);
}

bool ReadKernelComponentId(HANDLE device, const GUID* wanted)
{
    if (!wanted)
        return true;
    const auto request =
        Header<kHeaderSize>(kKsPropSetGeneral, kKsPropertyGeneralComponentId, kKsPropertyTypeGet);
    std::array<uint8_t, kComponentIdSize> componentId{};
    DWORD returned = 0;
    if (!KsDeviceIo().Control(device, kIoctlKsProperty, request.data(), kHeaderSize, componentId.data(),
                              kComponentIdSize, &returned))
        return false;
    return SameGuid(componentId.data() + kComponentIdProductOffset, *wanted);
}

bool HasAudioPin(HANDLE device)
{
    const auto request = Header<kHeaderSize>(kKsPropSetPin, kKsPropertyPinCTypes, kKsPropertyTypeGet);
    uint32_t count = 0;
    DWORD returned = 0;
    if (!KsDeviceIo().Control(device, kIoctlKsProperty, request.data(), kHeaderSize, &count, sizeof(count),
                              &returned))
        return false;
    if (count > kMaxPinCount)
        return false;
    for (uint32_t pin = 0; pin < count; ++pin)
    {
        if (PinQualifies(device, pin))
            return true;
    }
    return false;
}

bool FindKernelRenderDevices(std::vector<std::wstring>& paths, std::vector<std::wstring>* names)
{
    std::vector<KsInterfaceInfo> interfaces;
    if (!KsDeviceIo().EnumerateRenderInterfaces(names != nullptr, interfaces))
        return !paths.empty();
    for (const KsInterfaceInfo& info : interfaces)
    {
        if (!OnListedBus(info.path))
            continue;
        ScopedKsHandle device(KsDeviceIo().Open(info.path));
        if (!device.IsValid() || !HasAudioPin(device.Get()))
            continue;
        paths.push_back(info.path);
        if (names)
            names->push_back(DisplayName(info));
    }
    return !paths.empty();
}

HANDLE OpenKernelDevice(const GUID& type, KernelPathReceiver receiver, void* context)
{
    std::vector<KsInterfaceInfo> interfaces;
    if (!KsDeviceIo().EnumerateRenderInterfaces(false, interfaces))
        return INVALID_HANDLE_VALUE;
    for (const KsInterfaceInfo& info : interfaces)
    {
        ScopedKsHandle device(KsDeviceIo().Open(info.path));
        if (!device.IsValid())
            continue;
        if (HasAudioPin(device.Get()) && ReadKernelComponentId(device.Get(), &type))
        {
            if (receiver)
                receiver(context, info.path);
            return device.Release();
        }
    }
    return INVALID_HANDLE_VALUE;
}
