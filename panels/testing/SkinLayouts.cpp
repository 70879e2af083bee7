/*
 * Reads layouts out of skin archives, edits them as plain text and writes them back as small
 * archives for tests. The edit functions return a changed copy and leave the text as it was when
 * they find nothing to change, so edits can be chained. WriteEditedSkin then packs the result with
 * the images it names. No XML parser is involved, so the searches depend on the exact spelling of
 * the tags.
 */
#include "SkinLayouts.h"

#include <cstdio>
#include <regex>
#include <set>
#include <vector>

#include "NuvSkinningXMLSource.h"
#include "SkinArchiveWriter.h"

std::string ReadSkinEntry(const std::wstring& archive, const wchar_t* entry)
{
    NuvSkinningXMLSource source;
    source.OpenFile(archive.c_str(), entry);
    int32_t size = 0;
    // The first call, without a buffer, obtains the size and the second fills the string. A
    // missing or empty entry gives an empty string.
    if (!source.ReadFile(entry, size, nullptr) || size <= 0)
        return {};
    std::string bytes(size_t(size), '\0');
    source.ReadFile(entry, size, bytes.data());
    return bytes;
}

std::string WithoutItem(std::string layout, const std::string& name)
{
    // The closing quote makes the whole name count: "Power" does not match "Power Button". The
    // first item of that name is the one removed.
    const size_t start = layout.find("<Item Name=\"" + name + "\"");
    if (start == std::string::npos)
        return layout;
    size_t at = start;
    // Counts the nested items still open. For an item A holding one child B, B's opening tag makes
    // depth 1, B's "</Item>" brings it back to 0, and the next "</Item>" finds 0 and ends A. If
    // the text runs out first, the layout is returned unchanged.
    int depth = 0;
    for (;;)
    {
        const size_t open = layout.find("<Item ", at + 1);
        const size_t close = layout.find("</Item>", at + 1);
        if (close == std::string::npos)
            return layout;
        if (open != std::string::npos && open < close)
        {
            ++depth;
            at = open;
            continue;
        }
        at = close;
        if (depth-- == 0)
            break;
    }
    // 7 is the length of "</Item>", so the closing tag goes too.
    layout.erase(start, at + 7 - start);
    return layout;
}

std::string WithoutProperty(std::string layout, const std::string& name)
{
    const std::string open = "<Property Name=\"" + name + "\">";
    // After an erase the following text has moved to at, so the search resumes there and not past
    // it.
    for (size_t at = layout.find(open); at != std::string::npos; at = layout.find(open, at))
    {
        const size_t end = layout.find("</Property>", at);
        if (end == std::string::npos)
            break;
        layout.erase(at, end + 11 - at);
    }
    return layout;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first occurrence; when from is absent the caller gets the same text back and no
    // sign of it.
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

bool WriteEditedSkin(const std::wstring& sample, const std::string& layout, const std::wstring& path,
                     const std::string& entryName)
{
    std::vector<SkinArchiveEntry> entries{{entryName, layout}};
    // A set, so an image named several times in the layout is stored once.
    std::set<std::string> images;
    const std::regex image(">([A-Za-z0-9_]+\\.png)<");
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), image); it != std::sregex_iterator(); ++it)
        images.insert((*it)[1]);
    NuvSkinningXMLSource reader;
    reader.OpenFile(sample.c_str(), nullptr);
    for (const std::string& name : images)
    {
        // Widening char by char is enough, as the pattern admits just ASCII letters, digits,
        // underscores and ".png".
        const std::wstring wide(name.begin(), name.end());
        int32_t size = 0;
        // An image the sample lacks is left out without failing the call.
        if (!reader.ReadFile(wide.c_str(), size, nullptr) || size <= 0)
            continue;
        std::string bytes(size_t(size), '\0');
        reader.ReadFile(wide.c_str(), size, bytes.data());
        entries.push_back({name, bytes});
    }
    const std::string zip = MakeStoredZip(entries);
    FILE* file = ::_wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(zip.data(), 1, zip.size(), file) == zip.size();
    std::fclose(file);
    return written;
}

std::string WithoutVoiceGroup(const std::string& layout)
{
    return WithoutItem(layout, "Advanced VXL Controls");
}

std::string WithoutOffsets(const std::string& layout)
{
    // Matches names ending in a space and "Offset": "X Offset" does, a bare "Offset" does not.
    static const std::regex offset("<Property Name=\"([^\"]* Offset)\">");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), offset); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    // The edits go to a copy, after the names are collected, because erasing from the searched
    // text would invalidate the regex iterators.
    std::string edited = layout;
    for (const std::string& name : names)
        edited = WithoutProperty(edited, name);
    return edited;
}

std::string WithoutPowerButton(const std::string& layout)
{
    // NuvTestMainPanel::Create looks up this same name to bind its button.
    return WithoutItem(layout, "Power Button");
}
