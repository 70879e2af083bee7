/*
 * Checks the preset list's XML format in both directions: FormatPresetList turns a map of records
 * into text, and ParseToLines reads text back into short lines that can be compared. A line "C 0
 * X=i:1" is a control of preset 0 with an integer value ("t:" marks text), and an "H" line holds a
 * preset's name and three further texts, the author last. Writer tests compare either the exact
 * bytes or the result of reading them back. Reader tests feed small documents built around the
 * limits of the 512-byte text buffer and the 1024-byte read chunk.
 */
#include <gtest/gtest.h>

#include <climits>

#include "PresetTestSupport.h"

namespace
{
// Files the record under the number its own info carries, as the writer takes a map keyed by
// preset number. Both parameters are taken by value so that a test can pass a braced list and
// still keep its own controls.
NuvXMLPresetFile::PresetMap OnePreset(NuvPresetInfo info, NuvUTSControlSettings controls)
{
    NuvXMLPresetFile::PresetMap presets;
    // The key may be read after info has been moved from, so it has to be a member that a move
    // leaves unchanged, as an integer does.
    presets[info.number] = NuvPresetRecord{std::move(info), std::move(controls)};
    return presets;
}
} // namespace

TEST(PresetListWriter, WritesTheGoldenBytes)
{
    NuvUTSControlSettings controls;
    controls.emplace_back("AURGLOB-Global Enable", 1);
    controls.emplace_back("AURGLOB-Speaker Type", "AURGLOB-Internal");
    const std::string written = FormatPresetList(OnePreset({0, "Internal_Music_Default", "", "", ""}, controls));
    // The whole string is compared, so a change in indentation, line ends or the order of controls
    // fails here even if the reader would accept it.
    EXPECT_EQ(written, ReadFixture(L"golden.xml"));
}

TEST(PresetListWriter, LeavesOutEmptyInformationButKeepsAnEmptyName)
{
    NuvXMLPresetFile::PresetMap presets;
    presets[0] = NuvPresetRecord{{0, "", "", "", ""}, {}};
    presets[3] = NuvPresetRecord{{3, "B", "", "kw", ""}, {}};
    // The numbers 0 and 3 only decide the order and are not written, so a gap between them is
    // lost: on reading, B would become preset 1.
    EXPECT_EQ(FormatPresetList(presets),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist>\r\n"
              "\t<preset>\r\n\t\t<name></name>\r\n\t\t<controls>\r\n\t\t</controls>\r\n\t</preset>\r\n"
              "\t<preset>\r\n\t\t<name>B</name>\r\n\t\t<keywords>kw</keywords>\r\n"
              "\t\t<controls>\r\n\t\t</controls>\r\n\t</preset>\r\n"
              "</presetlist>\r\n");
}

TEST(PresetListWriter, SkipsUnsetAndUnnamedControls)
{
    NuvUTSControlSettings controls;
    // A default-constructed value holds neither a number nor a text. It is given a name so that
    // the missing value is the sole reason for leaving it out.
    NuvUTSControlValue unset;
    unset.m_name = "A-Unset";
    controls.push_back(unset);
    controls.emplace_back("", 4);
    controls.emplace_back("", "text");
    controls.emplace_back("A-Kept", -12);
    const Lines lines = ParseToLines(FormatPresetList(OnePreset({0, "P", "", "", ""}, controls)));
    EXPECT_EQ(lines, (Lines{"C 0 A-Kept=i:-12", "H 0 P|||"}));
}

TEST(PresetListWriter, ReservedCharactersAndNonAsciiNamesRoundTrip)
{
    // The literal "&amp;" at the end must itself be escaped on writing and decoded once on
    // reading; a second decoding would turn it into a bare "&".
    const std::string odd = "a&b <c> \"d\" &amp;";
    const std::string preset = "Kopfh\xC3\xB6rer_\xE6\xBC\xA2";
    NuvUTSControlSettings controls;
    controls.emplace_back("X-" + odd, odd);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negation would
    // not be an int literal.
    controls.emplace_back("X-Negative", -2147483647 - 1);
    const std::string written = FormatPresetList(OnePreset({0, preset, odd, odd, odd}, controls));
    bool ok = false;
    const Lines lines = ParseToLines(written, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lines, (Lines{"C 0 X-" + odd + "=t:" + odd, "C 0 X-Negative=i:-2147483648",
                            "H 0 " + preset + "|" + odd + "|" + odd + "|" + odd}));
}

