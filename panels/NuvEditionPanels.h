#pragma once
// The makers of the editions' main panels, by edition name (the skin's
// "Application" text), which the start-up calls for the edition its skin
// names. Each gives a window that is also a NuvAurelMainWindow and a
// NuvAurTrayIcon, or null when it has no panel to give; an edition without a
// maker gets no panel. The program's makers are the shell's editions table
// (MakeEditionPanelFactories); tests put their own in its place.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvSkinnableWindow.h"

struct NuvEditionPanelFactories
{
    // The endpoints that carry the APO, listed only when a maker asks: the
    // Sound edition chooses its panel class from them.
    using DeviceLister = std::function<std::vector<NuvAudioDeviceEntry>()>;
    using Factory = std::function<std::unique_ptr<NuvSkinnableWindow>(const DeviceLister& devices)>;

    std::map<std::wstring, Factory> byEdition;

    // The maker of that edition, or null when it has none.
    const Factory* Find(const std::wstring& edition) const
    {
        const auto found = byEdition.find(edition);
        return found != byEdition.end() && found->second ? &found->second : nullptr;
    }
};
