#pragma once
// The skin source: one skin archive (a zip file, or a zip image held as a
// module resource) with its layout document read through MSXML, its PNG and
// BMP entries decoded by GDI+, one item per named Item of the layout linked
// into a tree, and the archive's translation tables applied to the items.
//
// The layout is outside input (a skin can be named on the command line), so
// a document with a DTD is refused before MSXML sees it: layouts never need
// one, and a DTD could pull in external entities.
//
// COM must be initialised on the thread, and GDI+ started, before opening.
// GUI thread only.

#include <windows.h>
#include <objidl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "INuvSkinningSource.h"
#include "NuvSkinningImageGDI.h"
#include "NuvSkinningItemCollection.h"
#include "NuvSkinningItemDrawable.h"
#include "NuvSkinningProperty.h"
#include "SkinTranslationTable.h"

class ZipReader;

class NuvSkinningXMLSource final : public INuvSkinningSource, private INuvTranslationTarget
{
public:
    NuvSkinningXMLSource() = default;
    ~NuvSkinningXMLSource() override;
    NuvSkinningXMLSource(const NuvSkinningXMLSource&) = delete;
    NuvSkinningXMLSource& operator=(const NuvSkinningXMLSource&) = delete;

    // Both throw NuvSkinFontCacheError when GDI+ cannot build its font cache.
    bool OpenResource(const NuvSkinResourceRef* resource, const wchar_t* layoutEntry) override;
    bool OpenFile(const wchar_t* path, const wchar_t* layoutEntry) override;
    bool ReadFile(const wchar_t* entryName, int32_t& size, void* buffer) override;
    bool FindImage(const wchar_t* entryName, INuvSkinningImage*& image) override;
    bool FindProperty(const wchar_t* name, INuvSkinningProperty*& property) override;
    bool GetItems(INuvSkinningItemCollection*& items) override;
    bool FindItem(const wchar_t* name, INuvSkinningItem*& item) override;

    // What the dump tools show besides the interface.
    const std::wstring& GetLayoutEntry() const { return m_layoutEntry; }
    const std::wstring& GetPath() const { return m_path; }
    const std::map<std::wstring, std::unique_ptr<NuvSkinningProperty>>& GetProperties() const
    {
        return m_properties;
    }
    const std::wstring& GetDefaultFontFace() const { return m_fontFace; }
    const std::wstring& GetDefaultFontSize() const { return m_fontSize; }
    const std::wstring& GetDefaultFontColor() const { return m_fontColor; }

private:
    void Reset(const wchar_t* layoutEntry);
    bool LoadArchive(ZipReader* reader);
    bool LoadLayout(ZipReader* reader);
    bool LoadDocument(IStream* stream);
    bool LoadImages(ZipReader* reader);
    void CreateItems(std::vector<NuvSkinItemDescription>& descriptions);
    bool ApplyTranslation(const std::wstring& itemName, bool toolTip, const std::wstring& languageTag,
                          const std::wstring& text) override;
    // The resource bytes of OpenResource, or null.
    bool LockResourceBytes(HMODULE module, int32_t resourceId, const void*& bytes, uint32_t& size) const;

    NuvSkinningItemCollection m_collection;
    std::wstring m_layoutEntry;
    std::vector<std::unique_ptr<NuvSkinningItemDrawable>> m_items;
    std::map<std::wstring, std::unique_ptr<NuvSkinningImageGDI>> m_images; // exact entry names
    std::map<std::wstring, std::unique_ptr<NuvSkinningProperty>> m_properties;
    std::wstring m_fontFace;
    std::wstring m_fontSize;
    std::wstring m_fontColor;
    HMODULE m_module = nullptr;
    int32_t m_resourceId = 0;
    std::wstring m_path;
    // The layout's descriptions between LoadLayout and CreateItems.
    std::vector<NuvSkinItemDescription> m_pending;
};
