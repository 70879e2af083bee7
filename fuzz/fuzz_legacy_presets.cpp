// Preset names and the migration of older factory presets, over the presets
// of a preset list document: names of a pair's preset parse and rebuild, the migrations never
// lose a control.

#include <string_view>

#include "FuzzSupport.h"
#include "NuvPresetListFile.h"
#include "NuvLegacyPresets.h"
#include "NuvPresetNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NuvPresetRecordLoader collector;
    (void)ParsePresetList(std::string_view(reinterpret_cast<const char*>(data), size), kPresetListEverything,
                          collector);
    for (auto& [number, record] : collector.Take())
    {
        int32_t speaker = -1, content = -1;
        bool isDefault = false, isUser = false;
        std::string rest;
        if (ParsePresetName(record.info.name, speaker, content, isDefault, isUser, rest))
        {
            // Without a "_Default" or "_User" the caller supplies the tail.
            std::string rebuilt;
            if ((isDefault || isUser) && MakePresetName(speaker, content, isUser, isDefault, rebuilt))
            {
                int32_t speakerAgain = -1, contentAgain = -1;
                bool defaultAgain = false, userAgain = false;
                std::string restAgain;
                FUZZ_CHECK(ParsePresetName(rebuilt, speakerAgain, contentAgain, defaultAgain, userAgain, restAgain));
                FUZZ_CHECK(speakerAgain == speaker);
            }
        }
        const size_t before = record.controls.size();
        NuvUTSControlSettings copy = record.controls;
        (void)AddZyrahdControlsFromAmhd(copy);
        FUZZ_CHECK(copy.size() >= before);
        NormalizeLegacyPreset(record.controls);
        (void)ApplyPeakraVersionRule(record.controls);
        FUZZ_CHECK(record.controls.size() >= before);
    }
    return 0;
}
