/*
 * Holds plain item pointers for lookup by name or index and for calls that reach the whole list.
 * Items are added first, then linked together through LinkAll.
 */
#pragma once
// The flat list of a source's items. Free of <windows.h>.

#include <vector>

#include "INuvSkinningItem.h"

class NuvSkinningItemCollection final : public INuvSkinningItemCollection
{
public:
    NuvSkinningItemCollection() = default;
    NuvSkinningItemCollection(const NuvSkinningItemCollection&) = delete;
    NuvSkinningItemCollection& operator=(const NuvSkinningItemCollection&) = delete;

    bool HasItems() const override { return !m_items.empty(); }
    bool AddItem(INuvSkinningItem* item) override;
    void LinkAll() override;
    void Clear() override { m_items.clear(); }
    void SetLanguage(const wchar_t* languageTag) override;
    bool FindItem(const wchar_t* name, INuvSkinningItem*& item) override;
    int32_t GetCount() const override { return static_cast<int32_t>(m_items.size()); }
    bool GetItem(int32_t index, INuvSkinningItem*& item) override;

private:
    // Not owned: Clear and the destructor delete no item, so each must outlive its place in this
    // list.
    std::vector<INuvSkinningItem*> m_items;
};
