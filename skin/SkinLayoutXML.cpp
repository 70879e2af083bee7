/*
 * Turns a layout tree into a SkinLayoutModel in one recursive pass: application-wide font and
 * properties, and a flat list of item descriptions. What an element means depends on its name and
 * on its ancestors, which the walker keeps as a stack of kinds; its value goes to the innermost
 * enclosing Item. Nesting of items survives only as the parent's name in the description. An item
 * is added after its children, so A holding B gives B, then A.
 */
#include "SkinLayoutXML.h"

#include <algorithm>

#include "NuvSkinText.h"

namespace
{
// SkinElementKindOf casts an index of this table to the kind, so the order has to match the
// enumeration: "Item" at index 4 is SkinElementItem.
constexpr const wchar_t* kElementNames[] = {
    L"NuvLabs", L"Application", L"Property", L"UserInterface", L"Item",  L"Position",  L"Dimensions", L"Vertical",
    L"Horizontal", L"Image",    L"Text",     L"ToolTip",       L"Font",  L"Face",      L"Color",      L"Size",
    L"AntiAlias", L"Alignment", L"Style",    L"Clipping",      L"Area",  L"Rounded",
};

// Indexed by SkinAttributeId, so the order has to match here too.
constexpr const wchar_t* kAttributeNames[] = {L"Lang", L"Name", L"State", L"Operation", L"Rounded", L"Localize"};

// The elements whose text is a value.
bool CarriesValue(SkinElementKind kind)
{
    switch (kind)
    {
    case SkinElementProperty:
    case SkinElementVertical:
    case SkinElementHorizontal:
    case SkinElementImage:
    case SkinElementText:
    case SkinElementToolTip:
    case SkinElementFace:
    case SkinElementColor:
    case SkinElementSize:
    case SkinElementAntiAlias:
    case SkinElementAlignment:
    case SkinElementStyle:
    case SkinElementClipping:
        return true;
    default:
        return false;
    }
}

class LayoutWalker
{
public:
    explicit LayoutWalker(SkinLayoutModel& model) : m_model(model) {}

    bool Walk(const ISkinLayoutNode& node, NuvSkinItemDescription* current, int depth)
    {
        const SkinElementKind kind = SkinElementKindOf(node.GetName());
        // An unknown element is dropped with its whole subtree, since its children are never
        // fetched.
        if (kind == SkinElementUnknown)
            return false;
        if (CarriesValue(kind))
            TakeValue(node, kind, current);

        std::unique_ptr<NuvSkinItemDescription> item;
        if (kind == SkinElementItem)
        {
            item = std::make_unique<NuvSkinItemDescription>();
            // The enclosing item's name was read before its children were walked, so it is already
            // final here.
            if (current)
                item->parentName = current->name;
            Attribute(node, SkinAttributeName, item->name);
            // Changes only this call's copy of the pointer: descendants fill the new item, while
            // later siblings still fill the outer one. The item outlives the recursion below.
            current = item.get();
        }

        std::vector<std::unique_ptr<ISkinLayoutNode>> children;
        // Returning here also discards the item begun above, as it is added only at the end.
        if (!node.GetChildren(children))
            return false;
        // The root has depth 0. A node at the limit still gives its own value, but its children
        // are not walked, and the result stays true.
        if (depth < kSkinLayoutMaxDepth)
        {
            for (const auto& child : children)
            {
                m_kinds.push_back(kind);
                // The result is ignored so that one unknown or unreadable child does not stop its
                // siblings.
                Walk(*child, current, depth + 1);
                m_kinds.pop_back();
            }
        }
        // A nameless Item yields no item and loses what it held; the Items
        // nested in it were completed above and stay, without a parent.
        if (item && !item->name.empty())
            m_model.descriptions.push_back(std::move(*item));
        return true;
    }

private:
    static bool Attribute(const ISkinLayoutNode& node, SkinAttributeId id, std::wstring& value)
    {
        std::wstring text;
        // A missing and an empty attribute count alike, and value keeps what it held; callers rely
        // on that for their defaults.
        if (!node.GetAttribute(SkinAttributeText(id), text) || text.empty())
            return false;
        value = std::move(text);
        return true;
    }

    SkinElementKind ParentKind() const { return m_kinds.empty() ? SkinElementUnknown : m_kinds.back(); }

    bool InsideApplication() const
    {
        return std::find(m_kinds.begin(), m_kinds.end(), SkinElementApplication) != m_kinds.end();
    }

