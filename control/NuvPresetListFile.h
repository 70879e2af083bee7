#pragma once
// The preset list file: the XML document every preset of the program is kept
// in (factory presets, the tuning file, the skin's base settings, the user's
// presets per device, the application controls).
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <presetlist>
//   	<preset>
//   		<name>Internal_Music_Default</name>
//   		<displayname>...</displayname>      (keywords, author likewise; left out when empty)
//   		<controls>
//   			<control name="AURGLOB-Global Enable">1</control>
//   		</controls>
//   	</preset>
//   </presetlist>
//
// Lines end in CRLF and nest by tabs. Factory files come from other tools, so
// the reader is lenient: tag names in any case, no root or controls wrapper
// required. Bytes in, records out; the file layer is NuvPresetFileIO.h.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "NuvPresetStore.h"

// What the reader reports, record by record, in document order.
class INuvPresetListLoader
{
public:
    virtual ~INuvPresetListLoader() = default;
    // At the end tag of every preset; number counts preset start tags from 0.
    virtual void OnPresetHeader(const NuvPresetInfo& header) = 0;
    // At the end tag of every control that has a non-empty name; the value is
    // an integer or a text as the document's text decides.
    virtual void OnPresetControl(int32_t preset, const NuvUTSControlValue& control) = 0;
};

// Collects one read of a file as the preset store keeps it: headers make
// presets, controls (those filter names; every one without a filter or with
// an empty one) wait for the preset they belong to, since a preset's controls
// end before its header does. Controls of a number that never got a header
// (only nested presets do that) have no preset to go to and are dropped.
class NuvPresetRecordLoader : public INuvPresetListLoader
{
public:
    // filter, when given, outlives the loader.
    explicit NuvPresetRecordLoader(const NuvStringList* filter = nullptr) : m_filter(filter) {}
    void OnPresetHeader(const NuvPresetInfo& header) override;
    void OnPresetControl(int32_t preset, const NuvUTSControlValue& control) override;
    NuvXMLPresetFile::PresetMap Take();

private:
    const NuvStringList* m_filter;
    NuvXMLPresetFile::PresetMap m_presets;
    std::map<int32_t, NuvUTSControlSettings> m_controls;
};

// The wanted-preset argument of the reader: a preset number of 0 or more reports
// that preset's controls only.
inline constexpr int32_t kPresetListHeaders = -1;    // headers of every preset only
inline constexpr int32_t kPresetListEverything = -2; // headers and every preset's controls

// Every text buffer of the reader holds at most this many bytes less one; a
// piece of text that would not fit is dropped whole.
inline constexpr size_t kPresetListTextLimit = 512;

// The whole document for the presets, in ascending number.
std::string FormatPresetList(const NuvXMLPresetFile::PresetMap& presets);

// Parses the document in 1024-byte chunks and reports records to loader. False
// on any parse error, after the records before it have been reported.
//
// A control's text starting with a digit, "+" or "-" is read as the integer of
// its leading digits ("12ab" is 12, "-" is 0), saturated at the 32-bit limits;
// any other text, an empty one or one with a leading blank included, stays text.
[[nodiscard]] bool ParsePresetList(std::string_view document, int32_t wanted, INuvPresetListLoader& loader);

