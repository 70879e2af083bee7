/*
 * Fills the table of panel makers, each of which builds a new panel per call and passes its
 * ownership to the caller; only the sound maker uses the device list, handing it on to the
 * function that creates its panel.
 */
#include "NuvEditionPanels.h"

#include "NuvAuSoundVariants.h"
#include "NuvAuVoiceProMainPanel.h"
#include "NuvVoiceMainPanel.h"

NuvEditionPanelFactories MakeEditionPanelFactories()
{
    NuvEditionPanelFactories factories;
    factories.sound = [](const std::vector<NuvAudioDeviceEntry>& devices) -> std::unique_ptr<NuvSkinnableWindow> {
        return CreateAuSoundPanel(devices);
    };
    factories.zyraHd = []() -> std::unique_ptr<NuvSkinnableWindow> { return std::make_unique<NuvCustomZYRAHDPanel>(); };
    factories.voicePro = []() -> std::unique_ptr<NuvSkinnableWindow> { return std::make_unique<NuvAuVoiceProMainPanel>(); };
    factories.voice = []() -> std::unique_ptr<NuvSkinnableWindow> { return std::make_unique<NuvVoiceMainPanel>(); };
    return factories;
}
