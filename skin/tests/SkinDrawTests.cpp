/*
 * Draws skin items into an in-memory 32-bit frame and checks both the pixels left there and the
 * record each item keeps of its last draw. A test fills in descriptions in an ItemSet, calls Link,
 * draws into the frame's DC, then reads the result through At, Ink and GetLastDraw. The
 * descriptions are completed before Link; visibility, selected image and text direction are
 * changed on the linked items afterwards. The text tests compare one drawing with another rather
 * than with fixed glyph sizes.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "NuvSkinningImageGDI.h"
#include "SkinArchiveWriter.h"
#include "SkinFrame.h"
#include "SkinItemSet.h"

namespace
{
class SkinDraw : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no text is measured in a
    // substitute font.
    void SetUp() override
    {
        Gdiplus::FontFamily tahoma(L"Tahoma");
        ASSERT_EQ(tahoma.GetLastStatus(), Gdiplus::Ok) << "the Wine prefix has no Tahoma: run scripts/test.sh once";
    }

    // A solid, opaque image of its own, kept for the test's length.
    INuvSkinningImage* Solid(uint32_t width, uint32_t height, uint32_t argb)
    {
        // The vector holds pointers, so when it grows the images stay where they are and addresses
        // returned earlier remain valid. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value.
        const std::string png = SolidPng(width, height, argb);
        m_images.push_back(std::make_unique<NuvSkinningImageGDI>());
        EXPECT_TRUE(m_images.back()->LoadFromMemory(png.data(), png.size()));
        return m_images.back().get();
    }

    // The description holds positions and sizes as text, so the numbers are written out as decimal
    // strings.
    static void Place(NuvSkinItemDescription& d, int x, int y, int width, int height)
    {
        d.positionHorizontal = std::to_wstring(x);
        d.positionVertical = std::to_wstring(y);
        d.dimensionHorizontal = std::to_wstring(width);
        d.dimensionVertical = std::to_wstring(height);
    }

    // The empty key is the text for no particular state. Opaque white leaves non-zero alpha on the
    // cleared frame, which is what Ink looks for.
    static void Write(NuvSkinItemDescription& d, const wchar_t* text)
    {
        d.texts[L""] = text;
        d.fontFace = L"Tahoma";
        d.fontSize = L"12pt";
        d.fontColor = L"#FFFFFFFF";
    }

    // Alpha is the top byte, as in the values Frame::At returns. Full opacity lets a drawn pixel
    // be compared exactly, with no blending against the background.
    static constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

    // Descriptions hold raw pointers to these images. The fixture outlives the locals of a test
    // body, so each ItemSet is gone before its images are.
    std::vector<std::unique_ptr<NuvSkinningImageGDI>> m_images;
};

TEST_F(SkinDraw, ZeroSizeParentStillDrawsItsChildrenAndHiddenParentHidesThem)
{
    ItemSet set;
    NuvSkinItemDescription& child = set.Describe(L"Child", L"Group");
    Place(child, 2, 3, 4, 4);
    child.images[L""] = Solid(4, 4, kRed);
    // Only the horizontal position is set, so the group has no size, image or text of its own. The
    // child's place adds up to x = 10 + 2 = 12 and y = 0 + 3 = 3.
    set.Describe(L"Group").positionHorizontal = L"10";
    set.Link();

    Frame frame(20, 10);
    set[L"Group"].Draw(frame.Dc(), true, nullptr);
    EXPECT_EQ(frame.At(13, 4), kRed);
    EXPECT_FALSE(set[L"Group"].GetLastDraw().drawn);
    EXPECT_EQ(frame.Ink(), (NuvSkinRect{12, 3, 4, 4}));

    Frame without(20, 10);
    // With false as the second argument the group leaves its children out, and having nothing of
    // its own it marks no pixel.
    set[L"Group"].Draw(without.Dc(), false, nullptr);
    EXPECT_EQ(without.Ink(), NuvSkinRect{});

    set[L"Child"].Hide();
    set[L"Group"].Show(); // shows the child hidden on its own as well
    EXPECT_TRUE(set[L"Child"].IsVisible());
    set[L"Group"].Hide();
    EXPECT_FALSE(set[L"Child"].IsVisible());
    set[L"Child"].Show();
    Frame hidden(20, 10);
    set[L"Group"].Draw(hidden.Dc(), true, nullptr);
    EXPECT_EQ(hidden.Ink(), NuvSkinRect{}); // the child's own flag does not matter
}

TEST_F(SkinDraw, StateWithoutImageDrawsTheFirstImageAtItsOwnSize)
{
    ItemSet set;
    NuvSkinItemDescription& button = set.Describe(L"Button");
    Place(button, 0, 0, 10, 10);
    // The two images differ in size as well as colour, so the ink rectangle alone tells which one
    // was drawn.
    button.images = {{L"On", Solid(3, 3, kRed)}, {L"Off", Solid(2, 2, kGreen)}};
    set.Link();

    set[L"Button"].SelectImage(L"On");
    Frame on(10, 10);
    set[L"Button"].Draw(on.Dc(), true, nullptr);
    EXPECT_EQ(on.Ink(), (NuvSkinRect{0, 0, 3, 3})); // not stretched to the item

    // No image has this key, so the item falls back to the first key in sorted order, not to the
    // image selected before.
    set[L"Button"].SelectImage(L"Hover_On");
    Frame fallback(10, 10);
    set[L"Button"].Draw(fallback.Dc(), true, nullptr);
    EXPECT_EQ(fallback.At(1, 1), kGreen); // "Off" sorts before "On"
    EXPECT_EQ(fallback.Ink(), (NuvSkinRect{0, 0, 2, 2}));
}

TEST_F(SkinDraw, OffsetMovesImageAndText)
{
    ItemSet set;
    NuvSkinItemDescription& pictured = set.Describe(L"Pictured");
    Place(pictured, 0, 0, 4, 4);
    pictured.images[L""] = Solid(4, 4, kBlue);
    NuvSkinItemDescription& written = set.Describe(L"Written");
    Place(written, 0, 0, 60, 30);
    Write(written, L"Hi");
    set.Link();

    Frame plain(100, 60), moved(100, 60);
    set[L"Written"].Draw(plain.Dc(), true, nullptr);
    // The moved box ends at 15 + 60 = 75 and 20 + 30 = 50, inside the 100 by 60 frame, so the edge
    // cannot cut the ink.
    const NuvSkinPoint offset{15, 20};
    set[L"Written"].Draw(moved.Dc(), true, &offset);
    const NuvSkinRect ink = plain.Ink(), movedInk = moved.Ink();
    ASSERT_GT(ink.width, 0);
    EXPECT_EQ(movedInk, (NuvSkinRect{ink.x + 15, ink.y + 20, ink.width, ink.height}));
    // The record holds the whole moved box, not the smaller area the glyphs cover.
    EXPECT_EQ(set[L"Written"].GetLastDraw().rect, (NuvSkinRect{15, 20, 60, 30}));

    Frame image(100, 60);
    set[L"Pictured"].Draw(image.Dc(), true, &offset);
    EXPECT_EQ(image.Ink(), (NuvSkinRect{15, 20, 4, 4}));
}

TEST_F(SkinDraw, TwoLinesAreCentredVertically)
{
    ItemSet set;
    NuvSkinItemDescription& lines = set.Describe(L"Lines");
    Place(lines, 0, 0, 80, 90);
    Write(lines, L"HH\nHH");
    // A single line in an equal box gives the height and left edge of one row of ink to measure
    // the two lines against.
    NuvSkinItemDescription& line = set.Describe(L"Line");
    Place(line, 0, 0, 80, 90);
    Write(line, L"HH");
    set.Link();

    Frame two(80, 90), one(80, 90);
    set[L"Lines"].Draw(two.Dc(), true, nullptr);
    set[L"Line"].Draw(one.Dc(), true, nullptr);
    const NuvSkinRect ink = two.Ink(), single = one.Ink();
    ASSERT_GT(single.height, 0);
    EXPECT_GT(ink.height, 2 * single.height); // two lines, a gap between them
    const int above = ink.y, below = 90 - (ink.y + ink.height);
    // The tolerance allows for a font's line having unequal space above and below its capitals.
    // Ink from row 30 with height 28, for example, leaves 30 above and 32 below, which passes.
    EXPECT_NEAR(above, below, 3);
    EXPECT_EQ(ink.x, single.x); // left-aligned by default
    EXPECT_EQ(set[L"Lines"].GetLastDraw().alignment, Gdiplus::StringAlignmentNear);
}

TEST_F(SkinDraw, ItemWithoutFontDrawsItsImageOnly)
{
    ItemSet set;
    NuvSkinItemDescription& item = set.Describe(L"Item");
    Place(item, 0, 0, 40, 20);
    item.images[L""] = Solid(40, 20, 0xFF202020);
    // The text is set directly instead of through Write, which would also give the item a font.
    item.texts[L""] = L"Ignored";
    set.Link();

    Frame frame(40, 20);
    set[L"Item"].Draw(frame.Dc(), true, nullptr);
    EXPECT_TRUE(set[L"Item"].GetLastDraw().drewImage);
    EXPECT_FALSE(set[L"Item"].GetLastDraw().drewText);
    // Samples x = 0, 3, up to 39 across the middle row, where glyphs drawn over the image would
    // change the colour.
    for (int x = 0; x < 40; x += 3)
        EXPECT_EQ(frame.At(x, 10), 0xFF202020u);
}

TEST_F(SkinDraw, RecordsTheFormatItChose)
{
    ItemSet set;
    NuvSkinItemDescription& mirrored = set.Describe(L"Mirrored");
    Place(mirrored, 0, 0, 80, 20);
    Write(mirrored, L"abc");
    mirrored.alignment = L"right";
    mirrored.antiAlias = false;
    NuvSkinItemDescription& centred = set.Describe(L"Centred");
    Place(centred, 0, 0, 80, 20);
    Write(centred, L"abc");
    centred.alignment = L"center";
    set.Link();
    set[L"Mirrored"].SetRightToLeft(true);

    // Both items share one frame because no pixels are read here; each item keeps its own record.
    Frame frame(80, 20);
    set[L"Mirrored"].Draw(frame.Dc(), false, nullptr);
    set[L"Centred"].Draw(frame.Dc(), false, nullptr);
    const NuvSkinDrawRecord& rtl = set[L"Mirrored"].GetLastDraw();
    EXPECT_TRUE(rtl.drewText);
    EXPECT_TRUE(rtl.formatFlags & Gdiplus::StringFormatFlagsDirectionRightToLeft);
    // Far is relative to the reading direction, so GDI+ puts it at the left edge of right-to-left
    // text.
    EXPECT_EQ(rtl.alignment, Gdiplus::StringAlignmentFar);
    EXPECT_EQ(rtl.textHint, Gdiplus::TextRenderingHintSingleBitPerPixel);
    const NuvSkinDrawRecord& centre = set[L"Centred"].GetLastDraw();
    EXPECT_FALSE(centre.formatFlags & Gdiplus::StringFormatFlagsDirectionRightToLeft);
    EXPECT_EQ(centre.alignment, Gdiplus::StringAlignmentCenter);
    EXPECT_EQ(centre.textHint, Gdiplus::TextRenderingHintAntiAlias);
}
// Where a text is drawn in one line at a size, by GDI+ itself: the ink a
// whole, uncut text leaves.
NuvSkinRect InkOfWholeText(const wchar_t* text, float size)
{
    Frame frame(400, 60);
    {
        // The inner scope destroys the Graphics before Ink reads the bits, so its drawing is
        // finished by then.
        Gdiplus::Graphics graphics(frame.Dc());
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        const Gdiplus::Font font(L"Tahoma", size, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        const Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        // A point instead of a layout rectangle gives GDI+ no width to wrap or trim at, and -1
        // means the text ends at its null.
        graphics.DrawString(text, -1, &font, Gdiplus::PointF(0, 0), Gdiplus::StringFormat::GenericTypographic(),
                            &white);
    }
    return frame.Ink();
}

TEST_F(SkinDraw, ATextTooLongForItsBoxIsSetSmallerAndDrawnWhole)
{
    struct Case
    {
        const wchar_t* text;
        int width;
        int height;
        bool smaller;
    };
    const Case cases[] = {
        {L"Marche", 30, 20, true},                  // one word wider than its box: not cut within it
        {L"Haut-parleurs internes", 90, 20, true},  // one line of room only: not wrapped out of sight
        {L"Hi", 60, 20, false},                     // a text that fits keeps its size
    };
    for (const Case& c : cases)
    {
        // Narrows the text character by character for the failure message, which works because the
        // cases are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        ItemSet set;
        NuvSkinItemDescription& label = set.Describe(L"Label");
        Place(label, 0, 0, c.width, c.height);
        Write(label, c.text);
        set.Link();

        // The frame is 200 pixels wider than the box, so text running past the box shows up as ink
        // instead of being lost at the bitmap's edge.
        Frame frame(c.width + 200, c.height);
        set[L"Label"].Draw(frame.Dc(), true, nullptr);
        const NuvSkinDrawRecord& drawn = set[L"Label"].GetLastDraw();
        ASSERT_TRUE(drawn.drewText);
        if (c.smaller)
            EXPECT_LT(drawn.textSize, 12.0f);
        else
            EXPECT_EQ(drawn.textSize, 12.0f);
        const NuvSkinRect ink = frame.Ink();
        EXPECT_LE(ink.x + ink.width, c.width + 1) << "the text stays in its box";
        // The reference uses the size the item settled on, so a smaller font is not mistaken for
        // missing text. A dropped character would make the ink narrower, and a second line would
        // make it taller.
        const NuvSkinRect whole = InkOfWholeText(c.text, drawn.textSize);
        EXPECT_NEAR(ink.width, whole.width, 1) << "every character is drawn, on one line";
        EXPECT_NEAR(ink.height, whole.height, 1);
    }
}
} // namespace
