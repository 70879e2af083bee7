#pragma once
// GUID and PROPERTYKEY for code that only keeps and compares them. On Windows
// they are the SDK's own; the native sanitizer and fuzzing build, which has no
// Windows headers, gets the same layout here.

#ifdef _WIN32
#include <windows.h>
#include <wtypes.h>
#else
#include <cstdint>
#include <cstring>

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
// As the SDK's C++ operators: the 16 bytes compared.
inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}
struct PROPERTYKEY
{
    GUID fmtid;
    std::uint32_t pid;
};
#endif
