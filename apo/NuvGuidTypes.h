#pragma once
// GUID and PROPERTYKEY for code that only keeps and compares them. On Windows
// they are the SDK's own; the native sanitizer and fuzzing build, which has no
// Windows headers, gets the same layout here.

#ifdef _WIN32
#include <windows.h>
#include <wtypes.h>
#else
#include <cstdint>

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
struct PROPERTYKEY
{
    GUID fmtid;
    std::uint32_t pid;
};
#endif
