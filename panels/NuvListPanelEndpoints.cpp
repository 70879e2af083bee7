/*
 * Sends endpoint listing through one replaceable function object, falling back to the system
 * enumeration while it is empty.
 */
#include "NuvListPanelEndpoints.h"

namespace
{
NuvPanelEndpointLister& Lister()
{
    // Built at first use, so it exists whenever a caller reaches it.
    static NuvPanelEndpointLister lister;
    return lister;
}
} // namespace

HRESULT NuvListPanelEndpoints(std::vector<NuvEndpointInfo>& list, bool includeAllStates, const NuvGuidText& filter)
{
    if (Lister())
        return Lister()(list, includeAllStates, filter);
    return EnumerateRenderEndpoints(list, includeAllStates, filter);
}

void SetPanelEndpointLister(NuvPanelEndpointLister lister)
{
    Lister() = std::move(lister);
}
