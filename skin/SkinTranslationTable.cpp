#include "SkinTranslationTable.h"

#include <vector>

#include "ZipReader.h"

namespace
{
constexpr std::wstring_view kTableMagic = L"Nuv Translations";
constexpr std::wstring_view kBaseLanguage = L"en-US";
constexpr std::wstring_view kToolTipMark = L" (Tip)";

// Single tabs separate cells and empty cells keep their place: a spreadsheet
// export writes a tab for every column, so a text for the third language
// after an empty second one still belongs to the third.
std::vector<std::wstring_view> SplitCells(std::wstring_view line)
{
    std::vector<std::wstring_view> cells;
    for (size_t start = 0;;)
    {
        const size_t tab = line.find(L'\t', start);
        cells.push_back(line.substr(start, tab == std::wstring_view::npos ? std::wstring_view::npos : tab - start));
        if (tab == std::wstring_view::npos)
            return cells;
        start = tab + 1;
    }
}

std::wstring_view CutAtLineBreak(std::wstring_view cell)
{
    const size_t end = cell.find_first_of(L"\r\n");
    return end == std::wstring_view::npos ? cell : cell.substr(0, end);
}

// A kept cell: cut at its line break, one outer quote off each end (a doubled
// quote inside stays as written), and "\n" as a line feed.
std::wstring CellText(std::wstring_view cell)
{
    cell = CutAtLineBreak(cell);
    if (!cell.empty() && cell.front() == L'"')
        cell.remove_prefix(1);
    if (!cell.empty() && cell.back() == L'"')
        cell.remove_suffix(1);
    std::wstring text;
    text.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i)
    {
        if (cell[i] == L'\\' && i + 1 < cell.size() && cell[i + 1] == L'n')
        {
            text.push_back(L'\n');
            ++i;
        }
        else
            text.push_back(cell[i]);
    }
    return text;
}
} // namespace

bool ApplyTranslationTable(std::wstring_view table, INuvTranslationTarget& target)
{
    std::vector<std::wstring> languages; // header cells 1 and on; [0] is en-US
    bool haveHeader = false;
    bool applied = false;
    for (size_t start = 0; start <= table.size();)
    {
        size_t end = table.find(L'\n', start);
        if (end == std::wstring_view::npos)
            end = table.size();
        std::wstring_view line = table.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;

        const std::vector<std::wstring_view> cells = SplitCells(line);
        if (!haveHeader)
        {
            if (cells.size() < 2 || CutAtLineBreak(cells[0]) != kTableMagic ||
                CutAtLineBreak(cells[1]) != kBaseLanguage)
                return false;
            for (size_t c = 1; c < cells.size(); ++c)
                languages.emplace_back(CutAtLineBreak(cells[c]));
            haveHeader = true;
            continue;
        }

        const std::wstring_view key = CutAtLineBreak(cells[0]);
        const bool toolTip = key.find(kToolTipMark) != std::wstring_view::npos;
        const std::wstring itemName(key.substr(0, key.find(L" (")));
        if (itemName.empty())
            continue;
        // Column 1 is the en-US text, which the layout already holds.
        for (size_t c = 2; c < cells.size() && c - 1 < languages.size(); ++c)
        {
            const std::wstring& language = languages[c - 1];
            if (language.empty()) // would overwrite the untagged text
                continue;
            const std::wstring text = CellText(cells[c]);
            if (text.empty())
                continue;
            if (target.ApplyTranslation(itemName, toolTip, language, text))
                applied = true;
        }
    }
    return applied;
}

bool ApplyTranslationTableBytes(const uint8_t* bytes, size_t size, INuvTranslationTarget& target)
{
    if (!bytes || size < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return false;
    std::wstring text;
    text.reserve((size - 2) / 2);
    // The table is read as a terminated text: a zero character ends it.
    for (size_t i = 2; i + 1 < size; i += 2)
    {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == L'\0')
            break;
        text.push_back(unit);
    }
    return ApplyTranslationTable(text, target);
}

int LoadTranslations(ZipReader* reader, INuvTranslationTarget& target)
{
    ZipEntryInfo summary;
    if (ZipReader::GetEntry(reader, -1, &summary) != ZipOk)
        return 0;
    int tables = 0;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        ZipEntryInfo entry;
        if (ZipReader::GetEntry(reader, i, &entry) != ZipOk || entry.uncompressedSize <= 0 ||
            std::wstring_view(entry.name).find(L".txt") == std::wstring_view::npos)
            continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(entry.uncompressedSize));
        if (ZipReader::ExtractToMemory(reader, i, bytes.data(), static_cast<uint32_t>(bytes.size())) != ZipOk)
            continue;
        if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
            continue;
        ApplyTranslationTableBytes(bytes.data(), bytes.size(), target);
        ++tables;
    }
    return tables;
}
