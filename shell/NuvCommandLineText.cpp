/*
 * Cuts a command line into switches at each "/", matches every piece against one table of keys,
 * and takes the values out of the pieces. The questions asked of a whole line go through the same
 * splitting and key test, so they agree on where a switch begins. Nothing here keeps state; the
 * table is constant.
 */
#include "NuvCommandLineText.h"

// "/l=en /h" gives "l=en " and "h": the empty piece before the first slash is dropped and the
// blank after "en" stays.
std::vector<std::wstring> SplitCommandLineSwitches(const std::wstring& line)
{
    std::vector<std::wstring> tokens;
    size_t start = 0;
    while (start <= line.size())
    {
        const size_t slash = line.find(L'/', start);
        const size_t end = slash == std::wstring::npos ? line.size() : slash;
        if (end > start)
            tokens.push_back(line.substr(start, end - start));
        if (slash == std::wstring::npos)
            break;
        start = slash + 1;
    }
    return tokens;
}

std::wstring TrimBlanks(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    const size_t last = text.find_last_not_of(L' ');
    // Both positions are inclusive, hence the + 1: in "  ab " they are 2 and 3, which gives two
    // characters.
    return text.substr(first, last - first + 1);
}

std::wstring UnquoteText(const std::wstring& text)
{
    // A lone quote is both front and back; the size test keeps it from counting as a pair.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::wstring SwitchValue(const std::wstring& token, size_t offset)
{
    if (offset >= token.size())
        return {};
    // Trimmed before unquoting, so blanks inside the quotes survive while those around them go.
    return UnquoteText(TrimBlanks(token.substr(offset)));
}

bool SwitchBeginsWith(const std::wstring& token, const wchar_t* key)
{
    const size_t first = token.find_first_not_of(L' ');
    // The comparison is case-sensitive, and a token shorter than the key compares unequal rather
    // than failing.
    return first != std::wstring::npos && token.compare(first, std::char_traits<wchar_t>::length(key), key) == 0;
}

bool IsHiddenSwitch(const std::wstring& token)
{
    return TrimBlanks(token) == L"h";
}

namespace
{
constexpr StartSwitch kStartSwitches[] = {
    {L"f=", StartSwitchKind::SkinArchive, -1, false},
    {L"korvia_list", StartSwitchKind::ListModels, -1, false},
    {L"korvia_model=", StartSwitchKind::Option, kStartOptionCustomerModel, false},
    {L"l=", StartSwitchKind::Option, kStartOptionLanguage, false},
    {L"x=", StartSwitchKind::Option, kStartOptionDumpFile, false},
    {L"p=", StartSwitchKind::Option, kStartOptionProvisioning, true},
    {L"h", StartSwitchKind::Hidden, -1, false},
    {L"r=", StartSwitchKind::Option, kStartOptionApplyEndpoint, true},
    {L"t=", StartSwitchKind::TuningFile, -1, false},
    {L"codec_option=", StartSwitchKind::Option, kStartOptionCodecOption, true},
};
} // namespace

std::span<const StartSwitch> StartSwitches()
{
    return kStartSwitches;
}

const StartSwitch* FindStartSwitch(const std::wstring& token)
{
    // The hidden switch needs the whole token, so "home" is no switch although it begins with "h".
    // The pointer returned refers to the static table and stays valid.
    for (const StartSwitch& candidate : kStartSwitches)
        if (candidate.kind == StartSwitchKind::Hidden ? IsHiddenSwitch(token) : SwitchBeginsWith(token, candidate.key))
            return &candidate;
    return nullptr;
}

bool HoldsWindowlessSwitch(const std::wstring& line)
{
    for (const std::wstring& token : SplitCommandLineSwitches(line))
        if (const StartSwitch* found = FindStartSwitch(token); found && found->windowless)
            return true;
    return false;
}

bool NamesInstallerStart(const std::wstring& line, const std::wstring& codecSeries)
{
    std::wstring provisioning, applyEndpoint, codecOption;
    for (const std::wstring& piece : SplitCommandLineSwitches(line))
    {
        // Trimmed first, because the offsets below count from the key's first character: in " p=1"
        // offset 2 would land on the "=".
        const std::wstring token = TrimBlanks(piece);
        // A later switch overwrites an earlier one, even with nothing: "/p=1 /p=" leaves
        // provisioning empty.
        if (SwitchBeginsWith(token, L"p="))
            provisioning = SwitchValue(token, 2);
        else if (SwitchBeginsWith(token, L"r="))
            applyEndpoint = SwitchValue(token, 2);
        else if (SwitchBeginsWith(token, L"codec_option="))
            codecOption = SwitchValue(token, std::char_traits<wchar_t>::length(L"codec_option="));
    }
    return !provisioning.empty() || !applyEndpoint.empty() || codecOption == codecSeries;
}

std::wstring PathFileNamePart(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring ArchiveBaseName(const std::wstring& path)
{
    // The folder goes first, so a dot in it is not taken for the extension: "Z:\v1.2\Skin" gives
    // "Skin". Only the last extension is cut: "Skin.v2.zip" gives "Skin.v2".
    std::wstring name = PathFileNamePart(path);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return name;
}
