#pragma once
// The layout document: its element and attribute names, and the walk that
// turns the document's tree into item descriptions, Application properties
// and the default font. The walk reads the tree through ISkinLayoutNode, so
// it needs no XML library of its own: the skin source hands it MSXML's DOM,
// tests and a native fuzzing build hand it any tree. Free of <windows.h>.
//
// Element names, attribute names and property names compare exactly.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NuvSkinItemDescription.h"
#include "NuvSkinningProperty.h"

enum SkinElementKind : int32_t
{
    SkinElementUnknown = -1, // text nodes and comments included
    SkinElementNuvLabs = 0,  // the root
    SkinElementApplication = 1,
    SkinElementProperty = 2,
    SkinElementUserInterface = 3,
    SkinElementItem = 4,
    SkinElementPosition = 5,
    SkinElementDimensions = 6,
    SkinElementVertical = 7,
    SkinElementHorizontal = 8,
    SkinElementImage = 9,
    SkinElementText = 10,
    SkinElementToolTip = 11,
    SkinElementFont = 12,
    SkinElementFace = 13,
    SkinElementColor = 14,
    SkinElementSize = 15,
    SkinElementAntiAlias = 16,
    SkinElementAlignment = 17,
    SkinElementStyle = 18,
    SkinElementClipping = 19,
    SkinElementArea = 20,
    SkinElementRounded = 21
};

enum SkinAttributeId : int32_t
{
    SkinAttributeLang = 0,
    SkinAttributeName = 1,
    SkinAttributeState = 2,
    SkinAttributeOperation = 3,
    SkinAttributeRounded = 4,
    SkinAttributeLocalize = 5
};

SkinElementKind SkinElementKindOf(std::wstring_view nodeName);
const wchar_t* SkinAttributeText(SkinAttributeId id);

// One node of the document as the walk needs it.
class ISkinLayoutNode
{
public:
    virtual ~ISkinLayoutNode() = default;
    virtual std::wstring GetName() const = 0;
    // The text content, the text of the descendants included.
    virtual std::wstring GetText() const = 0;
    // False when the attribute is absent or its text is empty.
    virtual bool GetAttribute(const wchar_t* name, std::wstring& value) const = 0;
    // In document order; false when the list cannot be read.
    virtual bool GetChildren(std::vector<std::unique_ptr<ISkinLayoutNode>>& children) const = 0;
};

struct SkinLayoutModel
{
    // Named items in the order the walk completed them: a nested Item before
    // the Item that encloses it, siblings in document order.
    std::vector<NuvSkinItemDescription> descriptions;
    // Application-level properties; a later one of the same name wins.
    std::map<std::wstring, std::unique_ptr<NuvSkinningProperty>> properties;
    // The Application element's Font.
    std::wstring fontFace;
    std::wstring fontSize;
    std::wstring fontColor;
};

// Elements nested deeper than this below the root are skipped with their
// subtrees: the layout is outside input, and the walk recurses.
constexpr int kSkinLayoutMaxDepth = 256;

// Walks the tree from the document element. False when the root's name is
// not a layout element (or its child list cannot be read); elements below
// the root that mean nothing where they stand are ignored.
bool WalkSkinLayout(const ISkinLayoutNode& root, SkinLayoutModel& model);
