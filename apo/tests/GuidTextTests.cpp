/*
 * Checks two classes that convert between text and binary identifiers: NuvGuidText for a braced
 * GUID, and NuvPropertyKeyText for a braced GUID, a comma and a signed number. Two tables run
 * accepted and malformed texts through the constructors and compare the parsed parts with the text
 * the object keeps. Smaller tests start from the binary form, reuse an object, or compare two of
 * them. The classes treat bad input differently: a bad GUID text leaves nothing behind, while a
 * property key can keep its number although its GUID was refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "NuvGuidText.h"

namespace
{
// {176F4E15-8F7C-4833-ADED-81FAE8CCD186}
constexpr GUID kSample = {0x176F4E15, 0x8F7C, 0x4833, {0xAD, 0xED, 0x81, 0xFA, 0xE8, 0xCC, 0xD1, 0x86}};
// {59CB4A93-050A-4246-925E-AFD78F2D081A}
constexpr GUID kFormat = {0x59CB4A93, 0x050A, 0x4246, {0x92, 0x5E, 0xAF, 0xD7, 0x8F, 0x2D, 0x08, 0x1A}};
// {66E88EA2-A239-4E1F-82FF-2F45359AEC94}
constexpr GUID kGlobal = {0x66E88EA2, 0xA239, 0x4E1F, {0x82, 0xFF, 0x2F, 0x45, 0x35, 0x9A, 0xEC, 0x94}};
// Doubles as the expected result of a refused text, so IsSet must be false for each row that uses
// it.
constexpr GUID kNull = {};

bool Same(const GUID& a, const GUID& b)
{
    // A GUID is 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing bytes compares values.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// A refused text and the all-zero GUID both give kNull; only expectedText tells them apart, being
// empty for the refused one.
struct GuidCase
{
    const wchar_t* text;
    GUID guid;
    const wchar_t* expectedText;
};

const GuidCase kGuidCases[] = {
    {L"{176f4e15-8f7c-4833-aded-81fae8ccd186}", kSample, L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}"},
    {L"{176F4E15-8F7C-4833-aded-81FAE8CCD186}", kSample, L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}"},
    {L"abc", kNull, L""},
    {L"", kNull, L""},
    {L"176F4E15-8F7C-4833-ADED-81FAE8CCD186", kNull, L""},           // no braces
    {L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}x", kNull, L""},        // trailing text
    {L"{176F4E15-8F7C-4833-ADED-81FAE8CCD18G}", kNull, L""},         // not hex
    {L"{176F4E15+8F7C-4833-ADED-81FAE8CCD186}", kNull, L""},         // hyphen missing
    {L"Shell.Application", kNull, L""},                              // a registered ProgID
    // Parses and keeps its text, yet counts as unset.
    {L"{00000000-0000-0000-0000-000000000000}", kNull, L"{00000000-0000-0000-0000-000000000000}"},
};
} // namespace

TEST(GuidText, SetTextTable)
{
    for (const GuidCase& c : kGuidCases)
    {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
        NuvGuidText value(c.text);
        EXPECT_TRUE(Same(value.GetGuid(), c.guid));
        EXPECT_EQ(value.IsSet(), !Same(c.guid, kNull));
        // Accepted text is rewritten in upper case whatever case came in, as the first two rows
        // show.
        EXPECT_EQ(value.GetText(), c.expectedText);
    }
}

TEST(GuidText, SetTextClearsAnEarlierValue)
{
    NuvGuidText value(kSample);
    // The object held kSample, so a refused text must wipe the old GUID and text rather than leave
    // them standing. A null pointer is accepted as well and leaves the object unset.
    value.SetText(L"abc");
    EXPECT_FALSE(value.IsSet());
    EXPECT_TRUE(value.GetText().empty());
    value.SetText(nullptr);
    EXPECT_FALSE(value.IsSet());
}

TEST(GuidText, NullGuidHasATextButIsUnset)
{
    NuvGuidText value(kNull);
    // IsSet looks at the GUID and not at the text, so a text that is not empty is no sign of a set
    // value.
    EXPECT_FALSE(value.IsSet());
    EXPECT_EQ(value.GetText(), L"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(NuvGuidText(kSample).GetText(), L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}");
}

TEST(GuidText, ComparesByTheGuidAlone)
{
    NuvGuidText built(kSample);
    NuvGuidText parsed(L"{176f4e15-8f7c-4833-aded-81fae8ccd186}");
    EXPECT_TRUE(built == parsed);
    // Equal values must not sort before each other in either direction, as ordered containers
    // require.
    EXPECT_FALSE(built < parsed || parsed < built);
    EXPECT_FALSE(NuvGuidText(kFormat) == built);
    // Asks only that two different GUIDs have some order; which of them comes first is left open.
    EXPECT_TRUE(NuvGuidText(kFormat) < built || built < NuvGuidText(kFormat));
}

namespace
{
// GUID, number and text are expected separately, because a row may keep the number while the GUID
// is null and the text empty, as "abc,3" does.
struct KeyCase
{
    const wchar_t* text;
    GUID format;
    uint32_t pid;
    bool keepsText;
};

// The braced GUID takes 38 characters and the 26 zeros bring the part before the comma to 64.
const wchar_t kPrefix64[] = L"{59CB4A93-050A-4246-925E-AFD78F2D081A}00000000000000000000000000,1";

// The number is read as signed and kept as unsigned, so -7 becomes 0xFFFFFFF9. Reading stops at
// the first character that is no digit: "12abc" gives 12 and "x" gives 0, and both still count as
// keys. An empty rest after the comma does not.
const KeyCase kKeyCases[] = {
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A},1", kFormat, 1, true},
    {L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},10", kGlobal, 10, true}, // mixed case kept
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A}, -7", kFormat, static_cast<uint32_t>(-7), true},
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A},12abc", kFormat, 12, true},
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A},x", kFormat, 0, true},
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A},-2147483648", kFormat, 0x80000000u, true},
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A},", kNull, 0, false},  // nothing after the comma
    {L"{59CB4A93-050A-4246-925E-AFD78F2D081A}", kNull, 0, false},   // no comma
    {L",5", kNull, 0, false},                                        // leading comma
    {L"", kNull, 0, false},
    {L"{00000000-0000-0000-0000-000000000000},5", kNull, 5, false}, // pid kept, text empty
    {L"abc,3", kNull, 3, false},
    {L"Shell.Application,3", kNull, 3, false},
    {kPrefix64, kNull, 0, false}, // 64 characters before the comma
};
} // namespace

TEST(PropertyKeyText, SetTextTable)
{
    // Checks the test data first: the last row shows the length limit only if its prefix is
    // exactly 64 characters long.
    ASSERT_EQ(std::wcschr(kPrefix64, L',') - kPrefix64, 64);
    for (const KeyCase& c : kKeyCases)
    {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
        NuvPropertyKeyText value(c.text);
        EXPECT_TRUE(Same(value.GetFormatId(), c.format));
        EXPECT_EQ(value.GetPid(), c.pid);
        // A kept text is the input unchanged, including mixed case, spaces and a tail such as
        // "abc"; NuvGuidText would have rewritten it.
        EXPECT_EQ(value.GetText(), c.keepsText ? std::wstring(c.text) : std::wstring());
    }
}

TEST(PropertyKeyText, SixtyThreeCharactersBeforeTheCommaAreReadButAreNoGuid)
{
    // The longest prefix still read; it is no braced GUID, so only the pid stays.
    const std::wstring text = std::wstring(63, L'{') + L",4";
    NuvPropertyKeyText value(text.c_str());
    // Together with kPrefix64 this fixes the limit: 63 characters still let the 4 through, while
    // 64 lose the number and give 0.
    EXPECT_EQ(value.GetPid(), 4u);
    EXPECT_TRUE(value.GetText().empty());
}

TEST(PropertyKeyText, BuiltFromAKey)
{
    // {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D}
    const GUID format = {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}};
    EXPECT_EQ(NuvPropertyKeyText(PROPERTYKEY{format, 1}).GetText(), L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1");
    // The number is written as signed, so the top bit alone turns into -2147483648, the same text
    // the table above reads back as 0x80000000.
    EXPECT_EQ(NuvPropertyKeyText(PROPERTYKEY{format, 0x80000000u}).GetText(),
              L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},-2147483648");
    const NuvPropertyKeyText built(PROPERTYKEY{kGlobal, 13});
    EXPECT_TRUE(Same(built.GetFormatId(), kGlobal));
    EXPECT_EQ(built.GetPid(), 13u);
    // The text it builds parses back to the same key.
    const NuvPropertyKeyText parsed(built.GetText().c_str());
    EXPECT_TRUE(Same(parsed.GetFormatId(), kGlobal));
    EXPECT_EQ(parsed.GetPid(), 13u);
}
