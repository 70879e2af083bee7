/*
 * Loads a skin from a zip archive, found on disk or in a module's resources, and builds linked
 * items from its layout document. OpenFile and OpenResource reset the source and pass the archive
 * to LoadArchive, which reads the layout, then the images, creates the items and applies the
 * translations last. That order matters, because items take pointers to loaded images and
 * translations look items up by name. The source owns items, images and properties, while the
 * collection is given plain pointers. ReadFile opens the archive again from the path or resource
 * that a successful load recorded.
 */
#include "NuvSkinningXMLSource.h"

#include <msxml2.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <algorithm>
#include <string_view>

#include "SkinLayoutXML.h"
#include "SkinLookup.h"
#include "SkinStream.h"
#include "ZipReader.h"

using Microsoft::WRL::ComPtr;

namespace
{
constexpr wchar_t kDefaultLayoutEntry[] = L"Layout.xml";
constexpr wchar_t kResourceType[] = L"QKBIN";

// mingw's libuuid lacks some of these and __uuidof does not link for them,
// so the identifiers are spelt out once here.
constexpr CLSID kClsidDOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIidXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIidXMLDOMDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIidXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Owns one BSTR and frees it at scope end, so the early returns between MSXML calls do not leak.
// Copying is disabled because two owners would free the same string.
class ScopedBstr
{
public:
    ScopedBstr() = default;
    explicit ScopedBstr(const wchar_t* text) : m_bstr(::SysAllocString(text)) {}
    ~ScopedBstr() { ::SysFreeString(m_bstr); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    BSTR Get() const { return m_bstr; }
    // Frees the held string first, since the callee overwrites the pointer without looking at it.
    // The null then keeps a failed call from leaving a freed pointer for the destructor.
    BSTR* Receive()
    {
        ::SysFreeString(m_bstr);
        m_bstr = nullptr;
        return &m_bstr;
    }
    // Takes the length stored with the BSTR, so characters after an embedded null are kept.
    std::wstring Text() const { return m_bstr ? std::wstring(m_bstr, ::SysStringLen(m_bstr)) : std::wstring(); }

private:
    BSTR m_bstr = nullptr;
};

// A node of MSXML's DOM as the layout walk reads it.
class DomLayoutNode final : public ISkinLayoutNode
{
public:
    explicit DomLayoutNode(ComPtr<IXMLDOMNode> node) : m_node(std::move(node)) {}

    std::wstring GetName() const override
    {
        ScopedBstr name;
        return SUCCEEDED(m_node->get_nodeName(name.Receive())) ? name.Text() : std::wstring();
    }

    std::wstring GetText() const override
    {
        ScopedBstr text;
        return SUCCEEDED(m_node->get_text(text.Receive())) ? text.Text() : std::wstring();
    }

    // An attribute that is present but empty counts as missing, although value has then been
    // overwritten with the empty text.
    bool GetAttribute(const wchar_t* name, std::wstring& value) const override
    {
        ComPtr<IXMLDOMNamedNodeMap> attributes;
        // Compared with S_OK because MSXML reports "nothing there" as S_FALSE, which SUCCEEDED
        // would accept.
        if (m_node->get_attributes(attributes.GetAddressOf()) != S_OK || !attributes)
            return false;
        ComPtr<IXMLDOMNode> attribute;
        const ScopedBstr key(name);
        if (attributes->getNamedItem(key.Get(), attribute.GetAddressOf()) != S_OK || !attribute)
            return false;
        ScopedBstr text;
        if (FAILED(attribute->get_text(text.Receive())))
            return false;
        value = text.Text();
        return !value.empty();
    }

