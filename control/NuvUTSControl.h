#pragma once
// Named control values, the batches they travel in, and name lists.
//
// A control name is a technology prefix, a hyphen and a parameter name
// ("AMHD-Speechlift Level"). Names compare byte for byte, case-sensitively,
// everywhere in the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NuvUTSControlValue
{
    static constexpr int32_t kInteger = 0;
    static constexpr int32_t kText = 1;
    static constexpr int32_t kUnset = 2;

    NuvUTSControlValue() = default;
    NuvUTSControlValue(std::string name, int32_t value)
        : m_name(std::move(name)), m_kind(kInteger), m_intValue(value) {}
    NuvUTSControlValue(std::string name, std::string text)
        : m_name(std::move(name)), m_kind(kText), m_textValue(std::move(text)) {}
    NuvUTSControlValue(std::string name, const char* text)
        : NuvUTSControlValue(std::move(name), std::string(text ? text : "")) {}

    // Makes this a text value; the integer field keeps what it held.
    void SetText(const char* text)
    {
        m_kind = kText;
        m_textValue = text ? text : "";
    }
    const char* GetText() const { return m_textValue.c_str(); }

    bool IsInteger() const { return m_kind == kInteger; }
    bool IsText() const { return m_kind == kText; }

    std::string m_name;
    int32_t m_kind = kUnset;
    int32_t m_intValue = 0;
    std::string m_textValue;
};

// An ordered batch of values, in insertion order; a name may occur twice.
class NuvUTSControlSettings : public std::vector<NuvUTSControlValue>
{
public:
    using std::vector<NuvUTSControlValue>::vector;
    NuvUTSControlSettings() = default;
    NuvUTSControlSettings(const NuvUTSControlSettings&) = default;
    NuvUTSControlSettings(NuvUTSControlSettings&&) = default;
    NuvUTSControlSettings& operator=(const NuvUTSControlSettings&) = default;
    NuvUTSControlSettings& operator=(NuvUTSControlSettings&&) = default;
    virtual ~NuvUTSControlSettings() = default;

    // The first value of that name, or null.
    NuvUTSControlValue* Find(const char* name);
    const NuvUTSControlValue* Find(const char* name) const;
    NuvUTSControlValue* Find(const std::string& name) { return Find(name.c_str()); }
    const NuvUTSControlValue* Find(const std::string& name) const { return Find(name.c_str()); }

    // Overlays other: a value whose name this batch already held is overwritten
    // in place, the rest are appended in other's order (duplicates included).
    void Merge(const NuvUTSControlSettings& other);
};

// Control names, preset names and control filters travel as this list.
class NuvStringList : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;
    NuvStringList() = default;

    // Replaces the whole content by count texts (null texts become empty).
    void Assign(size_t count, const char* const* texts);
    bool Contains(const std::string& name) const;
};

// The number of a number control's text, read the same way by both back ends:
// white space, a sign and at least one digit; whatever follows the digits is
// ignored ("-12dB" is -12) and the number saturates at the 32-bit limits, as
// the preset reader's does. value is written only when the text has a number.
bool ReadLeadingInteger(const std::string& text, int32_t& value);
// The number a value carries for a number control: an integer's own, a text's
// leading number; an unset value, or a text without a number, has none.
bool ReadControlNumber(const NuvUTSControlValue& value, int32_t& number);

// UTF-16 <-> UTF-8, for where narrow control and preset names meet wide
// Windows text. A text that is not valid in its encoding converts to an empty
// string.
void WideToUtf8(const wchar_t* text, std::string& out);
void Utf8ToWide(const char* text, std::wstring& out);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
