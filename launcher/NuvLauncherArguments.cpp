/*
 * Plain string work, holding no state between calls: picking a payload id, building the child's
 * command line and editing INI text in memory. BuildChildCommandLine tests each argument with
 * IsResultFileSwitch first and sends only the others through QuoteArgument, so a result-file
 * switch never reaches the child. WithProfileValue settles the encoding, turns UTF-16 bytes into
 * units where needed and leaves the edit to SetValue, a template that serves both unit widths.
 * SetValue splits the text into lines, changes or adds a single one and joins them again.
 */
#include "NuvLauncherArguments.h"

#include <cstddef>
#include <cwctype>

namespace
{
// "/f2" or "-f2", letter case ignored, directly followed by the result path.
bool IsResultFileSwitch(const std::wstring& argument)
{
    // The length test comes first, so the three index reads stay in range. Only the start has to
    // match: "/f2a" is the switch with path "a", while "x/f2" is an ordinary argument.
    return argument.size() >= 3 && (argument[0] == L'/' || argument[0] == L'-') &&
           std::towlower(argument[1]) == L'f' && argument[2] == L'2';
}
} // namespace

uint16_t PayloadIdForArchitecture(uint16_t nativeArchitecture)
{
    return nativeArchitecture == kNativeArchitectureIntel ? kPayloadIdIntel : kPayloadIdOther;
}

