/*
 * Simulates the driver end of device requests: it keeps a list of devices with scripted properties
 * and failures, and answers opens, closes and control calls from that state. Open gives out a
 * handle that maps to a device index, and Control needs such a handle to find the device. Control
 * then passes the request's raw bytes to Decode, which picks a handler by control code and set
 * identifier. The handler checks sizes, flags and reserved bytes, then ends in Answer, for a valid
 * request served or refused, or in Malformed. Control logs the outcome and records malformed
 * requests as faults, so a refusal alone is no fault.
 */
#include "SimKsDriver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "NuvUTSControl.h"
#include "SimKsText.h"

namespace
{
using GuidBytes = std::array<uint8_t, 16>;

// The driver's side of the wire: its own codes and set identifiers.
constexpr DWORD kSimIoctlProperty = 0x2F0003;
constexpr DWORD kSimIoctlMethod = 0x2F000F;
constexpr uint32_t kGet = 1;
constexpr uint32_t kSet = 2;
constexpr uint32_t kTopology = 0x10000000;
constexpr DWORD kDataRangesSize = 16384;
// In bytes, so 512 UTF-16 units; a get of the device path must offer exactly this much.
constexpr DWORD kDevicePathGetSize = 1024;
constexpr uint32_t kPeakMeterId = 37;
constexpr uint32_t kGeometryId = 34;
constexpr size_t kRangeHeader = 64;
// Must equal the initial value of m_nextHandle in the header, because HandleName numbers handles
// by their distance from it.
constexpr uintptr_t kFirstHandle = 0x5100;
constexpr uintptr_t kHandleStep = 4;

// The position in this table is the set index used in SimKsKey and in the log lines, so the order
// must not change. Methods and the device path are served only on position 0.
constexpr const char* kDriverSetTexts[13] = {
    "{03CEE026-E4B7-4BDF-8F62-93A0E6E32E40}", "{06DD9F47-F064-4016-B417-44B579F6AF27}",
    "{3627B5B0-07F9-4F34-9A0D-8F2057AC5FFD}", "{261D6EAB-5E01-438D-B9ED-5B16FC70D76B}",
    "{7CE1E4A2-475C-41B9-8537-7A17C42B2A4A}", "{954D7042-B1ED-4A7F-B019-28B3B2886600}",
    "{1A22B66F-426B-44A2-B940-8A27AC7B0D8A}", "{F4DA8780-DDEB-41FA-8744-40FCD5D9BB87}",
    "{1FC754FA-BD52-4766-9D93-C1AC4F94B227}", "{BE2BB50D-4458-460D-B8B9-823787153AD9}",
    "{9A20C4F3-15E9-4722-BC2B-7F3F5B156DB6}", "{EBC78C40-7555-4C94-8D92-9BA59340AB39}",
    "{A8795460-0590-4584-95A9-F1393B3868F3}",
};
constexpr const char* kGeneralSetText = "{1464EDA5-6A8F-11D1-9AA7-00A0C9223196}";
constexpr const char* kPinSetText = "{8C134960-51AD-11CF-878A-94F801C10000}";
constexpr const char* kAudioSetText = "{45FFAAA0-6E1B-11D0-BCF2-444553540000}";
constexpr const char* kAudioTypeText = "{73647561-0000-0010-8000-00AA00389B71}";
constexpr const char* kPcmText = "{00000001-0000-0010-8000-00AA00389B71}";
constexpr const char* kFloatText = "{00000003-0000-0010-8000-00AA00389B71}";
constexpr const char* kVideoTypeText = "{73646976-0000-0010-8000-00AA00389B71}";

// The texts passed here are constants of this file, so one that does not parse is a programming
// error and throws instead of becoming a failed request.
GUID GuidOf(const char* text)
{
    GUID guid{};
    if (!SimParseGuid(text, guid))
        throw std::logic_error("bad built-in GUID text");
    return guid;
}

GuidBytes BytesOf(const char* text)
{
    const GUID guid = GuidOf(text);
    GuidBytes bytes;
    std::memcpy(bytes.data(), &guid, 16);
    return bytes;
}

bool IsSet(const uint8_t* bytes, const char* text)
{
    const GuidBytes wanted = BytesOf(text);
    return std::memcmp(bytes, wanted.data(), 16) == 0;
}

std::optional<int32_t> DriverSetIndex(const uint8_t* bytes)
{
    for (int32_t i = 0; i < 13; ++i)
    {
        if (IsSet(bytes, kDriverSetTexts[i]))
            return i;
    }
    return std::nullopt;
}

// Copies instead of casting, since a request buffer need not be aligned for a 32-bit read. The
// caller must have checked that offset + 4 lies within the buffer.
uint32_t U32(const uint8_t* bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

void PutU32(uint8_t* bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes + offset, &value, 4);
}

// Checks the half-open range from..to, so (28, 32) covers bytes 28 to 31.
bool ZeroBytes(const uint8_t* bytes, size_t from, size_t to)
{
    return std::all_of(bytes + from, bytes + to, [](uint8_t b) { return b == 0; });
}

// Cuts the text at 255 characters. Device paths can be longer, so their log lines are joined as
// strings and do not pass through here.
std::string Format(const char* format, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// The registry's answer for a name: the zero-filled 260-character buffer, or
// a failed read when the name and its NUL do not fit.
std::optional<std::wstring> NameBuffer(const std::optional<std::wstring>& name)
{
    if (!name || name->size() + 1 > kKsNameBufferChars)
        return std::nullopt;
    // The result keeps the buffer's full length, so its size() says nothing of the name's length;
    // the name ends at the first NUL. An empty name gives an all-zero buffer, which differs from a
    // failed read.
    std::wstring buffer(kKsNameBufferChars, L'\0');
    std::copy(name->begin(), name->end(), buffer.begin());
    return buffer;
}
} // namespace

SimKsRange SimKsRange::Pcm(uint32_t size)
{
    return {GuidOf(kAudioTypeText), GuidOf(kPcmText), size};
}

SimKsRange SimKsRange::Float(uint32_t size)
{
    return {GuidOf(kAudioTypeText), GuidOf(kFloatText), size};
}

SimKsRange SimKsRange::NonAudio(uint32_t size)
{
    return {GuidOf(kVideoTypeText), GuidOf(kPcmText), size};
}

SimKsDevice SimKsDevice::Render(std::wstring path, std::optional<GUID> product)
{
    SimKsDevice device;
    device.path = std::move(path);
    device.product = product;
    SimKsPin pin;
    pin.ranges.push_back(SimKsRange::Pcm());
    device.pins.push_back(pin);
    return device;
}

// One request while it is decoded.
struct SimKsDriver::Call
{
    // Stays null until Control has matched the handle to a device; the handlers run only after
    // that and use it unchecked.
    State* state = nullptr;
    const uint8_t* in = nullptr;
    DWORD inSize = 0;
    uint8_t* out = nullptr;
    DWORD outSize = 0;
    DWORD written = 0;
    SimKsRequest request;

