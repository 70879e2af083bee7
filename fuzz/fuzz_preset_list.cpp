// The preset list reader, then the writer: a document that reads back must
// write and read again to the same presets, and the written form is stable.

#include <string_view>

#include "FuzzSupport.h"
#include "NuvPresetListFile.h"

namespace
{
bool SameControls(const NuvUTSControlSettings& a, const NuvUTSControlSettings& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const NuvUTSControlValue& x = a[i];
        const NuvUTSControlValue& y = b[i];
        if (x.m_name != y.m_name || x.m_kind != y.m_kind)
            return false;
        if (x.IsInteger() ? x.m_intValue != y.m_intValue : x.m_textValue != y.m_textValue)
            return false;
    }
    return true;
}

bool SamePresets(const NuvXMLPresetFile::PresetMap& a, const NuvXMLPresetFile::PresetMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
    {
        const NuvPresetInfo& p = x->second.info;
        const NuvPresetInfo& q = y->second.info;
        if (x->first != y->first || p.name != q.name || p.displayName != q.displayName ||
            p.keywords != q.keywords || p.author != q.author || !SameControls(x->second.controls, y->second.controls))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    // The two narrower reads of the same document must not fail where the full one passes.
    NuvPresetRecordLoader headers, one;
    const bool headersOk = ParsePresetList(document, kPresetListHeaders, headers);
    const bool oneOk = ParsePresetList(document, 0, one);

    NuvPresetRecordLoader first;
    if (!ParsePresetList(document, kPresetListEverything, first))
        return 0;
    FUZZ_CHECK(headersOk && oneOk);
    // The writer numbers presets as the store keeps them: 0, 1, 2 in order.
    NuvXMLPresetFile::PresetMap presets;
    for (auto& [number, record] : first.Take())
    {
        record.info.number = static_cast<int32_t>(presets.size());
        presets.emplace(record.info.number, std::move(record));
    }
    const std::string written = FormatPresetList(presets);

    NuvPresetRecordLoader second;
    FUZZ_CHECK(ParsePresetList(written, kPresetListEverything, second));
    const NuvXMLPresetFile::PresetMap again = second.Take();
    FUZZ_CHECK(SamePresets(presets, again));
    FUZZ_CHECK(FormatPresetList(again) == written);
    return 0;
}