std::wstring QuoteArgument(const std::wstring& argument)
{
    // An empty argument must be quoted too, or it would vanish between two spaces and shift the
    // ones after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;

    std::wstring quoted = L"\"";
    // Length of the backslash run read but not yet written. How many to write depends on the
    // character after the run, so two before a quote become 2 * 2 + 1 = 5, and two before a letter
    // stay two.
    size_t backslashes = 0;
    for (const wchar_t c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes only escape when a quote follows them.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // A run at the very end stands before the closing quote. Undoubled, the last backslash of
    // "C:\Program Files\X\" would escape that quote and the child would read on into the next
    // argument.
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring BuildChildCommandLine(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                                   std::wstring& installerResultFile)
{
    // The path needs quotes but no escaping, since a Windows file name cannot contain a quote.
    std::wstring commandLine = L"\"" + tempPath + L"\"";
    for (const std::wstring& argument : arguments)
    {
        if (IsResultFileSwitch(argument))
        {
            // Each switch overwrites the one before, also with the default: "/f2a" followed by
            // "-f2" ends at the default file, not at "a".
            installerResultFile = argument.size() > 3 ? argument.substr(3) : kDefaultInstallerResultFile;
            continue;
        }
        commandLine += L' ';
        commandLine += QuoteArgument(argument);
    }
    return commandLine;
}

namespace
{
template <typename Unit>
bool IsBlank(Unit unit)
{
    return unit == Unit(' ') || unit == Unit('\t');
}

template <typename Unit>
std::basic_string<Unit> Trimmed(const std::basic_string<Unit>& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

template <typename Unit>
bool SameAsciiName(const std::basic_string<Unit>& text, const std::string& name)
{
    if (text.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // Both sides are compared as unsigned long, so a UTF-16 unit such as 0x0141 is not cut
        // down to 0x41 and taken for "A".
        const auto lower = [](unsigned long c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned long>(text[i])) != lower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

template <typename Unit>
std::basic_string<Unit> Widened(const std::string& ascii)
{
    return std::basic_string<Unit>(ascii.begin(), ascii.end());
}

// One line without its ending, and its ending ("\r\n", "\n" or none).
template <typename Unit>
struct Line
{
    std::basic_string<Unit> text;
    std::basic_string<Unit> ending;
};

template <typename Unit>
std::basic_string<Unit> SetValue(const std::basic_string<Unit>& text, const std::string& section,
                                 const std::string& key, const std::string& value)
{
    std::vector<Line<Unit>> lines;
    // Text that ends in a newline yields no extra empty line, because the loop stops once at
    // reaches the size. A last line without a newline keeps an empty ending.
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find(Unit('\n'), at);
        Line<Unit> line;
        if (end == std::basic_string<Unit>::npos)
        {
            line.text = text.substr(at);
            at = text.size();
        }
        else
        {
            line.text = text.substr(at, end - at);
            line.ending = Widened<Unit>("\n");
            at = end + 1;
        }
        if (!line.text.empty() && line.text.back() == Unit('\r'))
        {
            line.text.pop_back();
            line.ending = Widened<Unit>("\r\n");
        }
        lines.push_back(line);
    }
    const std::basic_string<Unit> newLine = Widened<Unit>("\r\n");
    const std::basic_string<Unit> entry = Widened<Unit>(key + "=" + value);
    // Blanks may stand before the bracket and inside it, and whatever follows the "]" is ignored.
    // A line with "[" but no "]" is no header, so it does not end a section either.
    const auto sectionOf = [](const std::basic_string<Unit>& lineText, std::basic_string<Unit>& name) {
        const std::basic_string<Unit> trimmed = Trimmed(lineText);
        if (trimmed.empty() || trimmed.front() != Unit('['))
            return false;
        const size_t close = trimmed.find(Unit(']'));
        if (close == std::basic_string<Unit>::npos)
            return false;
        name = Trimmed(trimmed.substr(1, close - 1));
        return true;
    };

    // lines.size() means not found. The first section of that name is used, and a later duplicate
    // is not searched.
    size_t sectionLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::basic_string<Unit> name;
        if (sectionOf(lines[i].text, name) && SameAsciiName(name, section))
        {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == lines.size())
    {
        std::basic_string<Unit> out = text;
        // An unfinished last line is closed first, or the new header would be glued to it:
        // "Step=3" would become "Step=3[ResponseResult]".
        if (!out.empty() && out.back() != Unit('\n'))
            out += newLine;
        out += Widened<Unit>("[" + section + "]") + newLine + entry + newLine;
        return out;
    }
    // The line a new key goes after. It starts at the header, for a section with no lines, and
    // moves on only over lines that are not blank, so the blank lines before the next section stay
    // below the new key.
    size_t last = sectionLine;
    size_t found = lines.size();
    for (size_t i = sectionLine + 1; i < lines.size(); ++i)
    {
        std::basic_string<Unit> name;
        if (sectionOf(lines[i].text, name))
            break;
        if (!Trimmed(lines[i].text).empty())
            last = i;
        const size_t equals = lines[i].text.find(Unit('='));
        if (equals != std::basic_string<Unit>::npos && SameAsciiName(Trimmed(lines[i].text.substr(0, equals)), key))
        {
            found = i;
            break;
        }
    }
    // The whole text of the line is replaced, with its old spelling and blanks, while its own
    // ending stays.
    if (found != lines.size())
        lines[found].text = entry;
    else
    {
        if (lines[last].ending.empty())
            lines[last].ending = newLine;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), Line<Unit>{entry, newLine});
    }
    std::basic_string<Unit> out;
    for (const Line<Unit>& line : lines)
        out += line.text + line.ending;
    return out;
}
} // namespace

std::string WithProfileValue(const std::string& fileBytes, const std::string& section, const std::string& key,
                             const std::string& value)
{
    if (fileBytes.size() < 2 || static_cast<unsigned char>(fileBytes[0]) != 0xFF ||
        static_cast<unsigned char>(fileBytes[1]) != 0xFE)
        return SetValue<char>(fileBytes, section, key, value);
    // Units are put together low byte first. The casts to unsigned char matter where char is
    // signed: a byte such as 0xE9 would otherwise spread its sign over the high byte.
    std::u16string units;
    for (size_t i = 2; i + 1 < fileBytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                              (static_cast<unsigned char>(fileBytes[i + 1]) << 8)));
    const std::u16string edited = SetValue<char16_t>(units, section, key, value);
    // SetValue never saw the two mark bytes, so they are put back in front here.
    std::string out = fileBytes.substr(0, 2);
    for (char16_t unit : edited)
    {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    // An odd last byte is no unit of the text; it stays where it was.
    if (fileBytes.size() % 2 != 0)
        out.push_back(fileBytes.back());
    return out;
}