    // Leaves the result false, so Control reports zero bytes returned, and the line set here also
    // becomes the fault's text.
    void Malformed(const std::string& reason)
    {
        request.malformed = true;
        request.result = false;
        request.line = "malformed: " + reason;
    }
    // A well-formed request the driver answers or refuses.
    void Answer(bool ok, const std::string& line, const std::string& answer = std::string())
    {
        // A refusal drops the answer text and ends the line in " refused", so a caller can pass
        // the same line for both outcomes.
        request.result = ok;
        request.line = line + (ok ? answer : std::string(" refused"));
    }
};

// The returned index stays valid after RemoveDevice, which only sets a flag. Adding a device can
// move the stored ones, so references from Device() or ServedPath() must not be kept across this
// call.
size_t SimKsDriver::AddDevice(SimKsDevice device)
{
    State state;
    state.device = std::move(device);
    m_devices.push_back(std::move(state));
    return m_devices.size() - 1;
}

SimKsDriver::State& SimKsDriver::At(size_t device)
{
    if (device >= m_devices.size())
        throw std::out_of_range("no such simulated device");
    return m_devices[device];
}

const SimKsDriver::State& SimKsDriver::At(size_t device) const
{
    if (device >= m_devices.size())
        throw std::out_of_range("no such simulated device");
    return m_devices[device];
}

SimKsDevice& SimKsDriver::Device(size_t index)
{
    return At(index).device;
}

void SimKsDriver::RemoveDevice(size_t index)
{
    // The handles stay in the table, so a later request on one is still decoded: a well-formed one
    // is refused and a malformed one is still a fault.
    At(index).removed = true;
}

// Writes the store directly, without a log line and regardless of scripted failures. A get of a
// key that was neither seeded nor set is refused.
void SimKsDriver::Seed(size_t device, const SimKsKey& key, int32_t value)
{
    At(device).values[key] = value;
}

std::optional<int32_t> SimKsDriver::Value(size_t device, const SimKsKey& key) const
{
    const State& state = At(device);
    const auto found = state.values.find(key);
    if (found == state.values.end())
        return std::nullopt;
    return found->second;
}

// Lasts for both gets and sets of the key, unlike FailNext, which runs out.
void SimKsDriver::Refuse(size_t device, const SimKsKey& key)
{
    At(device).refused.insert(key);
}

void SimKsDriver::FailNext(size_t device, const SimKsKey& key, int times)
{
    // Replaces any failures still pending for the key instead of adding to them. Zero or a
    // negative count means none here, whereas a negative count in FailMethod means without end.
    At(device).failNext[key] = times;
}

void SimKsDriver::AnswerShort(size_t device, const SimKsKey& key, DWORD bytes)
{
    // Caps the count at 3, because 4 bytes would be a complete value: 9 becomes 3.
    At(device).shortAnswers[key] = std::min<DWORD>(bytes, 3);
}

void SimKsDriver::SetPeakLevels(size_t device, uint32_t node, std::vector<int32_t> levels)
{
    At(device).peaks[node] = std::move(levels);
}

int SimKsDriver::MethodCount(size_t device, uint32_t id) const
{
    // Counts well-formed calls whether they succeeded or failed; malformed ones are not counted.
    const State& state = At(device);
    const auto found = state.methodCounts.find(id);
    return found == state.methodCounts.end() ? 0 : found->second;
}

void SimKsDriver::FailMethod(size_t device, uint32_t id, int times)
{
    At(device).methodFailures[id] = times;
}

std::optional<std::wstring>& SimKsDriver::ServedPath(size_t device)
{
    return At(device).servedPath;
}

int SimKsDriver::OpenAttempts(size_t device) const
{
    return At(device).openAttempts;
}

size_t SimKsDriver::OpenHandles(size_t device) const
{
    return static_cast<size_t>(
        std::count_if(m_handles.begin(), m_handles.end(), [&](const auto& entry) { return entry.second == device; }));
}

std::vector<std::string> SimKsDriver::Lines() const
{
    // Merges the two logs. A media line stored with number i was made after i requests, so it goes
    // before request i. With one request and media lines numbered 0 and 1, the order is media,
    // request, media.
    std::vector<std::string> lines;
    size_t media = 0;
    // Runs one step past the last request, or the media lines made after it would be lost.
    for (size_t i = 0; i <= m_requests.size(); ++i)
    {
        for (; media < m_mediaLines.size() && m_mediaLines[media].first == i; ++media)
            lines.push_back(m_mediaLines[media].second);
        if (i < m_requests.size())
            lines.push_back(m_requests[i].line);
    }
    return lines;
}

// Decides whether a request on the key fails, and uses up one pending failure when it does. Call
// it at most once per request, or a single scripted failure would count twice.
bool SimKsDriver::TakeFailure(State& state, const SimKsKey& key)
{
    // Checked before the counter, so a removed device or a refused key leaves the pending failures
    // untouched.
    if (state.removed || state.refused.count(key) != 0)
        return true;
    const auto found = state.failNext.find(key);
    if (found == state.failNext.end() || found->second <= 0)
        return false;
    --found->second;
    return true;
}

bool SimKsDriver::EnumerateRenderInterfaces(bool withNames, std::vector<KsInterfaceInfo>& out)
{
    // Fails before anything is added, so the caller's list is unchanged. On success the entries
    // are appended to whatever the list already holds.
    if (m_failEnumeration)
        return false;
    for (const State& state : m_devices)
    {
        if (state.removed)
            continue;
        KsInterfaceInfo info;
        info.path = state.device.path;
        if (withNames)
        {
            info.friendlyName = NameBuffer(state.device.friendlyName);
            info.description = NameBuffer(state.device.description);
        }
        out.push_back(std::move(info));
    }
    return true;
}

HANDLE SimKsDriver::Open(const std::wstring& path)
{
    // Device paths name files, and the object manager compares them without
    // case.
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        State& state = m_devices[i];
        if (_wcsicmp(state.device.path.c_str(), path.c_str()) != 0)
            continue;
        // Counts failed opens as well, but only for a path that matches a device; an unknown path
        // leaves no count and no log line.
        ++state.openAttempts;
        // The first device with a matching path decides. If it is removed or set to fail, the
        // search stops, even when a later device has the same path.
        if (state.removed || state.device.openFails)
        {
            if (m_handleLog)
                m_mediaLines.emplace_back(m_requests.size(), "open " + std::to_string(i) + " fails");
            return INVALID_HANDLE_VALUE;
        }
        // Handle values only go up and are not handed out again, which lets m_closed tell a closed
        // handle from one that was never given.
        const HANDLE handle = reinterpret_cast<HANDLE>(m_nextHandle);
        m_nextHandle += kHandleStep;
        m_handles[handle] = i;
        if (m_handleLog)
            m_mediaLines.emplace_back(m_requests.size(), "open " + std::to_string(i) + " -> " + HandleName(handle));
        return handle;
    }
    return INVALID_HANDLE_VALUE;
}

