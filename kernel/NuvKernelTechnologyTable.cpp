/*
 * Builds the process-wide tables behind the kernel back end's technology and control lookups. The
 * row table ties a technology to its strings wrapper and kernel technology id; the prefix lookup
 * is derived from those rows by running each technology's init, and the filter test asks that
 * lookup. The control descriptor map does not depend on the rows and is filled by walking its own
 * list of wrappers. The shared tables are function-local statics, so the first caller pays for
 * building them.
 */
#include "NuvKernelTechnologyTable.h"

#include <memory>

#include "NuvKernelGuids.h"

namespace
{
// Only the address of the technology is kept, so the descriptor must live as long as the table.
KernelTechnologyRow Row(const TechnologyDescriptor& technology, NuvTechStringsWrapperBase wrapper, int32_t id)
{
    return KernelTechnologyRow{&technology, std::move(wrapper), id};
}

std::vector<KernelTechnologyRow> MakeTable()
{
    std::vector<KernelTechnologyRow> rows;
    rows.push_back(Row(NuvTech::RDHP, NuvTechStringsWrapper_RDHP(), 5));
    rows.push_back(Row(NuvTech::RDII, NuvTechStringsWrapper_RDII(), 4));
    rows.push_back(Row(NuvTech::GEQ, NuvTechStringsWrapper_GEQ(), 7));
    rows.push_back(Row(NuvTech::SPHR, NuvTechStringsWrapper_SPHR(), 8));
    rows.push_back(Row(NuvTech::PEAKRA, NuvTechStringsWrapper_PEAKRA(), 9));
    rows.push_back(Row(NuvTech::AMHD, NuvTechStringsWrapper_AMHD(), 3));
    rows.push_back(Row(NuvTech::ZYRAHD, NuvTechStringsWrapper_ZYRAHD(), 2));
    rows.push_back(Row(NuvTech::LVW, NuvTechStringsWrapper_LVW(), 10));
    rows.push_back(Row(NuvTech::GKERN, NuvTechStringsWrapper_GKERN(), 0));
    rows.push_back(Row(NuvTech::AURGLOB, NuvTechStringsWrapper_AurelGlobal(), 0));
    rows.push_back(Row(NuvTech::AURVOICE, NuvTechStringsWrapper_AurVoice(), 12));
    return rows;
}

// Keys are the prefixes that init reports; should two rows report the same one, the later row's id
// stands.
std::map<std::string, int32_t> MakePrefixLookup()
{
    std::map<std::string, int32_t> lookup;
    for (const KernelTechnologyRow& row : GetKernelTechnologyTable())
    {
        TechnologyInfo info;
        row.technology->init(info);
        lookup[info.prefix] = row.kernelTechnologyId;
    }
    return lookup;
}
} // namespace

const std::vector<KernelTechnologyRow>& GetKernelTechnologyTable()
{
    static const std::vector<KernelTechnologyRow> table = MakeTable();
    return table;
}

int32_t GetKernelTechnologyId(const std::string& prefix)
{
    static const std::map<std::string, int32_t> lookup = MakePrefixLookup();
    const auto found = lookup.find(prefix);
    // An unlisted prefix gives 13, for which KernelPropertySetGuid has no set, so property calls
    // made with it send nothing.
    return found == lookup.end() ? kNoKernelTechnology : found->second;
}

// Ids are compared, not prefixes: a filter holding the GKERN row's prefix accepts id 0, and so
// AURGLOB as well. The final test is reached without a match, so it yields true only for an empty
// filter.
bool TechnologyFilterAccepts(const NuvStringList& filter, int32_t kernelTechnologyId)
{
    for (const std::string& prefix : filter)
    {
        if (GetKernelTechnologyId(prefix) == kernelTechnologyId)
            return true;
    }
    return filter.empty();
}

void BuildTechStringsWrapperMap(KernelControlDescriptorMap& map)
{
    map.clear();
    // Every catalogue technology, those the driver lacks included: the value
    // names of an enumeration are looked up here whatever its technology.
    const std::unique_ptr<INuvTechStringsWrapper> wrappers[] = {
        std::make_unique<NuvTechStringsWrapper_RDHP>(),        std::make_unique<NuvTechStringsWrapper_RDII>(),
        std::make_unique<NuvTechStringsWrapper_GEQ>(),         std::make_unique<NuvTechStringsWrapper_SPHR>(),
        std::make_unique<NuvTechStringsWrapper_PEAKRA>(),      std::make_unique<NuvTechStringsWrapper_NUV3D>(),
        std::make_unique<NuvTechStringsWrapper_Basquo>(),      std::make_unique<NuvTechStringsWrapper_AMHD>(),
        std::make_unique<NuvTechStringsWrapper_VXLPLUS>(),     std::make_unique<NuvTechStringsWrapper_LVW>(),
        std::make_unique<NuvTechStringsWrapper_ZYRAHD>(),      std::make_unique<NuvTechStringsWrapper_VXL>(),
        std::make_unique<NuvTechStringsWrapper_HPF>(),         std::make_unique<NuvTechStringsWrapper_PEQ51>(),
        std::make_unique<NuvTechStringsWrapper_RC3D>(),        std::make_unique<NuvTechStringsWrapper_HL>(),
        std::make_unique<NuvTechStringsWrapper_GKERN>(),       std::make_unique<NuvTechStringsWrapper_GPAPO>(),
        std::make_unique<NuvTechStringsWrapper_AurelGlobal>(), std::make_unique<NuvTechStringsWrapper_AurVoice>(),
    };
    for (const auto& wrapper : wrappers)
    {
        TechControlDescriptor descriptor;
        // Indices run from 0 until GetDescriptor returns false; a control name met again
        // overwrites the earlier descriptor, so the wrapper order decides.
        for (int32_t index = 0; wrapper->GetDescriptor(index, descriptor); ++index)
            map[descriptor.name] = descriptor;
    }
}

const KernelControlDescriptorMap& KernelControlDescriptors()
{
    // The map is filled as a local inside the lambda because the builder needs a writable map,
    // while the shared one is const.
    static const KernelControlDescriptorMap descriptors = [] {
        KernelControlDescriptorMap map;
        BuildTechStringsWrapperMap(map);
        return map;
    }();
    return descriptors;
}
