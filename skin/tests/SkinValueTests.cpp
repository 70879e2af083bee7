/*
 * Checks how the text of a skin property turns into a value and what a flag lookup does when the
 * skin has no such property. One table runs texts through NuvSkinningProperty and compares each
 * field of the value; its integers follow from hexadecimal scanning, which is why swscanf itself
 * is checked first. A second table looks up a flag through PropertySource, a small in-memory
 * source, so no archive has to be opened.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <map>
#include <string>

#include "NuvSkinPropertyReader.h"
#include "NuvSkinningProperty.h"

// Property values depend on how the C runtime's swscanf reads "%x" and an
// empty text; this pins mingw's own stdio, so a change of runtime shows here.
TEST(SkinValue, RuntimeScanReadsDecimalTextAsHexadecimal)
{
    unsigned int hex = 0;
    EXPECT_EQ(std::swscanf(L"10", L"%x", &hex), 1);
    EXPECT_EQ(hex, 16u);
    // An empty text ends before any conversion and gives EOF, whereas text that does not match,
    // like "Arial" for %f below, gives 0.
    EXPECT_EQ(std::swscanf(L"", L"%x", &hex), EOF);
    float number = 0;
    EXPECT_EQ(std::swscanf(L"Arial", L"%f", &number), 0);
}

TEST(SkinValue, ParsesEveryFormOnce)
{
    // These must outlive the loop, because the table keeps only their c_str() pointers.
    const std::wstring text256(256, L'g'), text257(257, L'g');
    const struct
    {
        const wchar_t* text;
        int32_t flags;
        bool boolValue;
        // Hexadecimal digits up to the first other character, so "255" gives 0x255, which is 597,
        // while floatValue reads the same text as 255. The words true and false are taken first:
        // "false" would otherwise scan as 0xFA.
        int32_t intValue;
        double floatValue;
    } cases[] = {
        {L"TRUE", SkinValueText | SkinValueBool | SkinValueInt, true, 1, 0},
        {L"false", SkinValueText | SkinValueBool | SkinValueInt, false, 0, 0},
        {L"0x10", SkinValueText | SkinValueInt, false, 16, 0}, // holds an "x": no float
        {L"1.5", SkinValueText | SkinValueInt | SkinValueFloat, false, 1, 1.5},
        {L"Arial", SkinValueText | SkinValueInt, false, 10, 0}, // the leading hexadecimal digit
        {L"10", SkinValueText | SkinValueInt | SkinValueFloat, false, 16, 10},
        {L"255", SkinValueText | SkinValueInt | SkinValueFloat, false, 0x255, 255},
        {L"1", SkinValueText | SkinValueInt | SkinValueFloat, false, 1, 1}, // "1" is no true flag
        {L"", SkinValueText | SkinValueInt | SkinValueFloat, false, 0, 0},
        {text256.c_str(), SkinValueText, false, 0, 0}, // the longest text kept
        {text257.c_str(), 0, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        NuvSkinningProperty property(L"Name", c.text);
        const NuvSkinningValue* value = property.GetValue();
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(property.GetName(), L"Name");
        EXPECT_EQ(value->flags, c.flags);
        EXPECT_EQ(value->boolValue, c.boolValue);
        EXPECT_EQ(value->intValue, c.intValue);
        EXPECT_DOUBLE_EQ(value->floatValue, c.floatValue);
        // A text with no flags, here the one of 257 characters, must leave the value empty and not
        // cut to 256.
        EXPECT_EQ(value->text, c.flags ? std::wstring(c.text) : std::wstring());
    }
}

TEST(SkinValue, NullTextResetsTheProperty)
{
    NuvSkinningProperty property(L"LowFPS", L"true");
    property.Set(L"LowFPS", nullptr);
    // A null text drops the name together with the value.
    EXPECT_STREQ(property.GetName(), L"");
    EXPECT_EQ(property.GetValue()->flags, 0);
    EXPECT_FALSE(property.GetValue()->boolValue);
    EXPECT_TRUE(property.GetValue()->text.empty());
}

namespace
{
// A skin that holds only Application properties.
class PropertySource : public INuvSkinningSource
{
public:
    void Add(const wchar_t* name, const wchar_t* text) { m_properties[name].Set(name, text); }

    // Hands out a pointer into the map, so the property lives as long as this source and the
    // caller must not free it. On a miss the caller's pointer stays as it was.
    bool FindProperty(const wchar_t* name, INuvSkinningProperty*& property) override
    {
        const auto found = m_properties.find(name);
        if (found == m_properties.end())
            return false;
        property = &found->second;
        return true;
    }
    bool OpenResource(const NuvSkinResourceRef*, const wchar_t*) override { return false; }
    bool OpenFile(const wchar_t*, const wchar_t*) override { return false; }
    bool ReadFile(const wchar_t*, int32_t&, void*) override { return false; }
    bool FindImage(const wchar_t*, INuvSkinningImage*&) override { return false; }
    bool GetItems(INuvSkinningItemCollection*&) override { return false; }
    bool FindItem(const wchar_t*, INuvSkinningItem*&) override { return false; }

private:
    std::map<std::wstring, NuvSkinningProperty> m_properties;
};
} // namespace

TEST(SkinValue, AFlagTheSkinLacksKeepsTheHoldersDefault)
{
    const struct
    {
        const wchar_t* text; // null: the skin has no such property
        bool held;
        // The holder after NuvReadSkinFlag. A property that is present decides, so "1" and ""
        // clear a holder that was set; an absent one leaves held alone.
        bool read;
        bool flag; // NuvSkinFlag's, whose default is clear
    } cases[] = {
        {L"true", false, true, true},   {L"True", false, true, true},    {L"false", true, false, false},
        {L"1", true, false, false},     {L"", true, false, false},       {nullptr, true, true, false},
        {nullptr, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(absent)") << " held " << c.held);
        PropertySource source;
        // A true property under another name, so a lookup that ignored the name would fail the
        // absent cases.
        source.Add(L"Other", L"true");
        if (c.text)
            source.Add(L"TrayIcon", c.text);
        EXPECT_EQ(NuvFindSkinProperty(source, L"TrayIcon") != nullptr, c.text != nullptr);
        bool flag = c.held;
        NuvReadSkinFlag(source, L"TrayIcon", flag);
        EXPECT_EQ(flag, c.read);
        EXPECT_EQ(NuvSkinFlag(source, L"TrayIcon"), c.flag);
    }
}
