// Prints the technology catalogue as Markdown, one table per technology in
// the order the product documents them, so a reviewer can diff every name,
// kind, range and value list against the documentation.
//
//   catalogue_dump            all twenty technologies and the total
//   catalogue_dump PEAKRA     one technology

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "NuvTechStringsWrapper.h"

namespace
{
struct Technology
{
    const char* prefix;
    // Null for RC3D and HL, which have no header and so no full name.
    const TechnologyDescriptor* descriptor;
    NuvTechStringsWrapperBase wrapper;
};

std::vector<Technology> Catalogue()
{
    return {
        {"AURGLOB", &NuvTech::AURGLOB, NuvTechStringsWrapper_AurelGlobal()},
        {"AURVOICE", &NuvTech::AURVOICE, NuvTechStringsWrapper_AurVoice()},
        {"AMHD", &NuvTech::AMHD, NuvTechStringsWrapper_AMHD()},
        {"ZYRAHD", &NuvTech::ZYRAHD, NuvTechStringsWrapper_ZYRAHD()},
        {"RDII", &NuvTech::RDII, NuvTechStringsWrapper_RDII()},
        {"RDHP", &NuvTech::RDHP, NuvTechStringsWrapper_RDHP()},
        {"RC3D", nullptr, NuvTechStringsWrapper_RC3D()},
        {"SPHR", &NuvTech::SPHR, NuvTechStringsWrapper_SPHR()},
        {"LVW", &NuvTech::LVW, NuvTechStringsWrapper_LVW()},
        {"PEAKRA", &NuvTech::PEAKRA, NuvTechStringsWrapper_PEAKRA()},
        {"VXL", &NuvTech::VXL, NuvTechStringsWrapper_VXL()},
        {"VXLPLUS", &NuvTech::VXLPLUS, NuvTechStringsWrapper_VXLPLUS()},
        {"NUV3D", &NuvTech::NUV3D, NuvTechStringsWrapper_NUV3D()},
        {"BQ", &NuvTech::BQ, NuvTechStringsWrapper_Basquo()},
        {"GEQ", &NuvTech::GEQ, NuvTechStringsWrapper_GEQ()},
        {"PEQ51", &NuvTech::PEQ51, NuvTechStringsWrapper_PEQ51()},
        {"HPF", &NuvTech::HPF, NuvTechStringsWrapper_HPF()},
        {"HL", nullptr, NuvTechStringsWrapper_HL()},
        {"GKERN", &NuvTech::GKERN, NuvTechStringsWrapper_GKERN()},
        {"GPAPO", &NuvTech::GPAPO, NuvTechStringsWrapper_GPAPO()},
    };
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Prints the technology and returns its control count.
size_t Print(const Technology& technology)
{
    std::string fullName = "none";
    if (technology.descriptor)
    {
        TechnologyInfo info;
        technology.descriptor->init(info);
        fullName = Quoted(info.fullName ? info.fullName : "");
    }
    std::printf("## %s %s\n\n", technology.prefix, fullName.c_str());
    std::printf("| # | Control name | Kind | Range | Values |\n|---|---|---|---|---|\n");

    NuvStringList names;
    technology.wrapper.GetControlNames(names);
    for (size_t i = 0; i < names.size(); ++i)
    {
        int32_t index = static_cast<int32_t>(i);
        std::string range;
        int32_t min = 0;
        int32_t max = 0;
        if (technology.wrapper.GetRange(index, min, max))
            range = std::to_string(min) + " to " + std::to_string(max);

        NuvStringList valueNames;
        std::string values;
        technology.wrapper.GetEnumValueNames(index, valueNames);
        for (const std::string& value : valueNames)
            values += (values.empty() ? "" : ", ") + Quoted(value);

        std::printf("| %d | %s | %d | %s | %s |\n", index, Quoted(names[i]).c_str(),
                    technology.wrapper.GetKind(index), range.c_str(), values.c_str());
    }
    std::printf("\n");
    return names.size();
}
} // namespace

int main(int argc, char** argv)
{
    // LF line ends, so the output diffs cleanly against the documentation.
    _setmode(_fileno(stdout), _O_BINARY);

    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
    {
        std::fprintf(stderr, "usage: catalogue_dump [PREFIX]   (PREFIX: one technology, such as PEAKRA)\n");
        return 2;
    }
    const char* only = argc > 1 ? argv[1] : nullptr;
    size_t total = 0;
    bool found = false;
    for (const Technology& technology : Catalogue())
    {
        if (only && std::strcmp(only, technology.prefix) != 0)
            continue;
        found = true;
        total += Print(technology);
    }
    if (!found)
    {
        std::fprintf(stderr, "catalogue_dump: no technology has the prefix \"%s\"\n", only);
        return 1;
    }
    std::printf("%zu controls in all\n", total);
    return 0;
}
