/*
 * Finds the customer's codec among the present audio devices and turns its subsystem id and LCD
 * code into a preset prefix, using the first code-table row that matches. IdentifyModelWithProbe
 * holds these rules and reaches the hardware only through the probe passed to it; IdentifyModel
 * gives it the SetupAPI one. The device has to be probed before the LCD property is read, because
 * that read opens the path the probe leaves in the record. The model table and the override are
 * function-local statics shared by the free functions, so a forced name has to be set before
 * identification runs.
 */
#include "NuvModelIdentification.h"

#include <winioctl.h>
#include <setupapi.h>
#include <ks.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "NuvApoTreeKey.h"
#include "NuvScopedWin.h"
#include "NuvWriteApoValue.h"

namespace
{
// {6994AD04-93EF-11D0-A3CC-00A0C9223196}
constexpr GUID kKsCategoryAudio = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// {4D36E96C-E325-11CE-BFC1-08002BE10318}
constexpr GUID kDevClassMedia = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// KsGetDword uses this id for every call; its caller chooses only the property set.
constexpr ULONG kLcdPropertyId = 46;

// The Sound edition key, whatever edition runs: support looks there.
constexpr wchar_t kSoundEditionKey[] = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";

// SetupDiGetClassDevsW reports failure with INVALID_HANDLE_VALUE rather than null, so that is the
// empty state; null is rejected too.
struct DevInfoTraits
{
    using Handle = HDEVINFO;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Handle h) { ::SetupDiDestroyDeviceInfoList(h); }
};
using ScopedDevInfo = nuv::ScopedHandleT<DevInfoTraits>;

// Converts one UTF-16 unit at a time under the current C locale, so the length stays the same.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// "%04X": at least four upper-case hex digits.
std::wstring Hex4(uint32_t value)
{
    // A 32-bit value needs at most eight digits, so twelve elements hold it with its terminator.
    // 10 gives "000A"; 0x12345 gives the five digits "12345" and so cannot equal a key with a
    // four-digit code.
    wchar_t text[12];
    std::swprintf(text, 12, L"%04X", value);
    return text;
}

// Reads one device property into buffer, growing it (zero-filled) to the size
// the system asks for. False when the property is not available.
bool ReadDeviceRegistryText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, std::vector<BYTE>& buffer)
{
    // The first attempt may only learn the size and the second reads into the grown buffer. If the
    // property grows again in between, the loop ends and the answer is false.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        DWORD needed = 0;
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), &needed))
            return true;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
            return false;
        buffer.assign(needed, 0);
    }
    return false;
}

// The text of buffer as a terminated wide string, whatever the property
// left at its end.
std::wstring BufferText(const std::vector<BYTE>& buffer)
{
    const wchar_t* text = reinterpret_cast<const wchar_t*>(buffer.data());
    // The division drops an odd last byte, and the count stops the scan when the property has no
    // terminator.
    const size_t count = buffer.size() / sizeof(wchar_t);
    size_t length = 0;
    while (length < count && text[length] != L'\0')
        ++length;
    return std::wstring(text, length);
}

// The first readable of the names a device is known by.
std::wstring DeviceName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    static constexpr DWORD kProperties[] = {SPDRP_FRIENDLYNAME, SPDRP_DEVICEDESC, SPDRP_CLASS, SPDRP_CLASSGUID};
    // The first property that can be read ends the search, even if its text is empty.
    for (DWORD property : kProperties)
    {
        std::vector<BYTE> buffer(2 * sizeof(wchar_t), 0);
        if (ReadDeviceRegistryText(set, device, property, buffer))
            return BufferText(buffer);
    }
    return L"<Unknown Device>";
}

bool ReadInstanceId(HDEVINFO set, SP_DEVINFO_DATA& device, std::wstring& out)
{
    DWORD needed = 0;
    ::SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    // The size query counts characters. The extra zeroed one guarantees a terminator for the
    // assign below, which stops at the first null.
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    if (!::SetupDiGetDeviceInstanceIdW(set, &device, buffer.data(), needed, nullptr))
        return false;
    out.assign(buffer.data());
    return true;
}

