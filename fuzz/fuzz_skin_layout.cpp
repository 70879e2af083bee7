// The layout walk over any document: expat builds the tree the skin source
// gets from MSXML (names, attributes, text of the descendants), and the walk
// turns it into item descriptions. Every item that comes out has a name.

#include <expat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SkinLayoutXML.h"

namespace
{
// Each byte becomes one unit, so a UTF-8 "é" (0xC3 0xA9) comes out as two units, 0xC3 and 0xA9.
// Going through unsigned char keeps bytes from 0x80 up positive where char is signed.
std::wstring Widen(const char* text, size_t length)
{
    // Bytes as Latin-1 units: the walk compares names and keeps texts, so the
    // UTF-8 decoding adds nothing here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    return std::wstring(bytes, bytes + length);
}

struct Element
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::wstring ownText;
    std::vector<std::unique_ptr<Element>> children;
};

// A view that holds only a reference, so the Element tree must outlive every Node made over it.
class Node final : public ISkinLayoutNode
{
public:
    explicit Node(const Element& element) : m_element(element) {}
    std::wstring GetName() const override { return m_element.name; }
    // Own text comes first, then each child's, depth first: "<a>x<b>y</b>z</a>" gives "xzy", since
    // ownText has already joined "x" and "z".
    std::wstring GetText() const override
    {
        std::wstring text = m_element.ownText;
        for (const auto& child : m_element.children)
            text += Node(*child).GetText();
        return text;
    }
    // An attribute with an empty value counts as absent, and value is left untouched when the
    // answer is false.
    bool GetAttribute(const wchar_t* name, std::wstring& value) const override
    {
        for (const auto& [key, text] : m_element.attributes)
            if (key == name && !text.empty())
            {
                value = text;
                return true;
            }
        return false;
    }
    bool GetChildren(std::vector<std::unique_ptr<ISkinLayoutNode>>& children) const override
    {
        children.clear();
        for (const auto& child : m_element.children)
            children.push_back(std::make_unique<Node>(*child));
        return true;
    }

private:
    const Element& m_element;
};

struct Builder
{
    std::unique_ptr<Element> root;
    // The path from the root to the innermost open element. The raw pointers stay good when a
    // children vector grows, because only the unique_ptrs move, not the elements.
    std::vector<Element*> open;
};

void OnStart(void* data, const char* name, const char** attributes)
{
    auto& builder = *static_cast<Builder*>(data);
    auto element = std::make_unique<Element>();
    element->name = Widen(name, std::strlen(name));
    // Expat passes names and values in turn, ended by a null name, hence the step of two.
    for (int i = 0; attributes[i]; i += 2)
        element->attributes.emplace_back(Widen(attributes[i], std::strlen(attributes[i])),
                                         Widen(attributes[i + 1], std::strlen(attributes[i + 1])));
    // Taken before the move below empties the unique_ptr.
    Element* raw = element.get();
    if (builder.open.empty())
        builder.root = std::move(element);
    else
        builder.open.back()->children.push_back(std::move(element));
    builder.open.push_back(raw);
}

void OnEnd(void* data, const char*)
{
    static_cast<Builder*>(data)->open.pop_back();
}

// Expat may split one run of text over several calls and does not null-terminate it, so the pieces
// are appended by length.
void OnText(void* data, const char* text, int length)
{
    auto& builder = *static_cast<Builder*>(data);
    if (!builder.open.empty())
        builder.open.back()->ownText += Widen(text, static_cast<size_t>(length));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Builder builder;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // The final 1 marks this as the whole document, so one that breaks off early fails here
    // instead of waiting for more.
    const bool parsed = XML_Parse(parser, reinterpret_cast<const char*>(data), static_cast<int>(size), 1) != 0;
    XML_ParserFree(parser);
    if (!parsed || !builder.root)
        return 0;
    SkinLayoutModel model;
    if (WalkSkinLayout(Node(*builder.root), model))
        for (const NuvSkinItemDescription& item : model.descriptions)
            FUZZ_CHECK(!item.name.empty());
    return 0;
}
