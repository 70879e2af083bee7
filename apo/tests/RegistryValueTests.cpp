/*
 * Checks two layers that keep settings in the registry: a path object that maps a technology GUID
 * to its key and reads and writes typed values there, and a binding that turns one integer into a
 * whole DWORD, half of a DWORD or one field of a blob. Tests build a tree under a name of their
 * own, open it, act through the layer and then compare with what the fixture reads straight from
 * the registry. Most value rules sit in one table: a row prepares the stored value, a shared loop
 * runs set and store or load and get, and the type and bytes left behind are compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ApoRegistryFixture.h"
#include "NuvPAPOUTSControlValue.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvTechCatalogue.h"

using apotest::Fields;

namespace
{
// A negative row stands for the global technology. Rows from 0 up index the catalogue directly, so
// callers pass one of the kApoKey rows.
const GUID& Technology(int row)
{
    return row < 0 ? kNuvApoGlobalTechnology : kNuvApoTechnologyKeys[row].technology;
}

NuvPropertyKeyText Key(int row, uint32_t pid)
{
    return NuvPropertyKeyText(PROPERTYKEY{Technology(row), pid});
}
} // namespace

// The second argument of MakeTree lists the technology rows whose keys are left out of the tree,
// so HasKey must deny those two and find the others.
TEST(RegPath, OpensOnlyTheKeysThatExist)
{
    const std::wstring base = apotest::MakeTree(L"regpath-open", {kApoKeyAmbivoHd, kApoKeyHpf});
    NuvPAPOUTSRegPath path;
    path.Open(base);
    EXPECT_TRUE(path.HasKey(kNuvApoGlobalTechnology));
    EXPECT_FALSE(path.HasKey(Technology(kApoKeyAmbivoHd)));
    EXPECT_FALSE(path.HasKey(Technology(kApoKeyHpf)));
    ASSERT_NE(path.KeyPath(Technology(kApoKeyRdhpAndSpheron)), nullptr);
    // A technology's key is a named subkey of the base path; the global technology uses the base
    // key itself.
    EXPECT_EQ(*path.KeyPath(Technology(kApoKeyRdhpAndSpheron)), base + L"\\RDHP and Spheron");
    EXPECT_EQ(*path.KeyPath(kNuvApoGlobalTechnology), base);

    // Opening again starts from nothing; a missing path is not created.
    path.Open(L"Software\\Nuv Tests\\regpath-missing");
    EXPECT_FALSE(path.HasKey(kNuvApoGlobalTechnology));
    EXPECT_FALSE(path.HasKey(Technology(kApoKeyRc3d)));
    EXPECT_FALSE(path.SetDword(Key(-1, 0), 1));
    EXPECT_FALSE(apotest::KeyExists(L"Software\\Nuv Tests\\regpath-missing"));
}

TEST(RegPath, TypedReadsAndWrites)
{
    const std::wstring base = apotest::MakeTree(L"regpath-typed");
    NuvPAPOUTSRegPath path;
    path.Open(base);
    const std::wstring hpf = apotest::KeyPath(base, kApoKeyHpf);

    ASSERT_TRUE(path.SetDword(Key(kApoKeyHpf, 3), 0xDEADBEEF));
    // The value name is spelled out here, where other checks build it with GetText(). This pins
    // its form: GUID in braces, a comma, then the pid.
    EXPECT_TRUE(apotest::Read(hpf, L"{2F9C3347-6BAB-4DB6-9249-6C3A5CEEC550},3").IsDword(0xDEADBEEF));
    DWORD dword = 0;
    ASSERT_TRUE(path.GetDword(Key(kApoKeyHpf, 3), dword));
    EXPECT_EQ(dword, 0xDEADBEEFu);

    // The type decides a DWORD read; a blob read takes any value's bytes.
    ASSERT_TRUE(apotest::WriteBlob(hpf, Key(kApoKeyHpf, 4).GetText(), Fields({7})));
    // 5 is a marker: a read that fails on the value's type must leave the caller's variable as it
    // was.
    dword = 5;
    EXPECT_FALSE(path.GetDword(Key(kApoKeyHpf, 4), dword));
    EXPECT_EQ(dword, 5u);
    NuvApoBlob blob;
    ASSERT_TRUE(path.GetBinary(Key(kApoKeyHpf, 3), blob));
    // The stored DWORD comes back as its four bytes, equal to a blob of one int32 field.
    EXPECT_EQ(blob, Fields({static_cast<int32_t>(0xDEADBEEF)}));
    // The blob still holds four bytes from the read above, so finding it empty proves that a
    // failed GetBinary clears its output, unlike a failed GetDword.
    EXPECT_FALSE(path.GetBinary(Key(kApoKeyHpf, 9), blob));
    EXPECT_TRUE(blob.empty());

    // An empty blob is refused before anything is stored; the REG_NONE type shows that no value
    // appeared.
    EXPECT_FALSE(path.SetBinary(Key(kApoKeyHpf, 6), NuvApoBlob()));
    EXPECT_EQ(apotest::Read(hpf, Key(kApoKeyHpf, 6).GetText()).type, static_cast<DWORD>(REG_NONE));
    ASSERT_TRUE(path.SetBinary(Key(kApoKeyHpf, 6), Fields({1, 2})));
    EXPECT_EQ(apotest::Read(hpf, Key(kApoKeyHpf, 6).GetText()).type, static_cast<DWORD>(REG_BINARY));
}

namespace
{
// One table row. prepare stores the starting value, or is null to leave it missing. The members
// with defaults come last so that a row can stop early.
struct ValueCase
{
    const char* what;
    int row;
    uint32_t pid;
    int32_t half;
    NuvApoBlobConverter blob;
    // True leaves out the technology subkeys while the base key stays, so a row of -1 still
    // succeeds.
    bool technologyKeysMissing;
    std::function<void(const std::wstring& key, const std::wstring& name)> prepare;
    std::optional<int32_t> set; // set this value, else get
    // For a set this is the result of Store; for a get, of Load and GetValue together.
    bool succeeds;
    int32_t got = 0;                            // get result
    std::optional<apotest::Stored> stored = {}; // what the registry holds afterwards; default unchanged
};

apotest::Stored Dword(DWORD value)
{
    return {REG_DWORD, Fields({static_cast<int32_t>(value)})};
}

apotest::Stored Binary(const NuvApoBlob& blob)
{
    return {REG_BINARY, blob};
}

// Captures by value, because the returned function runs later, from the test's loop, when this
// call's argument is gone.
auto StoreDword(DWORD value)
{
    return [value](const std::wstring& key, const std::wstring& name) { apotest::WriteDword(key, name, value); };
}

auto StoreBlob(NuvApoBlob blob)
{
    return [blob](const std::wstring& key, const std::wstring& name) { apotest::WriteBlob(key, name, blob); };
}

constexpr int32_t kWhole = NuvPAPOUTSControlValue::kWholeDword;
constexpr int32_t kLow = NuvPAPOUTSControlValue::kLowHalf;
constexpr int32_t kHigh = NuvPAPOUTSControlValue::kHighHalf;

// Halves are signed 16-bit numbers, and writing one keeps the other: -3 into the high half of
// 0x12340003 gives 0xFFFD0003. 0xFFFF is refused because it lies above 32767, though its bits
// would fit. Blobs hold three fields, and a converter changes one: order 6 into {1, 300, 4} gives
// {1, 300, 6}. A missing or malformed blob counts as the default {0, 1000, 2}, so enabling over
// {0, 19, 2} gives {1, 1000, 2}. A missing key, in contrast, fails both reads and writes.
std::vector<ValueCase> ValueCases()
{
    const NuvApoBlobConverter none;
    const apotest::Stored missing;
    return {
        {"global value, technology keys missing", -1, 0, kWhole, none, true, nullptr, 1, true, 0, Dword(1)},
        {"global value read, technology keys missing", -1, 0, kWhole, none, true, StoreDword(7), {}, true, 7},
        {"technology DWORD, its key missing", kApoKeyAmbivoHd, 1, kWhole, none, true, nullptr, 1, false},
        {"technology DWORD read, its key missing", kApoKeyAmbivoHd, 1, kWhole, none, true, nullptr, {}, false},
        {"blob, its key missing", kApoKeyHpf, 5, kWhole, HpfFrequencyConverter(), true, nullptr, 440, false},
        {"blob read, its key missing", kApoKeyHpf, 5, kWhole, HpfFrequencyConverter(), true, nullptr, {}, false},
        {"whole DWORD keeps the integer", kApoKeyAmbivoHd, 1, kWhole, none, false, nullptr, -180, true, 0,
         Dword(0xFFFFFF4C)},
        {"high half into a missing DWORD", kApoKeyPeakRa, 19, kHigh, none, false, nullptr, 5, true, 0,
         Dword(0x00050000)},
        {"low half into a missing DWORD", kApoKeyPeakRa, 19, kLow, none, false, nullptr, -3, true, 0,
         Dword(0x0000FFFD)},
        {"-1 into a low half keeps the high half", kApoKeyPeakRa, 19, kLow, none, false, StoreDword(0x00050003), -1,
         true, 0, Dword(0x0005FFFF)},
        {"high half keeps the low half", kApoKeyPeakRa, 19, kHigh, none, false, StoreDword(0x12340003), -3, true, 0,
         Dword(0xFFFD0003)},
        {"a half holds no more than 16 bits", kApoKeyPeakRa, 19, kHigh, none, false, StoreDword(0x00000003),
         0x12345, false},
        {"a half holds no more than its signed 16 bits", kApoKeyPeakRa, 19, kLow, none, false,
         StoreDword(0x00050003), 0xFFFF, false},
        {"a half holds its lowest number", kApoKeyPeakRa, 19, kLow, none, false, StoreDword(0x00050003), -32768,
         true, 0, Dword(0x00058000)},
        {"high half 0xFFFF reads -1", kApoKeyPeakRa, 19, kHigh, none, false, StoreDword(0xFFFF0002), {}, true, -1},
        {"low half next to it reads 2", kApoKeyPeakRa, 19, kLow, none, false, StoreDword(0xFFFF0002), {}, true, 2},
        {"low half 0x8000 reads -32768", kApoKeyPeakRa, 19, kLow, none, false, StoreDword(0x7FFF8000), {}, true,
         -32768},
        {"a half of a missing DWORD", kApoKeyPeakRa, 19, kLow, none, false, nullptr, {}, false},
        {"REG_BINARY where a DWORD is expected", kApoKeyAmbivoHd, 1, kWhole, none, false, StoreBlob(Fields({3})),
         {}, false},
        {"missing blob: default plus one field", kApoKeyHpf, 5, kWhole, HpfFrequencyConverter(), false, nullptr,
         440, true, 0, Binary(Fields({0, 440, 2}))},
        {"blob merged into what is stored", kApoKeyHpf, 7, kWhole, HpfOrderConverter(), false,
         StoreBlob(Fields({1, 300, 4})), 6, true, 0, Binary(Fields({1, 300, 6}))},
        {"malformed blob replaced on write", kApoKeyHpf, 8, kWhole, HpfEnableConverter(), false,
         StoreBlob(Fields({0, 19, 2})), 1, true, 0, Binary(Fields({1, 1000, 2}))},
        {"missing blob reads as default", kApoKeyHpf, 5, kWhole, HpfOrderConverter(), false, nullptr, {}, true, 2},
        {"DWORD where a blob is expected reads as default", kApoKeyHpf, 5, kWhole, HpfFrequencyConverter(), false,
         StoreDword(440), {}, true, 1000},
    };
}
} // namespace

TEST(ControlValue, RegistryFormsTable)
{
    int caseNumber = 0;
    for (const ValueCase& c : ValueCases())
    {
        SCOPED_TRACE(c.what);
        // The case number gives each row its own tree, so no value of one row can reach the next.
        const std::wstring base = apotest::MakeTree(L"value-" + std::to_wstring(++caseNumber),
                                                    c.technologyKeysMissing ? apotest::kEveryTechnologyKey
                                                                            : std::vector<int>{});
        const NuvPropertyKeyText key = Key(c.row, c.pid);
        const std::wstring keyPath = apotest::KeyPath(base, c.row);
        if (c.prepare)
            c.prepare(keyPath, key.GetText());
        // Taken after prepare: a row that names no stored result, such as a refused write or a
        // read, must leave exactly this.
        const apotest::Stored before = apotest::Read(keyPath, key.GetText());

        NuvPAPOUTSControlValue binding;
        binding.Bind(key, nullptr, c.blob, nullptr, -1, c.half);
        NuvPAPOUTSRegPath path;
        path.Open(base);
        if (c.set)
        {
            binding.SetValue(NuvUTSControlValue("X-Control", *c.set));
            EXPECT_EQ(binding.Store(path), c.succeeds);
        }
        else
        {
            // No row expects 12345, so finding it after a failed get proves that the output was
            // left alone.
            NuvUTSControlValue value("X-Control", 12345);
            const bool loaded = binding.Load(path);
            // GetValue is not called after a failed Load. A row may fail at either step.
            EXPECT_EQ(loaded && binding.GetValue(value), c.succeeds);
            EXPECT_EQ(value.m_intValue, c.succeeds ? c.got : 12345);
            EXPECT_EQ(value.m_name, "X-Control");
        }
        const apotest::Stored after = apotest::Read(keyPath, key.GetText());
        const apotest::Stored& expected = c.stored ? *c.stored : before;
        EXPECT_EQ(after.type, expected.type);
        EXPECT_EQ(after.bytes, expected.bytes);
    }
}

// The binding is not even bound here. Store must fail although the path is open and its keys
// exist, since there is no value to write.
TEST(ControlValue, NeverLoadedOrSetAnswersFalse)
{
    NuvPAPOUTSControlValue binding;
    NuvUTSControlValue value("X-Control", 3);
    EXPECT_FALSE(binding.GetValue(value));
    EXPECT_EQ(value.m_intValue, 3);
    NuvPAPOUTSRegPath path;
    path.Open(apotest::MakeTree(L"value-never"));
    EXPECT_FALSE(binding.Store(path));
}

// Two flags track which form is current: raw is the registry's form, value the converted integer.
// Load gives raw alone, GetValue converts and adds value, SetValue drops raw because it is now out
// of date, and Store makes both current again.
TEST(ControlValue, StateFollowsLoadGetSetStore)
{
    const std::wstring base = apotest::MakeTree(L"value-state");
    NuvPAPOUTSRegPath path;
    path.Open(base);
    NuvPAPOUTSControlValue binding;
    binding.Bind(Key(kApoKeyLevelWise, 4), nullptr, {}, nullptr, -1, kWhole);
    ASSERT_TRUE(apotest::WriteDword(apotest::KeyPath(base, kApoKeyLevelWise), Key(kApoKeyLevelWise, 4).GetText(), 9));

    ASSERT_TRUE(binding.Load(path));
    EXPECT_EQ(binding.GetState(), NuvPAPOUTSControlValue::kRawValid);
    NuvUTSControlValue value("LVW-Reference Level", 0);
    ASSERT_TRUE(binding.GetValue(value));
    EXPECT_EQ(binding.GetState(), NuvPAPOUTSControlValue::kRawValid | NuvPAPOUTSControlValue::kValueValid);
    binding.SetValue(NuvUTSControlValue("LVW-Reference Level", 40));
    EXPECT_EQ(binding.GetState(), NuvPAPOUTSControlValue::kValueValid);
    ASSERT_TRUE(binding.Store(path));
    EXPECT_EQ(binding.GetState(), NuvPAPOUTSControlValue::kRawValid | NuvPAPOUTSControlValue::kValueValid);
    // Another program changes the value; the next Load sees it.
    ASSERT_TRUE(apotest::WriteDword(apotest::KeyPath(base, kApoKeyLevelWise), Key(kApoKeyLevelWise, 4).GetText(), 55));
    // The binding still holds 40 from SetValue. Getting 55 below shows that Load discards the
    // converted value, so that GetValue converts anew.
    ASSERT_TRUE(binding.Load(path));
    ASSERT_TRUE(binding.GetValue(value));
    EXPECT_EQ(value.m_intValue, 55);
}
