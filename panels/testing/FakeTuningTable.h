#pragma once
// A tuning table for the panel tests.

#include <optional>
#include <string>
#include <vector>

#include "NuvTuningTable.h"

// A tuning table that holds one "Configuration" preset (or none) and
// records what the panel asks of it.
class ConfigurationTable : public NuvTuningTable
{
public:
    std::optional<NuvUTSControlSettings> configuration;
    std::vector<std::wstring> selected;
    int published = 0;

    void Load() override {}
    bool SelectDevice(const NuvGuidText& device) override
    {
        selected.push_back(device.GetText());
        return true;
    }
    void GetPresetNames(NuvStringList& names) const override { names.clear(); }
    bool GetPreset(const std::string& name, NuvUTSControlSettings& values) const override
    {
        if (name != "Configuration" || !configuration)
            return false;
        values = *configuration;
        return true;
    }
    bool PublishPropertyPageOptions() override
    {
        ++published;
        return true;
    }
};