std::string SimKsDriver::HandleName(HANDLE handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value < kFirstHandle || (value - kFirstHandle) % kHandleStep != 0)
        return "h?";
    // The first handle is h1: 0x5108 lies 8 past the first value, and 8 / 4 + 1 gives h3.
    return "h" + std::to_string((value - kFirstHandle) / kHandleStep + 1);
}

void SimKsDriver::Close(HANDLE handle)
{
    // Logged before the handle is checked, so a faulty close shows up in the lines too.
    if (m_handleLog)
        m_mediaLines.emplace_back(m_requests.size(), "close " + HandleName(handle));
    if (m_handles.erase(handle) == 0)
    {
        m_faults.push_back(m_closed.count(handle) ? "close of a closed handle" : "close of an unknown handle");
        return;
    }
    m_closed.insert(handle);
}

bool SimKsDriver::Control(HANDLE handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                          DWORD* returned)
{
    Call call;
    call.in = static_cast<const uint8_t*>(in);
    // A null input counts as zero bytes whatever size was passed, so Decode rejects it without
    // reading it.
    call.inSize = in ? inSize : 0;
    call.out = static_cast<uint8_t*>(out);
    call.outSize = outSize;
    call.request.code = code;
    // The input is copied before decoding, so the log keeps the bytes even if the caller reuses
    // the buffer.
    if (call.in)
        call.request.input.assign(call.in, call.in + call.inSize);
    call.request.outputSize = outSize;

    const auto found = m_handles.find(handle);
    // A request on a bad handle is not decoded. It is logged without a device and recorded as a
    // fault here, though its malformed flag stays false.
    if (found == m_handles.end())
    {
        call.request.line = "bad handle";
        m_faults.push_back(m_closed.count(handle) ? "bad handle: request on a closed handle"
                                                  : "bad handle: request on an unknown handle");
    }
    else
    {
        call.request.device = found->second;
        // Points into m_devices, so no device may be added while the request is being decoded.
        call.state = &m_devices[found->second];
        Decode(call);
        if (call.request.malformed)
            m_faults.push_back(call.request.line);
    }
    if (returned)
        *returned = call.request.result ? call.written : 0;
    // Added after the fault has been recorded, so fault texts carry no handle name and read the
    // same with the handle log on or off.
    if (m_handleLog && found != m_handles.end())
        call.request.line = HandleName(handle) + ": " + call.request.line;
    m_requests.push_back(call.request);
    return call.request.result;
}

