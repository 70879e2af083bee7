#pragma once
// One item of an opened skin: a named rectangle of the layout with images
// per state, a text and a tooltip per language, a font, a text colour, an
// optional clipping, named properties and child items. The skin source owns
// every item and everything an item hands out; callers hold plain pointers for
// as long as the source lives and never free them.
//
// Lookups return a bool and hand the object back through the out reference,
// which is left alone when they fail. Item names compare ignoring the case of
// A-Z; property, image and state names compare exactly.
//
// Free of <windows.h>: the control model reads item texts through this
// interface in code that also builds natively.

#include <cstdint>

#include "NuvSkinTypes.h"

class INuvSkinningItemCollection;
class INuvSkinningProperty;
class INuvSkinningColor;
class INuvSkinningFont;
class INuvSkinningDrawer;
class INuvSkinningPlacement;
class INuvSkinningClipping;
class INuvSkinningImage;
struct NuvSkinItemDescription;

class INuvSkinningItem
{
public:
    virtual ~INuvSkinningItem() = default;

    virtual bool IsLinked() const = 0;
    // Copies the layout's record and makes the item unlinked again.
    virtual void SetDescription(const NuvSkinItemDescription& description) = 0;
    virtual void AddChild(INuvSkinningItem* child) = 0;
    // Finds the parent by name in the collection (linking it first), places
    // the item relative to it, inherits font, colour and alignment, builds
    // the font, the clipping and the properties, and picks the untagged text.
    virtual void Link(INuvSkinningItemCollection* collection) = 0;
    virtual const wchar_t* GetName() const = 0;
    virtual bool FindProperty(const wchar_t* name, INuvSkinningProperty*& property) = 0;
    virtual bool GetParent(INuvSkinningItem*& parent) = 0;
    virtual int32_t GetChildCount() const = 0;
    virtual bool GetChild(int32_t index, INuvSkinningItem*& child) = 0;
    virtual bool FindChild(const wchar_t* name, INuvSkinningItem*& child) = 0;
    // Moves the rectangle (its listeners are told) and every descendant.
    virtual void MoveBy(int32_t dx, int32_t dy) = 0;
    virtual void MoveTo(const NuvSkinPoint& point) = 0;
    // Picks the text and tooltip of the tag (null for the untagged ones),
    // falling back to another region of the same language.
    virtual void SetLanguage(const wchar_t* languageTag) = 0;
    // The item's text in the language chosen last, or null when it has none
    // (an empty text counts as none).
    virtual const wchar_t* GetText() const = 0;
    virtual void SetText(const wchar_t* languageTag, const wchar_t* text) = 0;
    // The current tooltip; an empty text, never null, when there is none.
    virtual const wchar_t* GetToolTip() const = 0;
    virtual void SetToolTip(const wchar_t* languageTag, const wchar_t* text) = 0;
    virtual void SetRightToLeft(bool rightToLeft) = 0;
    virtual bool IsRightToLeft() const = 0;
    // Copies another colour's value; nothing for null.
    virtual void SetColor(const INuvSkinningColor* color) = 0;
    virtual bool GetColor(INuvSkinningColor*& color) = 0;
    virtual bool GetFont(INuvSkinningFont*& font) = 0;
    virtual bool GetDrawer(INuvSkinningDrawer*& drawer) = 0;
    virtual bool GetPlacement(INuvSkinningPlacement*& placement) = 0;
    // False (and no clipping) when the layout gave the item no clip entries.
    virtual bool GetClipping(INuvSkinningClipping*& clipping) = 0;
    // The image of exactly that state becomes the one drawn; none when the
    // item has no such state (drawing then falls back to the first image).
    virtual void SelectImage(const wchar_t* state) = 0;
    // Null state: the first image (smallest state name, the untagged one first).
    virtual bool FindImage(INuvSkinningImage*& image, const wchar_t* state) = 0;
    // The item's copy of the layout record, as linking completed it: its
    // texts per language, image files, position texts and properties.
    virtual const NuvSkinItemDescription& GetDescription() const = 0;
};

// The flat list of every item of one source, in the order the layout walk
// completed them: a nested item before the item enclosing it, siblings in
// document order. It owns none of them.
class INuvSkinningItemCollection
{
public:
    virtual ~INuvSkinningItemCollection() = default;

    virtual bool HasItems() const = 0;
    virtual bool AddItem(INuvSkinningItem* item) = 0;
    virtual void LinkAll() = 0;
    virtual void Clear() = 0;
    virtual void SetLanguage(const wchar_t* languageTag) = 0;
    // The first item in list order whose name equals the name ignoring case.
    virtual bool FindItem(const wchar_t* name, INuvSkinningItem*& item) = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool GetItem(int32_t index, INuvSkinningItem*& item) = 0;
};
