#pragma once
// The kernel control translation: a control name and value become requests
// on a driver device, and the driver's answer a control value again.
//
// Only controls in the record's control map reach the driver; every other
// name fails every operation. Nothing about the driver is cached: every set
// and every read is a request. The device handle is the one the record holds.

#include "NuvKernelTypes.h"

#include <cstdint>
#include <span>
#include <string>

#include "NuvStringControlDriverMap.h"
#include "NuvTechCatalogue.h"
#include "NuvUTSControl.h"

// One control of the map as it is written: its catalogue name and how it
// reaches the driver.
struct KernelControlRow
{
    const char* name = nullptr;
    int32_t kernelTechnologyId = 0;
    int32_t propertyId = 0;
    int32_t argument = -1;
    KernelValueConverter converter = nullptr;
};
// Stores each row under its name, with the name's index in init's own
// control-name table when init is given, else in the names of the row's
// kernel technology id. A name that is not there is skipped.
void AddKernelControls(NuvStringControlDriverMap& map, std::span<const KernelControlRow> rows,
                       void (*init)(TechnologyInfo& info));

// How an entry reaches the driver, decided the same way for set and get.
struct KernelRequestForm
{
    enum class Kind
    {
        Plain,
        Word,          // argument is the 16-bit word
        ChannelBand,   // argument is the channel; band the second index
        Channel,       // property 13: the channel only
        GeqBand,
        SpeakerType,
        TechnologyType,
    };
    Kind kind = Kind::Plain;
    int32_t argument = -1;
    uint32_t band = 0;
};
KernelRequestForm GetKernelRequestForm(const std::string& name, const KernelControlEntry& entry);

// True when the value was sent and the driver accepted it. A converter or the
// enumerated table may refuse a value, which is then not sent.
[[nodiscard]] bool SetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                                       int32_t value);
// A value name of the control gives its index; else the text's leading
// number (ReadLeadingInteger, the rule the APO back end reads a text by too).
// Any other text is refused and nothing is sent.
[[nodiscard]] bool SetKernelControlText(const NuvStringControlDriverMap& map, HANDLE device,
                                        const std::string& name, const std::string& text);
// True when the driver answered and the answer has a control value; value is
// written only then.
[[nodiscard]] bool GetKernelControlInt(const NuvStringControlDriverMap& map, HANDLE device, const std::string& name,
                                       int32_t& value);
// Fills kind and value of the record named by value.m_name: the text of the
// value name when the value lies in the control's enumeration (the integer
// keeps the index), else the integer. Untouched on false.
[[nodiscard]] bool GetKernelControl(const NuvStringControlDriverMap& map, HANDLE device, NuvUTSControlValue& value);
// Appends, in byte order, the names of the controls the device answers; a
// control whose first read fails is read once more.
void GetKernelControlNames(const NuvStringControlDriverMap& map, HANDLE device, NuvStringList& names);
// The position of text among the control's value names, compared whole and
// case-sensitively; index is -1 when false.
[[nodiscard]] bool EnumTextToIndex(const std::string& name, const std::string& text, int32_t& index);
