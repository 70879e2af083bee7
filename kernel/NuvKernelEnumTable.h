#pragma once
// Enumerated controls whose driver numbers its values differently from the
// catalogue, or accepts only some of them: per control, the pairs of driver
// value and control value (the index of the value name). A listed control
// takes only its listed values; any other passes its values unchanged.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct KernelEnumPair
{
    int32_t driverValue = 0;
    int32_t controlValue = 0;
};

// Control name (byte-wise) to its pairs in the order they were added.
using KernelEnumTable = std::map<std::string, std::vector<KernelEnumPair>>;

// Results of the two lookups.
inline constexpr int kEnumFound = 0;
inline constexpr int kEnumValueNotListed = 1;
inline constexpr int kEnumControlNotListed = 2;

// Appends the driver's pairs, control by control, each in ascending driver
// value.
void BuildKernelEnumTable(KernelEnumTable& table);
void AddEnumPair(KernelEnumTable& table, const std::string& name, int32_t driverValue, int32_t controlValue);
// The first pair of that driver value gives the control value.
int LookupEnumControlValue(const KernelEnumTable& table, const std::string& name, int32_t driverValue,
                           int32_t& controlValue);
// The first pair of that control value gives the driver value.
int LookupEnumDriverValue(const KernelEnumTable& table, const std::string& name, int32_t controlValue,
                          int32_t& driverValue);

// The process-wide table, built by BuildKernelEnumTable on first use.
const KernelEnumTable& KernelEnumTableInstance();
