#pragma once
// Shared by the item and drawing tests: items made from descriptions the way
// the skin source makes them, without an archive.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NuvSkinningItemCollection.h"
#include "NuvSkinningItemDrawable.h"

// Items made from descriptions as the source makes them, without an archive.
class ItemSet
{
public:
    NuvSkinItemDescription& Describe(const std::wstring& name, const std::wstring& parent = L"")
    {
        m_descriptions.push_back(std::make_unique<NuvSkinItemDescription>());
        m_descriptions.back()->name = name;
        m_descriptions.back()->parentName = parent;
        return *m_descriptions.back();
    }

    void Link()
    {
        for (const auto& description : m_descriptions)
        {
            m_items.push_back(std::make_unique<NuvSkinningItemDrawable>());
            m_items.back()->SetDescription(*description);
            m_collection.AddItem(m_items.back().get());
        }
        m_collection.LinkAll();
    }

    NuvSkinningItemDrawable& operator[](const std::wstring& name)
    {
        INuvSkinningItem* item = nullptr;
        EXPECT_TRUE(m_collection.FindItem(name.c_str(), item)) << "no item";
        return *static_cast<NuvSkinningItemDrawable*>(item);
    }

    NuvSkinningItemCollection& Collection() { return m_collection; }

private:
    std::vector<std::unique_ptr<NuvSkinItemDescription>> m_descriptions;
    std::vector<std::unique_ptr<NuvSkinningItemDrawable>> m_items;
    NuvSkinningItemCollection m_collection;
};