    // The list holds text and comment nodes as well as elements, so the walk has to tell them
    // apart by name. On failure the children appended so far stay in the vector.
    bool GetChildren(std::vector<std::unique_ptr<ISkinLayoutNode>>& children) const override
    {
        ComPtr<IXMLDOMNodeList> list;
        if (FAILED(m_node->get_childNodes(list.GetAddressOf())) || !list)
            return false;
        long count = 0;
        if (FAILED(list->get_length(&count)))
            return false;
        for (long i = 0; i < count; ++i)
        {
            ComPtr<IXMLDOMNode> child;
            if (list->get_item(i, child.GetAddressOf()) != S_OK || !child)
                return false;
            children.push_back(std::make_unique<DomLayoutNode>(std::move(child)));
        }
        return true;
    }

private:
    ComPtr<IXMLDOMNode> m_node;
};

bool Contains(const std::vector<uint8_t>& bytes, std::string_view pattern)
{
    return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
}

// A layout never needs a DTD, and one can declare external entities. MSXML
// is told not to resolve them, but Wine parses an internal DTD regardless,
// so a document that declares one is refused in any of its encodings.
bool DeclaresDocumentType(const std::vector<uint8_t>& bytes)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the literals' full length. Built from a plain pointer, the UTF-16LE
    // pattern would end at its first zero byte and match any "<".
    return Contains(bytes, "<!DOCTYPE"sv) ||
           Contains(bytes, "<\0!\0D\0O\0C\0T\0Y\0P\0E\0"sv) || // UTF-16LE
           Contains(bytes, "\0<\0!\0D\0O\0C\0T\0Y\0P\0E"sv);   // UTF-16BE
}

bool ExtractEntry(ZipReader* reader, int32_t index, const ZipEntryInfo& entry, std::vector<uint8_t>& bytes)
{
    // The size is signed and comes from the archive, so it is checked before the cast, which would
    // turn a negative one into a huge allocation. Empty entries fail here too.
    if (entry.uncompressedSize <= 0)
        return false;
    bytes.assign(static_cast<size_t>(entry.uncompressedSize), 0);
    // Anything but the end of the entry fails it: a short read (more data
    // than the directory claimed) is as damaged as a bad CRC.
    return ZipReader::ExtractToMemory(reader, index, bytes.data(), static_cast<uint32_t>(bytes.size())) == ZipOk;
}
} // namespace

NuvSkinningXMLSource::~NuvSkinningXMLSource()
{
    // Clears what borrows before what owns: the collection points at the items, and the items'
    // descriptions point at the images.
    m_collection.Clear();
    m_items.clear();
    m_images.clear();
    m_properties.clear();
}

// Drops the previous skin completely, so item, image and property pointers obtained from it become
// invalid. A null layoutEntry selects the default name.
void NuvSkinningXMLSource::Reset(const wchar_t* layoutEntry)
{
    m_collection.Clear();
    m_items.clear();
    m_images.clear();
    m_properties.clear();
    m_pending.clear();
    m_fontFace.clear();
    m_fontSize.clear();
    m_fontColor.clear();
    m_module = nullptr;
    m_resourceId = 0;
    m_path.clear();
    m_layoutEntry = layoutEntry ? layoutEntry : kDefaultLayoutEntry;
}

bool NuvSkinningXMLSource::OpenFile(const wchar_t* path, const wchar_t* layoutEntry)
{
    // Runs before the path is checked, so even a null path unloads the current skin.
    Reset(layoutEntry);
    if (!path)
        return false;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    ZipReaderPtr reader(ZipReader::Open(path, nullptr));
    if (!reader)
        return false;
    // The path is kept only after a successful load, which is what lets ReadFile work. A layout
    // that loads but yields no items still records it, although the result is then false.
    if (LoadArchive(reader.get()))
        m_path = path;
    return m_collection.HasItems();
}

bool NuvSkinningXMLSource::LockResourceBytes(HMODULE module, int32_t resourceId, const void*& bytes,
                                             uint32_t& size) const
{
    // Integer resource ids are 16 bits wide, so only the low word counts: 0x10065 looks for 0x65.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), kResourceType);
    if (!found)
        return false;
    size = ::SizeofResource(module, found);
    HGLOBAL loaded = ::LoadResource(module, found);
    bytes = loaded ? ::LockResource(loaded) : nullptr;
    return bytes && size > 0;
}

bool NuvSkinningXMLSource::OpenResource(const NuvSkinResourceRef* resource, const wchar_t* layoutEntry)
{
    // Unlike a null path in OpenFile, a null reference leaves the loaded skin as it was.
    if (!resource)
        return false;
    Reset(layoutEntry);
    const void* bytes = nullptr;
    uint32_t size = 0;
    if (!LockResourceBytes(resource->module, resource->resourceId, bytes, size))
        return false;
    // Resource memory stays mapped while the module is loaded; nothing to free.
    ZipReaderPtr reader(ZipReader::Open(bytes, size, nullptr));
    if (!reader || !LoadArchive(reader.get()))
        return false;
    // Recorded only once the archive has loaded. Success here does not depend on the layout having
    // items, as it does in OpenFile.
    m_module = resource->module;
    m_resourceId = resource->resourceId;
    return true;
}

