// The control panel's command-line text rules: the switches of a line are
// its pieces between "/" with none empty and nothing lost, trimming and
// unquoting only ever take characters off the ends, the windowless pre-check
// reads one switch at a time, and the path rules give a tail of the path
// with no folder in it.

#include "FuzzSupport.h"
#include "NuvCommandLineText.h"

namespace
{
bool IsTailOf(const std::wstring& part, const std::wstring& whole)
{
    return part.size() <= whole.size() && whole.compare(whole.size() - part.size(), part.size(), part) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const size_t offset = input.Byte() % 16;
    const std::wstring line = input.Wide();

    std::wstring joined;
    bool windowless = false;
    for (const std::wstring& token : SplitCommandLineSwitches(line))
    {
        FUZZ_CHECK(!token.empty() && token.find(L'/') == std::wstring::npos);
        joined += token;
        windowless = windowless || HoldsWindowlessSwitch(token);

        const std::wstring trimmed = TrimBlanks(token);
        FUZZ_CHECK(trimmed.empty() || token.find(trimmed) == token.find_first_not_of(L' '));
        FUZZ_CHECK(trimmed.empty() || (trimmed.front() != L' ' && trimmed.back() != L' '));
        FUZZ_CHECK(TrimBlanks(trimmed) == trimmed);
        const std::wstring unquoted = UnquoteText(trimmed);
        FUZZ_CHECK(unquoted == trimmed ||
                   (unquoted.size() + 2 == trimmed.size() && trimmed.compare(1, unquoted.size(), unquoted) == 0));
        const std::wstring value = SwitchValue(token, offset);
        FUZZ_CHECK(value.size() <= token.size());
        FUZZ_CHECK(IsHiddenSwitch(token) == (trimmed == L"h"));
    }
    std::wstring slashless = line;
    std::erase(slashless, L'/');
    FUZZ_CHECK(joined == slashless);
    // Switch by switch, the text before the first "/" being one too.
    FUZZ_CHECK(HoldsWindowlessSwitch(line) == windowless);
    FUZZ_CHECK(HoldsWindowlessSwitch(line) == HoldsWindowlessSwitch(L"/" + line));

    const std::wstring path = input.Wide();
    const std::wstring file = PathFileNamePart(path);
    FUZZ_CHECK(IsTailOf(file, path) && file.find_first_of(L"\\:") == std::wstring::npos);
    const std::wstring base = ArchiveBaseName(path);
    FUZZ_CHECK(file.compare(0, base.size(), base) == 0);
    FUZZ_CHECK(base == file || file[base.size()] == L'.');
    return 0;
}
