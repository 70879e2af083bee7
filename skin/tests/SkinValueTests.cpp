#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "NuvSkinningProperty.h"

// Property values depend on how the C runtime's swscanf reads "%x" and an
// empty text; this pins mingw's own stdio, so a change of runtime shows here.
TEST(SkinValue, RuntimeScanReadsDecimalTextAsHexadecimal)
{
    unsigned int hex = 0;
    EXPECT_EQ(std::swscanf(L"10", L"%x", &hex), 1);
    EXPECT_EQ(hex, 16u);
    EXPECT_EQ(std::swscanf(L"", L"%x", &hex), EOF);
    float number = 0;
    EXPECT_EQ(std::swscanf(L"Arial", L"%f", &number), 0);
}

TEST(SkinValue, ParsesEveryFormOnce)
{
    const std::wstring text256(256, L'g'), text257(257, L'g');
    const struct
    {
        const wchar_t* text;
        int32_t flags;
        bool boolValue;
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
        EXPECT_EQ(value->text, c.flags ? std::wstring(c.text) : std::wstring());
    }
}

TEST(SkinValue, NullTextResetsTheProperty)
{
    NuvSkinningProperty property(L"LowFPS", L"true");
    property.Set(L"LowFPS", nullptr);
    EXPECT_STREQ(property.GetName(), L"");
    EXPECT_EQ(property.GetValue()->flags, 0);
    EXPECT_FALSE(property.GetValue()->boolValue);
    EXPECT_TRUE(property.GetValue()->text.empty());
}