void SimKsDriver::Decode(Call& call)
{
    // Each request starts with 24 bytes: the set identifier at 0, the id at 16 and the flags at
    // 20. Nothing may be read from the input before this check.
    if (call.inSize < 24)
        return call.Malformed(Format("input of %lu bytes", static_cast<unsigned long>(call.inSize)));
    if (call.outSize != 0 && !call.out)
        return call.Malformed("no output buffer");
    // Filled in before any handler runs, so the log entry of a request rejected later still shows
    // its id, flags and set.
    call.request.id = U32(call.in, 16);
    call.request.flags = U32(call.in, 20);
    call.request.setIndex = DriverSetIndex(call.in);
    if (call.request.code == kSimIoctlMethod)
        return DecodeMethod(call);
    if (call.request.code != kSimIoctlProperty)
        return call.Malformed(Format("control code 0x%lX", static_cast<unsigned long>(call.request.code)));
    if (IsSet(call.in, kGeneralSetText))
        return DecodeGeneral(call);
    if (IsSet(call.in, kPinSetText))
        return DecodePin(call);
    if (IsSet(call.in, kAudioSetText))
        return DecodeAudio(call);
    // A set the driver does not know is refused, not malformed, so asking for it leaves no fault.
    if (!call.request.setIndex)
        return call.Answer(false, "request on unknown set " + SimGuidText(call.in));
    // Must come before DecodeParameter, which accepts only 4-byte values and would report a path
    // request as malformed.
    if (*call.request.setIndex == 0 && call.request.id == 2)
        return DecodeDevicePath(call);
    DecodeParameter(call);
}

