#pragma once
// HANDLE, DWORD and GUID for the kernel back end's requests and translation,
// which only pass handles on and lay GUIDs into request images. On Windows
// they are the SDK's own; the native sanitizer and fuzzing build, which has no
// Windows headers, gets the same sizes here (GUID from NuvGuidTypes.h).

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

#include "NuvGuidTypes.h"

using HANDLE = void*;
using DWORD = std::uint32_t;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#endif
