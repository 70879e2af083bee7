#pragma once
// The preset lists a main panel builds from its tuning table: one list per
// speaker and content pair (PresetKey), in the table's order, each entry with
// the text its presets menu shows.

#include <cstdint>
#include <map>

#include "NuvPresetNames.h"

class INuvSkinningSource;
class NuvTuningTable;

using NuvPresetLists = std::map<int32_t, NuvPresetList>;

// Every preset of the table's current device but "Configuration": names
// without a speaker word are skipped, "_User" presets unless userPresets; a
// name without a content word lands under content 6, which no selection
// reaches. Display names come from the skin's items (GetPresetDisplayName).
void NuvBuildPresetLists(const NuvTuningTable& table, INuvSkinningSource* skin, bool userPresets,
                         NuvPresetLists& lists);