void SimKsDriver::DecodeMethod(Call& call)
{
    const uint32_t id = call.request.id;
    // An empty setIndex also compares unequal to 0, so a method on an unknown set is caught here
    // as well.
    if (call.request.setIndex != 0)
        return call.Malformed("method on set " + SimGuidText(call.in));
    if (call.inSize != 24 || call.request.flags != 1 || call.outSize != 0 || id > 1)
        return call.Malformed(Format("method %lu with %lu input bytes, flags %lu, %lu output bytes",
                                     static_cast<unsigned long>(id), static_cast<unsigned long>(call.inSize),
                                     static_cast<unsigned long>(call.request.flags),
                                     static_cast<unsigned long>(call.outSize)));
    State& state = *call.state;
    ++state.methodCounts[id];
    // A method with no script gets a new entry of 0, meaning no failure to come. A count of 2
    // fails the next two calls and lets the third succeed; a negative count is not lowered, so it
    // goes on failing.
    int& failures = state.methodFailures[id];
    bool fails = state.removed || failures < 0;
    if (failures > 0)
    {
        --failures;
        fails = true;
    }
    call.Answer(!fails, Format("method %lu", static_cast<unsigned long>(id)));
}

void SimKsDriver::DecodeGeneral(Call& call)
{
    if (call.request.id != 0 || call.request.flags != kGet || call.inSize != 24 || call.outSize != 72)
        return call.Malformed(Format("general property %lu, flags %lu, %lu output bytes",
                                     static_cast<unsigned long>(call.request.id),
                                     static_cast<unsigned long>(call.request.flags),
                                     static_cast<unsigned long>(call.outSize)));
    const State& state = *call.state;
    if (state.removed || !state.device.product)
        return call.Answer(false, "get component id");
    // Only the 16 bytes at offset 16 carry data; the rest of the 72-byte reply is zeroed so that
    // no old buffer content shows through.
    std::memset(call.out, 0, 72);
    std::memcpy(call.out + 16, &*state.device.product, 16);
    call.written = 72;
    call.Answer(true, "get component id", " -> " + SimGuidText(call.out + 16));
}

