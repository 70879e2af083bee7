#pragma once
// The controller enumerators of the two back ends: each keeps one process
// controller per device (APO endpoint or driver device), keyed by device id.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NuvUTSControlHandler.h"

class INuvUTSControllerEnumerator
{
public:
    virtual ~INuvUTSControllerEnumerator() = default;
    // (Re)builds the controllers when needed and lists their names.
    virtual bool Enumerate(std::vector<std::wstring>& names, bool refresh) = 0;
    // out is written only on a match.
    virtual bool FindByName(const std::wstring& name, INuvUTSProcessController*& out) = 0;
};

// Deletes the controllers in map order, then empties the map: a controller
// closes its device's handles as it goes, before the next one is touched.
template <typename Controller>
void DeleteControllers(std::map<std::wstring, std::unique_ptr<Controller>>& controllers)
{
    for (auto& entry : controllers)
        entry.second.reset();
    controllers.clear();
}
