#pragma once
// SimKsDriver: a simulated kernel-streaming driver behind IKsDeviceIo, for
// tests and ksprobe; never linked into a shipped program.
//
// It decodes every request from its raw bytes by the driver's own offsets,
// with its own copy of the set GUIDs, so a request our code builds wrongly
// is caught here instead of agreeing with itself. Whatever it cannot decode
// is malformed and listed in Faults(); every kernel test ends with Faults()
// empty. Single-threaded, like its callers.

#include <windows.h>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KsDeviceIo.h"
#include "NuvKernelDirectSound.h"
#include "SimKsMedia.h"

struct SimKsRange
{
    GUID major{};
    GUID sub{};
    // The record's length; records longer than 64 bytes are zero after the
    // header. A record's bytes in the reply are max(formatSize, 64), so a
    // FormatSize below 64 (no real driver sends one) still leaves the next
    // record whole.
    uint32_t formatSize = 64;

    static SimKsRange Pcm(uint32_t size = 64);
    static SimKsRange Float(uint32_t size = 64);
    // A video range with the PCM subtype: only the major format tells it apart.
    static SimKsRange NonAudio(uint32_t size = 64);
};

struct SimKsPin
{
    uint32_t dataFlow = 1;
    uint32_t communication = 1;
    std::vector<SimKsRange> ranges;
    bool dataFlowFails = false;
    bool communicationFails = false;
    bool rangesFail = false;
    // A Count above the real records: the bytes returned cover only the real
    // ones, and a PCM decoy record is written just after them.
    std::optional<uint32_t> declaredCount;
};

struct SimKsDevice
{
    std::wstring path;
    std::optional<std::wstring> friendlyName;
    std::optional<std::wstring> description;
    // Absent: the component-id request fails.
    std::optional<GUID> product;
    bool openFails = false;
    bool pinCountFails = false;
    // The pin count it reports; absent: pins.size(). Only the listed pins
    // are served, every other pin request is refused.
    std::optional<uint32_t> pinCount;
    std::vector<SimKsPin> pins;
    // A driver may write into the output buffer of a set: the device-path
    // set has its buffer overwritten with this text (units up to the
    // buffer's size) once it has been read.
    std::optional<std::wstring> scribbleOnPathSet;

    // One PCM render sink pin.
    static SimKsDevice Render(std::wstring path, std::optional<GUID> product = std::nullopt);
};

// One stored property of a device.
struct SimKsKey
{
    enum class Kind
    {
        Plain,
        Word,
        Index,
        Index13,
        Node,
        DevicePath,
    };
    Kind kind = Kind::Plain;
    int32_t set = 0; // kernel technology id 0-12; -1 for the Audio set
    uint32_t id = 0;
    uint32_t first = 0; // word, first index or node
    uint32_t second = 0;

    static SimKsKey Plain(int32_t set, uint32_t id) { return {Kind::Plain, set, id, 0, 0}; }
    static SimKsKey Word(int32_t set, uint32_t id, uint16_t word) { return {Kind::Word, set, id, word, 0}; }
    static SimKsKey Index(int32_t set, uint32_t id, uint32_t first, uint32_t second)
    {
        return {Kind::Index, set, id, first, second};
    }
    static SimKsKey Index13(int32_t set, uint32_t id, uint32_t first) { return {Kind::Index13, set, id, first, 0}; }
    static SimKsKey Node(uint32_t id, uint32_t node) { return {Kind::Node, -1, id, node, 0}; }
    static SimKsKey DevicePath() { return {Kind::DevicePath, 0, 2, 0, 0}; }

    auto operator<=>(const SimKsKey&) const = default;
};

struct SimKsRequest
{
    static constexpr size_t npos = static_cast<size_t>(-1);

    size_t device = npos; // npos for a bad handle
    DWORD code = 0;
    std::vector<uint8_t> input;
    DWORD outputSize = 0;
    // Decoded fields, as far as the request could be read.
    std::optional<int32_t> setIndex; // 0-12 for the driver's sets
    uint32_t id = 0;
    uint32_t flags = 0;
    std::optional<SimKsKey> key;
    std::optional<int32_t> value; // sent on a set, answered on a get
    bool malformed = false;
    bool result = false;
    std::string line;
};

// It also serves DirectSound's description pairs (INuvDirectSoundList), which
// name the render devices.
class SimKsDriver final : public IKsDeviceIo, public INuvDirectSoundList
{
public:
    SimKsDriver() = default;
    SimKsDriver(const SimKsDriver&) = delete;
    SimKsDriver& operator=(const SimKsDriver&) = delete;

    // The waveOut devices, endpoints and mixers of the scene; its calls are
    // lines of Lines() among the driver's requests.
    SimKsMedia& Media() { return m_media; }
    // Also hands each media line, as it is made, to sink (null: none); a tool
    // prints them while a modal loop runs.
    void SetMediaLineSink(SimKsMedia::LineSink sink) { m_mediaSink = std::move(sink); }

