// The control map and the translation of sets, reads and name listings.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KernelTranslationFixture.h"
#include "NuvKernelEnumTable.h"
#include "NuvKernelTechnologyTable.h"
#include "NuvKernelValueConverters.h"

namespace
{
// One row of tests/data/kernel_control_table.csv, typed from the driver's
// control table apart from the code's own entries.
struct CsvRow
{
    int line = 0;
    std::string name;
    int32_t index = 0;
    int32_t set = 0;
    int32_t property = 0;
    // Words that FormOf turns into a request form, such as "plain" or "word 3".
    std::string request;
    // Key for ConverterOf; an empty cell stands for a control without a converter.
    std::string converter;
};

// Reads the table by a relative path, so the tests have to run from the folder that holds
// tests/data. A missing file records a failure and gives an empty list, which the caller's row
// count then stops on.
std::vector<CsvRow> ReadCsv()
{
    std::vector<CsvRow> rows;
    std::ifstream file("tests/data/kernel_control_table.csv");
    EXPECT_TRUE(file) << "kernel_control_table.csv not found";
    std::string line;
    std::getline(file, line); // header
    // The counter moves in the loop header, so blank and rejected lines count too and the number
    // stays equal to the line in the file.
    for (int number = 2; std::getline(file, line); ++number)
    {
        // Has to come before the empty check and the split: a line holding just a carriage return
        // then counts as blank, and the converter cell does not end in a stray character that
        // ConverterOf would not know.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::stringstream stream(line);
        std::string cell;
        while (std::getline(stream, cell, ','))
            cells.push_back(cell);
        // Splitting with getline yields no cell after a final comma. "X,1,3,2,plain," gives five
        // cells, and the empty converter is added here as the sixth.
        if (line.back() == ',')
            cells.emplace_back();
        // There is no quoting, so a comma inside a cell shows up as a seventh cell. A bad row is
        // reported and left out, and the others are still read.
        if (cells.size() != 6)
        {
            ADD_FAILURE() << "line " << number << " has " << cells.size() << " cells: " << line;
            continue;
        }
        // The cells are name, index, set, property, request and converter, in that order.
        // std::stoi throws when a number cell does not begin with a number, which ends the test
        // instead of skipping the row.
        rows.push_back({number, cells[0], std::stoi(cells[1]), std::stoi(cells[2]), std::stoi(cells[3]), cells[4],
                        cells[5]});
    }
    return rows;
}

// The fixture's words for a request form.
KernelRequestForm FormOf(const std::string& words)
{
    using Kind = KernelRequestForm::Kind;
    std::istringstream in(words);
    std::string first;
    in >> first;
    // The forms without arguments leave the other fields at the struct's defaults.
    // MatchesTheTranscribedTable compares those fields as well, so GetKernelRequestForm has to
    // give the same defaults.
    if (first == "plain")
        return {Kind::Plain};
    if (first == "geq")
        return {Kind::GeqBand};
    if (first == "speaker")
        return {Kind::SpeakerType};
    if (first == "technology")
        return {Kind::TechnologyType};
    // Stays -1 when nothing follows the first word, so a forgotten argument does not pass for
    // channel or word 0.
    int32_t argument = -1;
    in >> argument;
    if (first == "word")
        return {Kind::Word, argument};
    std::string band;
    uint32_t number = 0;
    // Both a word and a number must follow to make a band request: "channel 1 band 2" becomes
    // channel 1, band 2, while "channel 1" falls through to the plain channel form. The first word
    // itself is not checked here, so a mistyped form name also ends up as a channel.
    if (in >> band >> number)
        return {Kind::ChannelBand, argument, number};
    return {Kind::Channel, argument};
}

// Looks the word up with at(), which throws on an unknown word. A typing error in the CSV
// therefore fails the test instead of being read as "no converter".
KernelValueConverter ConverterOf(const std::string& word)
{
    static const std::map<std::string, KernelValueConverter> converters = {
        {"", nullptr},
        {"inverted", ConvertInverted},
        {"content type", ConvertContentType},
        {"reference level", ConvertReferenceLevel},
    };
    return converters.at(word);
}

// Catalogue controls the driver does not offer.
const char* const kNotOffered[] = {
    "AMHD-Nuv 3D Enable",   "AMHD-RIVOV Enable",      "ZYRAHD-Basquo Enable",
    "RDHP-Limiter Enable",  "PEAKRA-Compensation Mode", "PEAKRA-Version",
    "SPHR-Bypass Gain",     "SPHR-Input Mode",        "LVW-Maximum Gain",
    "RDII-Output Mode",     "AURVOICE-Microphone Input Gain", "AURVOICE-Plus Enable",
    "AURVOICE-Environment Sensitivity Level", "AURVOICE-Correlator Sensitivity",
    "HPF-Process Enable",   "BQ-Level",               "GPAPO-Process Enable",
};

// Builds a fresh map for one filter and returns a copy, because the record that holds it ends with
// this function. An empty filter builds the whole map.
KernelControlMap BuildWith(const NuvStringList& filter)
{
    NuvStringControlDriverMap record;
    record.BuildControlMap(filter);
    return record.m_controlMap;
}

TEST(KernelControlMap, MatchesTheTranscribedTable)
{
    const std::vector<CsvRow> rows = ReadCsv();
    // Stops here on a missing, shortened or partly rejected table; with no rows the loop below
    // would check nothing and pass.
    ASSERT_EQ(rows.size(), 183u);
    const KernelControlMap map = BuildWith({});
    // Equal sizes together with a hit for each row show that the map holds no control beyond the
    // table, provided the names in the CSV are distinct.
    EXPECT_EQ(map.size(), rows.size());
    for (const CsvRow& row : rows)
    {
        const auto found = map.find(row.name);
        if (found == map.end())
        {
            ADD_FAILURE() << "line " << row.line << ": " << row.name << " is not offered";
            continue;
        }
        const KernelControlEntry& entry = found->second;
        const KernelRequestForm wanted = FormOf(row.request);
        // The form is worked out from the name and the entry together, so a wrong name pattern
        // shows up here even when the set and property ids are right.
        const KernelRequestForm form = GetKernelRequestForm(row.name, entry);
        EXPECT_EQ(entry.controlIndex, row.index) << row.name;
        EXPECT_EQ(entry.kernelTechnologyId, row.set) << row.name;
        EXPECT_EQ(entry.propertyId, row.property) << row.name;
        EXPECT_EQ(form.kind, wanted.kind) << row.name;
        EXPECT_EQ(form.argument, wanted.argument) << row.name;
        EXPECT_EQ(form.band, wanted.band) << row.name;
        // Compares function addresses, so two converters with the same results would still count
        // as different.
        EXPECT_EQ(entry.converter, ConverterOf(row.converter)) << row.name;
    }
}

TEST(KernelControlMap, FilterKeepsOnlyItsAddSteps)
{
    struct Case
    {
        const char* prefix;
        size_t count;
        // Name beginnings allowed for this filter. A filter word can bring in names that begin
        // otherwise: "GKERN" also gives "AURGLOB-" controls. The list is empty for "BQ", which
        // gives no controls at all.
        std::vector<std::string> prefixes;
    };
    const Case cases[] = {
        {"AMHD", 26, {"AMHD-"}},
        {"ZYRAHD", 14, {"ZYRAHD-"}},
        {"GKERN", 14, {"GKERN-", "AURGLOB-"}},
        {"BQ", 0, {}},
    };
    for (const Case& c : cases)
    {
        const KernelControlMap map = BuildWith({c.prefix});
        EXPECT_EQ(map.size(), c.count) << c.prefix;
        for (const auto& [name, entry] : map)
        {
            bool known = false;
            // rfind with position 0 can match at the very start only, so this asks whether the
            // name begins with the prefix.
            for (const std::string& prefix : c.prefixes)
                known = known || name.rfind(prefix, 0) == 0;
            EXPECT_TRUE(known) << c.prefix << ": " << name;
        }
        for (const char* name : kNotOffered)
            EXPECT_EQ(map.count(name), 0u) << name;
    }
    // A filter word does not fix the driver set. Of the 26 AMHD controls 6 belong to set 2, as
    // "AMHD-RIVOV Level" does, while "AMHD-Input Gain" belongs to set 3.
    size_t inSetTwo = 0;
    for (const auto& [name, entry] : BuildWith({"AMHD"}))
        inSetTwo += entry.kernelTechnologyId == 2 ? 1 : 0;
    EXPECT_EQ(inSetTwo, 6u);
    const KernelControlMap all = BuildWith({});
    for (const char* name : kNotOffered)
        EXPECT_EQ(all.count(name), 0u) << name;
}

// Five rows go in and one control comes out. A row needs a name its technology's catalogue knows:
// "AMHD-Input Gain" is a real control, yet under set 10 it is left out.
TEST(KernelControlMap, AddKernelControlsSkipsNamesNotInTheTable)
{
    NuvStringControlDriverMap record;
    const KernelControlRow rows[] = {
        {"LVW-Process Enable", 10, 0}, {"LVW-No Such Control", 10, 1}, {"AMHD-Input Gain", 10, 2},
        {"LVW-Process Enable", 13, 3}, {"AMHD-No Such Control", 3, 4},
    };
    // The first four rows come with no catalogue function, the last one with the AMHD function
    // given outright. An unknown name is skipped on both ways in.
    AddKernelControls(record, std::span(rows, 4), nullptr);
    AddKernelControls(record, std::span(rows + 4, 1), NuvTech::AMHD.init);
    ASSERT_EQ(record.m_controlMap.size(), 1u);
    EXPECT_EQ(record.m_controlMap.begin()->first, "LVW-Process Enable");
    // Property 0 comes from the first row. The fourth row has the same name with property 3 and
    // must not replace it.
    EXPECT_EQ(record.m_controlMap.begin()->second.propertyId, 0);
}

// A control added to a technology's catalogue moves no row of the map: each
// keeps its name and takes its new index.
void InitWithInsertedControl(TechnologyInfo& info)
{
    // Static because info is handed the array itself, which has to outlive this call. The count
    // set below must stay equal to the number of names here.
    static const char* const names[] = {"TST-Process Enable", "TST-Added Control", "TST-Input Gain",
                                        "TST-Output Gain"};
    info.prefix = "TST";
    info.controlCount = 4;
    info.controlNames = names;
}

TEST(KernelControlMap, AControlAddedToTheCatalogueMovesNoRow)
{
    NuvStringControlDriverMap record;
    const KernelControlRow rows[] = {{"TST-Process Enable", 3, 0}, {"TST-Input Gain", 3, 1}, {"TST-Output Gain", 3, 2}};
    AddKernelControls(record, rows, InitWithInsertedControl);
    // The index is the place in the catalogue and the property comes from the row. With "TST-Added
    // Control" at place 1, "TST-Input Gain" moves to index 2 but keeps property 1.
    const struct
    {
        const char* name;
        int32_t index;
        int32_t property;
    } expected[] = {{"TST-Process Enable", 0, 0}, {"TST-Input Gain", 2, 1}, {"TST-Output Gain", 3, 2}};
    // Three entries from a catalogue of four names: a control without a row is not offered.
    ASSERT_EQ(record.m_controlMap.size(), std::size(expected));
    for (const auto& e : expected)
    {
        const auto found = record.m_controlMap.find(e.name);
        ASSERT_NE(found, record.m_controlMap.end()) << e.name;
        EXPECT_EQ(found->second.controlIndex, e.index) << e.name;
        EXPECT_EQ(found->second.propertyId, e.property) << e.name;
    }
}

TEST_F(KernelTranslation, EachRequestForm)
{
    struct Case
    {
        const char* name;
        int32_t value;
        bool ok;
        // What the driver is expected to have logged for this one call; empty means that no
        // request reached it.
        Lines lines;
    };
    // Channels and bands are counted from 0 in the request: "Right Band 3" is sent as index 1 2
    // and "Left Band 4" as index 0 3. The last case shows that control names are case-sensitive.
    const Case cases[] = {
        {"AMHD-RIVOV Level", 40, true, {"set 2 id 6 = 40"}},
        {"RDII-Output Gain Sub", -6, true, {"set 4 id 16 word 3 = -6"}},
        {"PEAKRA-PEQ Right Band 3 Gain", 5, true, {"set 9 id 15 index 1 2 = 5"}},
        {"PEAKRA-PEQ Left Enable", 1, true, {"set 9 id 13 index 0 = 1"}},
        {"PEAKRA-PEQ Left Band 4 Q", 100, true, {"set 9 id 17 index 0 3 = 100"}},
        // The shell's first batch after registering the kernel back end.
        {"GKERN-Enable Auto Technology", 0, true, {"set 0 id 11 = 0"}},
        // Nothing is clamped on the way to the driver.
        {"AMHD-Input Gain", 500, true, {"set 3 id 1 = 500"}},
        {"AMHD-Nuv 3D Enable", 1, false, {}},
        {"amhd-input gain", 1, false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Set(c.name, c.value), c.ok) << c.name;
        // Take has to run in each pass, because it also empties the log; otherwise the next case
        // would see this one's lines.
        EXPECT_EQ(Take(), c.lines) << c.name;
    }
}

TEST_F(KernelTranslation, RefusedRequestFails)
{
    // Refuses set 2, property 6 on device 0. The request is still sent and logged, unlike one for
    // an unknown control name, which fails without leaving a line.
    m_driver.Refuse(0, SimKsKey::Plain(2, 6));
    EXPECT_FALSE(Set("AMHD-RIVOV Level", 40));
    EXPECT_EQ(Take(), Lines{"set 2 id 6 = 40 refused"});
}

TEST_F(KernelTranslation, TextIsAValueNameOrANumber)
{
    struct Case
    {
        const char* text;
        bool ok;
        Lines lines;
    };
    // Leading spaces and a plus sign are accepted, and text after the digits is ignored, so
    // "-12dB" sends -12. Numbers too large for 32 bits stop at the nearest limit. A sign must be
    // followed directly by a digit, and a value name counts just for the control that lists it.
    const Case cases[] = {
        {"  -12dB", true, {"set 3 id 1 = -12"}},
        {"+7", true, {"set 3 id 1 = 7"}},
        {"99999999999", true, {"set 3 id 1 = 2147483647"}},
        {"-99999999999", true, {"set 3 id 1 = -2147483648"}},
        {"-2147483648", true, {"set 3 id 1 = -2147483648"}},
        // Neither a value name nor a number: nothing is sent, not gain 0.
        {"loud", false, {}},
        {"", false, {}},
        {"-", false, {}},
        {"- 5", false, {}},
        {"AMHD-LtRt", false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SetText("AMHD-Input Gain", c.text), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(Take(), c.lines) << '"' << c.text << '"';
    }
    // The same text that failed for the gain is a value name of this control, and it is sent as
    // the driver value 8.
    EXPECT_TRUE(SetText("AMHD-Input Mode", "AMHD-LtRt"));
    EXPECT_EQ(Take(), Lines{"set 3 id 4 = 8"});
    EXPECT_FALSE(SetText("AMHD-Nuv 3D Enable", "1"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(KernelTranslation, EnumTextToIndexIsWholeAndCaseSensitive)
{
    // Starts at a value no lookup here returns, so that each result is seen to be written.
    int32_t index = 5;
    EXPECT_TRUE(EnumTextToIndex("RDII-Decoder Mode", "RDII-Mono", index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(EnumTextToIndex("RDII-Decoder Mode", "rdii-mono", index));
    // A miss overwrites the index with -1, so a caller cannot go on with an earlier result.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(EnumTextToIndex("RDII-Decoder Mode", "RDII-Mon", index));
    EXPECT_FALSE(EnumTextToIndex("RDII-Decoder Mode", "", index));
    // Digits are not read as an index here; "0" is simply no value name of this control.
    EXPECT_FALSE(EnumTextToIndex("AMHD-Input Gain", "0", index));
    // Technologies without a driver set still have their value names.
    EXPECT_TRUE(EnumTextToIndex("BQ-Speaker Size", "Basquo-60Hz", index));
    EXPECT_EQ(index, 1);
}

TEST_F(KernelTranslation, ReadsGiveValueNamesOfEnumerations)
{
    m_driver.Seed(0, SimKsKey::Plain(3, 4), 8);
    m_driver.Seed(0, SimKsKey::Plain(3, 1), -20);
    m_driver.Seed(0, SimKsKey::Plain(3, 13), 9);

    // An enumerated control comes back with both forms set: the name for display and the number 8
    // beside it.
    NuvUTSControlValue mode;
    mode.m_name = "AMHD-Input Mode";
    ASSERT_TRUE(GetKernelControl(m_record, m_record.m_device, mode));
    EXPECT_EQ(mode.m_kind, NuvUTSControlValue::kText);
    EXPECT_EQ(mode.m_textValue, "AMHD-LtRt");
    EXPECT_EQ(mode.m_intValue, 8);

    // Starts as text to show that a successful read also switches the kind to integer.
    NuvUTSControlValue gain("AMHD-Input Gain", "stale");
    ASSERT_TRUE(GetKernelControl(m_record, m_record.m_device, gain));
    EXPECT_EQ(gain.m_kind, NuvUTSControlValue::kInteger);
    EXPECT_EQ(gain.m_intValue, -20);

    // A driver value beyond the enumeration stays an integer.
    NuvUTSControlValue crossover;
    crossover.m_name = "AMHD-Sub Crossover Frequency";
    ASSERT_TRUE(GetKernelControl(m_record, m_record.m_device, crossover));
    EXPECT_EQ(crossover.m_kind, NuvUTSControlValue::kInteger);
    EXPECT_EQ(crossover.m_intValue, 9);
    Take();

    // A failed read has to leave the caller's value alone, so 77 must still be there afterwards.
    NuvUTSControlValue unknown("AMHD-Nuv 3D Enable", 77);
    EXPECT_FALSE(GetKernelControl(m_record, m_record.m_device, unknown));
    EXPECT_EQ(unknown.m_kind, NuvUTSControlValue::kInteger);
    EXPECT_EQ(unknown.m_intValue, 77);
    int32_t value = 55;
    EXPECT_FALSE(Get("AMHD-Nuv 3D Enable", value));
    EXPECT_FALSE(Get("AMHD-Limiter Enable", value)); // the driver holds no value
    EXPECT_EQ(value, 55);
    // Two reads failed but one line is logged: the unknown name was turned down before any
    // request, the other by the driver.
    EXPECT_EQ(Take(), Lines{"get 2 id 11 refused"});
}

TEST_F(KernelTranslation, EnumeratedControlsTakeOnlyTheirListedValues)
{
    EXPECT_TRUE(SetText("RDII-Decoder Mode", "RDII-Cinema"));
    // Control value and driver value differ here: the name is control value 0, sent as 3, and the
    // read below turns 3 back into 0.
    EXPECT_EQ(Take(), Lines{"set 4 id 1 = 3"});
    // A number in text form has to be a listed value as well; for a control without a list, such
    // as the input gain, any number would be sent.
    EXPECT_FALSE(SetText("RDII-Decoder Mode", "7"));
    EXPECT_TRUE(Take().empty());
    int32_t value = -1;
    ASSERT_TRUE(Get("RDII-Decoder Mode", value));
    EXPECT_EQ(value, 0);
    Take();

    EXPECT_FALSE(Set("RDHP-Rondel Surround Mode", 1));
    EXPECT_TRUE(Take().empty());
    // The driver answers 2, but the control lists no such value, so the read fails even though the
    // request succeeded.
    m_driver.Seed(0, SimKsKey::Plain(5, 11), 2);
    EXPECT_FALSE(Get("RDHP-Rondel Surround Mode", value));

    // LVW-Mode swaps its two values: 0 is sent as 1 and 1 as 0, as the log below shows.
    EXPECT_FALSE(Set("LVW-Mode", 2));
    EXPECT_TRUE(Set("LVW-Mode", 0));
    EXPECT_TRUE(Set("LVW-Mode", 1));
    EXPECT_FALSE(Set("AMHD-Nuv 3D Mode", 0));
    EXPECT_FALSE(Set("AMHD-Nuv 3D Mode", 1));
    EXPECT_TRUE(Set("AMHD-Nuv 3D Mode", 3));
    // Both 3D modes write set 2, property 15, yet each has its own list: here 0 to 3 all pass,
    // while the AMHD control just refused 0 and 1.
    for (int32_t mode = 0; mode <= 3; ++mode)
        EXPECT_TRUE(Set("ZYRAHD-Nuv 3D Mode", mode)) << mode;
    EXPECT_FALSE(Set("SPHR-Basquo Speaker Size", 3));
    EXPECT_FALSE(Set("AMHD-Basquo Sub Speaker Size", 4));
    EXPECT_TRUE(Set("AMHD-Basquo Sub Speaker Size", 3));
    // Refused sets leave no line, so this log is exactly the one read and the accepted sets in
    // order.
    EXPECT_EQ(Take(), (Lines{"get 5 id 11 -> 2", "set 10 id 5 = 1", "set 10 id 5 = 0", "set 2 id 15 = 3",
                             "set 2 id 15 = 0", "set 2 id 15 = 1", "set 2 id 15 = 2", "set 2 id 15 = 3",
                             "set 3 id 12 = 3"}));
}

TEST(KernelEnumTable, LookupsTellListedFromUnlisted)
{
    KernelEnumTable table;
    // The driver value comes first, then the control value. Two driver values share control value
    // 1, so the way back from 5 gives 1, but 1 goes out as 4.
    AddEnumPair(table, "X-Mode", 4, 1);
    AddEnumPair(table, "X-Mode", 5, 1);
    int32_t out = 9;
    EXPECT_EQ(LookupEnumDriverValue(table, "X-Mode", 1, out), kEnumFound);
    EXPECT_EQ(out, 4); // the first pair wins
    EXPECT_EQ(LookupEnumControlValue(table, "X-Mode", 5, out), kEnumFound);
    EXPECT_EQ(out, 1);
    // Set again so that the two misses below can show that they leave the output untouched.
    out = 9;
    EXPECT_EQ(LookupEnumControlValue(table, "X-Mode", 6, out), kEnumValueNotListed);
    EXPECT_EQ(LookupEnumDriverValue(table, "Y-Mode", 1, out), kEnumControlNotListed);
    EXPECT_EQ(out, 9);

    const KernelEnumTable& built = KernelEnumTableInstance();
    EXPECT_EQ(built.size(), 15u);
    EXPECT_EQ(built.at("AMHD-Input Mode").size(), 12u);
    // This result marks a control with no value list, whose numbers pass as they are, apart from a
    // listed control given a bad value.
    EXPECT_EQ(LookupEnumDriverValue(built, "AMHD-Input Gain", -7, out), kEnumControlNotListed);
}

TEST_F(KernelTranslation, NamesListTheControlsTheDriverAnswers)
{
    m_driver.Seed(0, SimKsKey::Plain(3, 1), -10);          // AMHD-Input Gain
    m_driver.Seed(0, SimKsKey::Plain(10, 5), 1);           // LVW-Mode
    m_driver.Seed(0, SimKsKey::Word(4, 16, 3), 0);         // RDII-Output Gain Sub
    m_driver.Seed(0, SimKsKey::Plain(2, 6), 50);           // AMHD-RIVOV Level and ZYRAHD-RIVOV Level
    m_driver.Seed(0, SimKsKey::Plain(3, 0), 1);            // AMHD-Process Enable, read on the second try
    // One failure is made good by a second try, so the control is still listed; the two failures
    // set further down use up both tries and drop the control.
    m_driver.FailNext(0, SimKsKey::Plain(3, 0), 1);
    m_driver.Seed(0, SimKsKey::Plain(3, 2), 0);            // AMHD-Output Gain, refused twice
    m_driver.FailNext(0, SimKsKey::Plain(3, 2), 2);

    // The new names go after what the list already held, with no check for duplicates, so
    // "AMHD-Input Gain" appears twice. The added part is in name order, and the one value at set
    // 2, property 6 brings in both RIVOV names.
    NuvStringList names = {"earlier", "AMHD-Input Gain"};
    GetKernelControlNames(m_record, m_record.m_device, names);
    EXPECT_EQ(names, (NuvStringList{"earlier", "AMHD-Input Gain", "AMHD-Input Gain", "AMHD-Process Enable",
                                    "AMHD-RIVOV Level", "LVW-Mode", "RDII-Output Gain Sub", "ZYRAHD-RIVOV Level"}));
}
} // namespace