// Walks the taken device's audio interfaces for the wanted one. The record
// keeps the path of the last interface whose detail could be read.
bool FindWantedInterface(HDEVINFO set, SP_DEVINFO_DATA& device, NuvCodecProbeRecord& record)
{
    for (DWORD index = 0;; ++index)
    {
        SP_DEVICE_INTERFACE_DATA itf{};
        itf.cbSize = sizeof itf;
        // Running past the last interface is the normal end of the walk; the record then still
        // holds the last path read.
        if (!::SetupDiEnumDeviceInterfaces(set, &device, &kKsCategoryAudio, index, &itf))
            return false;
        DWORD needed = 0;
        ::SetupDiGetDeviceInterfaceDetailW(set, &itf, nullptr, 0, &needed, nullptr);
        // The size query fails by design and only fills needed. An interface without a plausible
        // size is skipped and leaves the record as it was.
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<BYTE> detailBuffer(needed + sizeof(wchar_t), 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer.data());
        // SetupAPI expects the size of the fixed structure here, not that of the whole buffer with
        // the path behind it.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!::SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, needed, nullptr, nullptr))
        {
            // A failed read ends the walk and also drops the path an earlier interface left, so
            // identification stops for lack of an interface.
            record.hasInterface = false;
            record.devicePath.clear();
            return false;
        }
        record.hasInterface = true;
        // Stored before the test below, so a path that does not match still remains for the
        // caller.
        record.devicePath = Upper(detail->DevicePath);
        if (record.devicePath.find(WantedInterfaceText(record.devicePath)) != std::wstring::npos)
            return true;
    }
}
} // namespace

bool IsCustomerCodecName(const std::wstring& deviceName)
{
    const std::wstring upper = Upper(deviceName);
    return upper.find(L"PELLAR") != std::wstring::npos || upper.find(L"CALVIX") != std::wstring::npos;
}

const wchar_t* WantedInterfaceText(const std::wstring& upperDevicePath)
{
    // The HD Audio codecs expose several wave filters; the rear line-out one
    // carries the LCD property.
    return upperDevicePath.find(L"AZALIA") != std::wstring::npos ? L"REARLINEOUTWAVE" : L"WAVE";
}

bool NuvSystemCodecProbe::ProbeCodecDevice(NuvCodecProbeRecord& record)
{
    // Lists only devices that are present and expose an audio interface, which is what
    // FindWantedInterface later enumerates.
    ScopedDevInfo set(::SetupDiGetClassDevsW(&kKsCategoryAudio, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set)
        return false;
    for (DWORD index = 0;; ++index)
    {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(set.Get(), index, &device))
            return false;
        std::wstring instanceId;
        if (!ReadInstanceId(set.Get(), device, instanceId))
            return false;
        // The class is compared first, so names are read only for media-class devices.
        if (device.ClassGuid != kDevClassMedia || !IsCustomerCodecName(DeviceName(set.Get(), device)))
            continue;
        // The first customer codec decides, whatever its interfaces give.
        record.instanceId = instanceId;
        return FindWantedInterface(set.Get(), device, record);
    }
}

bool NuvSystemCodecProbe::KsGetDword(const std::wstring& devicePath, const GUID& propertySet, uint32_t& out)
{
    // Opened without the overlapped flag, so the request below blocks until the driver answers.
    nuv::ScopedFile device(::CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device)
        return false;
    KSPROPERTY property{};
    property.Set = propertySet;
    property.Id = kLcdPropertyId;
    property.Flags = KSPROPERTY_TYPE_GET;
    // The answer goes into a local first, so out is unchanged when the driver refuses.
    uint32_t value = 0;
    DWORD returned = 0;
    if (!::DeviceIoControl(device.Get(), IOCTL_KS_PROPERTY, &property, sizeof property, &value, sizeof value,
                           &returned, nullptr))
        return false;
    out = value;
    return true;
}

namespace
{
std::wstring& ModelOverride()
{
    static std::wstring name;
    return name;
}

std::vector<NuvModelTableRow>& ModelTable()
{
    static std::vector<NuvModelTableRow> table;
    return table;
}
} // namespace

void BuildModelTable()
{
    // An empty table means not yet filled. Filling it only once keeps pointers to its rows valid,
    // such as the forced row held during identification.
    if (ModelTable().empty())
        ModelTable().assign(KorviaModelRows().begin(), KorviaModelRows().end());
}

const std::vector<NuvModelTableRow>& GetModelTable()
{
    BuildModelTable();
    return ModelTable();
}

