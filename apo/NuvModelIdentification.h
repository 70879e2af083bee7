#pragma once
// Which of the Korvia notebook models the panel runs on.
//
// The customer ships one factory preset file per model ("\presets_Korvia_<prefix>.xml",
// chosen by the factory-preset loader). The model follows from two facts of
// the audio codec: the subsystem id in the device path of its kernel-streaming
// wave interface, and an LCD code its driver reports through a private
// property. Both, and the prefix found, are recorded under the Sound edition
// key for support; nothing in the panel reads them back.
//
// GUI thread only: the tables and the model override take no lock.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What ProbeCodecDevice found of the codec.
struct NuvCodecProbeRecord
{
    // The device path of the chosen kernel-streaming interface, upper-cased;
    // meaningful only with hasInterface.
    bool hasInterface = false;
    std::wstring devicePath;
    // The codec's device instance id; empty when no device was taken.
    std::wstring instanceId;
};

// The two hardware questions of the identification. The panel asks SetupAPI
// and the driver; tests answer from a table.
class INuvCodecProbe
{
public:
    virtual ~INuvCodecProbe() = default;
    // Finds the codec's wanted interface; true when found. The record may
    // hold the last interface examined even when false is returned.
    virtual bool ProbeCodecDevice(NuvCodecProbeRecord& record) = 0;
    // Reads the 4-byte property of set, id 46, from the device at path.
    virtual bool KsGetDword(const std::wstring& devicePath, const GUID& propertySet, uint32_t& out) = 0;
};

// The machine's own codec through SetupAPI and IOCTL_KS_PROPERTY.
class NuvSystemCodecProbe : public INuvCodecProbe
{
public:
    bool ProbeCodecDevice(NuvCodecProbeRecord& record) override;
    bool KsGetDword(const std::wstring& devicePath, const GUID& propertySet, uint32_t& out) override;
};

// {6128A8C4-6C26-4373-B630-063759AA5141}: the codec driver's private set
// that reports the LCD code.
constexpr GUID kNuvLcdPropertySet = {0x6128A8C4, 0x6C26, 0x4373, {0xB6, 0x30, 0x06, 0x37, 0x59, 0xAA, 0x51, 0x41}};

// One model of the built-in table: its project name, the subsystem-id text
// (vendor and model, 8 hex characters) and the LCD code its driver reports.
struct NuvModelTableRow
{
    const wchar_t* modelName;
    const wchar_t* subsystemIdText;
    int32_t lcdCode;
};

// One row of the model code table. key is "SSSS_LLLL" (subsystem id, LCD
// code, upper-case hex); an empty prefixOverride returns the key itself;
// lcdOverride -1 matches with the machine's LCD code, else with that code.
struct NuvModelCodeRow
{
    const wchar_t* key;
    const wchar_t* prefixOverride;
    int32_t lcdOverride;
};

// The model table, filled from the customer's rows (NuvKorviaModels.cpp)
// before the shell lists it or the identification needs it; a second call
// changes nothing.
void BuildModelTable();
const std::vector<NuvModelTableRow>& GetModelTable();
// The model code table, built on the first identification. In matching
// order: the first matching row wins.
const std::vector<NuvModelCodeRow>& GetModelCodeTable();

// The customer's rows, as NuvKorviaModels.cpp holds them.
std::span<const NuvModelTableRow> KorviaModelRows();
std::span<const NuvModelCodeRow> KorviaModelCodeRows();

// The model name the shell's "korvia_model=" forces; empty by default. A name
// of the model table replaces the probed subsystem id and LCD code.
void SetModelOverride(const std::wstring& modelName);
const std::wstring& GetModelOverride();

// The text after "SUBSYS_" in the record's device path, at most 8 characters;
// empty when the path holds none.
std::wstring GetSubsystemId(const NuvCodecProbeRecord& record);

// The rules ProbeCodecDevice applies: whether a media-class device's name (any
// case) is the customer's codec, and which text the path of its wanted
// interface must contain.
bool IsCustomerCodecName(const std::wstring& deviceName);
const wchar_t* WantedInterfaceText(const std::wstring& upperDevicePath);

// The model prefix of this machine; false when no codec or no row matches.
bool IdentifyModel(std::wstring& prefix);
bool IdentifyModelWithProbe(std::wstring& prefix, INuvCodecProbe& probe);
