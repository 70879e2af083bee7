#pragma once
// The preset store's way of collecting records (NuvXMLPresetFile::Load):
// headers by number, the controls of a number that got a header.

#include <map>

#include "NuvPresetListFile.h"

namespace fuzz
{
class PresetCollector final : public INuvPresetListLoader
{
public:
    void OnPresetHeader(const NuvPresetInfo& header) override { m_presets[header.number].info = header; }
    void OnPresetControl(int32_t preset, const NuvUTSControlValue& control) override
    {
        m_controls[preset].push_back(control);
    }

    NuvXMLPresetFile::PresetMap Take()
    {
        for (auto& [number, record] : m_presets)
        {
            auto found = m_controls.find(number);
            if (found != m_controls.end())
                record.controls = std::move(found->second);
        }
        return std::move(m_presets);
    }

private:
    NuvXMLPresetFile::PresetMap m_presets;
    std::map<int32_t, NuvUTSControlSettings> m_controls;
};
} // namespace fuzz