TEST(PresetListReader, MixedCaseTagsReadLikeLowerCase)
{
    bool lowerOk = false, mixedOk = false;
    const Lines lower = ParseToLines(ReadFixture(L"golden.xml"), &lowerOk);
    const Lines mixed = ParseToLines(ReadFixture(L"mixed-case.xml"), &mixedOk);
    EXPECT_TRUE(lowerOk);
    EXPECT_TRUE(mixedOk);
    // The lower-case result is checked against literal lines first; otherwise two equally empty
    // results would pass the comparison below.
    EXPECT_EQ(lower, (Lines{"C 0 AURGLOB-Global Enable=i:1", "C 0 AURGLOB-Speaker Type=t:AURGLOB-Internal",
                            "H 0 Internal_Music_Default|||"}));
    EXPECT_EQ(mixed, lower);
}

// A leading digit or sign makes the value a number, even when no digit follows, and reading stops
// at the first character that does not fit: "12ab" gives 12, "+-3" gives 0. Numbers beyond 32 bits
// are clamped to the nearest limit. A leading space makes it text.
TEST(PresetListReader, TypesValuesByTheirFirstCharacter)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"-", "i:0"},           {"+7", "i:7"},           {"12ab", "i:12"},
        {" 1", "t: 1"},         {"", "t:"},              {"99999999999", "i:2147483647"},
        {"-99999999999", "i:-2147483648"},                {"-2147483648", "i:-2147483648"},
        {"abc", "t:abc"},       {"+-3", "i:0"},
    };
    for (const Case& c : cases)
    {
        // Asking for preset 0 by number reports its controls without the header line, so one line
        // is expected per value.
        const Lines lines =
            ParseToLines(OnePresetDocument(std::string("<control name=\"V\">") + c.text + "</control>"), nullptr, 0);
        EXPECT_EQ(lines, (Lines{std::string("C 0 V=") + c.expected})) << "value \"" << c.text << "\"";
    }
}

TEST(PresetListReader, SkipsControlsWithoutAName)
{
    // The attribute's name is matched without regard to case, so NAME counts, while a missing or
    // empty name drops the control together with its value.
    const Lines lines = ParseToLines(OnePresetDocument(
        "<control>1</control><control name=\"\">2</control><control id=\"x\">3</control><control NAME=\"K\">4</control>"));
    EXPECT_EQ(lines, (Lines{"C 0 K=i:4", "H 0 P|||"}));
}

TEST(PresetListReader, DropsATextPieceThatWouldFillItsBuffer)
{
    // The entity arrives as a piece of its own, so "ab&" is collected before the
    // long run is weighed against the 512-byte buffer.
    const std::string fits(508, 'x');   // 2 + 1 + 508 = 511 bytes
    const std::string tooLong(509, 'x'); // would make 512
    Lines lines = ParseToLines(OnePresetDocument("<author>ab&amp;" + fits + "</author>"), nullptr, kPresetListHeaders);
    EXPECT_EQ(lines, (Lines{"H 0 P|||ab&" + fits}));
    lines = ParseToLines(OnePresetDocument("<author>ab&amp;" + tooLong + "</author>"), nullptr, kPresetListHeaders);
    EXPECT_EQ(lines, (Lines{"H 0 P|||ab&"}));
    // A single piece of 512 digits is dropped whole, which leaves an empty value, and an empty
    // value is typed as text rather than as 0.
    lines = ParseToLines(OnePresetDocument("<control name=\"V\">" + std::string(512, '7') + "</control>"), nullptr, 0);
    EXPECT_EQ(lines, (Lines{"C 0 V=t:"}));
}

