/*
 * Finds the layout entry of a skin archive, explains why one could not be read, hides items for
 * the start-up look and works out where to aim the mouse. The two archive functions each open a
 * reader of their own and release it on return. The others work on names, rectangles and the items
 * of a source the caller has already opened.
 */
#include "SkinToolShared.h"

#include "INuvSkinningDrawer.h"
#include "INuvSkinningItem.h"
#include "INuvSkinningSource.h"
#include "NuvPrintText.h"
#include "NuvSkinningPlacement.h"
#include "ZipReader.h"

namespace skintool
{
std::wstring DefaultLayoutEntry(const std::wstring& archive)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. Only the last extension goes: skins\a.b.zip looks for a.b.xml.
    std::wstring base = archive.substr(archive.find_last_of(L"\\/") + 1);
    base = base.substr(0, base.find_last_of(L'.'));
    const std::wstring named = base + L".xml";
    ZipReaderPtr reader(ZipReader::Open(archive.c_str(), nullptr));
    if (reader && ZipReader::FindEntry(reader.get(), named.c_str(), true, nullptr, nullptr) == ZipOk)
        return named;
    return L"Layout.xml";
}

std::string LayoutOpenError(const std::wstring& archive, const std::wstring& entry)
{
    const std::string archiveText = nuv::ToUtf8(archive);
    const std::string entryText = nuv::ToUtf8(entry);
    // The checks run from the outside in, and each relies on the ones before; the XML is blamed
    // only when everything else has passed.
    const DWORD attributes = ::GetFileAttributesW(archive.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "cannot open " + archiveText + ": no such file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "cannot open " + archiveText + ": it is a folder, not a skin archive";
    ZipReaderPtr reader(ZipReader::Open(archive.c_str(), nullptr));
    if (!reader)
        return "cannot open " + archiveText + ": not a readable zip archive";
    if (ZipReader::FindEntry(reader.get(), entry.c_str(), true, nullptr, nullptr) != ZipOk)
        return archiveText + " holds no layout entry " + entryText;
    return "the layout " + entryText + " of " + archiveText + " cannot be read (its XML)";
}

bool IsAdvancedGroupName(const std::wstring& name)
{
    // Prefix and suffix are 9 characters each, so more than 18 means that something stands between
    // them and that they cannot overlap.
    return name.rfind(L"Advanced ", 0) == 0 && name.size() > 18 &&
           name.compare(name.size() - 9, 9, L" Controls") == 0;
}

void HideGroupsAndItems(INuvSkinningSource& source, const std::wstring& group, const std::set<std::wstring>& hidden)
{
    INuvSkinningItemCollection* items = nullptr;
    source.GetItems(items);
    for (int32_t i = 0; items && i < items->GetCount(); ++i)
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningDrawer* drawer = nullptr;
        if (!items->GetItem(i, item) || !item->GetDrawer(drawer))
            continue;
        const std::wstring name = item->GetName();
        // Items are only hidden here, never shown again. The hidden set applies even to the chosen
        // group.
        if ((IsAdvancedGroupName(name) && !group.empty() && name != group) || hidden.count(name))
            drawer->Hide();
    }
}

NuvSkinRect ItemRect(INuvSkinningItem* item)
{
    INuvSkinningPlacement* placement = nullptr;
    return item && item->GetPlacement(placement) && placement ? placement->GetRect() : NuvSkinRect{};
}

int32_t SliderCoordinate(const NuvSkinRect& rect, bool horizontal, int32_t percent)
{
    // Integer division drops the fraction: with y 10, height 50 and 25 percent, a vertical slider
    // gives 60 - 12 = 48.
    if (horizontal)
        return rect.x + rect.width * percent / 100;
    return rect.y + rect.height - rect.height * percent / 100;
}
} // namespace skintool
