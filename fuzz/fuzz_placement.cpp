// Placement expressions ("50%", "center", "12px") against any own and
// reference sizes, and a child placed inside a parent from four texts.

#include "FuzzSupport.h"
#include "NuvSkinningPlacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int32_t own = static_cast<int32_t>(input.Word());
    const int32_t reference = static_cast<int32_t>(input.Word());
    const SkinPositionExpression text = input.Wide();
    (void)EvaluateSkinExpression(text, own, reference);

    NuvSkinningPlacement parent, child;
    parent.SetRect(NuvSkinRect{static_cast<int32_t>(input.Word()), static_cast<int32_t>(input.Word()), own, reference});
    const NuvSkinExpressionPair position{text, input.Wide()};
    const NuvSkinExpressionPair dimensions{input.Wide(), input.Wide()};
    (void)child.SetFromExpressions(position, dimensions, &parent);
    (void)PlaceOnScreen(child.GetRect(), position, own, reference);
    (void)child.SetPosition(own, reference, &parent, static_cast<SkinPlacementMode>(input.Byte() % 4));
    return 0;
}