void SimKsDriver::DecodePin(Call& call)
{
    const uint32_t id = call.request.id;
    if (call.request.flags != kGet)
        return call.Malformed(Format("pin property %lu with flags %lu", static_cast<unsigned long>(id),
                                     static_cast<unsigned long>(call.request.flags)));
    const SimKsDevice& device = call.state->device;
    if (id == 1)
    {
        // The count concerns the whole device, so the request has no pin number and is just the
        // 24-byte header.
        if (call.inSize != 24 || call.outSize != 4)
            return call.Malformed("pin count request of the wrong size");
        if (call.state->removed || device.pinCountFails)
            return call.Answer(false, "get pin count");
        // A scripted count may exceed the pins that exist. With one pin and a reported count of 3,
        // requests for pins 1 and 2 are refused by the range check below.
        const uint32_t count = device.pinCount.value_or(static_cast<uint32_t>(device.pins.size()));
        PutU32(call.out, 0, count);
        call.written = 4;
        return call.Answer(true, "get pin count", Format(" -> %lu", static_cast<unsigned long>(count)));
    }
    const char* name = id == 2 ? "dataflow" : id == 7 ? "communication" : id == 3 ? "dataranges" : nullptr;
    if (!name)
        return call.Malformed(Format("pin property %lu", static_cast<unsigned long>(id)));
    const DWORD wantedOut = id == 3 ? kDataRangesSize : 4;
    // The pin number sits at 24 and the four bytes after it must be zero. The exact output size
    // checked here is what makes the writes below fit.
    if (call.inSize != 32 || !ZeroBytes(call.in, 28, 32) || call.outSize != wantedOut)
        return call.Malformed(Format("pin %s request of %lu bytes with %lu output bytes", name,
                                     static_cast<unsigned long>(call.inSize),
                                     static_cast<unsigned long>(call.outSize)));
    const uint32_t pinId = U32(call.in, 24);
    const std::string line = Format("get pin %lu %s", static_cast<unsigned long>(pinId), name);
    if (call.state->removed || pinId >= device.pins.size())
        return call.Answer(false, line);
    const SimKsPin& pin = device.pins[pinId];
    if (id != 3)
    {
        if (id == 2 ? pin.dataFlowFails : pin.communicationFails)
            return call.Answer(false, line);
        const uint32_t value = id == 2 ? pin.dataFlow : pin.communication;
        PutU32(call.out, 0, value);
        call.written = 4;
        return call.Answer(true, line, Format(" -> %lu", static_cast<unsigned long>(value)));
    }
    if (pin.rangesFail)
        return call.Answer(false, line);
    // The records start after two 32-bit fields, the total size at 0 and the record count at 4,
    // which are filled in once the total is known.
    size_t offset = 8;
    for (const SimKsRange& range : pin.ranges)
    {
        // A record takes at least 64 bytes, since both identifiers lie within the first 48.
        // Lengths of 88 and 40 put the records at 8 and 96 and end the reply at 160.
        const size_t step = std::max<size_t>(range.formatSize, kRangeHeader);
        // Refuses the whole reply instead of cutting it; written is still 0 at this point.
        if (offset + step > call.outSize)
            return call.Answer(false, line);
        std::memset(call.out + offset, 0, step);
        PutU32(call.out, offset, range.formatSize);
        std::memcpy(call.out + offset + 16, &range.major, 16);
        std::memcpy(call.out + offset + 32, &range.sub, 16);
        offset += step;
    }
    const uint32_t count = pin.declaredCount.value_or(static_cast<uint32_t>(pin.ranges.size()));
    PutU32(call.out, 0, static_cast<uint32_t>(offset));
    PutU32(call.out, 4, count);
    // Covers the real records only. Two 64-byte records with a declared count of 3 return 136
    // bytes, and the decoy goes to 136 to 199, outside the returned size.
    call.written = static_cast<DWORD>(offset);
    // Past the bytes returned: a client that reads beyond them finds PCM.
    if (pin.declaredCount && offset + kRangeHeader <= call.outSize)
    {
        const SimKsRange decoy = SimKsRange::Pcm();
        std::memset(call.out + offset, 0, kRangeHeader);
        PutU32(call.out, offset, decoy.formatSize);
        std::memcpy(call.out + offset + 16, &decoy.major, 16);
        std::memcpy(call.out + offset + 32, &decoy.sub, 16);
    }
    call.Answer(true, line, Format(" -> %lu", static_cast<unsigned long>(count)));
}

void SimKsDriver::DecodeAudio(Call& call)
{
    const uint32_t id = call.request.id;
    const uint32_t flags = call.request.flags;
    State& state = *call.state;
    if (id == kPeakMeterId)
    {
        // Node at 24 and channel at 32 are each followed by four bytes that must be zero, which
        // makes 40 bytes in all.
        if (call.inSize != 40 || flags != (kTopology | kGet) || !ZeroBytes(call.in, 28, 32) ||
            !ZeroBytes(call.in, 36, 40) || call.outSize != 4)
            return call.Malformed(Format("peak meter request of %lu bytes, flags 0x%lX",
                                         static_cast<unsigned long>(call.inSize), static_cast<unsigned long>(flags)));
        const uint32_t node = U32(call.in, 24);
        // Read as signed, so 0xFFFFFFFF becomes -1 and is refused by the test for negative
        // channels before it is used as an index.
        const int32_t channel = static_cast<int32_t>(U32(call.in, 32));
        const std::string line = Format("get node %lu id 37 channel %ld", static_cast<unsigned long>(node),
                                        static_cast<long>(channel));
        // Levels are kept per node outside the property store and skip TakeFailure, so Refuse and
        // FailNext do not affect them.
        const auto levels = state.peaks.find(node);
        if (state.removed || levels == state.peaks.end() || channel < 0 ||
            static_cast<size_t>(channel) >= levels->second.size())
            return call.Answer(false, line);
        const int32_t level = levels->second[static_cast<size_t>(channel)];
        PutU32(call.out, 0, static_cast<uint32_t>(level));
        call.written = 4;
        call.request.value = level;
        return call.Answer(true, line, Format(" -> %ld", static_cast<long>(level)));
    }
    if (id != kGeometryId || call.inSize != 32 || (flags != (kTopology | kGet) && flags != (kTopology | kSet)) ||
        !ZeroBytes(call.in, 28, 32) || call.outSize != 4)
        return call.Malformed(Format("audio property %lu of %lu bytes, flags 0x%lX", static_cast<unsigned long>(id),
                                     static_cast<unsigned long>(call.inSize), static_cast<unsigned long>(flags)));
    const uint32_t node = U32(call.in, 24);
    // From here a node property behaves like any other stored value, including scripted failures
    // and short answers.
    Parameter(call, SimKsKey::Node(id, node),
              Format("node %lu id %lu", static_cast<unsigned long>(node), static_cast<unsigned long>(id)));
}

