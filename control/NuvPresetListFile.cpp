/*
 * Turns the preset list document into records and back into text. ParsePresetList feeds the bytes
 * to expat, which calls a PresetListReader for tags and text; the reader fills small buffers and
 * passes records to the loader at end tags. NuvPresetRecordLoader gathers them by preset number,
 * and its Take joins controls to headers once the parse is over. FormatPresetList writes such a
 * map as a document again.
 */
#include "NuvPresetListFile.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "NuvAsciiText.h"

namespace
{
// expat is fed the file in pieces of this size, as it always has been; text
// handed to the handlers is split at the chunk seams, which decides what the
// 512-byte buffers keep.
constexpr size_t kChunkSize = 1024;

// At most limit bytes, never ending inside a UTF-8 sequence: a cut name must
// still make a document the reader accepts once it is written back.
std::string CutUtf8(const char* text, size_t limit)
{
    std::string out(text);
    if (out.size() <= limit)
        return out;
    size_t end = limit;
    // out[end] is the first byte to be dropped. While it is a continuation byte the cut lies
    // inside a character, so it moves back to that character's lead byte, which goes too. With
    // limit 511 and a three-byte character at 510 to 512, end stops at 510.
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
        --end;
    out.resize(end);
    return out;
}

NuvUTSControlValue MakeValue(std::string name, const std::string& text)
{
    const char first = text.empty() ? '\0' : text[0];
    if (!(first == '+' || first == '-' || (first >= '0' && first <= '9')))
        return NuvUTSControlValue(std::move(name), text);
    const bool negative = first == '-';
    size_t i = (first == '+' || first == '-') ? 1 : 0;
    // Accumulated as a magnitude so INT32_MIN itself is reachable; beyond the
    // range the value stays at the limit instead of wrapping.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamped after each digit, so a digit run of any length cannot overflow 64 bits: for
        // "-2147483649" the last digit gives 2147483649, which is cut to 2147483648 and returned
        // as INT32_MIN.
        if (magnitude > limit)
            magnitude = limit;
    }
    return NuvUTSControlValue(std::move(name), static_cast<int32_t>(negative ? -magnitude : magnitude));
}

// Serves a single parse: the preset counter starts at -1 and is never reset. It remembers the
// latest start tag, not a stack of them, so elements are recognised whatever their parent is.
class PresetListReader
{
public:
    PresetListReader(int32_t wanted, INuvPresetListLoader& loader) : m_wanted(wanted), m_loader(loader) {}

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<PresetListReader*>(self)->Start(name, attributes);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name) { static_cast<PresetListReader*>(self)->End(name); }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        static_cast<PresetListReader*>(self)->Text(text, length);
    }

private:
    void Start(const char* name, const char** attributes)
    {
        // An element name too long for the buffer holds no text and matches nothing.
        m_current = std::char_traits<char>::length(name) < kPresetListTextLimit ? name : "";
        if (AsciiEqualsNoCase(name, "preset"))
        {
            // Counted at the start tag, so the controls inside already carry their preset's
            // number.
            ++m_counter;
            ClearInfo();
        }
        else if (AsciiEqualsNoCase(name, "control"))
        {
            m_controlName.clear();
            m_controlValue.clear();
            // expat passes names and values alternately, ended by a null pointer. An overlong
            // control name is cut, not dropped as overlong text is.
            for (const char** attribute = attributes; attribute && attribute[0]; attribute += 2)
            {
                if (AsciiEqualsNoCase(attribute[0], "name"))
                {
                    m_controlName = CutUtf8(attribute[1], kPresetListTextLimit - 1);
                    break;
                }
            }
        }
    }

    void End(const char* name)
    {
        if (AsciiEqualsNoCase(name, "control"))
        {
            // With kPresetListEverything a control before the first preset tag is left out, since
            // the counter is still -1. With 2 wanted, a control counts while the third preset tag
            // is the latest one.
            const bool wanted = m_wanted == kPresetListEverything ? m_counter >= 0 : m_wanted == m_counter;
            if (wanted && !m_controlName.empty())
                m_loader.OnPresetControl(m_counter, MakeValue(m_controlName, m_controlValue));
        }
        else if (AsciiEqualsNoCase(name, "preset"))
        {
            if (m_wanted == kPresetListHeaders || m_wanted == kPresetListEverything)
            {
                m_info.number = m_counter;
                m_loader.OnPresetHeader(m_info);
            }
            ClearInfo();
        }
        // Cleared at any end tag, so the line breaks and tabs between elements find no buffer and
        // are not added to the value just read.
        m_current.clear();
        m_controlName.clear();
        m_controlValue.clear();
    }

    void Text(const char* text, int length)
    {
        std::string* buffer = CurrentBuffer();
        if (!buffer || length <= 0)
            return;
        // expat may deliver one element's text in several calls, and each piece is judged alone:
        // with 500 bytes held, a piece of 11 is kept and one of 12 is dropped, while a shorter one
        // after it can still fit.
        if (buffer->size() + static_cast<size_t>(length) >= kPresetListTextLimit)
            return;
        buffer->append(text, static_cast<size_t>(length));
    }

    std::string* CurrentBuffer()
    {
        const char* current = m_current.c_str();
        if (AsciiEqualsNoCase(current, "name"))
            return &m_info.name;
        if (AsciiEqualsNoCase(current, "displayname"))
            return &m_info.displayName;
        if (AsciiEqualsNoCase(current, "keywords"))
            return &m_info.keywords;
        if (AsciiEqualsNoCase(current, "author"))
            return &m_info.author;
        if (AsciiEqualsNoCase(current, "control"))
            return &m_controlValue;
        return nullptr;
    }

    void ClearInfo()
    {
        m_info.name.clear();
        m_info.displayName.clear();
        m_info.keywords.clear();
        m_info.author.clear();
    }

    const int32_t m_wanted;
    INuvPresetListLoader& m_loader;
    int32_t m_counter = -1;
    std::string m_current;
    NuvPresetInfo m_info;
    std::string m_controlName;
    std::string m_controlValue;
};

