#include "NuvEditionPanels.h"

NuvEditionPanelFactories MakeEditionPanelFactories()
{
    // No edition panel is part of the program yet: every start that reaches
    // the edition meets "Unable to load an appropriate resource".
    return NuvEditionPanelFactories{};
}
