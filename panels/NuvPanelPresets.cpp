#include "NuvPanelPresets.h"

#include <string>

#include "NuvPanelSelection.h"
#include "NuvTuningTable.h"

void NuvBuildPresetLists(const NuvTuningTable& table, INuvSkinningSource* skin, bool userPresets,
                         NuvPresetLists& lists)
{
    NuvStringList names;
    table.GetPresetNames(names);
    for (const std::string& name : names)
    {
        if (name == "Configuration")
            continue;
        int32_t speaker = kNuvNoSpeaker;
        int32_t content = kNuvNoContent;
        bool isDefault = false;
        bool isUser = false;
        std::string rest;
        if (!ParsePresetName(name, speaker, content, isDefault, isUser, rest))
            continue;
        if (isUser && !userPresets)
            continue;
        std::wstring display;
        GetPresetDisplayName(name, display, skin);
        lists[PresetKey(speaker, content)].Add(name, display, isUser, isDefault);
    }
}
