/*
 * Translates enumerated control values between the driver's numbering and the control's own,
 * separately for each control name. One set of pairs serves both directions: the two public
 * lookups share a single search and differ only in the field they match and the field they return.
 * The shared table is filled on first use and is constant afterwards.
 */
#include "NuvKernelEnumTable.h"

#include <algorithm>

namespace
{
// last is inclusive: 11 gives the twelve pairs 0 to 11.
void AddIdentity(KernelEnumTable& table, const std::string& name, int32_t last)
{
    for (int32_t value = 0; value <= last; ++value)
        AddEnumPair(table, name, value, value);
}

// Tells an unlisted control apart from a listed control without the wanted value; out is written
// only on kEnumFound.
template <typename Matches>
int Lookup(const KernelEnumTable& table, const std::string& name, Matches matches, int32_t KernelEnumPair::*from,
           int32_t& out)
{
    const auto control = table.find(name);
    if (control == table.end())
        return kEnumControlNotListed;
    // The first pair added wins, so a later pair repeating the searched value would never be
    // reached.
    const auto pair = std::find_if(control->second.begin(), control->second.end(), matches);
    if (pair == control->second.end())
        return kEnumValueNotListed;
    out = (*pair).*from;
    return kEnumFound;
}
} // namespace

void AddEnumPair(KernelEnumTable& table, const std::string& name, int32_t driverValue, int32_t controlValue)
{
    // The first pair of a name creates its list. Duplicates are not checked, so building into a
    // filled table appends every pair again.
    table[name].push_back({driverValue, controlValue});
}

void BuildKernelEnumTable(KernelEnumTable& table)
{
    AddIdentity(table, "AMHD-Input Mode", 11);
    AddIdentity(table, "AMHD-Output Mode", 8);
    // The driver's sub woofer takes only the four smallest sizes.
    AddIdentity(table, "AMHD-Basquo Sub Speaker Size", 3);
    AddIdentity(table, "AMHD-Basquo Speaker Size", 7);
    // AMHD's own 3D stage renders only the two stereo modes.
    AddEnumPair(table, "AMHD-Nuv 3D Mode", 2, 2);
    AddEnumPair(table, "AMHD-Nuv 3D Mode", 3, 3);
    AddIdentity(table, "ZYRAHD-Basquo Speaker Size", 7);
    AddIdentity(table, "ZYRAHD-Nuv 3D Mode", 3);
    AddIdentity(table, "RDII-Basquo Speaker Size", 7);
    // The decoder numbers its modes Mono, Music, LCRS, Cinema, Pro.
    AddEnumPair(table, "RDII-Decoder Mode", 0, 3);
    // Driver value 1 reads as control value 2, and looking up control value 2 gives driver value 1
    // again.
    AddEnumPair(table, "RDII-Decoder Mode", 1, 2);
    AddEnumPair(table, "RDII-Decoder Mode", 2, 4);
    AddEnumPair(table, "RDII-Decoder Mode", 3, 0);
    AddEnumPair(table, "RDII-Decoder Mode", 4, 1);
    AddIdentity(table, "RDHP-Basquo Speaker Size", 7);
    AddEnumPair(table, "RDHP-Rondel Surround Mode", 0, 0);
    // Control value 1 has no pair here, so its lookup returns kEnumValueNotListed.
    AddEnumPair(table, "RDHP-Rondel Surround Mode", 1, 2);
    AddEnumPair(table, "LVW-Mode", 0, 1);
    AddEnumPair(table, "LVW-Mode", 1, 0);
    AddIdentity(table, "LVW-Speaker Size", 5);
    AddEnumPair(table, "PEAKRA-Volume Control Mode", 0, 0);
    AddEnumPair(table, "PEAKRA-Volume Control Mode", 1, 1);
    AddIdentity(table, "SPHR-Basquo Speaker Size", 2);
}

int LookupEnumControlValue(const KernelEnumTable& table, const std::string& name, int32_t driverValue,
                           int32_t& controlValue)
{
    return Lookup(
        table, name, [&](const KernelEnumPair& pair) { return pair.driverValue == driverValue; },
        &KernelEnumPair::controlValue, controlValue);
}

int LookupEnumDriverValue(const KernelEnumTable& table, const std::string& name, int32_t controlValue,
                          int32_t& driverValue)
{
    return Lookup(
        table, name, [&](const KernelEnumPair& pair) { return pair.controlValue == controlValue; },
        &KernelEnumPair::driverValue, driverValue);
}

const KernelEnumTable& KernelEnumTableInstance()
{
    // The language runs this initialiser once even when threads race to the first call, and the
    // returned reference stays valid until static destruction.
    static const KernelEnumTable table = [] {
        KernelEnumTable built;
        BuildKernelEnumTable(built);
        return built;
    }();
    return table;
}
