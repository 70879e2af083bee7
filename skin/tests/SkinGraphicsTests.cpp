/*
 * Checks how skin layout text becomes colours and fonts, and how picture bytes become
 * premultiplied bitmaps or are refused. The font tests swap parts of the font environment (screen
 * resolution, family lookup, sleep, trace) through a scoped override, so they can set the dpi or
 * force failures without waiting. The image tests build pictures in memory, load them and read
 * back size, format and pixels. Several tests reuse one object on purpose, because what remains
 * after a refused call is part of what they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NuvSkinningColor.h"
#include "NuvSkinningFont.h"
#include "NuvSkinningImageGDI.h"
#include "SkinArchiveWriter.h"
#include "SkinImageHeader.h"

namespace
{
// Names match in either case and give opaque colours. Hexadecimal digits are taken as they stand
// after 0x or #, even in the middle of the text, so six digits leave the alpha byte at 0.
// Unreadable text gives 0.
TEST(SkinColor, ParsesHexadecimalArgbAndTheSixteenNames)
{
    const struct
    {
        const wchar_t* text;
        uint32_t argb;
    } cases[] = {
        {L"WHITE", 0xFFFFFFFF},
        {L"Teal", 0xFF008080},
        {L"0xFF00FF00", 0xFF00FF00},
        {L"#80000000", 0x80000000},
        {L"#FF0000", 0x00FF0000}, // six digits: fully transparent red
        {L"pink", 0},             // not one of the sixteen
        {L"#", 0},
        {L"0xZZ", 0},
        {L"", 0},
        {nullptr, 0},
        {L"colour 0x12 wins over #34", 0x12},
    };
    for (const auto& c : cases)
    {
        NuvSkinningColor color;
        color.Parse(c.text);
        EXPECT_EQ(color.GetValue().argb, c.argb) << (c.text ? std::string(c.text, c.text + wcslen(c.text)) : "null");
    }

    NuvSkinningColor color;
    color.Parse(L"#FF102030");
    // A colorRef holds blue, green and red from high to low, so FF 10 20 30 becomes 30 20 10 and
    // the alpha is dropped.
    EXPECT_EQ(color.GetValue().colorRef, 0x302010u);
    NuvSkinningColor copy;
    copy.CopyFrom(&color);
    EXPECT_EQ(copy.GetValue().argb, 0xFF102030u);
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetValue().colorRef, 0x302010u);
}

// Font tests need GDI+ to know fonts at all: a prefix without the rig's fonts
// would quietly draw no text.
class SkinFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Gdiplus::FontFamily tahoma(L"Tahoma");
        ASSERT_EQ(tahoma.GetLastStatus(), Gdiplus::Ok) << "the Wine prefix has no Tahoma: run scripts/test.sh once";
    }

    // The system environment with another screen resolution.
    static NuvSkinFontEnvironment AtDpi(int dpi)
    {
        NuvSkinFontEnvironment environment = NuvSkinFontEnvironment::System();
        environment.pixelsPerInch = [dpi] { return dpi; };
        return environment;
    }
};

// The em size is scaled by 96 / dpi: 9pt at 120 dpi gives 9 * 96 / 120 = 7.2 points, which is 12
// pixels on either screen. lfHeight holds that as a positive whole number, 7.
TEST_F(SkinFont, KeepsThePixelSizeOf96DotsPerInch)
{
    const struct
    {
        int dpi;
        LONG height;
        float emSize;
    } cases[] = {{96, 9, 9.0f}, {120, 7, 7.2f}};
    for (const auto& c : cases)
    {
        const NuvSkinFontEnvironment environment = AtDpi(c.dpi);
        const NuvSkinFontEnvironmentOverride scope(environment);
        NuvSkinningFont font;
        ASSERT_TRUE(font.Create(L"Tahoma", L"9pt", L"bold")) << c.dpi;
        EXPECT_EQ(font.GetFontData().lfHeight, c.height);
        EXPECT_EQ(font.GetFontData().lfWeight, FW_BOLD);
        EXPECT_STREQ(font.GetFontData().lfFaceName, L"Tahoma");
        EXPECT_NEAR(font.GetGdiplusFont()->GetSize(), c.emSize, 1e-4);
        EXPECT_EQ(font.GetGdiplusFont()->GetUnit(), Gdiplus::UnitPoint);
        EXPECT_EQ(font.GetGdiplusFont()->GetStyle(), Gdiplus::FontStyleBold);
    }
}

TEST_F(SkinFont, ReadsStyleAsOneWordAndNeedsPoints)
{
    NuvSkinningFont italic;
    ASSERT_TRUE(italic.Create(L"Tahoma", L"10pt", L"ITALIC"));
    EXPECT_TRUE(italic.GetFontData().lfItalic);
    EXPECT_EQ(italic.GetGdiplusFont()->GetStyle(), Gdiplus::FontStyleItalic);

    // The style text is compared as a whole, so two known words together match neither, and the
    // font stays regular with weight 0.
    NuvSkinningFont twoWords;
    ASSERT_TRUE(twoWords.Create(L"Tahoma", L"10pt", L"bold italic"));
    EXPECT_EQ(twoWords.GetGdiplusFont()->GetStyle(), Gdiplus::FontStyleRegular);
    EXPECT_EQ(twoWords.GetFontData().lfWeight, 0);

    NuvSkinningFont font;
    EXPECT_FALSE(font.Create(L"Tahoma", L"9", nullptr)); // no "pt": no font
    EXPECT_FALSE(font.IsValid());
    EXPECT_FALSE(font.Create(L"Tahoma", L"pt", nullptr)); // "pt" must follow a character
    // Once the object holds a font, a size without "pt" returns true and keeps the 9pt font, while
    // an empty face or a null size still returns false. The object stays valid after each of them.
    ASSERT_TRUE(font.Create(L"Tahoma", L"9pt", nullptr));
    EXPECT_TRUE(font.Create(L"Tahoma", L"12", nullptr)); // the earlier font stays
    EXPECT_NEAR(font.GetGdiplusFont()->GetSize(), 9.0f, 1e-4);
    EXPECT_FALSE(font.Create(L"", L"9pt", nullptr));
    EXPECT_FALSE(font.Create(L"Tahoma", nullptr, nullptr));
    EXPECT_TRUE(font.IsValid());
}

TEST_F(SkinFont, MissingFaceFallsBackToArialAndLongFacesAreCut)
{
    // The fallback is compared with the name GDI+ itself reports for Arial, not with a literal.
    Gdiplus::FontFamily arial(L"Arial");
    ASSERT_EQ(arial.GetLastStatus(), Gdiplus::Ok);
    wchar_t arialName[LF_FACESIZE] = {};
    arial.GetFamilyName(arialName);

    NuvSkinningFont font;
    ASSERT_TRUE(font.Create(L"No Such Face At All", L"11pt", L"underline"));
    Gdiplus::FontFamily family;
    ASSERT_EQ(font.GetGdiplusFont()->GetFamily(&family), Gdiplus::Ok);
    wchar_t name[LF_FACESIZE] = {};
    family.GetFamilyName(name);
    EXPECT_STREQ(name, arialName);
    EXPECT_NEAR(font.GetGdiplusFont()->GetSize(), 11.0f, 1e-4);
    EXPECT_EQ(font.GetGdiplusFont()->GetStyle(), Gdiplus::FontStyleUnderline);
    EXPECT_STREQ(font.GetFontData().lfFaceName, L"No Such Face At All"); // the record keeps the name asked for

    // LF_FACESIZE is 32 with the terminating null, so 31 of the 40 characters fit.
    const std::wstring longFace(40, L'F');
    ASSERT_TRUE(font.Create(longFace.c_str(), L"9pt", nullptr));
    EXPECT_EQ(std::wstring(font.GetFontData().lfFaceName), std::wstring(31, L'F'));
}

TEST_F(SkinFont, TenFontCacheFailuresTraceTenTimesThenThrow)
{
    int attempts = 0;
    std::vector<DWORD> sleeps;
    std::vector<std::wstring> traces;
    NuvSkinFontEnvironment failing = NuvSkinFontEnvironment::System();
    failing.createFamily = [&](const wchar_t*, std::unique_ptr<Gdiplus::FontFamily>&) {
        ++attempts;
        return Gdiplus::GenericError;
    };
    failing.sleep = [&](DWORD ms) { sleeps.push_back(ms); };
    failing.trace = [&](const wchar_t* text) { traces.emplace_back(text); };
    {
        const NuvSkinFontEnvironmentOverride scope(failing);
        NuvSkinningFont font;
        EXPECT_THROW(font.Create(L"Tahoma", L"9pt", nullptr), NuvSkinFontCacheError);
        EXPECT_FALSE(font.IsValid());
    }
    // Ten attempts give ten traces but nine sleeps of 1000 ms, since nothing is waited for after
    // the last failure.
    EXPECT_EQ(attempts, 10);
    EXPECT_EQ(traces, std::vector<std::wstring>(10, L"GDI+ font cache failure. Retrying...\n"));
    EXPECT_EQ(sleeps, std::vector<DWORD>(9, 1000));

    // A failure that clears up on the third attempt builds the font.
    attempts = 0;
    // The copy keeps the recording sleep and trace, so these retries take no real time either.
    // Attempts 1 and 2 fail with a different status than before, and attempt 3 asks the system.
    NuvSkinFontEnvironment recovering = failing;
    recovering.createFamily = [&](const wchar_t* face, std::unique_ptr<Gdiplus::FontFamily>& family) {
        return ++attempts < 3 ? Gdiplus::Win32Error : NuvSkinFontEnvironment::System().createFamily(face, family);
    };
    const NuvSkinFontEnvironmentOverride scope(recovering);
    NuvSkinningFont font;
    EXPECT_TRUE(font.Create(L"Tahoma", L"9pt", nullptr));
    EXPECT_EQ(attempts, 3);
}

// Locks one pixel in the premultiplied format, so the stored bytes come back without the
// conversion to straight alpha that GetPixel makes. The value returned on failure differs from the
// pixel the test expects.
uint32_t RawPixel(Gdiplus::Bitmap* bitmap, int x, int y)
{
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect area(x, y, 1, 1);
    if (bitmap->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return 0xDEADBEEF;
    const uint32_t value = *static_cast<const uint32_t*>(data.Scan0);
    bitmap->UnlockBits(&data);
    return value;
}

// A large PNG filled quickly (SetPixel per pixel would take long under Wine).
std::string LargePng(uint32_t width, uint32_t height)
{
    Gdiplus::Bitmap bitmap(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(0xFF405060));
    return PngBytes(bitmap);
}

TEST(SkinImage, KeepsPremultipliedPixels)
{
    const std::string png = SolidPng(1, 1, 0x80FF0000); // half-transparent red
    NuvSkinningImageGDI image;
    ASSERT_TRUE(image.LoadFromMemory(png.data(), png.size()));
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_EQ(image.GetWidth(), 1u);
    EXPECT_EQ(image.GetHeight(), 1u);
    EXPECT_EQ(image.GetBitmaps()->GetPixelFormat(), PixelFormat32bppPARGB);
    // Red is multiplied by alpha: 0xFF * 0x80 / 0xFF = 0x80, with the alpha byte itself unchanged.
    EXPECT_EQ(RawPixel(image.GetBitmaps(), 0, 0), 0x80800000u);
}

TEST(SkinImage, RefusesJunkAndPicturesLargerThanTheLimit)
{
    NuvSkinningImageGDI image;
    // The signature is that of a real PNG, so a check of the first eight bytes alone would let
    // this through.
    const std::string junk = "\x89PNG\r\n\x1a\n this is not a picture at all";
    EXPECT_FALSE(image.LoadFromMemory(junk.data(), junk.size()));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_FALSE(image.LoadFromMemory(nullptr, 10));
    EXPECT_FALSE(image.LoadFromMemory(junk.data(), 0));

    const std::string wide = LargePng(9000, 10);
    ASSERT_FALSE(wide.empty());
    EXPECT_FALSE(image.LoadFromMemory(wide.data(), wide.size()));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.GetWidth(), 0u);

    // The limit is inclusive: a side of exactly kSkinImageMaxSide loads, even into an object that
    // has just refused a picture.
    const std::string edge = LargePng(kSkinImageMaxSide, 2);
    ASSERT_TRUE(image.LoadFromMemory(edge.data(), edge.size()));
    EXPECT_EQ(image.GetWidth(), kSkinImageMaxSide);
}

TEST(SkinImage, ReadsTheDeclaredSizeOfPngAndBmpHeaders)
{
    const std::string png = SolidPng(3, 2, 0xFF000000);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(ReadSkinImageHeaderSize(reinterpret_cast<const uint8_t*>(png.data()), png.size(), width, height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);

    // A top-down BMP: negative height in the information header.
    std::string bmp = "BM";
    // Twelve zero bytes complete the 14-byte file header. The size 40, the width and the height
    // follow, and the data ends after 26 bytes without pixels, so the size can be read but the
    // picture can't be loaded.
    PutLittle(bmp, 0, 4 * 3);
    PutLittle(bmp, 40, 4);
    PutLittle(bmp, 9001, 4);
    PutLittle(bmp, static_cast<uint32_t>(-7), 4);
    ASSERT_TRUE(ReadSkinImageHeaderSize(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), width, height));
    EXPECT_EQ(width, 9001u);
    EXPECT_EQ(height, 7u);
    NuvSkinningImageGDI image;
    EXPECT_FALSE(image.LoadFromMemory(bmp.data(), bmp.size()));

    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    EXPECT_FALSE(ReadSkinImageHeaderSize(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), width, height));
    // Twenty bytes of a PNG reach to the end of the width field, so the height is missing.
    EXPECT_FALSE(ReadSkinImageHeaderSize(reinterpret_cast<const uint8_t*>(png.data()), 20, width, height));
}
} // namespace