bool NuvSkinningXMLSource::LoadArchive(ZipReader* reader)
{
    if (!LoadLayout(reader))
        return false;
    CreateItems(m_pending);
    m_pending.clear();
    ::LoadTranslations(reader, *this);
    return true;
}

bool NuvSkinningXMLSource::LoadLayout(ZipReader* reader)
{
    int32_t index = -1;
    ZipEntryInfo entry;
    if (ZipReader::FindEntry(reader, m_layoutEntry.c_str(), true, &index, &entry) != ZipOk ||
        entry.uncompressedSize < 1)
        return false;
    std::vector<uint8_t> bytes;
    // The raw bytes are checked before the parser sees them, because some parsers act on a DTD
    // while loading.
    if (!ExtractEntry(reader, index, entry, bytes) || DeclaresDocumentType(bytes))
        return false;
    const ComPtr<IStream> stream = CreateStreamOverCopy(bytes.data(), bytes.size());
    if (!stream || !LoadDocument(stream.Get()))
        return false;
    // The result is ignored on purpose: a skin without usable pictures still loads.
    LoadImages(reader);
    return true;
}

// Parses the stream with MSXML and fills the members only after the walk has succeeded, so a
// refused document leaves them as Reset did. COM must be initialised on the calling thread, or
// creating the document fails.
bool NuvSkinningXMLSource::LoadDocument(IStream* stream)
{
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(::CoCreateInstance(kClsidDOMDocument, nullptr, CLSCTX_SERVER, kIidXMLDOMDocument,
                                  reinterpret_cast<void**>(document.GetAddressOf()))) ||
        !document)
        return false;
    // Makes load return only when parsing is finished; the tree is read right after it.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    ComPtr<IXMLDOMDocument2> document2;
    if (SUCCEEDED(document->QueryInterface(kIidXMLDOMDocument2, reinterpret_cast<void**>(document2.GetAddressOf()))))
    {
        VARIANT prohibit;
        ::VariantInit(&prohibit);
        V_VT(&prohibit) = VT_BOOL;
        V_BOOL(&prohibit) = VARIANT_TRUE;
        const ScopedBstr property(L"ProhibitDTD");
        // The result is not checked, since a parser may not know this property; the byte check and
        // the document type test below do not depend on it.
        document2->setProperty(property.Get(), prohibit);
    }

    VARIANT source;
    ::VariantInit(&source);
    V_VT(&source) = VT_UNKNOWN;
    V_UNKNOWN(&source) = stream;
    // The VARIANT counts as an owner and VariantClear releases its reference. Without this AddRef
    // it would release the caller's.
    stream->AddRef();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->load(source, &loaded);
    ::VariantClear(&source);
    // A malformed document can give S_FALSE, which FAILED does not catch, so the loaded flag is
    // tested as well.
    if (FAILED(result) || loaded != VARIANT_TRUE)
        return false;

    // The byte check covers every DTD a parser would read; this covers one
    // the check missed.
    ComPtr<IXMLDOMDocumentType> documentType;
    // Without a DTD the call still succeeds and leaves the pointer null, so the pointer decides.
    if (SUCCEEDED(document->get_doctype(documentType.GetAddressOf())) && documentType)
        return false;

    ComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(root.GetAddressOf()) != S_OK || !root)
        return false;
    ComPtr<IXMLDOMNode> rootNode;
    if (FAILED(root->QueryInterface(kIidXMLDOMNode, reinterpret_cast<void**>(rootNode.GetAddressOf()))) || !rootNode)
        return false;

    SkinLayoutModel model;
    if (!WalkSkinLayout(DomLayoutNode(std::move(rootNode)), model))
        return false;
    m_pending = std::move(model.descriptions);
    m_properties = std::move(model.properties);
    m_fontFace = std::move(model.fontFace);
    m_fontSize = std::move(model.fontSize);
    m_fontColor = std::move(model.fontColor);
    return true;
}

bool NuvSkinningXMLSource::LoadImages(ZipReader* reader)
{
    ZipEntryInfo summary;
    // Index -1 asks for a summary of the archive, whose index field serves as the entry count
    // below.
    if (ZipReader::GetEntry(reader, -1, &summary) != ZipOk)
        return false;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        ZipEntryInfo entry;
        if (ZipReader::GetEntry(reader, i, &entry) != ZipOk || entry.uncompressedSize <= 0)
            continue;
        const std::wstring_view name(entry.name);
        // The match is case-sensitive and may be anywhere in the name: "a.PNG" is skipped, while
        // "a.png.old" is tried and left to the image loader to judge.
        if (name.find(L".png") == std::wstring_view::npos && name.find(L".bmp") == std::wstring_view::npos)
            continue;
        std::vector<uint8_t> bytes;
        if (!ExtractEntry(reader, i, entry, bytes))
            continue;
        auto image = std::make_unique<NuvSkinningImageGDI>();
        // An image that does not decode is left out without failing the rest. The key is the
        // entry's whole name, and CreateItems looks files up by it.
        if (image->LoadFromMemory(bytes.data(), bytes.size()))
            m_images[std::wstring(name)] = std::move(image);
    }
    return !m_images.empty();
}