    void TakeValue(const ISkinLayoutNode& node, SkinElementKind kind, NuvSkinItemDescription* current)
    {
        const std::wstring text = node.GetText();
        const SkinElementKind parent = ParentKind();
        // Inside Application, at whatever depth, values go to the model and never to an item,
        // hence the return at the end of this block.
        if (InsideApplication())
        {
            if (parent == SkinElementFont)
            {
                if (kind == SkinElementFace)
                    m_model.fontFace = text;
                else if (kind == SkinElementColor)
                    m_model.fontColor = text;
                else if (kind == SkinElementSize)
                    m_model.fontSize = text;
            }
            else if (parent == SkinElementApplication && kind == SkinElementProperty)
            {
                std::wstring name;
                if (Attribute(node, SkinAttributeName, name))
                    m_model.properties[name] = std::make_unique<NuvSkinningProperty>(name.c_str(), text.c_str());
            }
            return;
        }
        if (!current)
            return;

        // Vertical and Horizontal occur in two roles, told apart by the direct parent: "10" in
        // Position/Vertical becomes positionVertical, in Dimensions/Vertical dimensionVertical.
        if (parent == SkinElementPosition)
        {
            if (kind == SkinElementVertical)
                current->positionVertical = text;
            else if (kind == SkinElementHorizontal)
                current->positionHorizontal = text;
        }
        else if (parent == SkinElementDimensions)
        {
            if (kind == SkinElementVertical)
                current->dimensionVertical = text;
            else if (kind == SkinElementHorizontal)
                current->dimensionHorizontal = text;
        }
        else if (parent == SkinElementFont)
        {
            switch (kind)
            {
            case SkinElementFace:
                current->fontFace = text;
                break;
            case SkinElementColor:
                current->fontColor = text;
                break;
            case SkinElementSize:
                current->fontSize = text;
                break;
            case SkinElementAlignment:
                current->alignment = text;
                break;
            case SkinElementStyle:
                current->style = text;
                break;
            case SkinElementAntiAlias:
                // Only "false" and "0" turn it off; an empty text turns it on.
                current->antiAlias = !(SkinTextEqualsNoCase(text, L"false") || SkinTextEqualsNoCase(text, L"0"));
                break;
            default:
                break;
            }
        }

        // These kinds are taken whatever their direct parent is, so an Image inside some other
        // known element still reaches the item.
        switch (kind)
        {
        case SkinElementProperty:
        {
            std::wstring name;
            if (Attribute(node, SkinAttributeName, name))
                current->properties[name] = text;
            break;
        }
        case SkinElementImage:
        {
            std::wstring state;
            // Without a State the image is stored under the empty key; a later Image of the same
            // state replaces it.
            Attribute(node, SkinAttributeState, state);
            current->imageFiles[state] = text;
            break;
        }
        case SkinElementText:
        case SkinElementToolTip:
        {
            const bool tip = kind == SkinElementToolTip;
            std::wstring localize;
            // True unless Localize says "false", so a missing attribute means localized.
            const bool localized = !(Attribute(node, SkinAttributeLocalize, localize) &&
                                     SkinTextEqualsNoCase(localize, L"false"));
            std::wstring language;
            auto& texts = tip ? current->toolTips : current->texts;
            // Only a text without Lang sets the item's flag. Localize="false" on an untagged "OK"
            // stores "OK" under the empty key and clears the flag; beside Lang="de" it changes
            // nothing.
            if (Attribute(node, SkinAttributeLang, language))
                texts[language] = text;
            else
            {
                texts[std::wstring()] = text;
                (tip ? current->toolTipLocalize : current->textLocalize) = localized;
            }
            break;
        }
        case SkinElementClipping:
        {
            NuvSkinClipEntry entry;
            entry.area = text;
            Attribute(node, SkinAttributeOperation, entry.operation);
            Attribute(node, SkinAttributeRounded, entry.rounded);
            // Clip entries keep document order and repeats, unlike the maps above, where the last
            // value wins.
            current->clipEntries.push_back(std::move(entry));
            break;
        }
        default:
            break;
        }
    }

    SkinLayoutModel& m_model;
    // Pushed and popped around each child, so it is empty at the root, where ParentKind gives
    // SkinElementUnknown.
    std::vector<SkinElementKind> m_kinds; // the ancestors of the node being walked
};
} // namespace

SkinElementKind SkinElementKindOf(std::wstring_view nodeName)
{
    for (size_t i = 0; i < std::size(kElementNames); ++i)
    {
        // The comparison is exact: "item" is not "Item" and would be skipped as unknown.
        if (nodeName == kElementNames[i])
            return static_cast<SkinElementKind>(i);
    }
    return SkinElementUnknown;
}

const wchar_t* SkinAttributeText(SkinAttributeId id)
{
    // A negative id becomes a huge index, so the one bound check covers both ends.
    const auto index = static_cast<size_t>(id);
    return index < std::size(kAttributeNames) ? kAttributeNames[index] : L"";
}

bool WalkSkinLayout(const ISkinLayoutNode& root, SkinLayoutModel& model)
{
    LayoutWalker walker(model);
    // False only when the root itself is unknown or its children cannot be read; failures deeper
    // down do not show. The model is added to, not cleared first.
    return walker.Walk(root, nullptr, 0);
}
