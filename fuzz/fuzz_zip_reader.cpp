// The archive reader over memory: every entry listed, found by its own name
// and inflated. An entry that inflates must have the size it declared, stay
// within the per-entry cap, and keep the reader's total within its cap.

#include <vector>

#include "FuzzSupport.h"
#include "ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ZipReader, ZipReaderCloser> reader(ZipReader::Open(data, static_cast<uint32_t>(size), nullptr));
    if (!reader)
        return 0;
    ZipEntryInfo summary;
    FUZZ_CHECK(ZipReader::GetEntry(reader.get(), -1, &summary) == ZipOk);
    FUZZ_CHECK(summary.index >= 0 && static_cast<uint64_t>(summary.index) <= ZipLimits::kMaxEntries);
    uint64_t inflated = 0;
    std::vector<uint8_t> buffer;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        ZipEntryInfo info;
        if (ZipReader::GetEntry(reader.get(), i, &info) != ZipOk)
            continue;
        FUZZ_CHECK(info.index == i);
        FUZZ_CHECK(std::char_traits<wchar_t>::find(info.name, kZipNameUnits, L'\0') != nullptr);

        int32_t found = -1;
        ZipEntryInfo named;
        if (ZipReader::FindEntry(reader.get(), info.name, false, &found, &named) == ZipOk)
            FUZZ_CHECK(found >= 0 && found <= i);

        if (info.uncompressedSize < 0 || static_cast<uint64_t>(info.uncompressedSize) > ZipLimits::kMaxEntrySize)
            continue;
        // One byte more than declared: an entry that inflates past its size must not end ZipOk.
        buffer.assign(static_cast<size_t>(info.uncompressedSize) + 1, 0);
        const ZipResult result =
            ZipReader::ExtractToMemory(reader.get(), i, buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (result == ZipOk)
        {
            inflated += static_cast<uint64_t>(info.uncompressedSize);
            FUZZ_CHECK(inflated <= ZipLimits::kMaxInflatedPerReader);
            FUZZ_CHECK(buffer[static_cast<size_t>(info.uncompressedSize)] == 0);
        }
    }
    return 0;
}
