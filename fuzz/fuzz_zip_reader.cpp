// The archive reader over memory: every entry listed, the first ones found
// by their own names (all of them in a small archive), and every entry inflated. An entry that inflates whole
// must end exactly at the size it declared; every entry the reader opens
// stays within the per-entry cap and keeps the reader's total within its cap.
//
// What one input may cost is bounded here as it is in the reader: a header
// may declare megabytes and entries may share one compressed stream, so the
// target neither allocates nor fills by declared sizes, and inflates whole
// only the first kWholeBytes of an input. Past them each entry is still
// opened (which is where the reader claims its declared size against the
// cap) and read for one piece.

#include <algorithm>
#include <cwchar>
#include <vector>

#include "FuzzSupport.h"
#include "ZipReader.h"

namespace
{
constexpr uint64_t kWholeBytes = 256 * 1024;
constexpr uint32_t kPiece = 4096;
// Each lookup walks the directory from its first entry, so the lookups of
// an input share a walk of some kLookupSteps entries: every entry of a small
// archive is looked up, one entry of a large one.
constexpr uint64_t kLookupSteps = 512;
constexpr uint64_t kMaxLookups = 16;
// The smallest central directory record: an archive of N bytes lists fewer
// than N / 46 + 1 entries that can be reached, whatever count it claims.
constexpr uint64_t kDirectoryRecord = 46;
constexpr uint8_t kGuard = 0xA5;

// The last `length` bytes of one buffer of the per-entry cap, made once: a
// write past the window runs off the end of the allocation, where the
// address sanitizer sees it, and no input pays for pages it does not inflate.
uint8_t* Window(size_t length)
{
    static std::vector<uint8_t> arena(ZipLimits::kMaxEntrySize + 1);
    return arena.data() + arena.size() - length;
}

bool Opened(ZipResult result) { return result == ZipOk || result == ZipMoreData || result == ZipInflateError; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ZipReader, ZipReaderCloser> reader(ZipReader::Open(data, static_cast<uint32_t>(size), nullptr));
    if (!reader)
        return 0;
    ZipEntryInfo summary;
    FUZZ_CHECK(ZipReader::GetEntry(reader.get(), -1, &summary) == ZipOk);
    FUZZ_CHECK(summary.index >= 0 && static_cast<uint64_t>(summary.index) <= ZipLimits::kMaxEntries);
    uint64_t claimed = 0, whole = 0;
    const uint64_t reachable = std::min<uint64_t>(static_cast<uint64_t>(summary.index), size / kDirectoryRecord + 1);
    uint64_t lookups = std::clamp<uint64_t>(kLookupSteps / std::max<uint64_t>(reachable, 1), 1, kMaxLookups);
    // Made once: a record holds 260 name units, and an archive may claim
    // 65,535 entries it does not hold.
    ZipEntryInfo info, named;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        if (ZipReader::GetEntry(reader.get(), i, &info) != ZipOk)
            continue;
        FUZZ_CHECK(info.index == i);
        FUZZ_CHECK(std::char_traits<wchar_t>::find(info.name, kZipNameUnits, L'\0') != nullptr);

        // Names are sanitised idempotently and looked up raw: whatever entry a
        // listed name finds, its own listed name is that same name.
        if (lookups > 0)
        {
            --lookups;
            int32_t found = -1;
            if (ZipReader::FindEntry(reader.get(), info.name, false, &found, &named) == ZipOk)
            {
                FUZZ_CHECK(found >= 0 && found < summary.index && named.index == found);
                FUZZ_CHECK(std::wcscmp(named.name, info.name) == 0);
            }
        }

        if (info.uncompressedSize < 0 || static_cast<uint64_t>(info.uncompressedSize) > ZipLimits::kMaxEntrySize)
            continue;
        const uint32_t declared = static_cast<uint32_t>(info.uncompressedSize);
        // One byte more than declared: an entry that inflates past its size must not end ZipOk.
        const bool inWhole = whole + declared <= kWholeBytes;
        const uint32_t length = inWhole ? declared + 1 : std::min(declared + 1, kPiece);
        uint8_t* const window = Window(length);
        window[length - 1] = kGuard;
        // Whole entries go in two calls where they are larger than a piece, so
        // continuing an open entry is exercised too.
        uint32_t at = std::min(length, kPiece);
        ZipResult result = ZipReader::ExtractToMemory(reader.get(), i, window, at);
        if (Opened(result))
        {
            claimed += declared;
            FUZZ_CHECK(claimed <= ZipLimits::kMaxInflatedPerReader);
        }
        if (inWhole)
        {
            whole += declared;
            if (result == ZipMoreData && at < length)
                result = ZipReader::ExtractToMemory(reader.get(), i, window + at, length - at), at = length;
        }
        if (result == ZipOk)
        {
            FUZZ_CHECK(at >= declared);
            if (at > declared)
                FUZZ_CHECK(window[declared] == kGuard);
        }
    }
    return 0;
}
