// The control panel's command line, given by whoever starts it (an installer,
// the Startup shortcut, the registry): the switches split back to the line
// without its "/" characters, and every value rule stays inside its token.

#include "FuzzSupport.h"
#include "NuvCommandLineText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const std::wstring line = input.Wide();
    const std::wstring path = input.Wide();

    std::wstring joined;
    for (const std::wstring& token : SplitCommandLineSwitches(line))
    {
        FUZZ_CHECK(!token.empty() && token.find(L'/') == std::wstring::npos);
        joined += token;
        const std::wstring trimmed = TrimBlanks(token);
        FUZZ_CHECK(trimmed.empty() || (trimmed.front() != L' ' && trimmed.back() != L' '));
        FUZZ_CHECK(token.find(trimmed) != std::wstring::npos);
        for (size_t offset : {size_t(0), size_t(2), size_t(13), token.size(), token.size() + 1})
        {
            const std::wstring value = SwitchValue(token, offset);
            FUZZ_CHECK(value.size() <= token.size());
        }
        FUZZ_CHECK(IsHiddenSwitch(token) == (trimmed == L"h"));
        FUZZ_CHECK(UnquoteText(token).size() + 2 >= token.size());
    }
    std::wstring withoutSlashes = line;
    std::erase(withoutSlashes, L'/');
    FUZZ_CHECK(joined == withoutSlashes);
    (void)HoldsWindowlessSwitch(line);

    const std::wstring name = PathFileNamePart(path);
    FUZZ_CHECK(name.find(L'\\') == std::wstring::npos && name.size() <= path.size());
    const std::wstring base = ArchiveBaseName(path);
    FUZZ_CHECK(base.find(L'\\') == std::wstring::npos && base.size() <= name.size());
    return 0;
}