void SimKsDriver::DecodeDevicePath(Call& call)
{
    State& state = *call.state;
    const SimKsKey key = SimKsKey::DevicePath();
    call.request.key = key;
    if (call.inSize != 24)
        return call.Malformed("device path request of the wrong size");
    if (call.request.flags == kSet)
    {
        // On a set, the path arrives in the output buffer; the input holds only the 24-byte
        // header.
        const size_t units = call.outSize / 2;
        std::wstring text(units, L'\0');
        if (units != 0)
            std::memcpy(text.data(), call.out, units * 2);
        // The first NUL must be the last unit: "ab" plus its NUL is 6 bytes, 3 units, with the NUL
        // found at 2. The test for zero units must stay ahead of back(), which is undefined on an
        // empty string.
        if (call.outSize % 2 != 0 || units == 0 || text.back() != L'\0' || text.find(L'\0') != units - 1)
            return call.Malformed("device path without exactly one closing NUL");
        text.pop_back();
        // Overwrites the buffer after the text was copied out and before a failure is decided, so
        // a refused set changes the caller's buffer too. The stored path is unaffected.
        if (state.device.scribbleOnPathSet)
        {
            const std::wstring& scribble = *state.device.scribbleOnPathSet;
            std::memcpy(call.out, scribble.data(), std::min(scribble.size(), units) * 2);
        }
        const std::string line = "set device path \"" + WideToUtf8(text) + "\"";
        if (TakeFailure(state, key))
            return call.Answer(false, line);
        state.servedPath = text;
        return call.Answer(true, line);
    }
    if (call.request.flags != kGet || call.outSize != kDevicePathGetSize)
        return call.Malformed(Format("device path request with flags %lu and %lu output bytes",
                                     static_cast<unsigned long>(call.request.flags),
                                     static_cast<unsigned long>(call.outSize)));
    // With no path stored, the test stops before TakeFailure, so such a get does not use up a
    // pending failure.
    if (!state.servedPath || TakeFailure(state, key))
        return call.Answer(false, "get device path");
    const std::wstring& path = *state.servedPath;
    // A path of 512 units or more fills the buffer and gets no closing NUL. A path of 3 units
    // returns 8 bytes, NUL included.
    const size_t units = std::min<size_t>(path.size(), kDevicePathGetSize / 2);
    std::memcpy(call.out, path.data(), units * 2);
    if (units < kDevicePathGetSize / 2)
        call.out[units * 2] = call.out[units * 2 + 1] = 0;
    call.written = static_cast<DWORD>(std::min<size_t>((units + 1) * 2, kDevicePathGetSize));
    call.Answer(true, "get device path", " -> \"" + WideToUtf8(path.substr(0, units)) + "\"");
}

