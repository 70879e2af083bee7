/*
 * Pins down how ZipReader lists, finds and extracts the entries of fixture archives, and which
 * result it gives for damaged ones. The parameterised cases run twice through OpenFixture, once on
 * a path and once on a block of bytes. Expected values rest on the order of entries in the
 * fixtures, so main.zip and the constants below must change together. A reader carries state
 * between calls, namely the entry being extracted and the amount inflated so far, so several cases
 * depend on the exact order of their calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "ZipReader.h"

namespace
{
enum class Source
{
    File,
    Memory
};

void PrintTo(Source source, std::ostream* out) { *out << (source == Source::File ? "file" : "memory"); }

// The skin source opens archives both from a file and from a resource block:
// every reader case runs over both.
class ZipReaderTest : public ::testing::TestWithParam<Source>
{
protected:
    ZipReaderPtr OpenFixture(const char* name, const char* password = nullptr)
    {
        if (GetParam() == Source::File)
            return ZipReaderPtr(ZipReader::Open(FixturePath(name).c_str(), password));
        m_blocks.push_back(FixtureBytes(name));
        const std::string& block = m_blocks.back();
        return ZipReaderPtr(ZipReader::Open(block.data(), static_cast<uint32_t>(block.size()), password));
    }

    // Owns the in-memory archives for the length of a test: Open gets a bare pointer into the
    // string, and the readers, locals of the test body, are gone before the fixture is.
    std::vector<std::string> m_blocks;
};

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Byte i holds the value i, from 0 to 99, so a piece read from the wrong offset cannot match; the
// leading null also catches code that treats the data as text.
const std::string kHundred = [] {
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}();
const std::string kText = Repeat("Every byte of a skin passes through the archive reader.\n", 60);
// 252 letters and a four-character extension make 256 bytes in UTF-8: GetEntry still lists the
// name, while FindEntry refuses it.
const std::wstring kLongName = std::wstring(252, L'n') + L".bin";

// Positions in main.zip, whose 12 entries run from 0 to 11.
constexpr int32_t kEmpty = 5, kHundredIndex = 6, kStored = 10, kDeflated = 11;

// Gives back size bytes whatever the outcome, zeros where nothing was written, so a test must
// check the result as well as the bytes.
std::string Extract(ZipReader* reader, int32_t index, uint32_t size, ZipResult* result)
{
    std::string bytes(size, '\0');
    *result = ZipReader::ExtractToMemory(reader, index, bytes.data(), size);
    return bytes;
}

ZipFileTime ExpectedDosTime()
{
    // The reader takes DOS times as local time, as the prefix's time zone has it.
    SYSTEMTIME local{2021, 6, 0, 15, 12, 34, 56, 0};
    FILETIME localTime{}, utc{};
    // The 0 after the month is the day of the week, which this call ignores. An odd second could
    // not match, since DOS times count in steps of two seconds.
    EXPECT_TRUE(::SystemTimeToFileTime(&local, &localTime));
    EXPECT_TRUE(::LocalFileTimeToFileTime(&localTime, &utc));
    return {utc.dwLowDateTime, utc.dwHighDateTime};
}

ZipFileTime UnixTime(int64_t seconds)
{
    // FILETIME counts 100-nanosecond ticks from 1601, and 1970 lies 11644473600 seconds later. For
    // 1600000000 the sum is 13244473600 seconds, or 132444736000000000 ticks.
    return ZipFileTime::FromTicks(static_cast<uint64_t>((seconds + 11644473600LL) * 10000000LL));
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Sources, ZipReaderTest, ::testing::Values(Source::File, Source::Memory),
                         [](const auto& info) { return info.param == Source::File ? "File" : "Memory"; });

TEST_P(ZipReaderTest, SummaryGivesTheEntryCountAndNothingElse)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    ZipEntryInfo info;
    // Filled with a pattern first, so that the zeros and the empty name below prove that GetEntry
    // wrote those fields.
    std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), -1, &info), ZipOk);
    EXPECT_EQ(info.index, 12);
    EXPECT_EQ(info.name[0], L'\0');
    EXPECT_EQ(info.attributes, 0u);
    EXPECT_EQ(info.accessTime, ZipFileTime{});
    EXPECT_EQ(info.creationTime, ZipFileTime{});
    EXPECT_EQ(info.modificationTime, ZipFileTime{});
    EXPECT_EQ(info.compressedSize, 0);
    EXPECT_EQ(info.uncompressedSize, 0);
}

TEST_P(ZipReaderTest, RefusesIndexesOutOfRangeAndNullReaders)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    ZipEntryInfo info;
    char byte;
    // GetEntry takes -1 as the summary, so its first bad index below zero is -2; at the top it is
    // 12, one past the last entry. Extraction has no summary and refuses -1 too.
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), -2, &info), ZipBadArguments);
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), 12, &info), ZipBadArguments);
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), -1, &byte, 1), ZipBadArguments);
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), 12, &byte, 1), ZipBadArguments);
    EXPECT_EQ(ZipReader::GetEntry(nullptr, 0, &info), ZipBadArguments);
    EXPECT_EQ(ZipReader::FindEntry(nullptr, L"Layout.xml", true, nullptr, nullptr), ZipBadArguments);
    EXPECT_EQ(ZipReader::ExtractToMemory(nullptr, 0, &byte, 1), ZipBadArguments);
    EXPECT_EQ(ZipReader::Close(nullptr), ZipBadArguments);
    // The reader stays usable after refusals.
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), 0, &info), ZipOk);
    EXPECT_STREQ(info.name, L"Layout.xml");
}

TEST_P(ZipReaderTest, ListsSanitisedNamesAndSizes)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    // The names are as GetEntry shows them, after sanitising. Entry 3 is x/../../c.txt in the
    // archive, the form FindEntry needs, and is listed as c.txt.
    const struct
    {
        int32_t index;
        std::wstring name;
        int32_t size;
    } cases[] = {
        {0, L"Layout.xml", 35},
        {1, L"skin\\a.png", 1},
        {2, L"img/b.png", 1},
        {3, L"c.txt", 1},
        {4, L"..\\d.txt", 1}, // harmless: no entry name ever becomes a file path
        {7, L"\u00dcber.txt", 5},
        {9, kLongName, 4},
        {kHundredIndex, L"hundred.bin", 100},
        {kDeflated, L"deflated.txt", static_cast<int32_t>(kText.size())},
    };
    // Walk backwards and forwards: stepping restarts from the first entry.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& c : cases)
        {
            ZipEntryInfo info;
            ASSERT_EQ(ZipReader::GetEntry(reader.get(), c.index, &info), ZipOk) << c.index;
            EXPECT_EQ(info.index, c.index);
            EXPECT_EQ(std::wstring(info.name), c.name);
            EXPECT_EQ(info.uncompressedSize, c.size) << c.index;
        }
    }
}

TEST_P(ZipReaderTest, FindsByRawNameFoldingOnlyAsciiLetters)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    const struct
    {
        std::wstring name;
        bool ignoreCase;
        int32_t index; // -1: not found
    } cases[] = {
        {L"LAYOUT.XML", true, 0},
        {L"LAYOUT.XML", false, -1},
        {L"Layout.xml", false, 0},
        {L"x/../../c.txt", false, 3}, // the raw name, not the sanitised one
        {L"c.txt", true, -1},
        {L"\u00dcBER.TXT", true, 7}, // the pair differs in a non-ASCII letter only:
        {L"\u00fcBER.TXT", true, 8}, // each search finds its own entry, never the other
        {L"\u00fcber.txt", false, 8},
        {kLongName, false, -1}, // minizip refuses names of 256 bytes or more
        {std::wstring(300, L'\u00e9'), true, -1}, // its UTF-8 form does not fit
        {L"missing.txt", true, -1},
    };
    for (const auto& c : cases)
    {
        // 99 is no entry of main.zip, so the -1 expected after a miss must have been written by
        // FindEntry.
        int32_t index = 99;
        ZipEntryInfo info;
        const ZipResult result = ZipReader::FindEntry(reader.get(), c.name.c_str(), c.ignoreCase, &index, &info);
        if (c.index < 0)
        {
            EXPECT_EQ(result, ZipNotFound) << c.index;
            EXPECT_EQ(index, -1);
            EXPECT_EQ(info.index, -1);
            EXPECT_EQ(info.name[0], L'\0');
        }
        else
        {
            EXPECT_EQ(result, ZipOk);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(info.index, c.index);
        }
    }
    int32_t index = -1;
    // Both out parameters are optional: first the index alone, then neither, for a caller who only
    // asks whether the entry exists.
    EXPECT_EQ(ZipReader::FindEntry(reader.get(), L"hundred.bin", true, &index, nullptr), ZipOk);
    EXPECT_EQ(index, kHundredIndex);
    EXPECT_EQ(ZipReader::FindEntry(reader.get(), L"hundred.bin", true, nullptr, nullptr), ZipOk);
}

TEST_P(ZipReaderTest, ExtractsEveryKindOfEntryWhole)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    const struct
    {
        int32_t index;
        std::string bytes;
    } cases[] = {
        {0, "<NuvLabs><UserInterface/></NuvLabs>"},
        {kHundredIndex, kHundred},         // deflated
        {kStored, kHundred.substr(0, 50)}, // stored
        {kDeflated, kText},
        {kHundredIndex, kHundred}, // again, after an entry further on
    };
    for (const auto& c : cases)
    {
        ZipResult result;
        // A buffer of exactly the entry's size already gives ZipOk; no further call is needed to
        // learn that the entry is over.
        const std::string bytes = Extract(reader.get(), c.index, static_cast<uint32_t>(c.bytes.size()), &result);
        EXPECT_EQ(result, ZipOk) << c.index;
        EXPECT_EQ(bytes, c.bytes) << c.index;
    }
}

TEST_P(ZipReaderTest, ContinuesAnEntryIntoASmallBuffer)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    std::string buffer(64, '\xEE');
    // Only 64 of the 100 bytes fit, so the entry stays open at offset 64 and the next call with
    // the same index goes on from there.
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kHundredIndex, buffer.data(), 64), ZipMoreData);
    EXPECT_EQ(buffer, kHundred.substr(0, 64));
    // Refilled so that untouched bytes can be told apart: 100 - 64 = 36 bytes arrive, and the
    // other 28 must keep 0xEE.
    buffer.assign(64, '\xEE');
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kHundredIndex, buffer.data(), 64), ZipOk);
    EXPECT_EQ(buffer.substr(0, 36), kHundred.substr(64));
    EXPECT_EQ(buffer.substr(36), std::string(28, '\xEE'));

    // A finished entry starts again from its beginning.
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kHundredIndex, buffer.data(), 64), ZipMoreData);
    EXPECT_EQ(buffer, kHundred.substr(0, 64));

    // Listing closes the entry being read; the next extraction starts over.
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, &info), ZipOk);
    buffer.assign(64, '\xEE');
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kHundredIndex, buffer.data(), 64), ZipMoreData);
    EXPECT_EQ(buffer, kHundred.substr(0, 64));
}

TEST_P(ZipReaderTest, ReadsALargeEntryInPieces)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    std::string whole;
    char piece[100];
    ZipResult result = ZipMoreData;
    // The guard ends the loop should the reader keep answering ZipMoreData; 3360 bytes in pieces
    // of 100 need 34 calls.
    for (int guard = 0; result == ZipMoreData && guard < 1000; ++guard)
    {
        result = ZipReader::ExtractToMemory(reader.get(), kDeflated, piece, sizeof piece);
        // The result does not tell how many bytes were written, so the length of the last piece
        // comes from the known total: after 33 full pieces, min(100, 3360 - 3300) appends 60.
        whole.append(piece, std::min(sizeof piece, kText.size() - whole.size()));
    }
    EXPECT_EQ(result, ZipOk);
    EXPECT_EQ(whole, kText);
}

TEST_P(ZipReaderTest, NoDataIsAnInflateError)
{
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    char buffer[8];
    // An empty entry gives an error rather than ZipOk with no bytes, and so does an empty buffer
    // on an entry that has data; a caller must handle size 0 apart.
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kEmpty, buffer, sizeof buffer), ZipInflateError);
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), kHundredIndex, buffer, 0), ZipInflateError);
    // The failed read closed the entry; it reads whole afterwards.
    ZipResult result;
    EXPECT_EQ(Extract(reader.get(), kHundredIndex, 100, &result), kHundred);
    EXPECT_EQ(result, ZipOk);
}

TEST_P(ZipReaderTest, MapsAttributesByHost)
{
    auto reader = OpenFixture("attrs.zip");
    ASSERT_TRUE(reader);
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, &info), ZipOk); // host 3: the Unix mode
    EXPECT_EQ(info.attributes, ZipAttributes::kDirectory | ZipAttributes::kArchive);
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 1, &info), ZipOk); // host 0: the low byte alone
    EXPECT_EQ(info.attributes, ZipAttributes::kReadOnly | ZipAttributes::kHidden | ZipAttributes::kArchive);
}

TEST_P(ZipReaderTest, TakesTimesFromDosAndExtendedTimestamps)
{
    const ZipFileTime dos = ExpectedDosTime();
    auto reader = OpenFixture("main.zip");
    ASSERT_TRUE(reader);
    ZipEntryInfo info;
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, &info), ZipOk);
    EXPECT_EQ(info.modificationTime, dos);
    EXPECT_EQ(info.accessTime, dos);
    EXPECT_EQ(info.creationTime, dos);

    auto stamped = OpenFixture("ut.zip");
    ASSERT_TRUE(stamped);
    // Bit 0 of the flags announces a modification time and bit 1 an access time; 0x03 leaves out
    // the creation time, which falls back to the DOS one.
    ASSERT_EQ(ZipReader::GetEntry(stamped.get(), 0, &info), ZipOk); // flags 0x03, after another block
    EXPECT_EQ(info.modificationTime, UnixTime(1600000000));
    EXPECT_EQ(info.accessTime, UnixTime(1500000000));
    EXPECT_EQ(info.creationTime, dos);
    // The flags promise two times but the data ends after the first: that one is used, and the
    // access time falls back to the DOS time.
    ASSERT_EQ(ZipReader::GetEntry(stamped.get(), 1, &info), ZipOk); // flags 0x03, data for one time only
    EXPECT_EQ(info.modificationTime, UnixTime(1600000000));
    EXPECT_EQ(info.accessTime, dos);
    EXPECT_EQ(info.creationTime, dos);
}

TEST_P(ZipReaderTest, DoesNotOpenWhatIsNoSoundArchive)
{
    for (const char* name : {"notzip.txt", "truncated.zip", "manyentries.zip"})
        EXPECT_FALSE(OpenFixture(name)) << name;
}

TEST_P(ZipReaderTest, RefusesDamagedAndOversizedEntries)
{
    // The two results differ where the damage shows only when data is read: listing reports no bad
    // CRC, unknown method or missing password. Sizes and offsets that cannot be right already fail
    // the listing; 0x80000000, for one, is one more than an int32_t size can hold.
    const struct
    {
        const char* archive;
        int32_t index;
        ZipResult listed;    // GetEntry
        ZipResult extracted; // ExtractToMemory into a buffer of the listed size, or 256 bytes
    } cases[] = {
        {"badcrc.zip", 0, ZipOk, ZipCorrupt},       // stored
        {"badcrc.zip", 1, ZipOk, ZipCorrupt},       // deflated
        {"badheader.zip", 0, ZipCorrupt, ZipCorrupt},
        {"farheader.zip", 0, ZipCorrupt, ZipCorrupt}, // a local header beyond the archive's end
        {"pastend.zip", 0, ZipCorrupt, ZipCorrupt}, // compressed data beyond the archive's end
        {"huge.zip", 0, ZipCorrupt, ZipCorrupt},    // 0x80000000 bytes
        {"seventeen.zip", 0, ZipCorrupt, ZipCorrupt}, // a true 17 MiB entry
        {"lying.zip", 0, ZipOk, ZipCorrupt},        // claims 50 of its 100 bytes: the CRC fails
        {"lying.zip", 2, ZipOk, ZipCorrupt},        // a method we cannot inflate
        {"encrypted.zip", 0, ZipOk, ZipBadPassword},
    };
    for (const auto& c : cases)
    {
        // A new reader for each case, so no open entry or running total carries over from the one
        // before.
        auto reader = OpenFixture(c.archive);
        ASSERT_TRUE(reader) << c.archive;
        ZipEntryInfo info;
        EXPECT_EQ(ZipReader::GetEntry(reader.get(), c.index, &info), c.listed) << c.archive << " " << c.index;
        const uint32_t size = c.listed == ZipOk ? static_cast<uint32_t>(info.uncompressedSize) : 256;
        std::string buffer(size, '\0');
        EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), c.index, buffer.data(), size), c.extracted)
            << c.archive << " " << c.index;
    }
}

TEST_P(ZipReaderTest, FindingAnOversizedEntryGivesNoRecord)
{
    auto reader = OpenFixture("seventeen.zip");
    ASSERT_TRUE(reader);
    int32_t index = -1;
    // Without a record to fill, a matching name is enough; asking for the record brings in the
    // size check and turns the same search into ZipCorrupt.
    EXPECT_EQ(ZipReader::FindEntry(reader.get(), L"big.bin", true, &index, nullptr), ZipOk);
    EXPECT_EQ(index, 0);
    ZipEntryInfo info;
    EXPECT_EQ(ZipReader::FindEntry(reader.get(), L"big.bin", true, &index, &info), ZipCorrupt);
    EXPECT_EQ(info.uncompressedSize, 0);
}

TEST_P(ZipReaderTest, AnEntryClaimingMoreThanItHoldsNeverReadsAsWhole)
{
    auto reader = OpenFixture("lying.zip");
    ASSERT_TRUE(reader);
    std::string buffer(200, '\0');
    // The data runs out before the claimed size, so the first call ends with ZipMoreData and the
    // second, finding nothing more, fails. A loop that reads on while it gets ZipMoreData
    // therefore stops, and stops with an error.
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), 1, buffer.data(), 200), ZipMoreData);
    EXPECT_EQ(ZipReader::ExtractToMemory(reader.get(), 1, buffer.data(), 200), ZipInflateError);
}

TEST_P(ZipReaderTest, OneReaderInflatesAtMost64MiB)
{
    auto reader = OpenFixture("shared.zip");
    ASSERT_TRUE(reader);
    std::vector<char> buffer(1024 * 1024);
    // 64 reads of 1 MiB use up the reader's total, so entries 0 to 63 succeed and 64 to 79 are
    // refused; finishing an entry gives nothing back.
    for (int32_t i = 0; i < 80; ++i)
    {
        const ZipResult result =
            ZipReader::ExtractToMemory(reader.get(), i, buffer.data(), static_cast<uint32_t>(buffer.size()));
        EXPECT_EQ(result, i < 64 ? ZipOk : ZipCorrupt) << i;
    }
}

TEST_P(ZipReaderTest, APasswordDoesNotStopPlainEntries)
{
    // These entries are not encrypted, so the password goes unused; encrypted.zip above is the
    // opposite case, a password needed and none given.
    auto reader = OpenFixture("main.zip", "secret");
    ASSERT_TRUE(reader);
    ZipResult result;
    EXPECT_EQ(Extract(reader.get(), kHundredIndex, 100, &result), kHundred);
    EXPECT_EQ(result, ZipOk);
}

TEST(ZipReader, OpenFailsWithoutData)
{
    const char byte = 0;
    EXPECT_EQ(ZipReader::Open(nullptr, 10, nullptr), nullptr);
    EXPECT_EQ(ZipReader::Open(&byte, 0, nullptr), nullptr);
    EXPECT_EQ(ZipReader::Open(static_cast<const wchar_t*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(ZipReader::Open(FixturePath("missing.zip").c_str(), nullptr), nullptr);
}

TEST(ZipReader, HoldsTheFileOnlyWhileOpen)
{
    {
        ScratchCopy copy("notzip.txt", L"notzip.txt");
        ASSERT_TRUE(copy.IsReady());
        // Open fails here, so there is no reader to close; the delete that follows succeeds only
        // if Open let go of the file by itself.
        EXPECT_EQ(ZipReader::Open(copy.Path().c_str(), nullptr), nullptr);
        EXPECT_TRUE(::DeleteFileW(copy.Path().c_str())) << ::GetLastError();
    }
    ScratchCopy copy("main.zip", L"main.zip");
    ASSERT_TRUE(copy.IsReady());
    // A bare pointer rather than ZipReaderPtr, since the test closes the reader by hand to check
    // the result of Close and then delete the file.
    ZipReader* reader = ZipReader::Open(copy.Path().c_str(), nullptr);
    ASSERT_NE(reader, nullptr);
    // Shared for reading only: nobody deletes or rewrites the skin under us.
    EXPECT_FALSE(::DeleteFileW(copy.Path().c_str()));
    EXPECT_EQ(ZipReader::Close(reader), ZipOk);
    EXPECT_TRUE(::DeleteFileW(copy.Path().c_str())) << ::GetLastError();
}
