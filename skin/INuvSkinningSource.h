#pragma once
// An opened skin: the archive's files, its decoded images, the Application
// properties of the layout document and the items. The start-up opens two
// over the same archive (the layout and the global strings); the window,
// the panels and the string table read everything of a skin through here.
// The source owns what it hands out; callers hold plain pointers.
//
// Free of <windows.h> (the module handle is declared the way <windows.h>
// declares it), so the control model can read items in native builds.

#include <cstdint>

#include "INuvSkinningItem.h"

struct HINSTANCE__;
class INuvSkinningImage;
class INuvSkinningProperty;

// A zip archive held in a module's resources under the type "QKBIN".
struct NuvSkinResourceRef
{
    HINSTANCE__* module = nullptr;
    int32_t resourceId = 0; // its low 16 bits name the resource
};

class INuvSkinningSource
{
public:
    virtual ~INuvSkinningSource() = default;

    // A null entry name reads "Layout.xml". OpenFile is true when the layout
    // gave at least one item; OpenResource when the layout could be read.
    virtual bool OpenResource(const NuvSkinResourceRef* resource, const wchar_t* layoutEntry) = 0;
    virtual bool OpenFile(const wchar_t* path, const wchar_t* layoutEntry) = 0;
    // Copies an archive entry (found ignoring case). With a null buffer it
    // stores the entry's size; with a buffer, size is its capacity on entry
    // and the entry's size on success. A buffer too small fails untouched.
    virtual bool ReadFile(const wchar_t* entryName, int32_t& size, void* buffer) = 0;
    // A decoded image by its exact entry name.
    virtual bool FindImage(const wchar_t* entryName, INuvSkinningImage*& image) = 0;
    // An Application property by its exact name.
    virtual bool FindProperty(const wchar_t* name, INuvSkinningProperty*& property) = 0;
    // Always stores the collection; the result says whether it holds any item.
    virtual bool GetItems(INuvSkinningItemCollection*& items) = 0;
    // True with the item when the skin holds one of that name (ignoring the
    // case of A-Z), nested items included; item is left alone otherwise.
    virtual bool FindItem(const wchar_t* name, INuvSkinningItem*& item) = 0;
};
