// GUID and property-key texts read from the registry and property stores: a
// text that sets a GUID gives back the upper-case text of that GUID.

#include <cwctype>

#include "FuzzSupport.h"
#include "NuvGuidText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::wstring text = input.Wide();
    NuvGuidText guid(text.c_str());
    if (!guid.GetText().empty())
    {
        FUZZ_CHECK(guid.GetText() == NuvGuidToText(guid.GetGuid()));
        std::wstring upper = text;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(c));
        FUZZ_CHECK(guid.GetText() == upper);
        FUZZ_CHECK(NuvGuidText(guid.GetGuid()) == guid);
    }
    NuvPropertyKeyText key(input.Wide().c_str());
    if (key.IsSet())
        FUZZ_CHECK(NuvPropertyKeyText(key.GetKey()).GetKey().pid == key.GetPid());
    return 0;
}
