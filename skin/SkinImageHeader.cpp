#include "SkinImageHeader.h"

#include <cstring>

namespace
{
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t LittleEndian32(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
} // namespace

bool ReadSkinImageHeaderSize(const uint8_t* bytes, size_t size, uint32_t& width, uint32_t& height)
{
    if (!bytes)
        return false;
    // PNG: the signature, then the IHDR chunk (length, type, width, height).
    if (size >= 24 && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
    {
        if (std::memcmp(bytes + 12, "IHDR", 4) != 0)
            return false;
        width = BigEndian32(bytes + 16);
        height = BigEndian32(bytes + 20);
        return true;
    }
    // BMP: "BM", the 14-byte file header, then an information header whose
    // first field is its own size. The 12-byte OS/2 header has 16-bit sides.
    if (size >= 26 && bytes[0] == 'B' && bytes[1] == 'M')
    {
        const uint32_t headerSize = LittleEndian32(bytes + 14);
        if (headerSize == 12)
        {
            width = LittleEndian16(bytes + 18);
            height = LittleEndian16(bytes + 20);
            return true;
        }
        if (headerSize < 40 || size < 26)
            return false;
        const int32_t w = static_cast<int32_t>(LittleEndian32(bytes + 18));
        const int32_t h = static_cast<int32_t>(LittleEndian32(bytes + 22));
        if (w < 0 || h == INT32_MIN)
            return false;
        width = static_cast<uint32_t>(w);
        height = static_cast<uint32_t>(h < 0 ? -h : h);
        return true;
    }
    return false;
}
