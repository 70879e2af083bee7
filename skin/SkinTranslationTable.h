#pragma once
// Translation tables: tab-separated UTF-16LE text files in a skin archive,
// exported from a spreadsheet, that give item texts and tooltips in further
// languages. A table starts with the byte-order mark FF FE and the header row
// "Nuv Translations", "en-US", then one language tag per column; every later
// row is an item name (with " (Tip)" for its tooltip), the en-US text, and the
// texts of the header's languages. Free of <windows.h>.
//
// Cells are split on single tabs and empty cells keep their column: an empty
// cell means "no text for that language" (see docs/skin-format.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ZipReader;

// Where translated texts go: the skin source, which owns the items.
class INuvTranslationTarget
{
public:
    // Sets the tooltip (toolTip) or the text of the item named itemName (first
    // match ignoring case) for the language tag. False when the source has no
    // item of that name.
    virtual bool ApplyTranslation(const std::wstring& itemName, bool toolTip, const std::wstring& languageTag,
                                  const std::wstring& text) = 0;

protected:
    ~INuvTranslationTarget() = default;
};

// Applies one table, given as the text after the byte-order mark. True when
// any text reached an item. A header other than "Nuv Translations", "en-US"
// (exact, case-sensitive) applies nothing.
bool ApplyTranslationTable(std::wstring_view table, INuvTranslationTarget& target);

// Applies one archive entry's bytes: skipped (false) unless they start with
// FF FE; an odd last byte is ignored.
bool ApplyTranslationTableBytes(const uint8_t* bytes, size_t size, INuvTranslationTarget& target);

// Applies every table of the archive in entry order, so later entries win for
// the same item and language: entries whose listed name contains ".txt"
// (case-sensitive) and whose size is above 0. Entries that cannot be read are
// skipped. Returns the number of entries read as tables.
int LoadTranslations(ZipReader* reader, INuvTranslationTarget& target);
