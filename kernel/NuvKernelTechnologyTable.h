#pragma once
// The catalogue technologies the driver serves, each with its kernel
// technology id (the index of its property set), the prefix lookup and
// technology filter built on it, and the descriptor of every catalogue control.
//
// Every table here is process-wide, built on first use (thread-safe to
// initialise) and only read afterwards.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NuvTechCatalogue.h"
#include "NuvTechStringsWrapper.h"
#include "NuvUTSControl.h"

struct KernelTechnologyRow
{
    const TechnologyDescriptor* technology = nullptr;
    NuvTechStringsWrapperBase wrapper;
    int32_t kernelTechnologyId = 0;
};

// The eleven rows in their fixed order. GKERN and AURGLOB share the driver's
// global set 0; ids 1, 6 and 11 belong to no row.
const std::vector<KernelTechnologyRow>& GetKernelTechnologyTable();

// The row's id for a technology prefix, compared byte-wise; 13 when no row
// has it.
int32_t GetKernelTechnologyId(const std::string& prefix);

// True when the filter is empty or one of its prefixes gives that id.
bool TechnologyFilterAccepts(const NuvStringList& filter, int32_t kernelTechnologyId);

// Every control of all twenty catalogue technologies by name, byte-wise.
using KernelControlDescriptorMap = std::map<std::string, TechControlDescriptor>;

// Empties map, then fills it afresh from the twenty wrappers.
void BuildTechStringsWrapperMap(KernelControlDescriptorMap& map);

// One map built by BuildTechStringsWrapperMap and kept: the translation looks
// up a descriptor for every control of every refresh.
const KernelControlDescriptorMap& KernelControlDescriptors();