struct ParserFree
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Going byte by byte suits UTF-8, whose multi-byte characters contain no ASCII bytes. A double
// quote is escaped just in attributes, which it would end; the greater-than sign just in text,
// where XML forbids it bare after two closing brackets.
void AppendEscaped(std::string& out, const std::string& text, bool attribute)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>':
            if (attribute)
                out += c;
            else
                out += "&gt;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        default: out += c; break;
        }
    }
}

void AppendTextElement(std::string& out, const char* tag, const std::string& text)
{
    out += "\t\t<";
    out += tag;
    out += '>';
    AppendEscaped(out, text, false);
    out += "</";
    out += tag;
    out += ">\r\n";
}
} // namespace

// Preset numbers are not written; the reader counts from 0 again, so presets 3 and 7 come back as
// 0 and 1.
std::string FormatPresetList(const NuvXMLPresetFile::PresetMap& presets)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist>\r\n";
    for (const auto& [number, record] : presets)
    {
        out += "\t<preset>\r\n";
        AppendTextElement(out, "name", record.info.name);
        if (!record.info.displayName.empty())
            AppendTextElement(out, "displayname", record.info.displayName);
        if (!record.info.keywords.empty())
            AppendTextElement(out, "keywords", record.info.keywords);
        if (!record.info.author.empty())
            AppendTextElement(out, "author", record.info.author);
        out += "\t\t<controls>\r\n";
        for (const NuvUTSControlValue& control : record.controls)
        {
            // The reader would not report a nameless control anyway, and a value that is neither
            // integer nor text has no written form.
            if (control.m_name.empty() || (!control.IsInteger() && !control.IsText()))
                continue;
            out += "\t\t\t<control name=\"";
            AppendEscaped(out, control.m_name, true);
            out += "\">";
            if (control.IsInteger())
                out += std::to_string(control.m_intValue);
            else
                AppendEscaped(out, control.m_textValue, false);
            out += "</control>\r\n";
        }
        out += "\t\t</controls>\r\n\t</preset>\r\n";
    }
    out += "</presetlist>\r\n";
    return out;
}

bool ParsePresetList(std::string_view document, int32_t wanted, INuvPresetListLoader& loader)
{
    // No encoding given: expat follows the document's own declaration.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return false;
    PresetListReader reader(wanted, loader);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &PresetListReader::OnStart, &PresetListReader::OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &PresetListReader::OnText);

    size_t offset = 0;
    for (;;)
    {
        const size_t length = std::min(kChunkSize, document.size() - offset);
        // A short chunk is the last one; a document of a multiple of 1024 bytes
        // ends with an empty final chunk.
        const bool final = length < kChunkSize;
        // The handlers run inside this call, which is why the loader already has the earlier
        // records when an error returns false. An empty document fails here too, as XML requires a
        // root element.
        if (XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), final) != XML_STATUS_OK)
            return false;
        if (final)
            return true;
        offset += length;
    }
}

void NuvPresetRecordLoader::OnPresetHeader(const NuvPresetInfo& header)
{
    m_presets[header.number].info = header;
}

void NuvPresetRecordLoader::OnPresetControl(int32_t preset, const NuvUTSControlValue& control)
{
    if (!m_filter || m_filter->empty() || m_filter->Contains(control.m_name))
        m_controls[preset].push_back(control);
}

NuvXMLPresetFile::PresetMap NuvPresetRecordLoader::Take()
{
    // Walks the presets, not the controls, so a number without a header never creates a preset.
    // The contents are moved out, so Take is good for one call, after the parse.
    for (auto& [number, record] : m_presets)
    {
        auto found = m_controls.find(number);
        if (found != m_controls.end())
            record.controls = std::move(found->second);
    }
    return std::move(m_presets);
}
