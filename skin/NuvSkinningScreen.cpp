// The one placement call that asks the system: the primary screen's size.

#include <windows.h>

#include "NuvSkinningPlacement.h"

NuvSkinPoint PlaceOnScreen(const NuvSkinRect& rect, const NuvSkinExpressionPair& expressions)
{
    return PlaceOnScreen(rect, expressions, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}
