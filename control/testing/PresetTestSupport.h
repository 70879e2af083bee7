#pragma once
// Shared by the preset tests: fixtures, records as readable lines, documents.

#include <string>
#include <vector>

#include "NuvAtomicFile.h"
#include "NuvPresetListFile.h"

using Lines = std::vector<std::string>;

// Every record the reader reports, one line each: "H 0 name|display|keywords|author"
// for a header, "C 0 name=i:5" or "C 0 name=t:text" for a control.
class RecordingLoader : public INuvPresetListLoader
{
public:
    void OnPresetHeader(const NuvPresetInfo& header) override
    {
        m_lines.push_back("H " + std::to_string(header.number) + " " + header.name + "|" + header.displayName + "|" +
                          header.keywords + "|" + header.author);
    }
    void OnPresetControl(int32_t preset, const NuvUTSControlValue& control) override
    {
        m_lines.push_back("C " + std::to_string(preset) + " " + Describe(control));
    }
    static std::string Describe(const NuvUTSControlValue& control)
    {
        return control.m_name + (control.IsInteger() ? "=i:" + std::to_string(control.m_intValue)
                                                     : "=t:" + control.m_textValue);
    }

    std::vector<std::string> m_lines;
};

inline std::vector<std::string> ParseToLines(const std::string& document, bool* ok = nullptr,
                                             int32_t wanted = kPresetListEverything)
{
    RecordingLoader loader;
    const bool parsed = ParsePresetList(document, wanted, loader);
    if (ok)
        *ok = parsed;
    return loader.m_lines;
}

inline std::string ReadFixture(const wchar_t* name)
{
    std::string bytes;
    if (!nuv::ReadWholeFile(std::wstring(L"testing\\data\\") + name, bytes))
        bytes = "<missing fixture>";
    return bytes;
}

inline std::string FixturePath(const char* name)
{
    return std::string("testing\\data\\") + name;
}

// A document of one preset; body goes between the name element and the end of
// the preset.
inline std::string OnePresetDocument(const std::string& body, const std::string& name = "P")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist><preset><name>" + name + "</name>" + body +
           "</preset></presetlist>\r\n";
}

inline Lines DescribeBatch(const NuvUTSControlSettings& batch)
{
    Lines lines;
    for (const NuvUTSControlValue& value : batch)
        lines.push_back(RecordingLoader::Describe(value));
    return lines;
}

// The file's bytes, or a marker that never equals real content.
inline std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    if (!nuv::ReadWholeFile(path, bytes))
        return "<unreadable>";
    return bytes;
}
