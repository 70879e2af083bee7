/*
 * Feeds tab-separated translation tables to the loader as raw bytes, as decoded text and as
 * entries of a zip archive. The first cell of a row names an item, and the header gives the
 * language of each further column. What the loader passes on is captured by a recording target and
 * compared as a list, so the order of calls counts as well as their content. The en-US column is
 * source text and never reaches the target.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "SkinTranslationTable.h"
#include "ZipReader.h"

namespace
{
// One call received by the target; the defaulted equality lets whole lists be compared at once.
struct Applied
{
    std::wstring item;
    bool toolTip;
    std::wstring language;
    std::wstring text;

    friend bool operator==(const Applied&, const Applied&) = default;
};

// Lets the test framework print readable values on a mismatch. Narrowing each character is enough
// for ASCII and affects only the message, since equality compares the wide strings.
std::ostream& operator<<(std::ostream& out, const Applied& a)
{
    const std::wstring all = a.item + L"|" + (a.toolTip ? L"tip" : L"text") + L"|" + a.language + L"|" + a.text;
    return out << std::string(all.begin(), all.end());
}

// Stands in for the skin source: knows some item names, records what reaches them.
class RecordingTarget : public INuvTranslationTarget
{
public:
    explicit RecordingTarget(std::set<std::wstring> items) : m_items(std::move(items)) {}

    bool ApplyTranslation(const std::wstring& itemName, bool toolTip, const std::wstring& languageTag,
                          const std::wstring& text) override
    {
        // Refusing an unknown name is how the loader learns that a row found no item; nothing is
        // recorded for it.
        if (!m_items.count(itemName))
            return false;
        m_applied.push_back({itemName, toolTip, languageTag, text});
        return true;
    }

    std::set<std::wstring> m_items;
    std::vector<Applied> m_applied;
};

const std::wstring kHeader = L"Nuv Translations\ten-US\tde-DE\tfr-FR\r\n";

// Encodes text as UTF-16 with the low byte first, so "ü" (0x00FC) becomes FC 00. The mark FF FE
// goes in front unless a test leaves it out.
std::string Utf16Bytes(const std::wstring& text, bool withMark = true)
{
    std::string bytes = withMark ? std::string("\xFF\xFE") : std::string();
    for (wchar_t c : text)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

bool ApplyBytes(const std::string& bytes, INuvTranslationTarget& target)
{
    return ApplyTranslationTableBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), target);
}
} // namespace

TEST(TranslationTable, SetsTextsAndTooltipsPerLanguage)
{
    RecordingTarget target({L"Title", L"Ok"});
    // "Ok (Tip)" addresses the tooltip of item "Ok". The blank line yields no call, and the last
    // row stops after its German cell, so it yields none for fr-FR.
    const std::wstring table = kHeader + L"Title\tTitle\tTitel\tTitre\r\n"
                                         L"Ok (Tip)\tPress\tDr\u00fccken\tAppuyer\r\n"
                                         L"\r\n"
                                         L"Ok (Tip) old\tPress\tAlt\r\n";
    EXPECT_TRUE(ApplyBytes(Utf16Bytes(table), target));
    EXPECT_EQ(target.m_applied, (std::vector<Applied>{
                                    {L"Title", false, L"de-DE", L"Titel"},
                                    {L"Title", false, L"fr-FR", L"Titre"},
                                    {L"Ok", true, L"de-DE", L"Dr\u00fccken"},
                                    {L"Ok", true, L"fr-FR", L"Appuyer"},
                                    {L"Ok", true, L"de-DE", L"Alt"}, // the name ends at the first " ("
                                }));
}

TEST(TranslationTable, CellsLoseOuterQuotesAndTurnBackslashNIntoLines)
{
    RecordingTarget target({L"Title"});
    // The doubled backslash puts a literal backslash and "n" into the cell, which the loader turns
    // into a line break. Only the outermost quotes are removed; doubled quotes inside stay
    // doubled. The row ends in a bare "\n" while the header ends in "\r\n", and both are accepted.
    ASSERT_TRUE(ApplyTranslationTable(kHeader + L"Title\tx\t\"Zwei\\nZeilen\"\t\"Il dit \"\"oui\"\"\"\n", target));
    EXPECT_EQ(target.m_applied, (std::vector<Applied>{
                                    {L"Title", false, L"de-DE", L"Zwei\nZeilen"},
                                    {L"Title", false, L"fr-FR", L"Il dit \"\"oui\"\""},
                                }));
}

TEST(TranslationTable, EmptyCellsKeepTheirColumn)
{
    RecordingTarget target({L"Title"});
    // Only the third language has a text: it must not land under de-DE.
    ASSERT_TRUE(ApplyTranslationTable(kHeader + L"Title\tTitle\t\tTitre\r\n", target));
    EXPECT_EQ(target.m_applied, (std::vector<Applied>{{L"Title", false, L"fr-FR", L"Titre"}}));
}

TEST(TranslationTable, IgnoresColumnsWithoutALanguage)
{
    RecordingTarget target({L"Title"});
    // An empty tag would overwrite the untagged text; cells past the header count for nothing.
    ASSERT_TRUE(ApplyTranslationTable(L"Nuv Translations\ten-US\t\tfr-FR\nTitle\tT\tLeer\tTitre\tExtra\n", target));
    EXPECT_EQ(target.m_applied, (std::vector<Applied>{{L"Title", false, L"fr-FR", L"Titre"}}));
}

TEST(TranslationTable, AppliesNothingUnlessTheTableIsOurs)
{
    // These rows would apply under a valid header, so a table accepted by mistake shows up as
    // recorded calls.
    const std::wstring rows = L"Title\tTitle\tTitel\tTitre\r\n";
    // Each case breaks one condition: the encoding, the byte-order mark, the exact case of
    // "en-US", the exact case of the title, or a length too short even for the mark.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 copy", "Nuv Translations\ten-US\tde-DE\r\nTitle\tTitle\tTitel\r\n"},
        {"no byte-order mark", Utf16Bytes(kHeader + rows, false)},
        {"EN-US", Utf16Bytes(L"Nuv Translations\tEN-US\tde-DE\tfr-FR\r\n" + rows)},
        {"other title", Utf16Bytes(L"Nuv translations\ten-US\tde-DE\tfr-FR\r\n" + rows)},
        {"one byte", "\xFF"},
    };
    for (const auto& c : cases)
    {
        RecordingTarget target({L"Title"});
        EXPECT_FALSE(ApplyBytes(c.bytes, target)) << c.what;
        // Rejection has to come before the first row is applied, not part of the way through.
        EXPECT_TRUE(target.m_applied.empty()) << c.what;
    }
}

TEST(TranslationTable, RowsForUnknownItemsAreNotApplied)
{
    RecordingTarget target({L"Title"});
    // The table itself is well formed; the result is false because no row reached a known item.
    EXPECT_FALSE(ApplyTranslationTable(kHeader + L"Elsewhere\tE\tAnderswo\tAilleurs\r\n", target));
    EXPECT_TRUE(target.m_applied.empty());
}

TEST(TranslationTable, ArchiveTablesApplyInEntryOrder)
{
    ZipReaderPtr reader(ZipReader::Open(FixturePath("tables.zip").c_str(), nullptr));
    ASSERT_TRUE(reader);
    RecordingTarget target({L"Title", L"Only First"});
    // Only "tables/one.txt" and "tables/two.txt" are tables: not a ".bin", an
    // upper-case ".TXT", a UTF-8 text or an empty entry.
    EXPECT_EQ(LoadTranslations(reader.get(), target), 2);
    // The 2 returned above counts tables, not the four calls they produced. Both tables set the
    // German title, and the second call follows the first, so a target that overwrites ends with
    // "Titel zwei" and keeps the French text from the first table.
    EXPECT_EQ(target.m_applied, (std::vector<Applied>{
                                    {L"Title", false, L"de-DE", L"Titel eins"},
                                    {L"Title", false, L"fr-FR", L"Titre un"},
                                    {L"Only First", false, L"de-DE", L"Erste"},
                                    {L"Title", false, L"de-DE", L"Titel zwei"}, // the later table wins
                                }));
}
