#pragma once
// The makers of the editions' main panels, which the start-up calls for the
// edition its skin names. Each gives a window that is also a
// NuvAurelMainWindow and a NuvAurTrayIcon, or null when it has no panel to
// give; an empty slot gives null too.

#include <functional>
#include <memory>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvSkinnableWindow.h"

struct NuvEditionPanelFactories
{
    using Factory = std::function<std::unique_ptr<NuvSkinnableWindow>()>;
    // The Sound edition chooses its panel class from the endpoints that carry
    // the APO.
    using SoundFactory = std::function<std::unique_ptr<NuvSkinnableWindow>(const std::vector<NuvAudioDeviceEntry>&)>;

    Factory voice;
    Factory zyraHd;
    Factory voicePro;
    SoundFactory sound;
};

// The program's panels. A slot stays empty until its edition's panel exists.
NuvEditionPanelFactories MakeEditionPanelFactories();