// Completes each description with the layout-wide font values and the loaded images before handing
// it to its item.
void NuvSkinningXMLSource::CreateItems(std::vector<NuvSkinItemDescription>& descriptions)
{
    for (NuvSkinItemDescription& description : descriptions)
    {
        if (description.fontColor.empty())
            description.fontColor = m_fontColor;
        if (description.fontFace.empty())
            description.fontFace = m_fontFace;
        if (description.fontSize.empty())
            description.fontSize = m_fontSize;
        for (const auto& [state, file] : description.imageFiles)
        {
            // A state whose file was not loaded gets no entry in images.
            if (const auto found = m_images.find(file); found != m_images.end())
                description.images[state] = found->second.get();
        }
        auto item = std::make_unique<NuvSkinningItemDrawable>();
        item->SetDescription(description);
        // The raw pointer stays valid after the move below, because moving a unique_ptr does not
        // move the item.
        m_collection.AddItem(item.get());
        m_items.push_back(std::move(item));
    }
    // Linking waits until all items are added, since an item may name a parent that comes later in
    // the layout.
    m_collection.LinkAll();
}

// An unknown item name changes nothing and returns false.
bool NuvSkinningXMLSource::ApplyTranslation(const std::wstring& itemName, bool toolTip,
                                            const std::wstring& languageTag, const std::wstring& text)
{
    INuvSkinningItem* item = nullptr;
    if (!m_collection.FindItem(itemName.c_str(), item))
        return false;
    if (toolTip)
        item->SetToolTip(languageTag.c_str(), text.c_str());
    else
        item->SetText(languageTag.c_str(), text.c_str());
    return true;
}

// With a null buffer this only reports the entry's size; otherwise size is the buffer's capacity
// on entry and the entry's size on success. For a 300-byte entry, a capacity of 200 fails and
// leaves size alone, while 400 succeeds and sets it to 300.
bool NuvSkinningXMLSource::ReadFile(const wchar_t* entryName, int32_t& size, void* buffer)
{
    if (!entryName || (!m_module && m_path.empty()))
        return false;
    ZipReaderPtr reader;
    if (m_module)
    {
        const void* bytes = nullptr;
        uint32_t length = 0;
        if (!LockResourceBytes(m_module, m_resourceId, bytes, length))
            return false;
        reader.reset(ZipReader::Open(bytes, length, nullptr));
    }
    else
    {
        if (::GetFileAttributesW(m_path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return false;
        reader.reset(ZipReader::Open(m_path.c_str(), nullptr));
    }
    if (!reader)
        return false;
    int32_t index = -1;
    ZipEntryInfo entry;
    if (ZipReader::FindEntry(reader.get(), entryName, true, &index, &entry) != ZipOk)
        return false;
    if (!buffer)
    {
        size = entry.uncompressedSize;
        return true;
    }
    if (size < entry.uncompressedSize)
        return false;
    size = entry.uncompressedSize;
    // An empty entry is a success here, with nothing to extract.
    if (size == 0)
        return true;
    return ZipReader::ExtractToMemory(reader.get(), index, buffer, static_cast<uint32_t>(size)) == ZipOk;
}

bool NuvSkinningXMLSource::FindImage(const wchar_t* entryName, INuvSkinningImage*& image)
{
    return entryName && *entryName && FindOwned(m_images, entryName, image);
}

bool NuvSkinningXMLSource::FindProperty(const wchar_t* name, INuvSkinningProperty*& property)
{
    return FindOwned(m_properties, name, property);
}

bool NuvSkinningXMLSource::GetItems(INuvSkinningItemCollection*& items)
{
    // Set even when the result is false, so the caller gets the collection, empty or not. It
    // belongs to the source and must not outlive it.
    items = &m_collection;
    return m_collection.HasItems();
}

bool NuvSkinningXMLSource::FindItem(const wchar_t* name, INuvSkinningItem*& item)
{
    return m_collection.FindItem(name, item);
}