// Unlike element text, which loses the whole piece that does not fit, a name that is too long is
// shortened and its control still reported.
TEST(PresetListReader, CutsALongControlNameTo511Bytes)
{
    const std::string ascii(600, 'n');
    Lines lines = ParseToLines(OnePresetDocument("<control name=\"" + ascii + "\">1</control>"), nullptr, 0);
    EXPECT_EQ(lines, (Lines{"C 0 " + ascii.substr(0, 511) + "=i:1"}));

    // A cut never splits a character: 510 ASCII bytes and a two-byte letter
    // keep 510 bytes, not 510 and half a letter.
    const std::string letters = std::string(510, 'n') + "\xC3\xA9" + "tail";
    lines = ParseToLines(OnePresetDocument("<control name=\"" + letters + "\">1</control>"), nullptr, 0);
    EXPECT_EQ(lines, (Lines{"C 0 " + std::string(510, 'n') + "=i:1"}));
}

TEST(PresetListReader, TextAfterANestedElementIsDropped)
{
    // A tag name as long as the text buffer must not upset the reader: the element's text reaches
    // no field, and the controls after it are still read.
    const std::string longTag(512, 'q');
    const Lines lines = ParseToLines(
        "<presetlist><preset><name>Head<b/>Tail</name><" + longTag + ">lost</" + longTag +
        "><controls><control name=\"C\">5<i/>6</control><control name=\"D\">8</control></controls>"
        "</preset></presetlist>");
    // The nested end tag also forgets the control's name, so C is not reported.
    EXPECT_EQ(lines, (Lines{"C 0 D=i:8", "H 0 Head|||"}));
}

// Presets are numbered by their place in the document, from 0. A number past the last one, here 2,
// yields no lines rather than an error.
TEST(PresetListReader, ReportsOnlyTheWantedPreset)
{
    const std::string document = "<presetlist><preset><name>A</name><control name=\"X\">1</control></preset>"
                                 "<preset><name>B</name><control name=\"Y\">2</control></preset></presetlist>";
    EXPECT_EQ(ParseToLines(document, nullptr, kPresetListHeaders), (Lines{"H 0 A|||", "H 1 B|||"}));
    EXPECT_EQ(ParseToLines(document, nullptr, 1), (Lines{"C 1 Y=i:2"}));
    EXPECT_EQ(ParseToLines(document, nullptr, 2), Lines{});
}

TEST(PresetListReader, ChunkBoundariesAndBrokenDocuments)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presetlist><preset><name>A</name>"
                             "<control name=\"X\">1</control></preset>";
    const std::string tail = "</presetlist>\r\n";

    // Exactly one full chunk: the reader needs the empty final chunk after it.
    std::string exact = head + "<!--" + std::string(1024 - head.size() - tail.size() - 7, ' ') + "-->" + tail;
    // The 7 taken off the filler is the comment's own marks, 4 characters for "<!--" and 3 for
    // "-->". Any other total size would miss the chunk boundary this case is about.
    ASSERT_EQ(exact.size(), 1024u);
    bool ok = false;
    EXPECT_EQ(ParseToLines(exact, &ok), (Lines{"C 0 X=i:1", "H 0 A|||"}));
    EXPECT_TRUE(ok);

    // Broken within the first and only chunk: records before the fault are
    // still reported, but the result says the file is broken.
    ok = true;
    // B's name was already read, but a header is reported only once its preset's end tag arrives,
    // so B is missing from the lines.
    EXPECT_EQ(ParseToLines(head + "<preset><name>B</name>", &ok), (Lines{"C 0 X=i:1", "H 0 A|||"}));
    EXPECT_FALSE(ok);

    // Broken only past the first 1024 bytes.
    const std::string padded = head + std::string(1100, ' ') + "<preset></presetlist>";
    // Set to true beforehand so that the check below proves the call itself reported the failure.
    ok = true;
    EXPECT_EQ(ParseToLines(padded, &ok), (Lines{"C 0 X=i:1", "H 0 A|||"}));
    EXPECT_FALSE(ok);

    ok = true;
    // An empty document has no root element, so it counts as broken and not as a list without
    // presets.
    ParseToLines("", &ok);
    EXPECT_FALSE(ok);
}
