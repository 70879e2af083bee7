// kernel_table_dump: the whole kernel control translation as tables, to be
// read against the driver's documentation.
//
//   kernel_table_dump.exe           every control the driver map offers
//   kernel_table_dump.exe PREFIX    only the add steps a filter of PREFIX accepts
//
// Prints LF-ended lines: one row per control in map order (name, control
// index, property set, property id, request form, converter and the
// enumerated table's pairs), "<n> controls offered", then the technology
// table with each row's property set GUID. A PREFIX that no technology row
// has exits 1.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "NuvKernelControlMap.h"
#include "NuvKernelEnumTable.h"
#include "NuvKernelGuids.h"
#include "NuvKernelTechnologyTable.h"
#include "NuvKernelValueConverters.h"
#include "NuvStringControlDriverMap.h"
#include "NuvUTSControl.h"

namespace
{
void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Every cell brings its own closing bar, so an empty string still takes up a column: Row({"a", "",
// "b"}) gives "| a |  | b |". The callers rely on this for controls that have no converter or no
// enumerated values.
std::string Row(std::initializer_list<std::string> cells)
{
    std::string line = "|";
    for (const std::string& cell : cells)
        line += " " + cell + " |";
    return line;
}

// Takes the form from GetKernelRequestForm for this name and entry, and adds the numbers only for
// the kinds that print them: a ChannelBand form with argument 1 and band 3 reads "channel 1 band
// 3".
std::string RequestText(const std::string& name, const KernelControlEntry& entry)
{
    const KernelRequestForm form = GetKernelRequestForm(name, entry);
    switch (form.kind)
    {
    case KernelRequestForm::Kind::Plain:
        return "plain";
    case KernelRequestForm::Kind::Word:
        return "word " + std::to_string(form.argument);
    case KernelRequestForm::Kind::ChannelBand:
        return "channel " + std::to_string(form.argument) + " band " + std::to_string(form.band);
    case KernelRequestForm::Kind::Channel:
        return "channel " + std::to_string(form.argument);
    case KernelRequestForm::Kind::GeqBand:
        return "geq band";
    case KernelRequestForm::Kind::SpeakerType:
        return "speaker type";
    case KernelRequestForm::Kind::TechnologyType:
        return "technology type";
    }
    // Reached only by a kind that has no case above, so a newly added one shows up as "?" in its
    // row.
    return "?";
}

// Recognises a converter by comparing it with the known ones. An unset converter gives an empty
// cell and a set one that matches none of them gives "?", so a new converter needs its own test
// here.
std::string ConverterText(KernelValueConverter converter)
{
    if (converter == ConvertInverted)
        return "inverted";
    if (converter == ConvertContentType)
        return "content type";
    if (converter == ConvertReferenceLevel)
        return "reference level";
    return converter ? "?" : "";
}

// Joins two tables by control name: the enumerated table supplies the number pairs, the descriptor
// the value names. A driver value 4 paired with control value 1 prints as 4="N", where N is the
// descriptor's second name. A control without pairs gives an empty cell.
std::string ValuesText(const std::string& name)
{
    const KernelEnumTable& table = KernelEnumTableInstance();
    const auto pairs = table.find(name);
    if (pairs == table.end())
        return std::string();
    const KernelControlDescriptorMap& descriptors = KernelControlDescriptors();
    const auto descriptor = descriptors.find(name);
    std::string text;
    for (const KernelEnumPair& pair : pairs->second)
    {
        std::string valueName = "?";
        // The control value is used as an index into valueNames, so it must lie in 0 to count - 1.
        // With no descriptor or an index outside that range, the driver value is still printed,
        // with "?" for its name.
        if (descriptor != descriptors.end() && pair.controlValue >= 0 &&
            pair.controlValue < descriptor->second.enumeration.count)
            valueName = descriptor->second.enumeration.valueNames[pair.controlValue];
        if (!text.empty())
            text += ", ";
        text += std::to_string(pair.driverValue) + "=\"" + valueName + "\"";
    }
    return text;
}

std::string SetGuidText(int32_t tech)
{
    const GUID* set = KernelPropertySetGuid(tech);
    if (!set)
        return "none";
    // The text takes 38 characters (32 hex digits, 4 hyphens, 2 braces) and a terminator, so 40 is
    // enough.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(set->Data1), set->Data2, set->Data3, set->Data4[0], set->Data4[1],
                  set->Data4[2], set->Data4[3], set->Data4[4], set->Data4[5], set->Data4[6], set->Data4[7]);
    return text;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Has to come before the first Print: in text mode the C runtime would write each LF as CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc > 2)
    {
        std::fprintf(stderr, "usage: kernel_table_dump [PREFIX]\n");
        return 2;
    }
    NuvStringList filter;
    if (argc == 2)
    {
        const std::string prefix = WideToUtf8(std::wstring(argv[1]));
        // An unknown prefix ends the run here, before anything has gone to stdout.
        if (GetKernelTechnologyId(prefix) == kNoKernelTechnology)
        {
            std::fprintf(stderr, "kernel_table_dump: no kernel technology has the prefix \"%s\"\n", prefix.c_str());
            return 1;
        }
        filter.push_back(prefix);
    }

    NuvStringControlDriverMap map;
    map.BuildControlMap(filter);
    // The heading, the separator line and the rows in the loop must keep the same seven columns in
    // the same order.
    Print(Row({"Control", "Index", "Set", "Property", "Request", "Converter", "Values"}));
    Print("|---|---|---|---|---|---|---|");
    for (const auto& [name, entry] : map.m_controlMap)
        Print(Row({name, std::to_string(entry.controlIndex), std::to_string(entry.kernelTechnologyId),
                   std::to_string(entry.propertyId), RequestText(name, entry), ConverterText(entry.converter),
                   ValuesText(name)}));
    Print(std::to_string(map.m_controlMap.size()) + " controls offered");

    Print(Row({"Technology", "Set", "Set GUID"}));
    Print("|---|---|---|");
    // The filter plays no part here: a PREFIX narrows the control rows above, while this table
    // lists each technology row.
    for (const KernelTechnologyRow& row : GetKernelTechnologyTable())
    {
        TechnologyInfo info;
        row.technology->init(info);
        Print(Row({info.prefix, std::to_string(row.kernelTechnologyId), SetGuidText(row.kernelTechnologyId)}));
    }
    return 0;
}