    // Devices, in enumeration order.
    size_t AddDevice(SimKsDevice device);
    SimKsDevice& Device(size_t index);
    size_t DeviceCount() const { return m_devices.size(); }
    // Takes the device out of the enumeration; its open handles then fail
    // every request.
    void RemoveDevice(size_t index);
    void FailEnumeration(bool fail) { m_failEnumeration = fail; }

    // Property store.
    void Seed(size_t device, const SimKsKey& key, int32_t value);
    std::optional<int32_t> Value(size_t device, const SimKsKey& key) const;
    void Refuse(size_t device, const SimKsKey& key);
    void FailNext(size_t device, const SimKsKey& key, int times);
    // A get of the key succeeds with only the first bytes of its value
    // returned (0 to 3), the rest of the caller's buffer untouched; a set is
    // taken as usual.
    void AnswerShort(size_t device, const SimKsKey& key, DWORD bytes);

    // Peak meters: channels 0 to n-1 of the node answer.
    void SetPeakLevels(size_t device, uint32_t node, std::vector<int32_t> levels);
    // Driver methods 0 and 1: how often each was received, and failures to
    // come (-1: always).
    int MethodCount(size_t device, uint32_t id) const;
    void FailMethod(size_t device, uint32_t id, int times);
    // The render device path the driver serves.
    std::optional<std::wstring>& ServedPath(size_t device);

    // Handles.
    int OpenAttempts(size_t device) const;
    size_t OpenHandles() const { return m_handles.size(); }
    size_t OpenHandles(size_t device) const;

    // With the handle log on, opens and closes are lines of Lines() too, and
    // each request line names its handle: "open 3 -> h1", "open 3 fails",
    // "close h1", "h1: method 0". Handles count from 1 in opening order.
    void SetHandleLog(bool on) { m_handleLog = on; }
    static std::string HandleName(HANDLE handle);

    // The request log.
    const std::vector<SimKsRequest>& Requests() const { return m_requests; }
    void ClearRequests()
    {
        m_requests.clear();
        m_mediaLines.clear();
    }
    std::vector<std::string> Lines() const;
    // Malformed requests, requests on unknown or closed handles, and closes
    // of such handles.
    std::vector<std::string> Faults() const { return m_faults; }

    // DirectSound's {interface path, description} pairs, in its enumeration
    // order; while unavailable, a listing fails and gives none.
    std::vector<NuvDirectSoundDescription>& DirectSoundPairs() { return m_dsoundPairs; }
    void SetDirectSoundUnavailable(bool unavailable) { m_dsoundUnavailable = unavailable; }
    // How often DirectSound was asked for its pairs.
    int DirectSoundListings() const { return m_dsoundListings; }

    // Adds the scene's devices; on an error ("line N: ...") nothing is added.
    bool LoadScene(const std::string& text, std::string& error);

    // IKsDeviceIo
    bool EnumerateRenderInterfaces(bool withNames, std::vector<KsInterfaceInfo>& out) override;
    HANDLE Open(const std::wstring& path) override;
    void Close(HANDLE handle) override;
    bool Control(HANDLE handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override;

    // INuvDirectSoundList
    bool ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs) override;

private:
    struct State
    {
        SimKsDevice device;
        bool removed = false;
        std::map<SimKsKey, int32_t> values;
        std::set<SimKsKey> refused;
        std::map<SimKsKey, int> failNext;
        std::map<SimKsKey, DWORD> shortAnswers;
        std::map<uint32_t, std::vector<int32_t>> peaks;
        std::map<uint32_t, int> methodCounts;
        std::map<uint32_t, int> methodFailures;
        std::optional<std::wstring> servedPath;
        int openAttempts = 0;
    };
    struct Call;

    State& At(size_t device);
    const State& At(size_t device) const;
    bool TakeFailure(State& state, const SimKsKey& key);
    void Decode(Call& call);
    void DecodeMethod(Call& call);
    void DecodeGeneral(Call& call);
    void DecodePin(Call& call);
    void DecodeAudio(Call& call);
    void DecodeDevicePath(Call& call);
    void DecodeParameter(Call& call);
    void Parameter(Call& call, const SimKsKey& key, const std::string& what);

    std::vector<State> m_devices;
    std::map<HANDLE, size_t> m_handles;
    std::set<HANDLE> m_closed;
    uintptr_t m_nextHandle = 0x5100;
    bool m_failEnumeration = false;
    std::vector<NuvDirectSoundDescription> m_dsoundPairs;
    bool m_dsoundUnavailable = false;
    int m_dsoundListings = 0;
    std::vector<SimKsRequest> m_requests;
    std::vector<std::string> m_faults;
    // Each media line (and with the handle log, each open and close) with
    // the number of requests made before it.
    std::vector<std::pair<size_t, std::string>> m_mediaLines;
    SimKsMedia::LineSink m_mediaSink;
    bool m_handleLog = false;
    SimKsMedia m_media{[this](const std::string& line) {
        m_mediaLines.emplace_back(m_requests.size(), line);
        if (m_mediaSink)
            m_mediaSink(line);
    }};
};

// The standard scene: two render devices a user chooses from, a capture
// device on the same bus, and the driver's own Sound and Voice devices.
const char* SimKsStandardScene();
