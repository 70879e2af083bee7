/*
 * Keeps items in the order they were added and passes linking and language changes on to each.
 */
#include "NuvSkinningItemCollection.h"

#include "SkinLookup.h"

bool NuvSkinningItemCollection::AddItem(INuvSkinningItem* item)
{
    // A null item is skipped, yet the call still returns true.
    if (item)
        m_items.push_back(item);
    return true;
}

void NuvSkinningItemCollection::LinkAll()
{
    // Items may look up their parents here while linking, so add them all first.
    for (INuvSkinningItem* item : m_items)
        item->Link(this);
}

void NuvSkinningItemCollection::SetLanguage(const wchar_t* languageTag)
{
    for (INuvSkinningItem* item : m_items)
        item->SetLanguage(languageTag);
}

bool NuvSkinningItemCollection::FindItem(const wchar_t* name, INuvSkinningItem*& item)
{
    return FindItemNamed(m_items, name, item);
}

bool NuvSkinningItemCollection::GetItem(int32_t index, INuvSkinningItem*& item)
{
    if (index < 0 || index >= GetCount())
        return false;
    item = m_items[static_cast<size_t>(index)];
    return true;
}
