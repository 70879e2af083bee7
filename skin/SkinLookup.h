#pragma once
// Lookups in the maps of objects the source and its items own; callers get a
// plain pointer, which the owner keeps valid. Free of <windows.h>.

#include <vector>

#include "INuvSkinningItem.h"
#include "NuvSkinText.h"

// The first item whose name equals name ignoring the case of A-Z.
inline bool FindItemNamed(const std::vector<INuvSkinningItem*>& items, const wchar_t* name, INuvSkinningItem*& out)
{
    if (!name)
        return false;
    for (INuvSkinningItem* candidate : items)
    {
        if (SkinTextEqualsNoCase(candidate->GetName(), name))
        {
            out = candidate;
            return true;
        }
    }
    return false;
}

// True with the object stored under exactly key; out is left alone otherwise.
template <typename Map, typename Object>
bool FindOwned(const Map& map, const wchar_t* key, Object*& out)
{
    if (!key)
        return false;
    const auto found = map.find(key);
    if (found == map.end())
        return false;
    out = found->second.get();
    return true;
}

// The root of the tree that holds item: a window shows a tree from its root.
// Linking never makes a cycle of parents.
inline INuvSkinningItem* RootItemOf(INuvSkinningItem* item)
{
    for (INuvSkinningItem* parent = nullptr; item && item->GetParent(parent);)
        item = parent;
    return item;
}