const std::vector<NuvModelCodeRow>& GetModelCodeTable()
{
    static const std::vector<NuvModelCodeRow> table(KorviaModelCodeRows().begin(), KorviaModelCodeRows().end());
    return table;
}

void SetModelOverride(const std::wstring& modelName)
{
    ModelOverride() = modelName;
}

const std::wstring& GetModelOverride()
{
    return ModelOverride();
}

std::wstring GetSubsystemId(const NuvCodecProbeRecord& record)
{
    static constexpr wchar_t kMarker[] = L"SUBSYS_";
    // Raised again here, so the marker is found even if another probe left lower case in the path.
    const std::wstring path = Upper(record.devicePath);
    const size_t at = path.find(kMarker);
    if (at == std::wstring::npos)
        return {};
    // A path containing "SUBSYS_ABCD1A2B&REV" gives "ABCD1A2B"; a shorter rest is returned as it
    // is.
    return path.substr(at + std::wcslen(kMarker), 8);
}

bool IdentifyModel(std::wstring& prefix)
{
    NuvSystemCodecProbe probe;
    return IdentifyModelWithProbe(prefix, probe);
}

bool IdentifyModelWithProbe(std::wstring& prefix, INuvCodecProbe& probe)
{
    prefix.clear();
    const NuvModelTableRow* forced = nullptr;
    if (!GetModelOverride().empty())
    {
        for (const NuvModelTableRow& row : GetModelTable())
        {
            // The comparison is exact, including case. A name not in the table leaves forced null,
            // and the probed values decide.
            if (GetModelOverride() == row.modelName)
            {
                forced = &row;
                break;
            }
        }
    }

    // The record decides, not the probe's answer: a codec without the wanted
    // interface still identifies through the last interface examined.
    NuvCodecProbeRecord record;
    (void)probe.ProbeCodecDevice(record);
    // A forced model needs an interface too; without one nothing is recorded.
    if (!record.hasInterface)
        return false;

    uint32_t lcd = 0;
    int32_t lcdCode = probe.KsGetDword(record.devicePath, kNuvLcdPropertySet, lcd) ? static_cast<int32_t>(lcd) : 0xFFFF;
    if (forced)
        lcdCode = forced->lcdCode;

    // Only opened, never created: users only read the edition keys, and a key
    // created here would belong to whoever ran the panel first.
    nuv::ScopedRegKey key;
    if (NuvOpenApoKey(kSoundEditionKey, KEY_SET_VALUE, false, key.Receive()) != ERROR_SUCCESS)
        key.Reset();
    // Recorded before the matching, so the code can be looked up even when no row fits.
    const DWORD lcdValue = static_cast<DWORD>(lcdCode);
    if (key)
        (void)NuvWriteApoValue(key.Get(), kSoundEditionKey, L"LCDInfo", REG_DWORD, &lcdValue, sizeof lcdValue);

    std::wstring ssid = forced ? forced->subsystemIdText : GetSubsystemId(record);
    if (key)
        (void)NuvWriteApoValue(key.Get(), kSoundEditionKey, L"SSID", REG_SZ, ssid.c_str(),
                               static_cast<DWORD>((ssid.size() + 1) * sizeof(wchar_t)));

    // The first four characters name the subsystem vendor.
    const std::wstring subsystemId = ssid.size() > 4 ? ssid.substr(4) : std::wstring();
    for (const NuvModelCodeRow& row : GetModelCodeTable())
    {
        // With subsystem 3C4D and LCD code 0x0102, a row with override 10 is compared as
        // "3C4D_000A" and matches, while a row with -1 is compared as "3C4D_0102".
        const int32_t code = row.lcdOverride == -1 ? lcdCode : row.lcdOverride;
        if (Upper(subsystemId + L"_" + Hex4(static_cast<uint32_t>(code))) != row.key)
            continue;
        // The override pointer is dereferenced, so a row must hold a text and not null. Key
        // "9C0D_0201" gives "Elm16".
        prefix = *row.prefixOverride ? row.prefixOverride : row.key;
        if (key)
            (void)NuvWriteApoValue(key.Get(), kSoundEditionKey, L"Prefix", REG_SZ, prefix.c_str(),
                                   static_cast<DWORD>((prefix.size() + 1) * sizeof(wchar_t)));
        break;
    }
    return !prefix.empty();
}
