#pragma once
// The one call by which the panels list render endpoints (their device
// menus, the USB checks of the edition variants). Tests replace the lister:
// Wine's device-instance texts never name a USB device.

#include <functional>
#include <vector>

#include "NuvEndpointInfo.h"

using NuvPanelEndpointLister =
    std::function<HRESULT(std::vector<NuvEndpointInfo>& list, bool includeAllStates, const NuvGuidText& filter)>;

// EnumerateRenderEndpoints unless a lister is set.
HRESULT NuvListPanelEndpoints(std::vector<NuvEndpointInfo>& list, bool includeAllStates, const NuvGuidText& filter);
// Null restores EnumerateRenderEndpoints.
void SetPanelEndpointLister(NuvPanelEndpointLister lister);
