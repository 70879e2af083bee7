/*
 * Tests a store that reads and writes named controls as registry values below an endpoint's key. A
 * test builds a tree with MakeTree, opens the store on it, sets or gets controls by name and then
 * compares the raw registry data. The controls cover several storage forms: a whole DWORD, half of
 * a shared DWORD, one field of a binary record, a float kept in hundredths, and a number that
 * stands for a text. Two rules run through the tests: a refused write leaves the registry as it
 * was, and a failed read leaves the caller's value as it was.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ApoRegistryFixture.h"
#include "NuvPAPOParameterStore.h"

using apotest::Fields;

namespace
{
const std::wstring kGlobal = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94}";
const std::wstring kHpf = L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550}";
} // namespace

TEST(ParameterStore, NeverOpenedAnswersFalse)
{
    NuvPAPOParameterStore store;
    EXPECT_EQ(store.ControlMap(), nullptr);
    // The caller passes its default in the value. After a failed read both the text and the kind
    // must still be the default's.
    NuvUTSControlValue value("GPAPO-Speaker Mode", "GPAPO-Internal");
    EXPECT_FALSE(store.GetControl("GPAPO-Speaker Mode", value));
    EXPECT_STREQ(value.GetText(), "GPAPO-Internal");
    EXPECT_EQ(value.m_kind, NuvUTSControlValue::kText);
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
}

TEST(ParameterStore, MissingPathCreatesNothing)
{
    const std::wstring path = L"Software\\Nuv Tests\\store-missing\\{0A000000-0000-0000-0000-000000000001}";
    NuvPAPOParameterStore store;
    store.Open(HKEY_CURRENT_USER, path);
    // Opening a path that does not exist still gives a control table; the missing key shows only
    // when a control is read or written.
    ASSERT_NE(store.ControlMap(), nullptr);
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    // One control sits directly in the endpoint's key and the other in a record of an effect's
    // subkey; neither write may create its key.
    EXPECT_FALSE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 100)));
    NuvUTSControlValue value("GPAPO-Process Enable", 7);
    EXPECT_FALSE(store.GetControl("GPAPO-Process Enable", value));
    EXPECT_EQ(value.m_intValue, 7);
    // Looks at the parent, so not even a part of the path may have been created.
    EXPECT_FALSE(apotest::KeyExists(L"Software\\Nuv Tests\\store-missing"));
}

TEST(ParameterStore, OpenedInTheGapFindsTheKeyMadeAgain)
{
    // A driver update deletes an endpoint's keys and makes them again; the
    // store was opened in between, and the gap may come again and again.
    const std::wstring base = apotest::MakeTree(L"store-gap");
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str()), ERROR_SUCCESS);
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);
    // The store must remember the path rather than give up here, because the loop below uses the
    // same object without opening it again.
    EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_FALSE(apotest::KeyExists(base));
    for (DWORD gap = 1; gap <= 3; ++gap)
    {
        SCOPED_TRACE(gap);
        (void)apotest::MakeTree(L"store-gap");
        ASSERT_TRUE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
        EXPECT_TRUE(apotest::Read(base, kGlobal + L",0").IsDword(1));
        // Starts at 7, so the 1 checked below must have come from the registry.
        NuvUTSControlValue value("GPAPO-Process Enable", 7);
        EXPECT_TRUE(store.GetControl("GPAPO-Process Enable", value));
        EXPECT_EQ(value.m_intValue, 1);
        // The next gap: nothing lands, nothing is made.
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str()), ERROR_SUCCESS);
        EXPECT_FALSE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
        EXPECT_FALSE(apotest::KeyExists(base));
    }
}

TEST(ParameterStore, RootIsAlwaysTheMachine)
{
    const std::wstring base = apotest::MakeTree(L"store-root");
    NuvPAPOParameterStore store;
    // MakeTree builds its tree under HKEY_LOCAL_MACHINE. The write lands there although another
    // root is passed, so the root argument has no effect on where values go.
    store.Open(HKEY_CURRENT_USER, base);
    ASSERT_TRUE(store.SetControl("GPAPO-Process Enable", NuvUTSControlValue("GPAPO-Process Enable", 1)));
    EXPECT_TRUE(apotest::Read(base, kGlobal + L",0").IsDword(1));
    EXPECT_EQ(store.GetPath(), base);
}

TEST(ParameterStore, ReopenedStoreMergesIntoTheSecondEndpointsBlob)
{
    const std::wstring first = apotest::MakeTree(L"store-first");
    const std::wstring second = apotest::MakeTree(L"store-second");
    // The three fields are enable, frequency and order. The two endpoints differ in all of them,
    // so a field carried over from the wrong one would show.
    ASSERT_TRUE(apotest::WriteBlob(apotest::KeyPath(first, kApoKeyHpf), kHpf + L",5", Fields({1, 200, 3})));
    ASSERT_TRUE(apotest::WriteBlob(apotest::KeyPath(second, kApoKeyHpf), kHpf + L",5", Fields({0, 300, 5})));

    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, first);
    NuvPAPOUTSControlMap* table = store.ControlMap();
    // A record is written as a whole, so the other fields must be read first: {1, 200, 3} becomes
    // {1, 250, 3}.
    ASSERT_TRUE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 250)));
    NuvUTSControlValue enable("HPF-Front Enable", 0);
    ASSERT_TRUE(store.GetControl("HPF-Front Enable", enable));
    EXPECT_EQ(enable.m_intValue, 1);

    store.Open(HKEY_LOCAL_MACHINE, second);
    // Opening another endpoint keeps the same table object, so a pointer taken earlier still
    // refers to the store's table.
    EXPECT_EQ(store.ControlMap(), table);
    ASSERT_TRUE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 400)));
    EXPECT_EQ(apotest::Read(apotest::KeyPath(first, kApoKeyHpf), kHpf + L",5").bytes, Fields({1, 250, 3}));
    // Enable 0 and order 5 are the second endpoint's own. Had the store merged into the record it
    // knew from the first, this would read {1, 400, 3}.
    EXPECT_EQ(apotest::Read(apotest::KeyPath(second, kApoKeyHpf), kHpf + L",5").bytes, Fields({0, 400, 5}));
    ASSERT_TRUE(store.GetControl("HPF-Front Enable", enable));
    EXPECT_EQ(enable.m_intValue, 0);
}

TEST(ParameterStore, CodecOptionReadsEnumeratedTexts)
{
    const std::wstring base = apotest::MakeTree(L"store-codec");
    // The registry holds numbers and the control speaks in texts: speaker mode 3 reads as
    // "GPAPO-External Stereo", and writing "GPAPO-Headphone" stores 2.
    ASSERT_TRUE(apotest::WriteDword(base, kGlobal + L",9", 3));
    ASSERT_TRUE(apotest::WriteDword(base, kGlobal + L",2", 4));
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);
    // Passed in as an integer; a successful read turns it into a text value.
    NuvUTSControlValue mode("GPAPO-Speaker Mode", 0);
    ASSERT_TRUE(store.GetControl("GPAPO-Speaker Mode", mode));
    EXPECT_STREQ(mode.GetText(), "GPAPO-External Stereo");
    NuvUTSControlValue content("GPAPO-Content Type", 0);
    ASSERT_TRUE(store.GetControl("GPAPO-Content Type", content));
    EXPECT_STREQ(content.GetText(), "GPAPO-Game");
    ASSERT_TRUE(store.SetControl("GPAPO-Speaker Mode", NuvUTSControlValue("GPAPO-Speaker Mode", "GPAPO-Headphone")));
    EXPECT_TRUE(apotest::Read(base, kGlobal + L",9").IsDword(2));
}

namespace
{
const std::wstring kAmhd = L"{548FF929-057B-46F1-8FB8-5019BF2ED146}";
const std::wstring kPeakra = L"{DFE89419-D77E-4A7A-886C-1E5CF9157F0A}";
const std::wstring kRc3d = L"{73A8656B-1355-4C13-B51B-6E13F9660C62}";

apotest::Stored Dword(uint32_t value)
{
    // The cast keeps the bit pattern, so 0xFFFA0003 can be given as it appears in the registry.
    return {REG_DWORD, Fields({static_cast<int32_t>(value)})};
}

apotest::Stored Binary(std::vector<uint8_t> bytes)
{
    return {REG_BINARY, std::move(bytes)};
}

// Has a name but holds neither an integer nor a text, which a control must refuse.
NuvUTSControlValue Unset(const char* name)
{
    NuvUTSControlValue value;
    value.m_name = name;
    return value;
}

// One control, the registry value it lives in and what that holds first.
struct HeldControl
{
    const char* name;
    // Selects the effect's subkey through KeyPath; the short-DWORD table below uses -1 for a value
    // directly in the endpoint's key.
    int row;
    std::wstring value;
    apotest::Stored before;
    int32_t readsBefore;
};

struct HoldCase
{
    // Points to one of the constants below, which live as long as the program, so the returned
    // vector can safely be copied or moved.
    const HeldControl* control;
    NuvUTSControlValue set;
    std::optional<apotest::Stored> written; // none: refused, the registry unchanged
    int32_t reads = 0;                      // what the control reads afterwards when written
};

const HeldControl kPlain{"AMHD-Input Gain", kApoKeyAmbivoHd, kAmhd + L",1", Dword(static_cast<uint32_t>(-20)), -20};
// The left equaliser owns the high half of the DWORD it shares with the right.
const HeldControl kHalf{"PEAKRA-PEQ Left Band 1 Gain", kApoKeyPeakRa, kPeakra + L",19", Dword(0x00050003), 5};
// Frequency is the middle field; the 1 and the 3 around it must survive each accepted write.
const HeldControl kRecordField{"HPF-Front Frequency", kApoKeyHpf, kHpf + L",5", Binary(Fields({1, 200, 3})), 200};
const HeldControl kDelayLine{"RC3D-Delay Line Aperture", kApoKeyRc3d, kRc3d + L",6",
                             Binary(apotest::Floats({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f})), 25};

// Rows come in pairs around a limit where they can: -180 is written and -181 refused. Numbers
// given as text may have leading spaces and a tail, so "-12dB" stores -12, but a text without a
// leading number is refused and not read as 0.
std::vector<HoldCase> HoldCases()
{
    const std::optional<apotest::Stored> refused;
    // For kHalf, -6 becomes 0xFFFA in the high half and the right channel's 3 stays, giving
    // 0xFFFA0003. The value 0x10005 would become 5 if cut to 16 bits; it must be refused instead.
    return {
        {&kPlain, NuvUTSControlValue(kPlain.name, " -6"), Dword(static_cast<uint32_t>(-6)), -6},
        {&kPlain, NuvUTSControlValue(kPlain.name, "-12dB"), Dword(static_cast<uint32_t>(-12)), -12},
        {&kPlain, NuvUTSControlValue(kPlain.name, ""), refused},
        {&kPlain, NuvUTSControlValue(kPlain.name, "loud"), refused},
        {&kPlain, Unset(kPlain.name), refused},
        {&kPlain, NuvUTSControlValue(kPlain.name, 1), refused},
        {&kPlain, NuvUTSControlValue(kPlain.name, -181), refused},
        {&kPlain, NuvUTSControlValue(kPlain.name, -180), Dword(static_cast<uint32_t>(-180)), -180},
        {&kHalf, NuvUTSControlValue(kHalf.name, " -6"), Dword(0xFFFA0003), -6},
        {&kHalf, NuvUTSControlValue(kHalf.name, ""), refused},
        {&kHalf, Unset(kHalf.name), refused},
        {&kHalf, NuvUTSControlValue(kHalf.name, 13), refused},
        {&kHalf, NuvUTSControlValue(kHalf.name, 0x10005), refused},
        {&kRecordField, NuvUTSControlValue(kRecordField.name, " 80"), Binary(Fields({1, 80, 3})), 80},
        {&kRecordField, NuvUTSControlValue(kRecordField.name, ""), refused},
        {&kRecordField, Unset(kRecordField.name), refused},
        {&kRecordField, NuvUTSControlValue(kRecordField.name, 10), refused},
        {&kRecordField, NuvUTSControlValue(kRecordField.name, 20001), refused},
        {&kDelayLine, NuvUTSControlValue(kDelayLine.name, " 53"),
         Binary(apotest::Floats({53 / 100.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f})), 53},
        {&kDelayLine, NuvUTSControlValue(kDelayLine.name, -1), refused},
        {&kDelayLine, NuvUTSControlValue(kDelayLine.name, -53), refused},
        {&kDelayLine, NuvUTSControlValue(kDelayLine.name, 101), refused},
    };
}
} // namespace

// A value the control cannot hold writes nothing and answers false, so what
// the panels read back is what the registry held before.
TEST(ParameterStore, OnlyValuesTheControlHoldsAreWritten)
{
    int caseNumber = 0;
    for (const HoldCase& c : HoldCases())
    {
        SCOPED_TRACE(std::string(c.control->name) + " set to " +
                     (c.set.IsInteger()  ? std::to_string(c.set.m_intValue)
                      : c.set.IsText()   ? "\"" + c.set.m_textValue + "\""
                                         : std::string("unset")));
        // A tree of its own for each row, so that nothing written in one case can satisfy the
        // next.
        const std::wstring base = apotest::MakeTree(L"store-hold-" + std::to_wstring(++caseNumber));
        const std::wstring key = apotest::KeyPath(base, c.control->row);
        // Stored directly and before the store is opened, so the starting data does not depend on
        // the code under test.
        ASSERT_TRUE(apotest::Write(key, c.control->value, c.control->before.type, c.control->before.bytes.data(),
                                   static_cast<DWORD>(c.control->before.bytes.size())));
        NuvPAPOParameterStore store;
        store.Open(HKEY_LOCAL_MACHINE, base);

        EXPECT_EQ(store.SetControl(c.control->name, c.set), c.written.has_value());
        const apotest::Stored after = apotest::Read(key, c.control->value);
        // After a refusal the starting data itself is expected, type included.
        const apotest::Stored& expected = c.written ? *c.written : c.control->before;
        EXPECT_EQ(after.type, expected.type);
        EXPECT_EQ(after.bytes, expected.bytes);
        // No row expects 12345, so a read that succeeds without filling the value is noticed.
        NuvUTSControlValue read(c.control->name, 12345);
        ASSERT_TRUE(store.GetControl(c.control->name, read));
        // Integer even where the row set a text such as " -6": the kind follows the control and
        // not what was last passed in.
        EXPECT_EQ(read.m_kind, NuvUTSControlValue::kInteger);
        EXPECT_EQ(read.m_intValue, c.written ? c.reads : c.control->readsBefore);
    }
}

// The preset asked for the filter on: a frequency the record cannot hold
// leaves the record as it was, and the next field keeps the filter on.
TEST(ParameterStore, RefusedRecordFieldKeepsTheFilter)
{
    const std::wstring base = apotest::MakeTree(L"store-hpf-sequence");
    const std::wstring key = apotest::KeyPath(base, kApoKeyHpf);
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);

    ASSERT_TRUE(store.SetControl("HPF-Front Enable", NuvUTSControlValue("HPF-Front Enable", 1)));
    // Only the enable field was set; 1000 and 2 are the values the record gets for the frequency
    // and order that nobody has set.
    EXPECT_EQ(apotest::Read(key, kHpf + L",5").bytes, Fields({1, 1000, 2}));
    // 10 is below what the frequency accepts. If it reached the record, or cleared it, the enable
    // field written before could be lost.
    EXPECT_FALSE(store.SetControl("HPF-Front Frequency", NuvUTSControlValue("HPF-Front Frequency", 10)));
    EXPECT_EQ(apotest::Read(key, kHpf + L",5").bytes, Fields({1, 1000, 2}));
    NuvUTSControlValue frequency("HPF-Front Frequency", 0);
    ASSERT_TRUE(store.GetControl("HPF-Front Frequency", frequency));
    EXPECT_EQ(frequency.m_intValue, 1000);
    // The order already is 2, so the bytes must come out unchanged; what counts is that this
    // write, after the refusal, still carries the 1 of the enable field along.
    ASSERT_TRUE(store.SetControl("HPF-Front Order", NuvUTSControlValue("HPF-Front Order", 2)));
    EXPECT_EQ(apotest::Read(key, kHpf + L",5").bytes, Fields({1, 1000, 2}));
    NuvUTSControlValue enable("HPF-Front Enable", 0);
    ASSERT_TRUE(store.GetControl("HPF-Front Enable", enable));
    EXPECT_EQ(enable.m_intValue, 1);
}

// The delay line keeps its floats in hundredths: every value of its range
// reads back as written.
TEST(ParameterStore, DelayLineRangeRoundTrips)
{
    const std::wstring base = apotest::MakeTree(L"store-delay-line");
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, base);
    // Many hundredths have no exact float: 0.29f lies slightly below 0.29, so a conversion that
    // cuts off instead of rounding could return 28. Hence the whole range is tried.
    for (int32_t value = 0; value <= 100; ++value)
    {
        SCOPED_TRACE(value);
        ASSERT_TRUE(store.SetControl("RC3D-Delay Line Total Depth", NuvUTSControlValue("RC3D-Delay Line Total Depth", value)));
        // -1 lies outside the range, so it cannot be mistaken for a value read back.
        NuvUTSControlValue read("RC3D-Delay Line Total Depth", -1);
        ASSERT_TRUE(store.GetControl("RC3D-Delay Line Total Depth", read));
        EXPECT_EQ(read.m_intValue, value);
    }
}

// A REG_DWORD shorter than four bytes reads as missing, as a wrong type does.
TEST(ParameterStore, ShortDwordsReadAsMissing)
{
    // Read as a 16-bit number these bytes are -6, a gain the control would accept, so a reader
    // that ignored the size would return something plausible.
    const uint8_t twoBytes[] = {0xFA, 0xFF};
    struct ShortCase
    {
        const char* control;
        int row;
        std::wstring value;
        // Bytes actually stored under the REG_DWORD type; 0 stores a value that exists but is
        // empty.
        DWORD size;
    };
    // Covers a whole DWORD, a half of a shared one and a number that stands for a text, since each
    // form must check the size.
    const ShortCase cases[] = {
        {"AMHD-Input Gain", kApoKeyAmbivoHd, kAmhd + L",1", 2},
        {"AMHD-Input Gain", kApoKeyAmbivoHd, kAmhd + L",1", 0},
        {"PEAKRA-PEQ Right Band 1 Gain", kApoKeyPeakRa, kPeakra + L",19", 2},
        {"GPAPO-Speaker Mode", -1, kGlobal + L",9", 2},
    };
    int caseNumber = 0;
    for (const ShortCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.control) + ", " + std::to_string(c.size) + " bytes");
        const std::wstring base = apotest::MakeTree(L"store-short-" + std::to_wstring(++caseNumber));
        ASSERT_TRUE(apotest::Write(apotest::KeyPath(base, c.row), c.value, REG_DWORD, twoBytes, c.size));
        NuvPAPOParameterStore store;
        store.Open(HKEY_LOCAL_MACHINE, base);
        NuvUTSControlValue value(c.control, 77);
        EXPECT_FALSE(store.GetControl(c.control, value));
        // The caller's default of 77 stays in place, as it does when the value is missing
        // altogether.
        EXPECT_EQ(value.m_intValue, 77);
        EXPECT_EQ(value.m_kind, NuvUTSControlValue::kInteger);
    }
}
