// Scene texts for the simulated driver: one statement per line.
//
//   device <path>            starts a device; the rest of the line is the path
//   friendly <text>          its FriendlyName
//   description <text>       its device description
//   product <{GUID}>         the Product GUID of its component id
//   open-fails               CreateFileW fails on it
//   pin-count <n>            the pin count it reports (0 to 4294967295);
//                            only the pins listed are served
//   pin <flow> <comm> <range>...   flow in|out|n, comm none|sink|source|both|n,
//                            range pcm|float|other[:FormatSize], or the single
//                            word fail (the data-ranges request fails)
//   value <set 0-12> <id> <value>  a stored plain property
//   peak <node> <level>...   peak levels of channels 0 to n-1
//   served <path>            the render device path the driver serves
//   dsound <interface path> <description...>   a DirectSound pair, in order;
//                            global, allowed anywhere, before any device too
//
// and the media statements of SimKsMedia.h (waveout, endpoint, mixer,
// version), which belong to no device.
//
// '#' starts a comment line; blank lines are ignored.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>

#include "NuvUTSControl.h"
#include "SimKsDriver.h"
#include "SimKsText.h"

namespace
{
// Turns scene text into simulated devices and media, in two stages. LoadScene cuts the text into
// lines and hands each one to SimKsMedia or to Statement, which both collect into local
// containers; the driver is changed only after the last line has been read, so a bad line leaves
// it as it was. Device statements apply to the device started last, and values, peaks and served
// paths carry that device's index within the scene, which LoadScene shifts by the number of
// devices already present. The rest converts GUIDs to and from text and supplies the standard
// scene that tests share.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accumulates the digits from the left, so "1A" gives 1 * 16 + 10 = 26. There is no bounds check:
// the caller must know that at + digits lies within text, as SimParseGuid does from its length
// test. On failure value holds the digits read so far.
bool ReadHex(std::string_view text, size_t at, size_t digits, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i)
    {
        const int digit = HexDigit(text[at + i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return true;
}

// The whole word must be a decimal number: "12x" stops the conversion at 'x' and is refused. The
// result is written to value before the range is tested, so callers must not use it after a false
// return.
bool ReadNumber(const std::string& word, long long low, long long high, long long& value)
{
    // Without this test an empty word would pass as 0, because strtoll converts nothing and leaves
    // end on the terminator.
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// '\r' is among the stripped characters so that texts with CRLF line ends read the same as those
// with LF alone.
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Splits at the first colon: "pcm:88" gives kind "pcm" and size 88, while plain "pcm" keeps the
// default of 64. The range is assigned only when both parts are good.
bool ParseRange(const std::string& word, SimKsRange& range)
{
    const size_t colon = word.find(':');
    // Without a colon the count is npos, which takes the whole word.
    const std::string kind = word.substr(0, colon);
    uint32_t size = 64;
    if (colon != std::string::npos)
    {
        long long value = 0;
        // "pcm:" leaves an empty word here and is refused; it does not fall back to the default
        // size.
        if (!ReadNumber(word.substr(colon + 1), 0, 16384, value))
            return false;
        size = static_cast<uint32_t>(value);
    }
    if (kind == "pcm")
        range = SimKsRange::Pcm(size);
    else if (kind == "float")
        range = SimKsRange::Float(size);
    else if (kind == "other")
        range = SimKsRange::NonAudio(size);
    else
        return false;
    return true;
}

// One statement into the scene being read; an error text on failure.
std::string Statement(const std::string& word, const std::string& rest, std::vector<SimKsDevice>& devices,
                      std::vector<std::pair<SimKsKey, int32_t>>& values,
                      std::vector<std::pair<uint32_t, std::vector<int32_t>>>& peaks,
                      std::vector<size_t>& owners, std::vector<NuvDirectSoundDescription>& dsound,
                      std::vector<std::pair<size_t, std::wstring>>& served)
{
    // Handled ahead of the device check below, since a DirectSound pair belongs to no device and
    // may come before the first one.
    if (word == "dsound")
    {
        // The caller has trimmed rest, so the first blank ends the path and everything after it,
        // inner blanks included, is the description. No blank means an empty description.
        const size_t space = rest.find_first_of(" \t");
        if (rest.empty())
            return "dsound needs an interface path";
        const std::string path = rest.substr(0, space);
        const std::string description = space == std::string::npos ? std::string() : Trim(rest.substr(space));
        dsound.push_back({Utf8ToWide(path), Utf8ToWide(description)});
        return std::string();
    }
    if (word == "device")
    {
        if (rest.empty())
            return "device without a path";
        SimKsDevice device;
        device.path = Utf8ToWide(rest);
        devices.push_back(std::move(device));
        return std::string();
    }
    // Tested before the device check, so a misspelt word is reported as unknown even ahead of the
    // first device. The chain below relies on it too: its last branch takes whatever is left to be
    // "peak", so a new statement needs an entry here and a branch of its own.
    static const char* const kKnown[] = {"friendly", "description", "product", "open-fails", "pin-count", "pin",
                                         "value", "peak", "served"};
    if (std::find(std::begin(kKnown), std::end(kKnown), word) == std::end(kKnown))
        return "unknown statement \"" + word + "\"";
    if (devices.empty())
        return "\"" + word + "\" before the first device";
    // Stays valid to the end of the call because nothing below adds to devices.
    SimKsDevice& device = devices.back();
    std::istringstream words(rest);
    if (word == "friendly")
        device.friendlyName = Utf8ToWide(rest);
    else if (word == "description")
        device.description = Utf8ToWide(rest);
    else if (word == "product")
    {
        GUID product{};
        if (!SimParseGuid(rest, product))
            return "bad GUID \"" + rest + "\"";
        device.product = product;
    }
    else if (word == "served")
    {
        if (rest.empty())
            return "served needs a path";
        // Stored as an index into this scene's devices, because the device has no place in the
        // driver until the whole scene is committed.
        served.emplace_back(devices.size() - 1, Utf8ToWide(rest));
    }
    else if (word == "open-fails")
    {
        if (!rest.empty())
            return "open-fails takes nothing";
        device.openFails = true;
    }
    else if (word == "pin-count")
    {
        long long count = 0;
        if (!ReadNumber(rest, 0, 0xFFFFFFFF, count))
            return "pin-count needs a number from 0 to 4294967295";
        device.pinCount = static_cast<uint32_t>(count);
    }
    else if (word == "pin")
    {
        std::string flow, communication, range;
        if (!(words >> flow >> communication))
            return "pin needs a data flow and a communication";
        SimKsPin pin;
        long long number = 0;
        // The two names stand for 1 and 2; a number is stored as given, so a scene can also
        // describe a pin with any other 32-bit data flow.
        if (flow == "in")
            pin.dataFlow = 1;
        else if (flow == "out")
            pin.dataFlow = 2;
        else if (ReadNumber(flow, 0, 0xFFFFFFFF, number))
            pin.dataFlow = static_cast<uint32_t>(number);
        else
            return "bad data flow \"" + flow + "\"";
        static const char* const kCommunication[] = {"none", "sink", "source", "both"};
        const auto named = std::find(std::begin(kCommunication), std::end(kCommunication), communication);
        // The position in the table is the stored value: none is 0, sink 1, source 2 and both 3.
        // The order of the names must therefore not change.
        if (named != std::end(kCommunication))
            pin.communication = static_cast<uint32_t>(named - std::begin(kCommunication));
        else if (ReadNumber(communication, 0, 0xFFFFFFFF, number))
            pin.communication = static_cast<uint32_t>(number);
        else
            return "bad communication \"" + communication + "\"";
        std::vector<std::string> ranges;
        while (words >> range)
            ranges.push_back(range);
        // "fail" counts only as the single word after the communication. In "pcm fail" it goes to
        // ParseRange and makes the statement a bad range. No words at all give a pin with an empty
        // range list.
        if (ranges.size() == 1 && ranges[0] == "fail")
            pin.rangesFail = true;
        else
        {
            for (const std::string& text : ranges)
            {
                SimKsRange parsed;
                if (!ParseRange(text, parsed))
                    return "bad range \"" + text + "\"";
                pin.ranges.push_back(parsed);
            }
        }
        device.pins.push_back(std::move(pin));
    }
    else if (word == "value")
    {
        std::string set, id, value, extra;
        long long s = 0, i = 0, v = 0;
        // Exactly three words are wanted, so a successful read of a fourth is an error. "value 7 5
        // 10" stores 10 under set 7, id 5.
        if (!(words >> set >> id >> value) || (words >> extra) || !ReadNumber(set, 0, 12, s) ||
            !ReadNumber(id, 0, 0xFFFFFFFF, i) || !ReadNumber(value, INT32_MIN, INT32_MAX, v))
            return "value needs a set 0-12, an id and a 32-bit value";
        values.emplace_back(SimKsKey::Plain(static_cast<int32_t>(s), static_cast<uint32_t>(i)),
                            static_cast<int32_t>(v));
        // Pushed together with the value, so that entry i of both vectors belongs together when
        // LoadScene seeds the driver.
        owners.push_back(devices.size() - 1);
    }
    else // peak
    {
        std::string node, level;
        long long n = 0, l = 0;
        if (!(words >> node) || !ReadNumber(node, 0, 0xFFFFFFFF, n))
            return "peak needs a node";
        // The position is the channel: "peak 3 100 200" gives node 3 the level 100 on channel 0
        // and 200 on channel 1. A node without levels is accepted with an empty list.
        std::vector<int32_t> levels;
        while (words >> level)
        {
            if (!ReadNumber(level, INT32_MIN, INT32_MAX, l))
                return "bad level \"" + level + "\"";
            levels.push_back(static_cast<int32_t>(l));
        }
        peaks.emplace_back(static_cast<uint32_t>(n), std::move(levels));
        owners.push_back(devices.size() - 1);
    }
    return std::string();
}
} // namespace

// The length test comes first and keeps every later read inside the text; the braces and dashes
// are checked at fixed positions, the digits by ReadHex. A failure leaves out unchanged, as the
// result is built in a local.
bool SimParseGuid(std::string_view text, GUID& out)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    uint64_t value = 0;
    GUID guid{};
    if (!ReadHex(text, 1, 8, value))
        return false;
    guid.Data1 = static_cast<uint32_t>(value);
    if (!ReadHex(text, 10, 4, value))
        return false;
    guid.Data2 = static_cast<uint16_t>(value);
    if (!ReadHex(text, 15, 4, value))
        return false;
    guid.Data3 = static_cast<uint16_t>(value);
    // Text positions of the eight last bytes. The step from 22 to 25 passes over the dash at 24.
    static const size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i)
    {
        if (!ReadHex(text, kByteAt[i], 2, value))
            return false;
        guid.Data4[i] = static_cast<uint8_t>(value);
    }
    out = guid;
    return true;
}

// Reads sizeof(GUID), 16 bytes, from the pointer, which needs no alignment because the bytes are
// copied into a GUID first.
std::string SimGuidText(const uint8_t* bytes)
{
    GUID guid;
    std::memcpy(&guid, bytes, sizeof(guid));
    // The text takes 38 characters and a terminator, 39 in all.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// All or nothing: on failure error names the line and the driver keeps its state. On success the
// scene is added to what earlier scenes left there.
bool SimKsDriver::LoadScene(const std::string& text, std::string& error)
{
    std::vector<SimKsDevice> devices;
    std::vector<std::pair<SimKsKey, int32_t>> values;
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> peaks;
    // Two lists, because values and peaks are counted separately and each entry is matched to its
    // owner by position.
    std::vector<size_t> valueOwners, peakOwners;
    std::vector<NuvDirectSoundDescription> dsound;
    std::vector<std::pair<size_t, std::wstring>> served;
    SimKsMediaScene media;
    std::istringstream lines(text);
    std::string line;
    for (size_t number = 1; std::getline(lines, line); ++number)
    {
        // Trimmed before the tests, so an indented '#' still starts a comment and a line of blanks
        // counts as empty.
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        // Words other than "value" are handed the peak list, but only "peak" adds to it.
        std::vector<size_t>& owners = word == "value" ? valueOwners : peakOwners;
        const std::string problem = SimKsMedia::IsStatement(word)
                                        ? SimKsMedia::ParseStatement(word, rest, media)
                                        : Statement(word, rest, devices, values, peaks, owners, dsound, served);
        if (!problem.empty())
        {
            // number also counts comments and blank lines, so it is the line's place in the text
            // as written.
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    // Must be taken before the devices are added. With two devices already in the driver, first is
    // 2 and the scene's device 1 becomes device 3.
    const size_t first = m_devices.size();
    for (SimKsDevice& device : devices)
        AddDevice(std::move(device));
    // Runs after the adding, since the values, peaks and paths refer to devices by their index in
    // the driver.
    for (size_t i = 0; i < values.size(); ++i)
        Seed(first + valueOwners[i], values[i].first, values[i].second);
    for (size_t i = 0; i < peaks.size(); ++i)
        SetPeakLevels(first + peakOwners[i], peaks[i].first, std::move(peaks[i].second));
    for (auto& [owner, path] : served)
        ServedPath(first + owner) = std::move(path);
    m_dsoundPairs.insert(m_dsoundPairs.end(), dsound.begin(), dsound.end());
    m_media.Add(std::move(media));
    error.clear();
    return true;
}

// Tests address these devices and endpoints by position, for example device 3 as the Sound device
// and endpoint 1 as the speakers', so inserting or reordering entries breaks them. The '#' lines
// inside the literal are part of the scene and are skipped by LoadScene; being a raw string, it
// needs no doubled backslashes.
const char* SimKsStandardScene()
{
    return R"(# The standard scene: two render devices a user chooses from, a capture
# device beside the first, and the driver's own Sound and Voice devices on a
# bus with no bus word.
device \\?\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\speaker
friendly Speakers (HD Audio)
pin in sink pcm

device \\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\global
description USB Audio Device
pin in sink pcm:88

# DirectSound names the two through their audio-category paths, in lower case.
dsound \\?\hdaudio#func_01&ven_0f0f&dev_0001#4&2a7e&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\speaker Speakers (HD Audio)
dsound \\?\USB#VID_0F0F&PID_0002&MI_00#6&1C2D&0&0000#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\GLOBAL USB Audio Device

device \\?\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\mic
friendly Microphone
pin out sink pcm

device \\?\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\wave
friendly Aurel Sound
pin in sink pcm
product {63BC331B-0DC7-441F-8590-2EA9319629B3}
# A 10-band equaliser.
value 7 5 10

device \\?\ROOT#MEDIA#0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\wave
friendly Aurel Voice
pin in sink pcm
product {2B363ABE-5059-45FE-B2C2-F49BC6E5E5FE}

# The media of one selection: waveOut 1 plays through the Sound device; the
# endpoints carry their devices' paths in another category, as Windows has
# them; the first device's endpoint is low and muted, the second's is not;
# the mixer is named like the first device.
waveout -
waveout {63BC331B-0DC7-441F-8590-2EA9319629B3}
endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000004} 1.00 0 {2}.\\?\root#media#0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\wave
endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000001} 0.50 1 {2}.\\?\hdaudio#func_01&ven_0f0f&dev_0001#4&2a7e&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\speaker
endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000002} 0.90 0 {2}.\\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\global
mixer 0x1000 1 Speakers (HD Audio)
)";
}
