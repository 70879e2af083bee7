// Preset names from tuning files and the installer's "p=": the controls a
// name stands for are always the AURGLOB speaker, content and technology
// types, and a name becomes a registry key name only when it nests no key.

#include "FuzzSupport.h"
#include "NuvPresetControls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    for (const bool withTechnology : {true, false})
    {
        const std::string name = input.Narrow();
        NuvUTSControlSettings batch{NuvUTSControlValue("Kept", 1)};
        const bool named = ApplyPresetToControls(name, batch, withTechnology);
        FUZZ_CHECK(named || batch.size() == 1);
        FUZZ_CHECK(batch.size() <= (withTechnology ? 4u : 3u));
        for (size_t i = 1; i < batch.size(); ++i)
        {
            FUZZ_CHECK(batch[i].IsText() && batch[i].m_name.rfind("AURGLOB-", 0) == 0);
            FUZZ_CHECK(withTechnology || batch[i].m_name != "AURGLOB-Technology Type");
        }
        std::wstring key;
        if (MakePresetKeyName(name, key))
            FUZZ_CHECK(!key.empty() && key.find(L'\\') == std::wstring::npos && key.find(L'\0') == std::wstring::npos);
    }
    return 0;
}
