#pragma once
// Shared by the skin source tests: small skin archives written by the test
// itself (stored entries, zlib's CRC), layouts given inline, PNGs encoded by
// GDI+, and a file of the test's own to hold them.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <wrl/client.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvGdiplus.h"
#include "NuvPrintText.h"
#include "NuvScratchFolder.h"

struct SkinArchiveEntry
{
    std::string name; // as stored: UTF-8 without the UTF-8 flag, so ASCII here
    std::string bytes;
};

inline void PutLittle(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zip archive of stored (uncompressed) entries.
inline std::string MakeStoredZip(const std::vector<SkinArchiveEntry>& entries)
{
    std::string body, central;
    for (const SkinArchiveEntry& e : entries)
    {
        const uint32_t crc = static_cast<uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        const uint32_t offset = static_cast<uint32_t>(body.size());
        const uint32_t size = static_cast<uint32_t>(e.bytes.size());
        const uint32_t nameLength = static_cast<uint32_t>(e.name.size());
        PutLittle(body, 0x04034b50, 4);
        PutLittle(body, 10, 2); // version needed
        PutLittle(body, 0, 2);  // flags
        PutLittle(body, 0, 2);  // stored
        PutLittle(body, 0, 2);  // time
        PutLittle(body, 0x21, 2); // date: 1980-01-01
        PutLittle(body, crc, 4);
        PutLittle(body, size, 4);
        PutLittle(body, size, 4);
        PutLittle(body, nameLength, 2);
        PutLittle(body, 0, 2);
        body += e.name;
        body += e.bytes;

        PutLittle(central, 0x02014b50, 4);
        PutLittle(central, 20, 2);
        PutLittle(central, 10, 2);
        PutLittle(central, 0, 2);
        PutLittle(central, 0, 2);
        PutLittle(central, 0, 2);
        PutLittle(central, 0x21, 2);
        PutLittle(central, crc, 4);
        PutLittle(central, size, 4);
        PutLittle(central, size, 4);
        PutLittle(central, nameLength, 2);
        PutLittle(central, 0, 2); // extra
        PutLittle(central, 0, 2); // comment
        PutLittle(central, 0, 2); // disk
        PutLittle(central, 0, 2); // internal attributes
        PutLittle(central, 0, 4); // external attributes
        PutLittle(central, offset, 4);
        central += e.name;
    }
    std::string archive = body + central;
    PutLittle(archive, 0x06054b50, 4);
    PutLittle(archive, 0, 2);
    PutLittle(archive, 0, 2);
    PutLittle(archive, static_cast<uint32_t>(entries.size()), 2);
    PutLittle(archive, static_cast<uint32_t>(entries.size()), 2);
    PutLittle(archive, static_cast<uint32_t>(central.size()), 4);
    PutLittle(archive, static_cast<uint32_t>(body.size()), 4);
    PutLittle(archive, 0, 2);
    return archive;
}

// A layout document around the given UserInterface content.
inline std::string Layout(const std::wstring& application, const std::wstring& items)
{
    return nuv::ToUtf8(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NuvLabs><Application>" + application +
                L"</Application><UserInterface>" + items + L"</UserInterface></NuvLabs>");
}

// The bytes of a translation table: UTF-16LE with the byte-order mark.
inline std::string Utf16Table(const std::wstring& text)
{
    std::string bytes("\xFF\xFE");
    for (wchar_t c : text)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The bitmap as PNG bytes, encoded by GDI+.
inline std::string PngBytes(Gdiplus::Bitmap& bitmap)
{
    CLSID png{};
    Microsoft::WRL::ComPtr<IStream> stream;
    if (!nuv::FindGdiplusEncoder(L"image/png", png) ||
        FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf())) ||
        bitmap.Save(stream.Get(), &png, nullptr) != Gdiplus::Ok)
        return {};
    HGLOBAL block = nullptr;
    if (FAILED(::GetHGlobalFromStream(stream.Get(), &block)))
        return {};
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const void* data = ::GlobalLock(block);
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(block);
    return bytes;
}

// A PNG of straight (not pre-multiplied) ARGB pixels, row by row.
inline std::string EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    Gdiplus::Bitmap bitmap(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            bitmap.SetPixel(static_cast<INT>(x), static_cast<INT>(y), Gdiplus::Color(argb[y * width + x]));
    return PngBytes(bitmap);
}

inline std::string SolidPng(uint32_t width, uint32_t height, uint32_t argb)
{
    return EncodePng(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
}

// An archive written for one test, removed at the end.
using ScratchArchive = nuv::testing::ScratchFile;
