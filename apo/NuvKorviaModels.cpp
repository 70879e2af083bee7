// The Korvia model tables.
//
// PLACEHOLDER DATA. The real rows are the customer's configuration (project
// names, subsystem ids, LCD codes: 58 models and 60 code rows) and come from
// the customer; these invented rows only keep the shape, the order of use and
// every matching rule exercised:
//   - 1A2B_0305 and 1A2B_FFFF: a model identified by its LCD code, and the
//     same model when the driver does not answer (LCD code 0xFFFF);
//   - 3C4D_000A and 5E6F_000E: rows matched with a fixed LCD code (10, 14),
//     whatever the machine reports;
//   - 7A8B_0102 twice: the second row never matches, its prefix override
//     included;
//   - 9C0D_0201: a row returning a model name instead of its key.
// "ABCD" stands for the subsystem vendor in every model row.
#include "NuvModelIdentification.h"

namespace
{
const NuvModelTableRow kModels[] = {
    {L"Placeholder-Alder14", L"ABCD1A2B", 0x0305},
    {L"Placeholder-Birch15", L"ABCD3C4D", 10},
    {L"Placeholder-Cedar13", L"ABCD5E6F", 14},
    {L"Placeholder-Dogwood", L"ABCD7A8B", 0x0102},
    {L"Placeholder-Elm16", L"ABCD9C0D", 0x0201},
};

const NuvModelCodeRow kModelCodes[] = {
    {L"1A2B_0305", L"", -1},
    {L"1A2B_FFFF", L"", -1},
    {L"3C4D_000A", L"", 10},
    {L"5E6F_000E", L"", 14},
    {L"7A8B_0102", L"", -1},
    {L"7A8B_0102", L"Dogwood", -1},
    {L"9C0D_0201", L"Elm16", -1},
    {L"9C0D_FFFF", L"", -1},
};
} // namespace

std::span<const NuvModelTableRow> KorviaModelRows()
{
    return kModels;
}

std::span<const NuvModelCodeRow> KorviaModelCodeRows()
{
    return kModelCodes;
}
