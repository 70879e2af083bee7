// The layout's value texts: properties, colours, clip entries and the image
// header sizes read before decoding.

#include <cmath>

#include "FuzzSupport.h"
#include "NuvSkinClipEntry.h"
#include "NuvSkinningColor.h"
#include "NuvSkinningProperty.h"
#include "SkinImageHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sizes are read as declared; the image layer drops the ones past the limit.
    uint32_t width = 0, height = 0;
    (void)ReadSkinImageHeaderSize(data, size, width, height);

    fuzz::Input input(data, size);
    const std::wstring name = input.Wide();
    const std::wstring text = input.Wide();
    NuvSkinningProperty property(name.c_str(), text.c_str());
    const NuvSkinningValue& value = *property.GetValue();
    if (value.flags & SkinValueText)
    {
        FUZZ_CHECK(value.text == text && text.size() <= kSkinValueMaxText);
        FUZZ_CHECK(property.GetName() == name);
    }
    FUZZ_CHECK(!value.boolValue || (value.flags & SkinValueBool));

    NuvSkinningColor color;
    color.Parse(text.c_str());
    FUZZ_CHECK(color.GetValue().colorRef == NuvSkinningColor::ArgbToColorRef(color.GetValue().argb));

    NuvSkinClipEntry entry;
    entry.rounded = name;
    entry.operation = input.Wide();
    entry.area = text;
    const SkinClipShape shape = ReadClipEntry(entry);
    FUZZ_CHECK(shape.combine == ClipCombineMode(entry.operation));
    return 0;
}