void SimKsDriver::DecodeParameter(Call& call)
{
    const int32_t set = *call.request.setIndex;
    const uint32_t id = call.request.id;
    if (call.request.flags != kGet && call.request.flags != kSet)
        return call.Malformed(Format("flags %lu", static_cast<unsigned long>(call.request.flags)));
    // Applies to both directions: a set carries its value in the output buffer, where a get
    // receives it.
    if (call.outSize != 4)
        return call.Malformed(Format("output of %lu bytes", static_cast<unsigned long>(call.outSize)));
    const std::string head = Format("%ld id %lu", static_cast<long>(set), static_cast<unsigned long>(id));
    // The input size selects how the value is addressed, and each form has its own kind of key. A
    // value stored through the 24-byte form is therefore not found through the 40-byte one, even
    // with the same set and id.
    switch (call.inSize)
    {
    case 24:
        return Parameter(call, SimKsKey::Plain(set, id), head);
    case 32:
        // These ids take a 16-bit word at 24, so the zero check starts at 26, right after it.
        if (id == 4 || id == 7 || id == 16 || id == 21)
        {
            if (!ZeroBytes(call.in, 26, 32))
                return call.Malformed("word request with reserved bytes set");
            const uint16_t word = static_cast<uint16_t>(U32(call.in, 24) & 0xFFFF);
            return Parameter(call, SimKsKey::Word(set, id, word), head + Format(" word %u", word));
        }
        // This id takes a single 32-bit index at 24 and is accepted with an index only in this
        // 32-byte form.
        if (id == 13)
        {
            if (!ZeroBytes(call.in, 28, 32))
                return call.Malformed("index request with reserved bytes set");
            const uint32_t first = U32(call.in, 24);
            return Parameter(call, SimKsKey::Index13(set, id, first),
                             head + Format(" index %lu", static_cast<unsigned long>(first)));
        }
        return call.Malformed(Format("32-byte request for id %lu", static_cast<unsigned long>(id)));
    case 40:
    {
        if (id == 13)
            return call.Malformed("40-byte request for id 13");
        // Two 32-bit indexes, at 24 and 32, each followed by four bytes that must be zero.
        if (!ZeroBytes(call.in, 28, 32) || !ZeroBytes(call.in, 36, 40))
            return call.Malformed("index request with reserved bytes set");
        const uint32_t first = U32(call.in, 24);
        const uint32_t second = U32(call.in, 32);
        return Parameter(call, SimKsKey::Index(set, id, first, second),
                         head + Format(" index %lu %lu", static_cast<unsigned long>(first),
                                       static_cast<unsigned long>(second)));
    }
    default:
        return call.Malformed(Format("input of %lu bytes", static_cast<unsigned long>(call.inSize)));
    }
}

void SimKsDriver::Parameter(Call& call, const SimKsKey& key, const std::string& what)
{
    State& state = *call.state;
    call.request.key = key;
    // Tests the bit instead of the whole value, because node requests carry the topology flag as
    // well.
    const bool isSet = (call.request.flags & kSet) != 0;
    if (isSet)
    {
        const int32_t value = static_cast<int32_t>(U32(call.out, 0));
        // Recorded before the failure check, so the log shows the value a refused set tried to
        // write, while the store keeps the old one.
        call.request.value = value;
        const std::string line = "set " + what + Format(" = %ld", static_cast<long>(value));
        if (TakeFailure(state, key))
            return call.Answer(false, line);
        state.values[key] = value;
        call.written = 4;
        return call.Answer(true, line);
    }
    const auto stored = state.values.find(key);
    // TakeFailure comes first, so a get of a missing key still uses up a pending failure.
    if (TakeFailure(state, key) || stored == state.values.end())
        return call.Answer(false, "get " + what);
    const auto shortAnswer = state.shortAnswers.find(key);
    if (shortAnswer != state.shortAnswers.end())
    {
        const uint32_t bytes = static_cast<uint32_t>(stored->second);
        // Copies only the first 0 to 3 bytes and leaves the rest of the caller's buffer as it was.
        // On little-endian Windows, 0x01020304 cut to 2 bytes gives 04 03. The logged request gets
        // no value, since none was fully answered.
        std::memcpy(call.out, &bytes, shortAnswer->second);
        call.written = shortAnswer->second;
        return call.Answer(true, "get " + what,
                           Format(" -> %lu bytes", static_cast<unsigned long>(shortAnswer->second)));
    }
    PutU32(call.out, 0, static_cast<uint32_t>(stored->second));
    call.written = 4;
    call.request.value = stored->second;
    call.Answer(true, "get " + what, Format(" -> %ld", static_cast<long>(stored->second)));
}

bool SimKsDriver::ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs)
{
    // Counted before the availability check, so failed listings are included.
    ++m_dsoundListings;
    if (m_dsoundUnavailable)
        return false;
    // Appends to the caller's list and keeps what it already holds.
    pairs.insert(pairs.end(), m_dsoundPairs.begin(), m_dsoundPairs.end());
    return true;
}
