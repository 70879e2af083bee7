#include "NuvEditionPanels.h"

#include "NuvAuSoundMainPanel.h"

NuvEditionPanelFactories MakeEditionPanelFactories()
{
    // The editions without a panel of their own meet "Unable to load an
    // appropriate resource" at the start.
    NuvEditionPanelFactories factories;
    factories.sound = [](const std::vector<NuvAudioDeviceEntry>&) -> std::unique_ptr<NuvSkinnableWindow> {
        return std::make_unique<NuvAuSoundMainPanel>();
    };
    return factories;
}
