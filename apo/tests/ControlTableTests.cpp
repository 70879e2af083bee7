/*
 * Checks the map from control names to registry values, first as a table and then by reading and
 * writing through it. The table tests parse the CSV into rows, look up the binding of each row and
 * compare its key, converter, half and catalogue source with lookup tables kept here. The
 * ControlMapTest tests give the map a registry tree of their own, write through SetControl or
 * straight into the registry, and check both the raw stored data and what GetControl returns. The
 * CSV path is relative, so the tests that use it depend on the working directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ApoRegistryFixture.h"
#include "NuvPAPOUTSControlMap.h"
#include "NuvTechCatalogue.h"

using apotest::Fields;
using apotest::Floats;

namespace
{
// One row of tests/data/apo_control_table.csv, typed by hand from the table
// of APO controls, independently of the code's own table.
struct CsvRow
{
    // Line in the CSV file, counted from 1 with the header, so that a failure message points at
    // the row.
    int line = 0;
    std::string name;
    std::string key;
    // Second part of the registry value name: pid 9 under the base key is stored as the GUID, a
    // comma and 9.
    uint32_t pid = 0;
    // Empty for a plain number; otherwise a key of kEnumConverters or kBlobConverters.
    std::string converter;
    // Number after the space in the converter cell, 0 when there is none. It is handed to the blob
    // converter factories.
    int32_t member = 0;
    // "high" or "low" for a control that owns 16 bits of a shared DWORD; other text is taken as
    // the whole DWORD.
    std::string half;
};

// Splits each line at its commas without any quoting, so a cell cannot contain a comma. A file
// that does not open yields an empty vector and no failure here, which is why the callers assert
// the row count before they use the rows.
std::vector<CsvRow> ReadCsv()
{
    std::vector<CsvRow> rows;
    std::ifstream file("tests/data/apo_control_table.csv");
    std::string line;
    std::getline(file, line); // header
    int number = 1;
    while (std::getline(file, line))
    {
        ++number;
        // A carriage return left by CRLF line ends would stick to the last cell, where "high\r"
        // would match neither half, and would hide a trailing comma from the test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::stringstream stream(line);
        std::string cell;
        while (std::getline(stream, cell, ','))
            cells.push_back(cell);
        // getline gives no cell for the nothing after a final comma: "A,base,0,," splits into four
        // cells, and the empty half has to be added to make five.
        if (line.back() == ',')
            cells.emplace_back();
        // The code below indexes cells 0 to 4, so a row of another width is reported and left out;
        // the row count in the callers then fails too.
        if (cells.size() != 5)
        {
            ADD_FAILURE() << "line " << number << " has " << cells.size() << " cells: " << line;
            continue;
        }
        CsvRow row;
        row.line = number;
        row.name = cells[0];
        row.key = cells[1];
        row.pid = static_cast<uint32_t>(std::stoul(cells[2]));
        // A cell such as "PeqBandGainConverter 3" gives the converter name and member 3. Without a
        // space, substr with npos takes the whole cell as the name.
        const size_t space = cells[3].find(' ');
        row.converter = cells[3].substr(0, space);
        // Without this check npos + 1 would wrap to 0, and std::stoi would throw on the converter
        // name.
        if (space != std::string::npos)
            row.member = std::stoi(cells[3].substr(space + 1));
        row.half = cells[4];
        rows.push_back(row);
    }
    return rows;
}

// The test's own copy of the APO technology key table.
const std::map<std::string, std::wstring> kKeyGuids = {
    {"base", L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94}"},
    {"Ambivo HD", L"{548FF929-057B-46F1-8FB8-5019BF2ED146}"},
    {"Zyra HD", L"{7542A688-914F-465D-A11A-4D6A109013A2}"},
    {"RDII", L"{4D312C5C-B7B8-4818-B1C3-B5721528363A}"},
    {"RD Headphone", L"{C52A5863-6FA5-4B40-AEC6-436AE9E5C228}"},
    {"Spheron", L"{83744D4A-08BF-4C5F-9B7E-1FF2A9F2CFEB}"},
    {"RDHP and Spheron", L"{8713EEBC-12EE-4CCC-9357-FB195FEA8161}"},
    {"GraphicEQ", L"{70D31C5B-9EAF-4D05-9B31-70E8D6B0B0AE}"},
    {"LevelWise", L"{3B02C998-2868-4A21-9139-73D570DAF4B1}"},
    {"PeakRa", L"{DFE89419-D77E-4A7A-886C-1E5CF9157F0A}"},
    {"VXL Plus", L"{447C6BF5-9D8A-42A4-8107-56AF50900C5B}"},
    {"HPF", L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550}"},
    {"PEQ51", L"{00283C14-830D-48FE-B5B8-83448ACC8A73}"},
    {"RC3D", L"{73A8656B-1355-4C13-B51B-6E13F9660C62}"},
    {"HL", L"{A6A123D7-CAFD-4F1D-9E8D-6EF671CB7A6A}"},
};

// Maps the converter cell to the function the binding must hold; the two are compared by address.
// "E" is the table's short form for EnumIndexConverter.
const std::map<std::string, NuvApoEnumConverter> kEnumConverters = {
    {"E", EnumIndexConverter},
    {"AmhdOutputModeConverter", AmhdOutputModeConverter},
    {"Nuv3DModeConverter", Nuv3DModeConverter},
    {"RondelSurroundModeConverter", RondelSurroundModeConverter},
    {"SpeakerTypeConverter", SpeakerTypeConverter},
    {"ContentTypeConverter", ContentTypeConverter},
    {"TechnologyTypeConverter", TechnologyTypeConverter},
    {"BasquoSpeakerSizeConverter", BasquoSpeakerSizeConverter},
    {"Rc3dRenderingModeConverter", Rc3dRenderingModeConverter},
};
// The converters whose names come from the catalogue.
const char* const kCatalogueConverters[] = {"E",
                                            "AmhdOutputModeConverter",
                                            "Nuv3DModeConverter",
                                            "RondelSurroundModeConverter",
                                            "SpeakerTypeConverter",
                                            "ContentTypeConverter",
                                            "TechnologyTypeConverter"};

// Factories rather than converters, because some converters are built for a member number. The
// lambdas drop the argument so that converters without a member fit the same function pointer
// type.
const std::map<std::string, NuvApoBlobConverter (*)(int32_t)> kBlobConverters = {
    {"HpfEnableConverter", [](int32_t) { return HpfEnableConverter(); }},
    {"HpfFrequencyConverter", [](int32_t) { return HpfFrequencyConverter(); }},
    {"HpfOrderConverter", [](int32_t) { return HpfOrderConverter(); }},
    {"PeqChannelEnableConverter", [](int32_t) { return PeqChannelEnableConverter(); }},
    {"PeqBandEnableConverter", PeqBandEnableConverter},
    {"PeqBandGainConverter", PeqBandGainConverter},
    {"PeqBandFrequencyConverter", PeqBandFrequencyConverter},
    {"PeqBandQConverter", PeqBandQConverter},
    {"Rc3dDelayLineConverter", Rc3dDelayLineConverter},
};

// Finds the descriptor from the part of a control name before the first '-'. Only rows with a
// catalogue converter are looked up here, and a prefix that is absent fails their test.
const std::map<std::string, const TechnologyDescriptor*> kTechnologies = {
    {"GPAPO", &NuvTech::GPAPO},   {"AURGLOB", &NuvTech::AURGLOB}, {"AMHD", &NuvTech::AMHD},
    {"ZYRAHD", &NuvTech::ZYRAHD}, {"RDHP", &NuvTech::RDHP},       {"SPHR", &NuvTech::SPHR},
    {"PEAKRA", &NuvTech::PEAKRA}, {"GEQ", &NuvTech::GEQ},         {"VXLPLUS", &NuvTech::VXLPLUS},
    {"AURVOICE", &NuvTech::AURVOICE}, {"LVW", &NuvTech::LVW},     {"HPF", &NuvTech::HPF},
    {"PEQ51", &NuvTech::PEQ51},
};

// std::find compares a const char* with a std::string here, so the match is on the characters and
// not on the pointers.
bool IsCatalogueConverter(const std::string& name)
{
    return std::find(std::begin(kCatalogueConverters), std::end(kCatalogueConverters), name) !=
           std::end(kCatalogueConverters);
}

// Searches the names that init fills in and returns the position of the first exact match, which
// is the index that kind and valueNames take. Returns -1 when the name is not there.
int32_t CatalogueIndex(const TechnologyDescriptor& technology, const std::string& name)
{
    TechnologyInfo info;
    technology.init(info);
    for (int32_t i = 0; i < info.controlCount; ++i)
    {
        if (name == info.controlNames[i])
            return i;
    }
    return -1;
}
} // namespace

// Compares the two name lists in both directions. With 311 distinct names expected, all of them
// found and a list of exactly 311, the map cannot hold a duplicate either.
TEST(ControlTable, NamesAreTheTablesEachOnce)
{
    const std::vector<CsvRow> rows = ReadCsv();
    ASSERT_EQ(rows.size(), 311u);
    std::vector<std::string> expected;
    for (const CsvRow& row : rows)
        expected.push_back(row.name);
    // Sorting puts equal names side by side for adjacent_find and is also what binary_search needs
    // further down.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::adjacent_find(expected.begin(), expected.end()), expected.end()) << "a name twice in the CSV";

    NuvPAPOUTSControlMap map;
    NuvStringList names;
    map.GetControlNames(names);
    EXPECT_EQ(names.size(), 311u);
    // More than a nicety: the binary searches in names below give no reliable answer if the map's
    // list is unsorted.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string& name : expected)
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << "no binding for " << name;
    for (const std::string& name : names)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), name)) << "binding not in the CSV: " << name;
}

// The caller's entry has to stay in front, giving 1 + 311 names. "AMHD-Basquo Enable" sorts before
// "CONFIG-Property Page Options", so sorting the whole list instead of the added part would swap
// them and fail.
TEST(ControlTable, GetControlNamesAppends)
{
    NuvPAPOUTSControlMap map;
    NuvStringList names{"CONFIG-Property Page Options"};
    map.GetControlNames(names);
    ASSERT_EQ(names.size(), 312u);
    EXPECT_EQ(names.front(), "CONFIG-Property Page Options");
    EXPECT_EQ(names[1], "AMHD-Basquo Enable");
}

// Holds each binding against its CSV row, field by field. The EXPECT checks let the loop go on,
// but a failed ASSERT ends the test, so the rows after it are not looked at.
TEST(ControlTable, EveryBindingMatchesItsRow)
{
    NuvPAPOUTSControlMap map;
    const std::vector<CsvRow> rows = ReadCsv();
    ASSERT_EQ(rows.size(), 311u) << "run from the apo folder";
    for (const CsvRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "apo_control_table.csv line " << row.line << ": " << row.name);
        const NuvPAPOUTSControlValue* binding = map.FindBinding(row.name);
        ASSERT_NE(binding, nullptr);

        ASSERT_EQ(kKeyGuids.count(row.key), 1u) << "unknown key " << row.key;
        EXPECT_EQ(binding->GetKey().GetText(), kKeyGuids.at(row.key) + L"," + std::to_wstring(row.pid));
        EXPECT_EQ(binding->GetKey().GetPid(), row.pid);

        // At most one of the two is set from the row. The null pointer and the default-constructed
        // blob converter stand for none, so a plain row also proves that its binding has no
        // converter of either sort.
        NuvApoEnumConverter enumConverter = nullptr;
        NuvApoBlobConverter blobConverter;
        if (kEnumConverters.count(row.converter))
            enumConverter = kEnumConverters.at(row.converter);
        else if (kBlobConverters.count(row.converter))
            blobConverter = kBlobConverters.at(row.converter)(row.member);
        else
            ASSERT_EQ(row.converter, "") << "unknown converter";
        // The lookup result may be null, and the message below must not stream a null string,
        // hence the fallback text.
        const char* boundName = NuvApoEnumConverterName(binding->GetEnumConverter());
        EXPECT_EQ(binding->GetEnumConverter(), enumConverter)
            << "bound to " << (boundName ? boundName : "no enumeration converter") << ", the row names "
            << (row.converter.empty() ? "none" : row.converter);
        EXPECT_TRUE(binding->GetBlobConverter() == blobConverter)
            << "bound to " << binding->GetBlobConverter().GetName() << " " << binding->GetBlobConverter().GetMember()
            << ", the row names " << (row.converter.empty() ? "none" : row.converter) << " " << row.member;

        // Cells other than "high" and "low", the empty one included, mean the control owns the
        // entire DWORD.
        const int32_t half = row.half == "high"  ? NuvPAPOUTSControlValue::kHighHalf
                             : row.half == "low" ? NuvPAPOUTSControlValue::kLowHalf
                                                 : NuvPAPOUTSControlValue::kWholeDword;
        EXPECT_EQ(binding->GetHalf(), half);

        if (IsCatalogueConverter(row.converter))
        {
            // The control must be an enumeration of its own technology, and
            // the binding must ask the catalogue for exactly its list.
            const std::string prefix = row.name.substr(0, row.name.find('-'));
            ASSERT_EQ(kTechnologies.count(prefix), 1u);
            const TechnologyDescriptor& technology = *kTechnologies.at(prefix);
            const int32_t index = CatalogueIndex(technology, row.name);
            ASSERT_GE(index, 0) << "not in the catalogue";
            ASSERT_NE(technology.kind, nullptr);
            EXPECT_EQ(technology.kind(index), NuvTech::kKindEnumeration);
            TechEnumNames list;
            EXPECT_GT(technology.valueNames(index, list), 0);
            // Compares the function itself, so a binding that borrows the list of another
            // technology fails even if the texts happen to agree.
            EXPECT_EQ(binding->GetNamesSource(), technology.valueNames);
            EXPECT_EQ(binding->GetControlIndex(), index);
        }
        else
        {
            // Converters outside kCatalogueConverters, and plain numbers, must carry no catalogue
            // source; -1 is the index that goes with none.
            EXPECT_EQ(binding->GetNamesSource(), nullptr);
            EXPECT_EQ(binding->GetControlIndex(), -1);
        }
    }
}

namespace
{
// These GUIDs let the tests address stored values directly, so that a wrong key cannot pass just
// because the map reads back its own write. Values under kGlobal lie in the base key; the others
// lie in the subkeys that Key returns.
const std::wstring kGlobal = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94}";
const std::wstring kPeakRa = L"{DFE89419-D77E-4A7A-886C-1E5CF9157F0A}";
const std::wstring kHpf = L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550}";
const std::wstring kPeq51 = L"{00283C14-830D-48FE-B5B8-83448ACC8A73}";
const std::wstring kRc3d = L"{73A8656B-1355-4C13-B51B-6E13F9660C62}";
const std::wstring kGraphicEq = L"{70D31C5B-9EAF-4D05-9B31-70E8D6B0B0AE}";

// Gives each test an open map on a separate registry tree. Tests also write to that tree behind
// the map's back and expect the next Get to see the change, so reads must reflect what is stored
// at that moment.
class ControlMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The tree takes the name of the running test, which keeps values stored by one test of
        // this fixture out of another.
        m_base = apotest::MakeTree(L"map-" + Utf8ToWide(std::string(info->name())));
        m_map.Keys().Open(m_base);
    }

    // Path of the subkey for a row constant such as kApoKeyHpf, below this test's base key.
    std::wstring Key(int row) const { return apotest::KeyPath(m_base, row); }

    // Starts from the marker -12345, so a caller that expects a failed read can also check that
    // the value was left untouched. A result that differs from expectRead is recorded as a
    // failure, but the test carries on.
    NuvUTSControlValue Get(const std::string& name, bool expectRead = true)
    {
        NuvUTSControlValue value(name, -12345);
        EXPECT_EQ(m_map.GetControl(name, value), expectRead) << name;
        return value;
    }

    std::wstring m_base;
    NuvPAPOUTSControlMap m_map;
};
} // namespace

// Two controls look at pid 9 of the base key. Writing Headphone through one stores 2, which the
// other reads as its own Headphone text. A stored 5 has no counterpart among the speaker types and
// reads as Custom.
TEST_F(ControlMapTest, SpeakerTypeIsAViewOfTheSpeakerMode)
{
    ASSERT_TRUE(m_map.SetControl("AURGLOB-Speaker Type", NuvUTSControlValue("AURGLOB-Speaker Type", "AURGLOB-Headphone")));
    EXPECT_TRUE(apotest::Read(m_base, kGlobal + L",9").IsDword(2));
    EXPECT_STREQ(Get("GPAPO-Speaker Mode").GetText(), "GPAPO-Headphone");

    ASSERT_TRUE(apotest::WriteDword(m_base, kGlobal + L",9", 5)); // line out
    const NuvUTSControlValue custom = Get("AURGLOB-Speaker Type");
    EXPECT_STREQ(custom.GetText(), "AURGLOB-Custom");
    // A text read also resets the integer: it is neither the marker -12345 nor the raw 5.
    EXPECT_EQ(custom.m_intValue, 0);
    EXPECT_EQ(custom.m_name, "AURGLOB-Speaker Type");
}

// The left side takes the high 16 bits and the right side the low ones: -3 is 0xFFFD and 5 is
// 0x0005, together 0xFFFD0005. The second write must keep the half already stored, and reading
// must extend the sign, or the left gain would come back as 65533.
TEST_F(ControlMapTest, PeakraEqualiserSidesShareOneDword)
{
    ASSERT_TRUE(m_map.SetControl("PEAKRA-PEQ Left Band 1 Gain", NuvUTSControlValue("", -3)));
    ASSERT_TRUE(m_map.SetControl("PEAKRA-PEQ Right Band 1 Gain", NuvUTSControlValue("", 5)));
    EXPECT_TRUE(apotest::Read(Key(kApoKeyPeakRa), kPeakRa + L",19").IsDword(0xFFFD0005));
    EXPECT_EQ(Get("PEAKRA-PEQ Left Band 1 Gain").m_intValue, -3);
    EXPECT_EQ(Get("PEAKRA-PEQ Right Band 1 Gain").m_intValue, 5);
}

// With nothing stored yet, setting one field writes a complete record of enable, frequency and
// order, with defaults 0 and 2 around the new 150. Later writes change their own field only, so
// 150 survives the change of order to 4.
TEST_F(ControlMapTest, FirstHpfFieldWritesTheDefaultRecord)
{
    ASSERT_TRUE(m_map.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 150)));
    const apotest::Stored stored = apotest::Read(Key(kApoKeyHpf), kHpf + L",5");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(stored.bytes, Fields({0, 150, 2}));
    ASSERT_TRUE(m_map.SetControl("HPF-Front Order", NuvUTSControlValue("HPF-Front Order", 4)));
    EXPECT_EQ(apotest::Read(Key(kApoKeyHpf), kHpf + L",5").bytes, Fields({0, 150, 4}));
    // An order the record cannot hold would make the APO take the default
    // record: it is refused, and the record stays as it was.
    EXPECT_FALSE(m_map.SetControl("HPF-Front Order", NuvUTSControlValue("HPF-Front Order", 9)));
    EXPECT_EQ(apotest::Read(Key(kApoKeyHpf), kHpf + L",5").bytes, Fields({0, 150, 4}));
    EXPECT_EQ(Get("HPF-Front Frequency").m_intValue, 150);
}

// Number controls are held to the catalogue's range; enumerations to their
// value names; a technology without ranges to nothing.
TEST(ControlTable, NumberControlsCarryTheCatalogueRange)
{
    NuvPAPOUTSControlMap map;
    struct RangeCase
    {
        // When ranged is false GetRange must return false, and the limits of the case are not
        // compared.
        const char* name;
        bool ranged;
        int32_t min = 0;
        int32_t max = 0;
    };
    const RangeCase cases[] = {
        {"AMHD-Input Gain", true, -180, 0},
        {"PEAKRA-PEQ Left Band 1 Q", true, 25, 1600},
        {"PEAKRA-PEQ Right Band 4 Gain", true, -20, 12},
        {"HPF-Front Frequency", true, 20, 20000},
        {"HPF-Surround Order", true, 1, 6},
        {"PEQ51-RS B4 Q", true, 100, 1600},
        {"RC3D-Delay Line Aperture", true, 0, 100},
        {"HL-Boost Gain", true, -60, 48},
        {"AURGLOB-Global Enable", true, 0, 1},
        {"LVW-Reference Level", true, 1, 100},
        {"VXLPLUS-VXL Level", false},
        {"GPAPO-Speaker Mode", false},
        {"RC3D-Rendering Mode", false},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NuvPAPOUTSControlValue* binding = map.FindBinding(c.name);
        ASSERT_NE(binding, nullptr);
        // No case has 7 as a limit, so a GetRange that returns true without filling in both limits
        // is caught.
        int32_t min = 7;
        int32_t max = 7;
        EXPECT_EQ(binding->GetRange(min, max), c.ranged);
        if (c.ranged)
        {
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
        }
    }
}

// One stored level serves both VXL names, while the two GEQ bands have values 6 and 7 to
// themselves. A negative gain is stored in two's complement, -4 as 0xFFFFFFFC. The last read shows
// that writing 250Hz did not disturb 125Hz.
TEST_F(ControlMapTest, SharedAndSeparateValues)
{
    ASSERT_TRUE(m_map.SetControl("VXLPLUS-VXL Level", NuvUTSControlValue("VXLPLUS-VXL Level", 64)));
    EXPECT_EQ(Get("AURVOICE-VXL Level").m_intValue, 64);

    ASSERT_TRUE(m_map.SetControl("GEQ-125Hz Gain", NuvUTSControlValue("GEQ-125Hz Gain", 3)));
    ASSERT_TRUE(m_map.SetControl("GEQ-250Hz Gain", NuvUTSControlValue("GEQ-250Hz Gain", -4)));
    EXPECT_TRUE(apotest::Read(Key(kApoKeyGraphicEq), kGraphicEq + L",6").IsDword(3));
    EXPECT_TRUE(apotest::Read(Key(kApoKeyGraphicEq), kGraphicEq + L",7").IsDword(static_cast<DWORD>(-4)));
    EXPECT_EQ(Get("GEQ-125Hz Gain").m_intValue, 3);
}

TEST_F(ControlMapTest, NamesMatchExactly)
{
    EXPECT_FALSE(m_map.SetControl("gpapo-process enable", NuvUTSControlValue("gpapo-process enable", 1)));
    Get("gpapo-process enable", false);
    // The refused write must leave nothing behind, not even a value of 0.
    EXPECT_EQ(apotest::Read(m_base, kGlobal + L",0").type, static_cast<DWORD>(REG_NONE));
    EXPECT_FALSE(m_map.SetControl("GPAPO-Preset Table", NuvUTSControlValue("GPAPO-Preset Table", 1)));
}

TEST_F(ControlMapTest, EnumeratedTextsAndTheirCase)
{
    ASSERT_TRUE(m_map.SetControl("GPAPO-Content Type", NuvUTSControlValue("GPAPO-Content Type", "GPAPO-MOVIE")));
    EXPECT_TRUE(apotest::Read(m_base, kGlobal + L",2").IsDword(2));

    ASSERT_TRUE(m_map.SetControl("RC3D-Rendering Mode", NuvUTSControlValue("RC3D-Rendering Mode", "RC3D-Music")));
    // Refused, so the 1 stored for RC3D-Music is still there in the next check.
    EXPECT_FALSE(m_map.SetControl("RC3D-Rendering Mode", NuvUTSControlValue("RC3D-Rendering Mode", "rc3d-movie")));
    EXPECT_TRUE(apotest::Read(Key(kApoKeyRc3d), kRc3d + L",5").IsDword(1));
    // The integer of an enumerated value is not what is written.
    EXPECT_FALSE(m_map.SetControl("GPAPO-Content Type", NuvUTSControlValue("GPAPO-Content Type", 3)));
    EXPECT_TRUE(apotest::Read(m_base, kGlobal + L",2").IsDword(2));
    // A plain control takes a text's leading number, never the integer
    // beside a text that has none.
    ASSERT_TRUE(m_map.SetControl("GPAPO-Bypass Gain", NuvUTSControlValue("GPAPO-Bypass Gain", " -6")));
    // Written as text, read as a number: the leading blank is skipped and the kind comes back as
    // kInteger, since the control has no enumeration.
    EXPECT_EQ(Get("GPAPO-Bypass Gain").m_intValue, -6);
    EXPECT_EQ(Get("GPAPO-Bypass Gain").m_kind, NuvUTSControlValue::kInteger);
    NuvUTSControlValue text("GPAPO-Bypass Gain", "ignored");
    text.m_intValue = -9;
    EXPECT_FALSE(m_map.SetControl("GPAPO-Bypass Gain", text));
    EXPECT_EQ(Get("GPAPO-Bypass Gain").m_intValue, -6);
}

// A raw number without a name makes the read fail and leaves the caller's value alone. With 8
// stored, Current Tech still has a name for it while the Technology Type view has not; for the
// Basquo size 7 is named and 8 is not.
TEST_F(ControlMapTest, UnreadableRawValues)
{
    ASSERT_TRUE(apotest::WriteDword(m_base, kGlobal + L",1", 8)); // GPAPO-GEQ
    EXPECT_STREQ(Get("GPAPO-Current Tech").GetText(), "GPAPO-GEQ");
    const NuvUTSControlValue unread = Get("AURGLOB-Technology Type", false);
    EXPECT_EQ(unread.m_intValue, -12345);
    EXPECT_EQ(unread.m_kind, NuvUTSControlValue::kInteger);

    ASSERT_TRUE(apotest::WriteDword(Key(kApoKeyAmbivoHd), L"{548FF929-057B-46F1-8FB8-5019BF2ED146},6", 8));
    Get("AMHD-Basquo Speaker Size", false);
    ASSERT_TRUE(apotest::WriteDword(Key(kApoKeyAmbivoHd), L"{548FF929-057B-46F1-8FB8-5019BF2ED146},6", 7));
    EXPECT_STREQ(Get("AMHD-Basquo Speaker Size").GetText(), "Basquo-400Hz");
}

// Reads records that the map did not write. A malformed one is replaced by the defaults as a whole
// instead of being mended field by field, with one exception for a NaN, shown at the end.
TEST_F(ControlMapTest, StoredBlobsAsTheApoLeftThem)
{
    const std::wstring hpf = Key(kApoKeyHpf);
    // 19 is below the lowest frequency of 20, so the enable of 1 and the order of 3 are dropped
    // with it and the defaults 0, 1000 and 2 are read. The next record sits exactly on the upper
    // limits and is accepted.
    ASSERT_TRUE(apotest::WriteBlob(hpf, kHpf + L",5", Fields({1, 19, 3})));
    ASSERT_TRUE(apotest::WriteBlob(hpf, kHpf + L",7", Fields({1, 20000, 6})));
    EXPECT_EQ(Get("HPF-Front Enable").m_intValue, 0);
    EXPECT_EQ(Get("HPF-Front Frequency").m_intValue, 1000);
    EXPECT_EQ(Get("HPF-Front Order").m_intValue, 2);
    EXPECT_EQ(Get("HPF-Center Enable").m_intValue, 1);
    EXPECT_EQ(Get("HPF-Center Frequency").m_intValue, 20000);
    EXPECT_EQ(Get("HPF-Center Order").m_intValue, 6);

    ASSERT_TRUE(apotest::WriteBlob(Key(kApoKeyPeq51), kPeq51 + L",4", NuvApoBlob(80, 0x11)));
    EXPECT_EQ(Get("PEQ51-L Enable").m_intValue, 0);
    for (int band = 1; band <= 4; ++band)
    {
        const std::string prefix = "PEQ51-L B" + std::to_string(band);
        EXPECT_EQ(Get(prefix + " Enable").m_intValue, 0);
        EXPECT_EQ(Get(prefix + " Gain").m_intValue, 0);
        EXPECT_EQ(Get(prefix + " Freq").m_intValue, 1000);
        EXPECT_EQ(Get(prefix + " Q").m_intValue, 100);
    }

    const std::wstring rc3d = Key(kApoKeyRc3d);
    // Seven floats where the record has six: none of them may be used, and each field reads its
    // default 0.5 as 50. The input avoids 0.5, so a field taken from it would show.
    ASSERT_TRUE(apotest::WriteBlob(rc3d, kRc3d + L",6", Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f})));
    for (const char* name : {"RC3D-Delay Line Aperture", "RC3D-Delay Line Max Gain Limit", "RC3D-Delay Line Total Depth",
                             "RC3D-Delay Line Initial Depth", "RC3D-Delay Line Far Field Depth",
                             "RC3D-Delay Line Near Field Depth"})
        EXPECT_EQ(Get(name).m_intValue, 50) << name;

    // Writing over the malformed record starts from the defaults: six floats come out, and only
    // the third differs.
    ASSERT_TRUE(m_map.SetControl("RC3D-Delay Line Total Depth", NuvUTSControlValue("", 53)));
    const apotest::Stored stored = apotest::Read(rc3d, kRc3d + L",6");
    EXPECT_EQ(stored.bytes, Floats({0.5f, 0.5f, 0.53f, 0.5f, 0.5f, 0.5f}));
    // The float nearest to 0.53 is slightly smaller, and times 100 it stays just under 53, so
    // truncating instead of rounding would give 52 here.
    EXPECT_EQ(Get("RC3D-Delay Line Total Depth").m_intValue, 53);

    ASSERT_TRUE(apotest::WriteBlob(rc3d, kRc3d + L",6",
                                   Floats({0.5f, 0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f})));
    // A NaN spoils only its own field: this read fails and keeps the marker, while the fields
    // beside it still read 50.
    EXPECT_EQ(Get("RC3D-Delay Line Initial Depth", false).m_intValue, -12345);
    EXPECT_EQ(Get("RC3D-Delay Line Far Field Depth").m_intValue, 50);
}

namespace
{
// A value each binding can hold, and what reading it back must give.
bool ValidValueFor(const std::string& name, const NuvPAPOUTSControlValue& binding, NuvPAPOUTSControlMap& map,
                   NuvUTSControlValue& written)
{
    // Enumerations are written by name. SetControl itself decides whether a candidate fits, so
    // when this returns true the value is already stored and ready to be read back.
    if (binding.GetEnumConverter())
    {
        // The first value name of the control's list that the converter
        // writes (the AURGLOB views refuse "AURGLOB-Custom").
        std::vector<std::string> candidates;
        if (binding.GetNamesSource())
        {
            TechEnumNames list;
            binding.GetNamesSource()(binding.GetControlIndex(), list);
            candidates.assign(list.valueNames, list.valueNames + list.count);
            // Moves the first name to the end, so A, B, C is tried as B, C, A. The list must not
            // be empty, since begin() + 1 would then be out of bounds; EveryBindingMatchesItsRow
            // checks that for the catalogue lists.
            std::rotate(candidates.begin(), candidates.begin() + 1, candidates.end()); // not the default 0
        }
        else
        {
            // Enumerations without a catalogue list are offered both names, and the converter
            // refuses the one that belongs to the other control.
            candidates = {"Basquo-250Hz", "RC3D-Game"};
        }
        for (const std::string& candidate : candidates)
        {
            written = NuvUTSControlValue(name, candidate.c_str());
            if (map.SetControl(name, written))
                return true;
        }
        return false;
    }
    // Halves hold 16 signed bits; blob fields must keep the record well-formed.
    int32_t value = binding.GetHalf() != NuvPAPOUTSControlValue::kWholeDword ? -7 : -123456;
    // The default -123456 needs more than 16 bits: a whole-DWORD binding that kept only the low
    // half would read back 7616. Blob fields named below get a value inside their limits, for
    // example 440 within 20 to 20000.
    const NuvApoBlobConverter::Field field = binding.GetBlobConverter().GetField();
    if (field == NuvApoBlobConverter::Field::HpfFrequency)
        value = 440;
    else if (field == NuvApoBlobConverter::Field::HpfOrder)
        value = 5;
    else if (field == NuvApoBlobConverter::Field::Rc3dDelayLine)
        value = 37;
    // And a number control holds only its catalogue range.
    int32_t min = 0;
    int32_t max = 0;
    // An out-of-range value moves to the upper limit, or to the lower one when the upper is 0,
    // because 0 could be mistaken for an untouched default. PEQ51-RS B4 Q becomes 1600 and
    // AMHD-Input Gain, -180 to 0, becomes -180; without a range the value stays.
    if (binding.GetRange(min, max) && (value < min || value > max))
        value = max != 0 ? max : min;
    written = NuvUTSControlValue(name, value);
    return map.SetControl(name, written);
}
} // namespace

// Writes and reads back each name in turn. The read has to follow its own write at once, because
// some names share a stored value and a later write through the other name would replace it.
TEST_F(ControlMapTest, EveryBindingRoundTrips)
{
    NuvStringList names;
    m_map.GetControlNames(names);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // The name comes from the map's own list, so the result is used without a null check.
        const NuvPAPOUTSControlValue* binding = m_map.FindBinding(name);
        NuvUTSControlValue written;
        ASSERT_TRUE(ValidValueFor(name, *binding, m_map, written));
        const NuvUTSControlValue read = Get(name);
        EXPECT_EQ(read.m_name, name);
        if (binding->GetEnumConverter())
        {
            // The text must come back exactly as it was written, spelling included, and not merely
            // as some name with the same index.
            EXPECT_EQ(read.m_kind, NuvUTSControlValue::kText);
            EXPECT_EQ(read.m_textValue, written.m_textValue);
        }
        else
        {
            EXPECT_EQ(read.m_kind, NuvUTSControlValue::kInteger);
            EXPECT_EQ(read.m_intValue, written.m_intValue);
        }
    }
}
