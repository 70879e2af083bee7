// rescheck <launcher.exe> <payload 101> <payload 102>
//
// Opens a built launcher as an image resource (it may be a 32-bit image; this
// tool is 64-bit) and compares its two "INSTEXE" payloads byte for byte with
// the files they were made from. Exit code 0 when both are identical.
#include "NuvAtomicFile.h"
#include "NuvScopedWin.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool PayloadMatches(HMODULE launcher, WORD id, const wchar_t* path)
{
    std::string expected;
    if (!nuv::ReadWholeFile(path, expected))
    {
        std::printf("INSTEXE %u: cannot read %ls\n", id, path);
        return false;
    }
    HRSRC resource = ::FindResourceW(launcher, MAKEINTRESOURCEW(id), L"INSTEXE");
    HGLOBAL loaded = resource ? ::LoadResource(launcher, resource) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
    {
        std::printf("INSTEXE %u missing\n", id);
        return false;
    }
    const DWORD size = ::SizeofResource(launcher, resource);
    if (size != expected.size() || std::memcmp(data, expected.data(), size) != 0)
    {
        std::printf("INSTEXE %u differs from %ls (%lu bytes, file %zu)\n", id, path, size, expected.size());
        return false;
    }
    std::printf("INSTEXE %u identical to %ls (%lu bytes)\n", id, path, size);
    return true;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::printf("usage: rescheck <launcher.exe> <payload 101> <payload 102>\n");
        return 2;
    }
    nuv::ScopedModule launcher(
        ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!launcher)
    {
        std::printf("cannot open %ls as a resource image: error %lu\n", argv[1], ::GetLastError());
        return 2;
    }
    // Both payloads are reported, also when the first one already failed.
    const bool first = PayloadMatches(launcher.Get(), 101, argv[2]);
    const bool second = PayloadMatches(launcher.Get(), 102, argv[3]);
    return first && second ? 0 : 1;
}
